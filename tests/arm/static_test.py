#!/usr/bin/env python3
"""The self-contained ARM programs (packaging/make_static.sh), one by one.

Each must be one statically linked file: no INTERP, no NEEDED, and `file` says
so. Each is then started under qemu-arm or qemu-aarch64 with no -L and no
sysroot, in a folder that holds nothing but the program, its configuration and
its picture, on SDL's dummy driver: it must reach its shell's prompt with no
file but itself mapped into the emulated address space. As root, `echo` and
`exit` are typed into the shell's terminal (TIOCSTI): the echo's file must
appear and the program end with status 0; otherwise the shell is ended and the
status 0 is still required.

Then a font file compressed with gzip, as Debian ships its console fonts:
each program must read it through the zlib linked into it, its 8x16 cells
giving the shell 80 columns and 26 rows at scale=2, and say nothing of the
file.

Then the first run with HOME unset: the static C library's getpwuid would need
its shared modules, so the program reads the user's home from /etc/passwd
itself. qemu's -L gives it an /etc/passwd, an /etc/nsswitch.conf that names a
source of a shared module (compat), and the shipped folder of a tree of the
test's; the configuration must be copied into that home. Only under
qemu-arm: under qemu-aarch64 (7.2) the program did not see the shipped folder
of the -L tree.

--cpu CPU runs the ARM programs on qemu-arm's CPU (ti925t: the GP2X's ARMv4T),
which stops at any instruction that core lacks. --strace FILE logs the
session's system calls (qemu's -d strace) into FILE.

    tests/arm/static_test.py [--cpu CPU] [--strace FILE] [PROGRAM...]
    (default: the three static programs)
"""
import argparse
import fcntl
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "packaging"))
from install_test import Failure, read_syscall_number, run, shell_waiting  # noqa: E402

PROMPT_WAIT = 60.0  # seconds for the prompt under emulation
END_WAIT = 15.0  # seconds for the exit sequence once the shell has ended
DEFAULT = ["build-arm/static/program/dravilune", "build-armhf/static/program/dravilune",
           "build-arm64/static/program/dravilune"]

# qemu-aarch64 keeps the guest below 4 GiB (-R), so that its mappings can be
# told from qemu's own; qemu-arm does so by itself.
EMULATORS = {"ARM": ["qemu-arm"], "AArch64": ["qemu-aarch64", "-R", "0x100000000"]}


def check_file(program):
    header = run(["readelf", "-h", program], 60, "readelf -h").stdout
    machine = next((l.split(":", 1)[1].strip() for l in header.splitlines()
                    if l.strip().startswith("Machine:")), "")
    if machine not in EMULATORS:
        raise Failure("%s is not an ARM program (machine: %s)" % (program, machine))
    dynamic = run(["readelf", "-d", program], 60, "readelf -d").stdout
    needed = [l.strip() for l in dynamic.splitlines() if "(NEEDED)" in l]
    if needed:
        raise Failure("%s needs shared libraries:\n%s" % (program, "\n".join(needed)))
    segments = run(["readelf", "-l", program], 60, "readelf -l").stdout
    if "INTERP" in segments:
        raise Failure("%s asks for a program loader" % program)
    described = run(["file", "-b", program], 60, "file").stdout.strip()
    if "statically linked" not in described:
        raise Failure("file does not call %s statically linked: %s" % (program, described))
    return machine


def guest_files(pid):
    """The files mapped below 4 GiB in the emulator: the guest's."""
    files = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            fields = line.split(None, 5)
            start, end = fields[0].split("-")
            if len(fields) == 6 and len(start) <= 8 and len(end) <= 8:
                files.add(fields[5].strip())
    return files


def type_into(shell, text):
    """Puts the text into the input of the shell's terminal, as if typed."""
    with open(os.readlink("/proc/%d/fd/0" % shell), "wb", buffering=0) as tty:
        for byte in text.encode():
            fcntl.ioctl(tty, termios.TIOCSTI, bytes([byte]))


