#!/usr/bin/env python3
"""Start-up with the shipped configuration found by its default name.

The window appears, the first frame is the picture, the prompt at the top-left
and the keyboard with its first key selected; the slave's path and the missing
pad are reported on standard output and the program goes on.
"""
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, PROMPT  # noqa: E402


def scenario(ctx):
    predictor = ctx.predictor()
    with ctx.session(config_arg=None) as s:  # no argument: "dravilune.ini" in the working dir
        check(s.window_after < 15, "the window took %.1f s to appear" % s.window_after)

        model = predictor.model()
        model.feed(PROMPT)
        expected = predictor.frame(model, selected=(2, 0, 0))
        mask = predictor.cursor_mask(model)
        s.wait_frame(expected, "the first frame (prompt %r, keyboard with \"q\" selected)" % PROMPT,
                     mask=mask, predictor=predictor)

        # the underline blinks in the bottom pixel row of the cell after the prompt
        underline = expected.copy()
        for x, y in mask:
            underline.put(x, y, harness.shown(predictor.layout.cursor))
        for picture, what in ((underline, "drawn"), (expected, "erased"), (underline, "drawn")):
            s.wait_frame(picture, "the cursor underline %s" % what, timeout=5)

        pts = s.wait_stdout(r"^(/dev/pts/\d+)\r?$", "the slave's path").group(1)
        s.wait_stdout(r"^Unable to open Joystick 0: .*$", "\"Unable to open Joystick 0: ...\"")
        paths = [line for line in s.stdout().splitlines() if line.startswith("/dev/pts/")]
        check(len(paths) == 1,
              "the slave's path should be printed once; stdout: %r" % s.stdout())

        # the program goes on: the shell answers, on the printed terminal, at the right size
        s.type("tty >t.txt; stty size >size.txt")
        s.key("Return")
        s.wait_file("t.txt", (pts + "\n").encode())
        s.wait_file("size.txt", b"21 53\n")


if __name__ == "__main__":
    harness.run("startup", scenario)
