"""Runs the built program in a private Xvfb server, types at it and reads its window.

Everything the scenarios predict comes from the program's own sources: the glyph
tables of src/screen/terminal_fonts.inc and src/screen/unicode_fonts.inc, the shipped
configuration and its picture.
Only the Python standard library is used, plus Xvfb, xdotool and xwd.
"""

import argparse
import atexit
import ctypes
import ctypes.util
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unicodedata
import zlib

WIDTH, HEIGHT = 320, 240
TEXT_HEIGHT = 210  # with the on-screen keyboard
WAIT = 30.0  # seconds allowed for any awaited condition
PROMPT = "# " if os.geteuid() == 0 else "$ "  # what /bin/ash shows


class ScenarioFailure(Exception):
    pass


# ---------------------------------------------------------------- pictures


RGB565_MASK = bytes((0xF8, 0xFC, 0xF8))


class Image:
    """A 320x240 (or any size) RGB picture, 3 bytes a pixel."""

    def __init__(self, width, height, data=None):
        self.width = width
        self.height = height
        self.data = bytearray(data) if data is not None else bytearray(width * height * 3)
        if len(self.data) != width * height * 3:
            raise ValueError("picture data of %d bytes for %dx%d" % (len(self.data), width, height))

    def copy(self):
        return Image(self.width, self.height, self.data)

    def get(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def put(self, x, y, rgb):
        i = (y * self.width + x) * 3
        self.data[i:i + 3] = bytes(rgb)

    def save_png(self, path):
        write_png(path, self.width, self.height, bytes(self.data))


def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """Reads an 8-bit RGB, non-interlaced PNG (what the tools here write)."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat, header = 8, b"", None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        raise ValueError("%s: only 8-bit RGB without interlacing is read here" % path)
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return Image(width, height, out)


def parse_xwd(blob):
    """The picture of an xwd dump of a TrueColor or DirectColor window, as the server holds it."""
    if len(blob) < 100:
        raise ScenarioFailure("xwd wrote only %d bytes" % len(blob))
    fields = struct.unpack(">25I", blob[:100])
    (header_size, _, pixmap_format, _, width, height, _, byte_order, _, _, _, bpp,
     bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, ncolors) = fields[:20]
    if pixmap_format != 2 or bpp not in (24, 32):
        raise ScenarioFailure("unexpected xwd dump: format %d, %d bits a pixel"
                              % (pixmap_format, bpp))
    start = header_size + 12 * ncolors
    if len(blob) < start + height * bytes_per_line:
        raise ScenarioFailure("the xwd dump is cut short")
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"

    def channel(mask):
        shift = (mask & -mask).bit_length() - 1
        return mask, shift, (mask >> shift).bit_length()

    out = bytearray(width * height * 3)
    if (bpp, byte_order, red_mask, green_mask, blue_mask) == (32, 0, 0xFF0000, 0xFF00, 0xFF):
        pixels = blob[start:start + height * bytes_per_line]
        for y in range(height):
            row = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
            line = out[y * width * 3:(y + 1) * width * 3]
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            out[y * width * 3:(y + 1) * width * 3] = line
        return Image(width, height, out)
    chans = [channel(m) for m in (red_mask, green_mask, blue_mask)]
    for y in range(height):
        row = blob[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        for x in range(width):
            p = int.from_bytes(row[x * step:x * step + step], order)
            i = (y * width + x) * 3
            for k, (mask, shift, bits) in enumerate(chans):
                out[i + k] = ((p & mask) >> shift) << (8 - bits) if bits <= 8 else \
                    ((p & mask) >> shift) >> (bits - 8)
    return Image(width, height, out)


def shown(colour):
    """What the X server shows for a 16-bit RGB565 pixel of the program."""
    c = colour & 0xFFFF
    return ((c >> 11) << 3, ((c >> 5) & 0x3F) << 2, (c & 0x1F) << 3)


def shown_24(rgb):
    """What the X server shows for a picture pixel once blitted onto the 16-bit screen."""
    r, g, b = rgb
    return (r & 0xF8, g & 0xFC, b & 0xF8)


# ---------------------------------------------------------------- the program's own data


def load_fonts(source_dir):
    """The two glyph tables, parsed from the program's generated source."""
    path = os.path.join(source_dir, "src", "screen", "terminal_fonts.inc")
    with open(path) as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    fonts = {}
    for m in re.finditer(r"font_(\w+)\s*\[[^\]]*\]\s*=\s*\{([^}]*)\}", text):
        fonts[m.group(1)] = bytes(int(v, 0) for v in m.group(2).replace(",", " ").split())
    if len(fonts.get("6x10", b"")) != 2560 or len(fonts.get("4x6", b"")) != 1536:
        raise ScenarioFailure("could not read both glyph tables from %s" % path)
    return fonts


def load_unicode_fonts(source_dir):
    """Every glyph of the fonts' ISO 10646 forms: {"6x10": {code point: rows}, "4x6": ...}."""
    path = os.path.join(source_dir, "src", "screen", "unicode_fonts.inc")
    with open(path) as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    arrays = {}
    for m in re.finditer(r"unicode_(\w+?)_(code_points|glyphs)\s*\[[^\]]*\]\s*=\s*\{([^}]*)\}",
                         text):
        arrays[(m.group(1), m.group(2))] = [int(v, 0) for v in m.group(3).replace(",", " ").split()]
    fonts = {}
    for name, height in (("6x10", 10), ("4x6", 6)):
        points = arrays.get((name, "code_points"), [])
        glyphs = bytes(arrays.get((name, "glyphs"), []))
        if not points or len(glyphs) != len(points) * height:
            raise ScenarioFailure("could not read the %s table from %s" % (name, path))
        fonts[name] = {cp: glyphs[i * height:(i + 1) * height] for i, cp in enumerate(points)}
    return fonts


def read_ini(path):
    """Section name (lower case) -> list of (key lower case, value), in file order."""
    sections, current = {}, None
    with open(path, newline="") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line[0] in ";#":
                continue
            if line.startswith("[") and "]" in line:
                current = sections.setdefault(line[1:line.index("]")].lower(), [])
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current.append((key.lower(), value))
    return sections


def ini_first(sections, section, key, default=None):
    for k, v in sections.get(section.lower(), []):
        if k == key:
            return v
    return default


def ini_all(sections, section, key):
    return [v for k, v in sections.get(section.lower(), []) if k == key]


class Layout:
    """The on-screen keyboard a configuration describes, as the program draws it."""

    INDICATORS = ("shift", "ctrl", "alt")

    def __init__(self, ini_path):
        ini = read_ini(ini_path)
        self.fg = int(ini_first(ini, "COLORS", "fgcolor", "65535"))
        self.bg = int(ini_first(ini, "COLORS", "bgcolor", "0"))
        self.cursor = int(ini_first(ini, "COLORS", "cursorcolor", "2016"))
        # (section id, grid row, grid col) -> button; section 0 is the modifier section
        self.buttons = {}
        for r, label in enumerate(("SHF", "CTR", "ALT")):
            self.buttons[(0, r, 0)] = dict(row=21 + r, col=0, label=label, bg=0xFFFFFF, fg=0)
        for r, name in enumerate(self.INDICATORS):
            self.buttons[(0, r, 1)] = dict(
                row=21 + r, col=3, label=" ",
                bg=int(ini_first(ini, "COLORS", name + "bgcolor", "0")),
                fg=int(ini_first(ini, "COLORS", name + "fgcolor", "2016")))
        for sname in ini_all(ini, "SECTIONS", "section"):
            sid = int(ini_first(ini, sname, "sectionid"))
            for bname in ini_all(ini, sname, "button"):
                b = {k: ini_first(ini, bname, k) for k in
                     ("row", "col", "sectionrow", "sectioncol", "bgcolor", "fgcolor", "label",
                      "value", "shiftvalue", "ctrlvalue")}
                self.buttons[(sid, int(b["sectionrow"]), int(b["sectioncol"]))] = dict(
                    row=int(b["row"]), col=int(b["col"]), label=b["label"],
                    bg=int(b["bgcolor"]), fg=int(b["fgcolor"]), value=b["value"],
                    shiftvalue=b["shiftvalue"], ctrlvalue=b["ctrlvalue"])

    def find(self, section, label):
        for (sid, r, c), b in self.buttons.items():
            if sid == section and b["label"] == label:
                return (sid, r, c)
        raise KeyError(label)

    def draw(self, image, fonts, selected=None, lit=()):
        """Draws every button; `selected` is (section, row, col), `lit` names indicators."""
        reversed_keys = {selected} if selected else set()
        for r, name in enumerate(self.INDICATORS):
            if name in lit:
                reversed_keys.add((0, r, 1))
        for key, b in self.buttons.items():
            rev = key in reversed_keys
            for i, ch in enumerate(b["label"].encode("latin-1")):
                draw_cell(image, fonts["6x10"], 6, 10, b["row"], b["col"] + i, ch,
                          b["bg"], b["fg"], rev)


def glyph_bits(font, cw, ch, code):
    """The glyph of `code` as rows of booleans, leftmost pixel first."""
    rows = font[code * ch:(code + 1) * ch]
    return [[bool(byte & (0x80 >> x)) for x in range(cw)] for byte in rows]


def draw_cell(image, font, cw, chh, row, col, code, bg, fg, reverse, key=None, picture=None):
    """Draws one glyph cell as the program does; pixels equal to `key` show `picture`."""
    on, off = (bg, fg) if reverse else (fg, bg)
    bits = glyph_bits(font, cw, chh, code)
    for y in range(chh):
        for x in range(cw):
            colour = on if bits[y][x] else off
            px, py = col * cw + x, row * chh + y
            if key is not None and (colour & 0xFFFF) == (key & 0xFFFF):
                image.put(px, py, picture.get(px, py))
            else:
                image.put(px, py, shown(colour))


# ---------------------------------------------------------------- a model of the terminal


SGR = [0x0000, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xF81F, 0x07FF, 0xFFFF]


class TerminalModel:
    """The text screen as a grid of cells (byte, ink colour, paper colour).

    Follows the interpreter's rules for what the scenarios send; anything it
    does not model raises, so a scenario cannot silently predict nonsense.
    """

    def __init__(self, rows=21, cols=53, fg=0xFFFF, bg=0):
        self.rows, self.cols = rows, cols
        self.default_fg = self.fg = fg
        self.default_bg = self.bg = bg
        self.reverse = False
        self.pos = 0
        self.saved = 0
        self.cells = [[self._blank(bg) for _ in range(cols)] for _ in range(rows)]
        # colour of the pixel columns right of the last cell, per text row
        self.margin = [bg] * rows
        self.state = None  # None outside a sequence
        self.p1 = self.p2 = 0

    @staticmethod
    def _blank(colour):
        return (32, colour, colour)

    @property
    def cursor(self):
        return divmod(self.pos, self.cols)

    def move(self, delta):
        self.pos += delta
        row = int(self.pos / self.cols)  # truncation toward zero
        if row >= self.rows:
            n = row - self.rows + 1
            self.pos -= n * self.cols
            k = min(n, self.rows)
            self.cells = self.cells[k:] + [[self._blank(self.bg)] * self.cols for _ in range(k)]
            self.margin = self.margin[k:] + [self.bg] * k
        if self.pos < 0:
            self.pos = 0

    def print_byte(self, b):
        r, c = self.cursor
        ink, paper = (self.bg, self.fg) if self.reverse else (self.fg, self.bg)
        self.cells[r] = self.cells[r][:c] + [(b, ink, paper)] + self.cells[r][c + 1:]
        self.move(1)

    def erase_line_end(self):
        r, c = self.cursor
        for x in range(c, self.cols):
            self.cells[r][x] = self._blank(self.bg)

    def erase_display_end(self):
        r, _ = self.cursor
        self.erase_line_end()
        for y in range(r + 1, self.rows):
            self.cells[y] = [self._blank(self.bg)] * self.cols

    def insert_chars(self, n):
        r, c = self.cursor
        n = min(n, self.cols - c)
        line = self.cells[r]
        self.cells[r] = line[:c] + [self._blank(self.bg)] * n + line[c:self.cols - n]

    def delete_chars(self, n):
        r, c = self.cursor
        n = min(n, self.cols - c)
        line = self.cells[r]
        self.cells[r] = line[:c] + line[c + n:] + [self._blank(self.bg)] * n

    def insert_line(self):
        r, _ = self.cursor
        self.cells = (self.cells[:r] + [[self._blank(self.bg)] * self.cols] +
                      self.cells[r:self.rows - 1])
        self.margin = self.margin[:r] + [self.bg] + self.margin[r:self.rows - 1]

    def sgr(self, p):
        if p == 0:
            self.fg, self.bg, self.reverse = self.default_fg, self.default_bg, False
        elif 30 <= p <= 37:
            self.fg = SGR[p - 30]
        elif p == 39:
            self.fg = self.default_fg
        elif 40 <= p <= 47:
            self.bg = SGR[p - 40]
        elif p == 49:
            self.bg = self.default_bg

    def feed(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        for b in data:
            if self.state is not None:
                self._escape(b)
            elif b == 7:
                pass
            elif b == 8:
                self.move(-1)
            elif b == 9:
                self.move(8 - (self.pos % self.cols) % 8)
            elif b == 10:
                self.move(self.cols)
            elif b == 13:
                self.pos -= self.pos % self.cols
            elif b == 27:
                self.state = "esc"
            elif b == 127:
                raise NotImplementedError("DEL is not modelled")
            else:
                self.print_byte(b)

    def _escape(self, b):
        st, self.state = self.state, None
        digit = 48 <= b <= 57
        if st == "esc":
            if b == ord("["):
                self.state = "csi"
            elif b == ord("7"):
                self.saved = self.pos
            elif b == ord("8"):
                self.pos = self.saved
        elif st == "csi":
            if digit:
                self.p1, self.state = b - 48, "p1"
            elif b == ord("?"):
                self.state = "private"
            elif chr(b) in "@ABCHJKLPm":
                {"@": lambda: self.insert_chars(1), "A": lambda: self.move(-self.cols),
                 "B": lambda: self.move(self.cols), "C": lambda: self.move(1),
                 "H": lambda: setattr(self, "pos", 0), "J": self.erase_display_end,
                 "K": self.erase_line_end, "L": self.insert_line,
                 "P": lambda: self.delete_chars(1), "m": lambda: None}[chr(b)]()
        elif st == "p1":
            p = self.p1
            if digit:
                self.p1, self.state = p * 10 + b - 48, "p1"
            elif b == ord(";"):
                self.p2, self.state = 0, "p2"
            elif b == ord("@"):
                self.insert_chars(p)
            elif b == ord("A"):
                self.move(-self.cols * p)
            elif b == ord("B"):
                self.move(self.cols * p)
            elif b == ord("C"):
                self.move(p)
            elif b == ord("D"):
                self.move(-p)
            elif b == ord("G"):
                self.pos = self.cols * (self.pos // self.cols) + p - 1
                self.move(0)
            elif b == ord("J") and p in (0, 2):
                self.erase_display_end()
            elif b == ord("K") and p == 0:
                self.erase_line_end()
            elif b == ord("P"):
                self.delete_chars(p)
            elif b == ord("d"):
                self.pos = self.cols * (p - 1) + self.pos % self.cols
                self.move(0)
            elif b == ord("m"):
                if p == 7:
                    self.reverse = True
                else:
                    self.sgr(p)
        elif st == "p2":
            if digit:
                self.p2, self.state = self.p2 * 10 + b - 48, "p2"
            elif b == ord("H"):
                self.pos = self.cols * (self.p1 - 1) + self.p2 - 1
                self.move(0)
            elif b == ord("m"):
                self.sgr(self.p1)
                self.sgr(self.p2)
        elif st == "private":
            if digit:
                self.state = "privparam"
        elif st == "privparam":
            if digit:
                self.state = "privparam"


# ---------------------------------------------------------------- predicted frames


class Predictor:
    """Builds the frame the program should show from the model and the configuration."""

    def __init__(self, source_dir, ini_path, picture_path):
        self.fonts = load_fonts(source_dir)
        self.unicode = load_unicode_fonts(source_dir)["6x10"]
        self.layout = Layout(ini_path)
        picture = read_png(picture_path)
        if (picture.width, picture.height) != (WIDTH, HEIGHT):
            raise ScenarioFailure("%s is not %dx%d" % (picture_path, WIDTH, HEIGHT))
        self.picture = Image(WIDTH, HEIGHT)
        for y in range(HEIGHT):
            for x in range(WIDTH):
                self.picture.put(x, y, shown_24(picture.get(x, y)))

    def model(self):
        return TerminalModel(TEXT_HEIGHT // 10, WIDTH // 6, self.layout.fg, self.layout.bg)

    def frame(self, model, selected=None, lit=()):
        img = self.picture.copy()
        font = self.fonts["6x10"]
        key = self.layout.bg
        for r, row in enumerate(model.cells):
            for c, (code, ink, paper) in enumerate(row):
                draw_cell(img, font, 6, 10, r, c, code, paper, ink, False, key, self.picture)
            for y in range(r * 10, r * 10 + 10):
                for x in range(model.cols * 6, WIDTH):
                    if (model.margin[r] & 0xFFFF) != (key & 0xFFFF):
                        img.put(x, y, shown(model.margin[r]))
        self.layout.draw(img, self.fonts, selected, lit)
        return img

    def cursor_mask(self, model):
        """The bottom pixel row of the cursor's cell, where the underline blinks."""
        r, c = model.cursor
        return {(x, r * 10 + 9) for x in range(c * 6, c * 6 + 6)}

    def read_text(self, image, fg=None, rows=21, cols=53):
        """Reads the characters drawn in ink `fg`, row by row (bottom pixel row ignored)."""
        fg = shown(self.layout.fg if fg is None else fg)
        font = self.fonts["6x10"]
        table = {}
        for code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
            bits = tuple(tuple(r) for r in glyph_bits(font, 6, 10, code)[:9])
            table.setdefault(bits, chr(code) if 32 <= code < 127 else "?")
        out = []
        for r in range(rows):
            line = ""
            for c in range(cols):
                bits = tuple(tuple(image.get(c * 6 + x, r * 10 + y) == fg for x in range(6))
                             for y in range(9))
                line += table.get(bits, "?")
            out.append(line.rstrip())
        return out


    def read_glyphs(self, image, rows=21, cols=53):
        """The glyph codes of the text area whatever their colours: a cell shows glyph g
        when its pixels fall into two classes (the picture counting as one colour) along
        g's bits. Unknown cells read as None; the bottom pixel row is ignored."""
        font = self.fonts["6x10"]
        table = {}
        for code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
            bits = tuple(b for r in glyph_bits(font, 6, 10, code)[:9] for b in r)
            table.setdefault(bits, code)
            table.setdefault(tuple(not b for b in bits), code)
        out = []
        for r in range(rows):
            line = []
            for c in range(cols):
                tokens = []
                for y in range(9):
                    for x in range(6):
                        px, py = c * 6 + x, r * 10 + y
                        seen = image.get(px, py)
                        tokens.append(None if seen == self.picture.get(px, py) else seen)
                first = tokens[0]
                kinds = set(tokens)
                if len(kinds) > 2:
                    line.append(None)
                    continue
                line.append(table.get(tuple(t != first for t in tokens)))
            out.append(line)
        return out


    def cell_pattern(self, image, row, col):
        """The cell's pixels as two classes (the picture counting as one colour), the top
        left pixel's class False; None when the cell shows more than two colours. The
        bottom pixel row, where the cursor blinks, is left out."""
        tokens = []
        for y in range(9):
            for x in range(6):
                px, py = col * 6 + x, row * 10 + y
                seen = image.get(px, py)
                tokens.append(None if seen == self.picture.get(px, py) else seen)
        if len(set(tokens)) > 2:
            return None
        return tuple(t != tokens[0] for t in tokens)

    def text_cells(self, text):
        """The bitmap each cell should show for `text` in the console emulation: every
        character from the ISO 10646 table, the dotted box for one the font lacks,
        twice for a wide character."""
        cells = []
        for ch in text:
            rows = self.unicode.get(ord(ch))
            wide = unicodedata.east_asian_width(ch) in ("W", "F")
            if rows is None or wide:
                rows = self.fonts["6x10"][0:10]
            cells += [rows] * (2 if wide else 1)
        return cells

    def shows_text(self, image, row, col, text):
        """Whether the cells from (row, col) on show `text` as text_cells draws it."""
        for i, rows in enumerate(self.text_cells(text)):
            bits = tuple(bool(rows[y] & (0x80 >> x)) for y in range(9) for x in range(6))
            seen = self.cell_pattern(image, row, col + i)
            if seen is None or (seen != bits and seen != tuple(not b for b in bits)):
                return False
        return True


def glyph_line(codes):
    """A row of glyph codes as text: ASCII as itself, others as '?' (unknown) or '#'."""
    return "".join("?" if g is None else chr(g) if 32 <= g < 127 else "#" for g in codes).rstrip()


def differences(seen, expected, region=(0, 0, WIDTH, HEIGHT), mask=()):
    """The pixels (x, y) of the region that differ, outside `mask`."""
    x0, y0, w, h = region
    masked = {}
    for x, y in mask:
        masked.setdefault(y, set()).add(x)
    out = []
    for y in range(y0, y0 + h):
        a, b = (y * seen.width + x0) * 3, (y * seen.width + x0 + w) * 3
        if seen.data[a:b] == expected.data[a:b]:
            continue
        skip = masked.get(y, ())
        for x in range(x0, x0 + w):
            i = (y * seen.width + x) * 3
            if x not in skip and seen.data[i:i + 3] != expected.data[i:i + 3]:
                out.append((x, y))
    return out


def describe_differences(diff, seen, expected, limit=6):
    cells = sorted({(y // 10, x // 6) for x, y in diff})
    lines = ["%d pixels differ, in %d cells (row, col): %s%s" % (
        len(diff), len(cells), cells[:20], " ..." if len(cells) > 20 else "")]
    for x, y in diff[:limit]:
        lines.append("  pixel (%d, %d): expected #%02x%02x%02x, seen #%02x%02x%02x" % (
            (x, y) + expected.get(x, y) + seen.get(x, y)))
    return "\n".join(lines)


# ---------------------------------------------------------------- processes


def descendants(pid):
    """Ids of the living descendants of a process, with their start times."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), fields[19]))
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child[0])
    return out


def _parent(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def start_time(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[19]
    except OSError:
        return None


def end_process(proc, grace=5.0):
    """Ends a child we started: SIGTERM, then SIGKILL after `grace` seconds."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("%s did not end within %.0f s of SIGKILL"
                                  % (os.path.basename(str(proc.args[0])), grace))


def require_tools():
    missing = [t for t in ("Xvfb", "xdotool", "xwd") if shutil.which(t) is None]
    if missing:
        raise ScenarioFailure("missing tools: %s (tools/install_deps.sh test installs them)"
                              % ", ".join(missing))


_libc = ctypes.CDLL(None)
PR_SET_PDEATHSIG = 1


def _die_with_harness():
    # so that a harness killed by a time-out leaves nothing running
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _child_signals():
    _die_with_harness()
    # A person's session starts programs with the interrupt keys live; a
    # harness started in the background may have them ignored.
    for s in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(s, signal.SIG_DFL)


class Session:
    """One run of the program in its own X server and temporary working directory."""

    def __init__(self, ctx, files, config_arg="dravilune.ini", env=None):
        # config_arg: the one argument, none (None), or a list of arguments
        self.ctx = ctx
        self.files = files  # name in the working directory -> source path
        self.config_arg = config_arg
        self.extra_env = env or {}  # set for the program on top of the harness's own
        # The window is this many times 320x240; captures are read back at 320x240.
        self.scale = 1
        self.xvfb = self.proc = None
        self.master = None
        self.window = None
        self.output = b""
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.reader = None
        self.known = []  # (pid, start time) of the program's descendants
        self.tmp = tempfile.mkdtemp(prefix="dravilune-e2e-")
        self.workdir = os.path.join(self.tmp, "work")
        os.mkdir(self.workdir)
        for name, src in files.items():
            shutil.copy(src, os.path.join(self.workdir, name))
        self.started = None
        self.window_after = None
        self.stderr_path = os.path.join(self.tmp, "stderr.txt")
        self.stderr_text = ""

    # -- start and stop

    def __enter__(self):
        try:
            self._start_xvfb()
            self._start_program()
            self._find_window()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        self.close()
        report = re.search(r"^.*(AddressSanitizer|LeakSanitizer|runtime error:).*$",
                           self.stderr_text, re.M)
        if report:
            message = "the program reported on standard error: %s\n%s" % (
                report.group(0), self.stderr_text[-3000:])
            if kind is None:
                raise ScenarioFailure(message)
            print(message)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(self.tmp, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.xvfb_log,
            stderr=subprocess.STDOUT, preexec_fn=_die_with_harness)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self.xvfb.poll() is not None:
                    raise ScenarioFailure("Xvfb did not start: %s" % self._xvfb_log_tail())
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise ScenarioFailure("Xvfb did not report a display: %s"
                                              % self._xvfb_log_tail())
                    number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("SDL_", "SDL12COMPAT_"))
                    and k not in ("DISPLAY", "XAUTHORITY")}
        self.env["DISPLAY"] = self.display
        self.env.update(self.extra_env)

    def _xvfb_log_tail(self):
        try:
            with open(os.path.join(self.tmp, "xvfb.log"), "rb") as f:
                return f.read()[-400:].decode(errors="replace")
        except OSError:
            return ""

    def _start_program(self):
        # stdout on a terminal of its own, so the program's stdio flushes each line
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        if isinstance(self.config_arg, (list, tuple)):
            args = [self.ctx.program] + list(self.config_arg)
        else:
            args = [self.ctx.program] + ([self.config_arg] if self.config_arg else [])
        with open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.proc = subprocess.Popen(args, cwd=self.workdir, env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=slave, stderr=err,
                                         preexec_fn=_child_signals)
        os.close(slave)
        self.reader = threading.Thread(target=self._read_output, daemon=True)
        self.reader.start()

    def _read_output(self):
        while not self.stopping.is_set():
            try:
                ready, _, _ = select.select([self.master], [], [], 0.1)
                chunk = os.read(self.master, 4096) if ready else b""
            except OSError:
                return  # the program and everything it started have closed the terminal
            if ready and not chunk:
                return
            with self.lock:
                self.output += chunk

    def _find_window(self):
        deadline = time.monotonic() + WAIT
        while True:
            self._check_running("while waiting for its window")
            r = self.xdotool("search", "--onlyvisible", "--class", "dravilune", check=False)
            ids = r.stdout.split()
            if r.returncode == 0 and ids:
                self.window = ids[0].decode()
                self.window_after = time.monotonic() - self.started
                break
            if time.monotonic() > deadline:
                raise ScenarioFailure("no visible window of class \"dravilune\" appeared "
                                      "within %.0f s" % WAIT)
            time.sleep(0.1)
        self.known = descendants(self.proc.pid)
        self.xdotool("windowfocus", "--sync", self.window)

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            self.known += descendants(self.proc.pid)
        end_process(self.proc)
        for pid, started in self.known:
            if start_time(pid) == started:  # still the same process
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        end_process(self.xvfb)
        self.stopping.set()
        if self.reader is not None:
            self.reader.join(timeout=5)
        if self.master is not None:
            os.close(self.master)
            self.master = None
        if getattr(self, "xvfb_log", None):
            self.xvfb_log.close()
        self.stderr_text = self.stderr()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _check_running(self, doing):
        code = self.proc.poll()
        if code is not None:
            raise ScenarioFailure("the program ended with status %d %s; stdout: %r; stderr: %r"
                                  % (code, doing, self.stdout(), self.stderr()[-800:]))

    # -- what it printed and did

    def stdout(self):
        with self.lock:
            return self.output.decode("latin-1")

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("latin-1")
        except OSError:
            return ""

    def wait_stdout(self, pattern, what, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            m = re.search(pattern, self.stdout(), re.M)
            if m:
                return m
            time.sleep(0.05)
        raise ScenarioFailure("expected %s on standard output within %.0f s; it printed: %r"
                              % (what, timeout, self.stdout()))

    def wait_exit(self, timeout=WAIT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def path(self, name):
        return os.path.join(self.workdir, name)

    def wait_file(self, name, expected, timeout=WAIT, shot=None):
        """Waits until the file in the working directory holds `expected` (bytes)."""
        deadline = time.monotonic() + timeout
        seen = None
        while time.monotonic() < deadline:
            try:
                with open(self.path(name), "rb") as f:
                    seen = f.read()
                if seen == expected:
                    return
            except OSError:
                pass
            self._check_running("while waiting for the shell to write %s" % name)
            time.sleep(0.1)
        raise ScenarioFailure("expected the shell to write %r into %s; %s" % (
            expected, name, "the file is missing" if seen is None else "it holds %r" % seen),
            self.capture() if shot is None else shot)

    def shell_pid(self):
        """The shell: the program's child process."""
        kids = [p for p, _ in descendants(self.proc.pid) if _parent(p) == self.proc.pid]
        return kids[0] if kids else None

    # -- input

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                           timeout=WAIT)
        if check and r.returncode != 0:
            raise ScenarioFailure("xdotool %s failed: %s" % (" ".join(args),
                                                              r.stderr.decode(errors="replace")))
        return r

    def type(self, text):
        self.xdotool("type", "--delay", "40", "--", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", "--", *keys)

    def pointer(self, *steps):
        """Drives the pointer over the window: ("move", x, y), ("down", button),
        ("up", button), ("click", button) or ("pause", seconds), in order.

        The buttons go through XTEST to the window under the pointer, as a
        person's would (xdotool's --window sends synthetic events instead)."""
        for step in steps:
            kind = step[0]
            if kind == "move":
                self.xdotool("mousemove", "--window", self.window, str(step[1]), str(step[2]))
            elif kind == "down":
                self.xdotool("mousedown", str(step[1]))
            elif kind == "up":
                self.xdotool("mouseup", str(step[1]))
            elif kind == "click":
                self.xdotool("click", str(step[1]))
            elif kind == "pause":
                time.sleep(step[1])
            else:
                raise ValueError("unknown pointer step %r" % (step,))

    def keydown(self, key):
        fake_key(self.display, key, True)

    def keyup(self, key):
        fake_key(self.display, key, False)

    def send_wm_delete(self):
        send_wm_delete(self.display, int(self.window, 0))

    # -- output

    def capture(self):
        """The window read back at 320x240: of a scaled window, one pixel of each block."""
        shot = self.capture_window()
        k = self.scale
        if (shot.width, shot.height) != (WIDTH * k, HEIGHT * k):
            raise ScenarioFailure("the window is %dx%d, not %dx%d"
                                  % (shot.width, shot.height, WIDTH * k, HEIGHT * k))
        if k > 1:
            small = Image(WIDTH, HEIGHT)
            for y in range(HEIGHT):
                row = shot.data[y * k * shot.width * 3:(y * k + 1) * shot.width * 3]
                small.data[y * WIDTH * 3:(y + 1) * WIDTH * 3] = b"".join(
                    row[x * k * 3:x * k * 3 + 3] for x in range(WIDTH))
            shot = small
        # The 16-bit screen widened to 24 bits: keep only the RGB565 bits, as
        # SDL builds differ in how they fill the low ones.
        shot.data = bytearray(b & m for b, m in zip(shot.data, RGB565_MASK * (WIDTH * HEIGHT)))
        return shot

    def capture_window(self):
        """The whole window as the server holds it, whatever its size."""
        try:
            r = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env,
                               capture_output=True, timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("xwd did not capture the window within %.0f s" % WAIT)
        if r.returncode != 0:
            raise ScenarioFailure("could not capture the window: %s"
                                  % r.stderr.decode(errors="replace").strip().split("\n")[0])
        return parse_xwd(r.stdout)

    def wait_frame(self, expected, what, region=(0, 0, WIDTH, HEIGHT), mask=(), timeout=WAIT,
                   predictor=None):
        """Captures until the region matches `expected` outside `mask`."""
        deadline = time.monotonic() + timeout
        while True:
            self._check_running("while waiting for " + what)
            shot = self.capture()
            diff = differences(shot, expected, region, mask)
            if not diff:
                self.ctx.last_shot = shot
                return shot
            if time.monotonic() > deadline:
                message = "%s: the window did not show the predicted picture within %.0f s\n%s" % (
                    what, timeout, describe_differences(diff, shot, expected))
                if predictor is not None:
                    rows = sorted({y // 10 for x, y in diff if y < TEXT_HEIGHT})
                    seen = predictor.read_text(shot)
                    want = predictor.read_text(expected)
                    for r in rows[:6]:
                        message += "\n  text row %d: expected %r, seen %r" % (r, want[r], seen[r])
                raise ScenarioFailure(message, shot, expected)
            time.sleep(0.1)

    def wait_text(self, predictor, model, what):
        """Waits for the text area to show `model`, the cursor's underline aside."""
        return self.wait_frame(predictor.frame(model), what, region=(0, 0, WIDTH, TEXT_HEIGHT),
                               mask=predictor.cursor_mask(model), predictor=predictor)

    def wait_glyphs(self, predictor, test, what, timeout=WAIT, rows=21):
        """Captures until test(rows of glyph codes) holds; returns those rows.
        `rows` is the number of 6x10 text rows read (24 without the keyboard)."""
        text_rows = rows
        deadline = time.monotonic() + timeout
        while True:
            self._check_running("while waiting for " + what)
            shot = self.capture()
            rows = predictor.read_glyphs(shot, rows=text_rows)
            if test(rows):
                self.ctx.last_shot = shot
                return rows
            if time.monotonic() > deadline:
                text = "\n".join("  %2d %s" % (i, glyph_line(row)) for i, row in enumerate(rows))
                raise ScenarioFailure("%s: not shown within %.0f s; the screen reads:\n%s"
                                      % (what, timeout, text), shot)
            time.sleep(0.1)

    def wait_shot(self, predictor, test, what, timeout=WAIT):
        """Captures until test(shot) holds; returns the shot."""
        deadline = time.monotonic() + timeout
        while True:
            self._check_running("while waiting for " + what)
            shot = self.capture()
            if test(shot):
                self.ctx.last_shot = shot
                return shot
            if time.monotonic() > deadline:
                rows = predictor.read_glyphs(shot)
                text = "\n".join("  %2d %s" % (i, glyph_line(row)) for i, row in enumerate(rows))
                raise ScenarioFailure("%s: not shown within %.0f s; the screen reads:\n%s"
                                      % (what, timeout, text), shot)
            time.sleep(0.1)

    def wait_prompt_glyphs(self, predictor):
        """Waits for the shell's prompt on the top row, read from its glyphs
        (the console emulation's screen); returns the rows read."""
        return self.wait_glyphs(
            predictor, lambda rows: glyph_line(rows[0]).startswith(PROMPT.strip()), "the prompt")

    def wait_prompt(self, predictor):
        """Waits for the shell's first prompt; returns the model of that screen."""
        model = predictor.model()
        model.feed(PROMPT)
        self.wait_text(predictor, model, "the prompt")
        return model


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XFree.argtypes = [ctypes.c_void_p]
    return lib


def fake_key(display, keysym, press):
    """Presses or releases exactly the key of `keysym` through XTEST.

    (xdotool's keydown of Control_R also presses Control_L, to get the Control
    modifier, which would engage the program's ctrl.)
    """
    lib = _xlib()
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.restype = ctypes.c_ubyte
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise ScenarioFailure("cannot open display %s" % display)
    try:
        code = lib.XKeysymToKeycode(dpy, lib.XStringToKeysym(keysym.encode()))
        if code == 0:
            raise ScenarioFailure("the X keyboard has no key for %s" % keysym)
        if not xtst.XTestFakeKeyEvent(dpy, code, 1 if press else 0, 0):
            raise ScenarioFailure("XTEST refused the key %s" % keysym)
        lib.XSync(dpy, 0)
    finally:
        lib.XCloseDisplay(dpy)


def send_wm_delete(display, window):
    """Asks the window to close as a window manager does: a WM_DELETE_WINDOW message.

    The window must list WM_DELETE_WINDOW in its WM_PROTOCOLS, as a window
    manager checks before sending it.
    """
    lib = _xlib()
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                    ctypes.POINTER(ctypes.c_int)]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise ScenarioFailure("cannot open display %s" % display)
    try:
        protocols = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        delete = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        atoms = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_int(0)
        listed = []
        if lib.XGetWMProtocols(dpy, window, ctypes.byref(atoms), ctypes.byref(count)):
            listed = [atoms[i] for i in range(count.value)]
            lib.XFree(atoms)
        if delete not in listed:
            raise ScenarioFailure("the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS, "
                                  "so a window manager would not send it")
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = protocols
        ev.xclient.format = 32
        ev.xclient.data[0] = delete
        ev.xclient.data[1] = 0  # CurrentTime
        if not lib.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev)):
            raise ScenarioFailure("XSendEvent failed")
        lib.XFlush(dpy)
    finally:
        lib.XCloseDisplay(dpy)


# ---------------------------------------------------------------- running a scenario


class Context:
    def __init__(self, name, args):
        self.name = name
        self.program = os.path.abspath(args.program)
        self.source_dir = os.path.abspath(args.source_dir)
        self.artifacts = os.path.abspath(args.artifacts)
        self.args = args
        self.last_shot = None  # the last picture that matched a prediction
        self.scratch = tempfile.mkdtemp(prefix="dravilune-e2e-config-")
        atexit.register(shutil.rmtree, self.scratch, True)
        os.makedirs(self.artifacts, exist_ok=True)
        for f in os.listdir(self.artifacts):
            if f == name + ".png" or f.startswith(name + "-"):
                os.remove(os.path.join(self.artifacts, f))

    def shipped(self, console=False):
        """The shipped configuration and its picture, as the working directory's files.

        The scenarios of the built-in interpreter get the configuration without
        its emulation line; console=True keeps it as shipped."""
        data = os.path.join(self.source_dir, "data")
        ini = os.path.join(data, "dravilune.ini")
        if not console:
            ini = write_without_emulation(ini, os.path.join(self.scratch, "dravilune.ini"),
                                          getattr(self.args, "frame_ms", None))
        return {"dravilune.ini": ini, "background.png": os.path.join(data, "background.png")}

    def predictor(self):
        data = os.path.join(self.source_dir, "data")
        return Predictor(self.source_dir, os.path.join(data, "dravilune.ini"),
                         os.path.join(data, "background.png"))

    def session(self, files=None, config_arg="dravilune.ini", env=None):
        return Session(self, self.shipped() if files is None else files, config_arg, env)


def write_without_emulation(source, target, frame_ms=None):
    """Copies a configuration without its emulation line, the built-in interpreter's; returns target.

    With frame_ms its frame_ms line is that value instead."""
    with open(source, encoding="latin-1") as f:
        lines = [l for l in f if not l.lower().startswith("emulation=")]
    if frame_ms is not None:
        lines = [l for l in lines if not l.lower().startswith("frame_ms=")]
        lines.insert(lines.index("[GENERAL]\n") + 1, "frame_ms=%s\n" % frame_ms)
    with open(target, "w", encoding="latin-1") as f:
        f.writelines(lines)
    return target


def check(condition, message, shot=None, expected=None):
    if not condition:
        raise ScenarioFailure(message, shot, expected)


def run(name, scenario, extra_args=()):
    """Runs `scenario(ctx)` and exits 0 on success, 1 with a message on failure."""
    parser = argparse.ArgumentParser(description="end-to-end scenario " + name)
    parser.add_argument("--program", required=True, help="the built dravilune")
    parser.add_argument("--source-dir", required=True, help="the source tree")
    parser.add_argument("--artifacts", default="artifacts", help="where pictures are kept")
    parser.add_argument("--frame-ms", help="the built-in interpreter's frame_ms in place of the "
                        "shipped one (0: every byte pushed at once)")
    for flag, helptext in extra_args:
        parser.add_argument(flag, help=helptext)
    args = parser.parse_args()
    # a time-out's SIGTERM unwinds the sessions, which end what they started
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL %s: ended by SIGTERM" % name))
    started = time.monotonic()
    ctx = Context(name, args)
    try:
        require_tools()
        scenario(ctx)
    except ScenarioFailure as e:
        message = e.args[0]
        if len(e.args) > 1 and e.args[1] is not None:
            path = os.path.join(ctx.artifacts, name + ".png")
            e.args[1].save_png(path)
            message += "\ncaptured picture: " + path
        if len(e.args) > 2 and e.args[2] is not None:
            path = os.path.join(ctx.artifacts, name + "-expected.png")
            e.args[2].save_png(path)
            message += "\npredicted picture: " + path
        print("FAIL %s: %s" % (name, message))
        sys.exit(1)
    if ctx.last_shot is not None:
        ctx.last_shot.save_png(os.path.join(ctx.artifacts, name + ".png"))
    print("PASS %s (%.1f s)" % (name, time.monotonic() - started))
