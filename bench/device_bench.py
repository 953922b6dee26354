#!/usr/bin/env python3
"""What showing text costs on the device's own processor, in instructions per byte.

A whole ARM Linux system is emulated as the framebuffer test boots it
(tests/system/fb_test.py: qemu-system-arm -M virt, Debian's armmp kernel,
busybox, a virtio GPU as /dev/fb0 at 320x240), with `-icount shift=0,sleep=off`:
each guest instruction takes one nanosecond of the guest's clock, so the
guest's time of a run counts its instructions, whatever the host's load.

In the guest a file of ordinary text lines (up to 79 characters a line) is
copied by the bench's own cat (bench/device/probe.c: the copy timed on the
boot clock, /proc/uptime's, read in nanoseconds) into
  - /dev/null;
  - a pseudo-terminal whose master is read and thrown away
    (bench/device/pty_floor.c): the floor of any terminal;
  - the kernel's own console on the same framebuffer (/dev/tty1);
  - the program (the static armhf program, the shipped configuration with
    its picture) in the built-in mode with frame_ms=16 and frame_ms=0, and in
    the console emulation with frame_ms=16 and frame_ms=0; there the time runs
    until the program has read every byte and waits for more, all drawn;
  - in a second system booted beside the first with its virtio GPU at
    640x480, the program with its bundle's configuration as it ships
    (font=auto, the bundle's fonts/ beside it: Terminus 8x16 at the panel's
    own pixels, 80x26 above the keyboard), when the program is a bundle's.
It prints each case in instructions per byte and as a multiple of the floor,
and the 640x480 case as a multiple of the console's at 320x240 as shipped.
The slow cases (the kernel's console, the built-in mode without frame_ms)
copy a smaller part of the file, cut at a line's end.

The GP2X program (build-bundles/dravilune-gp2x/dravilune: ARMv4T, the old
ABI's system calls, which the armmp kernel does not take) runs under qemu-arm
-cpu ti925t instead, in the same four configurations, on SDL's dummy display,
the text shown by the host's own cat through the pty. qemu's instruction-
counting plugin (bench/device/count_plugin.sh) counts the program's own
instructions only: no kernel, no pty, no cat, and no conversion of the
picture (the GP2X's panel takes the program's 16 bits as they are). The
armhf program is counted the same way on qemu-arm's cortex-a15, beside it. Each case
runs on the text and on a quarter of it, and the difference of the two counts
over the difference of the two lengths is its figure per byte, the start and
the end left out. The frames follow the host's clock there, so those figures
move by a few percent from run to run.

Usage: device_bench.py [--program ARMHF_PROGRAM] [--gp2x GP2X_PROGRAM|none] [--kib N]
                       [--only CASE]... [--keep] [--work DIR]
The kernel and busybox are fetched once into --work (tests/system/fetch.sh);
the two C programs are cross-built there with arm-linux-gnueabihf-gcc, and
the counting plugin built there from Debian's qemu source.
It measures and never fails on a figure; it fails when it cannot measure.
"""

import argparse
import concurrent.futures
import gzip
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "system"))
import fb_test  # noqa: E402

FOLDER = fb_test.FOLDER
CROSS_CC = "arm-linux-gnueabihf-gcc"
TOOLS = {"probe": ([], "probe.c"), "pty_floor": (["-lutil"], "pty_floor.c")}

