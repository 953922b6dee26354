// Which glyph of the font in use stands for a code point in the console emulation.
#pragma once

#include <cstdint>

// The glyph shown for code points the tables do not hold.
extern const int replacement_glyph;

// The glyph that stands for a code point in the font in use: ASCII and Latin-1
// as themselves, the special graphics and the line forms drawn by the glyphs 1-31.
int console_glyph(uint32_t code_point);
