// A font file's font made a BitmapFont: its byte table, its code points, and
// what its fallback adds.
#include "screen/font_load.h"

#include <gtest/gtest.h>

#include "screen/font_fixtures.h"

namespace {

using fixtures::Bytes;

// A PSF2 font of width x height whose glyph i stands for code_points[i] and
// has its first row set to i + 1, but for those drawn.
FontFile psf2_font(const std::string& name, int width, int height,
                   const std::vector<std::string>& code_points,
                   const std::vector<fixtures::PsfGlyph>& drawn = {}) {
    fixtures::Psf2Header h{static_cast<uint32_t>(code_points.size()), static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height)};
    Bytes glyphs = fixtures::psf_glyphs(code_points.size(), width, height, drawn);
    size_t size = static_cast<size_t>((width + 7) / 8) * height;
    for (size_t i = 0; i < code_points.size(); ++i)
        if (std::none_of(drawn.begin(), drawn.end(),
                         [i](const fixtures::PsfGlyph& g) { return g.index == i; }))
            glyphs[i * size] = static_cast<uint8_t>(i + 1);
    Bytes file = fixtures::psf2(h, glyphs, fixtures::psf2_table(code_points));
    FontFile font;
    EXPECT_EQ(parse_font_file(name, file.data(), file.size(), font), "");
    return font;
}

std::vector<unsigned char> rows_of(const BitmapFont& f, uint32_t cp) {
    int glyph = f.find(cp);
    if (glyph < 0)
        return {};
    return std::vector<unsigned char>(f.glyph_rows(glyph), f.glyph_rows(glyph) + f.glyph_bytes());
}

TEST(LoadedFont, TheFontsOwnGlyphsThenTheFallbacksThatFit) {
    FontFile main = psf2_font("main.psf", 8, 4, {"A", "\xe2\x94\x80", "B"});
    // The fallback's B is not taken: the font has one. Its glyphs are 6 wide,
    // centred in the 8-wide cell; the wide one is left out.
    FontFile fallback = psf2_font("fallback.psf", 6, 2, {"B", "\xd0\x96", "\xef\xbf\xbd"},
                                  {{1, {"######", "#....#"}}, {2, {"#....#", "######"}}});
    LoadedFont loaded;
    ASSERT_EQ(loaded.build("main.psf", main, &fallback), "");
    ASSERT_TRUE(loaded.ready());
    const BitmapFont& f = loaded.font();
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 4);
    EXPECT_STREQ(f.name, "main");
    EXPECT_EQ(f.count, 5);
    EXPECT_EQ(rows_of(f, 'A'), (std::vector<unsigned char>{1, 0, 0, 0}));
    EXPECT_EQ(rows_of(f, 'B'), (std::vector<unsigned char>{3, 0, 0, 0}));
    // Zhe from the fallback: two rows of six, one row down, one pixel in.
    EXPECT_EQ(rows_of(f, 0x416), (std::vector<unsigned char>{0, 0x7E, 0x42, 0}));
    EXPECT_TRUE(rows_of(f, 'C').empty());
    // The byte table: ASCII at its codes, the special graphics' line at 18,
    // the replacement character at 0, nothing for what neither has.
    EXPECT_EQ(f.byte_glyph('A')[0], 1);
    EXPECT_EQ(f.byte_glyph(18)[0], 2);
    EXPECT_EQ(std::vector<unsigned char>(f.byte_glyph(0), f.byte_glyph(0) + 4),
              (std::vector<unsigned char>{0, 0x42, 0x7E, 0}));
    EXPECT_EQ(f.byte_glyph('C')[0], 0);
    EXPECT_EQ(f.latin1_shift, 0);
}

