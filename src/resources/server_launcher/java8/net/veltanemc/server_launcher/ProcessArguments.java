package net.veltanemc.server_launcher;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * This JVM's own command-line arguments (everything after the executable). Java 8 has no API
 * for them, so this build reads /proc on Unix; the Java 17 build of this class, chosen by the
 * multi-release jar, asks ProcessHandle instead.
 */
final class ProcessArguments {
    /** Where the arguments come from, for the debug log (a method, so callers are not compiled against one build's value). */
    static String source() {
        return "/proc/self/cmdline";
    }

    private ProcessArguments() {
    }

    /** The arguments, or null when this platform does not tell. */
    static List<String> current(LauncherLog log) {
        if (isWindows()) {
            return WindowsProcessArguments.query(pid(), log);
        }
        byte[] raw;
        try {
            raw = Files.readAllBytes(Paths.get(source()));
        } catch (IOException | RuntimeException e) {
            return null;
        }
        List<String> all = splitCommandLine(raw, nativeCharset());
        if (all.isEmpty()) {
            return null;
        }
        return new ArrayList<>(all.subList(1, all.size()));
    }

    static boolean isWindows() {
        return System.getProperty("os.name", "").toLowerCase(Locale.ROOT).contains("win");
    }

    /** Splits NUL-terminated arguments; an empty argument stays an empty string. */
    static List<String> splitCommandLine(byte[] raw, Charset charset) {
        List<String> arguments = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < raw.length; i++) {
            if (raw[i] == 0) {
                arguments.add(new String(raw, start, i - start, charset));
                start = i + 1;
            }
        }
        if (start < raw.length) {
            arguments.add(new String(raw, start, raw.length - start, charset));
        }
        return arguments;
    }

    // The JVM decodes its own argv with this charset, so the program arguments compare equal.
    private static Charset nativeCharset() {
        try {
            String name = System.getProperty("sun.jnu.encoding");
            if (name != null) {
                return Charset.forName(name);
            }
        } catch (RuntimeException ignored) {
            // fall through to the default
        }
        return Charset.defaultCharset();
    }

    private static long pid() {
        String name = ManagementFactory.getRuntimeMXBean().getName();
        int at = name.indexOf('@');
        return Long.parseLong(at < 0 ? name : name.substring(0, at));
    }
}
