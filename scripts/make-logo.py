#!/usr/bin/env python3
"""Render the Veltane logo to src/resources/veltane.png.

The emblem is a bold "V" made of two ribbons, one amber and one teal (the
two loaders the toolchain carries), that meet in one point; near the point
the teal ribbon lies over the amber one, as if a single strip were folded.
A small cream "stitch" diamond sits between the arms, and the whole mark
rests on a dark indigo disc edged by a ring and a circle of quilting
stitches.  The shapes are described by signed distance functions and
every pixel is anti-aliased from its distance to the nearest edge, so the
edges are crisp and smooth.

Only the Python standard library is used, and the output is byte-for-byte
deterministic.  Usage: scripts/make-logo.py [output.png]
"""

import math
import os
import struct
import sys
import zlib

SIZE = 512

# Palette (sRGB).
BACKGROUND = (20, 24, 46)     # deep indigo, the whole canvas
DISC = (30, 37, 70)           # slightly lighter badge disc
RING = (74, 86, 140)          # thin ring around the disc
STITCH = (58, 69, 118)        # quilting stitches inside the disc
AMBER = (245, 166, 35)        # left ribbon
TEAL = (38, 194, 174)         # right ribbon
CREAM = (246, 236, 214)       # stitch diamond

CENTRE = SIZE / 2


def clamp01(v):
    return 0.0 if v <= 0.0 else 1.0 if v >= 1.0 else v


def coverage(dist):
    """Fraction of a pixel covered by a shape whose edge is `dist` pixels away.

    Negative distances are inside.  A one-pixel linear ramp centred on the
    edge gives the same result as heavy supersampling of a straight edge.
    """
    return clamp01(0.5 - dist)


def seg_dist(px, py, ax, ay, bx, by):
    """Distance from point p to segment a-b."""
    abx, aby = bx - ax, by - ay
    apx, apy = px - ax, py - ay
    t = (apx * abx + apy * aby) / (abx * abx + aby * aby)
    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    dx, dy = apx - abx * t, apy - aby * t
    return math.sqrt(dx * dx + dy * dy)


def polygon_dist(px, py, pts):
    """Signed distance from p to a convex polygon (negative inside)."""
    inside = True
    best = float("inf")
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        best = min(best, seg_dist(px, py, ax, ay, bx, by))
        # Vertices run clockwise on screen (y down): inside is to the right.
        if (bx - ax) * (py - ay) - (by - ay) * (px - ax) < 0:
            inside = False
    return -best if inside else best


def diamond_dist(px, py, cx, cy, r):
    """Signed distance to a square rotated 45 degrees (a rhombus with equal
    diagonals 2r) centred on (cx, cy)."""
    # Rotate into the square's frame, where it is axis aligned with
    # half side r / sqrt(2).
    s = math.sqrt(0.5)
    x = abs((px - cx) * s + (py - cy) * s)
    y = abs((px - cx) * s - (py - cy) * s)
    h = r * s
    qx, qy = x - h, y - h
    out = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return out + min(max(qx, qy), 0.0)


def mix(under, over, alpha):
    if alpha <= 0.0:
        return under
    if alpha >= 1.0:
        return over
    return (under[0] + (over[0] - under[0]) * alpha,
            under[1] + (over[1] - under[1]) * alpha,
            under[2] + (over[2] - under[2]) * alpha)


def render():
    # The V: two ribbons of equal width from level tops down to one shared
    # point.  Near the point they overlap; the teal ribbon lies over the
    # amber one, which is cut back by a narrow gap of background colour, so
    # the V reads as one strip folded over itself.
    top_y, apex_y = 134.0, 406.0
    half_span = 144.0                 # horizontal distance of the outer tops from the centre
    width = 84.0                      # ribbon width, measured horizontally
    k = half_span / (apex_y - top_y)  # horizontal run of the edges per unit of height
    # The amber ribbon's inner edge meets the teal ribbon's outer edge here:
    t = (2 * half_span - width) / (2 * k)
    meet_x, meet_y = CENTRE - half_span + width + t * k, top_y + t
    left = [(CENTRE - half_span, top_y), (CENTRE - half_span + width, top_y),
            (meet_x, meet_y), (CENTRE, apex_y)]
    right = [(2 * CENTRE - x, y) for (x, y) in left]
    right.reverse()                   # mirroring flips the winding; restore it
    gap = 8.0

    disc_r = 228.0
    ring_gap, ring_w = 6.0, 5.0
    diamond = (CENTRE, 172.0, 24.0)
    stitch_r, stitch_count, stitch_len, stitch_hw = 210.0, 60, 13.0, 2.4
    stitch_step = 2 * math.pi / stitch_count

    rows = []
    for y in range(SIZE):
        py = y + 0.5
        row = bytearray()
        for x in range(SIZE):
            px = x + 0.5
            r = math.hypot(px - CENTRE, py - CENTRE)
            col = BACKGROUND
            col = mix(col, DISC, coverage(r - disc_r))
            col = mix(col, RING, coverage(abs(r - disc_r - ring_gap - ring_w * 0.5) - ring_w * 0.5))
            if abs(r - stitch_r) < 8.0:
                # Nearest stitch along the circle; with this radius the arc
                # is straight enough to measure along it in arc length.
                ang = math.atan2(py - CENTRE, px - CENTRE) + stitch_step / 2
                s = (ang - stitch_step * round(ang / stitch_step)) * stitch_r
                d = math.hypot(max(abs(s) - stitch_len / 2, 0.0), r - stitch_r) - stitch_hw
                col = mix(col, STITCH, coverage(d))
            if 70.0 <= py <= 460.0 and 90.0 <= px <= 422.0:
                d_right = polygon_dist(px, py, right)
                d_left = polygon_dist(px, py, left)
                a_left = coverage(d_left) * (1.0 - coverage(d_right - gap))
                col = mix(col, AMBER, a_left)
                col = mix(col, TEAL, coverage(d_right))
                col = mix(col, CREAM, coverage(diamond_dist(px, py, *diamond)))
            row.extend((int(col[0] + 0.5), int(col[1] + 0.5), int(col[2] + 0.5)))
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp=3):
    """Choose, per row, the PNG filter with the smallest sum of absolute
    residuals (the usual heuristic)."""
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        n = len(row)
        cand = []
        cand.append((0, row))
        cand.append((1, bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 255 for i in range(n))))
        cand.append((2, bytes((row[i] - prev[i]) & 255 for i in range(n))))
        cand.append((3, bytes((row[i] - (((row[i - bpp] if i >= bpp else 0) + prev[i]) >> 1)) & 255
                              for i in range(n))))
        cand.append((4, bytes((row[i] - paeth(row[i - bpp] if i >= bpp else 0, prev[i],
                                              prev[i - bpp] if i >= bpp else 0)) & 255
                              for i in range(n))))

        def cost(item):
            return sum(v if v < 128 else 256 - v for v in item[1])

        ftype, data = min(cand, key=cost)
        out.append(ftype)
        out.extend(data)
        prev = row
    return bytes(out)


def chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)   # 8-bit RGB
    idat = zlib.compress(filter_rows(rows), 9)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)
    return len(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "src", "resources", "veltane.png")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    size = write_png(path, render())
    print(f"wrote {os.path.normpath(path)} ({size} bytes)")


if __name__ == "__main__":
    main()
