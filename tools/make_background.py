#!/usr/bin/env python3
"""Draws the shipped background picture, data/background.png (320x240).

A dark blue-violet gradient with a faint dot grid and a soft glow, dark
enough that white text stays readable over it, and a slightly lighter band
under the on-screen keyboard rows (y 210-239).

    python3 tools/make_background.py [output.png]
"""
import math
import struct
import sys
import zlib

W, H = 320, 240


def pixel(x, y):
    t = y / (H - 1)
    r = 10 + 18 * t
    g = 12 + 10 * t
    b = 30 + 36 * t
    # a soft glow towards the upper right
    d = math.hypot(x - 260, y - 40) / 260.0
    glow = max(0.0, 1.0 - d) ** 2
    r += 40 * glow
    g += 22 * glow
    b += 60 * glow
    # faint dot grid every 8 pixels
    if x % 8 == 4 and y % 8 == 4:
        r, g, b = r + 10, g + 10, b + 16
    if y >= 210:
        r, g, b = 28 + 0.2 * r, 30 + 0.2 * g, 52 + 0.2 * b
        if y == 210:
            r, g, b = 90, 100, 150
    return tuple(max(0, min(255, int(v))) for v in (r, g, b))


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/background.png"
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            row.extend(pixel(x, y))
        rows.append(row)
    with open(out, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
