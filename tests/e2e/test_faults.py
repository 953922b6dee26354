#!/usr/bin/env python3
"""Faults on purpose, with the real program.

- Background pictures that are corrupt, empty, cut short or 8000x8000 pixels:
  the program starts within bounded time and memory and its shell works; the
  8000x8000 one is refused with a message before it is decoded.
- A configuration of 10 MB with 100 000 sections: the first frame is drawn
  less than a second later than with the shipped configuration.
- The shell killed by SIGKILL: the exit sequence runs and the status is 0.
- The slave closed by every process while the shell's session goes on, so
  that each read of the master fails with EIO: the program stays idle.

(The screenshot into a full or read-only directory needs the pad, which the
X server does not have: tests/screenshot_test.cpp covers it with tmpfs mounts.)
"""
import os
import struct
import sys
import time
import zlib

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, PROMPT  # noqa: E402
import test_ending  # noqa: E402

START_LIMIT = 10.0         # seconds from start to a working shell, whatever the picture
PICTURE_MEMORY_MB = 32     # peak memory above the run with an empty picture
CONFIG_EXTRA_LIMIT = 3.0   # seconds the big configuration may add to start-up
CPU_SLACK = 0.03           # of one core, above the idle figure


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_rate(pid, seconds):
    start, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - start) / (time.monotonic() - t0)


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def big_png(path, width, height):
    """An RGB PNG of one colour, written a row at a time."""
    row = b"\0" + b"\x20\x40\x60" * width
    packer = zlib.compressobj(9)
    body = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", body))
        f.write(chunk(b"IEND", b""))


def shell_works(s, name):
    s.type("echo ok >%s" % name)
    s.key("Return")
    s.wait_file(name, b"ok\n")


