// Glyph bits written as pixels into a 16-bit surface, a glyph or a run at a time.
#include "display/glyph_blit.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display.h"

// The rows of a glyph of a font's width, four pixels at a time: each nibble of
// a row picks a mask of whole pixels.
template <int Width>
static void glyph_rows(Uint8* __restrict first_row, int pitch,
                       const unsigned char* __restrict glyph, int height, Uint16 on, Uint16 off) {
    static_assert(Width > 0 && Width <= 8, "one byte a row");
    static const struct Masks {
        Uint16 lanes[16][4];
        Masks() {
            for (int n = 0; n < 16; ++n)
                for (int i = 0; i < 4; ++i)
                    lanes[n][i] = (n & (8 >> i)) ? 0xFFFF : 0;
        }
    } masks;
    const Uint16 off_lanes[4] = {off, off, off, off};
    const Uint16 flip = static_cast<Uint16>(on ^ off);
    const Uint16 flip_lanes[4] = {flip, flip, flip, flip};
    uint64_t off4, flip4;
    memcpy(&off4, off_lanes, 8);
    memcpy(&flip4, flip_lanes, 8);
    Uint8* out = first_row;
    for (int r = 0; r < height; ++r, out += pitch) {
        unsigned bits = glyph[r];
        for (int i = 0; i < Width; i += 4) {
            uint64_t mask;
            memcpy(&mask, masks.lanes[(bits >> (4 - i)) & 0xF], 8);
            uint64_t four = off4 ^ (flip4 & mask);
            memcpy(out + i * 2, &four, (Width - i < 4 ? Width - i : 4) * 2);
        }
    }
}

// The tallest glyph written a run at a time; taller ones are written one by one.
static const int max_glyph_height = 64;

#if defined(__SSE2__) || defined(__ARM_NEON)
// Eight pixels at a time, where the processor has the lanes for it.
typedef Uint16 PixelLanes __attribute__((vector_size(16)));

// For each byte of a glyph's row, the lanes of its set bits.
static const struct ByteLanes {
    PixelLanes of[256];
    ByteLanes() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                of[b][i] = (b & (0x80 >> i)) ? 0xFFFF : 0;
    }
} byte_lanes;

// The rows of one glyph, each written Bytes wide.
template <size_t Bytes>
static inline void glyph_lanes(Uint8* out, int pitch, const GlyphPaint& g, int height) {
    const PixelLanes off = PixelLanes{} + g.off;
    const PixelLanes flip = PixelLanes{} + static_cast<Uint16>(g.on ^ g.off);
    // The rows copied first: the pixels written may be any memory, the copy not.
    unsigned char bits[max_glyph_height];
    int last = height - 1;
    memcpy(bits, g.rows, static_cast<size_t>(last + 1));
    if (g.underline)
        bits[last] = 0xFF;
    for (int r = 0; r <= last; ++r, out += pitch) {
        PixelLanes pixels = off ^ (flip & byte_lanes.of[bits[r]]);
        memcpy(out, &pixels, Bytes);
    }
}

// Each glyph's rows are written eight pixels wide, past its own cell into the
// next one of the run, which is written after it; the last one's exactly.
template <int Width>
static void glyph_run(Uint8* first_row, int pitch, const GlyphPaint* glyphs, int count,
                      int height) {
    static_assert(Width > 0 && Width <= 8, "one byte a row");
    for (int k = 0; k + 1 < count; ++k, first_row += Width * 2)
        glyph_lanes<sizeof(PixelLanes)>(first_row, pitch, glyphs[k], height);
    glyph_lanes<Width * 2>(first_row, pitch, glyphs[count - 1], height);
}
#else
template <int Width>
static void glyph_run(Uint8* first_row, int pitch, const GlyphPaint* glyphs, int count,
                      int height) {
    static const unsigned char full_row = 0xFF;
    for (int k = 0; k < count; ++k, first_row += Width * 2) {
        const GlyphPaint& g = glyphs[k];
        glyph_rows<Width>(first_row, pitch, g.rows, height - (g.underline ? 1 : 0), g.on, g.off);
        if (g.underline)
            glyph_rows<Width>(first_row + (height - 1) * pitch, pitch, &full_row, 1, g.on, g.off);
    }
}
#endif

