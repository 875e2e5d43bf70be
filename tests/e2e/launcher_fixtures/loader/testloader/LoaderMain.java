package testloader;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/** Stands in for the mod loader: reports its start, then runs the game from the prepared jar. */
public class LoaderMain {
    public static void main(String[] args) throws Exception {
        System.out.println("LOADER args=" + String.join("|", args));
        System.out.println("LOADER properties=" + resource("fabric-server-launch.properties"));
        System.out.flush();
        File gameJar = new File(System.getProperty("fabric.gameJarPath"));
        URLClassLoader game = new URLClassLoader(new URL[] {gameJar.toURI().toURL()}, LoaderMain.class.getClassLoader());
        Method main = game.loadClass("testgame.GameMain").getMethod("main", String[].class);
        main.invoke(null, (Object) args);
    }

    private static String resource(String name) throws Exception {
        try (InputStream in = LoaderMain.class.getClassLoader().getResourceAsStream(name)) {
            if (in == null) {
                return "<missing>";
            }
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[1024];
            int n;
            while ((n = in.read(buffer)) > 0) {
                out.write(buffer, 0, n);
            }
            return out.toString("UTF-8").trim();
        }
    }
}
