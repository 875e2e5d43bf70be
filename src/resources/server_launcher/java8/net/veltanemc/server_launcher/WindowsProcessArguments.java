package net.veltanemc.server_launcher;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Windows tells a JVM nothing about its own command line, so the launcher asks PowerShell for
 * the process's command line. Shared by every build of {@link ProcessArguments}.
 */
final class WindowsProcessArguments {
    private WindowsProcessArguments() {
    }

    /** The arguments after the executable, or null (logged) when the query fails. */
    static List<String> query(long pid, LauncherLog log) {
        try {
            // The pid is a number of ours, so nothing from outside reaches the PowerShell text.
            String script = "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; "
                    + "(Get-CimInstance Win32_Process -Filter 'ProcessId = " + pid + "').CommandLine";
            ProcessBuilder builder = new ProcessBuilder("powershell.exe", "-NoProfile", "-NonInteractive", "-Command", script);
            builder.redirectError(ProcessBuilder.Redirect.to(new File("NUL")));
            Process process = builder.start();
            process.getOutputStream().close();
            String output;
            try (InputStream in = process.getInputStream()) {
                output = new String(ServerLauncher.readAll(in), StandardCharsets.UTF_8);
            }
            int status = process.waitFor();
            if (status != 0) {
                throw new IOException("PowerShell exited with status " + status);
            }
            List<String> arguments = parse(output);
            if (arguments == null) {
                throw new IOException("PowerShell reported no command line");
            }
            return arguments;
        } catch (IOException | RuntimeException e) {
            log.error("Failed to gather windows process arguments!", e);
            return null;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            log.error("Failed to gather windows process arguments!", e);
            return null;
        }
    }

    /**
     * Drops the executable (quoted or not) from a command line and splits the rest at single
     * spaces, leaving out blank pieces. Null for an empty command line.
     */
    static List<String> parse(String commandLine) {
        String line = commandLine.replace("\uFEFF", "").trim();
        if (line.isEmpty()) {
            return null;
        }
        String rest;
        if (line.startsWith("\"")) {
            int close = line.indexOf('"', 1);
            rest = close < 0 ? "" : line.substring(close + 1);
        } else {
            int space = line.indexOf(' ');
            rest = space < 0 ? "" : line.substring(space);
        }
        List<String> arguments = new ArrayList<>();
        for (String piece : rest.trim().split(" ")) {
            if (!piece.trim().isEmpty()) {
                arguments.add(piece);
            }
        }
        return arguments;
    }
}
