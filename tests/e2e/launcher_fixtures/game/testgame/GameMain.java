package testgame;

import shared.Shaded;

/** Stands in for the game server: reports what it was started with. */
public class GameMain {
    public static void main(String[] args) {
        System.out.println("GAME args=" + Show.list(args));
        System.out.println("GAME fabric.gameJarPath=" + Show.text(System.getProperty("fabric.gameJarPath")));
        System.out.println("GAME loader.gameJarPath=" + Show.text(System.getProperty("loader.gameJarPath")));
        System.out.println("GAME jvmarg=" + Show.text(System.getProperty("veltane.test.jvmarg")));
        System.out.println("GAME own=" + Show.text(System.getProperty("veltane.test.own")));
        System.out.println("GAME shaded=" + Shaded.origin());
        System.out.flush();
        for (String arg : args) {
            if (arg.startsWith("exit=")) {
                System.exit(Integer.parseInt(arg.substring(5)));
            }
        }
    }
}
