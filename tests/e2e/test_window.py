#!/usr/bin/env python3
"""The window's title, and the bytes that keys with Ctrl and Delete send.

Every SDL build must send the same bytes: those of X's own translation of
the keys, which the classic SDL 1.2 passes on and sdl12-compat does not.
"""
import ctypes
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check  # noqa: E402

# key (xdotool's name) -> bytes the shell receives
KEYS = [
    ("Delete", b"\x7f"),
    ("shift+Delete", b"\x7f"),
    ("ctrl+Delete", b"\x7f"),
    ("ctrl+a", b"\x01"),
    ("ctrl+shift+a", b"\x01"),
    ("ctrl+bracketleft", b"\x1b"),
    ("ctrl+backslash", b"\x1c"),
    ("ctrl+bracketright", b"\x1d"),
    ("ctrl+grave", b"\x00"),
    ("ctrl+3", b"\x1b"),
    ("ctrl+4", b"\x1c"),
    ("ctrl+6", b"\x1e"),
    ("ctrl+7", b"\x1f"),
    ("ctrl+8", b"\x7f"),
    ("ctrl+slash", b"\x1f"),
    ("ctrl+2", b"2"),
    ("ctrl+space", b" "),
    ("ctrl+1", b"1"),
    ("ctrl+minus", b"-"),
    ("Escape", b"\x1b"),
]
SEPARATOR = b"q"


def window_name(display, window):
    lib = harness._xlib()
    lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(ctypes.c_char_p)]
    dpy = lib.XOpenDisplay(display.encode())
    check(bool(dpy), "cannot open display %s" % display)
    try:
        name = ctypes.c_char_p()
        if not lib.XFetchName(dpy, window, ctypes.byref(name)) or name.value is None:
            return None
        value = name.value.decode("latin-1")
        lib.XFree(name)
        return value
    finally:
        lib.XCloseDisplay(dpy)


def scenario(ctx):
    predictor = ctx.predictor()
    with ctx.session() as s:
        s.wait_prompt(predictor)
        name = window_name(s.display, int(s.window, 0))
        check(name == "dravilune", "the window's title is %r, not 'dravilune'" % name)

        expected = b"".join(sent + SEPARATOR for _, sent in KEYS)
        s.type("stty raw -echo; head -c %d > keys.bin; stty sane" % len(expected))
        s.key("Return")
        time.sleep(0.5)
        for key, _ in KEYS:
            s.key(key, "q")
        try:
            s.wait_file("keys.bin", expected, timeout=10)
        except harness.ScenarioFailure:
            with open(s.path("keys.bin"), "rb") as f:
                got = f.read().split(SEPARATOR)
            wrong = ["%s sent %r, not %r" % (key, got[i] if i < len(got) else None, sent)
                     for i, (key, sent) in enumerate(KEYS)
                     if i >= len(got) or got[i] != sent]
            raise harness.ScenarioFailure("keys sent other bytes: " + "; ".join(wrong))


if __name__ == "__main__":
    harness.run("window", scenario)
