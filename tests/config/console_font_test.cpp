// The console's font from the configuration: found by path or shipped name,
// drawn as the file's own bitmaps, and a broken file reported and passed over.
#include "config/console_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "config/config.h"
#include "config/first_run.h"
#include "config/ini_reader.h"
#include "console/console.h"
#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "screen/font_file.h"
#include "screen/terminal.h"
#include "settings.h"
#include "test_support.h"

namespace {

const char* const terminus_16 = "/usr/share/consolefonts/Uni2-Terminus16.psf.gz";

std::string temp_folder() {
    char name[] = "/tmp/console_font_test.XXXXXX";
    return mkdtemp(name);
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A PSF1 file read here on its own: its 8-wide glyphs by code point, from
// its Unicode table (single code points only).
struct Psf1 {
    int height = 0;
    std::map<uint32_t, std::vector<unsigned char>> glyphs;
};

Psf1 read_psf1_gz(const char* path) {
    Psf1 font;
    std::string bytes;
    FILE* pipe = popen((std::string("gzip -dc ") + path).c_str(), "r");
    if (pipe == nullptr)
        return font;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        bytes.append(chunk, n);
    pclose(pipe);
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04 || !(bytes[2] & 2))
        return font;
    const int count = (bytes[2] & 1) ? 512 : 256;
    font.height = static_cast<unsigned char>(bytes[3]);
    size_t at = 4 + static_cast<size_t>(count) * font.height;
    for (int glyph = 0; glyph < count && at + 1 < bytes.size(); ++glyph) {
        bool sequence = false;
        for (; at + 1 < bytes.size(); at += 2) {
            uint32_t v = static_cast<unsigned char>(bytes[at]) |
                         static_cast<unsigned char>(bytes[at + 1]) << 8;
            if (v == 0xFFFF)
                break;
            if (v == 0xFFFE)
                sequence = true;
            else if (!sequence && !font.glyphs.count(v)) {
                const char* rows = bytes.data() + 4 + static_cast<size_t>(glyph) * font.height;
                font.glyphs[v].assign(rows, rows + font.height);
            }
        }
        at += 2;
    }
    return font;
}

class ConsoleFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        settings.console_emulation = true;
        folder = temp_folder();
    }
    void TearDown() override {
        if (console_active())
            console_stop();
        settings.console_font.reset();
        settings.console_emulation = false;
        set_geometry(1, true);
        teardown_display();
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // read_console_font on a configuration of these GENERAL lines; what it wrote to standard error.
    std::string read_config(const std::string& general) {
        std::string path = folder + "/dravilune.ini";
        write_file(path, "[GENERAL]\nemulation=linux\n" + general);
        IniReader ini;
        EXPECT_EQ(ini.Load(path.c_str()), 0);
        testing::internal::CaptureStderr();
        read_console_font(ini, path.c_str());
        return testing::internal::GetCapturedStderr();
    }
    std::string folder;
};

TEST_F(ConsoleFontTest, Terminus8x16DrawsItsOwnBitmaps) {
    if (access(terminus_16, R_OK) != 0 || !font_file_reads_gzip())
        GTEST_SKIP() << terminus_16 << " is not installed or gzip is not read";
    Psf1 reference = read_psf1_gz(terminus_16);
    ASSERT_EQ(reference.height, 16);
    EXPECT_EQ(read_config(std::string("font=") + terminus_16 + "\n"), "");
    ASSERT_NE(settings.console_font, nullptr);
    EXPECT_EQ(terminal_font(), settings.console_font->font());
    EXPECT_EQ(cell_width, 8);
    EXPECT_EQ(cell_height, 16);
    EXPECT_EQ(term_cols, 40);
    EXPECT_EQ(term_rows, text_height_with_keyboard / 16);
    console_start(100);
    // ASCII, Latin-1, Cyrillic and a line of the box drawing, underlined last.
    const uint32_t shown[] = {'H', 'g', 0xE9, 0x416, 0x2500, 0x2551};
    feed("\033[2;1HHg\xc3\xa9\xd0\x96\xe2\x94\x80\033[4m\xe2\x95\x91");
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(testing::Message() << "code point " << std::hex << shown[c]);
        ASSERT_EQ(reference.glyphs.count(shown[c]), 1u);
        const std::vector<unsigned char>& rows = reference.glyphs[shown[c]];
        std::string want, got = cell_picture(1, c, 0xffff, 0);
        for (int y = 0; y < 16; ++y) {
            if (y > 0)
                want += '\n';
            for (int x = 0; x < 8; ++x)
                want += ((rows[y] >> (7 - x)) & 1) || (c == 5 && y == 15) ? '#' : '.';
        }
        EXPECT_EQ(got, want);
    }
    // Every code point of the file is drawn as its own bitmap.
    int compared = 0;
    for (const auto& entry : reference.glyphs) {
        if (entry.first < 0x20 || (entry.first >= 0x7F && entry.first < 0xA0))
            continue;
        const unsigned char* rows = console_glyph_rows(console_glyph(entry.first));
        ASSERT_EQ(std::vector<unsigned char>(rows, rows + 16), entry.second)
            << "U+" << std::hex << entry.first;
        ++compared;
    }
    EXPECT_GT(compared, 400) << "the font's table was read";
}

