#!/usr/bin/env python3
"""Full-screen programs cell by cell at 80x26 in a font file's glyphs.

The console emulation of the shipped configuration with font= Terminus 8x16
and scale=2: a 640x480 window, 80 columns by 26 rows with the keyboard shown
(the shell's `stty size` says so). Inside it runs tmux (a private server and a
fixed configuration, its status line a fixed text), its client 80x26 and its
pane 80x25, and in tmux a shell, then each of vi on a fixed file, htop, mc on a
fixed folder and a dialog box. tmux is the reference: what `tmux capture-pane
-e` says the pane holds, and the fixed status line below it, must be what the
window shows in every cell, read back in the glyphs of the PSF file itself
(tests/e2e/psf_font.py, apart from the program's reader): the glyph's pixels in
the ink, the others in the paper, both the colours the pen gives on the Linux
console's palette. A character the font lacks shows its U+FFFD glyph.

The background picture is one plain colour here, so that the paper of the
default background is one colour too. Nothing on the screens is hidden: htop's
header numbers change only at its redraws, every 10 s with -d 100, and a
capture is compared with the window taken right after it, both taken again
until they agree (bounded).
"""
import os
import shutil
import subprocess
import sys
import time
import unicodedata

sys.dont_write_bytecode = True
import harness  # noqa: E402
import psf_font  # noqa: E402

ROWS, COLS = 26, 80
FONT = "Uni2-Terminus16"
PAPER = (0x30, 0x40, 0x60)  # the plain picture, exact in RGB565
STATUS = "dravilune cells 80x26"
WAIT = 8.0  # seconds for each screen to agree
TMUX_CONF = """\
set -g status on
set -g status-interval 0
set -g status-format[0] '%s'
set -g status-style fg=black,bg=green
set -g escape-time 0
set -g history-limit 0
set -g default-terminal screen
""" % STATUS


def font_file(source_dir):
    """Terminus 8x16 as packaging/fonts.sh lays it out, else Debian's console-setup-linux."""
    for path in (os.path.join(source_dir, "build-fonts", "share", "fonts", FONT + ".psf"),
                 os.path.join("/usr/share/consolefonts", FONT + ".psf.gz")):
        if os.path.exists(path):
            return path
    raise harness.ScenarioFailure(
        "no %s font: run packaging/fonts.sh or install console-setup-linux "
        "(tools/install_deps.sh test)" % FONT)


def configuration(ctx, font_name):
    """The shipped configuration with the font file, scale=2 and the plain picture."""
    shipped = ctx.shipped(console=True)
    with open(shipped["dravilune.ini"], encoding="latin-1") as f:
        lines = [l for l in f if not l.lower().startswith(("font=", "font_fallback=", "scale=",
                                                          "background="))]
    general = lines.index("[GENERAL]\n") + 1
    lines[general:general] = ["font=%s\n" % font_name, "scale=2\n"]
    colours = lines.index("[COLORS]\n") + 1
    lines[colours:colours] = ["background=plain.png\n"]
    ini = os.path.join(ctx.scratch, "cells.ini")
    with open(ini, "w", encoding="latin-1") as f:
        f.writelines(lines)
    picture = os.path.join(ctx.scratch, "plain.png")
    harness.write_png(picture, harness.WIDTH, harness.HEIGHT,
                      bytes(PAPER) * (harness.WIDTH * harness.HEIGHT))
    return {"dravilune.ini": ini, "plain.png": picture}


# ---------------------------------------------------------------- colours