def emulator(machine, strace=None):
    """The emulator's command line for the machine, on the CPU asked for."""
    command = list(EMULATORS[machine])
    if machine == "ARM" and CPU:
        command += ["-cpu", CPU]
    if strace:
        command += ["-d", "strace", "-D", strace]
    return command


CPU = None


def start_to_prompt(program, machine, folder, strace=None):
    for name in ("dravilune.ini", "background.png"):
        shutil.copy(os.path.join(ROOT, "data", name), folder)
    shutil.copy(program, os.path.join(folder, "dravilune"))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("SDL_", "QEMU_", "LD_")) and k != "DISPLAY"}
    env["SDL_VIDEODRIVER"] = "dummy"
    log = open(os.path.join(folder, "..", "out.log"), "wb")
    proc = subprocess.Popen(emulator(machine, strace) + ["./dravilune", "dravilune.ini"], cwd=folder,
                            env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT)
    log.close()
    read_nr = read_syscall_number()
    deadline = time.monotonic() + PROMPT_WAIT
    shell = None
    while shell is None:
        if proc.poll() is not None:
            raise Failure("ended with status %d before its prompt:\n%s"
                          % (proc.returncode, printed(folder)))
        if time.monotonic() > deadline:
            proc.kill()
            proc.wait(timeout=END_WAIT)
            raise Failure("its shell did not wait at its prompt within %.0f s:\n%s"
                          % (PROMPT_WAIT, printed(folder)))
        time.sleep(0.1)
        shell = shell_waiting(proc.pid, read_nr)
    return proc, shell


def printed(folder):
    with open(os.path.join(folder, "..", "out.log"), "rb") as f:
        return f.read().decode("latin-1")[-2000:]


def check_run(program, machine, strace=None):
    scratch = tempfile.mkdtemp(prefix="dravilune-static-")
    folder = os.path.join(scratch, "card")
    os.mkdir(folder)
    try:
        proc, shell = start_to_prompt(program, machine, folder, strace)
        try:
            mapped = guest_files(proc.pid)
            if mapped != {os.path.join(folder, "dravilune")}:
                raise Failure("the emulated program mapped more than itself: %s" % sorted(mapped))
            typed = os.geteuid() == 0
            if typed:
                type_into(shell, "echo typed >echoed; exit\n")
            else:
                os.kill(shell, signal.SIGKILL)
            try:
                status = proc.wait(timeout=END_WAIT)
            except subprocess.TimeoutExpired:
                raise Failure("did not end within %.0f s of its shell's end:\n%s"
                              % (END_WAIT, printed(folder)))
            if status != 0:
                raise Failure("ended with status %d:\n%s" % (status, printed(folder)))
            if typed:
                echoed = os.path.join(folder, "echoed")
                if not os.path.exists(echoed) or open(echoed).read() != "typed\n":
                    raise Failure("the typed echo left no file \"typed\" in its folder:\n%s"
                                  % printed(folder))
                return "typed echo and exit, status 0"
            return "not root, nothing typed: the shell ended, status 0"
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(timeout=END_WAIT)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# A PSF2 font of one 8x16 glyph, "A" in its Unicode table, and a
# configuration that names it compressed: at scale 2 its cells make the
# shell's terminal 80 columns by 26 rows above the keyboard.
GZIP_FONT = (struct.pack("<8I", 0x864AB572, 0, 32, 1, 1, 16, 16, 8) + b"\x18" * 16 + b"A\xff")
GZIP_FONT_CONFIG = ("[GENERAL]\nemulation=linux\nscale=2\nfont=terminal.psf.gz\n"
                    "[SECTIONS]\ncount=1\n[SECTION1]\nrows=3\ncols=1\nkey=21,6,a,a,a,a,a,a\n")
GZIP_FONT_SIZE = "26 80"


