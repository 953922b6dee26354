// Glyph bits written as pixels: every width the fonts come in, one byte a row
// and more, alone and in runs, with and without the line under them.
#include "display/glyph_blit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const Uint16 on = 0xF81F, off = 0x07E0, untouched = 0x1234;

SDL_Surface* surface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(s, nullptr, untouched);
    return s;
}

Uint16 at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// The pixel a glyph's rows give at (x, y), read bit by bit.
bool bit(const std::vector<unsigned char>& rows, int width, int x, int y) {
    int row_bytes = (width + 7) / 8;
    return (rows[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
}

struct Size {
    int width, height;
};
const Size sizes[] = {{4, 6},   {6, 10},  {8, 16},  {6, 12},  {10, 20},
                      {12, 24}, {16, 32}, {11, 22}, {32, 64}, {8, 64}};

TEST(GlyphBlit, RunsOfEveryWidthShowTheirBits) {
    std::mt19937 random(7);
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const int count = 3, row_bytes = (size.width + 7) / 8;
        std::vector<std::vector<unsigned char>> rows(count);
        std::vector<GlyphPaint> paint(count);
        for (int k = 0; k < count; ++k) {
            rows[k].resize(static_cast<size_t>(row_bytes) * size.height);
            for (unsigned char& b : rows[k])
                b = static_cast<unsigned char>(random());
            paint[k] = GlyphPaint{rows[k].data(), on, off, k == 1};
        }
        // One pixel of margin on every side, to see nothing is written past the run.
        SDL_Surface* s = surface(size.width * count + 2, size.height + 2);
        ASSERT_TRUE(write_glyphs(s, 1, 1, paint.data(), count, size.width, size.height));
        for (int y = 0; y < size.height + 2; ++y)
            for (int x = 0; x < size.width * count + 2; ++x) {
                Uint16 want = untouched;
                if (y >= 1 && y <= size.height && x >= 1 && x <= size.width * count) {
                    int k = (x - 1) / size.width, gx = (x - 1) % size.width, gy = y - 1;
                    bool set = bit(rows[k], size.width, gx, gy) ||
                               (paint[k].underline && gy == size.height - 1);
                    want = set ? on : off;
                }
                ASSERT_EQ(at(s, x, y), want) << "at " << x << "," << y;
            }
        // One glyph alone, as write_glyph writes it.
        SDL_FillRect(s, nullptr, untouched);
        ASSERT_TRUE(write_glyph(s, 1, 1, rows[2].data(), size.width, size.height, on, off));
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                ASSERT_EQ(at(s, x + 1, y + 1), bit(rows[2], size.width, x, y) ? on : off);
        EXPECT_EQ(at(s, size.width + 1, 1), untouched);
        EXPECT_FALSE(write_glyph(s, 3, 1, rows[2].data(), size.width * count, size.height, on, off))
            << "a glyph past the surface's edge is not written";
        SDL_FreeSurface(s);
    }
}

} // namespace
