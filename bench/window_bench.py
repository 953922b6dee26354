#!/usr/bin/env python3
"""The real program in a window, side by side with xterm, st and urxvt in the same run.

Each terminal runs in its own Xvfb server of depth 16, all in the 6x10 font
(st, which takes its fonts from fontconfig, is given the same bitmap font).
Measured:
  - output: `cat FILE; exit` typed at the prompt, from the Return key to the
    shell's end, less the same for an empty file; 2000 lines of 50 columns
    and 256 KiB of mixed text (rows addressed with CUP and cleared with EL,
    coloured words, tabs, a fifth plain lines), each --copies times over in
    one file; median of --repeat runs; printed as ratios to xterm;
  - libvterm alone on the same bytes (as the terminal gets them, each line
    feed a CR LF), with no drawing, in this process after each terminal's run
    of the workload, median of them all: the floor of the console emulation,
    to which the --console builds are compared, and to st;
  - start-up (dravilune only): from exec to the shell's first prompt drawn;
  - typing latency: a key pressed through XTEST at a random phase, until the
    pixels of the echo's cell row change (XGetImage), over --keys keys.
It measures and never fails on a figure; it fails only when it cannot run.
st and urxvt are left out, with a note, when they are not installed.

The builds run the built-in interpreter (the shipped configuration without its
emulation line, so with its frame_ms: the pushes gathered), except those named
with --console, which run the shipped configuration and so the console
emulation, and those named with --unpaced, which run the built-in interpreter
with frame_ms=0, every byte pushed at once.

Usage: window_bench.py --program LABEL=PATH [--env LABEL=NAME=VALUE] [--console LABEL]
                       [--unpaced LABEL] [--copies N] ...
"""

import argparse
import ctypes
import ctypes.util
import os
import random
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import harness  # noqa: E402

WAIT = 60.0
ROWS, COLS = 21, 53  # the text area of the shipped configuration
FIXED_6X10 = "/usr/share/fonts/X11/misc/6x10.pcf.gz"  # from xfonts-base

# How each other terminal is started on /bin/ash in the 6x10 font, and its window's class.
OTHERS = {
    "xterm": (["xterm", "-fn", "6x10", "-geometry", "%dx%d" % (COLS, ROWS), "-e", "/bin/ash"],
              "xterm"),
    "st": (["stterm", "-c", "stbench", "-f", "Fixed:pixelsize=10", "-g", "%dx%d" % (COLS, ROWS),
            "-e", "/bin/ash"], "stbench"),
    "urxvt": (["urxvt", "+sb", "-fn", "6x10", "-geometry", "%dx%d" % (COLS, ROWS), "-e",
               "/bin/ash"], "URxvt"),
}


class BenchError(Exception):
    pass


