package shared;

/** A library class that the game jar also carries (shaded). */
public class Shaded {
    public static String origin() {
        return "game";
    }
}
