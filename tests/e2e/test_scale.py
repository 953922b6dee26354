#!/usr/bin/env python3
"""The GENERAL key scale: scale=2 makes the window 640x480 with sharp pixels,
every 2x2 block one pixel of the 320x240 screen the program draws, and the
shell's terminal stays 53x21; under sdl12-compat the library scales its window
(the user's own SDL12COMPAT_WINDOW_SCALING wins), under the classic SDL 1.2
the program blows its screen up itself and divides the pointer back, so a
click on a key of the scaled window selects that key. scale=auto picks the
largest scale the display holds: 2 on the 640x480 server. An out-of-range
value is reported and the window keeps 320x240.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, glyph_line, HEIGHT, PROMPT, WIDTH  # noqa: E402



def with_general(ctx, line, name, console=False):
    """The shipped files with `line` added under [GENERAL] of the configuration."""
    files = ctx.shipped(console=console)
    with open(files["dravilune.ini"], encoding="latin-1") as f:
        lines = f.readlines()
    at = [l.strip() for l in lines].index("[GENERAL]") + 1
    path = os.path.join(ctx.scratch, name)
    with open(path, "w", encoding="latin-1") as f:
        f.writelines(lines[:at] + [line + "\n"] + lines[at:])
    files["dravilune.ini"] = path
    return files


def loads_sdl2(s):
    with open("/proc/%d/maps" % s.proc.pid) as f:
        return "libSDL2-2.0.so" in f.read()


def first_frame(predictor):
    model = predictor.model()
    model.feed(PROMPT)
    return predictor.frame(model, selected=(2, 0, 0)), predictor.cursor_mask(model)


def check_blocks(shot, k):
    """Every k x k block of the window holds one colour: nearest scaling."""
    for y in range(0, shot.height, k):
        for x in range(0, shot.width, k):
            colour = shot.get(x, y)
            for dy in range(k):
                for dx in range(k):
                    if shot.get(x + dx, y + dy) != colour:
                        raise harness.ScenarioFailure(
                            "pixel (%d, %d) differs from the top left of its %dx%d block at "
                            "(%d, %d): the window is not scaled with sharp pixels"
                            % (x + dx, y + dy, k, k, x, y), shot)


def shown_at(ctx, predictor, files, env, scale, what):
    """The first frame at `scale` with sharp pixels, and the terminal still 53x21;
    returns whether sdl12-compat was loaded and what standard error said about
    the scale."""
    expected, mask = first_frame(predictor)
    with ctx.session(files, env=env) as s:
        compat = loads_sdl2(s)
        s.scale = scale
        s.wait_frame(expected, "the first frame, %s, at scale %d" % (what, scale), mask=mask,
                     predictor=predictor)
        whole = s.capture_window()
        check((whole.width, whole.height) == (WIDTH * scale, HEIGHT * scale),
              "%s: the window is %dx%d" % (what, whole.width, whole.height))
        if scale > 1:
            check_blocks(whole, scale)
            s.type("stty size >size.txt")
            s.key("Return")
            s.wait_file("size.txt", b"21 53\n")
        said = [l for l in s.stderr().splitlines() if "scale" in l]
    return compat, said


def touch_scaled(ctx, predictor):
    """A click on a key of the scaled window selects it: Insert then sends it."""
    layout = predictor.layout
    key = layout.buttons[layout.find(2, "w")]
    x, y = (key["col"] * 6 + 3) * 2, (key["row"] * 10 + 5) * 2
    with ctx.session(with_general(ctx, "scale=2", "scale2c.ini", console=True)) as s:
        s.scale = 2
        s.wait_prompt_glyphs(predictor)
        s.pointer(("move", x, y), ("click", 1))
        s.key("Insert")
        s.wait_glyphs(predictor, lambda rows: glyph_line(rows[0]).rstrip() == PROMPT + "w",
                      "the key clicked at (%d, %d) of the scaled window, sent" % (x, y))


def scenario(ctx):
    predictor = ctx.predictor()
    compat, said = shown_at(ctx, predictor, with_general(ctx, "scale=2", "scale2.ini"), {}, 2,
                            "with scale=2")
    check(said == [], "with scale=2: standard error about the scale: %r" % said)
    # The user's own choice for sdl12-compat; the classic SDL does not read it.
    _, said = shown_at(ctx, predictor, with_general(ctx, "scale=2", "scale2.ini"),
                       {"SDL12COMPAT_WINDOW_SCALING": "1"}, 1 if compat else 2,
                       "the user's SDL12COMPAT_WINDOW_SCALING=1")
    check(said == [], "the user's scaling: standard error about the scale: %r" % said)
    _, said = shown_at(ctx, predictor, with_general(ctx, "scale=auto", "scaleauto.ini"), {}, 2,
                       "with scale=auto on a 640x480 display")
    check(said == [], "with scale=auto: standard error about the scale: %r" % said)
    _, said = shown_at(ctx, predictor, with_general(ctx, "scale=9", "scale9.ini"), {}, 1,
                       "with scale=9")
    check(said == ['scale "9" ignored: a whole number from 1 to 8 is expected; '
                   'the window stays 320x240'], "with scale=9: standard error: %r" % said)
    touch_scaled(ctx, predictor)
    print("the SDL loaded: %s" % ("sdl12-compat" if compat else "the classic SDL 1.2"))


if __name__ == "__main__":
    harness.run("scale", scenario)
