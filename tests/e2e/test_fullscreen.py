#!/usr/bin/env python3
"""Full-screen output: a shell script clears the screen and writes text with
colours, cursor moves, insertions, deletions, erasing and a scroll. The text
area must show exactly what the model of the terminal predicts.
"""
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import TEXT_HEIGHT, WIDTH, PROMPT  # noqa: E402

E = "\033["

# one printf per piece
PIECES = [
    E + "H" + E + "J",
    "Top line, plain text",
    E + "2;50H" + "wrap" + "!",  # runs past the last column into the next row
    E + "3;5H" + E + "31m" + "red" + E + "32;44m" + " green on blue " + E + "0m" + " plain",
    E + "5;1H" + E + "7m" + " reverse video " + E + "0m" + "|" + E + "0;7m" + "not reversed",
    E + "6;1H" + E + "30;47m" + "black on white" + E + "39;49m" + " defaults" + E + "m",
    E + "7;1H" + E + "1;33m" + "yellow" + E + "45m" + "on magenta" + E + "0m",
    E + "8;1H" + "ABCDEFGHIJ" + E + "8;3H" + E + "3@" + "xyz" + E + "@",
    E + "9;1H" + "0123456789" + E + "9;3H" + E + "2P" + E + "P",
    E + "10;1H" + "erase the end of this line" + E + "10;10H" + E + "K",
    E + "11;1H" + "red from here:" + E + "41m" + E + "K" + E + "0m",
    E + "13;20H" + "M" + E + "2A" + "U" + E + "3B" + "D" + E + "5D" + "L" + E + "4C" + "R" + "\b" + "b",
    E + "12;1H" + E + "A" + "up" + E + "B" + "down" + E + "C" + "right" + E + "15G" + "col15",
    E + "16;1H" + "tab" + "\t" + "|" + "\t" + "|" + E + "17d" + "row17",
    E + "18;1H" + "\001\002\016\017\021\030\031\036\037" + "\241\251\337\377",
    E + "19;3H" + "\0337" + E + "3;40H" + "saved" + "\0338" + "restored",
    E + "14;1H" + "pushed down" + E + "14;8H" + E + "46m" + E + "L" + E + "0m" + "in the new line",
    E + "21;1H" + "bottom row" + E + "43m" + "\n" + E + "0m" + "after a yellow scroll" + "\r",
]


def printf_line(piece):
    out = ""
    for b in piece.encode("latin-1"):
        c = chr(b)
        if 32 <= b < 127 and c not in "\\'%":
            out += c
        elif c == "%":
            out += "%%"
        else:
            out += "\\%03o" % b
    return "printf '%s'\n" % out


def scenario(ctx):
    predictor = ctx.predictor()
    model = predictor.model()
    with ctx.session() as s:
        with open(s.path("screen.sh"), "w") as f:
            f.write("".join(printf_line(p) for p in PIECES))
        model.feed(PROMPT)
        s.wait_frame(predictor.frame(model), "the prompt", region=(0, 0, WIDTH, TEXT_HEIGHT),
                     mask=predictor.cursor_mask(model), predictor=predictor)
        s.type(". ./screen.sh")
        s.key("Return")
        # the tty turns each line feed the script prints into CR LF
        model.feed(". ./screen.sh\r\n" + "".join(PIECES).replace("\n", "\r\n") + PROMPT)
        s.wait_frame(predictor.frame(model), "the screen the script draws",
                     region=(0, 0, WIDTH, TEXT_HEIGHT), mask=predictor.cursor_mask(model),
                     predictor=predictor)


if __name__ == "__main__":
    harness.run("fullscreen", scenario)
