#!/usr/bin/env python3
"""The GENERAL key scale: under sdl12-compat, scale=2 makes the window 640x480
with sharp pixels, every 2x2 block one pixel of the 320x240 screen the program
draws, and the shell's terminal stays 53x21; the user's own
SDL12COMPAT_WINDOW_SCALING wins; an out-of-range value is reported and the
window keeps 320x240. Under the classic SDL 1.2 the key is ignored with one
line saying so.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, HEIGHT, PROMPT, WIDTH  # noqa: E402

CLASSIC_LINE = "scale=2 ignored: the classic SDL 1.2 cannot scale its window"


def with_general(ctx, line, name):
    """The shipped files with `line` added under [GENERAL] of the configuration."""
    files = ctx.shipped()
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


def scaled(ctx, predictor):
    expected, mask = first_frame(predictor)
    with ctx.session(with_general(ctx, "scale=2", "scale2.ini")) as s:
        compat = loads_sdl2(s)
        s.scale = 2 if compat else 1
        s.wait_frame(expected, "the first frame at scale %d" % s.scale, mask=mask,
                     predictor=predictor)
        whole = s.capture_window()
        check((whole.width, whole.height) == (WIDTH * s.scale, HEIGHT * s.scale),
              "the window is %dx%d" % (whole.width, whole.height))
        if compat:
            check_blocks(whole, 2)
        s.type("stty size >size.txt")
        s.key("Return")
        s.wait_file("size.txt", b"21 53\n")
        said = [l for l in s.stderr().splitlines() if "scale" in l]
        check(said == ([] if compat else [CLASSIC_LINE]),
              "standard error about the scale: %r" % said)
    return compat


def unscaled(ctx, predictor, files, env, what, said_expected):
    expected, mask = first_frame(predictor)
    with ctx.session(files, env=env) as s:
        s.wait_frame(expected, "the first frame, %s" % what, mask=mask, predictor=predictor)
        said = [l for l in s.stderr().splitlines() if "scale" in l]
        check(said == said_expected, "%s: standard error about the scale: %r" % (what, said))


def scenario(ctx):
    predictor = ctx.predictor()
    compat = scaled(ctx, predictor)
    unscaled(ctx, predictor, with_general(ctx, "scale=2", "scale2.ini"),
             {"SDL12COMPAT_WINDOW_SCALING": "1"}, "the user's SDL12COMPAT_WINDOW_SCALING=1",
             [] if compat else [CLASSIC_LINE])
    unscaled(ctx, predictor, with_general(ctx, "scale=9", "scale9.ini"), {}, "with scale=9",
             ['scale "9" ignored: a whole number from 1 to 8 is expected; '
              'the window stays 320x240'])
    print("the SDL loaded: %s" % ("sdl12-compat" if compat else "the classic SDL 1.2"))


if __name__ == "__main__":
    harness.run("scale", scenario)
