#!/usr/bin/env python3
"""Scrolling and volume: `seq 1 5000` scrolls through the whole text area.

Every picture taken while the numbers run must show them complete and in order;
a command typed while they are still to be drawn must reach the shell whole;
the screen must end with the last numbers above the prompt.

The shell stops the program before seq starts, and the command is typed while
it is stopped, so the program meets the keys with the numbers still to draw
however fast it draws. The terminal does not echo while seq runs: the echo of
keys that come in the middle of the numbers would stand among them.
"""
import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, ScenarioFailure, PROMPT  # noqa: E402

# Shorter than a row with the prompt, so that its echo does not wrap.
RUN = "stty -echo;kill -STOP $PPID;seq 1 5000;stty echo"
COMMAND = "echo 0123456789 abcdefghijklm > keys.txt"

# How the screen ends: its last rows after the numbers, and what follows the
# last number for the pixel model. The command comes in while seq runs, so it
# is not echoed and the two prompts share a row; were seq to end while the
# program is stopped (a terminal that buffers all of it), it is echoed after
# the prompt.
ENDINGS = (
    ([(PROMPT * 2).strip()], PROMPT * 2),
    ([PROMPT + COMMAND, PROMPT.strip()], PROMPT + COMMAND + "\r\n" + PROMPT),
)


def numbers_fault(rows):
    """What is wrong with a screen of the running output, or None."""
    rows = list(rows)
    while rows and rows[-1] == "":
        rows.pop()
    if rows and rows[0] == PROMPT + RUN:
        rows = rows[1:]
    nums = []
    for r in rows:
        if not re.fullmatch(r"\d+", r):
            break
        nums.append(int(r))
    rest = rows[len(nums):]
    if not rest:
        nums = nums[:-1]  # the row being written may not be complete yet
    elif not all(r.startswith(PROMPT.strip()) for r in rest):
        return "a row that is neither a number nor the prompt: %r" % rest[0]
    elif nums and nums[-1] != 5000:
        return "the prompt follows %d, not 5000" % nums[-1]
    for a, b in zip(nums, nums[1:]):
        if b != a + 1:
            return "%d follows %d" % (b, a)
    return None


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def scenario(ctx):
    predictor = ctx.predictor()
    checked = []

    def look(s):
        shot = s.capture()
        rows = predictor.read_text(shot)
        fault = numbers_fault(rows)
        if fault:
            raise ScenarioFailure("while the numbers ran, the screen showed %s; rows:\n%s"
                                  % (fault, "\n".join(rows)), shot)
        checked.append(1)
        return shot, rows

    with ctx.session() as s:
        s.wait_prompt(predictor)
        check(s.shell_pid() is not None, "the program has no shell process")
        s.type(RUN)
        s.key("Return")
        try:
            deadline = time.monotonic() + harness.WAIT
            while process_state(s.proc.pid) != "T":
                s._check_running("while waiting for the shell to stop it")
                check(time.monotonic() < deadline, "the program was not stopped by the shell's "
                      "kill -STOP within %.0f s" % harness.WAIT, s.capture())
                time.sleep(0.05)
            s.type(COMMAND)
            s.key("Return")
            shot, rows = look(s)
            check("5000" not in rows, "the program drew the numbers while it was stopped", shot)
        finally:
            os.kill(s.proc.pid, signal.SIGCONT)

        deadline = time.monotonic() + 120
        while True:
            shot, rows = look(s)
            while rows and rows[-1] == "":
                rows.pop()
            ending = next((e for e in ENDINGS if rows[-len(e[0]):] == e[0]), None)
            if ending is not None:
                break
            if time.monotonic() > deadline:
                raise ScenarioFailure("the screen did not end with the prompt after 5000; rows "
                                      "seen:\n%s" % "\n".join(rows), shot)
        s.wait_file("keys.txt", COMMAND[5:-11].encode() + b"\n")
        numbers = rows[:-len(ending[0])]
        first = 5001 - len(numbers)
        check(numbers == [str(n) for n in range(first, 5001)],
              "expected the rows above the prompt to read %d..5000; seen %r" % (first, numbers),
              shot)

        # the whole text area, pixel by pixel
        final = predictor.model()
        final.feed("".join("%d\r\n" % n for n in range(4900, 5001)))
        final.feed(ending[1])
        s.wait_text(predictor, final, "the last screen")
        print("%d pictures checked; the command was typed while the program, stopped, had the "
              "numbers still to draw; it was %s" % (
                  len(checked), "not echoed" if ending is ENDINGS[0] else "echoed"))


if __name__ == "__main__":
    harness.run("scroll", scenario)
