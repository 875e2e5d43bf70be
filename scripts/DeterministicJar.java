// Packs a directory into a jar whose bytes depend only on the files: fixed entry dates and
// permissions, entries sorted by name after the manifest, no data descriptors, no extra fields.
// `jar` cannot be used for this: it rewrites the manifest and its multi-release check fails on
// some class files. Run as: java DeterministicJar.java OUT.jar MANIFEST.MF DIR
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeMap;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

public class DeterministicJar {
    private static final String MANIFEST = "META-INF/MANIFEST.MF";
    // 1980-01-01 00:00:00 in MS-DOS form: the earliest date a zip entry can carry.
    private static final int DOS_TIME = 0;
    private static final int DOS_DATE = (1 << 5) | 1;
    private static final int MADE_BY_UNIX = (3 << 8) | 20;

    private record Entry(String name, byte[] data) {
        boolean directory() {
            return name.endsWith("/");
        }
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 3) {
            System.err.println("usage: java DeterministicJar.java OUT.jar MANIFEST.MF DIR");
            System.exit(2);
        }
        Path out = Paths.get(args[0]);
        Path root = Paths.get(args[2]);

        TreeMap<String, byte[]> sorted = new TreeMap<>();
        try (Stream<Path> files = Files.walk(root)) {
            for (Path path : (Iterable<Path>) files::iterator) {
                if (path.equals(root)) {
                    continue;
                }
                String name = entryName(root.relativize(path));
                if (Files.isDirectory(path)) {
                    sorted.put(name + "/", null);
                } else {
                    sorted.put(name, Files.readAllBytes(path));
                }
            }
        }
        sorted.remove("META-INF/");
        sorted.remove(MANIFEST);

        List<Entry> entries = new ArrayList<>();
        entries.add(new Entry("META-INF/", null));
        entries.add(new Entry(MANIFEST, Files.readAllBytes(Paths.get(args[1]))));
        sorted.forEach((name, data) -> entries.add(new Entry(name, data)));

        try (OutputStream file = Files.newOutputStream(out)) {
            file.write(zip(entries));
        }
    }

    private static String entryName(Path relative) {
        StringBuilder name = new StringBuilder();
        for (Path part : relative) {
            if (name.length() > 0) {
                name.append('/');
            }
            name.append(part);
        }
        return name.toString();
    }

    private static byte[] zip(List<Entry> entries) {
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        ByteArrayOutputStream central = new ByteArrayOutputStream();
        for (Entry entry : entries) {
            byte[] name = entry.name().getBytes(StandardCharsets.UTF_8);
            byte[] data = entry.directory() ? new byte[0] : entry.data();
            CRC32 crc = new CRC32();
            crc.update(data);
            boolean stored = entry.directory();
            byte[] packed = stored ? data : deflate(data);
            int method = stored ? 0 : 8;
            int needed = stored ? 10 : 20;
            int flags = isAscii(name) ? 0 : 0x0800;
            int offset = body.size();

            le32(body, 0x04034b50);
            le16(body, needed);
            le16(body, flags);
            le16(body, method);
            le16(body, DOS_TIME);
            le16(body, DOS_DATE);
            le32(body, (int) crc.getValue());
            le32(body, packed.length);
            le32(body, data.length);
            le16(body, name.length);
            le16(body, 0);
            body.writeBytes(name);
            body.writeBytes(packed);

            int mode = entry.directory() ? 040755 : 0100644;
            le32(central, 0x02014b50);
            le16(central, MADE_BY_UNIX);
            le16(central, needed);
            le16(central, flags);
            le16(central, method);
            le16(central, DOS_TIME);
            le16(central, DOS_DATE);
            le32(central, (int) crc.getValue());
            le32(central, packed.length);
            le32(central, data.length);
            le16(central, name.length);
            le16(central, 0); // extra
            le16(central, 0); // comment
            le16(central, 0); // disk
            le16(central, 0); // internal attributes
            le32(central, (mode << 16) | (entry.directory() ? 0x10 : 0));
            le32(central, offset);
            central.writeBytes(name);
        }
        int centralOffset = body.size();
        body.writeBytes(central.toByteArray());
        le32(body, 0x06054b50);
        le16(body, 0);
        le16(body, 0);
        le16(body, entries.size());
        le16(body, entries.size());
        le32(body, central.size());
        le32(body, centralOffset);
        le16(body, 0);
        return body.toByteArray();
    }

    private static byte[] deflate(byte[] data) {
        Deflater deflater = new Deflater(Deflater.DEFAULT_COMPRESSION, true);
        deflater.setInput(data);
        deflater.finish();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        while (!deflater.finished()) {
            out.write(buffer, 0, deflater.deflate(buffer));
        }
        deflater.end();
        return out.toByteArray();
    }

    private static boolean isAscii(byte[] name) {
        for (byte b : name) {
            if (b < 0) {
                return false;
            }
        }
        return true;
    }

    private static void le16(ByteArrayOutputStream out, int value) {
        out.write(value & 0xff);
        out.write((value >>> 8) & 0xff);
    }

    private static void le32(ByteArrayOutputStream out, int value) {
        le16(out, value & 0xffff);
        le16(out, (value >>> 16) & 0xffff);
    }
}
