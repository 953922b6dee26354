// Glyph bits written as pixels into a 16-bit surface.
#pragma once

#include <SDL.h>

// A glyph's rows are (width + 7) / 8 bytes each, bit 7 of the first leftmost.
// Writes the width x height glyph bits at pixel (x, y) of a 16-bit surface,
// set bits in on, clear bits in off. False when the block is not wholly on
// the surface or the lock failed: then no pixel was touched.
bool write_glyph(SDL_Surface* surface, long long x, long long y, const unsigned char* glyph,
                 int width, int height, int on, int off);
// One glyph of a row of them: its rows, its colours, and a line under it.
struct GlyphPaint {
    const unsigned char* rows;
    Uint16 on, off;
    bool underline;
};
// Writes count glyphs side by side from pixel (x, y), as write_glyph writes
// each; the same false when the whole row of them is not on the surface, or none is given.
bool write_glyphs(SDL_Surface* surface, long long x, long long y, const GlyphPaint* glyphs,
                  int count, int width, int height);
