#!/usr/bin/env python3
"""The font and the on-screen keyboard switched at run time in the console
emulation of the shipped configuration: Ctrl+Shift+K hides the keyboard and
the text area grows to 240 pixel rows, Ctrl+Shift+F switches to the 4x6 font's
80 columns; after every switch `stty size` in the shell prints the new size,
and the keyboard comes back as it was. Full-screen programs (vi, less, htop)
draw themselves again for the new size.
"""
import shutil
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT, glyph_line  # noqa: E402


def text(rows):
    return [glyph_line(r) for r in rows]


def keyboard_region(predictor):
    """The keyboard as the first frame draws it: "q" selected, nothing lit."""
    frame = predictor.frame(predictor.model(), (2, 0, 0), ())
    return frame, (0, harness.TEXT_HEIGHT, harness.WIDTH, harness.HEIGHT - harness.TEXT_HEIGHT)


def sizes(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        frame, region = keyboard_region(predictor)
        s.wait_frame(frame, "the keyboard at start-up", region=region)

        def size_is(rows, cols, name):
            s.type("stty size > %s" % name)
            s.key("Return")
            s.wait_file(name, b"%d %d\n" % (rows, cols))

        size_is(21, 53, "start.txt")
        s.key("ctrl+shift+k")
        # The keyboard's rows hold text now: the labels are gone and output reaches row 23.
        s.type("clear; seq 1 30")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[22] == "30"
                      and text(rows)[23] == PROMPT.strip(), "the prompt on the 24th row",
                      rows=24)
        size_is(24, 53, "hidden.txt")
        s.key("ctrl+shift+f")
        size_is(40, 80, "small_hidden.txt")
        s.key("ctrl+shift+k")
        size_is(35, 80, "small_shown.txt")
        s.wait_frame(frame, "the keyboard shown again as it was", region=region)
        s.key("ctrl+shift+f")
        size_is(21, 53, "back.txt")
        s.wait_frame(frame, "the keyboard after the last switch", region=region)


def switching_while_flooding(ctx, predictor):
    """Switches and typing while the output floods: the typed command reaches the
    shell whole, the size is right at the end and the keyboard intact."""
    command = "echo 0123456789 abcdefghijklm > keys.txt"
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        shell = s.shell_pid()
        harness.check(shell is not None, "the program has no shell process")
        s.type("timeout 6 yes 'a flood of output, line after line'")
        s.key("Return")
        for chord in ("ctrl+shift+f", "ctrl+shift+k", "ctrl+shift+f", "ctrl+shift+k",
                      "ctrl+shift+k", "ctrl+shift+k"):
            s.key(chord)
        s.type(command)
        s.key("Return")
        harness.check(harness.descendants(shell),
                      "the flood ended before the switches and the typing did, so nothing "
                      "was switched while it ran")
        s.wait_file("keys.txt", b"0123456789 abcdefghijklm\n")
        s.type("stty size > size.txt")
        s.key("Return")
        s.wait_file("size.txt", b"21 53\n")
        frame, region = keyboard_region(predictor)
        s.wait_frame(frame, "the keyboard after the switches in the flood", region=region)


def redraws(ctx, predictor, command, before, after, leave, what):
    """Starts a full-screen program, hides the keyboard and waits until the
    program has drawn itself for 24 rows; before(rows) and after(rows) test the
    screen read at 21 and 24 rows."""
    with ctx.session(ctx.shipped(console=True)) as s:
        with open(s.path("notes.txt"), "w") as f:
            f.write("alpha\nbeta\ngamma\n")
        s.wait_prompt_glyphs(predictor)
        s.type(command)
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: before(text(rows)), what + " at 21 rows")
        s.key("ctrl+shift+k")
        s.wait_glyphs(predictor, lambda rows: after(text(rows)), what + " drawn again at 24 rows",
                      rows=24)
        s.key("ctrl+shift+k")
        s.wait_glyphs(predictor, lambda rows: before(text(rows)), what + " back at 21 rows")
        for key in leave:
            s.key(key)
        s.type("echo left > left.txt")
        s.key("Return")
        s.wait_file("left.txt", b"left\n")


def scenario(ctx):
    predictor = ctx.predictor()
    sizes(ctx, predictor)
    switching_while_flooding(ctx, predictor)
    redraws(ctx, predictor, "vi notes.txt",
            lambda rows: rows[:3] == ["alpha", "beta", "gamma"] and rows[19] == "~",
            lambda rows: rows[:3] == ["alpha", "beta", "gamma"] and rows[22] == "~",
            ["Escape", "colon", "q", "Return"], "vi")
    redraws(ctx, predictor, "seq 1 100 | less",
            lambda rows: rows[19] == "20" and rows[20].startswith(":"),
            lambda rows: rows[22] == "23" and rows[23].startswith(":"),
            ["q"], "less")
    if shutil.which("htop") is None:
        raise harness.ScenarioFailure("htop is missing (tools/install_deps.sh test installs it)")
    redraws(ctx, predictor, "htop",
            lambda rows: rows[20].startswith("F1Help"),
            lambda rows: rows[23].startswith("F1Help"),
            ["q"], "htop")


if __name__ == "__main__":
    harness.run("resize", scenario)
