// The console emulation's scrollback: a ring of the lines that scrolled off the
// top of the screen, and how far the view is paged back into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A cell as the text layer draws it. The glyph and the line under it share a
// word, so that a cell is made and compared a whole word at a time.
struct TextCell {
    uint16_t fg;
    uint16_t bg;
    uint16_t look; // the glyph, as console_glyph numbers it; the top bit, the line under it
    static TextCell of(int fg, int bg, int glyph, bool underline) {
        return TextCell{static_cast<uint16_t>(fg), static_cast<uint16_t>(bg),
                        static_cast<uint16_t>((glyph & glyph_bits) | (underline ? line_bit : 0))};
    }
    int glyph() const { return look & glyph_bits; }
    bool underline() const { return (look & line_bit) != 0; }
    void set_glyph(int glyph) {
        look = static_cast<uint16_t>((look & line_bit) | (glyph & glyph_bits));
    }
    bool operator==(const TextCell& o) const { return fg == o.fg && bg == o.bg && look == o.look; }
    bool operator!=(const TextCell& o) const { return !(*this == o); }
    static const uint16_t glyph_bits = 0x7FFF;
    static const uint16_t line_bit = 0x8000;
};
static_assert(sizeof(TextCell) == 6,
              "a cell of the screen's shadow and the scrollback stays small");

class ConsoleScrollback {
  public:
    // Keeps up to line_capacity lines of line_width cells; none held yet, the view live.
    void start(int line_capacity, int line_width);
    // Frees the memory of the lines until the next start.
    void release();
    // Lines of another width from now on: those held are cut or padded with blank.
    void set_width(int line_width, const TextCell& blank);
    // The glyph of every cell held replaced by what renumber gives for it.
    void renumber_glyphs(const std::function<int(int glyph)>& renumber);

    // The place for a line that just scrolled off, to be filled with width cells:
    // the oldest line gives way when the ring is full. nullptr when none are kept.
    TextCell* add_line();

    int line_count() const { return count; }
    // Lines the view is paged back: 0 on the live screen.
    int view_offset() const { return offset; }
    // The held line a row of the view shows, nullptr when it shows the screen's
    // row (row - view_offset()).
    const TextCell* line_on_view_row(int row) const {
        int line = count - offset + row;
        if (offset == 0 || line >= count)
            return nullptr;
        return &lines[static_cast<size_t>((first + line) % capacity) * width];
    }

    // The kept line number line (0: the oldest), nullptr past them.
    const TextCell* kept_line(int line) const {
        if (line < 0 || line >= count)
            return nullptr;
        return &lines[static_cast<size_t>((first + line) % capacity) * width];
    }

    // Pages the view by lines back (negative: forward), within the lines held;
    // false when it stays where it is.
    bool page(int by);
    // The view back on the live screen; false when it was there already.
    bool return_to_live_screen();

  private:
    std::vector<TextCell> lines;
    int capacity = 0;
    int width = 0;
    int first = 0; // slot of the oldest line
    int count = 0;
    int offset = 0;
};