# ---------------------------------------------------------------- Xlib through ctypes


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    """One connection to an X server: window pixels and XTEST keys."""

    def __init__(self, name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        # a window that goes away while it is read must not end the benchmark
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                         ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise BenchError("cannot open display %s" % name)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    def pixels(self, window, x, y, w, h):
        img = self.x.XGetImage(self.dpy, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return None
        i = img.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XFree(i.data)
        self.x.XFree(img)
        return data

    def key(self, keysym, press):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(keysym.encode()))
        if code == 0:
            raise BenchError("the X keyboard has no key for %s" % keysym)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
        self.x.XFlush(self.dpy)

    def tap(self, keysym):
        self.key(keysym, True)
        self.key(keysym, False)

    def type(self, text):
        names = {" ": "space", ".": "period", ";": "semicolon", "/": "slash", "-": "minus"}
        for ch in text:
            # as xdotool types: keys closer together get lost under sdl12-compat
            self.tap(names.get(ch, ch))
            time.sleep(0.04)
        self.x.XSync(self.dpy, 0)


# ---------------------------------------------------------------- workloads


def write_workloads(directory, copies):
    rng = random.Random(11)
    lines = ["%04d " % i + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789 ")
                                   for _ in range(45)) for i in range(2000)]
    with open(os.path.join(directory, "lines.txt"), "w") as f:
        f.write("".join(line + "\n" for line in lines) * copies)
    # What full-screen programs and coloured listings send: rows addressed
    # with CUP and cleared with EL, coloured words, tabs, and plain lines.
    words = ["the", "terminal", "draws", "each", "cell", "of", "output", "in", "a", "window",
             "0x1f", "/usr/lib", "==>", "{}", "[ok]", "value=42", "#include", "3.14159"]
    out, size = [], 0
    while size < 256 * 1024:
        if rng.random() < 0.8:
            row = ["\033[%d;1H" % rng.randrange(1, 22)]
            width = 0
            while width < 44:
                word = rng.choice(words)
                row.append("\033[%d;%dm%s\033[0m " % (30 + rng.randrange(8), 40 + rng.randrange(8),
                                                      word) if rng.random() < 0.5 else word + " ")
                width += len(word) + 1
            row.append("\t\033[K")
        else:
            row = [" ".join(rng.choice(words) for _ in range(rng.randrange(1, 9))), "\r\n"]
        piece = "".join(row)
        out.append(piece)
        size += len(piece)
    with open(os.path.join(directory, "mixed.txt"), "w") as f:
        f.write("".join(out)[:256 * 1024] * copies)
    open(os.path.join(directory, "empty.txt"), "w").close()
    if copies == 1:
        return {"2000 lines": "lines.txt", "256 KiB": "mixed.txt"}
    return {"%d lines" % (2000 * copies): "lines.txt", "%dx256 KiB" % copies: "mixed.txt"}


