// Cells of the console emulation's library as the text layer draws them: the
// glyph, the colours and the line under it. Inline, for the redraw's loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <vterm.h>

#include "console_glyphs.h"
#include "console_palette.h"
#include "console_scrollback.h"
#include "terminal.h"

inline int colour_from_vterm(const VTermColor& c, bool foreground, bool bold) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c))
        return (bold ? console_bright_form(default_fg & 0xFFFF) : default_fg) & 0xFFFF;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c))
        return default_bg & 0xFFFF;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        int index = c.indexed.idx;
        if (foreground && bold && index < 8)
            index += 8;
        return console_colour(index);
    }
    return console_rgb565(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// The right half of a wide character holds this in place of a code point.
const uint32_t wide_right_half = 0xFFFFFFFFu;

// The glyph of any cell but a lone printable ASCII character.
int other_glyph_from_vterm(const VTermScreenCell& c);

inline int glyph_from_vterm(const VTermScreenCell& c) {
    uint32_t cp = c.chars[0];
    if (cp - 0x20 < 0x7F - 0x20 && c.chars[1] == 0)
        return static_cast<int>(cp);
    return other_glyph_from_vterm(c);
}

inline TextCell cell_from_vterm(const VTermScreenCell& c) {
    bool bold = c.attrs.bold != 0;
    int fg = colour_from_vterm(c.fg, true, bold);
    int bg = colour_from_vterm(c.bg, false, false);
    // The library folds a reversed screen into each cell's reverse attribute.
    if (c.attrs.reverse != 0)
        std::swap(fg, bg);
    return TextCell::of(fg, bg, glyph_from_vterm(c), c.attrs.underline != 0);
}

// What decides a cell's colours and lines besides its character: the words of
// its colours and the bits of the attributes that are drawn.
struct Pen {
    uint32_t attributes, fg, bg;
    bool operator==(const Pen& o) const {
        return attributes == o.attributes && fg == o.fg && bg == o.bg;
    }
};

inline uint32_t bits_of(const void* field, size_t size) {
    uint32_t bits = 0;
    memcpy(&bits, field, std::min(size, sizeof bits));
    return bits;
}

// The bits of the attributes that are drawn.
extern const uint32_t drawn_attributes;

inline Pen pen_of(const VTermScreenCell& c) {
    return Pen{bits_of(&c.attrs, sizeof c.attrs) & drawn_attributes, bits_of(&c.fg, sizeof c.fg),
               bits_of(&c.bg, sizeof c.bg)};
}

// Cells as the text layer draws them, one after another: a cell in the pen of
// the one before takes its colours.
class CellConverter {
  public:
    TextCell operator()(const VTermScreenCell& c) {
        Pen pen = pen_of(c);
        if (!converted_any || !(pen == last_pen)) {
            last = cell_from_vterm(c);
            last_pen = pen;
            converted_any = true;
            return last;
        }
        TextCell cell = last;
        cell.set_glyph(glyph_from_vterm(c));
        return cell;
    }

  private:
    Pen last_pen{};
    TextCell last{};
    bool converted_any = false;
};

// count cells converted one after another into out.
void cells_from_vterm(const VTermScreenCell* cells, int count, TextCell* out);
// A blank in the default colours.
TextCell blank_cell();
