#!/usr/bin/env python3
"""Learning the pad from a pad of keys: started with --learn-pad, every role
asked for on the screen and given a key, the section written into the
configuration file (the old one kept beside it), laid over the pad at once,
and then the learned keys act as the roles while the others type.
"""
import os
import re
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, ScenarioFailure  # noqa: E402

# The keys given to the roles in the order the screen asks for them.
KEYS = [("start", "F1"), ("up", "F2"), ("down", "F3"), ("left", "F4"), ("right", "F5"),
        ("a", "F6"), ("b", "F7"), ("x", "F8"), ("y", "F9"), ("l", "F10"), ("r", "F11"),
        ("select", "F12"), ("vol_up", "Home"), ("vol_down", "End"), ("click", "Insert")]


def scenario(ctx):
    predictor = ctx.predictor()
    with ctx.session(config_arg=["--learn-pad", "dravilune.ini"]) as s:
        with open(s.path("dravilune.ini"), "rb") as f:
            before = f.read()
        for number, (role, key) in enumerate(KEYS, 1):
            asked = "%d of %d: Press %s" % (number, len(KEYS), role.upper().replace("_", " "))
            deadline = time.monotonic() + harness.WAIT
            while True:
                shot = s.capture()
                text = predictor.read_text(shot, fg=0xFFFF, rows=23, cols=53)
                if any(asked in line for line in text):
                    break
                if time.monotonic() > deadline:
                    raise ScenarioFailure("the screen did not ask \"%s\"; it shows %r"
                                          % (asked, [l for l in text if l.strip()]), shot)
                time.sleep(0.05)
            s.key(key)
        s.wait_stdout(r"The pad's section was written into dravilune\.ini", "the section saved")

        with open(s.path("dravilune.ini.bak"), "rb") as f:
            check(f.read() == before, "the backup is not the file as it was")
        with open(s.path("dravilune.ini"), "rb") as f:
            after = f.read().decode("latin-1")
        section = "[PAD]\n" + "".join("%s=key:%s\n" % (role, key.lower()) for role, key in KEYS)
        check(section in after, "the file does not hold the section %r:\n%s" % (section, after))
        check(after.replace(section, "") == before.decode("latin-1"),
              "the rest of the file changed:\n%s" % after)

        # Laid over the pad: F7 is b, Return; F9 is y, a space; letters type.
        s.type("echo")
        s.key("F9")
        s.type("learned>out.txt")
        s.key("F7")
        s.wait_file("out.txt", b"learned\n")
        check(not re.search(r"PAD line", s.stdout()), "a learned line was refused: %r" % s.stdout())


if __name__ == "__main__":
    harness.run("learn_pad", scenario)