def check_gzip_font(program, machine):
    scratch = tempfile.mkdtemp(prefix="dravilune-gzip-")
    try:
        shutil.copy(program, os.path.join(scratch, "dravilune"))
        with open(os.path.join(scratch, "terminal.psf.gz"), "wb") as f:
            f.write(gzip.compress(GZIP_FONT))
        with open(os.path.join(scratch, "dravilune.ini"), "w") as f:
            f.write(GZIP_FONT_CONFIG)
        env = {"SDL_VIDEODRIVER": "dummy", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": scratch}
        try:
            done = subprocess.run(emulator(machine) + ["./dravilune", "dravilune.ini", "-e", "sh",
                                                       "-c", "stty size >size.txt"],
                                  cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=PROMPT_WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("with a gzip-compressed font: did not end within %.0f s" % PROMPT_WAIT)
        said = done.stdout.decode("latin-1")
        size_path = os.path.join(scratch, "size.txt")
        size = open(size_path).read().strip() if os.path.exists(size_path) else "nothing"
        if done.returncode != 0 or size != GZIP_FONT_SIZE or "terminal.psf.gz" in said:
            raise Failure("with a gzip-compressed font: status %d, stty size %r (not %r):\n%s"
                          % (done.returncode, size, GZIP_FONT_SIZE, said[-2000:]))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check_first_run(program, machine):
    with open(program, "rb") as f:
        found = re.search(rb"(/[\x21-\x7e]*/share/dravilune)\0", f.read())
    if not found:
        raise Failure("no shipped folder named in %s" % program)
    shipped = found.group(1).decode()
    scratch = tempfile.mkdtemp(prefix="dravilune-first-")
    try:
        tree, home, folder = (os.path.join(scratch, n) for n in ("tree", "home", "cwd"))
        os.makedirs(os.path.join(tree, "etc"))
        os.makedirs(tree + shipped)
        os.mkdir(home)
        os.mkdir(folder)
        with open(os.path.join(tree, "etc", "passwd"), "w") as f:
            f.write("user:x:%d:%d::%s:/bin/sh\n" % (os.getuid(), os.getgid(), home))
        # As on many systems: a source the static library has no module of.
        with open(os.path.join(tree, "etc", "nsswitch.conf"), "w") as f:
            f.write("passwd: compat\n")
        for name in ("dravilune.ini", "background.png"):
            shutil.copy(os.path.join(ROOT, "data", name), tree + shipped)
        env = {"SDL_VIDEODRIVER": "dummy", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        log_path = os.path.join(scratch, "out.log")
        with open(log_path, "wb") as log:
            proc = subprocess.Popen(emulator(machine) + ["-L", tree, os.path.abspath(program)],
                                    cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
        copy = os.path.join(home, ".config", "dravilune", "dravilune.ini")
        deadline = time.monotonic() + PROMPT_WAIT
        try:
            while not os.path.exists(copy):
                if proc.poll() is not None or time.monotonic() > deadline:
                    with open(log_path, "rb") as f:
                        raise Failure("with HOME unset, no configuration was copied into the "
                                      "home of /etc/passwd:\n%s" % f.read().decode("latin-1"))
                time.sleep(0.1)
        finally:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=END_WAIT)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout=END_WAIT)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    global CPU
    parser = argparse.ArgumentParser(description="The self-contained ARM programs under qemu.")
    parser.add_argument("--cpu", help="qemu-arm's CPU for the ARM programs")
    parser.add_argument("--strace", help="a file for the session's system calls (one program)")
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    CPU = args.cpu
    programs = args.programs or [os.path.join(ROOT, p) for p in DEFAULT]
    if args.strace and len(programs) != 1:
        parser.error("--strace logs the calls of one program")
    failed = []
    for program in programs:
        try:
            machine = check_file(program)
            how = check_run(program, machine, args.strace)
            check_gzip_font(program, machine)
            how += "; a gzip-compressed font read"
            if machine == "ARM":
                check_first_run(program, machine)
                how += "; the first run's home from /etc/passwd"
            print("PASS %s: statically linked, its prompt under %s with no sysroot; %s"
                  % (os.path.relpath(program, ROOT), " ".join(emulator(machine)), how))
        except (Failure, OSError) as e:
            print("FAIL %s: %s" % (os.path.relpath(program, ROOT), e))
            failed.append(program)
    if failed:
        sys.exit("FAIL static programs: %d of %d" % (len(failed), len(programs)))


if __name__ == "__main__":
    main()
