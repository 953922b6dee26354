#!/usr/bin/env python3
"""A flood while typing: heavy output in the background, `cat > typed.txt` in front.

The shell starts a background writer of mixed text and control bytes to the
terminal and `cat > typed.txt` in the foreground, while 2000 characters are
typed at the USB keyboard. The writer sends a 16 KiB block over and over: at
least --flood-kb KiB (50 MB for the long run) and on until the typing is
done, then a last line that marks the end. Afterwards typed.txt holds exactly
what was typed, in order; the program's memory is within a few MB of what it
was before the flood; a second after the end is drawn its CPU use is back at
the idle figure.

--config names the configuration (the shipped one by default) and --general
adds KEY=VALUE lines (comma-separated) to its GENERAL section: the emulation is
chosen there (emulation=...), so every mode is one more run.
"""
import os
import random
import re
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, ScenarioFailure  # noqa: E402

TYPED_COUNT = 2000
LINE = 50              # characters typed before each Return
BLOCK = 16 << 10       # the writer sends one block over and over
END_MARK = "FLOOD-END"
MEMORY_SLACK_KB = 4096
CPU_SLACK = 0.03       # of one core, above the idle figure
TYPING_DELAY_MS = "8"

# What the writer sends: mostly text and line ends, as a build log or a `cat`
# of a big file, with tabs, backspaces, colours, cursor moves and, now and
# then, erasing and inserting. Nothing that asks the terminal for an answer
# (ENQ, DA, DSR, DECID), which an emulation would type back into cat.
PIECES = [
    (40, b"\n"), (10, b"\r\n"), (4, b"\r"), (6, b"\t"), (3, b"\b"), (1, b"\x07"),
    (1, b"\x7f"), (6, b"\x1b[31m"), (4, b"\x1b[42m"), (2, b"\x1b[7m"), (8, b"\x1b[0m"),
    (3, b"\x1b[1;33m"), (3, b"\x1b[39;49m"), (2, b"\x1b[3A"), (2, b"\x1b[2B"),
    (2, b"\x1b[7C"), (2, b"\x1b[4D"), (1, b"\x1b[12G"), (1, b"\x1b[8d"), (1, b"\x1b7"),
    (1, b"\x1b8"), (1, b"\x1b[?25l"), (1, b"\x1b[?25h"), (2, b"\x1b[K"), (1, b"\x1b[3@"),
    (1, b"\x1b[2P"), (1, b"\x1b[5;10H"), (1, b"\x1b[99;999H"),
]
RARE = [b"\x1b[H\x1b[J", b"\x1b[2J", b"\x1b[L"]  # whole-screen work, once per 4 KiB
TEXT = bytes(range(0x20, 0x7F))


def flood_block(rng):
    """BLOCK bytes of pieces and text, no sequence cut off at the end."""
    weights = [w for w, _ in PIECES]
    pieces = [p for _, p in PIECES]
    out = bytearray()
    while True:
        more = bytes(rng.choice(TEXT) for _ in range(rng.randint(1, 80)))
        if len(out) // 4096 != (len(out) + 80) // 4096:
            more = rng.choice(RARE) + more
        more += rng.choices(pieces, weights)[0]
        if len(out) + len(more) > BLOCK:
            return bytes(out) + b"x" * (BLOCK - len(out))
        out += more


def typed_text(rng):
    """TYPED_COUNT characters: printable ASCII, a Return after every LINE."""
    chars = "".join(chr(c) for c in range(0x21, 0x7F)) + " "
    out = []
    for i in range(TYPED_COUNT):
        out.append("\n" if i % (LINE + 1) == LINE else rng.choice(chars))
    out[-1] = "\n"
    return "".join(out)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise ScenarioFailure("no VmRSS for process %d" % pid)


def cpu_rate(pid, seconds):
    start, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - start) / (time.monotonic() - t0)


def wait_end_drawn(s, predictor, deadline):
    """Waits until the window shows the end mark on the top row; returns when."""
    while True:
        s._check_running("during the flood")
        rows = predictor.read_text(s.capture())
        if rows[0].startswith(END_MARK):
            return time.monotonic()
        check(time.monotonic() < deadline, "the end of the flood was not drawn in time; the "
              "top rows show:\n%s" % "\n".join(rows[:4]))
        time.sleep(0.1)


