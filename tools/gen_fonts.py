#!/usr/bin/env python3
"""Generate the terminal's glyph tables: src/screen/terminal_fonts.inc, the two
256-glyph tables, and src/screen/unicode_fonts.inc, every glyph of the two fonts'
ISO 10646 forms with its code point.

To regenerate, install the Debian packages xfonts-base (the public-domain X11
misc-fixed bitmap fonts) and pcf2bdf, then run `python3 tools/gen_fonts.py`
from the top of the repository. Without arguments it reads
6x10-ISO8859-1.pcf.gz and 4x6-ISO8859-1.pcf.gz, and 6x10.pcf.gz and 4x6.pcf.gz,
from /usr/share/fonts/X11/misc; other PCF, gzipped PCF or BDF files can be
given as the first (6x10) and the second (4x6) argument and with --unicode-6x10
and --unicode-4x6, and -o and --unicode-output name other output files. The
script places every glyph in its cell from the BDF metrics, fills the slots the
256-glyph tables' fonts do not cover, makes the line-drawing glyphs reach the
cell edges, checks the result against known rows and stops with an error
instead of writing a wrong table.
"""

import argparse
import gzip
import os
import subprocess
import sys
import tempfile

FONT_DIR = "/usr/share/fonts/X11/misc"
DEFAULT_6X10 = os.path.join(FONT_DIR, "6x10-ISO8859-1.pcf.gz")
DEFAULT_4X6 = os.path.join(FONT_DIR, "4x6-ISO8859-1.pcf.gz")
DEFAULT_UNICODE_6X10 = os.path.join(FONT_DIR, "6x10.pcf.gz")
DEFAULT_UNICODE_4X6 = os.path.join(FONT_DIR, "4x6.pcf.gz")
SRC_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "screen")
DEFAULT_OUT = os.path.join(SRC_DIR, "terminal_fonts.inc")
DEFAULT_UNICODE_OUT = os.path.join(SRC_DIR, "unicode_fonts.inc")

# Glyph names the misc-fixed fonts use for the VT100 special graphics at 0-31.
SPECIAL_NAMES = [
    "defaultchar", "uni25C6", "shade", "uni2409", "uni240C", "uni240D", "uni240A",
    "degree", "plusminus", "uni2424", "uni240B", "SF040000", "SF030000", "SF010000",
    "SF020000", "SF050000", "uni23BA", "uni23BB", "SF100000", "uni23BC", "uni23BD",
    "SF080000", "SF090000", "SF070000", "SF060000", "SF110000", "lessequal",
    "greaterequal", "pi", "notequal", "sterling", "periodcentered",
]

# Box-drawing glyphs and the arms they have: up, down, left, right.
LINE_GLYPHS = {
    11: "ul", 12: "dl", 13: "dr", 14: "ur", 15: "udlr",
    21: "udr", 22: "udl", 23: "ulr", 24: "dlr", 25: "ud",
}

# Scan lines 16-20 and the pixel row each one sits on in the 6x10 cell.
SCAN_ROWS_6X10 = {16: 0, 17: 2, 18: 5, 19: 7, 20: 9}

DOTTED_BOX_6X10 = [0x00, 0xA8, 0x00, 0x88, 0x00, 0x88, 0x00, 0xA8, 0x00, 0x00]
DOTTED_BOX_4X6 = [0xA0, 0x00, 0xA0, 0x00, 0xA0, 0x00]

CHECK_A_6X10 = [0x00, 0x20, 0x50, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x00, 0x00]
CHECK_A_4X6 = [0x40, 0xA0, 0xE0, 0xA0, 0xA0, 0x00]

# Known glyphs of the ISO 10646 forms: Cyrillic Zhe, the full block, the
# double down-and-right corner and, in 6x10, the Braille pattern of all eight dots.
CHECK_UNICODE_6X10 = {
    0x0416: [0x00, 0xA8, 0xA8, 0xA8, 0x70, 0xA8, 0xA8, 0xA8, 0x00, 0x00],
    0x2588: [0xFC] * 10,
    0x2554: [0x00, 0x00, 0x00, 0x00, 0x7C, 0x40, 0x5C, 0x50, 0x50, 0x50],
    0x28FF: [0x00, 0x50, 0x00, 0x50, 0x00, 0x50, 0x00, 0x50, 0x00, 0x00],
}
CHECK_UNICODE_4X6 = {
    0x0416: [0xA0, 0xE0, 0x40, 0xE0, 0xA0, 0x00],
    0x2588: [0xF0] * 6,
    0x2554: [0x00, 0x00, 0x70, 0x40, 0x70, 0x60],
}