# name, what it is, the share of the file it copies, how it runs in the guest
# (PROBE stands for the probe and its result file, FILE for the text, PROGRAM
# for the program, run on the text with the probe on /dev/tty1, PROGRAM_GRID
# for the program whose shell says its stty size first).
CASES = [
    ("null", "cat FILE > /dev/null", 1, "PROBE FILE </dev/null >/dev/null"),
    ("floor", "a pty whose master is read and thrown away", 1,
     "./pty_floor PROBE_DRAIN FILE </dev/null >/dev/console 2>&1"),
    ("kernel", "the kernel's console (cat FILE > /dev/tty1)", 16,
     "PROBE FILE </dev/null >/dev/tty1"),
    ("builtin16", "ours, built-in interpreter, frame_ms=16", 1, "PROGRAM builtin16.ini"),
    ("builtin0", "ours, built-in interpreter, frame_ms=0", 64, "PROGRAM builtin0.ini"),
    ("console16", "ours, console emulation, frame_ms=16 (as shipped)", 1,
     "PROGRAM console16.ini"),
    ("console0", "ours, console emulation, frame_ms=0", 1, "PROGRAM console0.ini"),
    ("bundle640", "ours, the bundle as it ships at 640x480 (font=auto: Terminus 8x16)", 1,
     "PROGRAM_GRID bundle.ini"),
]
# The display of each system booted, and the cases it runs: the 640x480 one's
# from the program's bundle folder (its configuration and fonts/).
DISPLAYS = {"320x240": [c[0] for c in CASES if c[0] != "bundle640"], "640x480": ["bundle640"]}
# The case the 640x480 one is set against.
BUNDLE_AGAINST = "console16"
# The shell's grid there: Terminus 8x16 (font=auto) above the keyboard.
BUNDLE_GRID = "%d %d" % fb_test.font_grid(640, 480, 8, 16)

INIT = fb_test.SYSTEM_UP.replace("@TAG@", "devbench") + r"""cd @FOLDER@
echo "devbench: booted"
@CASES@
echo "devbench: done"
sync
poweroff -f
"""

CASE = """rm -f /tmp/result
echo "devbench: start @NAME@"
@RUN@
echo "devbench: result @NAME@ $(cat /tmp/result 2>/dev/null)"
[ -f /tmp/grid ] && echo "devbench: grid @NAME@ $(cat /tmp/grid)" && rm /tmp/grid
"""


class Failure(Exception):
    pass


def text_lines(size, seed=32):
    """About `size` bytes of ordinary text: words in lines of up to 79 characters,
    now and then an empty line."""
    rng = random.Random(seed)
    words = ("the of and to in is that for it as was with be by on not he this are or his "
             "from at which but have an they you were her she there been one all we their "
             "has would when if so no will what can more out about time into only other "
             "terminal display handheld pseudo framebuffer configuration keyboard output "
             "interpreter emulation instruction processor benchmark picture").split()
    out = []
    total = 0
    while total < size:
        if rng.random() < 0.08:
            line = ""
        else:
            target = rng.randint(8, 79)
            line = rng.choice(words)
            while True:
                word = rng.choice(words)
                if len(line) + 1 + len(word) > target:
                    break
                line += " " + word
            if rng.random() < 0.5:
                line = line[0].upper() + line[1:] + "."
        out.append(line + "\n")
        total += len(line) + 1
    return "".join(out).encode()


def prefix_lines(data, size):
    """The lines of data that fit in `size` bytes."""
    cut = data.rfind(b"\n", 0, size)
    return data[:cut + 1] if cut >= 0 else data[:size]


def cross_build(work):
    """The probe and the pty floor, static for armhf, built again when their source changes."""
    if shutil.which(CROSS_CC) is None:
        raise Failure("%s is not installed (tools/install_deps.sh installs the cross compilers)"
                      % CROSS_CC)
    built = {}
    for name, (libs, source) in TOOLS.items():
        src = os.path.join(HERE, "device", source)
        out = os.path.join(work, name)
        if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(src):
            cmd = [CROSS_CC, "-O2", "-Wall", "-Wextra", "-Werror", "-static", "-o", out, src] + libs
            done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=300)
            if done.returncode != 0:
                raise Failure("%s failed:\n%s" % (" ".join(cmd), done.stdout.decode()))
        built[name] = out
    return built


