// Which glyph of the font in use stands for a code point in the console emulation.
#pragma once

#include <cstdint>

#include "screen/terminal.h"

// The glyph shown for code points the tables do not hold.
extern const int replacement_glyph;
// What the library holds in place of a code point in the cell right of a wide
// character.
const uint32_t wide_right_half = 0xFFFFFFFFu;

// The code points drawn from glyphs of their own: those of the 256-glyph table
// (ASCII, Latin-1, the special graphics; the default), or every one the font's
// ISO 10646 form has.
enum class ConsoleRepertoire { Latin1, WholeFont };
void console_set_repertoire(ConsoleRepertoire repertoire);
ConsoleRepertoire console_repertoire();
// The rows of a glyph from 256 on, of the font's ISO 10646 form or its bold variant.
const unsigned char* console_font_glyph_rows(int glyph);

// The glyph that stands for a code point in the font in use: ASCII and Latin-1
// as themselves, the special graphics drawn by the glyphs 1-31, then, with the
// whole font, its glyph from 256 on; the line forms the font lacks by the
// nearest of the glyphs 1-31.
int console_glyph(uint32_t code_point);
// A glyph with the marks of up to count combining characters (to the first 0)
// laid over it, those the font has, up to three; the glyph itself when there
// are none or too many such glyphs were made already.
int console_glyph_with_marks(int glyph, const uint32_t* marks, int count);
// Builds what console_glyph looks in for the font in use and the repertoire
// (console_glyph does so too when they changed).
void console_glyphs_prepare();
// A glyph numbered for another font (numbered_for), numbered for the one in
// use now. The glyphs made with marks keep their numbers for each font while
// the program runs.
int console_glyph_renumbered(int glyph, const BitmapFont& numbered_for);
// The right half of a glyph two cells wide, for the glyph console_glyph gave
// for its code point (its left half); -1 for any other glyph.
int console_wide_right_half(int glyph);
// The glyph of a bold cell for the glyph console_glyph gave: its bold form
// where the font in use has a bold variant, else the glyph itself.
int console_bold_glyph(int glyph);
// The code point a glyph of the font in use stands for (0 for the
// replacement), and those of the marks laid over it, 0 after the last.
uint32_t console_glyph_code_point(int glyph, uint32_t marks[3]);
// The cell_height rows of a glyph console_glyph gave, of the font's row bytes each.
inline const unsigned char* console_glyph_rows(int glyph) {
    if (glyph < 256)
        return font_table + glyph * glyph_stride;
    return console_font_glyph_rows(glyph);
}
