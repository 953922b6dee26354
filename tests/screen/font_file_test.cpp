// Font files read into cells, glyphs and code points, and broken ones refused
// with one message.
#include "screen/font_file.h"

#include "base/utf8.h"
#include "screen/font_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef DRAVILUNE_ZLIB
#include <zlib.h>
#endif

namespace {

using fixtures::Bytes;

const std::vector<std::string> letter_a = {
    "...##...", "..#..#..", ".#....#.", "########", "#......#", "#......#",
};
// Ten wide: its second byte of a row is read too.
const std::vector<std::string> wide_a = {
    "#...##...#", "...#..#...", "..#....#..", "##########", "#........#", "##......##",
};

std::vector<std::string> picture(const FontFile& font, size_t glyph) {
    std::vector<std::string> rows;
    for (int y = 0; y < font.height; ++y) {
        std::string row;
        for (int x = 0; x < font.glyph_width(glyph); ++x)
            row += font.pixel(glyph, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::string utf8(uint32_t code_point) {
    std::string s;
    utf8_append(s, code_point);
    return s;
}

// PSF1 of 256 glyphs of 8x6 with 'A' drawn at 0x41.
Bytes psf1_glyphs(size_t count = 256) {
    return fixtures::psf_glyphs(count, 8, 6, {{0x41, letter_a}});
}

// Glyph 0x41 for A and Greek Alpha, U+0301 only inside a sequence; glyph 1
// for the smiling face.
Bytes psf1_table_256(bool cut = false) {
    std::vector<std::vector<uint16_t>> entries(256);
    entries[1] = {0x263A};
    entries[0x41] = {0x41, 0x391, 0xFFFE, 0x41, 0x301};
    Bytes table = fixtures::psf1_table(entries);
    if (cut)
        table.resize(table.size() - 1);
    return table;
}

// PSF2 of 3 glyphs of 10x6: the wide A at 1, for 'A' and (in UTF-8) e with
// acute; U+1F600 at 2; e and U+0301 only as a sequence.
Bytes psf2_font(fixtures::Psf2Header h = {3, 10, 6}, std::vector<std::string> entries = {}) {
    if (entries.empty())
        entries = {" ", "A" + utf8(0xE9) + "\xFE" + "e" + utf8(0x301), utf8(0x1F600)};
    Bytes glyphs = fixtures::psf_glyphs(3, 10, 6, {{1, wide_a}});
    return fixtures::psf2(h, glyphs, h.flags & 1 ? fixtures::psf2_table(entries) : Bytes{});
}

// A BDF or PCF font of 8x6 cells (ascent 5): 'A', a period drawn small at an
// offset, a glyph with blank columns past its cell, a wide one, one outside
// every encoding.
fixtures::XFont x_font() {
    fixtures::XFont f;
    f.glyphs = {
        {'A', 8, 0, -1, letter_a},
        {'.', 8, 3, 0, {"##", "##"}},
        {'-', 8, 0, 2, {"######....", "#.........", "######...."}},
        {0x4E00, 16, 1, 1, {"##############", "#............#"}},
        {-1, 8, 0, 0, {"########"}},
    };
    return f;
}

fixtures::XFont x_font_with(const std::function<void(fixtures::XFont&)>& change) {
    fixtures::XFont f = x_font();
    change(f);
    return f;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes gzip(const Bytes& plain) {
#ifdef DRAVILUNE_ZLIB
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, plain.size()) + 64);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
#else
    Bytes out{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    fixtures::append(out, plain);
    return out;
#endif
}

Bytes cut(Bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

Bytes with_byte(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

struct Case {
    const char* what;
    Bytes bytes;
    std::string error; // words of the message; empty for a font that loads
    int width = 0, height = 0;
    uint32_t code_point = 0;
    long glyph = -1;                 // code_point's glyph; -1: lacking
    std::vector<std::string> rows{}; // and its picture, when given
};

std::vector<Case> cases() {
    using fixtures::Psf2Header;
    std::vector<Case> c = {
        {"PSF1 without a table: CP437's positions", fixtures::psf1(0, 6, psf1_glyphs()), "", 8, 6,
         'A', 0x41, letter_a},
        {"PSF1 without a table: a box drawing glyph", fixtures::psf1(0, 6, psf1_glyphs()), "", 8, 6,
         0x2591, 0xB0},
        {"PSF1 without a table: a byte past ASCII is not Latin-1",
         fixtures::psf1(0, 6, psf1_glyphs()), "", 8, 6, 0xE9, 0x82},
        {"PSF1 table: a second code point", fixtures::psf1(2, 6, psf1_glyphs(), psf1_table_256()),
         "", 8, 6, 0x391, 0x41, letter_a},
        {"PSF1 table: a sequence's code point is not mapped",
         fixtures::psf1(2, 6, psf1_glyphs(), psf1_table_256()), "", 8, 6, 0x301, -1},
        {"PSF1 table: a position the table does not name is not mapped",
         fixtures::psf1(2, 6, psf1_glyphs(), psf1_table_256()), "", 8, 6, 0xB0, -1},
        {"PSF1 of 512 glyphs",
         fixtures::psf1(3, 6, psf1_glyphs(512),
                        [] {
                            std::vector<std::vector<uint16_t>> e(512);
                            e[300] = {0x416};
                            return fixtures::psf1_table(e);
                        }()),
         "", 8, 6, 0x416, 300},
        {"PSF1 cut in its glyphs", cut(fixtures::psf1(0, 6, psf1_glyphs()), 1),
         "cut short: 256 glyphs of 6 bytes need 1540 bytes, the file has 1539"},
        {"PSF1 whose table runs off", fixtures::psf1(2, 6, psf1_glyphs(), psf1_table_256(true)),
         "the Unicode table ends inside the entry of glyph 255"},
        {"PSF1 with no rows", fixtures::psf1(0, 0, {}), "a glyph height of 0"},
        {"PSF1 header cut", {0x36, 0x04, 0}, "cut short in its header"},
        {"PSF2 table: two bytes a row", psf2_font(), "", 10, 6, 'A', 1, wide_a},
        {"PSF2 table: UTF-8 of two bytes", psf2_font(), "", 10, 6, 0xE9, 1},
        {"PSF2 table: UTF-8 of four bytes", psf2_font(), "", 10, 6, 0x1F600, 2},
        {"PSF2 table: a sequence's code point is not mapped", psf2_font(), "", 10, 6, 0x301, -1},
        {"PSF2 with a longer header", psf2_font({3, 10, 6, 1, 40}), "", 10, 6, 'A', 1, wide_a},
        {"PSF2 without a table", psf2_font({3, 10, 6, 0}), "", 10, 6, 0x263A, 1},
        {"PSF2 glyph count past its end", psf2_font({1000, 10, 6}), "cut short: 1000 glyphs"},
        {"PSF2 of no glyphs", psf2_font({0, 10, 6}), "0 glyphs"},
        {"PSF2 of too many glyphs", psf2_font({100000, 10, 6}), "100000 glyphs (1 to 65536)"},
        {"PSF2 too wide", psf2_font({3, 65, 6}), "glyphs of 65x6 (at most 64x128)"},
        {"PSF2 too tall", psf2_font({3, 8, 129}), "glyphs of 8x129"},
        {"PSF2 glyph size against its cell", psf2_font({3, 10, 6, 1, 32, 6}),
         "6 bytes a glyph where 10x6 takes 12"},
        {"PSF2 header past the end", psf2_font({3, 10, 6, 1, 0xFFFFFFF0u}), "cut short"},
        {"PSF2 whose table runs off", cut(psf2_font(), 1),
         "the Unicode table ends inside the entry of glyph 2"},
        {"PSF2 table of malformed UTF-8", psf2_font({3, 10, 6}, {" ", "\xC3(", "x"}),
         "malformed UTF-8 in the Unicode table, in the entry of glyph 1"},
        {"BDF: a full glyph", text(fixtures::bdf(x_font())), "", 8, 6, 'A', 0, letter_a},
        {"BDF: a small glyph placed by its offsets",
         text(fixtures::bdf(x_font())),
         "",
         8,
         6,
         '.',
         1,
         {"........", "........", "........", "...##...", "...##...", "........"}},
        {"BDF: blank columns past the cell cut away",
         text(fixtures::bdf(x_font())),
         "",
         8,
         6,
         '-',
         2,
         {"######..", "#.......", "######..", "........", "........", "........"}},
        {"BDF: a glyph of twice the cell is wide",
         text(fixtures::bdf(x_font())),
         "",
         8,
         6,
         0x4E00,
         3,
         {"................", "................", ".##############.", ".#............#.",
          "................", "................"}},
        {"BDF of more wide glyphs than narrow: the cell is ASCII's",
         text(fixtures::bdf(x_font_with([](auto& f) {
             for (int32_t code = 0x4E01; code < 0x4E09; ++code)
                 f.glyphs.push_back({code, 16, 0, 0, {"################"}});
         }))),
         "", 8, 6, 0x4E08, 11},
        {"BDF pixels right of the cell",
         text(fixtures::bdf(x_font_with([](auto& f) { f.glyphs[1].x = 7; }))),
         "U+002E has pixels outside its 8x6 cell"},
        {"BDF pixels above the cell",
         text(fixtures::bdf(x_font_with([](auto& f) { f.glyphs[0].y = 0; }))),
         "U+0041 has pixels outside its 8x6 cell"},
        {"BDF an absurd box", text(fixtures::bdf(x_font_with([](auto& f) {
             f.glyphs[0].rows.assign(200, "########");
         }))),
         "BBX of 8x200"},
        {"BDF cells of too many rows",
         text(fixtures::bdf(x_font_with([](auto& f) { f.ascent = 200; }))),
         "a cell of 1 to 128 rows"},
        {"BDF too wide a cell", text(fixtures::bdf(x_font_with([](auto& f) {
             for (auto& g : f.glyphs)
                 g.advance = 100;
         }))),
         "a cell of 100x6 (at most 64x128)"},
        {"BDF of another charset",
         text(fixtures::bdf(x_font_with([](auto& f) { f.registry = "KOI8", f.encoding = "R"; }))),
         "its characters are in KOI8-R, not in Unicode"},
        {"BDF of a charset named with control characters",
         text(fixtures::bdf(x_font_with([](auto& f) { f.registry = "KOI8\x1b[2J"; }))),
         "its characters are in KOI8?[2J-1, not in Unicode"},
        {"BDF of no glyphs", text(fixtures::bdf(x_font_with([](auto& f) { f.glyphs.clear(); }))),
         "it has no glyphs"},
        {"BDF cut inside a glyph", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.substr(0, s.find("BBX", s.find("STARTCHAR")));
         }()),
         "it ends inside a glyph"},
        {"BDF cut inside a glyph's rows", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.substr(0, s.find("BITMAP") + 10);
         }()),
         "a glyph with 1 of its 6 rows"},
        {"BDF a row cut short", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.replace(s.find("\n18\n") + 1, 2, "1");
         }()),
         "a row of 1 hexadecimal digits where the BBX takes 2"},
        {"BDF a row that is not hexadecimal", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.replace(s.find("\n18\n") + 1, 2, "1g");
         }()),
         "not hexadecimal"},
        {"BDF fewer rows than its box", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.erase(s.find("\n18\n") + 1, 3);
         }()),
         "a glyph with 5 of its 6 rows"},
        {"BDF a BBX without its numbers", text([] {
             std::string s = fixtures::bdf(x_font());
             return s.replace(s.find("BBX 8 6"), 7, "BBX 8");
         }()),
         "line 16: BBX without its numbers"},
        {"not a font", text("hello\n"), "not a PSF, BDF or PCF font"},
        {"empty", {}, "not a PSF, BDF or PCF font"},
    };
    // PCF in every byte and bit order, padding and unit, as BDF above.
    const fixtures::PcfLayout layouts[] = {
        {}, {false, false, 0, 0, true}, {true, false, 2, 2, false}, {false, true, 1, 1, true}};
    for (const auto& layout : layouts) {
        Bytes file = fixtures::pcf(x_font(), layout);
        c.push_back({"PCF: a full glyph", file, "", 8, 6, 'A', 0, letter_a});
        c.push_back({"PCF: a small glyph placed by its metrics",
                     file,
                     "",
                     8,
                     6,
                     '.',
                     1,
                     {"........", "........", "........", "...##...", "...##...", "........"}});
        c.push_back({"PCF: a wide glyph",
                     file,
                     "",
                     8,
                     6,
                     0x4E00,
                     3,
                     {"................", "................", ".##############.",
                      ".#............#.", "................", "................"}});
    }
    Bytes pcf = fixtures::pcf(x_font());
    // The table of contents: count at 4, entries of type, format, size, offset
    // from 8; the bitmaps are its fourth table.
    size_t bitmaps_at = pcf[8 + 3 * 16 + 12] | pcf[8 + 3 * 16 + 13] << 8;
    auto toc = [&](size_t field, uint32_t value) {
        Bytes b = pcf;
        for (int i = 0; i < 4; ++i)
            b[field + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    std::vector<Case> hostile = {
        {"PCF table of contents past the end", toc(4, 1000), "a table of contents of 1000"},
        {"PCF table past the end", toc(8 + 3 * 16 + 12, 0x7FFFFFF0), "past the file's end"},
        {"PCF without bitmaps", toc(8 + 3 * 16, 0x40), "it lacks its metrics, bitmaps"},
        // The bitmaps' numbers are big-endian: a count's low byte is its last.
        {"PCF glyph count past its metrics", with_byte(pcf, bitmaps_at + 7, 9),
         "a bitmap table of 9 glyphs for 5 metrics"},
        {"PCF glyph bitmap past the table", with_byte(pcf, bitmaps_at + 8 + 4 * 3 + 2, 0x70),
         "U+4E00's bitmap runs past the table's end"},
        {"PCF cut in its encodings", cut(pcf, 200), "an encoding table cut short"},
        {"PCF of another charset",
         fixtures::pcf(x_font_with([](auto& f) { f.registry = "ISO8859", f.encoding = "2"; })),
         "its characters are in ISO8859-2, not in Unicode"},
        {"PCF of Latin-1", fixtures::pcf(x_font_with([](auto& f) {
             f.registry = "ISO8859", f.encoding = "1";
             f.glyphs.pop_back(), f.glyphs.pop_back();
         })),
         "", 8, 6, 'A', 0, letter_a},
        {"PCF pixels outside the cell",
         fixtures::pcf(x_font_with([](auto& f) { f.glyphs[3].advance = 8; })),
         "U+4E00 has pixels outside its 8x6 cell"},
    };
    c.insert(c.end(), hostile.begin(), hostile.end());
    // The same fonts gzip-compressed.
    if (font_file_reads_gzip()) {
        c.push_back({"gzip of PSF1", gzip(fixtures::psf1(2, 6, psf1_glyphs(), psf1_table_256())),
                     "", 8, 6, 0x391, 0x41, letter_a});
        c.push_back({"gzip of PSF2", gzip(psf2_font()), "", 10, 6, 0x1F600, 2});
        c.push_back(
            {"gzip of BDF", gzip(text(fixtures::bdf(x_font()))), "", 8, 6, 'A', 0, letter_a});
        c.push_back({"gzip of PCF", gzip(pcf), "", 8, 6, 'A', 0, letter_a});
        c.push_back(
            {"gzip of a broken font", gzip(psf2_font({1000, 10, 6})), "cut short: 1000 glyphs"});
        c.push_back({"gzip cut short", cut(gzip(psf2_font()), 12), "the gzip stream is cut short"});
        c.push_back(
            {"gzip damaged", with_byte(gzip(psf2_font()), 10, 0xFF), "the gzip stream is damaged"});
        c.push_back({"gzip past 16 MiB", gzip(Bytes(kFontMaxBytes + 1, 0)),
                     "larger than 16 MiB once decompressed"});
    } else {
        c.push_back({"gzip in a build without zlib", gzip(psf2_font()),
                     "compressed with gzip, which this build cannot read"});
    }
    return c;
}

TEST(FontFile, EachFileItsCellGlyphsAndCodePointsOrItsError) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        FontFile font;
        std::string error = parse_font_file("fonts/x.psf.gz", c.bytes.data(), c.bytes.size(), font);
        if (!c.error.empty()) {
            EXPECT_EQ(error.rfind("fonts/x.psf.gz: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            for (char ch : error)
                EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << error;
            EXPECT_EQ(font.glyph_count(), 0u);
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(font.width, c.width);
        EXPECT_EQ(font.height, c.height);
        EXPECT_EQ(font.glyph_for(c.code_point), c.glyph);
        if (!c.rows.empty() && c.glyph >= 0) {
            EXPECT_EQ(picture(font, static_cast<size_t>(c.glyph)), c.rows);
        }
        // Every glyph within the bits, every code point's glyph a glyph.
        size_t end = 0;
        for (size_t g = 0; g < font.glyph_count(); ++g)
            end = std::max(end, font.offsets[g] + font.row_bytes(g) * font.height);
        EXPECT_LE(end, font.bits.size());
        for (const auto& entry : font.code_points)
            EXPECT_LT(entry.second, font.glyph_count());
    }
}

TEST(FontFile, NameFromTheFileOrItsFontName) {
    FontFile font;
    Bytes psf = psf2_font();
    ASSERT_EQ(parse_font_file("dir/ter-v16n.psfu.gz", psf.data(), psf.size(), font), "");
    EXPECT_EQ(font.name, "ter-v16n");
    Bytes bdf = text(fixtures::bdf(x_font()));
    ASSERT_EQ(parse_font_file("dir/x.bdf", bdf.data(), bdf.size(), font), "");
    EXPECT_EQ(font.name, x_font().name);
    Bytes pcf = fixtures::pcf(x_font());
    ASSERT_EQ(parse_font_file("dir/x.pcf", pcf.data(), pcf.size(), font), "");
    EXPECT_EQ(font.name, x_font().name);
}

TEST(FontFile, FilesThatCannotBeReadOrAreTooLarge) {
    FontFile font;
    EXPECT_EQ(load_font_file("/nonexistent/font.psf", font),
              "/nonexistent/font.psf: No such file or directory");
    EXPECT_EQ(load_font_file("/", font), "/: Is a directory");
    char path[] = "/tmp/font_file_test.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    Bytes big(kFontMaxBytes + 1, 0);
    big[0] = 0x36, big[1] = 0x04;
    ASSERT_EQ(write(fd, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    close(fd);
    EXPECT_EQ(load_font_file(path, font), std::string(path) + ": larger than 16 MiB");
    Bytes psf = psf2_font();
    FILE* file = std::fopen(path, "wb");
    ASSERT_TRUE(file);
    std::fwrite(psf.data(), 1, psf.size(), file);
    std::fclose(file);
    EXPECT_EQ(load_font_file(path, font), "");
    EXPECT_EQ(font.glyph_for('A'), 1);
    unlink(path);
}

// The fonts Debian's packages install, where they are: Spleen 8x16's PCF
// form draws every code point as its BDF form (converted from it by pcf2bdf)
// does, and ASCII as its PSF form does.
std::vector<std::string> picture_of(const FontFile& font, uint32_t code_point) {
    long glyph = font.glyph_for(code_point);
    return glyph < 0 ? std::vector<std::string>{} : picture(font, static_cast<size_t>(glyph));
}

TEST(FontFile, InstalledFontsAgreeAcrossFormats) {
    const char* psf_path = "/usr/share/consolefonts/spleen-8x16.psfu.gz";
    const char* pcf_path = "/usr/share/fonts/X11/misc/spleen-8x16.pcf.gz";
    if (!font_file_reads_gzip() || access(psf_path, R_OK) != 0 || access(pcf_path, R_OK) != 0)
        GTEST_SKIP() << "fonts-spleen is not installed, or this build reads no gzip";
    FontFile psf, pcf;
    ASSERT_EQ(load_font_file(psf_path, psf), "");
    ASSERT_EQ(load_font_file(pcf_path, pcf), "");
    EXPECT_EQ(psf.width, 8);
    EXPECT_EQ(psf.height, 16);
    EXPECT_EQ(pcf.width, 8);
    EXPECT_EQ(pcf.height, 16);
    for (uint32_t code_point = 0x21; code_point < 0x7F; ++code_point) {
        ASSERT_FALSE(picture_of(psf, code_point).empty()) << code_point;
        ASSERT_EQ(picture_of(pcf, code_point), picture_of(psf, code_point)) << code_point;
    }
    // Box drawing reaches the cell's edges.
    std::vector<std::string> cross = picture_of(psf, 0x253C);
    ASSERT_EQ(cross.size(), 16u);
    EXPECT_EQ(cross[0][3], '#');
    EXPECT_EQ(cross[15][3], '#');
    EXPECT_EQ(cross[7], "########");
    char bdf_path[] = "/tmp/font_file_test.XXXXXX";
    int fd = mkstemp(bdf_path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string convert = std::string("pcf2bdf -o ") + bdf_path + " " + pcf_path + " 2>/dev/null";
    FontFile bdf;
    std::string error = "pcf2bdf did not run";
    if (std::system(convert.c_str()) == 0)
        error = load_font_file(bdf_path, bdf);
    unlink(bdf_path);
    if (error == "pcf2bdf did not run")
        GTEST_SKIP() << "pcf2bdf is not installed: the BDF form was not compared";
    ASSERT_EQ(error, "");
    EXPECT_EQ(bdf.name, pcf.name);
    ASSERT_EQ(bdf.code_points, pcf.code_points);
    for (const auto& entry : pcf.code_points)
        ASSERT_EQ(picture(bdf, entry.second), picture(pcf, entry.second)) << entry.first;
}

// PSF1 with a table, PSF1 of 512 glyphs, PSF2, PCF, as Debian installs them.
TEST(FontFile, InstalledConsoleFontsLoad) {
    struct Installed {
        const char* path;
        int width, height;
    };
    const Installed fonts[] = {{"/usr/share/consolefonts/Lat15-Terminus16.psf.gz", 8, 16},
                               {"/usr/share/consolefonts/Unifont-APL8x16.psf.gz", 8, 16},
                               {"/usr/share/consolefonts/Lat15-Terminus32x16.psf.gz", 16, 32},
                               {"/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz", 8, 16}};
    int loaded = 0;
    for (const Installed& installed : fonts) {
        if (!font_file_reads_gzip() || access(installed.path, R_OK) != 0)
            continue;
        SCOPED_TRACE(installed.path);
        FontFile font;
        ASSERT_EQ(load_font_file(installed.path, font), "");
        EXPECT_EQ(font.width, installed.width);
        EXPECT_EQ(font.height, installed.height);
        long a = font.glyph_for('A'), space = font.glyph_for(' ');
        ASSERT_GE(a, 0);
        ASSERT_GE(space, 0);
        EXPECT_NE(picture(font, a), picture(font, space));
        EXPECT_EQ(picture(font, space),
                  std::vector<std::string>(font.height, std::string(font.width, '.')));
        ++loaded;
    }
    if (loaded == 0)
        GTEST_SKIP() << "none of Debian's console fonts is installed, or this build reads no gzip";
}

} // namespace