fixups = []


def fail(message):
    sys.exit("gen_fonts.py: error: " + message)


def note_fixup(message):
    fixups.append(message)
    print("gen_fonts.py: " + message, file=sys.stderr)


def read_bdf_text(path):
    """BDF text of a .bdf, .bdf.gz, .pcf or .pcf.gz file."""
    name = path[:-3] if path.endswith(".gz") else path
    opener = gzip.open if path.endswith(".gz") else open
    try:
        with opener(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e))
    if name.endswith(".bdf"):
        return data.decode("latin-1")
    with tempfile.TemporaryDirectory() as tmp:
        pcf = os.path.join(tmp, "font.pcf")
        bdf = os.path.join(tmp, "font.bdf")
        with open(pcf, "wb") as f:
            f.write(data)
        try:
            subprocess.run(["pcf2bdf", "-o", bdf, pcf], check=True)
        except FileNotFoundError:
            fail("pcf2bdf not found; install it or pass BDF files")
        except subprocess.CalledProcessError as e:
            fail("pcf2bdf failed on %s (status %d)" % (path, e.returncode))
        with open(bdf, "rb") as f:
            return f.read().decode("latin-1")


def parse_bdf(text, path):
    """Returns (ascent, descent, {encoding: (name, (w, h, xoff, yoff), rows)})."""
    props = {}
    glyphs = {}
    lines = text.splitlines()
    i = 0
    name = None
    encoding = None
    bbx = None
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words:
            continue
        key = words[0]
        if key in ("FONT_ASCENT", "FONT_DESCENT"):
            props[key] = int(words[1])
        elif key == "STARTCHAR":
            name = words[1] if len(words) > 1 else ""
            encoding = None
            bbx = None
        elif key == "ENCODING":
            encoding = int(words[1])
        elif key == "BBX":
            bbx = tuple(int(w) for w in words[1:5])
        elif key == "BITMAP":
            rows = []
            while i < len(lines) and lines[i].strip() != "ENDCHAR":
                rows.append(lines[i].strip())
                i += 1
            if bbx is None or encoding is None:
                fail("%s: glyph %s lacks ENCODING or BBX" % (path, name))
            if len(rows) != bbx[1]:
                fail("%s: glyph %s has %d rows, BBX says %d" % (path, name, len(rows), bbx[1]))
            if encoding >= 0:
                glyphs[encoding] = (name, bbx, rows)
    for key in ("FONT_ASCENT", "FONT_DESCENT"):
        if key not in props:
            fail("%s: no %s property" % (path, key))
    return props["FONT_ASCENT"], props["FONT_DESCENT"], glyphs


def load_font(path, width, height):
    ascent, descent, glyphs = parse_bdf(read_bdf_text(path), path)
    if ascent + descent != height:
        fail("%s: ascent %d + descent %d is not a %d-row cell" % (path, ascent, descent, height))
    return {"path": path, "ascent": ascent, "width": width, "height": height, "glyphs": glyphs}


def render(font, encoding):
    """The glyph as cell rows, bit 7 the leftmost pixel; the top row is the ascent line."""
    name, (w, h, xoff, yoff), bitmap = font["glyphs"][encoding]
    cell = [0] * font["height"]
    top = font["ascent"] - (yoff + h)
    for i, hexrow in enumerate(bitmap):
        bits = len(hexrow) * 4
        value = int(hexrow, 16) if hexrow else 0
        for px in range(w):
            if not (value >> (bits - 1 - px)) & 1:
                continue
            x = xoff + px
            y = top + i
            if not (0 <= x < font["width"] and 0 <= y < font["height"]):
                fail("%s: glyph %d (%s) has ink outside its cell" % (font["path"], encoding, name))
            cell[y] |= 0x80 >> x
    return cell


def pixel(rows, x, y):
    return (rows[y] >> (7 - x)) & 1


def set_pixel(rows, x, y):
    rows[y] |= 0x80 >> x


def hexrows(rows):
    return " ".join("%02x" % r for r in rows)