# The console emulation answers identification and position requests, as the
# console does. The writer sends none, but the echo of a typed character can
# land in the middle of one of its sequences and complete a request (ESC [ then
# an echoed c): the answer then reaches cat like typed input. Nothing typed
# here is ESC, so these are told apart from the typed characters.
ANSWER = re.compile(rb"\x1b\[(\?6c|\d+;\d+R|0n)")


def wait_typed(s, expected, deadline):
    """Waits for typed.txt to hold the typed characters; returns the answers among them."""
    path = s.path("typed.txt")
    while True:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            data = b""
        answers = len(ANSWER.findall(data))
        if ANSWER.sub(b"", data) == expected:
            return answers
        if time.monotonic() > deadline:
            raise harness.ScenarioFailure("typed.txt does not hold the typed characters: %d "
                                          "bytes, expected %d" % (len(data), len(expected)))
        time.sleep(0.2)


def scenario(ctx):
    kilobytes = int(ctx.args.flood_kb or 16)
    blocks = max(1, (kilobytes * 1024 + BLOCK - 1) // BLOCK)
    files = ctx.shipped()
    if ctx.args.config:
        files["dravilune.ini"] = os.path.abspath(ctx.args.config)
    if ctx.args.general:
        with open(files["dravilune.ini"], "rb") as f:
            text = f.read()
        lines = b"".join(line.strip().encode() + b"\n" for line in ctx.args.general.split(","))
        check(b"[GENERAL]\n" in text, "the configuration has no [GENERAL] section")
        text = text.replace(b"[GENERAL]\n", b"[GENERAL]\n" + lines, 1)
        files["dravilune.ini"] = os.path.join(ctx.artifacts, "flood.ini")
        with open(files["dravilune.ini"], "wb") as f:
            f.write(text)
    rng = random.Random(12)
    block = flood_block(rng)
    text = typed_text(rng)
    predictor = ctx.predictor()
    with ctx.session(files=files) as s:
        with open(s.path("flood.bin"), "wb") as f:
            f.write(block)
        s.wait_prompt(predictor)
        pid = s.proc.pid
        time.sleep(1)
        idle = cpu_rate(pid, 3)
        rss_before = rss_kb(pid)

        # The end mark: default colours, the screen cleared, the mark at the top left.
        # (BEL first ends a sequence the last block might have left open.)
        s.type("(i=0; while [ $i -lt %d ] || [ ! -e typing.done ]; do cat flood.bin; "
               "i=$((i+1)); done; echo $i >flood.blocks; printf '\\a\\033[0m\\033[H\\033[J%s') "
               "& cat >typed.txt" % (blocks, END_MARK))
        s.key("Return")
        started = time.monotonic()
        time.sleep(1)
        for i in range(0, len(text), LINE + 1):
            line = text[i:i + LINE + 1]
            s.xdotool("type", "--delay", TYPING_DELAY_MS, "--", line.rstrip("\n"))
            s.xdotool("key", "Return")
        typed_after = time.monotonic() - started
        open(s.path("typing.done"), "w").close()

        ended = wait_end_drawn(s, predictor, time.monotonic() + 600 + 60 * blocks)
        with open(s.path("flood.blocks")) as f:
            sent = int(f.read()) * BLOCK
        flood_seconds = ended - started
        time.sleep(1)
        after = cpu_rate(pid, 2)
        rss_after = rss_kb(pid)

        s.key("ctrl+d")
        answers = wait_typed(s, text.encode(), time.monotonic() + 60)
        print("flood: %d bytes in %.1f s (%.1f kB/s); typing %d characters took %.1f s"
              % (sent, flood_seconds, sent / 1000 / flood_seconds, len(text), typed_after))
        print("memory: %d kB before, %d kB after; CPU: idle %.3f, 1 s after the end %.3f"
              % (rss_before, rss_after, idle, after))
        print("answers of the terminal among the typed characters: %d" % answers)
        check(rss_after <= rss_before + MEMORY_SLACK_KB,
              "the program's memory grew from %d kB to %d kB over the flood"
              % (rss_before, rss_after))
        check(after <= idle + CPU_SLACK,
              "a second after the flood the program used %.3f of a core; idle it used %.3f"
              % (after, idle))


if __name__ == "__main__":
    harness.run("flood", scenario, extra_args=(
        ("--flood-kb", "KiB the background writer sends at least (default 16; 51200 for "
                       "the long run)"),
        ("--config", "the configuration to run with (default: the shipped one)"),
        ("--general", "KEY=VALUE lines, comma-separated, added to its GENERAL section")))