def write_fontconfig(directory):
    """A fontconfig set-up that holds only the 6x10 bitmap font, for st; its file."""
    fonts = os.path.join(directory, "fonts")
    os.makedirs(fonts, exist_ok=True)
    os.symlink(FIXED_6X10, os.path.join(fonts, "6x10.pcf.gz"))
    path = os.path.join(directory, "fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                % (fonts, os.path.join(directory, "fontcache")))
    return path


# ---------------------------------------------------------------- libvterm alone


class LibraryAlone:
    """libvterm's parser, state and screen as the console emulation sets them up,
    with no callbacks, through ctypes."""

    DAMAGE_SCROLL = 3  # VTERM_DAMAGE_SCROLL
    PIECE = 4096  # about what one read of the master gives

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        name = ctypes.util.find_library("vterm") or "libvterm.so.0"
        try:
            lib = ctypes.CDLL(name)
        except OSError as e:
            raise BenchError("cannot load libvterm (%s)" % e)
        lib.vterm_new.restype = ctypes.c_void_p
        lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
        lib.vterm_free.argtypes = [ctypes.c_void_p]
        lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.vterm_obtain_screen.restype = ctypes.c_void_p
        lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
        lib.vterm_screen_set_damage_merge.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.vterm_screen_flush_damage.argtypes = [ctypes.c_void_p]
        lib.vterm_input_write.restype = ctypes.c_size_t
        lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib = lib

    def run(self, data):
        """ms that the library takes for the bytes, fed in pieces as reads give them."""
        lib = self.lib
        pieces = [data[i:i + self.PIECE] for i in range(0, len(data), self.PIECE)]
        vt = lib.vterm_new(self.rows, self.cols)
        try:
            lib.vterm_set_utf8(vt, 1)
            screen = lib.vterm_obtain_screen(vt)
            lib.vterm_screen_set_damage_merge(screen, self.DAMAGE_SCROLL)
            lib.vterm_screen_reset(screen, 1)
            t0 = time.perf_counter()
            for piece in pieces:
                lib.vterm_input_write(vt, piece, len(piece))
                lib.vterm_screen_flush_damage(screen)
            return (time.perf_counter() - t0) * 1000
        finally:
            lib.vterm_free(vt)


class Floor:
    """The library alone on each workload, run after every terminal's run of it, so
    that its figure comes from the same stretch of the run as theirs."""

    def __init__(self, workdir, workloads):
        self.library = LibraryAlone(ROWS, COLS)
        self.data, self.samples = {}, {}
        for name, path in workloads.items():
            with open(os.path.join(workdir, path), "rb") as f:
                # as the terminal's line discipline sends it
                self.data[name] = f.read().replace(b"\n", b"\r\n")
            self.samples[name] = []

    def sample(self, name):
        if name in self.data:
            self.samples[name].append(self.library.run(self.data[name]))

    def result(self):
        return {"label": "libvterm",
                "output": {name: statistics.median(v) for name, v in self.samples.items()}}


# ---------------------------------------------------------------- processes


def start_xvfb(log):
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x16",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            preexec_fn=harness._die_with_harness)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + WAIT
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([read_end], [], [], max(left, 0))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            os.close(read_end)
            harness.end_process(proc)
            raise BenchError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return proc, ":" + number.decode().strip()


def children(pid):
    return [p for p, _ in harness.descendants(pid) if harness._parent(p) == pid]


def wait_for(condition, what, timeout=WAIT, step=0.0005):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise BenchError("%s did not happen within %.0f s" % (what, timeout))
        time.sleep(step)


class Terminal:
    """One run of a terminal program in a fresh Xvfb, with its shell at the prompt."""

    def __init__(self, kind, program, env_extra, workdir, fonts, layout, config):
        self.kind, self.program, self.workdir, self.config = kind, program, workdir, config
        self.fonts, self.layout = fonts, layout
        self.log = open(os.path.join(workdir, "x-%s.log" % kind), "ab")
        self.xvfb, self.display_name = start_xvfb(self.log)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("SDL_") and k not in ("DISPLAY", "XAUTHORITY")}
        self.env.update(env_extra)
        self.env["DISPLAY"] = self.display_name
        self.env["SHELL"] = "/bin/ash"
        self.proc = None
        self.dpy = Display(self.display_name)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        if self.kind in OTHERS:
            args, wm_class = OTHERS[self.kind]
        else:
            args = [self.program, self.config]
            wm_class = "dravilune"
        self.started = time.monotonic()
        self.proc = subprocess.Popen(args, cwd=self.workdir, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.log, preexec_fn=harness._child_signals)

        def window():
            if self.proc.poll() is not None:
                raise BenchError("%s ended with status %d at start-up"
                                 % (self.kind, self.proc.returncode))
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", wm_class],
                               env=self.env, capture_output=True, timeout=WAIT)
            ids = r.stdout.split()
            return int(ids[0]) if r.returncode == 0 and ids else None

        self.window = wait_for(window, "the %s window" % self.kind, step=0.005)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], env=self.env,
                       capture_output=True, timeout=WAIT)
        self.shell = wait_for(lambda: children(self.proc.pid), "the shell")[0]
        if self.kind in OTHERS:
            # the prompt is on the first text row once the row stops being blank
            self.row = (0, 2, 320, 12)

            def drawn():
                data = self.dpy.pixels(self.window, *self.row)
                return data is not None and len(set(data[i:i + 2] for i in range(0, 640, 2))) > 1

            wait_for(drawn, "%s's prompt" % self.kind)
            self.prompt_after = time.monotonic() - self.started
        else:
            self.row = (0, 0, 320, 9)  # the cursor's underline row left out
            wait_for(self._prompt_drawn, "the prompt")
            self.prompt_after = time.monotonic() - self.started
        time.sleep(0.05)

    def _prompt_drawn(self):
        """The prompt's first character in ink at the top-left cell."""
        data = self.dpy.pixels(self.window, 0, 0, 6, 9)
        if data is None or len(data) < 6 * 9 * 2:
            return False
        fg = self.layout.fg & 0xFFFF
        bits = harness.glyph_bits(self.fonts["6x10"], 6, 10, ord(harness.PROMPT[0]))
        stride = len(data) // 9
        for y in range(9):
            for x in range(6):
                pixel = int.from_bytes(data[y * stride + 2 * x:y * stride + 2 * x + 2], "little")
                if bits[y][x] and pixel != fg:
                    return False
        return True

    def latency(self, keys, rng):
        """Key press to changed pixels of the echo's row, in ms, for each key."""
        out = []
        for _ in range(keys):
            time.sleep(rng.uniform(0.0, 0.09))
            before = self.dpy.pixels(self.window, *self.row)
            self.dpy.key("x", True)
            t0 = time.monotonic()
            wait_for(lambda: self.dpy.pixels(self.window, *self.row) != before, "an echo",
                     timeout=5, step=0.0002)
            out.append((time.monotonic() - t0) * 1000)
            self.dpy.key("x", False)
        self.dpy.tap("Return")
        time.sleep(0.2)
        return out

    def run_cat(self, name):
        """`cat NAME; exit` from its Return key to the shell's end, in ms."""
        self.dpy.type("cat %s; exit" % name)
        time.sleep(0.25)  # every key of the line has been taken
        shell = os.pidfd_open(self.shell)
        try:
            self.dpy.key("Return", True)
            t0 = time.monotonic()
            ready, _, _ = select.select([shell], [], [], 300)
            if not ready:
                raise BenchError("the shell did not end within 300 s of cat %s" % name)
            return (time.monotonic() - t0) * 1000
        finally:
            os.close(shell)
            self.dpy.key("Return", False)

    def close(self):
        self.dpy.close()
        # the rest of the exit (its one-second wait included) is not measured
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            try:
                self.proc.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                raise BenchError("%s did not end within %.0f s of SIGKILL" % (self.kind, WAIT))
        harness.end_process(self.xvfb)
        self.log.close()


