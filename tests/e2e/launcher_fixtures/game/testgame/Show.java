package testgame;

/** Prints values as ASCII so the test reads them back whatever the console encoding. */
public final class Show {
    public static String text(String value) {
        if (value == null) {
            return "<null>";
        }
        StringBuilder out = new StringBuilder();
        for (char c : value.toCharArray()) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                out.append(c);
            } else {
                out.append(String.format("\\u%04x", (int) c));
            }
        }
        return out.toString();
    }

    public static String list(String[] values) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < values.length; i++) {
            out.append(i > 0 ? "|" : "").append(text(values[i]));
        }
        return out.toString();
    }
}
