// The glyph of the font in use for each code point in the console emulation.
#include "console/console_glyphs.h"

#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "screen/font_load.h"
#include "screen/terminal.h"

const int replacement_glyph = 0;

namespace {

ConsoleRepertoire repertoire = ConsoleRepertoire::Latin1;

// Glyphs of the font's ISO 10646 form are numbered from here on.
const int first_font_glyph = 256;

// Unicode forms of the special-graphics characters 0x60-0x7E, glyphs 1-31.
const uint32_t (&special_graphics)[31] = special_graphics_code_points;

// Other forms of the same symbols: the slanted comparisons the library gives
// for special graphics y and z, and heavy, double and rounded lines.
struct LineForm {
    uint32_t code_point;
    uint8_t glyph;
};
const LineForm line_forms[] = {{0x2A7D, 26}, {0x2A7E, 27}, {0x2501, 18}, {0x2550, 18}, {0x2503, 25},
                               {0x2551, 25}, {0x250F, 13}, {0x2554, 13}, {0x256D, 13}, {0x2513, 12},
                               {0x2557, 12}, {0x256E, 12}, {0x2517, 14}, {0x255A, 14}, {0x2570, 14},
                               {0x251B, 11}, {0x255D, 11}, {0x256F, 11}, {0x2523, 21}, {0x2560, 21},
                               {0x252B, 22}, {0x2563, 22}, {0x253B, 23}, {0x2569, 23}, {0x2533, 24},
                               {0x2566, 24}, {0x254B, 15}, {0x256C, 15}};

} // namespace

void console_set_repertoire(ConsoleRepertoire chosen) {
    repertoire = chosen;
}

ConsoleRepertoire console_repertoire() {
    return repertoire;
}

namespace {

// The glyph of a code point, looked for in every table in turn.
int search_glyph(uint32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E)
        return static_cast<int>(cp);
    for (int i = 0; i < 31; ++i)
        if (special_graphics[i] == cp)
            return i + 1;
    if (cp >= 0xA0 && cp <= 0xFF)
        return terminal_font().latin1_glyph(cp);
    if (repertoire == ConsoleRepertoire::WholeFont) {
        int glyph = terminal_font().find(cp);
        if (glyph >= 0)
            return first_font_glyph + glyph;
    }
    for (const LineForm& form : line_forms)
        if (form.code_point == cp)
            return form.glyph;
    return replacement_glyph;
}

// search_glyph of every code point below 0x10000, 256 to a page, for the font
// and repertoire they were made for; pages without a glyph are left out.
struct GlyphPages {
    BitmapFont font{};
    unsigned font_changes = ~0u; // terminal_font_changes when font was last found in use
    ConsoleRepertoire repertoire = ConsoleRepertoire::Latin1;
    uint8_t page_of[256]; // 0: nothing but the replacement, else the page's place + 1
    std::vector<uint16_t> pages;
};
GlyphPages glyph_pages;

// Glyphs with the marks of combining characters laid over them, numbered after
// the font's own: by base glyph and up to three marks (as font glyphs), their
// rows one after another. One table for each font, kept while the program
// runs: a console's kept lines hold these numbers, whichever console made
// them and whatever font was in use since (the fonts are few, each made once).
struct ComposedGlyphs {
    BitmapFont font;
    std::unordered_map<uint64_t, uint16_t> numbers;
    std::vector<uint64_t> keys; // by number
    std::vector<unsigned char> rows;
};
std::deque<ComposedGlyphs> composed_tables;
const size_t composed_limit = 512;

// The table of a font; null when none was made for it.
ComposedGlyphs* composed_of(const BitmapFont& font) {
    for (ComposedGlyphs& table : composed_tables)
        if (table.font == font)
            return &table;
    return nullptr;
}