TEST_F(ConsoleFontTest, TerminusBoldDrawsItsOwnBitmapsInBoldCells) {
    const char* const bold_16 = "/usr/share/consolefonts/Uni2-TerminusBold16.psf.gz";
    if (access(terminus_16, R_OK) != 0 || access(bold_16, R_OK) != 0 || !font_file_reads_gzip())
        GTEST_SKIP() << bold_16 << " is not installed or gzip is not read";
    Psf1 regular = read_psf1_gz(terminus_16), bold = read_psf1_gz(bold_16);
    ASSERT_EQ(bold.height, 16);
    EXPECT_EQ(read_config(std::string("font=") + terminus_16 + "\nfont_bold=" + bold_16 + "\n"),
              "");
    console_start(100);
    feed("\033[1;1HHg\xd0\x96\033[1mHg\xd0\x96");
    const uint32_t shown[] = {'H', 'g', 0x416};
    const Uint16 fg[] = {static_cast<Uint16>(default_fg),
                         static_cast<Uint16>(console_bright_form(default_fg & 0xFFFF))};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        const std::vector<unsigned char>& rows = (c < 3 ? regular : bold).glyphs[shown[c % 3]];
        ASSERT_EQ(rows.size(), 16u);
        std::string want;
        for (int y = 0; y < 16; ++y) {
            if (y > 0)
                want += '\n';
            for (int x = 0; x < 8; ++x)
                want += (rows[y] >> (7 - x)) & 1 ? '#' : '.';
        }
        EXPECT_EQ(cell_picture(0, c, fg[c / 3], static_cast<Uint16>(default_bg)), want);
    }
    EXPECT_NE(regular.glyphs['H'], bold.glyphs['H']) << "the two files differ";
}

