#!/usr/bin/env python3
"""Scrolling and volume: `seq 1 5000` scrolls through the whole text area.

Every picture taken while the numbers run must show them complete and in order;
a command typed while they are still being drawn must reach the shell whole;
the screen must end with the last numbers above the command and the prompt.
"""
import re
import sys
import threading
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, ScenarioFailure, PROMPT  # noqa: E402

COMMAND = "echo 0123456789 abcdefghijklm > keys.txt"


def numbers_fault(rows):
    """What is wrong with a screen of the running output, or None."""
    rows = list(rows)
    while rows and rows[-1] == "":
        rows.pop()
    if rows and rows[0] == PROMPT + "seq 1 5000":
        rows = rows[1:]
    nums = []
    for r in rows:
        if not re.fullmatch(r"\d+", r):
            break
        nums.append(int(r))
    rest = rows[len(nums):]
    if not rest:
        nums = nums[:-1]  # the row being written may not be complete yet
    elif not all(r.startswith(PROMPT.strip()) or r == COMMAND for r in rest):
        return "a row that is neither a number nor the prompt: %r" % rest[0]
    elif nums and nums[-1] != 5000:
        return "the prompt follows %d, not 5000" % nums[-1]
    for a, b in zip(nums, nums[1:]):
        if b != a + 1:
            return "%d follows %d" % (b, a)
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
        shell = s.shell_pid()
        check(shell is not None, "the program has no shell process")
        s.type("seq 1 5000")
        s.key("Return")

        # Let the numbers run and seq end before typing, so that the echo of
        # what is typed comes after them whatever the speed of seq.
        deadline = time.monotonic() + harness.WAIT
        while True:
            shot, rows = look(s)
            if sum(1 for r in rows if r.isdigit()) >= 5 and not harness.descendants(shell):
                break
            check(time.monotonic() < deadline, "seq's output did not appear, or seq did not end",
                  shot)

        errors = []

        def typing():
            try:
                s.type(COMMAND)
                s.key("Return")
            except ScenarioFailure as e:
                errors.append(e)

        typist = threading.Thread(target=typing)
        typist.start()
        while typist.is_alive():
            shot, rows = look(s)
        typist.join()
        if errors:
            raise errors[0]
        during = max([int(r) for r in rows if r.isdigit()] or [0])
        check(during < 5000, "the output was drawn completely before the typing ended, so "
              "nothing was typed while it ran", shot)
        s.wait_file("keys.txt", COMMAND[5:-11].encode() + b"\n", timeout=120)

        # The final screen: numbers up to 5000, the command's echo, the prompt.
        # Typed in the instant between seq's end and the prompt, the echo
        # comes before the prompt, and both prompts share the last row.
        endings = ([PROMPT + COMMAND, PROMPT.strip()], [COMMAND, (PROMPT * 2).strip()])
        deadline = time.monotonic() + 120
        while True:
            shot, rows = look(s)
            while rows and rows[-1] == "":
                rows.pop()
            if rows[-2:] in [list(e) for e in endings]:
                break
            if time.monotonic() > deadline:
                raise ScenarioFailure("the screen did not end with %r and the prompt; rows seen:"
                                      "\n%s" % (PROMPT + COMMAND, "\n".join(rows)), shot)
        numbers = rows[:-2]
        expected = [str(n) for n in range(4982, 5001)]
        check(numbers == expected, "expected the 19 rows above the command to read 4982..5000; "
              "seen %r" % numbers, shot)

        # the whole text area, pixel by pixel
        final = predictor.model()
        final.feed("".join("%d\r\n" % n for n in range(4900, 5001)))
        final.feed(PROMPT + COMMAND + "\r\n" + PROMPT if rows[-1] == PROMPT.strip() else
                   COMMAND + "\r\n" + PROMPT * 2)
        s.wait_text(predictor, final, "the last screen")
        print("%d pictures checked; the typing ended while %d was the last number on the screen"
              % (len(checked), during))


if __name__ == "__main__":
    harness.run("scroll", scenario)