// The table of the font in use, found again when the font changed.
ComposedGlyphs* composed_in_use = nullptr;
unsigned composed_font_changes = ~0u;
ComposedGlyphs& composed() {
    if (composed_in_use == nullptr || composed_font_changes != terminal_font_changes) {
        composed_in_use = composed_of(terminal_font());
        if (composed_in_use == nullptr) {
            composed_tables.push_back(ComposedGlyphs{terminal_font(), {}, {}, {}});
            composed_in_use = &composed_tables.back();
        }
        composed_font_changes = terminal_font_changes;
    }
    return *composed_in_use;
}

// A glyph numbered for a font, its bold form numbered as the regular one.
int regular_glyph(int glyph, const BitmapFont& font) {
    return font.has_bold() && glyph >= bold_glyph_offset ? glyph - bold_glyph_offset : glyph;
}

// The code point a glyph numbered for a font stands for (0: the replacement)
// and, for a glyph with marks, those of the marks, 0 after the last.
uint32_t code_point_of(int glyph, const BitmapFont& font, const std::vector<uint64_t>& keys,
                       uint32_t marks[3]) {
    glyph = regular_glyph(glyph, font);
    if (glyph >= first_font_glyph) {
        size_t own = static_cast<size_t>(glyph - first_font_glyph);
        if (own < static_cast<size_t>(font.count))
            return font.code_points[own];
        if (own - font.count >= keys.size())
            return 0;
        uint64_t key = keys[own - font.count];
        for (int i = 1; i <= 3; ++i) {
            int mark = static_cast<int>(key >> (16 * i) & 0xFFFF);
            marks[i - 1] = mark == 0 ? 0 : font.code_points[mark - 1];
        }
        return code_point_of(static_cast<int>(key & 0xFFFF), font, keys, marks);
    }
    if (glyph == replacement_glyph)
        return 0;
    if (glyph < 32)
        return special_graphics[glyph - 1];
    if (glyph < 127)
        return static_cast<uint32_t>(glyph);
    return font.latin1_code_point(glyph);
}

void add_code_point(uint32_t cp) {
    int glyph = search_glyph(cp);
    if (glyph == replacement_glyph)
        return;
    uint8_t& page = glyph_pages.page_of[cp >> 8];
    if (page == 0) {
        glyph_pages.pages.resize(glyph_pages.pages.size() + 256, replacement_glyph);
        page = static_cast<uint8_t>(glyph_pages.pages.size() / 256);
    }
    glyph_pages.pages[(page - 1) * 256 + (cp & 0xFF)] = static_cast<uint16_t>(glyph);
}

} // namespace

void console_glyphs_prepare() {
    const BitmapFont& font = terminal_font();
    if (glyph_pages.font == font && glyph_pages.repertoire == repertoire)
        return;
    glyph_pages.font = font;
    glyph_pages.repertoire = repertoire;
    memset(glyph_pages.page_of, 0, sizeof glyph_pages.page_of);
    glyph_pages.pages.clear();
    for (uint32_t cp = 0x20; cp <= 0xFF; ++cp)
        add_code_point(cp);
    for (uint32_t cp : special_graphics)
        add_code_point(cp);
    for (const LineForm& form : line_forms)
        add_code_point(form.code_point);
    for (int i = 0; i < font.count && repertoire == ConsoleRepertoire::WholeFont; ++i)
        add_code_point(font.code_points[i]);
    glyph_pages.pages.shrink_to_fit();
}

// The pages made again when the font in use or the repertoire is not the one
// they were made for. Out of line: the lookup around it stays short.
__attribute__((noinline)) static void pages_for_font_in_use() {
    if (glyph_pages.font != terminal_font() || glyph_pages.repertoire != repertoire)
        console_glyphs_prepare();
    glyph_pages.font_changes = terminal_font_changes;
}

int console_glyph(uint32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E)
        return static_cast<int>(cp);
    if (cp > 0xFFFF)
        return replacement_glyph;
    if (glyph_pages.font_changes != terminal_font_changes || glyph_pages.repertoire != repertoire)
        pages_for_font_in_use();
    int page = glyph_pages.page_of[cp >> 8];
    return page == 0 ? replacement_glyph : glyph_pages.pages[(page - 1) * 256 + (cp & 0xFF)];
}

