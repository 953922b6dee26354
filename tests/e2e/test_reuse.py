#!/usr/bin/env python3
"""Reusing what the screen shows in the console emulation of the shipped
configuration: a word of ls output selected by a double click of the pointer
and pasted with Shift+Insert reaches the shell; printf '\\a' flashes the text
area and it returns; OSC 2 sets the window's title; -e runs a program that
prints and exits, and a program that does not exist ends the terminal as a
failed shell does.
"""
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT, ScenarioFailure, check, glyph_line, shown  # noqa: E402

WORD = "zebra_file.txt"


def text(rows):
    return [glyph_line(r) for r in rows]


def prompt_shown(rows):
    return any(line.startswith(PROMPT.strip()) for line in text(rows))


def select_and_paste(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        open(s.path(WORD), "w").close()
        s.wait_glyphs(predictor, prompt_shown, "the prompt")
        s.type("ls")
        s.key("Return")
        rows = text(s.wait_glyphs(predictor, lambda rows: any(WORD in l for l in text(rows)),
                                  "the file name in the output of ls"))
        row = next(r for r, line in enumerate(rows) if WORD in line and "ls" != line.strip())
        col = rows[row].index(WORD) + 4
        # A double click in the middle of the name.
        s.pointer(("move", col * 6 + 3, row * 10 + 5))
        s.xdotool("click", "--repeat", "2", "--delay", "120", "1")
        s.type("printf %s ")
        s.key("shift+Insert")
        s.type(" > got.txt")
        s.key("Return")
        s.wait_file("got.txt", WORD.encode())


def bell(ctx, predictor):
    fg = shown(predictor.layout.fg)
    # Cells far right on row 15, blank on a fresh screen: the picture, or the
    # ink colour while the text area is reversed.
    region = [(x, y) for x in range(250, 310) for y in range(151, 159)]

    def flashing(shot):
        return all(shot.get(x, y) == fg for x, y in region)

    def normal(shot):
        return all(shot.get(x, y) == predictor.picture.get(x, y) for x, y in region)

    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_glyphs(predictor, prompt_shown, "the prompt")
        s.type("for i in $(seq 30); do printf '\\a'; sleep 0.2; done; echo rang")
        s.key("Return")
        s.wait_shot(predictor, flashing, "the text area reversed by the bell")
        s.wait_glyphs(predictor, lambda rows: "rang" in text(rows), "the bells' end")
        s.wait_shot(predictor, normal, "the text area back after the flash")


def window_name(s):
    r = s.xdotool("getwindowname", s.window, check=False)
    return r.stdout.decode("utf-8", errors="replace").strip()


def title(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_glyphs(predictor, prompt_shown, "the prompt")
        check(window_name(s) == "dravilune", "the title at start-up is %r" % window_name(s))
        s.type("printf '\\033]2;build log\\007'")
        s.key("Return")
        wanted = "dravilune \u2014 build log"
        deadline = time.monotonic() + harness.WAIT
        while window_name(s) != wanted:
            if time.monotonic() > deadline:
                raise ScenarioFailure("the window's title is %r, not %r"
                                      % (window_name(s), wanted))
            time.sleep(0.1)


def command(ctx, predictor):
    # The configuration named, then the program; it prints and ends, and so does the terminal.
    args = ["dravilune.ini", "-e", "sh", "-c", "echo printed by e; sleep 3"]
    with ctx.session(ctx.shipped(console=True), config_arg=args) as s:
        s.wait_glyphs(predictor, lambda rows: text(rows)[0] == "printed by e",
                      "the program's output")
        code = s.wait_exit()
        check(code == 0, "the terminal did not end with its program (status %r)" % code)
    # Without a file, a program that does not exist: ended as a shell that fails.
    with ctx.session(ctx.shipped(console=True),
                     config_arg=["-e", "no-such-program-anywhere"]) as s:
        code = s.wait_exit()
        check(code == 0, "the terminal did not end (status %r)" % code)


def scenario(ctx):
    predictor = ctx.predictor()
    select_and_paste(ctx, predictor)
    bell(ctx, predictor)
    title(ctx, predictor)
    command(ctx, predictor)


if __name__ == "__main__":
    harness.run("reuse", scenario)
