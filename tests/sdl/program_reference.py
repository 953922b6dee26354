#!/usr/bin/env python3
"""The program's own picture of a session, for tests/sdl/wayland.sh.

  program_reference.py draw REFERENCE LIBDIR|- WORK TEXT
      fb_reference (tests/system/fb_reference.cpp) on SDL's dummy driver, on
      the shipped configuration, in WORK/stage with HOME there and this
      machine's shell, as wayland.sh starts the program; TEXT typed as keys
      ("\\r" is Return), and once the screen has settled its two pictures,
      the cursor erased and drawn, written to WORK/expected.0.ppm and
      WORK/expected.1.ppm.
  program_reference.py same SHOT.ppm EXPECTED.ppm...
      Status 0 when the screenshot is one of the pictures in the program's
      16 bits: the compositor widens RGB565 into 8 bits a channel, and only
      each channel's top bits (5, 6, 5) are compared. Otherwise where it
      differs from the first.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "system"))
import fb_test  # noqa: E402
import harness  # noqa: E402  (tests/e2e, put on the path by fb_test)


def strokes(text):
    """(name, sym, unicode) for each character: SDL's keysym of a printable
    ASCII character is its code, and Return's is 13."""
    out = []
    for ch in text:
        if ch != "\r" and not " " <= ch <= "~":
            raise fb_test.Failure("no key for %r" % ch)
        out.append((repr(ch), ord(ch), ord(ch)))
    return out


def draw(reference, libdir, work, text):
    class Args:
        pass

    args = Args()
    args.reference = reference
    args.library_path = "" if libdir == "-" else libdir
    args.source_dir = ROOT
    args.work = work
    with open(os.path.join(ROOT, "data", "dravilune.ini")) as f:
        config = f.read()
    stage = os.path.join(work, "stage")
    host_env = {"HOME": stage}
    if "SHELL" in os.environ:
        host_env["SHELL"] = os.environ["SHELL"]
    ref = fb_test.Reference(args, config, work, host_env=host_env)
    try:
        ref.settled("the prompt")
        ref.type(strokes(text))
        for k, image in enumerate(ref.settled("the typed text")):
            with open(os.path.join(work, "expected.%d.ppm" % k), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (image.width, image.height) + bytes(image.data))
    finally:
        ref.close()


def narrowed(image):
    """The picture with each channel cut to RGB565's top bits."""
    masks = bytes((0xF8, 0xFC, 0xF8)) * (len(image.data) // 3)
    return harness.Image(image.width, image.height,
                         bytes(a & m for a, m in zip(image.data, masks)))


def same(shot_path, expected_paths):
    shot = narrowed(fb_test.read_ppm(shot_path))
    expected = [narrowed(fb_test.read_ppm(p)) for p in expected_paths]
    if any((shot.width, shot.height, bytes(shot.data)) == (e.width, e.height, bytes(e.data))
           for e in expected):
        return 0
    print(fb_test.describe(shot, expected[0]))
    return 1


def main():
    try:
        if sys.argv[1:2] == ["draw"] and len(sys.argv) == 6:
            draw(*sys.argv[2:6])
            return 0
        if sys.argv[1:2] == ["same"] and len(sys.argv) >= 4:
            return same(sys.argv[2], sys.argv[3:])
    except fb_test.Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
