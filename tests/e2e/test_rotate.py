#!/usr/bin/env python3
"""The GENERAL key rotate: the window takes the turned size (240x320 for a
quarter turn, times the scale) and shows the picture the program draws turned
counter-clockwise by 90, 180 or 270 degrees, the shell's terminal staying
53x21; a click on a key at its turned place selects that key. rotate=auto on
the 640x480 server keeps the picture upright; an unknown value is reported
and the picture stays upright.
"""
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, glyph_line, HEIGHT, PROMPT, RGB565_MASK, WIDTH  # noqa: E402
from test_scale import check_blocks, first_frame, with_general  # noqa: E402


def turned_place(rotation, x, y):
    """Where pixel (x, y) of the upright 320x240 picture is on the turned one."""
    if rotation == 90:
        return y, WIDTH - 1 - x
    if rotation == 180:
        return WIDTH - 1 - x, HEIGHT - 1 - y
    if rotation == 270:
        return HEIGHT - 1 - y, x
    return x, y


def turned_size(rotation, k):
    side = rotation in (90, 270)
    return (HEIGHT if side else WIDTH) * k, (WIDTH if side else HEIGHT) * k


def upright_capture(s, rotation, k):
    """A capture of the turned window, turned back to the upright 320x240 picture."""
    def capture():
        shot = s.capture_window()
        if (shot.width, shot.height) != turned_size(rotation, k):
            raise harness.ScenarioFailure("the window is %dx%d, not %dx%d" % (
                (shot.width, shot.height) + turned_size(rotation, k)), shot)
        upright = harness.Image(WIDTH, HEIGHT)
        for y in range(HEIGHT):
            for x in range(WIDTH):
                tx, ty = turned_place(rotation, x, y)
                upright.put(x, y, shot.get(tx * k, ty * k))
        upright.data = bytearray(b & m for b, m in zip(upright.data,
                                                       RGB565_MASK * (WIDTH * HEIGHT)))
        return upright
    return capture


def shown_turned(ctx, predictor, line, rotation, k, name):
    """With `line` in [GENERAL]: the window's size and picture; what standard
    error said about rotate."""
    expected, mask = first_frame(predictor)
    with ctx.session(with_general(ctx, line, name)) as s:
        s.capture = upright_capture(s, rotation, k)
        s.wait_frame(expected, "the first frame with %s" % line, mask=mask, predictor=predictor)
        whole = s.capture_window()
        check((whole.width, whole.height) == turned_size(rotation, k),
              "with %s the window is %dx%d" % (line, whole.width, whole.height))
        if k > 1:
            check_blocks(whole, k)
        s.type("stty size >size.txt")
        s.key("Return")
        s.wait_file("size.txt", b"21 53\n")
        return [l for l in s.stderr().splitlines() if "rotate" in l]


def touch_turned(ctx, predictor, line, rotation, k, name):
    """In the console emulation, a click on the key w at its turned place
    selects it: Insert then sends it."""
    key = predictor.layout.buttons[predictor.layout.find(2, "w")]
    x, y = turned_place(rotation, key["col"] * 6 + 3, key["row"] * 10 + 5)
    with ctx.session(with_general(ctx, line, name, console=True)) as s:
        s.capture = upright_capture(s, rotation, k)
        s.wait_glyphs(predictor, lambda rows: glyph_line(rows[0]).startswith(PROMPT.strip()),
                      "the prompt with %s" % line)
        s.pointer(("move", x * k, y * k), ("click", 1))
        s.key("Insert")
        s.wait_glyphs(predictor, lambda rows: glyph_line(rows[0]).rstrip() == PROMPT + "w",
                      "with %s, the key clicked at (%d, %d) of the turned window, sent"
                      % (line, x * k, y * k))


def scenario(ctx):
    predictor = ctx.predictor()
    cases = (("rotate=90", 90, 1), ("rotate=180\nscale=2", 180, 2),
             ("rotate=270\nscale=auto", 270, 1), ("rotate=auto", 0, 1))
    for line, rotation, k in cases:
        name = line.replace("\n", "-").replace("=", "")
        said = shown_turned(ctx, predictor, line, rotation, k, name + ".ini")
        check(said == [], "with %s: standard error about rotate: %r" % (line, said))
        if rotation != 0:
            touch_turned(ctx, predictor, line, rotation, k, name + "c.ini")
    said = shown_turned(ctx, predictor, "rotate=45", 0, 1, "rotate45.ini")
    check(said == ['rotate "45" ignored: 0, 90, 180, 270 or auto is expected; '
                   'the picture stays upright'], "with rotate=45: standard error: %r" % said)


if __name__ == "__main__":
    harness.run("rotate", scenario)