def configs(shipped):
    """The configurations of the program's cases, from the shipped one."""
    builtin = "\n".join(l for l in shipped.splitlines() if not l.startswith("emulation=")) + "\n"
    return {
        "builtin16.ini": fb_test.with_general(builtin, "frame_ms", "16"),
        "builtin0.ini": fb_test.with_general(builtin, "frame_ms", "0"),
        "console16.ini": fb_test.with_general(shipped, "frame_ms", "16"),
        "console0.ini": fb_test.with_general(shipped, "frame_ms", "0"),
    }


def user_counts(args, program, cpu, texts, cases, work):
    """Each case's (bytes, instructions) of PROGRAM under qemu-arm -cpu CPU, between
    the text and a quarter of it."""
    plugin = subprocess.run([os.path.join(HERE, "device", "count_plugin.sh"), args.work],
                            stdout=subprocess.PIPE, timeout=1800)
    if plugin.returncode != 0:
        raise Failure("qemu's counting plugin could not be had (see above)")
    plugin = plugin.stdout.decode().strip()
    qemu, cat = shutil.which("qemu-arm"), shutil.which("cat")
    if qemu is None:
        raise Failure("qemu-arm is not installed (Debian's qemu-user)")
    folder = os.path.join(work, "user-" + cpu)
    os.makedirs(folder)
    shutil.copy(program, os.path.join(folder, "dravilune"))
    shutil.copy(os.path.join(args.source_dir, "data", "background.png"), folder)
    with open(os.path.join(args.source_dir, "data", "dravilune.ini")) as f:
        for name, text in configs(f.read()).items():
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
    env = {"SDL_VIDEODRIVER": "dummy", "HOME": folder, "PATH": os.environ.get("PATH", "")}
    found = {}
    for name, _, share, _ in cases:
        counted = []
        for part, data in (("whole", texts[share]), ("quarter", prefix_lines(texts[share],
                                                                              len(texts[share]) // 4))):
            text = os.path.join(folder, "text-%s-%s" % (name, part))
            with open(text, "wb") as f:
                f.write(data)
            log = os.path.join(folder, "count-%s-%s" % (name, part))
            cmd = [qemu, "-cpu", cpu, "-plugin", plugin + ",inline=on", "-d", "plugin",
                   "-D", log, "./dravilune", "%s.ini" % name, "-e", cat, text]
            done = subprocess.run(cmd, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
            with open(log, errors="replace") as f:
                m = re.search(r"^insns: (\d+)$", f.read(), re.M)
            if done.returncode != 0 or not m:
                raise Failure("%s on %s (%s) ended with status %d and counted %s:\n%s"
                              % (program, name, part, done.returncode, "nothing" if not m else m.group(1),
                                 done.stdout.decode(errors="replace")[-2000:]))
            counted.append((len(data), int(m.group(1))))
        (size, whole), (quarter_size, quarter) = counted
        found[name] = (size - quarter_size, whole - quarter)
    return found


def bundle_files(program):
    """The entries of the program's bundle folder for the guest's: its
    configuration as bundle.ini and its fonts/; None when the program lies
    in no bundle folder."""
    bundle = os.path.dirname(os.path.abspath(program))
    fonts = os.path.join(bundle, "fonts")
    config = os.path.join(bundle, "dravilune.ini")
    if not os.path.isdir(fonts) or not os.path.isfile(config):
        return None
    entries = [fb_test.regular(FOLDER + "/bundle.ini", fb_test.read_file(config)),
               fb_test.directory(FOLDER + "/fonts")]
    for name in sorted(os.listdir(fonts)):
        entries.append(fb_test.regular(FOLDER + "/fonts/" + name,
                                       fb_test.read_file(os.path.join(fonts, name))))
    return entries


def make_initramfs(args, tools, texts, cases, path, extra=()):
    read, regular = fb_test.read_file, fb_test.regular
    steps = []
    for name, _, share, run in cases:
        text = "text%d" % share
        drain = "./probe --drain /tmp/result FILE"
        if run.startswith("PROGRAM_GRID"):
            run = run.replace("PROGRAM_GRID", "./dravilune")
            run += " -e sh -c 'stty size >/tmp/grid; exec %s'" % drain
        elif run.startswith("PROGRAM"):
            run = run.replace("PROGRAM", "./dravilune") + " -e " + drain
        run = run.replace("PROBE_DRAIN", "./probe --drain /tmp/result")
        run = run.replace("PROBE", "./probe /tmp/result")
        if run.startswith("./dravilune"):
            run = "SDL_VIDEODRIVER=fbcon " + run + " </dev/tty1 >/dev/console 2>&1"
        steps.append(CASE.replace("@NAME@", name).replace("@RUN@", run.replace("FILE", text)))
    init = (INIT.replace("@MODULES@", " ".join(fb_test.MODULES)).replace("@FOLDER@", FOLDER)
            .replace("@CASES@", "".join(steps)))
    entries = fb_test.system_entries(args, "armhf", init)
    entries.append(regular(FOLDER + "/dravilune", read(args.program), 0o755))
    for name, tool in tools.items():
        entries.append(regular(FOLDER + "/" + name, read(tool), 0o755))
    with open(os.path.join(args.source_dir, "data", "dravilune.ini")) as f:
        shipped = f.read()
    for name, text in configs(shipped).items():
        entries.append(regular(FOLDER + "/" + name, text.encode()))
    entries.append(regular(FOLDER + "/background.png",
                           read(os.path.join(args.source_dir, "data", "background.png"))))
    shares = {share for _, _, share, _ in cases}
    for share, data in texts.items():
        if share in shares:
            entries.append(regular(FOLDER + "/text%d" % share, data))
    entries += list(extra)
    with open(path, "wb") as f:
        f.write(gzip.compress(fb_test.cpio_newc(entries), 6))


def boot(args, initrd, work, timeout, display):
    """Boots the system on a display of `display` (WxH); its serial console
    once it has powered off."""
    boot_dir = os.path.join(args.work, "kernel-armhf", "boot")
    kernels = [f for f in os.listdir(boot_dir) if f.startswith("vmlinuz-")]
    if len(kernels) != 1:
        raise Failure("the kernel package holds the kernels %s" % kernels)
    qemu = shutil.which("qemu-system-arm")
    if qemu is None:
        raise Failure("qemu-system-arm is not installed (Debian's qemu-system-arm)")
    cmd = [qemu, "-M", "virt", "-cpu", "cortex-a15", "-m", "256", "-nic", "none",
           "-icount", "shift=0,sleep=off",
           "-display", "none", "-monitor", "none", "-serial", "stdio", "-no-reboot",
           "-global", "virtio-mmio.force-legacy=false",
           "-device", "virtio-gpu-device,xres=%s,yres=%s" % tuple(display.split("x")),
           "-device", "virtio-keyboard-device",
           "-kernel", os.path.join(boot_dir, kernels[0]), "-initrd", initrd,
           "-append", "console=ttyAMA0 rdinit=/init panic=-1 quiet"]
    log_path = os.path.join(work, "serial-%s.log" % display)
    serial = []
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)

        def read():
            for line in iter(proc.stdout.readline, b""):
                log.write(line)
                log.flush()
                text = line.decode(errors="replace").rstrip()
                serial.append(text)
                if text.startswith("devbench: start "):
                    print("  %s (%s) ..." % (text[len("devbench: start "):], display), flush=True)

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(10)
            reader.join(5)
            raise Failure("the emulated system at %s still ran after %d s; serial console:\n%s"
                          % (display, timeout, "\n".join(serial[-25:])))
        reader.join(5)
    if "devbench: done" not in serial:
        raise Failure("the emulated system at %s stopped before its end; serial console:\n%s"
                      % (display, "\n".join(serial[-25:])))
    return serial


def results(serial, cases):
    """Each case's (bytes, instructions) from the serial console."""
    found = {}
    for line in serial:
        m = re.match(r"devbench: result (\w+) (\d+) (\d+)$", line)
        if m:
            found[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    missing = [name for name, _, _, _ in cases if name not in found]
    if missing:
        raise Failure("no result for %s; serial console:\n%s"
                      % (", ".join(missing), "\n".join(serial[-40:])))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default_program = os.path.join(ROOT, "build-bundles", "dravilune-armhf", "dravilune")
    if not os.path.exists(default_program):
        default_program = os.path.join(ROOT, "build-armhf", "static", "program", "dravilune")
    parser.add_argument("--program", default=default_program,
                        help="the static armhf program (default: the armhf bundle's)")
    default_gp2x = os.path.join(ROOT, "build-bundles", "dravilune-gp2x", "dravilune")
    parser.add_argument("--gp2x", default=default_gp2x,
                        help="the GP2X program, or none (default: the GP2X bundle's, when "
                        "it is there)")
    parser.add_argument("--kib", type=int, default=1024,
                        help="KiB of text for the fast cases (default 1024)")
    parser.add_argument("--only", action="append", choices=[c[0] for c in CASES],
                        help="run only this case (may be given again)")
    parser.add_argument("--source-dir", default=ROOT)
    parser.add_argument("--work", default=os.path.join(ROOT, "build-fb"),
                        help="where the packages are fetched and the tools built")
    parser.add_argument("--keep", action="store_true",
                        help="keep the run's initramfs and serial log (in WORK/device-bench-*)")
    parser.add_argument("--timeout", type=int, default=3600,
                        help="seconds the emulated system may run (default 3600)")
    args = parser.parse_args()
    started = time.monotonic()
    try:
        if not os.path.isfile(args.program):
            raise Failure("no program at %s (packaging/make_static.sh armhf makes it)"
                          % args.program)
        if fb_test.check_program(args.program)["arch"] != "armhf":
            raise Failure("%s is not a 32-bit ARM program" % args.program)
        fetched = subprocess.run([os.path.join(ROOT, "tests", "system", "fetch.sh"), args.work,
                                  "armhf"], stdout=subprocess.DEVNULL, timeout=1800)
        if fetched.returncode != 0:
            raise Failure("the kernel and busybox packages could not be had (see above)")
        tools_dir = os.path.join(args.work, "device-bench")
        os.makedirs(tools_dir, exist_ok=True)
        tools = cross_build(tools_dir)
        cases = [c for c in CASES if not args.only or c[0] in args.only]
        bundle = bundle_files(args.program)
        if bundle is None and any(c[0] == "bundle640" for c in cases):
            print("device bench: no bundle folder (dravilune.ini, fonts/) beside %s: the "
                  "640x480 case is left out" % os.path.relpath(args.program, ROOT))
            cases = [c for c in cases if c[0] != "bundle640"]
        full = text_lines(args.kib * 1024)
        texts = {share: prefix_lines(full, len(full) // share)
                 for share in sorted({c[2] for c in cases})}
        work = tempfile.mkdtemp(prefix="device-bench-", dir=args.work)
        systems = {}
        for display, names in DISPLAYS.items():
            theirs = [c for c in cases if c[0] in names]
            if not theirs:
                continue
            initrd = os.path.join(work, "initrd-%s.gz" % display)
            make_initramfs(args, tools, texts, theirs, initrd,
                           bundle if display == "640x480" else ())
            systems[display] = (initrd, theirs)
        print("device bench: %s, %d KiB of text (%s for the slow cases), %s"
              % (os.path.relpath(args.program, ROOT), args.kib,
                 ", ".join("%d KiB" % (len(t) // 1024) for s, t in texts.items() if s > 1),
                 ", ".join("an initramfs of %d kB at %s" % (os.path.getsize(i) // 1024, d)
                           for d, (i, _) in systems.items())), flush=True)
        # The counts under qemu-user run beside the emulated system, whose
        # figures do not depend on the host's load.
        gp2x_cases = [c for c in cases if c[3].startswith("PROGRAM") and
                      c[0] in DISPLAYS["320x240"]]
        counting = None
        if args.gp2x == "none" or not gp2x_cases:
            pass
        elif not os.path.isfile(args.gp2x):
            if args.gp2x != default_gp2x:
                raise Failure("no GP2X program at %s" % args.gp2x)
            print("device bench: no GP2X program at %s (packaging/make_bundles.sh gp2x makes it)"
                  % os.path.relpath(args.gp2x, ROOT))
        else:
            print("device bench: %s under qemu-arm -cpu ti925t, beside it"
                  % os.path.relpath(args.gp2x, ROOT), flush=True)

            def count():
                # The armhf program counted the same way: what the older
                # instruction set and its C library cost.
                return (user_counts(args, args.gp2x, "ti925t", texts, gp2x_cases, work),
                        user_counts(args, args.program, "cortex-a15", texts, gp2x_cases, work))
            counting = concurrent.futures.ThreadPoolExecutor(1).submit(count)
        # The systems side by side: each counts its own instructions.
        booting = concurrent.futures.ThreadPoolExecutor(len(systems))
        booted = {d: booting.submit(boot, args, i, work, args.timeout, d)
                  for d, (i, _) in systems.items()}
        try:
            found = {}
            for display, (_, theirs) in systems.items():
                serial = booted[display].result()
                found.update(results(serial, theirs))
                if display == "640x480" and "devbench: grid bundle640 %s" % BUNDLE_GRID \
                        not in serial:
                    raise Failure("the bundle's configuration at 640x480 did not give the shell "
                                  "Terminus 8x16's %s; serial console:\n%s"
                                  % (BUNDLE_GRID, "\n".join(serial[-25:])))
        except BaseException:
            concurrent.futures.wait(list(booted.values()) + ([counting] if counting else []))
            raise
        gp2x, gp2x_armhf = counting.result() if counting else (None, None)
        if args.keep:
            print("device bench: kept %s" % os.path.relpath(work, ROOT))
        else:
            shutil.rmtree(work, ignore_errors=True)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("device bench FAILED: %s" % failure, file=sys.stderr)
        return 1
    floor = found.get("floor")
    floor_ipb = floor[1] / floor[0] if floor else None
    print()
    print("| what shows the file | bytes | instructions per byte | × the pty floor |")
    print("|---|---:|---:|---:|")
    for name, what, _, _ in cases:
        size, instructions = found[name]
        ipb = instructions / size
        ratio = "%.2f" % (ipb / floor_ipb) if floor_ipb else "-"
        print("| %s | %d | %s | %s |" % (what, size, "%.1f" % ipb if ipb < 10 else "%.0f" % ipb,
                                         ratio))
    if "bundle640" in found and BUNDLE_AGAINST in found:
        (size, instructions), (against_size, against) = found["bundle640"], found[BUNDLE_AGAINST]
        print("\nThe bundle as it ships at 640x480: %.2f × its console at 320x240 (%s), per byte"
              % ((instructions / size) / (against / against_size), BUNDLE_AGAINST))
    if gp2x:
        print()
        print("| the program's own instructions under qemu-arm | bytes | GP2X (ti925t) "
              "| armhf (cortex-a15) | GP2X ÷ armhf |")
        print("|---|---:|---:|---:|---:|")
        for name, what, _, _ in gp2x_cases:
            size, instructions = gp2x[name]
            armhf_size, armhf_instructions = gp2x_armhf[name]
            ipb, armhf_ipb = instructions / size, armhf_instructions / armhf_size
            print("| %s | %d | %.0f | %.0f | %.2f |" % (what.replace("ours, ", ""), size, ipb,
                                                       armhf_ipb, ipb / armhf_ipb))
    print("\ndevice bench: %.0f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
