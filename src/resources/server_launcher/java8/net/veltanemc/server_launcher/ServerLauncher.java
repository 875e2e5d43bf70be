package net.veltanemc.server_launcher;

import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Enumeration;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Set;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * Entry point of the server launch archive when Wendle is used. The remapper agent has to be
 * attached before the loader's first class loads, so instead of running the loader in this JVM
 * the launcher starts a second one: the same JVM options, plus the Wendle agent and the loader's
 * JVM arguments, with the loader's main class and a game jar that no longer carries the library
 * classes the server jar shades.
 */
public final class ServerLauncher {
    static final String ARGS_ENTRY = "veltane-args.json";
    private static final LauncherLog LOG = new LauncherLog("ServerLauncher", LauncherLog.debugRequested(),
            LauncherLog.colourWanted(), System.out);

    private ServerLauncher() {
    }

    /** The launch arguments that the installer writes into the launch archive. */
    static final class VeltaneArgs {
        final String wendleJar;
        final String mainClass;
        final List<String> jvmArgs;

        VeltaneArgs(String wendleJar, String mainClass, List<String> jvmArgs) {
            this.wendleJar = wendleJar;
            this.mainClass = mainClass;
            this.jvmArgs = Collections.unmodifiableList(new ArrayList<>(jvmArgs));
        }

        static VeltaneArgs parse(String json) {
            Object root = ArgsJson.parse(json);
            if (!(root instanceof Map)) {
                throw new IllegalArgumentException("the launch arguments are not a JSON object");
            }
            Map<?, ?> members = (Map<?, ?>) root;
            String wendleJar = requireString(members, "wendle_jar");
            String mainClass = requireString(members, "main_class");
            List<String> jvmArgs = new ArrayList<>();
            Object list = members.get("jvm_args");
            if (list != null) {
                if (!(list instanceof List)) {
                    throw new IllegalArgumentException("\"jvm_args\" is not an array");
                }
                for (Object element : (List<?>) list) {
                    if (!(element instanceof String)) {
                        throw new IllegalArgumentException("\"jvm_args\" holds a value that is not a string");
                    }
                    jvmArgs.add((String) element);
                }
            }
            return new VeltaneArgs(wendleJar, mainClass, jvmArgs);
        }

        private static String requireString(Map<?, ?> members, String key) {
            Object value = members.get(key);
            if (!(value instanceof String) || ((String) value).isEmpty()) {
                throw new IllegalArgumentException("\"" + key + "\" is missing or not a non-empty string");
            }
            return (String) value;
        }
    }

    public static void main(String[] args) {
        // Supervisors (systemd, panels, scripts) judge the server by this process's status, so
        // the child's status is passed on and the launcher's own failures are not reported as 0.
        System.exit(run(args));
    }

    static int run(String[] programArgs) {
        List<String> command = new ArrayList<>();
        command.add(javaExecutable());

        List<String> jvmArgs = ProcessArguments.current(LOG);
        if (jvmArgs == null) {
            LOG.error("Failed to find process arguments, does the jvm just give up on this platform as well?");
            return 1;
        }
        LOG.debug("JVM arguments from {}: {}", ProcessArguments.source(), jvmArgs);
        removeProgramArguments(jvmArgs, programArgs);

        Path ownArchive;
        try {
            ownArchive = ownLocation();
        } catch (Exception e) {
            LOG.error("Failed to retrieve own location: ", e);
            return 1;
        }

        VeltaneArgs veltaneArgs;
        List<String> classPath;
        try (JarFile archive = new JarFile(ownArchive.toFile(), false)) {
            try {
                veltaneArgs = readArgs(archive);
            } catch (IOException | RuntimeException e) {
                LOG.error("Failed to read veltane launch arguments:", e);
                return 1;
            }
            try {
                classPath = readClassPath(archive);
            } catch (IOException | RuntimeException e) {
                LOG.error("Failed to read launcher jar manifest:", e);
                return 1;
            }
        } catch (IOException e) {
            LOG.error("Failed to read veltane launch arguments:", e);
            return 1;
        }
        classPath.removeAll(Collections.singleton(veltaneArgs.wendleJar));

        // The child gets this archive on its class path instead of as its program; the
        // archive's own Class-Path then brings in the libraries.
        int jar = jvmArgs.indexOf("-jar");
        if (jar >= 0) {
            jvmArgs.set(jar, "-cp");
            if (jar + 1 < jvmArgs.size()) {
                jvmArgs.set(jar + 1, ownArchive.toString());
            } else {
                jvmArgs.add(ownArchive.toString());
            }
        }

        command.add("-javaagent:" + veltaneArgs.wendleJar);
        command.addAll(veltaneArgs.jvmArgs);

        int self = jvmArgs.indexOf(ServerLauncher.class.getName());
        if (self >= 0) {
            jvmArgs.set(self, veltaneArgs.mainClass);
        } else {
            jvmArgs.add(veltaneArgs.mainClass);
        }

        Path gameJar;
        try {
            gameJar = stripShadedLibs(getServerJarPath(), classPath);
        } catch (IOException | RuntimeException e) {
            LOG.error("Failed to transform server jar:", e);
            return 1;
        }

        command.add("-Dfabric.gameJarPath=" + gameJar);
        command.add("-Dloader.gameJarPath=" + gameJar);
        command.addAll(jvmArgs);
        command.addAll(Arrays.asList(programArgs));

        LOG.debug("Starting: {}", command);
        final Process server;
        try {
            server = new ProcessBuilder(command).inheritIO().start();
        } catch (IOException | RuntimeException e) {
            LOG.error("Error while starting server:", e);
            return 1;
        }
        // If this JVM is told to stop, the server must not be left running on its own, holding
        // the world: stop it the same way and wait until it has saved.
        Thread stopServer = new Thread(() -> {
            if (server.isAlive()) {
                server.destroy();
                waitFor(server);
            }
        }, "ServerLauncher-shutdown");
        Runtime.getRuntime().addShutdownHook(stopServer);
        return waitFor(server);
    }

