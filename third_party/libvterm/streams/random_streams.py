#!/usr/bin/env python3
"""Writes COUNT streams of random pieces, the same for a SEED: runs of text,
combining and wide characters, broken UTF-8, line ends, moves near the edges,
scrolling regions and margins, reverse and forward index, double width and
height lines, insert mode, autowrap, origin mode, the alternate screens,
protected cells and selective erases, single shifts and character sets, repeat,
insertions and deletions, SGR, saved cursors, resets.

Usage: third_party/libvterm/streams/random_streams.py SEED COUNT FOLDER"""
import os
import random
import sys

ESC = "\x1b"
CSI = ESC + "["


def stream(r):
    pieces = [
        lambda: "\r\n", lambda: "\n", lambda: "\r", lambda: "\t", lambda: "\b",
        lambda: "\u0301", lambda: "e\u0301\u0308", lambda: "\u4e2d", lambda: "\u00e9",
        lambda: "\U0001F600", lambda: "\udcc3", lambda: "\udc80", lambda: "\udce2\udc94",
        lambda: CSI + "%d;%dH" % (r.randint(0, 25), r.randint(0, 60)),
        lambda: CSI + "%dG" % r.randint(0, 60),
        lambda: CSI + "%d;%dr" % (r.randint(0, 22), r.randint(0, 22)), lambda: CSI + "r",
        lambda: CSI + "%d;%ds" % (r.randint(0, 30), r.randint(0, 60)),
        lambda: ESC + r.choice("MDE78c"), lambda: ESC + "#" + r.choice("3456"),
        lambda: CSI + r.choice("4h 4l ?7h ?7l ?6h ?6l ?1049h ?1049l ?47h ?47l ?69h ?69l "
                               "?5h ?5l ?25l ?25h !p".split()),
        lambda: CSI + r.choice(["1\"q", "0\"q", "2\"q"]),
        lambda: CSI + r.choice(["?", ""]) + "%d" % r.randint(0, 3) + r.choice("JK"),
        lambda: ESC + r.choice("NO") + r.choice("abc`lq"),
        lambda: ESC + r.choice("()") + r.choice("0B"), lambda: r.choice("\x0e\x0f"),
        lambda: CSI + "%db" % r.randint(0, 100),
        lambda: CSI + "%d" % r.randint(0, 30) + r.choice("@PLMSTXZ`ade"),
        lambda: CSI + r.choice(["1;31m", "0m", "7m", "4m", "38;5;%dm" % r.randint(0, 255),
                                "48;2;1;2;3m", "1m", "5m", "9m", "3m", "11m"]),
    ]
    out = []
    for _ in range(r.randint(5, 300)):
        if r.random() < 0.35:
            out.append("".join(r.choice("abcdefgh XYZ.,!~") for _ in range(r.randint(1, 90))))
        else:
            out.append(r.choice(pieces)())
    return "".join(out).encode("utf-8", "surrogateescape")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: %s SEED COUNT FOLDER" % sys.argv[0])
    r = random.Random(int(sys.argv[1]))
    for n in range(int(sys.argv[2])):
        with open(os.path.join(sys.argv[3], "random%03d.stream" % n), "wb") as f:
            f.write(stream(r))


if __name__ == "__main__":
    main()
