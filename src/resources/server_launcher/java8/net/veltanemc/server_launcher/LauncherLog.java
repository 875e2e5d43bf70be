package net.veltanemc.server_launcher;

import java.io.Console;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.lang.reflect.Method;
import java.time.LocalTime;
import java.time.format.DateTimeFormatter;
import java.util.Locale;

/**
 * The launcher's console log. It writes the same line layout as the loaders' own log4j console
 * pattern, so the launcher's lines blend in with the server's output, without needing a logging
 * library on the class path before the server is even started. The colours are for a person at a
 * terminal only: files, pipes and journald get plain lines.
 */
final class LauncherLog {
    private static final String ESC = "\u001b[";
    private static final String RESET = ESC + "m";
    private static final String BLUE = ESC + "34m";
    private static final String CYAN = ESC + "36m";
    private static final String GREEN = ESC + "32m";
    private static final String YELLOW = ESC + "33m";
    private static final String RED = ESC + "31m";
    private static final String NORMAL = ESC + "0m";
    private static final DateTimeFormatter TIME = DateTimeFormatter.ofPattern("HH:mm:ss", Locale.ROOT);

    enum Level {
        ERROR(RED, RED),
        WARN(YELLOW, NORMAL),
        INFO(GREEN, NORMAL),
        DEBUG(GREEN, NORMAL);

        final String levelStyle;
        final String messageStyle;

        Level(String levelStyle, String messageStyle) {
            this.levelStyle = levelStyle;
            this.messageStyle = messageStyle;
        }
    }

    private final String name;
    private final boolean debugEnabled;
    private final boolean coloured;
    private final PrintStream out;

    LauncherLog(String name, boolean debugEnabled, boolean coloured, PrintStream out) {
        this.name = name;
        this.debugEnabled = debugEnabled;
        this.coloured = coloured;
        this.out = out;
    }

    /**
     * Colour when standard output is a terminal, unless NO_COLOR is set (https://no-color.org) or the
     * terminal is "dumb". Java only tells whether the process has a console (standard input and output
     * both terminals); from Java 22 on a redirected process may have one too, and isTerminal says.
     */
    static boolean colourWanted() {
        String noColour = System.getenv("NO_COLOR");
        if ((noColour != null && !noColour.isEmpty()) || "dumb".equals(System.getenv("TERM"))) {
            return false;
        }
        Console console = System.console();
        if (console == null) {
            return false;
        }
        try {
            Method isTerminal = Console.class.getMethod("isTerminal");
            return Boolean.TRUE.equals(isTerminal.invoke(console));
        } catch (NoSuchMethodException e) {
            return true;
        } catch (ReflectiveOperationException | RuntimeException e) {
            return false;
        }
    }

    /** DEBUG is switched on by the system property or, for service managers, the environment. */
    static boolean debugRequested() {
        return Boolean.getBoolean("veltane_serverlauncher.debug")
                || Boolean.parseBoolean(System.getenv("VELTANE_SERVERLAUNCHER_DEBUG"));
    }

    boolean isDebugEnabled() {
        return debugEnabled;
    }

    void debug(String format, Object... args) {
        if (debugEnabled) {
            write(Level.DEBUG, format(format, args), null);
        }
    }

    void info(String message) {
        write(Level.INFO, message, null);
    }

    void error(String message) {
        write(Level.ERROR, message, null);
    }

    void error(String message, Throwable thrown) {
        write(Level.ERROR, message, thrown);
    }

    /** Fills "{}" placeholders in order; surplus placeholders stay as they are. */
    static String format(String format, Object... args) {
        StringBuilder text = new StringBuilder();
        int from = 0;
        for (Object arg : args) {
            int at = format.indexOf("{}", from);
            if (at < 0) {
                break;
            }
            text.append(format, from, at).append(arg);
            from = at + 2;
        }
        return text.append(format, from, format.length()).toString();
    }

    String line(Level level, String message, String threadName, LocalTime time) {
        String newline = System.lineSeparator();
        String head = "[" + TIME.format(time) + "]";
        String thread = "[" + threadName + "/" + level.name() + "]";
        String logger = "(" + shortName(name) + ")";
        if (!coloured) {
            return head + " " + thread + " " + logger + " " + message + newline;
        }
        // Every style is reset before the line ends, so none carries over into the server's next line.
        return BLUE + head + RESET + " " + level.levelStyle + thread + RESET + " " + CYAN + logger + RESET
                + " " + level.messageStyle + message + RESET + newline;
    }

    private void write(Level level, String message, Throwable thrown) {
        StringBuilder text = new StringBuilder(line(level, message, Thread.currentThread().getName(), LocalTime.now()));
        if (thrown != null) {
            StringWriter trace = new StringWriter();
            thrown.printStackTrace(new PrintWriter(trace));
            text.append(trace);
        }
        synchronized (out) {
            out.print(text);
            out.flush();
        }
    }

    private static String shortName(String loggerName) {
        return loggerName.substring(loggerName.lastIndexOf('.') + 1);
    }
}