def is_dotted_hollow_box(rows, width, height):
    ink = [(x, y) for y in range(height) for x in range(width) if pixel(rows, x, y)]
    if not ink:
        return False
    x0 = min(x for x, _ in ink)
    x1 = max(x for x, _ in ink)
    y0 = min(y for _, y in ink)
    y1 = max(y for _, y in ink)
    if x1 - x0 < 2 or y1 - y0 < 2:
        return False
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        if not pixel(rows, x, y):
            return False
    edge = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
            if x in (x0, x1) or y in (y0, y1)]
    interior_blank = all(not pixel(rows, x, y) for y in range(y0 + 1, y1)
                         for x in range(x0 + 1, x1))
    gaps = any(not pixel(rows, x, y) for x, y in edge)
    return interior_blank and gaps


def shrink_6x10_to_4x6(rows):
    """A rough 4x6 version of a 6x10 glyph, for symbols the 4x6 font lacks."""
    out = [0] * 6
    for y in range(6):
        for x in range(4):
            if any(pixel(rows, sx, sy) for sy in range(y * 10 // 6, (y + 1) * 10 // 6)
                   for sx in range(x * 6 // 4, (x + 1) * 6 // 4)):
                set_pixel(out, x, y)
    return out


def fix_line_glyph(label, index, rows, arms, width, height):
    """Extends the arms of a box-drawing glyph to the cell edges."""
    before = list(rows)
    column_ink = [sum(pixel(rows, x, y) for y in range(height)) for x in range(width)]
    row_ink = [sum(pixel(rows, x, y) for x in range(width)) for y in range(height)]
    if not any(column_ink):
        fail("%s glyph %d is blank, expected a line drawing" % (label, index))
    vcol = column_ink.index(max(column_ink))
    hrow = row_ink.index(max(row_ink)) if ("l" in arms or "r" in arms) else 0
    if "u" in arms:
        for y in range(0, hrow + 1):
            set_pixel(rows, vcol, y)
    if "d" in arms:
        for y in range(hrow, height):
            set_pixel(rows, vcol, y)
    if "l" in arms:
        for x in range(0, vcol + 1):
            set_pixel(rows, x, hrow)
    if "r" in arms:
        for x in range(vcol, width):
            set_pixel(rows, x, hrow)
    if rows != before:
        note_fixup("%s glyph %d: arms extended to the cell edges (%s -> %s)"
                   % (label, index, hexrows(before), hexrows(rows)))


def fix_scan_line(label, index, rows, row, width):
    full = (0xFF << (8 - width)) & 0xFF
    expected = [0] * len(rows)
    expected[row] = full
    if rows != expected:
        note_fixup("%s glyph %d: scan line set to row %d (%s -> %s)"
                   % (label, index, row, hexrows(rows), hexrows(expected)))
        rows[:] = expected


def glyph_or_fail(font, encoding, label):
    if encoding not in font["glyphs"]:
        fail("%s: %s font has no glyph %d" % (font["path"], label, encoding))
    return render(font, encoding)


def check_special_names(font, label):
    for index, expected in enumerate(SPECIAL_NAMES):
        if index not in font["glyphs"]:
            continue
        name = font["glyphs"][index][0]
        if name != expected:
            fail("%s: %s glyph %d is %s, expected %s"
                 % (font["path"], label, index, name, expected))


def build_6x10(font):
    label = "6x10"
    check_special_names(font, label)
    table = [[0] * 10 for _ in range(256)]
    for b in list(range(0, 127)) + list(range(161, 256)):
        table[b] = glyph_or_fail(font, b, label)
    for b in range(127, 161):
        if b in font["glyphs"] and any(render(font, b)):
            note_fixup("%s glyph %d: blanked" % (label, b))
    if not is_dotted_hollow_box(table[0], 6, 10):
        note_fixup("%s glyph 0: drawn as a dotted hollow box (font has %s)"
                   % (label, hexrows(table[0])))
        table[0] = list(DOTTED_BOX_6X10)
    for index, row in SCAN_ROWS_6X10.items():
        fix_scan_line(label, index, table[index], row, 6)
    for index, arms in LINE_GLYPHS.items():
        fix_line_glyph(label, index, table[index], arms, 6, 10)
    # The middle scan line covers the whole byte, not only the six drawn pixels.
    if table[18][5] != 0xFF:
        note_fixup("%s glyph 18 row 5: %02x -> ff" % (label, table[18][5]))
        table[18][5] = 0xFF
    return table


def build_4x6(font, table_6x10):
    label = "4x6"
    check_special_names(font, label)
    table = [[0] * 6 for _ in range(256)]
    for b in range(0, 32):
        if b in font["glyphs"]:
            table[b] = render(font, b)
        elif b == 0:
            note_fixup("%s glyph 0: missing, drawn as a dotted hollow box" % label)
            table[b] = list(DOTTED_BOX_4X6)
        else:
            table[b] = shrink_6x10_to_4x6(table_6x10[b])
            note_fixup("%s glyph %d: missing, shrunk from the 6x10 glyph (%s)"
                       % (label, b, hexrows(table[b])))
    for b in range(32, 127):
        table[b] = glyph_or_fail(font, b, label)
    for b in range(161, 256):
        table[b - 33] = glyph_or_fail(font, b, label)
    for b in range(223, 255):
        table[b] = list(table[222])
    table[255] = [0xF0] * 6
    for index in range(16, 21):
        rows = table[index]
        inked = [r for r in range(6) if rows[r]]
        if len(inked) != 1:
            fail("%s glyph %d is not a single scan line: %s" % (label, index, hexrows(rows)))
        fix_scan_line(label, index, rows, inked[0], 4)
    for index, arms in LINE_GLYPHS.items():
        fix_line_glyph(label, index, table[index], arms, 4, 6)
    return table


def verify(table_6x10, table_4x6):
    def expect(condition, message):
        if not condition:
            fail("check failed: " + message)

    expect(table_6x10[65] == CHECK_A_6X10, "6x10 'A' is %s" % hexrows(table_6x10[65]))
    expect(table_4x6[65] == CHECK_A_4X6, "4x6 'A' is %s" % hexrows(table_4x6[65]))
    expect(is_dotted_hollow_box(table_6x10[0], 6, 10), "6x10 glyph 0 is not a dotted box")
    for b in [32] + list(range(127, 161)):
        expect(not any(table_6x10[b]), "6x10 glyph %d is not blank" % b)
    for b in (32, 127):
        expect(not any(table_4x6[b]), "4x6 glyph %d is not blank" % b)
    expect(table_6x10[18][5] == 0xFF, "6x10 glyph 18 row 5 is not ff")
    for b in list(range(1, 32)) + list(range(33, 127)) + list(range(161, 256)):
        expect(any(table_6x10[b]), "6x10 glyph %d is blank" % b)
    for b in list(range(0, 32)) + list(range(33, 127)) + list(range(128, 256)):
        expect(any(table_4x6[b]), "4x6 glyph %d is blank" % b)
    expect(table_4x6[255] == [0xF0] * 6, "4x6 glyph 255 is not solid")
    for b, rows in enumerate(table_4x6):
        expect(all(r & 0x0F == 0 for r in rows), "4x6 glyph %d has ink right of column 3" % b)
    for b, rows in enumerate(table_6x10):
        for r, value in enumerate(rows):
            if (b, r) != (18, 5):
                expect(value & 0x03 == 0, "6x10 glyph %d has ink right of column 5" % b)


def emit_table(name, table, height, comment):
    lines = ["const unsigned char %s[256 * %d] = {" % (name, height)]
    for b, rows in enumerate(table):
        lines.append("    /* %s */ %s," % (comment(b), ", ".join("0x%02x" % r for r in rows)))
    lines.append("};")
    return lines


def write_output(path, table_6x10, table_4x6, sources):
    out = [
        "// Generated by tools/gen_fonts.py from the X11 misc-fixed fonts",
        "// %s and %s (public domain). Do not edit." % sources,
        "// One byte per pixel row, bit 7 the leftmost pixel; glyph index = byte value.",
        "// clang-format off",
    ]
    out += emit_table("font_6x10", table_6x10, 10, lambda b: "%3d" % b)
    out.append("")

    def comment_4x6(b):
        if 128 <= b <= 222:
            return "%3d = 0x%02x" % (b, b + 33)
        return "%3d       " % b

    out += emit_table("font_4x6", table_4x6, 6, comment_4x6)
    out.append("// clang-format on")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def build_unicode(font):
    """[(code point, rows)] of every character the font holds, in code point order."""
    table = []
    for cp in sorted(font["glyphs"]):
        # Encoding 0 is the font's default glyph, not a character; controls draw nothing.
        if cp < 0x20 or 0x7F <= cp < 0xA0:
            continue
        if cp > 0xFFFF:
            fail("%s: code point U+%X lies beyond 16 bits" % (font["path"], cp))
        table.append((cp, render(font, cp)))
    return table


def verify_unicode(label, table, width, checks, table_256, latin_index):
    def expect(condition, message):
        if not condition:
            fail("check failed: %s %s" % (label, message))

    rows = dict(table)
    expect(len(rows) == len(table), "has a code point twice")
    for cp, expected in checks.items():
        expect(rows.get(cp) == expected, "U+%04X is %s" % (cp, hexrows(rows.get(cp, []))))
    # The same characters of the ISO 8859-1 form are the same bitmaps.
    for cp in list(range(0x21, 0x7F)) + list(range(0xA1, 0x100)):
        expect(rows.get(cp) == table_256[latin_index(cp)],
               "U+%04X differs from the 256-glyph table's" % cp)
    unused = (0xFF >> width) & 0xFF
    for cp, glyph in table:
        expect(all(r & unused == 0 for r in glyph), "U+%04X has ink right of its cell" % cp)


def write_unicode_output(path, tables, sources):
    out = [
        "// Generated by tools/gen_fonts.py from the X11 misc-fixed fonts",
        "// %s and %s, their ISO 10646 forms (public domain). Do not edit." % sources,
        "// Every glyph of each font: the code points in ascending order, then the",
        "// glyphs in the same order, one byte per pixel row, bit 7 the leftmost pixel.",
        "// clang-format off",
    ]
    for name, height, table in tables:
        out.append("const uint32_t unicode_%s_code_points[%d] = {" % (name, len(table)))
        points = ["0x%04x" % cp for cp, _ in table]
        for i in range(0, len(points), 12):
            out.append("    " + ", ".join(points[i:i + 12]) + ",")
        out.append("};")
        out.append("const unsigned char unicode_%s_glyphs[%d * %d] = {"
                   % (name, len(table), height))
        for cp, rows in table:
            out.append("    /* U+%04X */ %s," % (cp, ", ".join("0x%02x" % r for r in rows)))
        out.append("};")
        out.append("")
    out[-1] = "// clang-format on"
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Generate the terminal's glyph tables.")
    parser.add_argument("font_6x10", nargs="?", default=DEFAULT_6X10,
                        help="6x10 ISO 8859-1 font (.pcf, .pcf.gz or .bdf)")
    parser.add_argument("font_4x6", nargs="?", default=DEFAULT_4X6,
                        help="4x6 ISO 8859-1 font (.pcf, .pcf.gz or .bdf)")
    parser.add_argument("-o", "--output", default=DEFAULT_OUT, help="output file")
    parser.add_argument("--unicode-6x10", default=DEFAULT_UNICODE_6X10,
                        help="6x10 ISO 10646 font (.pcf, .pcf.gz or .bdf)")
    parser.add_argument("--unicode-4x6", default=DEFAULT_UNICODE_4X6,
                        help="4x6 ISO 10646 font (.pcf, .pcf.gz or .bdf)")
    parser.add_argument("--unicode-output", default=DEFAULT_UNICODE_OUT,
                        help="output file of the ISO 10646 tables")
    args = parser.parse_args()

    table_6x10 = build_6x10(load_font(args.font_6x10, 6, 10))
    table_4x6 = build_4x6(load_font(args.font_4x6, 4, 6), table_6x10)
    verify(table_6x10, table_4x6)
    sources = (os.path.basename(args.font_6x10), os.path.basename(args.font_4x6))
    write_output(os.path.normpath(args.output), table_6x10, table_4x6, sources)
    print("gen_fonts.py: wrote %s (%d fix-ups)" % (os.path.normpath(args.output), len(fixups)))

    unicode_6x10 = build_unicode(load_font(args.unicode_6x10, 6, 10))
    unicode_4x6 = build_unicode(load_font(args.unicode_4x6, 4, 6))
    verify_unicode("6x10", unicode_6x10, 6, CHECK_UNICODE_6X10, table_6x10, lambda cp: cp)
    verify_unicode("4x6", unicode_4x6, 4, CHECK_UNICODE_4X6, table_4x6,
                   lambda cp: cp if cp < 0x7F else cp - 33)
    sources = (os.path.basename(args.unicode_6x10), os.path.basename(args.unicode_4x6))
    write_unicode_output(os.path.normpath(args.unicode_output),
                         [("6x10", 10, unicode_6x10), ("4x6", 6, unicode_4x6)], sources)
    print("gen_fonts.py: wrote %s (%d and %d glyphs)"
          % (os.path.normpath(args.unicode_output), len(unicode_6x10), len(unicode_4x6)))


if __name__ == "__main__":
    main()
