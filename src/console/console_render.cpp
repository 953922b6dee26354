// What the text layer shows: the library's cells converted as it draws them,
// their shadow with the cells to look at again, and the redraw that paints
// what differs and pushes it. One room, so that the redraw's loop is compiled
// with the conversion it calls.
#include "console/console_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "screen/terminal.h"
#include "console/view_indicator.h"

namespace {

// ---------------------------------------------------------------- cells

int colour_from_vterm(const VTermColor& c, bool foreground, bool bold) {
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

// The right half of the wide character converted last, for the cell right of it.
int right_half_next = replacement_glyph;

// The glyph of any cell but a lone printable ASCII character.
__attribute__((noinline)) int other_glyph_from_vterm(const VTermScreenCell& c) {
    uint32_t cp = c.chars[0];
    if (cp == 0)
        return 32;
    if (console_repertoire() == ConsoleRepertoire::Latin1)
        return cp == wide_right_half ? 32 : console_glyph(cp);
    // A wide character's halves from a glyph two cells wide; where the font
    // has none, both show the replacement.
    if (cp == wide_right_half) {
        int right = right_half_next;
        right_half_next = replacement_glyph;
        return right;
    }
    int glyph = console_glyph(cp);
    if (c.width > 1) {
        int right = console_wide_right_half(glyph);
        right_half_next = right < 0 ? replacement_glyph : right;
        return right < 0 ? replacement_glyph : glyph;
    }
    if (c.chars[1] != 0)
        glyph = console_glyph_with_marks(glyph, &c.chars[1], VTERM_MAX_CHARS_PER_CELL - 1);
    return glyph;
}

inline int glyph_from_vterm(const VTermScreenCell& c) {
    uint32_t cp = c.chars[0];
    if (cp - 0x20 < 0x7F - 0x20 && c.chars[1] == 0)
        return static_cast<int>(cp);
    // A blank, as most of a line's end is.
    if (cp == 0)
        return 32;
    return other_glyph_from_vterm(c);
}

// A cell's colours and lines, its glyph the one given (the bold form already
// where it is drawn so).
TextCell cell_from_vterm(const VTermScreenCell& c, int glyph) {
    bool bold = c.attrs.bold != 0;
    int fg = colour_from_vterm(c.fg, true, bold);
    int bg = colour_from_vterm(c.bg, false, false);
    // The library folds a reversed screen into each cell's reverse attribute.
    if (c.attrs.reverse != 0)
        std::swap(fg, bg);
    return TextCell::of(fg, bg, glyph, c.attrs.underline != 0);
}

// What decides a cell's colours and lines besides its character: the words of
// its colours and the bits of the attributes that are drawn.
struct Pen {
    uint32_t attributes, fg, bg;
    bool operator==(const Pen& o) const {
        return attributes == o.attributes && fg == o.fg && bg == o.bg;
    }
};

uint32_t bits_of(const void* field, size_t size) {
    uint32_t bits = 0;
    memcpy(&bits, field, std::min(size, sizeof bits));
    return bits;
}

const uint32_t drawn_attributes = [] {
    VTermScreenCellAttrs drawn;
    memset(&drawn, 0, sizeof drawn);
    drawn.bold = 1;
    drawn.underline = 3;
    drawn.reverse = 1;
    return bits_of(&drawn, sizeof drawn);
}();

Pen pen_of(const VTermScreenCell& c) {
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
            // A bold cell's glyph from the font's bold variant where it has one.
            const int glyph = glyph_from_vterm(c);
            bold_offset = c.attrs.bold != 0 ? console_bold_glyph(glyph) - glyph : 0;
            last = cell_from_vterm(c, glyph + bold_offset);
            last_pen = pen;
            converted_any = true;
            return last;
        }
        TextCell cell = last;
        cell.set_glyph(glyph_from_vterm(c) + bold_offset);
        return cell;
    }

  private:
    int bold_offset = 0; // added to the glyph of each cell in last_pen
    Pen last_pen{};
    TextCell last{};
    bool converted_any = false;
};

// ---------------------------------------------------------------- shadow

// What the text layer holds at a cell.
struct ShadowCell {
    TextCell cell;
    bool pixels_unknown; // the pixels may not be what cell says: drawn again whatever comes
};

// The shadow's size: the library's screen.
int rows = 0;
int cols = 0;

// What the text layer holds, and the cells to look at again.
std::vector<ShadowCell> on_screen;
std::vector<uint8_t> damaged;
std::vector<uint8_t> row_damaged;
// A row's cells as the library gives them, and a run of their glyphs as it is painted.
std::vector<VTermScreenCell> library_row;
std::vector<GlyphPaint> painted_run;

