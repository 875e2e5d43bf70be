package shared;

/** The library's own copy of the class the game jar shades. */
public class Shaded {
    public static String origin() {
        return "library";
    }
}