int console_glyph_with_marks(int base, const uint32_t* marks, int count) {
    const BitmapFont& font = terminal_font();
    uint64_t key = static_cast<uint64_t>(base);
    int laid = 0;
    for (int i = 0; i < count && marks[i] != 0 && laid < 3; ++i) {
        int mark = font.find(marks[i]);
        if (mark >= 0)
            key |= static_cast<uint64_t>(mark + 1) << (16 * ++laid);
    }
    if (laid == 0)
        return base;
    ComposedGlyphs& table = composed();
    auto found = table.numbers.find(key);
    if (found != table.numbers.end())
        return found->second;
    if (table.numbers.size() >= composed_limit)
        return base;
    size_t at = table.rows.size();
    const unsigned char* rows = console_glyph_rows(base);
    const size_t bytes = font.glyph_bytes();
    table.rows.insert(table.rows.end(), rows, rows + bytes);
    for (int i = 1; i <= laid; ++i) {
        const unsigned char* mark = font.glyph_rows(static_cast<int>(key >> (16 * i) & 0xFFFF) - 1);
        for (size_t r = 0; r < bytes; ++r)
            table.rows[at + r] |= mark[r];
    }
    int number = first_font_glyph + font.count + static_cast<int>(table.numbers.size());
    table.numbers.emplace(key, static_cast<uint16_t>(number));
    table.keys.push_back(key);
    return number;
}

int console_glyph_renumbered(int glyph, const BitmapFont& numbered_for) {
    if (numbered_for == terminal_font())
        return glyph;
    static const std::vector<uint64_t> none;
    const ComposedGlyphs* from = composed_of(numbered_for);
    uint32_t marks[3] = {0, 0, 0};
    uint32_t cp = code_point_of(glyph, numbered_for, from != nullptr ? from->keys : none, marks);
    if (cp == 0)
        return replacement_glyph;
    int renumbered = console_glyph(cp);
    if (marks[0] != 0)
        renumbered = console_glyph_with_marks(renumbered, marks, 3);
    // Bold stays bold where both fonts draw it so.
    const bool bold = regular_glyph(glyph, numbered_for) != glyph;
    return bold ? console_bold_glyph(renumbered) : renumbered;
}

uint32_t console_glyph_code_point(int glyph, uint32_t marks[3]) {
    marks[0] = marks[1] = marks[2] = 0;
    return code_point_of(glyph, terminal_font(), composed().keys, marks);
}

const unsigned char* console_font_glyph_rows(int glyph) {
    const BitmapFont& font = terminal_font();
    if (font.has_bold() && glyph >= bold_glyph_offset) {
        const int regular = glyph - bold_glyph_offset;
        if (regular < first_font_glyph)
            return font.bold_byte_glyphs + static_cast<size_t>(regular) * font.glyph_bytes();
        if (regular - first_font_glyph < font.count)
            return font.bold_glyphs +
                   static_cast<size_t>(regular - first_font_glyph) * font.glyph_bytes();
        // A glyph with marks is drawn in the regular weight.
        glyph = regular;
    }
    int own = glyph - first_font_glyph;
    if (own < font.count)
        return font.glyph_rows(own);
    return &composed().rows[static_cast<size_t>(own - font.count) * font.glyph_bytes()];
}

int console_bold_glyph(int glyph) {
    return terminal_font().has_bold() ? glyph + bold_glyph_offset : glyph;
}

int console_wide_right_half(int glyph) {
    const BitmapFont& font = terminal_font();
    const int own = glyph - first_font_glyph;
    if (own < 0 || own + 1 >= font.count || font.code_points[own + 1] != font.code_points[own])
        return -1;
    return glyph + 1;
}
