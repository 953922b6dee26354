// The conversions of cells that are not inlined.
#include "console_cells.h"

// The glyph of any cell but a lone printable ASCII character.
__attribute__((noinline)) int other_glyph_from_vterm(const VTermScreenCell& c) {
    uint32_t cp = c.chars[0];
    if (cp == 0)
        return 32;
    if (console_repertoire() == ConsoleRepertoire::Latin1)
        return cp == wide_right_half ? 32 : console_glyph(cp);
    // The fonts have no glyph two cells wide: both halves show the replacement.
    if (cp == wide_right_half || c.width > 1)
        return replacement_glyph;
    int glyph = console_glyph(cp);
    if (c.chars[1] != 0)
        glyph = console_glyph_with_marks(glyph, &c.chars[1], VTERM_MAX_CHARS_PER_CELL - 1);
    return glyph;
}

const uint32_t drawn_attributes = [] {
    VTermScreenCellAttrs drawn;
    memset(&drawn, 0, sizeof drawn);
    drawn.bold = 1;
    drawn.underline = 3;
    drawn.reverse = 1;
    return bits_of(&drawn, sizeof drawn);
}();

void cells_from_vterm(const VTermScreenCell* cells, int count, TextCell* out) {
    CellConverter convert;
    for (int c = 0; c < count; ++c)
        out[c] = convert(cells[c]);
}

TextCell blank_cell() {
    return TextCell::of(default_fg, default_bg, 32, false);
}
