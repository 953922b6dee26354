#!/usr/bin/env python3
"""The desktop pointer in the console emulation of the shipped configuration,
driven with xdotool: a click, a hold and a wheel notch reach a program that
asked for mouse reports as the reports it expects; without them a drag pages
through the scrollback line by line and a key returns to the live screen; the
wheel pages three lines a notch; and nothing the pointer does outside the
screen or without a press disturbs the typing.
"""
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT, check, glyph_line  # noqa: E402


def text(rows):
    return [glyph_line(r) for r in rows]


def report(code, row, col):
    """A report of the normal encoding: ESC [ M, then button, column and row, each + 32."""
    return b"\033[M" + bytes((32 + code, 33 + col, 33 + row))


def mouse_reports(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("stty raw -echo; printf '\\033[?1000hREADY'; head -c 30 > click.bin; "
               "printf '\\033[?1000l'; stty sane; echo")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: any("READY" in line for line in text(rows)),
                      "the program's mark after it asked for mouse reports")
        s.pointer(("move", 33, 85), ("click", 1),                           # a tap at row 8, col 5
                  ("move", 100, 45), ("down", 1), ("pause", 0.9), ("up", 1),  # a hold at 4, 16
                  ("move", 63, 125), ("click", 4))                          # a notch up at 12, 10
        s.wait_file("click.bin", report(0, 8, 5) + report(3, 8, 5) + report(2, 4, 16) +
                    report(3, 4, 16) + report(64, 12, 10))


def scrolling(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("seq 1 60")
        s.key("Return")
        live = text(s.wait_glyphs(
            predictor, lambda rows: text(rows)[19] == "60" and text(rows)[20] == PROMPT.strip(),
            "the numbers up to 60 and the prompt"))
        first = int(live[0])

        def paged(lines, what):
            def test(rows):
                seen = text(rows)
                return seen[0] == str(first - lines) and seen[lines:] == live[:21 - lines]
            s.wait_glyphs(predictor, test, what)

        # A press outside the text and a release without a press do nothing.
        s.pointer(("move", 30, 230), ("up", 1), ("move", 30, 50))
        # Five cell rows down: the view moves five lines back, the finger's way.
        s.pointer(("down", 1), ("move", 30, 75), ("move", 30, 100), ("up", 1))
        paged(5, "the view five lines back after a drag of five rows")
        s.pointer(("move", 30, 50), ("down", 1), ("move", 30, 30), ("up", 1))
        paged(3, "the view two lines forward again")
        # Any key returns to the live screen and is typed.
        s.key("x")
        s.wait_glyphs(predictor, lambda rows: text(rows)[:20] == live[:20]
                      and text(rows)[20] == PROMPT + "x", "the live screen with the key typed")
        # The wheel: three lines a notch.
        s.pointer(("click", 4))
        paged(3, "the view three lines back after a notch up")
        s.pointer(("click", 4))
        paged(6, "the view six lines back after another")
        s.pointer(("click", 5))
        paged(3, "the view three lines forward after a notch down")
        s.pointer(("click", 5))
        s.wait_glyphs(predictor, lambda rows: text(rows)[20] == PROMPT + "x",
                      "the live screen after the notches down")
        s.key("BackSpace")
        s.type("echo typed")
        s.key("Return")
        shown = s.wait_glyphs(predictor, lambda rows: "typed" in text(rows),
                              "the command typed after all that")
        check(text(shown).count("typed") == 1, "the command's output is not on its own row")


def scenario(ctx):
    predictor = ctx.predictor()
    mouse_reports(ctx, predictor)
    scrolling(ctx, predictor)


if __name__ == "__main__":
    harness.run("pointer", scenario)