    private static int waitFor(Process process) {
        boolean interrupted = false;
        try {
            while (true) {
                try {
                    return process.waitFor();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
        } finally {
            if (interrupted) {
                Thread.currentThread().interrupt();
            }
        }
    }

    static String javaExecutable() {
        String binary = ProcessArguments.isWindows() ? "java.exe" : "java";
        return Paths.get(System.getProperty("java.home"), "bin", binary).toString();
    }

    /**
     * Removes the program arguments from the JVM's full argument list. They are its tail; only
     * when the list does not end with them (the Windows query splits arguments at spaces) is
     * each piece removed from the end instead, so a JVM option that happens to equal a program
     * argument survives.
     */
    static void removeProgramArguments(List<String> jvmArgs, String[] programArgs) {
        List<String> program = Arrays.asList(programArgs);
        int size = jvmArgs.size();
        if (program.size() <= size && jvmArgs.subList(size - program.size(), size).equals(program)) {
            jvmArgs.subList(size - program.size(), size).clear();
            return;
        }
        for (int i = programArgs.length - 1; i >= 0; i--) {
            String[] pieces = programArgs[i].split(" ");
            for (int j = pieces.length - 1; j >= 0; j--) {
                int at = jvmArgs.lastIndexOf(pieces[j]);
                if (at >= 0) {
                    jvmArgs.remove(at);
                }
            }
        }
    }

    static Path ownLocation() throws Exception {
        return Paths.get(ServerLauncher.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    }

    static VeltaneArgs readArgs(JarFile archive) throws IOException {
        ZipEntry entry = archive.getEntry(ARGS_ENTRY);
        if (entry == null) {
            throw new IOException(ARGS_ENTRY + " is missing from " + archive.getName());
        }
        byte[] bytes;
        try (InputStream in = archive.getInputStream(entry)) {
            bytes = readAll(in);
        }
        String json;
        try {
            json = StandardCharsets.UTF_8.newDecoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .decode(java.nio.ByteBuffer.wrap(bytes))
                    .toString();
        } catch (CharacterCodingException e) {
            throw new IOException(ARGS_ENTRY + " is not valid UTF-8", e);
        }
        return VeltaneArgs.parse(json);
    }

    static List<String> readClassPath(JarFile archive) throws IOException {
        Manifest manifest = archive.getManifest();
        if (manifest == null) {
            throw new IOException("no manifest in " + archive.getName());
        }
        String value = manifest.getMainAttributes().getValue("Class-Path");
        List<String> entries = new ArrayList<>();
        if (value != null) {
            for (String entry : value.split(" ")) {
                if (!entry.isEmpty()) {
                    entries.add(entry);
                }
            }
        }
        return entries;
    }

    /**
     * The game jar: "serverJar" of the Fabric launcher properties in the working directory, or
     * of the Quilt ones when the Fabric file does not exist; "server.jar" when it is not set.
     */
    static Path getServerJarPath() throws IOException {
        Path properties = Paths.get("fabric-server-launcher.properties");
        if (!Files.exists(properties)) {
            properties = Paths.get("quilt-server-launcher.properties");
        }
        String serverJar = null;
        if (Files.exists(properties)) {
            Properties values = new Properties();
            try (BufferedReader in = Files.newBufferedReader(properties, StandardCharsets.UTF_8)) {
                values.load(in);
            }
            serverJar = values.getProperty("serverJar");
        }
        if (serverJar == null || serverJar.trim().isEmpty()) {
            serverJar = "server.jar";
        }
        return Paths.get(serverJar);
    }

    /**
     * Returns a copy of the game jar without the files that the libraries also provide, so the
     * loader sees one copy of each shaded class: ".veltane/transformedServerJars/SHA-256.jar".
     * The copy is made once per game jar content and reused afterwards.
     */
    static Path stripShadedLibs(Path gameJar, List<String> classPath) throws IOException {
        String hash = sha256(gameJar);
        Path directory = Paths.get(".veltane", "transformedServerJars");
        Path prepared = directory.resolve(hash + ".jar");
        if (Files.isRegularFile(prepared)) {
            return prepared;
        }
        LOG.info("Preparing server jar...");
        Set<String> shaded = new HashSet<>();
        for (String entry : classPath) {
            if (entry.startsWith("libraries")) {
                collectFiles(Paths.get(entry), shaded);
            }
        }
        Files.createDirectories(directory);
        // Built under a temporary name and renamed when complete: an interrupted run must not
        // leave a half-written jar that later runs would take as prepared.
        Path partial = Files.createTempFile(directory, hash, ".partial");
        try {
            copyWithout(gameJar, partial, shaded);
            try {
                Files.move(partial, prepared, StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(partial, prepared, StandardCopyOption.REPLACE_EXISTING);
            }
        } finally {
            Files.deleteIfExists(partial);
        }
        return prepared;
    }

    /** Adds the names of the regular files in a class-path jar or directory. */
    static void collectFiles(Path entry, Set<String> names) throws IOException {
        if (Files.isDirectory(entry)) {
            try (Stream<Path> files = Files.walk(entry)) {
                files.filter(Files::isRegularFile).forEach(file -> {
                    StringBuilder name = new StringBuilder();
                    for (Path part : entry.relativize(file)) {
                        if (name.length() > 0) {
                            name.append('/');
                        }
                        name.append(part);
                    }
                    names.add(name.toString());
                });
            }
        } else if (Files.isRegularFile(entry)) {
            try (ZipFile zip = new ZipFile(entry.toFile())) {
                for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements();) {
                    ZipEntry file = e.nextElement();
                    if (!file.isDirectory()) {
                        names.add(file.getName());
                    }
                }
            }
        } else {
            // A library that is not there cannot shadow anything; the loader reports it.
            LOG.debug("Class-path entry not found: {}", entry);
        }
    }

    private static void copyWithout(Path source, Path target, Set<String> skipped) throws IOException {
        try (ZipFile in = new ZipFile(source.toFile());
                OutputStream file = Files.newOutputStream(target);
                ZipOutputStream out = new ZipOutputStream(new java.io.BufferedOutputStream(file))) {
            Set<String> written = new HashSet<>();
            byte[] buffer = new byte[65536];
            for (Enumeration<? extends ZipEntry> e = in.entries(); e.hasMoreElements();) {
                ZipEntry entry = e.nextElement();
                if (!entry.isDirectory() && skipped.contains(entry.getName())) {
                    continue;
                }
                // A jar may repeat a name; the JVM reads the first, so keep that one.
                if (!written.add(entry.getName())) {
                    continue;
                }
                ZipEntry copy = new ZipEntry(entry);
                if (copy.getMethod() == ZipEntry.DEFLATED) {
                    copy.setCompressedSize(-1);
                }
                out.putNextEntry(copy);
                try (InputStream data = in.getInputStream(entry)) {
                    int n;
                    while ((n = data.read(buffer)) > 0) {
                        out.write(buffer, 0, n);
                    }
                }
                out.closeEntry();
            }
        }
    }

    static String sha256(Path file) throws IOException {
        MessageDigest digest;
        try {
            digest = MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IOException(e);
        }
        try (InputStream in = Files.newInputStream(file)) {
            byte[] buffer = new byte[65536];
            int n;
            while ((n = in.read(buffer)) > 0) {
                digest.update(buffer, 0, n);
            }
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : digest.digest()) {
            hex.append(Character.forDigit((b >> 4) & 0xf, 16)).append(Character.forDigit(b & 0xf, 16));
        }
        return hex.toString();
    }

    /** Reads a stream to its end; shared with the Windows argument query. */
    static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        int n;
        while ((n = in.read(buffer)) > 0) {
            out.write(buffer, 0, n);
        }
        return out.toByteArray();
    }
}
