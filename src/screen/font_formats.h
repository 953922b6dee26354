// The font file formats' readers, behind load_font_file: each takes the
// (decompressed) bytes and returns "" or what is wrong, without the file's name.
#pragma once

#include "screen/font_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string parse_psf1(const uint8_t* data, size_t size, FontFile& font);
std::string parse_psf2(const uint8_t* data, size_t size, FontFile& font);
std::string parse_bdf(const uint8_t* data, size_t size, FontFile& font);
std::string parse_pcf(const uint8_t* data, size_t size, FontFile& font);

// A glyph of a BDF or PCF file as the file gives it: a bitmap of w by h pixels
// (rows of stride bytes from offset, bit 7 leftmost), its left column x pixels
// right of the origin and its bottom row y pixels above the baseline, and the
// origin's advance.
struct SourceGlyph {
    int advance, x, y, w, h;
    size_t offset, stride;
};

struct SourceFont {
    std::vector<uint8_t> bits;
    std::vector<SourceGlyph> glyphs;
    std::vector<std::pair<uint32_t, uint32_t>> code_points; // code point, glyph
    int ascent = 0, descent = 0;                            // the font's, from the baseline
    std::string name;                                       // its FONT name, if any
};

// The cell from the most common advance of the ASCII glyphs (of all, if
// none) and the font's ascent and descent; glyphs that advance twice the
// cell are wide. A set pixel outside
// a glyph's cell (or two cells) is an error; blank ones are cut away.
std::string place_glyphs(const SourceFont& source, FontFile& font);

// Sorts font.code_points and keeps the first glyph given for each code point.
void finish_code_points(FontFile& font);

// "" when the charset a BDF or PCF file names (CHARSET_REGISTRY and
// CHARSET_ENCODING) is Unicode or Latin-1, whose codes are code points, or
// none; else why the file is refused.
std::string unicode_charset(const std::string& registry, const std::string& encoding);

// Text a file gives, for a message or the font's name: at most 255 bytes,
// control characters (which would reach the terminal the message is shown
// on) as '?'.
std::string printable(const std::string& text);

// "U+0041" (of a glyph's first code point, for messages), or "glyph N".
std::string glyph_label(const std::vector<std::pair<uint32_t, uint32_t>>& code_points,
                        size_t glyph);
