#!/usr/bin/env python3
"""Writes the shipped configuration, data/dravilune.ini.

The on-screen keyboard has four sections laid out in the touch column ranges
(section 1 at text columns 5-9, 2 at 11-19, 3 at 21-30, 4 at 31-52), grid row
r drawn at text row 21 + r. Every printable ASCII character is reachable
plain, shifted or with ctrl.

    python3 tools/make_config.py [output.ini]
"""
import sys


def rgb(r, g, b):
    """RGB565 from 8-bit components."""
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def enc(text):
    """Encodes bytes for a value: '#' doubles, control bytes become #n#."""
    out = ""
    for ch in text:
        if ch == "#":
            out += "##"
        elif ord(ch) < 32 or ord(ch) == 127:
            out += "#%d#" % ord(ch)
        else:
            out += ch
    return out


ESC = "\x1b"


class Key:
    def __init__(self, label, value=None, shift=None, ctrl=None, shift_label=None):
        self.label = label
        self.value = value if value is not None else label
        self.shift = shift if shift is not None else self.value
        self.ctrl = ctrl if ctrl is not None else self.value
        self.shift_label = shift_label if shift_label is not None else self.label


def letter(c):
    return Key(c, c, c.upper(), chr(ord(c) - 0x60), c.upper())


def pair(plain, shifted, ctrl=None):
    return Key(plain, plain, shifted, ctrl, shifted)


def same(c, ctrl=None):
    return Key(c, c, c, ctrl)


CTRL_OF = {"@": None, "[": ESC, "\\": "\x1c", "]": "\x1d", "^": "\x1e", "_": "\x1f", "?": "\x7f"}

# (section id, first text column, column widths, colours, rows of keys)
SECTIONS = [
    (1, 5, [1] * 5, (rgb(170, 210, 255), rgb(140, 180, 240)), 0,
     [[pair("1", "!"), pair("2", "@"), pair("3", "#"), pair("4", "$"), pair("5", "%")],
      [pair("6", "^"), pair("7", "&"), pair("8", "*"), pair("9", "("), pair("0", ")")],
      [pair(".", ">"), pair("/", "?"), pair("-", "_"), pair("=", "+"), pair(",", "<")]]),
    (2, 11, [1] * 9, (rgb(240, 240, 235), rgb(210, 210, 205)), 0,
     [[letter(c) for c in "qwertyuio"],
      [letter(c) for c in "pasdfghjk"],
      [letter(c) for c in "lzxcvbnm"] + [pair("'", '"')]]),
    (3, 21, [1] * 10, (rgb(255, 225, 180), rgb(240, 200, 150)), 0,
     [[same(c, CTRL_OF.get(c)) for c in "!@#$%^&*()"],
      [same(c, CTRL_OF.get(c)) for c in "`~-_=+[]{}"],
      [same(c, CTRL_OF.get(c)) for c in "\\|;:'\",<>?"]]),
    (4, 31, [4, 2, 5, 4, 4, 3], (rgb(30, 100, 120), rgb(80, 60, 130)), rgb(255, 255, 255),
     [[Key("Esc ", ESC), Key("Tb", "\t"), Key(" Home", ESC + "[1~"), Key(" Up ", ESC + "[A"),
       Key("PgUp", ESC + "[5~"), Key("Del", ESC + "[3~")],
      [Key("Bksp", "\x7f"), Key("^C", "\x03"), Key(" Left", ESC + "[D"), Key("Down", ESC + "[B"),
       Key("Rght", ESC + "[C"), Key("Ret", "\r")],
      [Key("Spc ", " "), Key("^D", "\x04"), Key(" End ", ESC + "[4~"), Key(" Ins", ESC + "[2~"),
       Key("PgDn", ESC + "[6~"), Key("^Z ", "\x1a")]]),
]

# A US keyboard's shifted digits and punctuation. "]" cannot be given: a
# section name cannot hold it.
USB_SHIFTS = [("1", "!"), ("2", "@"), ("3", "#"), ("4", "$"), ("5", "%"), ("6", "^"),
              ("7", "&"), ("8", "*"), ("9", "("), ("0", ")"), ("-", "_"), ("=", "+"),
              ("[", "{"), ("\\", "|"), (";", ":"), ("'", '"'), (",", "<"), (".", ">"),
              ("/", "?"), ("`", "~")]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/dravilune.ini"
    lines = ["; dravilune configuration (written by tools/make_config.py)", "",
             "[GENERAL]", "vkeyboard=true", "usbkeyboard=auto", "term_size=1",
             "switch_keys=false", "emulation=linux", "scrollback=1000", "sessions=4",
             "glyphs=all",
             "locale=C.UTF-8", "frame_ms=16", "rotate=auto", "rotate_pad=false",
             "pad_learn=offer", "font=auto", "font_fallback=unifont", "",
             "[COLORS]", "background=background.png", "bgcolor=0", "fgcolor=%d" % rgb(235, 235, 225),
             "palette=linux",
             "cursorcolor=%d" % rgb(120, 255, 120),
             "shiftbgcolor=0", "shiftfgcolor=%d" % rgb(255, 200, 0),
             "ctrlbgcolor=0", "ctrlfgcolor=%d" % rgb(255, 90, 90),
             "altbgcolor=0", "altfgcolor=%d" % rgb(90, 170, 255), "",
             "[SECTIONS]", "count=5"]
    lines += ["section=section%d" % s[0] for s in SECTIONS]
    lines.append("")
    buttons = []
    for sid, first, widths, (bg_a, bg_b), fg, rows in SECTIONS:
        lines += ["[section%d]" % sid, "sectionid=%d" % sid, "rows=3",
                  "cols=%d" % len(widths)]
        for r, keys in enumerate(rows):
            col = first
            for c, key in enumerate(keys):
                name = "s%d_r%d_c%d" % (sid, r, c)
                lines.append("button=" + name)
                bg = bg_a if (r + c) % 2 == 0 else bg_b
                buttons += ["[%s]" % name, "row=%d" % (21 + r), "col=%d" % col,
                            "sectionrow=%d" % r, "sectioncol=%d" % c,
                            "bgcolor=%d" % bg, "fgcolor=%d" % fg,
                            "value=" + enc(key.value), "label=" + key.label,
                            "shiftvalue=" + enc(key.shift), "shiftlabel=" + key.shift_label,
                            "ctrlvalue=" + enc(key.ctrl), "ctrllabel=" + key.label, ""]
                col += widths[c]
        lines.append("")
    lines += buttons
    lines += ["[USBKEYBOARD]"]
    lines += ["key=%s_usb" % k for k, _ in USB_SHIFTS]
    lines.append("")
    for k, v in USB_SHIFTS:
        lines += ["[%s_usb]" % k, "shiftvalue=" + v, ""]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