TEST_F(ConsoleFontTest, ABrokenFileIsOneMessageAndTheBuiltInFont) {
    const std::pair<const char*, std::string> broken[] = {
        {"truncated.psf", std::string("\x36\x04\x02\x10", 4) + std::string(100, '\x7f')},
        {"empty.psf", ""},
        {"text.bdf", "STARTFONT 2.1\nFONTBOUNDINGBOX 8 16 0 -4\nCHARS 1\nSTARTCHAR A\n"},
    };
    for (const auto& file : broken) {
        SCOPED_TRACE(file.first);
        write_file(folder + "/" + file.first, file.second);
        std::string message = read_config(std::string("font=") + file.first + "\n");
        EXPECT_NE(message.find(file.first), std::string::npos) << message;
        EXPECT_NE(message.find("the built-in font"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(settings.console_font, nullptr);
        EXPECT_EQ(terminal_font(), builtin_font_6x10);
    }
    std::string message = read_config("font=no-such-font\n");
    EXPECT_NE(message.find("no-such-font"), std::string::npos) << message;
    EXPECT_EQ(terminal_font(), builtin_font_6x10);
}

// A small PSF2 font with a Unicode table: 8x8, A and B.
std::string small_psf2() {
    std::string out("\x72\xb5\x4a\x86", 4);
    auto le32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    le32(0), le32(32), le32(1), le32(2), le32(8), le32(8), le32(8);
    out += std::string(8, '\x18') + std::string(8, '\x24');
    out += "A\xff"
           "B\xff";
    return out;
}

TEST_F(ConsoleFontTest, AWideCharacterFromTheFallbackOverTwoCells) {
    write_file(folder + "/main.psf", small_psf2());
    // An 8x8 BDF with U+4E00 sixteen pixels wide, a bar on each edge and a line under.
    std::string bdf = "STARTFONT 2.1\nFONTBOUNDINGBOX 16 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
                      "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 2\n"
                      "STARTCHAR a\nENCODING 97\nDWIDTH 8 0\nBBX 8 1 0 0\nBITMAP\n7E\nENDCHAR\n"
                      "STARTCHAR yi\nENCODING 19968\nDWIDTH 16 0\nBBX 16 2 0 0\nBITMAP\n"
                      "8001\nFFFF\nENDCHAR\nENDFONT\n";
    write_file(folder + "/wide.bdf", bdf);
    EXPECT_EQ(read_config("font=main.psf\nfont_fallback=wide.bdf\n"), "");
    ASSERT_NE(settings.console_font, nullptr);
    console_start(100);
    feed("\033[1;1H\xe4\xb8\x80"
         "a");
    const std::string blank_rows = "........\n........\n........\n........\n........\n........\n";
    EXPECT_EQ(cell_picture(0, 0, 0xffff, 0), blank_rows + "#.......\n########");
    EXPECT_EQ(cell_picture(0, 1, 0xffff, 0), blank_rows + ".......#\n########");
    EXPECT_EQ(cell_picture(0, 2, 0xffff, 0), blank_rows.substr(0, 9 * 6) + "........\n.######.");
}

// A PSF2 font of width x height whose glyphs' rows are each the one byte
// given (then blank bytes), by ASCII character.
std::string psf2_of(int width, int height,
                    const std::vector<std::pair<char, unsigned char>>& glyphs) {
    std::string out("\x72\xb5\x4a\x86", 4);
    const uint32_t row_bytes = static_cast<uint32_t>(width + 7) / 8;
    for (uint32_t v : {0u, 32u, 1u, static_cast<uint32_t>(glyphs.size()), row_bytes * height,
                       static_cast<uint32_t>(height), static_cast<uint32_t>(width)})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    for (const auto& glyph : glyphs)
        for (int y = 0; y < height; ++y)
            out += static_cast<char>(glyph.second) + std::string(row_bytes - 1, '\0');
    for (const auto& glyph : glyphs)
        out += std::string(1, glyph.first) + "\xff";
    return out;
}

// The picture cell_picture gives of a glyph whose rows are all row.
std::string rows_picture(unsigned char row, int height) {
    std::string line;
    for (int x = 0; x < 8; ++x)
        line += (row >> (7 - x)) & 1 ? '#' : '.';
    std::string out = line;
    for (int y = 1; y < height; ++y)
        out += "\n" + line;
    return out;
}

TEST_F(ConsoleFontTest, BoldCellsFromTheBoldVariantWhereOneIsNamed) {
    ASSERT_EQ(mkdir((folder + "/fonts").c_str(), 0755), 0);
    write_file(folder + "/main.psf", psf2_of(8, 8, {{'A', 0x18}, {'B', 0x24}}));
    // Bold has A only: its B is the regular one.
    write_file(folder + "/bold.psf", psf2_of(8, 8, {{'A', 0x3C}}));
    write_file(folder + "/tall.psf", psf2_of(8, 16, {{'A', 0x3C}}));
    write_file(folder + "/fonts/Uni2-Terminus16.psf", psf2_of(8, 16, {{'A', 0x18}, {'B', 0x24}}));
    write_file(folder + "/fonts/Uni2-TerminusBold16.psf", psf2_of(8, 16, {{'A', 0x7E}}));
    const struct {
        const char* general;
        int height;
        unsigned char bold_a; // the rows of A in bold
        const char* message;  // a part of what is written on standard error, "" for nothing
    } cases[] = {
        {"font=main.psf\nfont_bold=bold.psf\n", 8, 0x3C, ""},
        {"font=main.psf\n", 8, 0x18, ""},
        {"font=main.psf\nfont_bold=tall.psf\n", 8, 0x18, "tall.psf: a bold font of 8x16"},
        {"font=main.psf\nfont_bold=missing.psf\n", 8, 0x18, "missing.psf"},
        // A shipped size takes its own bold variant, unless told none.
        {"font=Uni2-Terminus16\n", 16, 0x7E, ""},
        {"font=Uni2-Terminus16\nfont_bold=none\n", 16, 0x18, ""},
        {"font=Uni2-Terminus16\nfont_bold=bold.psf\n", 16, 0x18, "bold.psf: a bold font of 8x8"},
    };
    const Uint16 regular = static_cast<Uint16>(default_fg);
    const Uint16 bright = static_cast<Uint16>(console_bright_form(default_fg & 0xFFFF));
    const Uint16 black = static_cast<Uint16>(default_bg);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.general);
        std::string message = read_config(c.general);
        if (c.message[0] == '\0') {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_NE(message.find("bold is drawn in the regular font"), std::string::npos);
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        }
        ASSERT_NE(settings.console_font, nullptr);
        ASSERT_EQ(cell_height, c.height);
        console_start(100);
        feed("\033[1;1HA\033[1mAB\033[22mA");
        EXPECT_EQ(cell_picture(0, 0, regular, black), rows_picture(0x18, c.height));
        EXPECT_EQ(cell_picture(0, 1, bright, black), rows_picture(c.bold_a, c.height));
        EXPECT_EQ(cell_picture(0, 2, bright, black), rows_picture(0x24, c.height));
        EXPECT_EQ(cell_picture(0, 3, regular, black), rows_picture(0x18, c.height));
        uint32_t marks[3];
        EXPECT_EQ(console_glyph_code_point(console_cell(0, 1).glyph, marks), uint32_t{'A'})
            << "a bold cell is copied as its character";
        console_stop();
    }
    // The sizes stepped to take their own bold variant, where one is there.
    write_file(folder + "/fonts/Uni2-Terminus20x10.psf", psf2_of(10, 20, {{'A', 0x18}}));
    write_file(folder + "/fonts/Uni2-TerminusBold20x10.psf", psf2_of(10, 20, {{'A', 0x3C}}));
    write_file(folder + "/fonts/Uni2-Terminus12x6.psf", psf2_of(6, 12, {{'A', 0x18}}));
    read_config("font=auto\n");
    std::string error;
    std::shared_ptr<LoadedFont> font = console_fonts().font("Uni2-Terminus20x10", &error);
    ASSERT_NE(font, nullptr) << error;
    ASSERT_TRUE(font->font().has_bold());
    const unsigned char* bold_a = font->font().bold_glyphs + font->font().find('A') * 40;
    EXPECT_EQ(bold_a[0], 0x3C);
    font = console_fonts().font("Uni2-Terminus12x6", &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_FALSE(font->font().has_bold()) << "12x6 has no bold variant";
}

TEST_F(ConsoleFontTest, FoundByPathOrShippedNameForTheConsoleAlone) {
    ASSERT_EQ(mkdir((folder + "/fonts").c_str(), 0755), 0);
    write_file(folder + "/fonts/small8.psf", small_psf2());
    write_file(folder + "/own.psf", small_psf2());
    EXPECT_EQ(find_font_file("small8", folder), folder + "/fonts/small8.psf");
    EXPECT_EQ(find_font_file("small8.psf", folder), folder + "/fonts/small8.psf");
    EXPECT_EQ(find_font_file("own.psf", folder), folder + "/own.psf");
    EXPECT_EQ(find_font_file(folder + "/own.psf", "/nonexistent"), folder + "/own.psf");
    EXPECT_EQ(find_font_file("fonts/none.psf", folder), "");
    EXPECT_EQ(find_font_file("", folder), "");
    EXPECT_EQ(config_folder("a/b/c.ini"), "a/b");
    EXPECT_EQ(config_folder("c.ini"), ".");

    EXPECT_EQ(read_config("font=small8\n"), "");
    ASSERT_NE(settings.console_font, nullptr);
    EXPECT_EQ(cell_width, 8);
    EXPECT_EQ(cell_height, 8);
    EXPECT_EQ(term_rows, text_height_with_keyboard / 8);
    // A fallback that cannot be read is named and left out; the font is used.
    std::string message = read_config("font=own.psf\nfont_fallback=missing.psf\n");
    EXPECT_NE(message.find("missing.psf"), std::string::npos) << message;
    EXPECT_NE(settings.console_font, nullptr);

    // "auto" below 480 pixels of width, and the built-in mode, keep the built-in fonts.
    set_geometry(1, true);
    EXPECT_EQ(read_config("font=auto\n"), "");
    EXPECT_EQ(settings.console_font, nullptr);
    EXPECT_EQ(terminal_font(), builtin_font_6x10);
    std::string path = folder + "/builtin.ini";
    write_file(path, "[GENERAL]\nfont=own.psf\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    settings.console_emulation = false;
    read_console_font(ini, path.c_str());
    EXPECT_EQ(settings.console_font, nullptr);
    EXPECT_EQ(terminal_font(), builtin_font_6x10);
}

} // namespace

namespace {

bool all_found(int, const std::string&) {
    return true;
}
bool only_small_found(int index, const std::string&) {
    return shipped_fonts[index].width <= 8;
}

TEST(AutoFont, TheLargestShippedSizeWithEightyColumns) {
    const struct {
        int width;
        bool (*found)(int, const std::string&);
        int font_width; // 0: the built-in font
    } cases[] = {
        {320, all_found, 0},
        {479, all_found, 0},
        {480, all_found, 6},
        {640, all_found, 8},
        {720, all_found, 8},
        {800, all_found, 10},
        {1024, all_found, 12},
        {1280, all_found, 16},
        {1920, all_found, 16},
        {1280, only_small_found, 8},
        {640, [](int, const std::string&) { return false; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        int index = auto_font_index(c.width, c.found, "");
        EXPECT_EQ(index < 0 ? 0 : shipped_fonts[index].width, c.font_width);
    }
}

} // namespace
