#!/usr/bin/env python3
"""The on-screen keyboard of the shipped configuration, driven from a USB keyboard.

Right Ctrl + arrows move the selection inside the current section (wrapping at
its edges), Insert sends the selected key, plain or shifted; the Shift and Ctrl
indicators light up while Left Shift and Left Ctrl are held. Every step is
checked against the whole predicted frame.

    test_keyboard.py ... --save-screenshot docs/screenshot.png
keeps the last frame as the README's screenshot.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT  # noqa: E402


def scenario(ctx):
    predictor = ctx.predictor()
    layout = predictor.layout
    model = predictor.model()
    state = {"selected": (2, 0, 0), "lit": ()}

    def shows(what, echo=""):
        model.feed(echo)
        expected = predictor.frame(model, state["selected"], state["lit"])
        return s.wait_frame(expected, what, mask=predictor.cursor_mask(model),
                            predictor=predictor)

    with ctx.session() as s:
        shows("the first frame, with \"q\" selected", PROMPT)
        s.type("echo Hello, handheld!")
        s.key("Return")
        shows("a command and its output", "echo Hello, handheld!\r\nHello, handheld!\r\n" + PROMPT)
        s.type("echo ")
        shows("the echo of \"echo \"", "echo ")

        # section 2 is 3 rows of 9 keys: qwertyuio / pasdfghjk / lzxcvbnm'
        s.keydown("Control_R")
        for arrow, label in (("Right", "w"), ("Up", "z"), ("Left", "l"), ("Left", "'"),
                             ("Down", "o"), ("Down", "k")):
            s.key(arrow)
            state["selected"] = layout.find(2, label)
            shows("Right Ctrl + %s: %r selected" % (arrow, label))
        s.keyup("Control_R")

        plain, shifted = (layout.buttons[state["selected"]][k] for k in ("value", "shiftvalue"))
        s.key("Insert")
        shows("Insert: the selected key sent", plain)

        s.keydown("Shift_L")
        state["lit"] = ("shift",)
        shows("Shift held: the shift indicator lit")
        s.key("Insert")
        state["lit"] = ()
        shows("Shift held + Insert: the shifted key sent, shift released", shifted)
        s.keyup("Shift_L")

        s.keydown("Control_L")
        state["lit"] = ("ctrl",)
        shows("Left Ctrl held: the ctrl indicator lit")
        s.keyup("Control_L")
        state["lit"] = ()
        shows("Left Ctrl released: the ctrl indicator off")

        s.type(" > kb.txt")
        s.key("Return")
        shot = shows("the command run", " > kb.txt\r\n" + PROMPT)
        s.wait_file("kb.txt", (plain + shifted + "\n").encode())
        if ctx.args.save_screenshot:
            os.makedirs(os.path.dirname(os.path.abspath(ctx.args.save_screenshot)), exist_ok=True)
            shot.save_png(ctx.args.save_screenshot)


if __name__ == "__main__":
    harness.run("keyboard", scenario,
                [("--save-screenshot", "also write the last frame to this PNG file")])
