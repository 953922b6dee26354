#!/usr/bin/env python3
"""The handheld program on a real framebuffer: a whole ARM Linux system, emulated.

An initramfs is made of Debian's busybox-static (whose ash is the shell), the
self-contained ARM program, the shipped configuration and picture, the
kernel's modules for the virtio GPU and keyboard, and an /init that loads them,
starts the program from its folder /mnt/sd with SDL's framebuffer driver,
prints its exit status on the serial console and powers the machine off.
qemu-system-arm boots it on Debian's armhf kernel (an AArch64 program:
qemu-system-aarch64 on the arm64 kernel); its display is read with QMP's
screendump and keys are typed on its emulated keyboard with input-send-event.

Each picture is compared pixel for pixel with what the same program, built
natively against the same classic SDL 1.2, draws on SDL's dummy driver for the
same configuration and the same keys (fb_reference), with busybox's own ash
as its shell in a folder of the same name (a private mount namespace), so that
the banner and the prompt are the same. Only the cursor's blink is left open:
the emulated picture may show the cursor drawn or erased.

The program draws 16-bit RGB565; the virtio GPU's framebuffer is 32-bit, so
SDL's framebuffer driver keeps a 16-bit shadow surface and converts each
update into the framebuffer. The 16-bit reference is widened the way that
conversion does it: each channel shifted up into the top bits of its byte,
the low bits left zero (red 0x1F -> 0xF8, green 0x3F -> 0xFC).

On a portrait display (240x320, 480x640) the program runs with rotate=auto,
which turns the picture a quarter counter-clockwise there, and each picture
is compared with the reference's turned so.

With --no-console the program is started as from a handheld's menu: in a
session of its own (no controlling terminal), nothing on its standard input,
and the consoles' devices removed, so that SDL's framebuffer driver finds no
console terminal to take the keyboard from. Its video must start all the
same, saying so on standard output (the serial console), and show the
reference's prompt; a key on the emulated keyboard, which the program cannot
read then, makes /init end it with SIGTERM, and its status must be 0.

With --kms the kernel's framebuffer emulation is off (drm_kms_helper loaded
with fbdev_emulation=0): there is no /dev/fb0, only the DRM card. The program
is started with no SDL_VIDEODRIVER, as from a menu (no controlling terminal,
nothing on its standard input, no console devices), so that SDL takes its
bare KMS driver and the keys can reach it through evdev alone. Started first
while another program (drm_holder.c) holds the card's master, it must end
with status 1 and SDL's message naming the card. The pictures
and keys are those of the console run, the connector must be driven while
the program runs and off again after it (the CRTC restored as no program
had set it), and the status after exit must be 0.

One more boot has a firmware's layout: no /bin/ash, no /etc/passwd, the
program started by its path from another folder with HOME empty and no
argument. The shell must be /bin/sh, named on standard output, the first
run's copy of the configuration must land under the program's folder, and the
prompt must show (--no-bare leaves it out).

With --fonts two more boots have the bundle as it ships, its fonts/ beside
the program, at 640x480 and at 720x720 (--fonts-display picks one): font=auto
must pick Terminus 8x16, the shell's stty size say the rows above the
keyboard (the panel's height less the keyboard's three rows of 6x10 blown up
by the largest whole number the classic 320x240 goes into the panel: 26 rows
at 640x480, 41 at 720x720) and the panel's columns (80, 90), and a typed echo
and vi's whole screen read back from the display cell by cell in the glyphs
of the PSF file itself.

Usage: fb_test.py --program ARM_PROGRAM --reference FB_REFERENCE
                  [--library-path DIR] [--display 320x240|640x480|240x320|480x640]
                  [--no-console | --kms] [--fonts [--fonts-display 640x480|720x720]] ...
The kernel and busybox packages are fetched once into --work (fetch.sh).
"""

import argparse
import fcntl
import gzip
import json
import os
import re
import select
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import psf_font  # noqa: E402

# In this order, as the kernel package leaves them unloaded.
MODULES = ["virtio_mmio", "drm", "drm_kms_helper", "drm_shmem_helper", "virtio_dma_buf",
           "virtio-gpu", "virtio_input", "evdev"]
FOLDER = "/mnt/sd"  # the program's folder, in the guest and in the reference's namespace
PROMPT = FOLDER + " #"  # busybox ash's for root there (its trailing space is not read)

# Bounds of the waits, in seconds.
BOOT_WAIT = 40
PROMPT_WAIT = 30
ECHO_WAIT = 20
EXIT_WAIT = 20
POWEROFF_WAIT = 15
REFERENCE_WAIT = 20
CHANNEL_CLOSE_WAIT = 5

# The guest's start, for every /init here: busybox's commands, the kernel's
# file systems, the modules and a wait for the framebuffer; @TAG@ begins each
# line it says.
SYSTEM_UP = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts
mount -t devpts devpts /dev/pts
for m in @MODULES@; do
    insmod /lib/modules/$m.ko || echo "@TAG@: insmod $m failed"
done
n=0
while [ ! -e /dev/fb0 ] && [ $n -lt 100 ]; do
    sleep 0.1
    n=$((n + 1))
done
[ -e /dev/fb0 ] || echo "@TAG@: no /dev/fb0"
"""

INIT = SYSTEM_UP.replace("@TAG@", "fbtest") + r"""echo "fbtest: framebuffer $(cat /sys/class/graphics/fb0/virtual_size 2>/dev/null)" \
    "$(cat /sys/class/graphics/fb0/bits_per_pixel 2>/dev/null) bits"
cd @FOLDER@
echo "fbtest: starting the program"
# The mode SDL leaves the framebuffer in, once it has set its own.
mode=/sys/class/graphics/fb0/bits_per_pixel
(sleep 4; echo "fbtest: while the program runs: $(cat $mode) bits") &
@START@
wait
echo
echo "fbtest: status $status"
left=""
for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$pid" = $$ ] && continue
    cmd="$(tr '\0' ' ' <$p/cmdline 2>/dev/null)"
    [ -n "$cmd" ] && left="$left [$pid $cmd]"