# ---------------------------------------------------------------- the run


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def measure(label, kind, program, env, workdir, workloads, repeat, keys, rng, fonts, layout, floor,
            config="builtin.ini"):
    result = {"label": label}
    timings = {name: [] for name in workloads}
    starts = []
    for i in range(repeat):
        for name, path in [("empty", "empty.txt")] + list(workloads.items()):
            t = Terminal(kind, program, env, workdir, fonts, layout, config)
            try:
                starts.append(t.prompt_after * 1000)
                if name == "empty" and i == 0 and keys:
                    result["latency"] = t.latency(keys, rng)
                timings.setdefault(name, []).append(t.run_cat(path))
            finally:
                t.close()
            floor.sample(name)
    base = statistics.median(timings.pop("empty"))
    result["output"] = {name: max(statistics.median(v) - base, 0.1) for name, v in timings.items()}
    result["startup"] = statistics.median(starts)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", action="append", default=[], metavar="LABEL=PATH",
                        help="a build of dravilune; may be repeated")
    parser.add_argument("--env", action="append", default=[], metavar="LABEL=NAME=VALUE",
                        help="an environment variable for one build's runs")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each workload")
    parser.add_argument("--repeat-for", action="append", default=[], metavar="LABEL=N",
                        help="runs of each workload for one build")
    parser.add_argument("--keys", type=int, default=24, help="keys of the latency test")
    parser.add_argument("--copies", type=int, default=1, metavar="N",
                        help="each workload N times over in one file, for resolution "
                             "(5: the 10000-line scroll and 5x the 256 KiB mixed text)")
    parser.add_argument("--console", action="append", default=[], metavar="LABEL",
                        help="a build that runs the shipped configuration's console emulation")
    parser.add_argument("--unpaced", action="append", default=[], metavar="LABEL",
                        help="a build that runs the built-in interpreter with frame_ms=0")
    args = parser.parse_args()
    # a SIGTERM unwinds the runs, which end what they started
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("window_bench: ended by SIGTERM"))
    for tool in ("Xvfb", "xdotool", "xterm"):
        if shutil.which(tool) is None:
            sys.exit("window_bench: %s is missing (tools/install_deps.sh test installs it)" % tool)
    others = ["xterm"]
    for kind in ("st", "urxvt"):
        if shutil.which(OTHERS[kind][0][0]) is None:
            print("window_bench: %s is not installed, its row is left out" % OTHERS[kind][0][0])
        elif kind == "st" and not os.path.exists(FIXED_6X10):
            print("window_bench: %s is missing, st's row is left out" % FIXED_6X10)
        else:
            others.append(kind)
    if args.copies < 1:
        sys.exit("window_bench: --copies must be 1 or more")
    programs = [p.split("=", 1) for p in args.program]
    envs = {}
    for e in args.env:
        label, setting = e.split("=", 1)
        name, value = setting.split("=", 1)
        envs.setdefault(label, {})[name] = value
    repeats = {label: int(n) for label, n in (r.split("=", 1) for r in args.repeat_for)}

    fonts = harness.load_fonts(SOURCE_DIR)
    layout = harness.Layout(os.path.join(SOURCE_DIR, "data", "dravilune.ini"))
    rng = random.Random(7)
    workdir = tempfile.mkdtemp(prefix="dravilune-window-bench-")
    try:
        for name in ("dravilune.ini", "background.png"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), workdir)
        harness.write_without_emulation(os.path.join(workdir, "dravilune.ini"),
                                        os.path.join(workdir, "builtin.ini"))
        with open(os.path.join(workdir, "builtin.ini"), encoding="latin-1") as f:
            lines = [l for l in f if not l.startswith("frame_ms=")]
        general = lines.index("[GENERAL]\n")
        lines.insert(general + 1, "frame_ms=0\n")
        with open(os.path.join(workdir, "builtin0.ini"), "w", encoding="latin-1") as f:
            f.writelines(lines)
        workloads = write_workloads(workdir, args.copies)
        floor = Floor(workdir, workloads)
        results = []
        for kind in others:
            env = {"FONTCONFIG_FILE": write_fontconfig(workdir)} if kind == "st" else {}
            results.append(measure(kind, kind, None, env, workdir, workloads, args.repeat,
                                   args.keys, rng, fonts, layout, floor))
        for label, path in programs:
            results.append(measure(label, "dravilune", os.path.abspath(path),
                                   envs.get(label, {}), workdir, workloads,
                                   repeats.get(label, args.repeat), args.keys, rng, fonts, layout,
                                   floor,
                                   "dravilune.ini" if label in args.console else
                                   "builtin0.ini" if label in args.unpaced else "builtin.ini"))
        library = floor.result()
    except BenchError as e:
        sys.exit("window_bench: %s" % e)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    xterm = results[0]
    print("window benchmark (Xvfb depth 16; output: median ms from Return to the shell's end, "
          "less an empty file's; x: to xterm)")
    for r in results + [library]:
        cells = []
        for name in workloads:
            ms = r["output"][name]
            ratio = "" if r is xterm else " (x%.2f)" % (ms / xterm["output"][name])
            cells.append("%s %.0f ms%s" % (name, ms, ratio))
        print("  %-8s %s" % (r["label"], "; ".join(cells)))
    print("  (libvterm: the library alone on the same bytes, no drawing)")
    st = next((r for r in results if r["label"] == "st"), None)
    for r in results:
        if r["label"] not in args.console:
            continue
        cells = []
        for name in workloads:
            ms = r["output"][name]
            against = [("libvterm", library)] + ([("st", st)] if st else [])
            cells.append("%s %s" % (name, ", ".join("x%.2f of %s" % (ms / o["output"][name], what)
                                                    for what, o in against)))
        print("  %-8s %s" % (r["label"], "; ".join(cells)))
    for r in results[len(others):]:
        print("  %-8s start-up to the first prompt: %.0f ms" % (r["label"], r["startup"]))
    for r in results:
        lat = r.get("latency")
        if lat:
            print("  %-8s typing latency over %d keys: median %.1f ms, p90 %.1f ms, worst %.1f ms"
                  % (r["label"], len(lat), statistics.median(lat), percentile(lat, 90), max(lat)))


if __name__ == "__main__":
    main()
