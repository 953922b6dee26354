#!/usr/bin/env python3
"""Small pictures of each kind the GP2X program's IMG_Load meets, written into
FOLDER, and the line image_test.c must print for each (on standard output, one
a line): RGB, RGB with a 16-bit depth, RGBA, grey, grey with alpha, a palette
with transparency (tRNS), an interlaced one, a BMP, and a file that is no
picture.

    tests/gp2x/image_fixtures.py FOLDER
"""
import os
import struct
import sys
import zlib


def png(path, width, height, depth, colour, rows, extra=b"", interlace=0, data=None):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))
    raw = data if data is not None else b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                             interlace))
                + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1]
    lines = []

    def expect(name, w, h, bits, alpha, pixels):
        lines.append("%s: %dx%d, %d bits, alpha %s: %s"
                     % (name, w, h, bits, alpha, " ".join("%d,%d,%d,%d" % p for p in pixels)))

    at = lambda name: os.path.join(folder, name)  # noqa: E731
    png(at("rgb.png"), 2, 2, 8, 2, [[255, 0, 0, 0, 255, 0], [0, 0, 255, 250, 251, 252]])
    expect("rgb.png", 2, 2, 24, "no",
           [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (250, 251, 252, 255)])
    png(at("rgb16.png"), 1, 1, 16, 2, [[0x12, 0x34, 0xab, 0xcd, 0xff, 0xff]])
    expect("rgb16.png", 1, 1, 24, "no", [(0x12, 0xab, 0xff, 255)])
    png(at("rgba.png"), 2, 1, 8, 6, [[10, 20, 30, 255, 40, 50, 60, 0]])
    expect("rgba.png", 2, 1, 32, "yes", [(10, 20, 30, 255), (40, 50, 60, 0)])
    png(at("grey.png"), 2, 1, 8, 0, [[0, 200]])
    expect("grey.png", 2, 1, 24, "no", [(0, 0, 0, 255), (200, 200, 200, 255)])
    png(at("grey-alpha.png"), 1, 1, 8, 4, [[90, 128]])
    expect("grey-alpha.png", 1, 1, 32, "yes", [(90, 90, 90, 128)])
    palette = struct.pack(">I", 6) + b"PLTE" + bytes([1, 2, 3, 4, 5, 6])
    palette += struct.pack(">I", zlib.crc32(b"PLTE" + bytes([1, 2, 3, 4, 5, 6])))
    trns = struct.pack(">I", 2) + b"tRNS" + bytes([255, 0])
    trns += struct.pack(">I", zlib.crc32(b"tRNS" + bytes([255, 0])))
    png(at("palette.png"), 2, 1, 8, 3, [[0, 1]], extra=palette + trns)
    expect("palette.png", 2, 1, 32, "yes", [(1, 2, 3, 255), (4, 5, 6, 0)])
    # Adam7 of a 1x1 RGB picture: the first pass holds its one pixel.
    png(at("interlaced.png"), 1, 1, 8, 2, None, interlace=1, data=b"\x00" + bytes([7, 8, 9]))
    expect("interlaced.png", 1, 1, 24, "no", [(7, 8, 9, 255)])
    # A BMP of 2x1 pixels, 24 bits, bottom-up, rows padded to 4 bytes.
    pixels = bytes([30, 20, 10, 60, 50, 40]) + b"\x00\x00"
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 1, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(at("picture.bmp"), "wb") as f:
        f.write(header + info + pixels)
    expect("picture.bmp", 2, 1, 24, "no", [(10, 20, 30, 255), (40, 50, 60, 255)])
    with open(at("text.png"), "w") as f:
        f.write("not a picture\n")
    lines.append("text.png: no picture: Unsupported image format")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