done
echo "fbtest: left running:$left"
sync
poweroff -f
"""


# The program on the console of tty1, its keyboard typed on.
START_ON_CONSOLE = """SDL_VIDEODRIVER=fbcon ./dravilune dravilune.ini </dev/tty1 >/dev/console 2>&1
status=$?"""

# The program as from a menu: no controlling terminal, no console devices; a
# key on the emulated keyboard's event device ends it with SIGTERM.
# The kernel's console on the framebuffer stays in text mode then, as no
# program told it otherwise: its cursor is hidden first, as a menu that drew
# there leaves it, so that it does not blink over the program's picture.
START_WITHOUT_CONSOLE = """printf '\\033[?25l' >/dev/tty1
rm -rf /dev/tty0 /dev/tty[1-9]* /dev/vc
keyboard=""
for e in /sys/class/input/event*; do
    grep -q Keyboard $e/device/name 2>/dev/null && keyboard=/dev/input/${e##*/}
done
[ -n "$keyboard" ] || echo "fbtest: no keyboard event device"
SDL_VIDEODRIVER=fbcon setsid ./dravilune dravilune.ini </dev/null >/dev/console 2>&1 &
pid=$!
head -c 1 $keyboard >/dev/null
echo "fbtest: a key, the program is sent SIGTERM"
kill $pid
wait $pid
status=$?"""

# The program as from a menu where the kernel has no framebuffer device: no
# SDL_VIDEODRIVER, no controlling terminal, no console devices. First while
# another program (drm_holder) holds the display, which it must refuse; then
# alone, ending with the shell.
HOLDER = "/bin/drm_holder"
START_ON_KMS = """rm -rf /dev/tty0 /dev/tty[1-9]* /dev/vc
@HOLDER@ /dev/dri/card0 /tmp/held &
holder=$!
n=0
while [ ! -e /tmp/held ] && [ $n -lt 50 ]; do
    sleep 0.1
    n=$((n + 1))
done
setsid ./dravilune dravilune.ini </dev/null >/tmp/refused 2>&1
refused=$?
echo "fbtest: with the display held: status $refused: $(grep Unable /tmp/refused)"
kill $holder
wait $holder
setsid ./dravilune dravilune.ini </dev/null >/dev/console 2>&1 &
pid=$!
wait $pid
status=$?"""

# The system of INIT with the kernel's framebuffer emulation off: the DRM card
# waited for, and the connector's state said before, while and after the
# program runs.
CONNECTOR = "$(cat /sys/class/drm/card0-*/enabled 2>/dev/null)"
KMS_CHANGES = [
    ("    insmod /lib/modules/$m.ko ||",
     "    args=\"\"\n    [ $m = drm_kms_helper ] && args=fbdev_emulation=0\n"
     "    insmod /lib/modules/$m.ko $args ||"),
    ("while [ ! -e /dev/fb0 ] &&", "while [ ! -e /dev/dri/card0 ] &&"),
    ("[ -e /dev/fb0 ] || echo \"fbtest: no /dev/fb0\"",
     "[ -e /dev/dri/card0 ] || echo \"fbtest: no /dev/dri/card0\""),
    ('echo "fbtest: framebuffer $(cat /sys/class/graphics/fb0/virtual_size 2>/dev/null)" \\\n'
     '    "$(cat /sys/class/graphics/fb0/bits_per_pixel 2>/dev/null) bits"',
     'echo "fbtest: framebuffer $([ -e /dev/fb0 ] && echo /dev/fb0 || echo none),'
     ' DRM $(echo /dev/dri/*), the connector ' + CONNECTOR + '"'),
    ("# The mode SDL leaves the framebuffer in, once it has set its own.\n"
     "mode=/sys/class/graphics/fb0/bits_per_pixel\n"
     """(sleep 4; echo "fbtest: while the program runs: $(cat $mode) bits") &""",
     '(sleep 4; echo "fbtest: while the program runs: the connector ' + CONNECTOR + '") &'),
    ('echo "fbtest: status $status"\n',
     'echo "fbtest: status $status"\necho "fbtest: after the program: the connector '
     + CONNECTOR + '"\n'),
    ("@START@", START_ON_KMS.replace("@HOLDER@", HOLDER)),
]
# What SDL's bare KMS driver says once it has the display.
KMS_SAID = "SDL: bare KMS on /dev/dri/card0: %dx%d"
# What the program says, and its status, while another holds the display.
HELD_SAID = ("fbtest: with the display held: status 1: Unable to init SDL: "
             "Another program holds the display of /dev/dri/card0 (DRM master)")
COMPILERS = {"armhf": "arm-linux-gnueabihf-gcc", "arm64": "aarch64-linux-gnu-gcc"}


def build_guest_helper(args, name, arch):
    """A helper program of this folder (NAME.c) for the guest's architecture,
    static, built into --work when its source is newer than it."""
    source = os.path.join(HERE, name + ".c")
    helper = os.path.join(args.work, "%s-%s" % (name, arch))
    if os.path.exists(helper) and os.path.getmtime(helper) >= os.path.getmtime(source):
        return helper
    compiler = COMPILERS[arch]
    if shutil.which(compiler) is None:
        raise Failure("%s is not installed (tools/install_deps.sh static installs it)" % compiler)
    try:
        built = subprocess.run([compiler, "-static", "-O2", "-Wall", "-Wextra", "-Werror",
                                "-o", helper + ".new", source], timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not build %s within 120 s" % (compiler, name))
    if built.returncode != 0:
        raise Failure("%s.c did not build (see above)" % name)
    os.replace(helper + ".new", helper)
    return helper


def kms_init():
    init = INIT
    for before, after in KMS_CHANGES:
        if before not in init:
            raise Failure("the bare KMS system's /init: %r is not in INIT" % before)
        init = init.replace(before, after)
    return init


# What SDL's framebuffer driver says when it finds no console terminal.
NO_CONSOLE_SAID = "the framebuffer works without the console's keyboard"


class Failure(Exception):
    pass


# ---------------------------------------------------------------- pictures


def _widened(p):
    return bytes(((p >> 11) << 3, ((p >> 5) & 0x3F) << 2, (p & 0x1F) << 3))


WIDENED = [_widened(p) for p in range(65536)]


def read_dump(path, width, height, bpp):
    """A 16-bit RGB565 dump (native order) as RGB, widened as SDL converts it."""
    with open(path, "rb") as f:
        data = f.read()
    if bpp != 16 or len(data) != width * height * 2:
        raise Failure("%s holds %d bytes, not %dx%d at 16 bits (%d bits said)" %
                      (path, len(data), width, height, bpp))
    return b"".join(WIDENED[p] for p in memoryview(data).cast("H"))


def read_ppm(path):
    with open(path, "rb") as f:
        blob = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("%s is not an 8-bit PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    data = blob[pos + 1:pos + 1 + width * height * 3]
    if len(data) != width * height * 3:
        raise Failure("%s is cut short" % path)
    return harness.Image(width, height, data)


def describe(seen, expected):
    """Where and how two pictures differ, in a line."""
    if (seen.width, seen.height) != (expected.width, expected.height):
        return "%dx%d against %dx%d" % (seen.width, seen.height, expected.width, expected.height)
    diff = []
    for y in range(seen.height):
        row = y * seen.width * 3
        a = seen.data[row:row + seen.width * 3]
        b = expected.data[row:row + seen.width * 3]
        if a == b:
            continue
        for x in range(seen.width):
            if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]:
                diff.append((x, y))
    if not diff:
        return "the same"
    xs = [x for x, _ in diff]
    ys = [y for _, y in diff]
    samples = ", ".join("(%d,%d) %s not %s" % (x, y, seen.get(x, y), expected.get(x, y))
                        for x, y in diff[:4])
    return "%d pixels differ within x %d-%d, y %d-%d: %s" % (len(diff), min(xs), max(xs),
                                                             min(ys), max(ys), samples)


def turned(image):
    """The picture turned a quarter counter-clockwise, as rotate=90 shows it:
    its top row becomes the left column, read upwards."""
    out = harness.Image(image.height, image.width)
    for y in range(image.height):
        for x in range(image.width):
            out.put(y, image.width - 1 - x, image.get(x, y))
    return out


def halved(image):
    """Every other pixel of every other row: a pixel-doubled picture at its own size."""
    out = harness.Image(image.width // 2, image.height // 2)
    for y in range(out.height):
        for x in range(out.width):
            out.put(x, y, image.get(2 * x, 2 * y))
    return out


# ---------------------------------------------------------------- keys

# Keys as SDL names them (sym, unicode) and as QMP's qcodes do.
SDLK_RETURN, SDLK_UP, SDLK_LCTRL = 13, 273, 306
KMOD_LCTRL = 0x0040
QCODES = {" ": "spc", "-": "minus", ";": "semicolon", "\r": "ret"}


def key_strokes(text):
    """A text as (qcode, sym, unicode) strokes; "\r" is Return."""
    strokes = []
    for ch in text:
        if ch == "\r":
            strokes.append(("ret", SDLK_RETURN, 13))
        elif ch.isalnum() or ch in QCODES:
            strokes.append((QCODES.get(ch, ch), ord(ch), ord(ch)))
        else:
            raise ValueError("no key for %r" % ch)
    return strokes


UP = [("up", SDLK_UP, 0)]


def ctrl(letter):
    """Ctrl and a letter: the letter's stroke with Ctrl held."""
    return [("ctrl+" + letter, ord(letter), ord(letter) - ord("a") + 1)]


# ---------------------------------------------------------------- the native reference


def above_4(fd):
    """The descriptor moved above the numbers the channel takes in the program."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
    os.close(fd)
    return moved


class Reference:
    """fb_reference on SDL's dummy driver in a private mount namespace where
    /usr/bin (and so /bin/ash) is busybox and the program's folder is FOLDER.
    With host_env (variables added to its environment) it runs instead with
    this machine's own shell, in WORK/stage, as a program started here does."""

    def __init__(self, args, config_text, work, host_env=None):
        self.work = work
        self.last = os.path.join(work, "last")
        self.log = open(os.path.join(work, "reference.log"), "wb")
        busybox = os.path.join(args.work, "busybox-amd64", "bin", "busybox")
        for path in (args.reference,) + ((busybox,) if host_env is None else ()):
            if not os.access(path, os.X_OK):
                raise Failure("%s is not there to run" % path)
        if host_env is None and shutil.which("unshare") is None:
            raise Failure("unshare (util-linux) is not installed: no namespace for the reference")
        stage = os.path.join(work, "stage")
        os.makedirs(stage)
        with open(os.path.join(stage, "dravilune.ini"), "w") as f:
            f.write(config_text)
        shutil.copy(os.path.join(args.source_dir, "data", "background.png"), stage)
        script = """set -e
bb="$1"; stage="$2"; commands="$3"; answers="$4"; shift 4
$bb mount -t tmpfs tmpfs /mnt
$bb mkdir -p @FOLDER@ /mnt/bin
$bb cp "$stage"/* @FOLDER@/
$bb cp "$bb" /mnt/bin/busybox
/mnt/bin/busybox --install -s /mnt/bin
$bb mount --bind /mnt/bin /usr/bin
[ -L /bin ] || $bb mount --bind /mnt/bin /bin
cd @FOLDER@
eval "exec 3<&$commands 4>&$answers $commands<&- $answers>&-"
exec "$@"
""".replace("@FOLDER@", FOLDER)
        env = {"SDL_VIDEODRIVER": "dummy", "FB_REFERENCE_LAST": self.last,
               "PATH": "/usr/bin:/bin"}
        if args.library_path:
            env["LD_LIBRARY_PATH"] = args.library_path
        start = ["unshare", "--user", "--map-root-user", "--mount", busybox, "sh", "-c", script,
                 "reference", busybox]
        if host_env is not None:
            env.update(host_env)
            # bash, as dash takes no descriptor above 9 in a redirection.
            start = ["bash", "-c", """stage="$1"; commands="$2"; answers="$3"; shift 3
cd "$stage"
eval "exec 3<&$commands 4>&$answers $commands<&- $answers>&-"
exec "$@"
""", "reference"]
        # The channel becomes descriptors 3 and 4 of the program.
        cmd_r, self.cmd_w = os.pipe()
        self.ans_r, ans_w = os.pipe()
        cmd_r, ans_w = (above_4(fd) for fd in (cmd_r, ans_w))
        self.proc = subprocess.Popen(
            start + [stage, str(cmd_r), str(ans_w), os.path.abspath(args.reference),
                     "dravilune.ini"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            pass_fds=(cmd_r, ans_w))
        os.close(cmd_r)
        os.close(ans_w)
        self.answers = b""
        self.count = 0

    def _ask(self, line, timeout=10):
        try:
            os.write(self.cmd_w, (line + "\n").encode())
        except OSError as e:
            raise Failure("the reference's channel on %r: %s" % (line, e))
        deadline = time.monotonic() + timeout
        while b"\n" not in self.answers:
            if self.proc.poll() is not None:
                raise Failure("the reference ended (status %s) on %r:\n%s" %
                              (self.proc.returncode, line, self.log_tail()))
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("the reference did not answer %r within %d s" % (line, timeout))
            ready, _, _ = select.select([self.ans_r], [], [], min(left, 0.5))
            if ready:
                chunk = os.read(self.ans_r, 4096)
                if not chunk:
                    # The channel closes as the program ends, a moment
                    # before the process can be waited for.
                    try:
                        self.proc.wait(CHANNEL_CLOSE_WAIT)
                    except subprocess.TimeoutExpired:
                        raise Failure("the reference closed its channel on %r and had not "
                                      "ended %d s later" % (line, CHANNEL_CLOSE_WAIT))
                    raise Failure("the reference ended (status %s) on %r:\n%s" %
                                  (self.proc.returncode, line, self.log_tail()))
                self.answers += chunk
        answer, self.answers = self.answers.split(b"\n", 1)
        answer = answer.decode()
        if answer.startswith("error"):
            raise Failure("the reference answered %r to %r" % (answer, line))
        return answer

    def log_tail(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read()[-2000:].decode(errors="replace")

    def type(self, strokes, ending=False):
        """Types the strokes; with `ending`, the program may end on the last."""
        try:
            self._type(strokes)
        except Failure:
            if not ending or self.proc.poll() is None:
                raise

    def _type(self, strokes):
        for qcode, sym, unicode in strokes:
            if qcode.startswith("ctrl+"):
                self._ask("down %d 0 %d" % (SDLK_LCTRL, KMOD_LCTRL))
                self._ask("down %d %d %d" % (sym, unicode, KMOD_LCTRL))
                self._ask("up %d %d %d" % (sym, unicode, KMOD_LCTRL))
                self._ask("up %d 0 0" % SDLK_LCTRL)
            else:
                self._ask("down %d %d 0" % (sym, unicode))
                self._ask("up %d %d 0" % (sym, unicode))

    def dump(self):
        self.count += 1
        path = os.path.join(self.work, "dump%d" % self.count)
        _, w, h, bpp = self._ask("dump " + path).split()
        w, h, bpp = int(w), int(h), int(bpp)
        shots = []
        for k in (0, 1):
            shots.append(harness.Image(w, h, read_dump("%s.%d" % (path, k), w, h, bpp)))
            os.unlink("%s.%d" % (path, k))
        return shots

    def settled(self, what, timeout=REFERENCE_WAIT):
        """Both cursor forms of the screen once it has not changed for a second."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while True:
            shots = self.dump()
            if last is None or shots[0].data != last[0].data:
                last, since = shots, time.monotonic()
            elif time.monotonic() - since >= 1.0:
                return last
            if time.monotonic() > deadline:
                raise Failure("the reference's screen did not settle on %s within %d s" %
                              (what, timeout))
            time.sleep(0.2)

    def ended(self, width, height, bpp, timeout=REFERENCE_WAIT):
        """The exit status and the last picture of the exit sequence."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the reference did not end within %d s of exit" % timeout)
        if not os.path.exists(self.last):
            raise Failure("the reference pushed nothing in its exit sequence")
        return status, harness.Image(width, height, read_dump(self.last, width, height, bpp))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        for fd in (self.cmd_w, self.ans_r):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()


# ---------------------------------------------------------------- the emulated system


def cpio_newc(entries):
    """An initramfs archive of (path, mode, data, (major, minor))."""
    out = bytearray()
    for ino, (path, mode, data, rdev) in enumerate(entries + [("TRAILER!!!", 0, b"", (0, 0))],
                                                   start=1):
        name = path.lstrip("/").encode() + b"\0"
        fields = (ino, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1], len(name), 0)
        out += b"070701" + b"".join(b"%08X" % v for v in fields) + name
        out += b"\0" * (-len(out) % 4) + data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def read_file(p):
    with open(p, "rb") as f:
        return f.read()


def directory(p):
    return (p, stat.S_IFDIR | 0o755, b"", (0, 0))


def regular(p, data, mode=0o644):
    return (p, stat.S_IFREG | mode, data, (0, 0))


def system_entries(args, arch, init):
    """What every initramfs of the emulated system holds: its folders, init's
    console, /init (the text given), busybox and the kernel's modules of MODULES."""
    kernel_root = os.path.join(args.work, "kernel-" + arch)
    modules_root = os.path.join(kernel_root, "lib", "modules")
    versions = os.listdir(modules_root)
    if len(versions) != 1:
        raise Failure("the kernel package holds modules for %s" % versions)
    found = {}
    for folder, _, files in os.walk(os.path.join(modules_root, versions[0])):
        for f in files:
            if f.endswith(".ko"):
                found.setdefault(f[:-3], os.path.join(folder, f))
    missing = [m for m in MODULES if m not in found]
    if missing:
        raise Failure("the kernel package lacks the modules %s" % ", ".join(missing))
    entries = [directory(d) for d in ("/bin", "/dev", "/proc", "/sys", "/tmp", "/lib",
                                      "/lib/modules", "/mnt", FOLDER)]
    # Init's own stdio, before devtmpfs is mounted.
    entries.append(("/dev/console", stat.S_IFCHR | 0o600, b"", (5, 1)))
    entries.append(regular("/init", init.encode(), 0o755))
    busybox = os.path.join(args.work, "busybox-" + arch, "bin", "busybox")
    entries.append(regular("/bin/busybox", read_file(busybox), 0o755))
    for m in MODULES:
        entries.append(regular("/lib/modules/%s.ko" % m, read_file(found[m])))
    return entries


def make_initramfs(args, config_text, path, init=INIT, extra=()):
    init = init.replace("@MODULES@", " ".join(MODULES)).replace("@FOLDER@", FOLDER).replace(
        "@START@", START_WITHOUT_CONSOLE if args.no_console else START_ON_CONSOLE)
    entries = system_entries(args, args.system["arch"], init)
    entries.append(regular(FOLDER + "/dravilune", read_file(args.program), 0o755))
    entries.append(regular(FOLDER + "/dravilune.ini", config_text.encode()))
    entries.append(regular(FOLDER + "/background.png",
                           read_file(os.path.join(args.source_dir, "data", "background.png"))))
    entries += extra_entries(args)
    entries += list(extra)
    with open(path, "wb") as f:
        f.write(gzip.compress(cpio_newc(entries), 6))


def extra_entries(args):
    """More files for the initramfs: none."""
    return []


# The emulated system for each kind of program (its ELF machine).
SYSTEMS = {
    40: {"arch": "armhf", "qemu": "qemu-system-arm", "cpu": "cortex-a15", "class": 1},
    183: {"arch": "arm64", "qemu": "qemu-system-aarch64", "cpu": "cortex-a53", "class": 2},
}


def check_program(path):
    """The system for a little-endian ARM or AArch64 ELF program without a
    program interpreter: one that needs nothing from the system it runs on."""
    with open(path, "rb") as f:
        head = f.read(64)
        if len(head) < 64 or head[:4] != b"\x7fELF" or head[5] != 1:
            raise Failure("%s is not a little-endian ELF program" % path)
        machine, = struct.unpack_from("<H", head, 18)
        system = SYSTEMS.get(machine)
        if system is None or system["class"] != head[4]:
            raise Failure("%s is neither a 32-bit ARM nor an AArch64 program (ELF machine %d)" %
                          (path, machine))
        if head[4] == 1:
            phoff, = struct.unpack_from("<I", head, 28)
            phentsize, phnum = struct.unpack_from("<HH", head, 42)
        else:
            phoff, = struct.unpack_from("<Q", head, 32)
            phentsize, phnum = struct.unpack_from("<HH", head, 54)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    for i in range(phnum):
        kind, = struct.unpack_from("<I", table, i * phentsize)
        if kind == 3:  # PT_INTERP
            raise Failure("%s is linked against shared libraries (it names a program "
                          "interpreter): the emulated system holds none" % path)
    return system


class Qmp:
    def __init__(self, path, alive, timeout=10):
        deadline = time.monotonic() + timeout
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if not alive() or time.monotonic() > deadline:
                    raise Failure("qemu's QMP socket did not open within %d s" % timeout)
                time.sleep(0.05)
        self.sock.settimeout(timeout)
        self.buffer = b""
        self._message()  # the greeting
        self.command("qmp_capabilities")

    def _message(self):
        while b"\n" not in self.buffer:
            try:
                chunk = self.sock.recv(65536)
            except OSError as e:
                raise Failure("qemu's QMP socket: %s" % e)
            if not chunk:
                raise Failure("qemu closed its QMP socket")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        try:
            self.sock.sendall(json.dumps(message).encode() + b"\n")
        except OSError as e:
            raise Failure("QMP %s: %s (qemu has ended?)" % (name, e))
        while True:
            reply = self._message()
            if "error" in reply:
                raise Failure("QMP %s: %s" % (name, reply["error"]))
            if "return" in reply:
                return reply["return"]

    def close(self):
        self.sock.close()


class Machine:
    def __init__(self, args, initrd, work, width, height):
        self.work = work
        self.serial = b""
        self.lock = threading.Lock()
        system = args.system
        qemu = shutil.which(system["qemu"])
        if qemu is None:
            raise Failure("%s is not installed (Debian's qemu-system-arm)" % system["qemu"])
        boot = os.path.join(args.work, "kernel-" + system["arch"], "boot")
        kernels = [f for f in os.listdir(boot)
                   if f.startswith("vmlinuz-")]
        if len(kernels) != 1:
            raise Failure("the kernel package holds the kernels %s" % kernels)
        # A socket's path has room for about a hundred bytes: not below the build folder.
        self.socket_dir = tempfile.mkdtemp(prefix="fb-qmp-")
        qmp_path = os.path.join(self.socket_dir, "qmp")
        cmd = [qemu, "-M", "virt", "-cpu", system["cpu"], "-m", "256", "-nic", "none",
               "-display", "none", "-monitor", "none", "-serial", "stdio", "-no-reboot",
               "-global", "virtio-mmio.force-legacy=false",
               "-device", "virtio-gpu-device,xres=%d,yres=%d" % (width, height),
               "-device", "virtio-keyboard-device",
               "-kernel", os.path.join(boot, kernels[0]),
               "-initrd", initrd,
               "-append", "console=ttyAMA0 rdinit=/init panic=-1 quiet",
               "-qmp", "unix:%s,server=on,wait=off" % qmp_path]
        self.log = open(os.path.join(work, "serial.log"), "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.qmp = None
        self.shots = 0
        try:
            self.qmp = Qmp(qmp_path, lambda: self.proc.poll() is None)
        except BaseException:
            self.close()
            raise

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                return
            with self.lock:
                self.serial += chunk
            self.log.write(chunk)
            self.log.flush()

    def elapsed(self):
        return time.monotonic() - self.started

    def serial_text(self):
        with self.lock:
            return self.serial.decode(errors="replace")

    def wait_serial(self, text, what, timeout):
        deadline = time.monotonic() + timeout
        while text not in self.serial_text():
            if self.proc.poll() is not None:
                time.sleep(0.2)  # what the reader still has
                if text in self.serial_text():
                    break
                raise Failure("the machine stopped before %s:\n%s" % (what, self.serial_tail()))
            if time.monotonic() > deadline:
                raise Failure("%s: not seen within %d s:\n%s" % (what, timeout, self.serial_tail()))
            time.sleep(0.05)
        return self.serial_text()

    def serial_tail(self):
        return "\n".join(self.serial_text().splitlines()[-25:])

    def screendump(self):
        self.shots += 1
        path = os.path.join(self.work, "screen%d.ppm" % self.shots)
        self.qmp.command("screendump", filename=path)
        if not os.path.exists(path):
            raise Failure("screendump wrote no %s" % path)
        image = read_ppm(path)
        os.unlink(path)
        return image

    def wait_picture(self, expected, what, timeout):
        """Screen dumps until one equals a picture of `expected`; the last one."""
        deadline = time.monotonic() + timeout
        while True:
            if self.proc.poll() is not None:
                raise Failure("%s: the machine stopped first:\n%s" % (what, self.serial_tail()))
            seen = self.screendump()
            if any(seen.data == e.data and seen.width == e.width for e in expected):
                seen.save_png(os.path.join(self.work, what.replace(" ", "_") + ".png"))
                return seen
            if self.proc.poll() is not None or time.monotonic() > deadline:
                base = os.path.join(self.work, what.replace(" ", "_"))
                seen.save_png(base + "-seen.png")
                expected[0].save_png(base + "-expected.png")
                raise Failure("%s: the emulated display did not show the reference's picture "
                              "within %d s (%s; pictures in %s-*.png); serial console:\n%s" %
                              (what, timeout, describe(seen, expected[0]), base,
                               self.serial_tail()))
            time.sleep(0.1)

    def pictures_until_off(self, timeout):
        """The distinct pictures of the display, read until qemu ends."""
        deadline = time.monotonic() + timeout
        shown = []
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise Failure("power-off: the machine still ran %d s after exit:\n%s" %
                              (timeout, self.serial_tail()))
            try:
                seen = self.screendump()
            except Failure:
                break  # qemu is going
            if not shown or shown[-1].data != seen.data:
                shown.append(seen)
        return shown

    def type(self, strokes):
        for qcode, _, _ in strokes:
            keys = qcode.split("+")
            events = [{"type": "key", "data": {"down": True, "key": {"type": "qcode", "data": k}}}
                      for k in keys]
            events += [{"type": "key", "data": {"down": False, "key": {"type": "qcode", "data": k}}}
                       for k in reversed(keys)]
            self.qmp.command("input-send-event", events=events)
            time.sleep(0.04)

    def wait_off(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("power-off: the machine still ran %d s after the program's status:\n%s"
                          % (timeout, self.serial_tail()))

    def close(self):
        if self.qmp is not None:
            self.qmp.close()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        self.reader.join(5)
        self.log.close()
        shutil.rmtree(self.socket_dir, ignore_errors=True)


# ---------------------------------------------------------------- the run


def with_general(config_text, key, value):
    """The configuration with KEY=VALUE in [GENERAL], replacing one there."""
    lines = config_text.splitlines()
    start = lines.index("[GENERAL]")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
    kept = [l for l in lines[start + 1:end] if not l.startswith(key + "=")]
    while kept and not kept[-1].strip():
        kept.pop()
    lines[start + 1:end] = kept + ["%s=%s" % (key, value), ""]
    return "\n".join(lines) + "\n"


def screen_text(args, picture, config_path):
    """The text rows of a reference picture (halved first when it is doubled)."""
    if picture.width == 2 * harness.WIDTH:
        picture = halved(picture)
    predictor = harness.Predictor(args.source_dir, config_path,
                                  os.path.join(args.source_dir, "data", "background.png"))
    return [harness.glyph_line(row) for row in predictor.read_glyphs(picture)]


def expect_rows(rows, wanted, what):
    """`wanted` rows (each a prefix) appear in order, one after the other, in `rows`."""
    for i in range(len(rows) - len(wanted) + 1):
        if all(rows[i + k].startswith(w) for k, w in enumerate(wanted)):
            return
    raise Failure("the reference's screen does not show %s %r; it reads:\n%s" %
                  (what, wanted, "\n".join(rows)))


def run(args, width, height):
    with open(os.path.join(args.source_dir, "data", "dravilune.ini")) as f:
        shipped = f.read()
    # A portrait display (taller than wide) shows the upright picture turned
    # by rotate=auto; the reference draws it upright.
    portrait = height > width
    upright_width = height if portrait else width
    if upright_width == 320:
        guest_config = reference_config = shipped
    else:
        # On the dummy driver SDL reports no display, where auto means 1: the
        # reference is told the factor the guest's display must lead auto to.
        guest_config = with_general(shipped, "scale", "auto")
        reference_config = with_general(shipped, "scale", str(upright_width // 320))
    if portrait:
        guest_config = with_general(guest_config, "rotate", "auto")

    def as_shown(pictures):
        """The reference's pictures as the guest's display must show them."""
        return [turned(p) for p in pictures] if portrait else pictures
    work = tempfile.mkdtemp(prefix="fb-%dx%d-" % (width, height), dir=args.artifacts)
    config_path = os.path.join(work, "reference.ini")
    with open(config_path, "w") as f:
        f.write(reference_config)
    initrd = os.path.join(work, "initrd.gz")
    if args.kms:
        holder = build_guest_helper(args, "drm_holder", args.system["arch"])
        make_initramfs(args, guest_config, initrd, kms_init(),
                       [regular(HOLDER, read_file(holder), 0o755)])
    else:
        make_initramfs(args, guest_config, initrd)
    print("%dx%d: initramfs of %d kB" % (width, height, os.path.getsize(initrd) // 1024))

    reference = machine = None
    try:
        machine = Machine(args, initrd, work, width, height)
        reference = Reference(args, reference_config, work)

        prompt = reference.settled("the prompt")
        text = screen_text(args, prompt[0], config_path)
        expect_rows(text, ["BusyBox v"], "busybox's banner")
        expect_rows(text, ["Enter 'help'", "", PROMPT], "the prompt")
        machine.wait_serial("fbtest: starting the program", "boot", BOOT_WAIT)
        print("%dx%d: booted at %.1f s: %s" % (
            width, height, machine.elapsed(),
            next(l for l in machine.serial_text().splitlines() if "fbtest: framebuffer" in l)))
        machine.wait_picture(as_shown(prompt), "the prompt", PROMPT_WAIT)
        print("%dx%d: the prompt shown at %.1f s" % (width, height, machine.elapsed()))
        said = "fbtest: while the program runs: "
        serial = machine.wait_serial(said, "the framebuffer's mode", BOOT_WAIT)
        print("%dx%d: the framebuffer while the program runs: %s" %
              (width, height, serial.split(said)[1].splitlines()[0]))
        if args.no_console:
            ended_without_console(machine, width, height)
            return work
        if args.kms:
            booted = next(l for l in serial.splitlines() if "fbtest: framebuffer" in l)
            if "framebuffer none" not in booted or "the connector disabled" not in booted:
                raise Failure("the system without fb emulation booted with %r" % booted)
            if HELD_SAID not in serial:
                raise Failure("while another program held the display: not %r:\n%s" %
                              (HELD_SAID, machine.serial_tail()))
            if KMS_SAID % (width, height) not in serial:
                raise Failure("SDL did not say it took the display by bare KMS (%r):\n%s" %
                              (KMS_SAID % (width, height), machine.serial_tail()))
            if "while the program runs: the connector enabled" not in serial:
                raise Failure("the connector was not driven while the program ran:\n%s" %
                              machine.serial_tail())
        if NO_CONSOLE_SAID in serial:
            raise Failure("SDL found no console terminal on tty1:\n%s" % machine.serial_tail())

        def step(strokes, what, rows=None, wait=ECHO_WAIT):
            """Keys typed on both; the emulated display must come to the
            reference's picture once that has settled (and shows `rows`)."""
            reference.type(strokes)
            machine.type(strokes)
            shots = reference.settled(what)
            if rows is not None:
                expect_rows(screen_text(args, shots[0], config_path), rows, what)
            machine.wait_picture(as_shown(shots), what, wait)
            print("%dx%d: %s shown at %.1f s" % (width, height, what, machine.elapsed()))

        step(key_strokes("echo drawn-on-fb0\r"), "the echo",
             [PROMPT + " echo drawn-on-fb0", "drawn-on-fb0", PROMPT])
        # One line at a time, each once the last is shown: cat reads in the
        # cooked mode the shell hands the terminal back in, and the tty's echo
        # of a key (as ^[[A, ^A) comes before cat -v writes it back.
        step(key_strokes("cat -v\r"), "cat -v started")
        step(UP + key_strokes("\r"), "Up through cat -v", [PROMPT + " cat -v", "^[[A", "^[[A"])
        step(ctrl("a") + key_strokes("\r"), "Ctrl+A through cat -v", ["^[[A", "^A", "^A"])
        step(ctrl("d"), "the prompt after cat", ["^A", "^A", PROMPT])

        # The exit sequence shows its message for a second: the display is
        # read until the machine is off, and the message must be among what
        # it showed. What the shell wrote before it ended, the echo of exit's
        # Return included, is drawn before the message. The reference is
        # typed at first: its shell ends at Return, and the release of the key
        # then waits for the reference's end, a second later, which the
        # emulated display must not be left unread for.
        ending = key_strokes("exit\r")
        reference.type(ending, ending=True)
        machine.type(ending)
        shown = machine.pictures_until_off(EXIT_WAIT + POWEROFF_WAIT)
        status, last = reference.ended(prompt[0].width, prompt[0].height, 16)
        if status != 0:
            raise Failure("the reference ended with status %d:\n%s" % (status,
                                                                      reference.log_tail()))
        expect_rows(screen_text(args, last, config_path),
                    [PROMPT + " exit", "", "Syncing SD card, don't power off...done."],
                    "the exit message")
        last_shown = as_shown([last])[0]
        if not any(p.data == last_shown.data for p in shown):
            base = os.path.join(work, "the_exit_message")
            last_shown.save_png(base + "-expected.png")
            for i, p in enumerate(shown):
                p.save_png("%s-seen%d.png" % (base, i))
            raise Failure("the exit message: none of the %d pictures the emulated display "
                          "showed until power-off is the reference's (pictures in %s-*.png)" %
                          (len(shown), base))
        print("%dx%d: the exit message shown, %d pictures until power-off" %
              (width, height, len(shown)))
        serial = machine.wait_serial("fbtest: left running:", "the program's status", EXIT_WAIT)
        status_line = next(l for l in serial.splitlines() if "fbtest: status" in l)
        if status_line.strip() != "fbtest: status 0":
            raise Failure("the program ended with %r" % status_line)
        left = next(l for l in serial.splitlines() if "fbtest: left running:" in l)
        if left.strip() != "fbtest: left running:":
            raise Failure("processes were left running after the program: %r" % left)
        if args.kms and "after the program: the connector disabled" not in serial:
            raise Failure("the CRTC was not restored (off, as before the program):\n%s" %
                          machine.serial_tail())
        machine.wait_off(POWEROFF_WAIT)
        print("%dx%d: status 0, nothing left running, powered off at %.1f s" %
              (width, height, machine.elapsed()))
    finally:
        if reference is not None:
            reference.close()
        if machine is not None:
            machine.close()
    return work


def ended_without_console(machine, width, height):
    """Without a console: SDL said so; a key makes /init end the program."""
    serial = machine.serial_text()
    if NO_CONSOLE_SAID not in serial:
        raise Failure("SDL did not say it goes without the console's keyboard:\n%s" %
                      machine.serial_tail())
    print("%dx%d: SDL said: %s" % (width, height, next(
        l for l in serial.splitlines() if NO_CONSOLE_SAID in l).strip()))
    machine.type(key_strokes("q"))
    serial = machine.wait_serial("fbtest: left running:", "the program's status", EXIT_WAIT)
    status_line = next(l for l in serial.splitlines() if "fbtest: status" in l)
    if status_line.strip() != "fbtest: status 0":
        raise Failure("the program ended with %r after SIGTERM" % status_line)
    left = next(l for l in serial.splitlines() if "fbtest: left running:" in l)
    if left.strip() != "fbtest: left running:":
        raise Failure("processes were left running after the program: %r" % left)
    machine.wait_off(POWEROFF_WAIT)
    print("%dx%d: status 0 after SIGTERM, nothing left running, powered off at %.1f s" %
          (width, height, machine.elapsed()))


def read_psf(path):
    """The glyphs of a PSF1 or PSF2 file with its Unicode table, read apart
    from the program's loader (tests/e2e/psf_font.py)."""
    try:
        return psf_font.read_psf(path)
    except psf_font.PsfError as e:
        raise Failure(str(e))


psf_text = psf_font.psf_text


# The keys for the characters key_strokes has none for, with Shift, for the
# emulated keyboard alone.
SHIFTED = {">": "shift+dot", ":": "shift+semicolon"}


def typed(text):
    """A text as strokes for Machine.type."""
    return [(SHIFTED[ch], 0, 0) if ch in SHIFTED else key_strokes(ch)[0] for ch in text]


# font=auto on the panels of the fonts boots: Terminus 8x16, the largest
# shipped size that gives at least 80 columns on both.
FONT_FILE = "Uni2-Terminus16.psf"
FONT_DISPLAYS = ["640x480", "720x720"]
# The on-screen keyboard: the classic layout's three rows of the 6x10 font,
# blown up by the largest whole number the classic 320x240 goes into the
# panel; the text's rows fill the panel above it.
KEYBOARD_ROWS, KEYBOARD_CELL_HEIGHT = 3, 10
CLASSIC_WIDTH, CLASSIC_HEIGHT = 320, 240


def font_grid(width, height, cell_width, cell_height):
    """(rows, columns) the shell must be told on a width x height panel in a
    font of cell_width x cell_height, the keyboard shown below the text."""
    scale = max(1, min(width // CLASSIC_WIDTH, height // CLASSIC_HEIGHT))
    keyboard = KEYBOARD_ROWS * KEYBOARD_CELL_HEIGHT * scale
    return (height - keyboard) // cell_height, width // cell_width


def run_fonts(args, width, height):
    """The bundle as it ships, its fonts/ beside the program, on a width x
    height panel: font=auto picks Terminus 8x16, the shell's stty size says
    the rows above the keyboard and the columns of the panel, and a typed echo
    and vi's whole screen read back from the display in that file's own
    glyphs."""
    bundle = os.path.dirname(os.path.abspath(args.program))
    with open(os.path.join(bundle, "dravilune.ini")) as f:
        config = f.read()
    extra = [(FOLDER + "/fonts", stat.S_IFDIR | 0o755, b"", (0, 0))]
    for name in sorted(os.listdir(os.path.join(bundle, "fonts"))):
        extra.append(regular(FOLDER + "/fonts/" + name,
                             read_file(os.path.join(bundle, "fonts", name))))
    font = read_psf(os.path.join(bundle, "fonts", FONT_FILE))
    rows, cols = font_grid(width, height, font.width, font.height)
    where = "the bundle's fonts at %dx%d" % (width, height)
    work = tempfile.mkdtemp(prefix="fb-fonts-%dx%d-" % (width, height), dir=args.artifacts)
    initrd = os.path.join(work, "initrd.gz")
    make_initramfs(args, config, initrd, extra=extra)
    machine = None
    try:
        machine = Machine(args, initrd, work, width, height)
        machine.wait_serial("fbtest: starting the program", "boot", BOOT_WAIT)

        def shown(wanted, what, timeout, whole=False):
            """Screen dumps until the rows `wanted` show one after the other
            (each a prefix), or with `whole` are the text area's rows."""
            deadline = time.monotonic() + timeout
            while True:
                seen = machine.screendump()
                read = psf_text(seen, font, rows if whole else None)
                if read == wanted if whole else any(
                        all(read[i + k].startswith(w) for k, w in enumerate(wanted))
                        for i in range(len(read) - len(wanted) + 1)):
                    return seen
                if time.monotonic() > deadline:
                    seen.save_png(os.path.join(work, what.replace(" ", "_") + ".png"))
                    raise Failure("%s: no %s %r on the display within %d s; it reads:\n%s" %
                                  (where, what, wanted, timeout, "\n".join(read)))
                time.sleep(0.2)

        shown([PROMPT], "prompt", PROMPT_WAIT)
        print("%s: the prompt in Terminus 8x16 at %.1f s" % (where, machine.elapsed()))
        machine.type(key_strokes("stty size; echo typed-in-terminus\r"))
        stty_size = "%d %d" % (rows, cols)
        seen = shown([PROMPT + " stty size; echo typed-in-terminus", stty_size,
                      "typed-in-terminus", PROMPT], "stty size and echo", ECHO_WAIT)
        picture = os.path.join(args.artifacts, "fonts-%dx%d-%s.png" %
                               (width, height, args.system["arch"]))
        seen.save_png(picture)
        print("%s: stty size %s, the echo read in the PSF's glyphs at %.1f s (%s)" %
              (where, stty_size, machine.elapsed(), picture))
        # busybox's vi on the whole screen, every cell of it: a line longer
        # than the columns is cut at the last (busybox's vi does not wrap),
        # the rows below the file are vi's tildes down to its status line, the
        # last row above the keyboard.
        machine.type(typed("seq -s 0 1 45 >v; seq 3 >>v; vi v\r"))
        long_line = "0".join(str(i) for i in range(1, 46))
        if len(long_line) <= cols:
            raise Failure("%s: vi's long line of %d characters fits the %d columns" %
                          (where, len(long_line), cols))
        wanted = [long_line[:cols], "1", "2", "3"] + ["~"] * (rows - 5) + [VI_STATUS]
        shown(wanted, "vi's screen", ECHO_WAIT, whole=True)
        print("%s: vi's %dx%d screen read cell by cell at %.1f s" %
              (where, cols, rows, machine.elapsed()))
        machine.type(typed(":q\r"))
        # vi's screen held no prompt: one shows when the shell is back.
        shown([PROMPT], "the prompt after vi", ECHO_WAIT)
        machine.type(key_strokes("exit\r"))
        serial = machine.wait_serial("fbtest: left running:", "the program's status", EXIT_WAIT)
        status_line = next(l for l in serial.splitlines() if "fbtest: status" in l)
        if status_line.strip() != "fbtest: status 0":
            raise Failure("%s: the program ended with %r" % (where, status_line))
        machine.wait_off(POWEROFF_WAIT)
    finally:
        if machine is not None:
            machine.close()
    return work


# busybox vi's last line for the file of that boot: its name, the line of
# the cursor of the file's 4, the share of the file above the screen's end.
VI_STATUS = "- v 1/4 25%"


# A firmware's layout: busybox without /bin/ash, no /etc/passwd, and the
# program started by its path from another folder, without an argument and
# with HOME empty.
BARE_CHANGES = [
    ("/bin/busybox --install -s /bin\n", "/bin/busybox --install -s /bin\nrm /bin/ash\n"),
    ("cd @FOLDER@\n", "cd /\n"),
    ("SDL_VIDEODRIVER=fbcon ./dravilune dravilune.ini",
     "HOME= SDL_VIDEODRIVER=fbcon @FOLDER@/dravilune"),
]


def run_bare(args):
    """On that layout the shell is /bin/sh and the first run copies the shipped
    configuration (found where the program was built to look for it) under the
    program's own folder; the copy's scale=2 wants 640x480. Its prompt shows,
    and exit ends the program with status 0."""
    init = INIT.replace("@START@", START_ON_CONSOLE)
    for before, after in BARE_CHANGES:
        if before not in init:
            raise Failure("the bare firmware's /init: %r is not in INIT" % before)
        init = init.replace(before, after)
    with open(args.program, "rb") as f:
        found = re.search(rb"(/[\x21-\x7e]*/share/dravilune)\0", f.read())
    if not found:
        raise Failure("no shipped folder named in %s" % args.program)
    shipped = found.group(1).decode()
    with open(os.path.join(args.source_dir, "data", "dravilune.ini")) as f:
        config = f.read()
    with open(os.path.join(args.source_dir, "data", "background.png"), "rb") as f:
        picture = f.read()
    parts = shipped.strip("/").split("/")
    extra = [("/" + "/".join(parts[:i]), stat.S_IFDIR | 0o755, b"", (0, 0))
             for i in range(1, len(parts) + 1)]
    extra += [(shipped + "/dravilune.ini", stat.S_IFREG | 0o644, config.encode(), (0, 0)),
              (shipped + "/background.png", stat.S_IFREG | 0o644, picture, (0, 0))]
    work = tempfile.mkdtemp(prefix="fb-bare-", dir=args.artifacts)
    config_path = os.path.join(work, "shipped.ini")
    with open(config_path, "w") as f:
        f.write(config)
    initrd = os.path.join(work, "initrd.gz")
    make_initramfs(args, config, initrd, init, extra)
    copied = FOLDER + "/.config/dravilune"
    machine = None
    try:
        machine = Machine(args, initrd, work, 640, 480)
        machine.wait_serial("fbtest: starting the program", "boot", BOOT_WAIT)
        machine.wait_serial("First run: the configuration copied to %s/dravilune.ini" % copied,
                            "the first run's copy under the program's folder", PROMPT_WAIT)
        machine.wait_serial("The shell is /bin/sh (/bin/ash: No such file or directory)",
                            "/bin/sh named as the shell", PROMPT_WAIT)
        deadline = time.monotonic() + PROMPT_WAIT
        while True:
            seen = machine.screendump()
            rows = screen_text(args, seen, config_path) if seen.width == 640 else []
            if any(r.startswith(copied + " #") for r in rows):
                break
            if time.monotonic() > deadline:
                seen.save_png(os.path.join(work, "bare-seen.png"))
                raise Failure("the bare firmware: no prompt in %s on the display within %d s; "
                              "it reads:\n%s" % (copied, PROMPT_WAIT, "\n".join(rows)))
            time.sleep(0.2)
        print("bare firmware: /bin/sh started, the first run's copy in %s, its prompt shown at "
              "%.1f s" % (copied, machine.elapsed()))
        machine.type(key_strokes("exit\r"))
        serial = machine.wait_serial("fbtest: left running:", "the program's status", EXIT_WAIT)
        status_line = next(l for l in serial.splitlines() if "fbtest: status" in l)
        if status_line.strip() != "fbtest: status 0":
            raise Failure("the bare firmware: the program ended with %r" % status_line)
        machine.wait_off(POWEROFF_WAIT)
        print("bare firmware: status 0, powered off at %.1f s" % machine.elapsed())
    finally:
        if machine is not None:
            machine.close()
    return work


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the self-contained ARM program")
    parser.add_argument("--reference", required=True, help="fb_reference, built natively")
    parser.add_argument("--library-path", default="",
                        help="LD_LIBRARY_PATH for the reference (the classic SDL's folder)")
    parser.add_argument("--display", action="append",
                        choices=["320x240", "640x480", "240x320", "480x640"],
                        help="the emulated display (default: all four); a portrait one with "
                             "rotate=auto")
    parser.add_argument("--source-dir", default=ROOT)
    parser.add_argument("--work", default=os.path.join(ROOT, "build-fb"),
                        help="where the packages are fetched and the runs kept")
    parser.add_argument("--artifacts", default=None,
                        help="where each run keeps its files (default: WORK/runs)")
    parser.add_argument("--no-console", action="store_true",
                        help="start the program with no controlling terminal and no console")
    parser.add_argument("--kms", action="store_true",
                        help="boot without the kernel's fb emulation: the program draws "
                             "through bare KMS, started as from a menu")
    parser.add_argument("--keep", action="store_true",
                        help="keep a passed run's files and pictures too")
    parser.add_argument("--no-bare", action="store_true",
                        help="leave out the boot of a firmware without /bin/ash and HOME")
    parser.add_argument("--fonts", action="store_true",
                        help="also boot the bundle as it ships, with the fonts beside the "
                             "program, at 640x480 and 720x720")
    parser.add_argument("--fonts-display", action="append", choices=FONT_DISPLAYS,
                        help="with --fonts, only on this display (may be given again)")
    args = parser.parse_args()
    args.artifacts = args.artifacts or os.path.join(args.work, "runs")
    if args.kms and args.no_console:
        parser.error("--kms starts the program without a console already")
    os.makedirs(args.artifacts, exist_ok=True)
    try:
        if not os.path.isfile(args.program):
            raise Failure("no program at %s" % args.program)
        args.system = check_program(args.program)
        try:
            fetched = subprocess.run([os.path.join(HERE, "fetch.sh"), args.work,
                                      args.system["arch"]], timeout=1800)
        except subprocess.TimeoutExpired:
            raise Failure("fetch.sh did not end within 1800 s")
        if fetched.returncode != 0:
            raise Failure("the kernel and busybox packages could not be had (see above)")
        for display in args.display or ["320x240", "640x480", "240x320", "480x640"]:
            width, height = (int(v) for v in display.split("x"))
            started = time.monotonic()
            work = run(args, width, height)
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
            print("%s: passed in %.1f s" % (display, time.monotonic() - started))
        for display in (args.fonts_display or FONT_DISPLAYS) if args.fonts else ():
            width, height = (int(v) for v in display.split("x"))
            started = time.monotonic()
            work = run_fonts(args, width, height)
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
            print("%s with the bundle's fonts: passed in %.1f s" %
                  (display, time.monotonic() - started))
        if not args.no_bare:
            started = time.monotonic()
            work = run_bare(args)
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
            print("bare firmware: passed in %.1f s" % (time.monotonic() - started))
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
