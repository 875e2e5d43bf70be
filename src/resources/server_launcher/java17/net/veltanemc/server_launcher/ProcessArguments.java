package net.veltanemc.server_launcher;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * This JVM's own command-line arguments (everything after the executable), from the standard
 * ProcessHandle API. Windows reports no arguments through it, so there PowerShell is asked as in
 * the Java 8 build.
 */
final class ProcessArguments {
    /** Where the arguments come from, for the debug log (a method, so callers are not compiled against one build's value). */
    static String source() {
        return "ProcessHandle";
    }

    private ProcessArguments() {
    }

    /** The arguments, or null when this platform does not tell. */
    static List<String> current(LauncherLog log) {
        if (isWindows()) {
            return WindowsProcessArguments.query(ProcessHandle.current().pid(), log);
        }
        return ProcessHandle.current().info().arguments()
                .map(arguments -> (List<String>) new ArrayList<>(Arrays.asList(arguments)))
                .orElse(null);
    }

    static boolean isWindows() {
        return System.getProperty("os.name", "").toLowerCase(Locale.ROOT).contains("win");
    }
}
