#include "console_glyphs.h"

#include "terminal.h"

const int replacement_glyph = 0;

namespace {

// Unicode forms of the special-graphics characters 0x60-0x7E, glyphs 1-31.
const uint32_t special_graphics[31] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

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

int console_glyph(uint32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E)
        return static_cast<int>(cp);
    for (int i = 0; i < 31; ++i)
        if (special_graphics[i] == cp)
            return i + 1;
    if (cp >= 0xA0 && cp <= 0xFF) {
        if (font_table != font_4x6)
            return static_cast<int>(cp);
        // The small font keeps Latin-1 from 161 on, 33 places lower.
        return cp == 0xA0 ? 32 : static_cast<int>(cp) - 33;
    }
    for (const LineForm& form : line_forms)
        if (form.code_point == cp)
            return form.glyph;
    return replacement_glyph;
}
