#!/usr/bin/env python3
"""Writes the glyphs of one cell's width of a PCF font (gzip-compressed or
not) as a PSF2 font with its Unicode table: unifont's 8x16 half of plane 0,
which the bundles carry as the fallback font, without its wide glyphs (the
console draws a glyph in one cell) and uncompressed (the self-contained
programs read no gzip).

Usage: tools/narrow_psf.py FONT.pcf[.gz] OUT.psf
"""
import gzip
import struct
import sys

PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS = 1 << 2, 1 << 3, 1 << 5


def tables(data):
    if data[:4] != b"\x01fcp":
        sys.exit("not a PCF font")
    (count,) = struct.unpack_from("<I", data, 4)
    found = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        found[kind] = (fmt, offset)
    return found


def table(data, found, kind):
    fmt, offset = found[kind]
    (own,) = struct.unpack_from("<I", data, offset)
    order = ">" if own & 4 else "<"
    return own, order, offset + 4


def metrics(data, found):
    fmt, order, at = table(data, found, PCF_METRICS)
    out = []
    if fmt & 0x100:
        (count,) = struct.unpack_from(order + "H", data, at)
        for i in range(count):
            lsb, rsb, width, ascent, descent = (b - 0x80 for b in data[at + 2 + 5 * i:at + 7 + 5 * i])
            out.append((lsb, rsb, ascent, descent))
    else:
        (count,) = struct.unpack_from(order + "I", data, at)
        for i in range(count):
            lsb, rsb, width, ascent, descent = struct.unpack_from(order + "5h", data, at + 4 + 12 * i)
            out.append((lsb, rsb, ascent, descent))
    return out


def bitmaps(data, found):
    fmt, order, at = table(data, found, PCF_BITMAPS)
    if not fmt & 8 or (fmt >> 4 & 3 and not fmt & 4):
        sys.exit("bitmaps in an order this tool does not take")
    (count,) = struct.unpack_from(order + "I", data, at)
    offsets = struct.unpack_from(order + "%dI" % count, data, at + 4)
    start = at + 4 + 4 * count + 16
    return offsets, start, 1 << (fmt & 3)


def encodings(data, found):
    fmt, order, at = table(data, found, PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _ = struct.unpack_from(order + "5H", data, at)
    span = max2 - min2 + 1
    count = span * (max1 - min1 + 1)
    indices = struct.unpack_from(order + "%dH" % count, data, at + 10)
    for i, glyph in enumerate(indices):
        if glyph != 0xFFFF:
            yield ((min1 + i // span) << 8) | (min2 + i % span), glyph


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    found = tables(data)
    boxes = metrics(data, found)
    offsets, start, pad = bitmaps(data, found)
    ascent = max(b[2] for b in boxes)
    height = ascent + max(b[3] for b in boxes)
    width = min(b[1] - b[0] for b in boxes if b[1] > b[0])
    glyphs, table_bytes = [], b""
    for cp, glyph in sorted(encodings(data, found)):
        lsb, rsb, top, bottom = boxes[glyph]
        if rsb - lsb > width or lsb < 0 or rsb > width or 0xD800 <= cp < 0xE000:
            continue
        rows = top + bottom
        stride = (((rsb - lsb + 7) // 8) + pad - 1) // pad * pad
        cell = bytearray(height)
        for y in range(rows):
            bits = data[start + offsets[glyph] + y * stride]
            cy = ascent - top + y
            if 0 <= cy < height:
                cell[cy] = (bits >> lsb) & 0xFF
        glyphs.append(bytes(cell))
        table_bytes += chr(cp).encode("utf-8") + b"\xff"
    header = struct.pack("<4s7I", b"\x72\xb5\x4a\x86", 0, 32, 1, len(glyphs), height, height, width)
    with open(sys.argv[2], "wb") as out:
        out.write(header + b"".join(glyphs) + table_bytes)
    print("%s: %d glyphs of %dx%d" % (sys.argv[2], len(glyphs), width, height))


if __name__ == "__main__":
    main()
