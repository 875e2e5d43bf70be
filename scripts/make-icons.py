#!/usr/bin/env python3
"""Make the window program's icons from the logo (src/resources/veltane.png).

    make-icons.py ico LOGO OUTPUT.ico          the Windows icon: 16 to 256 pixels
    make-icons.py png LOGO SIZE OUTPUT.png     one square size, for the Linux icon theme

Sizes are scaled down with an area-weighted box filter, so every pixel of the logo counts.  An icon is
the logo's round badge alone: the square's dark corners are cut away (transparent), and the ring around
the disc is drawn again, bright and at least a pixel and a half wide, so that the badge stands out from a
dark panel and reads as a round mark, not a dark square, at 16 to 48 pixels too.  Icon
entries below 256 pixels are 32-bit bitmaps (what every Windows version and Wine read), the 256-pixel
one is PNG (what Windows expects at that size).  Only the Python standard library is used, and equal
input gives equal bytes.
"""

import struct
import sys
import zlib

ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)


def read_png(path):
    """(width, height, rows of RGBA tuples) from an 8-bit RGB or RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing are read")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if channels == 3:
            rows.append([(line[i], line[i + 1], line[i + 2], 255) for i in range(0, stride, 3)])
        else:
            rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
    return width, height, rows


def scaled(width, height, rows, size):
    """The image scaled to size × size: each output pixel is the area-weighted mean of what it covers."""
    def spans(source, target):
        # For each output index: [(source index, weight)], weights summing to 1.
        step = source / target
        out = []
        for t in range(target):
            start, end = t * step, (t + 1) * step
            parts, s = [], int(start)
            while s < end and s < source:
                overlap = min(end, s + 1) - max(start, s)
                if overlap > 0:
                    parts.append((s, overlap / step))
                s += 1
            out.append(parts)
        return out

    xs, ys = spans(width, size), spans(height, size)
    result = []
    for y_parts in ys:
        line = []
        for x_parts in xs:
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy, wy in y_parts:
                row = rows[sy]
                for sx, wx in x_parts:
                    r, g, b, a = row[sx]
                    w = wy * wx * a / 255.0  # premultiplied, so transparent pixels add no colour
                    acc[0] += r * w
                    acc[1] += g * w
                    acc[2] += b * w
                    acc[3] += w
            alpha = acc[3]
            if alpha > 0:
                line.append(tuple(round(c / alpha) for c in acc[:3]) + (round(alpha * 255),))
            else:
                line.append((0, 0, 0, 0))
        result.append(line)
    return result


# The logo's disc with its ring, as a fraction of half the logo's side (make-logo.py: radius 239 of 256).
BADGE_RADIUS = 239.0 / 256.0
RING = (128, 142, 210)


def badge(rows):
    """The scaled logo cut to its round badge, with a ring that stays visible at small sizes."""
    size = len(rows)
    centre = size / 2.0
    outer = centre * BADGE_RADIUS
    ring = max(1.5, size * 0.035)

    def cover(distance):
        return min(1.0, max(0.0, 0.5 - distance))

    result = []
    for y, row in enumerate(rows):
        line = []
        for x, (r, g, b, a) in enumerate(row):
            distance = ((x + 0.5 - centre) ** 2 + (y + 0.5 - centre) ** 2) ** 0.5
            on_ring = cover(distance - outer) * (1.0 - cover(distance - (outer - ring)))
            r, g, b = (round(c + (k - c) * on_ring) for c, k in zip((r, g, b), RING))
            line.append((r, g, b, round(a * cover(distance - outer))))
        result.append(line)
    return result


def png_bytes(rows):
    size = len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """An icon image as a device-independent bitmap: BGRA bottom-up, then the (unused) AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_stride * size)


def ico_bytes(images):
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for size, blob in images:
        dim = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) == 4 and argv[1] == "ico":
        width, height, rows = read_png(argv[2])
        images = []
        for size in ICO_SIZES:
            pixels = badge(scaled(width, height, rows, size))
            images.append((size, png_bytes(pixels) if size >= 256 else dib_bytes(pixels)))
        write(argv[3], ico_bytes(images))
    elif len(argv) == 5 and argv[1] == "png":
        width, height, rows = read_png(argv[2])
        write(argv[4], png_bytes(badge(scaled(width, height, rows, int(argv[3])))))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