# The Linux console's sixteen colours (palette=linux), the kernel's VGA palette.
LINUX_PALETTE = [(0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
                 (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
                 (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
                 (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]


def rgb565(rgb):
    """The nearest RGB565 colour."""
    r, g, b = (round(v * top / 255) for v, top in zip(rgb, (31, 63, 31)))
    return r << 11 | g << 5 | b


def bright(colour):
    """The configured ink's bold form: each channel a third of the way on to full."""
    r, g, b = colour >> 11, (colour >> 5) & 0x3F, colour & 0x1F
    return (r + (31 - r) // 3) << 11 | (g + (63 - g) // 3) << 5 | (b + (31 - b) // 3)


class Colours:
    """The pixel colours of a pen's ink and paper as the window shows them:
    the configuration's colours for the defaults, the palette's for an index;
    what comes out as the configured paper colour shows the picture."""

    def __init__(self, ini_path):
        ini = harness.read_ini(ini_path)
        self.fg = int(harness.ini_first(ini, "COLORS", "fgcolor")) & 0xFFFF
        self.bg = int(harness.ini_first(ini, "COLORS", "bgcolor")) & 0xFFFF

    def shown(self, colour):
        if colour == self.bg:
            return int.from_bytes(bytes(PAPER), "big")
        r, g, b = harness.shown(colour)
        return r << 16 | g << 8 | b

    def of(self, pen):
        """(ink, paper) of `pen`, as the window's pixels. As on the Linux
        console, bold brightens the ink: one of the first eight colours
        becomes its bright one."""
        for colour in (pen.fg, pen.bg):
            if colour is not None and not (isinstance(colour, int) and colour < 16):
                # The programs here see TERM=screen, of eight colours.
                raise harness.ScenarioFailure("a pane's pen of %s: only the 16 colours "
                                              "are modelled here" % pen)
        if pen.fg is None:
            fg = bright(self.fg) if pen.bold else self.fg
        else:
            fg = rgb565(LINUX_PALETTE[pen.fg + 8 if pen.bold and pen.fg < 8 else pen.fg])
        bg = self.bg if pen.bg is None else rgb565(LINUX_PALETTE[pen.bg])
        if pen.reverse:
            fg, bg = bg, fg
        return self.shown(fg), self.shown(bg)


# ---------------------------------------------------------------- the window's cells


class Screen:
    """A capture of the window as cells of the font: each cell's pixels as
    colours (the RGB565 bits of what the server holds)."""

    def __init__(self, shot, font, colours):
        self.font, self.colours = font, colours
        self.width = shot.width
        d = shot.data
        self.pixels = [((d[i] & 0xF8) << 16) | ((d[i + 1] & 0xFC) << 8) | (d[i + 2] & 0xF8)
                       for i in range(0, len(d), 3)]

    def cell(self, row, col):
        """The cell's pixels, row by row."""
        w, h = self.font.width, self.font.height
        return [self.pixels[(row * h + y) * self.width + col * w:
                            (row * h + y) * self.width + col * w + w] for y in range(h)]

    def shows(self, row, col, char, pen, skip_bottom=False):
        """Whether the cell shows `char` in `pen`: the glyph's set pixels (and
        an underline's bottom row) in the pen's ink, the others in its paper.
        A character the font lacks shows its U+FFFD glyph. skip_bottom leaves
        out the cell's bottom pixel row (the cursor's)."""
        glyph = self.font.pixels(char) or self.font.pixels("\ufffd")
        if pen.underline:
            glyph = glyph[:-1] + [[True] * self.font.width]
        ink, paper = self.colours.of(pen)
        pixels = self.cell(row, col)
        for y in range(len(glyph) - (1 if skip_bottom else 0)):
            for bit, colour in zip(glyph[y], pixels[y]):
                if colour != (ink if bit else paper):
                    return False
        return True

    def read(self, row, col):
        """The character the cell shows, either way round; '?' for none."""
        pixels = self.cell(row, col)
        if len({p for line in pixels for p in line}) == 1:
            return " "
        return psf_font.glyph_of(pixels, self.font) or "?"


class Pen:
    """What tmux's SGR sequences set for a cell, as far as it changes the
    cell's pixels: the colours (None the default, else an index or an RGB
    triple), bold, underline and reverse."""

    def __init__(self):
        self.fg = self.bg = None
        self.bold = self.underline = self.reverse = False

    def __repr__(self):
        return "fg %s, bg %s%s%s%s" % (self.fg, self.bg, ", bold" if self.bold else "",
                                       ", underline" if self.underline else "",
                                       ", reverse" if self.reverse else "")

    def copy(self):
        pen = Pen()
        pen.fg, pen.bg, pen.bold, pen.underline, pen.reverse = (
            self.fg, self.bg, self.bold, self.underline, self.reverse)
        return pen

    def apply(self, params):
        codes = [int(p.split(":")[0] or 0) for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            n = codes[i]
            if n in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    colour, i = codes[i + 2], i + 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    colour, i = tuple(codes[i + 2:i + 5]), i + 4
                else:
                    colour = None
                if n == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            elif n == 0:
                self.__init__()
            elif n == 1:
                self.bold = True
            elif n == 22:
                self.bold = False
            elif n == 4:
                self.underline = True
            elif n == 24:
                self.underline = False
            elif n == 7:
                self.reverse = True
            elif n == 27:
                self.reverse = False
            elif 30 <= n <= 37 or 90 <= n <= 97:
                self.fg = n - 30 if n < 90 else n - 82
            elif n == 39:
                self.fg = None
            elif 40 <= n <= 47 or 100 <= n <= 107:
                self.bg = n - 40 if n < 100 else n - 92
            elif n == 49:
                self.bg = None
            i += 1


def cells_of(line, pen=None, fill=None):
    """A line of tmux's capture with its SGR sequences as one (character,
    pen) a cell; a wide character's right half is (None, pen). The pen
    goes on from the line before: tmux writes only what changes. What tmux
    leaves out at a line's end are blanks in `fill` (the default pen)."""
    out, pen, i = [], pen or Pen(), 0
    while i < len(line):
        ch = line[i]
        if ch == "\033" and line[i + 1:i + 2] == "[":
            end = i + 2
            while end < len(line) and not ("@" <= line[end] <= "~"):
                end += 1
            if line[end:end + 1] == "m":
                pen.apply(line[i + 2:end])
            i = end + 1
            continue
        i += 1
        if unicodedata.combining(ch) and out:
            continue
        out.append((ch, pen.copy()))
        if unicodedata.east_asian_width(ch) in ("W", "F"):
            out.append((None, out[-1][1]))
    return (out + [(" ", fill or Pen())] * COLS)[:COLS]


def mismatches(screen, expected, cursor):
    """The cells (row, col) whose pixels do not show the expected character."""
    bad = []
    for r, line in enumerate(expected):
        for c, (ch, pen) in enumerate(line):
            if ch is None:
                # The right half of a wide character: a PSF font has no glyphs
                # two cells wide, so both halves show the U+FFFD glyph.
                ch = "\ufffd"
            if not screen.shows(r, c, ch, pen, skip_bottom=(r, c) == cursor):
                bad.append((r, c))
    return bad


def report(screen, expected, bad):
    """Both screens, row by row, with the differing cells marked below."""
    lines = ["%d cells differ: %s%s" % (len(bad), bad[:12], " ..." if len(bad) > 12 else ""),
             "     tmux believes (t) / the window shows (w):"]
    wrong = {}
    for r, c in bad:
        wrong.setdefault(r, set()).add(c)
    for r, line in enumerate(expected):
        want = "".join("" if ch is None else ch for ch, _ in line)
        lines.append("  %2d t|%s|" % (r, want))
        if r in wrong:
            seen = "".join(screen.read(r, c) for c in range(COLS))
            lines.append("     w|%s|" % seen)
            lines.append("      %s" % "".join("^" if c in wrong[r] else " " for c in range(COLS)))
    for r, c in bad[:8]:
        ch, pen = expected[r][c]
        colours = sorted({p for line in screen.cell(r, c) for p in line})
        lines.append("  cell (%d, %d): tmux has %r in %s (ink #%06x, paper #%06x); the window "
                     "shows colours %s" % ((r, c, ch, pen) + screen.colours.of(pen) +
                                           (", ".join("#%06x" % p for p in colours),)))
    return "\n".join(lines)


# ---------------------------------------------------------------- tmux from outside


class Tmux:
    """The private tmux server the terminal's shell starts, asked from here."""

    def __init__(self, folder):
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env["TMUX_TMPDIR"] = folder

    def __call__(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", "cells"] + list(args), env=self.env,
                           capture_output=True, timeout=10)
        if check and r.returncode != 0:
            raise harness.ScenarioFailure("tmux %s: %s" % (" ".join(args),
                                                          r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", "replace")

    def believed(self):
        """The screen tmux draws on its client: the pane's rows, then the status
        line; and the cursor's cell, or None when hidden."""
        pane = self("capture-pane", "-p", "-e", "-N", "-t", "cells").split("\n")[:ROWS - 1]
        pane += [""] * (ROWS - 1 - len(pane))
        x, y, shown = self("display-message", "-p", "-t", "cells",
                           "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        rows, pen = [], Pen()
        for line in pane:
            rows.append(cells_of(line, pen))
        status = Pen()
        status.fg, status.bg = 0, 2
        rows.append(cells_of(STATUS, status, status))
        return rows, ((int(y), int(x)) if shown == "1" else None)

    def stop(self):
        self("kill-server", check=False)


def agree(s, tmux, look, what):
    """Waits until the window shows in every cell what tmux believes."""
    deadline = time.monotonic() + WAIT
    while True:
        s._check_running("while waiting for " + what)
        expected, cursor = tmux.believed()
        shot = s.capture_window()
        screen = Screen(shot, *look)
        bad = mismatches(screen, expected, cursor)
        if not bad:
            s.ctx.last_shot = shot
            shot.save_png(os.path.join(s.ctx.artifacts, "cells-%s.png" % what.split()[0]))
            return expected
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure(
                "%s: the window does not show what tmux believes within %.0f s\n%s"
                % (what, WAIT, report(screen, expected, bad)), shot)
        time.sleep(0.2)


def program(s, tmux, look, command, what, ready):
    """Runs `command` in a new tmux window; once tmux's pane passes ready(rows
    as text), the window must agree with it; the tmux window is closed after."""
    tmux("new-window", "-t", "cells", "-c", s.workdir, command)
    deadline = time.monotonic() + WAIT
    while True:
        rows = tmux("capture-pane", "-p", "-t", "cells").split("\n")
        if ready(rows):
            break
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("%s did not start in tmux; its pane reads:\n%s"
                                          % (what, "\n".join(rows)))
        time.sleep(0.1)
    agree(s, tmux, look, what)
    tmux("kill-window", "-t", "cells")


def scenario(ctx):
    for tool in ("tmux", "htop", "mc", "dialog", "vi"):
        if shutil.which(tool) is None:
            raise harness.ScenarioFailure("%s is missing (tools/install_deps.sh test installs it)"
                                          % tool)
    path = font_file(ctx.source_dir)
    font = psf_font.read_psf(path)
    harness.check((font.width, font.height) == (8, 16), "%s is not 8x16" % path)
    files = configuration(ctx, os.path.basename(path))
    look = (font, Colours(files["dravilune.ini"]))
    files[os.path.basename(path)] = path
    s = harness.Session(ctx, files)
    home = s.workdir
    tmux = Tmux(home)
    with open(os.path.join(home, "notes.txt"), "w", encoding="utf-8") as f:
        f.write("alpha\n\tbeta after a tab\n" + "long line " * 10 + "\n"
                "na\u00efve caf\u00e9 \u00bd\u20ac \u2192\u2190 \u2665 \u2591\u2592\u2593\u2588 "
                "\u6f22\u5b57 wide\nomega\n")
    folder = os.path.join(home, "folder")
    os.mkdir(folder)
    for name, size in (("apple.txt", 120), ("banana.c", 2048), ("cherry", 7)):
        with open(os.path.join(folder, name), "w") as f:
            f.write("x" * size)
        os.utime(os.path.join(folder, name), (1700000000, 1700000000))
    os.utime(folder, (1700000000, 1700000000))
    with open(os.path.join(home, "tmux.conf"), "w") as f:
        f.write(TMUX_CONF)
    with s:
        try:
            window = s.capture_window()
            harness.check((window.width, window.height) == (640, 480),
                          "the window is %dx%d, not 640x480" % (window.width, window.height))
            s.type("stty size > size.txt")
            s.key("Return")
            s.wait_file("size.txt", b"%d %d\n" % (ROWS, COLS))
            # The shell's environment is the program's own few variables: the
            # server and what it runs get theirs from this command line.
            s.type("HOME=$PWD TMUX_TMPDIR=$PWD tmux -L cells -f tmux.conf new-session -s cells")
            s.key("Return")
            deadline = time.monotonic() + WAIT
            while tmux("list-clients", check=False).strip() == "":
                if time.monotonic() > deadline:
                    shot = s.capture_window()
                    raise harness.ScenarioFailure(
                        "tmux did not start in the terminal; the window reads:\n%s"
                        % "\n".join(psf_font.psf_text(shot, font, ROWS)), shot)
                time.sleep(0.1)
            sizes = tmux("display-message", "-p", "-t", "cells",
                         "#{client_width}x#{client_height} #{pane_width}x#{pane_height}")
            harness.check(sizes.strip() == "80x26 80x25",
                          "tmux's client and pane are %s, not 80x26 80x25" % sizes.strip())
            s.type("stty size > pane.txt")
            s.key("Return")
            s.wait_file("pane.txt", b"%d %d\n" % (ROWS - 1, COLS))
            agree(s, tmux, look, "shell in tmux")
            program(s, tmux, look, "vi %s" % os.path.join(home, "notes.txt"), "vi",
                    lambda rows: rows[0] == "alpha" and "notes.txt" in rows[ROWS - 2])
            program(s, tmux, look, "htop -d 100", "htop",
                    lambda rows: any(r.startswith("F1Help") for r in rows))
            program(s, tmux, look, "mc -u %s" % folder, "mc",
                    lambda rows: any("banana.c" in r for r in rows))
            program(s, tmux, look, "dialog --msgbox 'Hello there' 7 30", "dialog",
                    lambda rows: any("Hello there" in r for r in rows))
        finally:
            tmux.stop()


if __name__ == "__main__":
    harness.run("cells", scenario)