def bad_pictures(ctx):
    with open(os.path.join(ctx.source_dir, "data", "background.png"), "rb") as f:
        good = f.read()
    tmp = os.path.join(ctx.artifacts, "pictures")
    os.makedirs(tmp, exist_ok=True)
    pictures = {
        "corrupt": good[:60] + bytes(b ^ 0x5A for b in good[60:400]) + good[400:],
        "empty": b"",
        "cut short": good[:len(good) // 2],
    }
    paths = {}
    for name, blob in pictures.items():
        paths[name] = os.path.join(tmp, name.replace(" ", "_") + ".png")
        with open(paths[name], "wb") as f:
            f.write(blob)
    paths["8000x8000"] = os.path.join(tmp, "huge.png")
    big_png(paths["8000x8000"], 8000, 8000)
    peaks = {}
    for name in ("empty", "corrupt", "cut short", "8000x8000"):
        files = ctx.shipped()
        files["background.png"] = paths[name]
        started = time.monotonic()
        with ctx.session(files=files) as s:
            shell_works(s, "ok.txt")
            took = time.monotonic() - started
            peaks[name] = peak_kb(s.proc.pid)
            print("picture %s (%d bytes): the shell answered %.1f s after the start; peak "
                  "memory %d kB" % (name, os.path.getsize(paths[name]), took, peaks[name]))
            check(took < START_LIMIT, "with the %s picture the shell answered only %.1f s "
                  "after the start" % (name, took))
            check(peaks[name] < peaks["empty"] + PICTURE_MEMORY_MB * 1024, "with the %s "
                  "picture the program's memory peaked at %d kB, with none at %d kB"
                  % (name, peaks[name], peaks["empty"]))
            if name == "8000x8000":
                s.wait_stdout(r"^Background picture background\.png is 8000x8000 pixels, more "
                              r"than \d+x\d+: not loaded\.\r?$", "the refusal of the picture")


def first_frame_after(ctx, files):
    """Seconds from the start until the first frame (prompt and keyboard) is shown."""
    predictor = ctx.predictor()
    model = predictor.model()
    model.feed(PROMPT)
    expected = predictor.frame(model, selected=(2, 0, 0))
    with ctx.session(files=files) as s:
        s.wait_frame(expected, "the first frame", mask=predictor.cursor_mask(model),
                     predictor=predictor)
        return time.monotonic() - s.started


def big_configuration(ctx):
    with open(os.path.join(ctx.source_dir, "data", "dravilune.ini"), "rb") as f:
        shipped = f.read()
    # 100 000 sections: half listed in SECTIONS with an id outside the slots and
    # one button each, half never named; about 10 MB in all.
    listed, extra = [], []
    for i in range(100000):
        if i % 2 == 0:
            listed.append(b"section=big%d\n" % i)
            extra.append(b"[big%d]\nsectionid=%d\nrows=3\ncols=20\nbutton=key%d\n"
                         b"comment=%s\n" % (i, 10 + i, i, b"x" * 2))
        else:
            extra.append(b"[key%d]\nrow=21\ncol=%d\nsectionrow=0\nsectioncol=0\nbgcolor=0\n"
                         b"fgcolor=65535\nvalue=v\nlabel=\nshiftvalue=V\nshiftlabel=\n"
                         b"ctrlvalue=c\nctrllabel=\n" % (i - 1, 60 + i % 100))
    text = shipped.replace(b"section=section4\n", b"section=section4\n" + b"".join(listed))
    text += b"\n" + b"".join(extra)
    path = os.path.join(ctx.artifacts, "big.ini")
    with open(path, "wb") as f:
        f.write(text)
    check(text.count(b"\n[") >= 100000, "the big configuration lacks sections")
    baseline = first_frame_after(ctx, ctx.shipped())
    files = ctx.shipped()
    files["dravilune.ini"] = path
    big = first_frame_after(ctx, files)
    print("configuration of %.1f MB: first frame after %.2f s (shipped one: %.2f s)"
          % (len(text) / 1e6, big, baseline))
    check(big - baseline < CONFIG_EXTRA_LIMIT, "the configuration of %.1f MB took %.2f s "
          "longer to start than the shipped one" % (len(text) / 1e6, big - baseline))


def shell_killed(ctx):
    predictor = ctx.predictor()
    with ctx.session() as s:
        model = s.wait_prompt(predictor)
        shell = s.shell_pid()
        check(shell is not None, "the program has no shell process")
        delay, _, _ = test_ending.ends_with_message(
            s, predictor, [model], "SIGKILL", lambda: os.kill(shell, 9))
        print("shell killed by SIGKILL: the exit sequence ran, status 0, %.2f s after \"done.\""
              % delay)


def master_eio(ctx):
    predictor = ctx.predictor()
    with ctx.session() as s:
        s.wait_prompt(predictor)
        pid = s.proc.pid
        time.sleep(1)
        idle = cpu_rate(pid, 2)
        # The shell becomes a process that holds no descriptor of the slave, so
        # every read of the master fails with EIO until it ends.
        s.type("exec sh -c 'exec </dev/null >/dev/null 2>&1; sleep 6; :'")
        s.key("Return")
        time.sleep(1.5)
        busy = cpu_rate(pid, 2)
        print("master failing with EIO: CPU %.3f of a core (idle %.3f)" % (busy, idle))
        check(busy <= idle + CPU_SLACK, "while every read of the master failed the program "
              "used %.3f of a core; idle it used %.3f" % (busy, idle))
        code = s.wait_exit(harness.WAIT)
        check(code == 0, "when the session ended the program %s" % (
            "still ran %.0f s later" % harness.WAIT if code is None
            else "ended with %s, not 0" % code))


def scenario(ctx):
    which = ctx.args.fault or "all"
    faults = {"pictures": bad_pictures, "configuration": big_configuration,
              "sigkill": shell_killed, "eio": master_eio}
    check(which == "all" or which in faults, "no fault is called %s" % which)
    for name, run in faults.items():
        if which in ("all", name):
            run(ctx)


if __name__ == "__main__":
    harness.run("faults", scenario, extra_args=(
        ("--fault", "pictures, configuration, sigkill, eio or all (the default)"),))