// A box of pixels.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool set = false;
    void extend(int left, int top, int right, int bottom) {
        if (!set) {
            x0 = left, y0 = top, x1 = right, y1 = bottom;
            set = true;
            return;
        }
        x0 = std::min(x0, left), y0 = std::min(y0, top);
        x1 = std::max(x1, right), y1 = std::max(y1, bottom);
    }
    void extend(const PixelBox& other) {
        if (other.set)
            extend(other.x0, other.y0, other.x1, other.y1);
    }
    bool holds(const PixelBox& other) const {
        return set && other.x0 >= x0 && other.y0 >= y0 && other.x1 <= x1 && other.y1 <= y1;
    }
};

// The pixels of the text layer changed since the last composition: the box
// around the blocks moved, and what was painted on each row.
// What shows reversed; none by default.
const ShadowMarks* marks = nullptr;
const void* marks_user = nullptr;

PixelBox moved_pixels;
std::vector<PixelBox> painted_pixels;

// Lays what changed on the screen, row by row where only cells were painted,
// and pushes the box around it all.
void compose_changed_area() {
    PixelBox pushed = moved_pixels;
    if (moved_pixels.set)
        compose_pixels(moved_pixels.x0, moved_pixels.y0, moved_pixels.x1 - moved_pixels.x0,
                       moved_pixels.y1 - moved_pixels.y0);
    for (PixelBox& row : painted_pixels) {
        if (!row.set)
            continue;
        if (!moved_pixels.holds(row))
            compose_pixels(row.x0, row.y0, row.x1 - row.x0, row.y1 - row.y0);
        pushed.extend(row);
        row = PixelBox();
    }
    moved_pixels = PixelBox();
    if (pushed.set && display_live())
        display_update(screen_surface, pushed.x0, pushed.y0, pushed.x1 - pushed.x0,
                       pushed.y1 - pushed.y0);
    if (pushed.set)
        view_indicator_composed_over(pushed.x0, pushed.y0, pushed.x1 - pushed.x0,
                                     pushed.y1 - pushed.y0);
}

void forget_changed_area() {
    moved_pixels = PixelBox();
    painted_pixels.assign(static_cast<size_t>(rows), PixelBox());
}

// Paints cells from..from+count of a row side by side, as the shadow holds
// them. Their glyphs' rows are looked up here, once all of the run is read:
// reading a cell may make a glyph with marks, and move the others made.
void paint_run(int row, int from, int count) {
    const ShadowCell* shown = &on_screen[static_cast<size_t>(row) * cols + from];
    GlyphPaint* paint = painted_run.data();
    for (int k = 0; k < count; ++k) {
        const TextCell& cell = shown[k].cell;
        paint[k] = GlyphPaint{console_glyph_rows(cell.glyph()), cell.fg, cell.bg, cell.underline()};
    }
    int x = from * cell_width, y = row * cell_height;
    if (write_glyphs(text_surface, x, y, paint, count, cell_width, cell_height))
        painted_pixels[static_cast<size_t>(row)].extend(x, y, x + count * cell_width,
                                                        y + cell_height);
}

void mark_damaged(int start_row, int end_row, int start_col, int end_col) {
    start_row = std::max(start_row, 0), end_row = std::min(end_row, rows);
    start_col = std::max(start_col, 0), end_col = std::min(end_col, cols);
    for (int r = start_row; r < end_row; ++r) {
        if (start_col >= end_col)
            break;
        row_damaged[r] = 1;
        memset(&damaged[static_cast<size_t>(r) * cols + start_col], 1,
               static_cast<size_t>(end_col - start_col));
    }
}

void mark_all_damaged() {
    mark_damaged(0, rows, 0, cols);
}

// The pixels under a block are not known: its cells are drawn again.
void mark_pixels_unknown(VTermRect r) {
    for (int row = r.start_row; row < r.end_row; ++row)
        for (int col = r.start_col; col < r.end_col; ++col)
            on_screen[static_cast<size_t>(row) * cols + col].pixels_unknown = true;
    mark_damaged(r.start_row, r.end_row, r.start_col, r.end_col);
}

// Moves a block of cells, pixels and bookkeeping alike, as the library scrolls.
void move_block(VTermRect dest, VTermRect src) {
    int height = src.end_row - src.start_row;
    int width = src.end_col - src.start_col;
    if (height <= 0 || width <= 0)
        return;
    bool upward = dest.start_row <= src.start_row;
    for (int i = 0; i < height; ++i) {
        int k = upward ? i : height - 1 - i;
        size_t from = static_cast<size_t>(src.start_row + k) * cols + src.start_col;
        size_t to = static_cast<size_t>(dest.start_row + k) * cols + dest.start_col;
        memmove(&on_screen[to], &on_screen[from], width * sizeof(ShadowCell));
        memmove(&damaged[to], &damaged[from], static_cast<size_t>(width));
        row_damaged[dest.start_row + k] = 1;
    }
    if (text_surface == nullptr || !lock_surface(text_surface)) {
        mark_pixels_unknown(dest);
        return;
    }
    if (text_surface->pixels == nullptr) {
        mark_pixels_unknown(dest);
    } else {
        Uint8* pixels = static_cast<Uint8*>(text_surface->pixels);
        size_t span = static_cast<size_t>(width) * cell_width * 2;
        int lines = height * cell_height;
        for (int i = 0; i < lines; ++i) {
            int k = upward ? i : lines - 1 - i;
            Uint8* from = pixels + (src.start_row * cell_height + k) * text_surface->pitch +
                          src.start_col * cell_width * 2;
            Uint8* to = pixels + (dest.start_row * cell_height + k) * text_surface->pitch +
                        dest.start_col * cell_width * 2;
            memmove(to, from, span);
        }
        moved_pixels.extend(dest.start_col * cell_width, dest.start_row * cell_height,
                            dest.end_col * cell_width, dest.end_row * cell_height);
    }
    unlock_surface(text_surface);
}

