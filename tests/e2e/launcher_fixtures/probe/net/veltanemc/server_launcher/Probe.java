package net.veltanemc.server_launcher;

import java.util.List;

/**
 * Calls the launcher's Windows command-line parsing, which cannot run for real on this machine.
 * It sits in the launcher's package to reach the package-private code.
 */
public class Probe {
    public static void main(String[] args) {
        for (String commandLine : args) {
            List<String> parsed = WindowsProcessArguments.parse(commandLine);
            System.out.println(parsed == null ? "null" : String.join("\u0001", parsed) + "\u0002");
        }
    }
}
