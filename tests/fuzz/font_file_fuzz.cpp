// libFuzzer target for the font file readers: any bytes (PSF1, PSF2, BDF, PCF
// or gzip, told by their first bytes) give a font whose glyphs lie within its
// bits and whose code points name its glyphs, or one line of error, neither
// with a control character of the file. A font read is made a BitmapFont
// with itself as its bold variant, every glyph of both weights read.
#include "screen/font_file.h"
#include "screen/font_load.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

volatile unsigned sink;

// No control character of the file reaches a message or the name.
bool printable(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontFile font;
    std::string error = parse_font_file("fuzz.font", data, size, font);
    if (!error.empty()) {
        check(error.rfind("fuzz.font: ", 0) == 0 && printable(error));
        check(font.glyph_count() == 0 && font.bits.empty() && font.code_points.empty());
        return 0;
    }
    check(font.width >= 1 && font.width <= kFontMaxWidth);
    check(font.height >= 1 && font.height <= kFontMaxHeight);
    check(font.glyph_count() >= 1 && font.glyph_count() <= kFontMaxGlyphs);
    check(font.wide.size() == font.glyph_count() && !font.name.empty() && printable(font.name));
    // Every pixel of every glyph read: past the bits, ASan stops the run.
    unsigned ink = 0;
    for (size_t g = 0; g < font.glyph_count(); ++g) {
        check(font.offsets[g] + static_cast<size_t>(font.row_bytes(g)) * font.height <=
              font.bits.size());
        for (int y = 0; y < font.height; ++y) {
            for (int x = 0; x < font.glyph_width(g); ++x)
                ink += font.pixel(g, x, y);
        }
    }
    uint32_t last = 0;
    for (size_t i = 0; i < font.code_points.size(); ++i) {
        check(font.code_points[i].second < font.glyph_count());
        check(i == 0 || font.code_points[i].first > last);
        last = font.code_points[i].first;
        check(font.glyph_for(last) == static_cast<long>(font.code_points[i].second));
    }
    LoadedFont made;
    if (made.build("fuzz.font", font, nullptr).empty()) {
        const BitmapFont& f = made.font();
        const std::string bold = made.add_bold("fuzz.font", font);
        check(bold.empty() == (f.count <= loaded_font_max_bold_glyphs));
        check(bold.empty() == f.has_bold());
        const size_t bytes = f.glyph_bytes();
        for (size_t i = 0; i < static_cast<size_t>(f.count) * bytes; ++i)
            ink += f.glyphs[i] ^ (f.has_bold() ? f.bold_glyphs[i] : 0);
        for (size_t i = 0; i < 256 * bytes; ++i)
            ink += f.byte_glyphs[i] ^ (f.has_bold() ? f.bold_byte_glyphs[i] : 0);
    }
    sink = ink;
    return 0;
}
