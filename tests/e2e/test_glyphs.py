#!/usr/bin/env python3
"""What the console emulation of the shipped configuration shows beyond Latin-1:
a UTF-8 file drawn from the table of every glyph (cat, then less, which shows
it without asking), a dialog box whose four edges show in its default colours,
the shell's locale, and the old environment with an empty locale.

    test_glyphs.py ... --save-screenshot docs/unicode.png
keeps the screen with the file as the README's picture.
"""
import os
import sys

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, glyph_line  # noqa: E402

# glyphs of the line-drawing set
LOWER_RIGHT, UPPER_RIGHT, UPPER_LEFT, LOWER_LEFT, HORIZONTAL = 11, 12, 13, 14, 18
LEFT_TEE, RIGHT_TEE, VERTICAL = 21, 22, 25

SAMPLE = [
    "╔═══════════════════════════════════════════╗",
    "║ Привет, мир!  Γειά σου, κόσμε!            ║",
    "║ Braille ⡇⣿⣷⣶⣤⣀  blocks ▁▂▃▄▅▆▇█ ░▒▓       ║",
    "║ arrows ←↑→↓  “quotes” — … • € ½ ≠ ∞       ║",
    "╚═══════════════════════════════════════════╝",
    "├── src/",
    "│   └── файл.txt",
    "wide 中文 ends here, aligned",
]


def text(rows):
    return [glyph_line(r) for r in rows]


def file_shown_from(predictor, first_row):
    def test(shot):
        return all(predictor.shows_text(shot, first_row + i, 0, line)
                   for i, line in enumerate(SAMPLE))
    return test


def write_sample(s):
    with open(s.path("sample.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(SAMPLE) + "\n")


def file_session(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        write_sample(s)
        s.wait_prompt_glyphs(predictor)
        # The file, then the 16 colours of the palette as full blocks.
        s.type("clear; cat sample.txt; printf '\\033[3%sm\\342\\226\\210\\342\\226\\210' "
               "0 1 2 3 4 5 6 7; printf '\\033[9%sm\\342\\226\\210\\342\\226\\210' "
               "0 1 2 3 4 5 6 7; printf '\\033[m\\n'")
        s.key("Return")
        in_file = file_shown_from(predictor, 0)
        s.wait_shot(predictor, lambda shot: in_file(shot) and predictor.shows_text(
            shot, len(SAMPLE), 0, "█" * 32), "the UTF-8 file drawn by cat and the palette")
        if ctx.args.save_screenshot:
            os.makedirs(os.path.dirname(os.path.abspath(ctx.args.save_screenshot)), exist_ok=True)
            ctx.last_shot.save_png(ctx.args.save_screenshot)
        s.type("clear; less sample.txt")
        s.key("Return")
        shot = s.wait_shot(predictor, file_shown_from(predictor, 0), "the UTF-8 file in less")
        check(not any("binary" in line for line in text(predictor.read_glyphs(shot))),
              "less asked about a binary file", shot)
        s.key("q")
        s.type("clear; echo \"[$LANG]\"")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: text(rows)[0] == "[C.UTF-8]", "the shell's LANG")


def box_with_four_edges(rows, message):
    """A box of line-drawing glyphs, every edge cell readable as its glyph, around `message`."""
    for r, row in enumerate(rows):
        for c, g in enumerate(row):
            if g != UPPER_LEFT:
                continue
            right = next((x for x in range(c + 1, len(row)) if row[x] != HORIZONTAL), None)
            if right is None or right - c < 10 or row[right] != UPPER_RIGHT:
                continue
            bottom = next((y for y in range(r + 1, len(rows))
                           if rows[y][c] not in (VERTICAL, LEFT_TEE)), None)
            if bottom is None or rows[bottom][c] != LOWER_LEFT:
                continue
            if any(rows[bottom][x] != HORIZONTAL for x in range(c + 1, right)):
                continue
            if rows[bottom][right] != LOWER_RIGHT:
                continue
            if any(rows[y][right] not in (VERTICAL, RIGHT_TEE) for y in range(r + 1, bottom)):
                continue
            if any(glyph_line(rows[y]).find(message) >= 0 for y in range(r + 1, bottom)):
                return True
    return False


def dialog_session(ctx, predictor):
    with ctx.session(ctx.shipped(console=True)) as s:
        s.wait_prompt_glyphs(predictor)
        # dialog's own colours: the top and left edges bright white on white.
        s.type("dialog --yesno 'Remove the package?' 8 40; echo $? > answer.txt")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: box_with_four_edges(rows, "Remove the package?"),
                      "a dialog box with all four edges visible")
        s.key("Return")
        s.wait_file("answer.txt", b"0\n")


def environment_line(rows):
    return any(line.startswith("HOME=/mnt/sd TERM=linux <end>") for line in text(rows))


def locale_session(ctx, predictor):
    files = ctx.shipped(console=True)
    ini = os.path.join(ctx.scratch, "empty-locale.ini")
    with open(files["dravilune.ini"], encoding="latin-1") as f:
        lines = [line for line in f if not line.lower().startswith("locale=")]
    at = lines.index("[GENERAL]\n") + 1
    lines.insert(at, "locale=\n")
    with open(ini, "w", encoding="latin-1") as f:
        f.writelines(lines)
    files["dravilune.ini"] = ini
    with ctx.session(files) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("clear; tr '\\0' ' ' < /proc/$$/environ; echo '<end>'")
        s.key("Return")
        s.wait_glyphs(predictor, environment_line, "exactly HOME and TERM with locale= empty")


def scenario(ctx):
    predictor = ctx.predictor()
    file_session(ctx, predictor)
    dialog_session(ctx, predictor)
    locale_session(ctx, predictor)


if __name__ == "__main__":
    harness.run("glyphs", scenario,
                [("--save-screenshot", "also write the screen with the UTF-8 file to this PNG file")])