// The rows of a glyph wider than a byte: row_bytes bytes a row, bit 7 of the
// first leftmost; the last row all set when underlined.
static void wide_glyph_rows(SDL_Surface* surface, long long x, long long y,
                            const unsigned char* rows, int width, int height, Uint16 on, Uint16 off,
                            bool underline) {
    const int row_bytes = (width + 7) / 8;
#if defined(__SSE2__) || defined(__ARM_NEON)
    const PixelLanes off_lanes = PixelLanes{} + off;
    const PixelLanes flip = PixelLanes{} + static_cast<Uint16>(on ^ off);
#endif
    for (int r = 0; r < height; ++r) {
        Uint16* out = pixel_row(surface, static_cast<int>(y) + r) + x;
        const unsigned char* bits = rows + static_cast<size_t>(r) * row_bytes;
        const bool full = underline && r == height - 1;
#if defined(__SSE2__) || defined(__ARM_NEON)
        // Eight pixels a byte; the last byte's only as far as the width.
        for (int c = 0; c < row_bytes; ++c) {
            PixelLanes pixels = off_lanes ^ (flip & byte_lanes.of[full ? 0xFF : bits[c]]);
            const int left = width - c * 8;
            memcpy(out + c * 8, &pixels, static_cast<size_t>(left < 8 ? left : 8) * 2);
        }
#else
        for (int i = 0; i < width; ++i)
            out[i] = (full || (bits[i >> 3] & (0x80 >> (i & 7)))) ? on : off;
#endif
    }
}

bool write_glyphs(SDL_Surface* surface, long long x, long long y, const GlyphPaint* glyphs,
                  int count, int width, int height) {
    if (surface == nullptr || count <= 0 || height <= 0 ||
        !block_inside(surface, x, y, width * static_cast<long long>(count), height) ||
        !lock_surface(surface))
        return false;
    if (surface->pixels == nullptr) {
        unlock_surface(surface);
        return false;
    }
    if ((width == 6 || width == 4 || width == 8) && height <= max_glyph_height) {
        Uint8* first_row = reinterpret_cast<Uint8*>(pixel_row(surface, static_cast<int>(y)) + x);
        if (width == 6)
            glyph_run<6>(first_row, surface->pitch, glyphs, count, height);
        else if (width == 4)
            glyph_run<4>(first_row, surface->pitch, glyphs, count, height);
        else
            glyph_run<8>(first_row, surface->pitch, glyphs, count, height);
        unlock_surface(surface);
        return true;
    }
    if (width > 8) {
        for (int k = 0; k < count; ++k)
            wide_glyph_rows(surface, x + k * static_cast<long long>(width), y, glyphs[k].rows,
                            width, height, glyphs[k].on, glyphs[k].off, glyphs[k].underline);
        unlock_surface(surface);
        return true;
    }
    unlock_surface(surface);
    // Other sizes, a glyph at a time.
    std::vector<unsigned char> lined;
    for (int k = 0; k < count; ++k) {
        lined.assign(glyphs[k].rows, glyphs[k].rows + height);
        if (glyphs[k].underline)
            lined.back() = 0xFF;
        write_glyph(surface, x + k * width, y, lined.data(), width, height, glyphs[k].on,
                    glyphs[k].off);
    }
    return true;
}

bool write_glyph(SDL_Surface* surface, long long x, long long y, const unsigned char* glyph,
                 int width, int height, int on, int off) {
    if (surface == nullptr || !block_inside(surface, x, y, width, height) || !lock_surface(surface))
        return false;
    // A surface that needs locking may have its pixel memory only while locked.
    if (surface->pixels == nullptr) {
        unlock_surface(surface);
        return false;
    }
    Uint16 on16 = static_cast<Uint16>(on), off16 = static_cast<Uint16>(off);
    int top = static_cast<int>(y);
    Uint8* first_row = reinterpret_cast<Uint8*>(pixel_row(surface, top) + x);
    if (width == 6)
        glyph_rows<6>(first_row, surface->pitch, glyph, height, on16, off16);
    else if (width == 4)
        glyph_rows<4>(first_row, surface->pitch, glyph, height, on16, off16);
    else if (width == 8)
        glyph_rows<8>(first_row, surface->pitch, glyph, height, on16, off16);
    else if (width > 8)
        wide_glyph_rows(surface, x, y, glyph, width, height, on16, off16, false);
    else
        for (int r = 0; r < height; ++r) {
            Uint16* out = pixel_row(surface, top + r) + x;
            unsigned bits = glyph[r];
            for (int i = 0; i < width; ++i) {
                out[i] = (bits & 0x80) ? on16 : off16;
                bits <<= 1;
            }
        }
    unlock_surface(surface);
    return true;
}
