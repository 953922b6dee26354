#!/usr/bin/env python3
"""Typing at the USB keyboard: shifted symbols, Ctrl+C, Backspace and Tab.

What the shell receives is checked in the file it writes; what the terminal
echoes is compared pixel by pixel with the model's text area.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import TEXT_HEIGHT, WIDTH, PROMPT  # noqa: E402


def scenario(ctx):
    predictor = ctx.predictor()
    model = predictor.model()
    area = (0, 0, WIDTH, TEXT_HEIGHT)

    def shows(echo, what):
        model.feed(echo)
        expected = predictor.frame(model)
        s.wait_frame(expected, what, region=area, mask=predictor.cursor_mask(model),
                     predictor=predictor)

    with ctx.session() as s:
        shows(PROMPT, "the prompt")

        # a line abandoned with Ctrl+C: the terminal echoes ^C, the shell a new prompt
        s.type("echo wrong > wrong.txt")
        shows("echo wrong > wrong.txt", "the echo of the first line")
        s.key("ctrl+c")
        shows("^C\r\n" + PROMPT, "Ctrl+C and the new prompt")

        # shifted symbols, a tab and a rubbed-out character
        s.type('echo "A&B|C"')
        s.key("Tab")
        s.type("yyz")
        s.key("BackSpace")
        s.type(" > out.txt")
        shows('echo "A&B|C"\tyyz\b \b > out.txt', "the echo of the second line")
        s.key("Return")
        shows("\r\n" + PROMPT, "the prompt after the command")
        s.wait_file("out.txt", b"A&B|C yy\n")
        harness.check(not os.path.exists(s.path("wrong.txt")),
                      "the line abandoned with Ctrl+C was run by the shell")


if __name__ == "__main__":
    harness.run("typing", scenario)