TEST(LoadedFont, ABoldVariantInTheRegularFontsOrder) {
    FontFile main = psf2_font("main.psf", 8, 4, {"A", "B"});
    FontFile fallback = psf2_font("fallback.psf", 8, 4, {"\xd0\x96"});
    // Bold A and Zhe drawn; C is not in the regular font and is not added.
    FontFile bold = psf2_font("bold.psf", 8, 4, {"A", "C", "\xd0\x96"},
                              {{0, {"########", "########"}}, {2, {"#......#", "########"}}});
    LoadedFont loaded;
    ASSERT_EQ(loaded.build("main.psf", main, &fallback), "");
    ASSERT_FALSE(loaded.font().has_bold());
    ASSERT_EQ(loaded.add_bold("bold.psf", bold), "");
    const BitmapFont& f = loaded.font();
    ASSERT_TRUE(f.has_bold());
    ASSERT_NE(f.bold_byte_glyphs, nullptr);
    EXPECT_EQ(f.count, 3);
    EXPECT_LT(f.find('C'), 0);
    auto bold_rows = [&f](uint32_t cp) {
        const unsigned char* rows = f.bold_glyphs + f.find(cp) * f.glyph_bytes();
        return std::vector<unsigned char>(rows, rows + f.glyph_bytes());
    };
    EXPECT_EQ(bold_rows('A'), (std::vector<unsigned char>{0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(bold_rows(0x416), (std::vector<unsigned char>{0x81, 0xFF, 0, 0}));
    EXPECT_EQ(bold_rows('B'), rows_of(f, 'B')) << "the regular glyph where bold has none";
    EXPECT_EQ(rows_of(f, 'A'), (std::vector<unsigned char>{1, 0, 0, 0})) << "regular unchanged";
    EXPECT_EQ(f.bold_byte_glyphs['A' * f.glyph_bytes()], 0xFF);
    EXPECT_EQ(f.bold_byte_glyphs['B' * f.glyph_bytes()], f.byte_glyph('B')[0]);

    // A bold font of another cell is refused, naming its file; the font stays as it was.
    LoadedFont other;
    ASSERT_EQ(other.build("main.psf", main, nullptr), "");
    const std::string message =
        other.add_bold("tall-bold.psf", psf2_font("tall-bold.psf", 8, 8, {"A"}));
    EXPECT_NE(message.find("tall-bold.psf"), std::string::npos) << message;
    EXPECT_NE(message.find("8x8"), std::string::npos) << message;
    EXPECT_EQ(other.font().bold_glyphs, nullptr);
    EXPECT_EQ(other.font().bold_byte_glyphs, nullptr);
}

TEST(LoadedFont, AFallbackWithALargerCellIsLeftOut) {
    FontFile main = psf2_font("main.psf", 8, 8, {"A"});
    FontFile fallback = psf2_font("big.psf", 8, 16, {"B"});
    LoadedFont loaded;
    ASSERT_EQ(loaded.build("main.psf", main, &fallback), "");
    EXPECT_EQ(loaded.font().count, 1);
    EXPECT_LT(loaded.font().find('B'), 0);
}

TEST(LoadedFont, ACellWiderThanTheScreenTakesIsRefused) {
    FontFile main = psf2_font("huge.psf", 40, 8, {"A"});
    LoadedFont loaded;
    std::string message = loaded.build("fonts/huge.psf", main, nullptr);
    EXPECT_NE(message.find("fonts/huge.psf"), std::string::npos) << message;
    EXPECT_NE(message.find("40x8"), std::string::npos) << message;
    EXPECT_FALSE(loaded.ready());
}

TEST(LoadedFont, WideGlyphsRowsOfSeveralBytes) {
    FontFile main = psf2_font("wide.psf", 12, 2, {"A"}, {{0, {"#..........#", "############"}}});
    LoadedFont loaded;
    ASSERT_EQ(loaded.build("wide.psf", main, nullptr), "");
    EXPECT_EQ(rows_of(loaded.font(), 'A'), (std::vector<unsigned char>{0x80, 0x10, 0xFF, 0xF0}));
}

TEST(LoadedFont, AWideGlyphOfTheFallbackIsTwoCells) {
    FontFile main = psf2_font("main.psf", 8, 6, {"A"});
    // A BDF fallback of 8x6 cells: an ideograph 16 wide, drawn to both edges.
    fixtures::XFont x;
    x.glyphs = {{'B', 8, 0, 0, {"#######."}},
                {0x4E00, 16, 0, -1, {"#..............#", "################"}}};
    std::string text = fixtures::bdf(x);
    FontFile fallback;
    ASSERT_EQ(parse_font_file("wide.bdf", reinterpret_cast<const uint8_t*>(text.data()),
                              text.size(), fallback),
              "");
    LoadedFont loaded;
    ASSERT_EQ(loaded.build("main.psf", main, &fallback), "");
    const BitmapFont& f = loaded.font();
    // The code point twice: its left half, then its right.
    int left = f.find(0x4E00);
    ASSERT_GE(left, 0);
    ASSERT_LT(left + 1, f.count);
    EXPECT_EQ(f.code_points[left + 1], 0x4E00u);
    auto rows = [&f](int glyph) {
        return std::vector<unsigned char>(f.glyph_rows(glyph), f.glyph_rows(glyph) + 6);
    };
    EXPECT_EQ(rows(left), (std::vector<unsigned char>{0, 0, 0, 0, 0x80, 0xFF}));
    EXPECT_EQ(rows(left + 1), (std::vector<unsigned char>{0, 0, 0, 0, 0x01, 0xFF}));
    EXPECT_EQ(rows(f.find('B')), (std::vector<unsigned char>{0, 0, 0, 0, 0xFE, 0}));
}

} // namespace
