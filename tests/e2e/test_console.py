#!/usr/bin/env python3
"""The console emulation of the shipped configuration running full-screen programs:
a change made in vi and saved, a dialog box drawn with the line-drawing glyphs,
and a working screen after tput reset; then the inputs of the fuzz corpus that
once crashed the program, shown with cat, and the restart after them. The
screen is read back glyph by glyph.

    test_console.py ... --save-screenshot docs/console.png
keeps vi's screen after the change as the README's picture.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT, glyph_line  # noqa: E402

# glyphs of the line-drawing set
LOWER_RIGHT, UPPER_RIGHT, UPPER_LEFT, LOWER_LEFT, HORIZONTAL = 11, 12, 13, 14, 18
LEFT_TEE, RIGHT_TEE, VERTICAL = 21, 22, 25


def text(rows):
    return [glyph_line(r) for r in rows]


def has_line(rows, wanted):
    return any(line.startswith(wanted) for line in text(rows))


def vi_session(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        with open(s.path("notes.txt"), "w") as f:
            f.write("alpha\nbeta\ngamma\n")
        s.wait_prompt_glyphs(predictor)
        s.type("vi notes.txt")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[:3] == ["alpha", "beta", "gamma"],
                      "the file in vi")
        s.key("j")
        s.key("A")
        s.type(" changed")
        s.key("Escape")
        s.wait_glyphs(predictor, lambda rows: text(rows)[1] == "beta changed", "the change in vi")
        if ctx.args.save_screenshot:
            os.makedirs(os.path.dirname(os.path.abspath(ctx.args.save_screenshot)), exist_ok=True)
            ctx.last_shot.save_png(ctx.args.save_screenshot)
        s.type(":wq")
        s.key("Return")
        s.wait_file("notes.txt", b"alpha\nbeta changed\ngamma\n")
        s.wait_glyphs(predictor, lambda rows: text(rows)[-1].startswith(PROMPT.strip())
                      or any(l.startswith(PROMPT.strip()) for l in text(rows)[1:]),
                      "the prompt after vi")


def dialog_session(ctx, predictor):
    def boxed(rows):
        for r, row in enumerate(rows):
            for c, g in enumerate(row):
                if g != UPPER_LEFT:
                    continue
                right = next((x for x in range(c + 1, len(row)) if row[x] == UPPER_RIGHT), None)
                if right is None or right - c < 10:
                    continue
                if any(row[x] != HORIZONTAL for x in range(c + 1, right)):
                    continue
                bottom = next((y for y in range(r + 1, len(rows)) if rows[y][c] == LOWER_LEFT),
                              None)
                if bottom is None or rows[bottom][right] != LOWER_RIGHT:
                    continue
                if all(rows[y][c] in (VERTICAL, LEFT_TEE) and rows[y][right] in (VERTICAL, RIGHT_TEE)
                       for y in range(r + 1, bottom)) and any(
                           glyph_line(rows[y]).find("Hello there") >= 0
                           for y in range(r + 1, bottom)):
                    return True
        return False

    with ctx.session(ctx.shipped(console=True)) as s:
        # Without colours every edge is drawn in the default ink (with them the
        # top and left edges are bright white on white).
        with open(s.path("dialogrc"), "w") as f:
            f.write("use_colors = OFF\nuse_shadow = OFF\n")
        s.wait_prompt_glyphs(predictor)
        s.type("DIALOGRC=%s dialog --msgbox 'Hello there' 7 30; echo closed > closed.txt"
               % s.path("dialogrc"))
        s.key("Return")
        s.wait_glyphs(predictor, boxed, "a box of line-drawing glyphs around the message")
        s.key("Return")
        s.wait_file("closed.txt", b"closed\n")


def reset_session(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("printf '\\033[31m\\033)0\\016'; tput reset; echo done")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[0] == "done"
                      and text(rows)[1].startswith(PROMPT.strip()), "the screen after tput reset")
        s.type("echo ok")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[2] == "ok", "a command after the reset")


# Seeds of tests/fuzz/corpus/terminal_write that once crashed the program.
CRASHING_SEEDS = [
    "console_intermediates_before_csi", "console_high_bytes_after_esc",
    "console_esc_esc_high_byte_csi_144475f9", "console_esc_esc_high_byte_csi_2bf5d1fd",
    "console_esc_esc_high_byte_csi_93de655e", "console_esc_esc_high_byte_csi_c7f5c27c",
    "console_long_intermediates_csi_3820d21d", "console_c1_characters_then_erase",
    "console_unknown_status_request",
]


def seed_bytes(path):
    """The bytes a seed writes: its chunks one after another, without the set-up byte."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = b"", 1
    while at < len(data):
        length = data[at]
        out += data[at + 1:at + 1 + length]
        at += 1 + length
    return out


def crashing_inputs_session(ctx, predictor):
    corpus = os.path.join(ctx.source_dir, "tests", "fuzz", "corpus", "terminal_write")
    with ctx.session(ctx.shipped(console=True)) as s:
        for i, seed in enumerate(CRASHING_SEEDS):
            with open(s.path("input%d" % i), "wb") as f:
                f.write(seed_bytes(os.path.join(corpus, seed)))
        s.wait_prompt_glyphs(predictor)
        s.type("cat input*; printf '\\030\\033c\\033[5;7Hrestarted'")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[4][6:].startswith("restarted"),
                      "the restart's move after the inputs")


def scenario(ctx):
    predictor = ctx.predictor()
    vi_session(ctx, predictor)
    dialog_session(ctx, predictor)
    reset_session(ctx, predictor)
    crashing_inputs_session(ctx, predictor)


if __name__ == "__main__":
    harness.run("console", scenario,
                [("--save-screenshot", "also write vi's screen to this PNG file")])