// The screen's cells of a row that are flagged, as the library has them, or a
// blank of the defaults.
void read_screen_cells(VTermScreen* screen, int screen_row, const uint8_t* flags) {
    for (int col = 0; col < cols; ++col) {
        if (!flags[col])
            continue;
        VTermScreenCell& cell = library_row[static_cast<size_t>(col)];
        if (!vterm_screen_get_cell(screen, VTermPos{screen_row, col}, &cell)) {
            memset(&cell, 0, sizeof cell);
            cell.fg.type = VTERM_COLOR_DEFAULT_FG;
            cell.bg.type = VTERM_COLOR_DEFAULT_BG;
        }
    }
}

// Paints the damaged cells of a row that differ from what the text layer
// holds, in runs of neighbours. The row shows kept lines while paged back,
// else the screen.
void redraw_row(int r, VTermScreen* screen, const ConsoleScrollback& scrollback) {
    const TextCell* kept_line = scrollback.line_on_view_row(r);
    int screen_row = r - scrollback.view_offset();
    uint8_t* flags = &damaged[static_cast<size_t>(r) * cols];
    ShadowCell* shown = &on_screen[static_cast<size_t>(r) * cols];
    // All read before any is looked at: the library writes a cell's fields apart.
    if (kept_line == nullptr)
        read_screen_cells(screen, screen_row, flags);
    CellConverter convert;
    // Kept in locals: to the compiler, the call to paint_run could change the globals.
    const int width = cols;
    const VTermScreenCell* library_cells = library_row.data();
    // Marked cells show reversed.
    const bool marking = marks != nullptr && marks->active(marks_user);
    const int line = scrollback.line_count() - scrollback.view_offset() + r;
    int run_from = -1;
    for (int c = 0; c <= width; ++c) {
        bool changed = false;
        if (c < width && flags[c]) {
            TextCell cell = kept_line != nullptr ? kept_line[c] : convert(library_cells[c]);
            if (marking && marks->reversed(marks_user, line, c))
                std::swap(cell.fg, cell.bg);
            if (shown[c].pixels_unknown || cell != shown[c].cell) {
                shown[c] = ShadowCell{cell, false};
                changed = true;
            }
        }
        if (changed && run_from < 0) {
            run_from = c;
        } else if (!changed && run_from >= 0) {
            paint_run(r, run_from, c - run_from);
            run_from = -1;
        }
    }
    memset(flags, 0, static_cast<size_t>(width));
}

} // namespace

void cells_from_vterm(const VTermScreenCell* cells, int count, TextCell* out) {
    CellConverter convert;
    for (int c = 0; c < count; ++c)
        out[c] = convert(cells[c]);
}

TextCell blank_cell() {
    return TextCell::of(default_fg, default_bg, 32, false);
}

void shadow_reset(int new_rows, int new_cols, bool pixels_unknown) {
    rows = new_rows;
    cols = new_cols;
    size_t cells = static_cast<size_t>(rows) * cols;
    on_screen.assign(cells, ShadowCell{blank_cell(), pixels_unknown});
    damaged.assign(cells, 0);
    row_damaged.assign(static_cast<size_t>(rows), 0);
    library_row.resize(static_cast<size_t>(cols));
    painted_run.resize(static_cast<size_t>(cols));
    forget_changed_area();
}

void shadow_mark_damaged(int start_row, int end_row, int start_col, int end_col) {
    mark_damaged(start_row, end_row, start_col, end_col);
}

void shadow_mark_all_damaged() {
    mark_all_damaged();
}

void shadow_move_block(VTermRect dest, VTermRect src) {
    move_block(dest, src);
}

void shadow_redraw(VTermScreen* screen, const ConsoleScrollback& scrollback) {
    vterm_screen_flush_damage(screen);
    for (int r = 0; r < rows; ++r) {
        if (!row_damaged[r])
            continue;
        row_damaged[r] = 0;
        redraw_row(r, screen, scrollback);
    }
    compose_changed_area();
    view_indicator_show(scrollback.view_offset(), scrollback.line_count());
}

void shadow_set_marks(const ShadowMarks* new_marks, const void* user) {
    marks = new_marks;
    marks_user = user;
}

const TextCell& shadow_cell(int row, int col) {
    return on_screen[static_cast<size_t>(row) * cols + col].cell;
}
