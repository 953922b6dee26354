"""A PSF1 or PSF2 console font read apart from the program's loader, and
pictures read back in its glyphs: the tests that check what a font file draws
(the window's scenarios here, the emulated system's in tests/system) share it.
Only the Python standard library is used.
"""

import gzip
import struct


class PsfError(Exception):
    pass


class PsfFont:
    """A PSF file's glyphs and its Unicode table.

    width, height: the cell; glyphs: {bitmap: character}, each bitmap the
    glyph's rows of bytes, one character per glyph (the first its table names);
    bitmaps: {character: bitmap} for every single code point the table lists.
    """

    def __init__(self, width, height, glyphs, bitmaps):
        self.width, self.height = width, height
        self.glyphs, self.bitmaps = glyphs, bitmaps

    def pixels(self, char):
        """The glyph of `char` as rows of booleans, leftmost pixel first; None
        when the table names no glyph for it."""
        bitmap = self.bitmaps.get(char)
        if bitmap is None:
            return None
        stride = (self.width + 7) // 8
        return [[bool(bitmap[y * stride + x // 8] & (0x80 >> (x % 8))) for x in range(self.width)]
                for y in range(self.height)]


def read_psf(path):
    """The font of a PSF1 or PSF2 file (gzip-compressed or not) with its
    Unicode table; PsfError says what is wrong with one that cannot be read."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:2] == b"\x1f\x8b":
        blob = gzip.decompress(blob)
    if blob[:2] == b"\x36\x04":
        mode, height = blob[2], blob[3]
        count, width, size, start = (512 if mode & 1 else 256), 8, height, 4
        if not mode & 2:
            raise PsfError("%s has no Unicode table" % path)
        table, sep, seq, unit = blob[start + count * size:], 0xFFFF, 0xFFFE, 2
    elif blob[:4] == b"\x72\xb5\x4a\x86":
        start, flags, count, size, height, width = struct.unpack_from("<6I", blob, 8)
        if not flags & 1:
            raise PsfError("%s has no Unicode table" % path)
        table, sep, seq, unit = blob[start + count * size:], 0xFF, 0xFE, 1
    else:
        raise PsfError("%s is not a PSF file" % path)
    if len(blob) < start + count * size:
        raise PsfError("%s is cut short in its glyphs" % path)
    glyphs, bitmaps = {}, {}
    entries = (table.decode("utf-16-le", "surrogatepass").split(chr(sep)) if unit == 2 else
               [e.decode("utf-8", "replace") for e in table.split(bytes([sep]))])
    for i, entry in enumerate(entries[:count]):
        singles = entry.split(chr(seq))[0]
        bitmap = bytes(blob[start + i * size:start + (i + 1) * size])
        if singles and bitmap not in glyphs:
            glyphs[bitmap] = singles[0]
        for ch in singles:
            bitmaps.setdefault(ch, bitmap)
    return PsfFont(width, height, glyphs, bitmaps)



def glyph_of(pixels, font):
    """The character of the cell's pixels (rows of colours): the glyph whose
    set pixels are all of one colour and the cell's other pixels none of it
    (a blank glyph aside); None when no glyph fits."""
    stride = (font.width + 7) // 8
    for colour in {p for line in pixels for p in line}:
        bitmap = bytearray(stride * font.height)
        for y, line in enumerate(pixels):
            for x, p in enumerate(line):
                if p == colour:
                    bitmap[y * stride + x // 8] |= 0x80 >> (x % 8)
        char = font.glyphs.get(bytes(bitmap))
        if char is not None and char != " ":
            return char
    return None


def psf_text(picture, font, rows=None):
    """The text of a picture drawn in cells of `font` from the top left, each
    cell read by glyph_of; a cell no glyph fits is a space, and so is one of
    one colour alone (a blank, or a full block)."""
    width, height = font.width, font.height
    rows = rows if rows is not None else picture.height // height
    lines = []
    for row in range(rows):
        line = []
        for col in range(picture.width // width):
            pixels = [[picture.get(col * width + x, row * height + y) for x in range(width)]
                      for y in range(height)]
            one = len({p for line_ in pixels for p in line_}) == 1
            line.append(" " if one else glyph_of(pixels, font) or " ")
        lines.append("".join(line).rstrip())
    return lines
