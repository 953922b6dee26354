#include "console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <vterm.h>

#include "app.h"
#include "bell.h"
#include "clipboard.h"
#include "config.h"
#include "console_filter.h"
#include "console_keys.h"
#include "console_scrollback.h"
#include "console_selection.h"
#include "escape.h"
#include "frame_pacing.h"
#include "input.h"
#include "pty.h"
#include "terminal.h"
#include "text_area.h"
#include "touch.h"
#include "view_indicator.h"
#include "window_title.h"

namespace {

// What the text layer holds at a cell.
struct ShadowCell {
    TextCell cell;
    bool pixels_unknown; // the pixels may not be what cell says: drawn again whatever comes
};

VTerm* vt = nullptr;
VTermScreen* vscreen = nullptr;
VTermState* vstate = nullptr;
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
PixelBox moved_pixels;
std::vector<PixelBox> painted_pixels;

// The program's own choice: its cursor shown or hidden.
bool program_cursor_visible = true;

// The mouse reports the program asked for (VTERM_PROP_MOUSE_*); the library
// would encode them whatever it is, so none are passed on without.
int mouse_mode = VTERM_PROP_MOUSE_NONE;

// The library is changing its size: its damage and moves are in neither size,
// and the whole screen is drawn again after.
bool resizing = false;

ConsoleScrollback scrollback;
int scrollback_kept = 0;
// The font the glyphs of the scrollback are numbered for.
const unsigned char* scrollback_font = nullptr;

// With frames paced, a write only feeds the library; console_show draws what
// changed and pushes it, at once when no more output waits, else once a frame.
bool frames_paced = false;
FramePacing pacing;
bool drawing_held = false;

// OSC 52 in the output sets the copy; BEL flashes the text area.
Osc52Reader osc52;
BellFlash bell;
// The library's output is taken aside while the paste mode is asked of it.
bool probing_output = false;
std::string probed_output;
// The highlight changed cells to be drawn again.
bool selection_redrawn = false;

// --------------------------------------------------------------- cells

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

// The right half of a wide character holds this in place of a code point.
const uint32_t wide_right_half = 0xFFFFFFFFu;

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

inline int glyph_from_vterm(const VTermScreenCell& c) {
    uint32_t cp = c.chars[0];
    if (cp - 0x20 < 0x7F - 0x20 && c.chars[1] == 0)
        return static_cast<int>(cp);
    return other_glyph_from_vterm(c);
}

TextCell cell_from_vterm(const VTermScreenCell& c) {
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

void cells_from_vterm(const VTermScreenCell* cells, int count, TextCell* out) {
    CellConverter convert;
    for (int c = 0; c < count; ++c)
        out[c] = convert(cells[c]);
}

TextCell blank_cell() {
    return TextCell::of(default_fg, default_bg, 32, false);
}

// ---------------------------------------------------------- the text layer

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
    view_indicator_show(scrollback.view_offset(), scrollback.line_count());
}

void forget_changed_area() {
    moved_pixels = PixelBox();
    painted_pixels.assign(static_cast<size_t>(rows), PixelBox());
}

// Paints cells from..from+count of a row side by side, as the shadow holds
// them. Their glyphs' rows are looked up here, once all of the run is read:
// reading a cell may make a glyph with marks, and move the others made.
void paint_run(int row, int from, int count) {
    const ShadowCell* held = &on_screen[static_cast<size_t>(row) * cols + from];
    GlyphPaint* paint = painted_run.data();
    for (int k = 0; k < count; ++k) {
        const TextCell& cell = held[k].cell;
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

// ------------------------------------------------------------- drawing

// The screen's cells of a row that are flagged, as the library has them, or a
// blank of the defaults.
void read_screen_cells(int screen_row, const uint8_t* flags) {
    for (int col = 0; col < cols; ++col) {
        if (!flags[col])
            continue;
        VTermScreenCell& cell = library_row[static_cast<size_t>(col)];
        if (!vterm_screen_get_cell(vscreen, VTermPos{screen_row, col}, &cell)) {
            memset(&cell, 0, sizeof cell);
            cell.fg.type = VTERM_COLOR_DEFAULT_FG;
            cell.bg.type = VTERM_COLOR_DEFAULT_BG;
        }
    }
}

void place_cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vstate, &pos);
    int row = std::min(std::max(pos.row, 0), rows - 1);
    int col = std::min(std::max(pos.col, 0), cols - 1);
    cursor_pos = row * term_cols + col;
    cursor_visible = program_cursor_visible && scrollback.view_offset() == 0;
    if (cursor_visible)
        draw_cursor();
    else
        erase_cursor();
}

// Paints the damaged cells of a row that differ from what the text layer
// holds, in runs of neighbours. The row shows held lines while paged back,
// else the screen.
void redraw_row(int r) {
    const TextCell* held_line = scrollback.line_on_view_row(r);
    int screen_row = r - scrollback.view_offset();
    uint8_t* flags = &damaged[static_cast<size_t>(r) * cols];
    ShadowCell* held = &on_screen[static_cast<size_t>(r) * cols];
    // All read before any is looked at: the library writes a cell's fields apart.
    if (held_line == nullptr)
        read_screen_cells(screen_row, flags);
    CellConverter convert;
    // Kept in locals: to the compiler, the call to paint_run could change the globals.
    const int width = cols;
    const VTermScreenCell* library_cells = library_row.data();
    // Selected cells, or every cell while the bell flashes, show reversed.
    const bool flashing = bell.showing();
    const bool marking = flashing || console_selection_shown();
    const int line = scrollback.line_count() - scrollback.view_offset() + r;
    int run_from = -1;
    for (int c = 0; c <= width; ++c) {
        bool changed = false;
        if (c < width && flags[c]) {
            TextCell cell = held_line != nullptr ? held_line[c] : convert(library_cells[c]);
            if (marking && flashing != console_selection_covers(line, c))
                std::swap(cell.fg, cell.bg);
            if (held[c].pixels_unknown || cell != held[c].cell) {
                held[c] = ShadowCell{cell, false};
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

// Paints the damaged cells that differ from what the text layer holds.
void redraw_damaged_cells() {
    vterm_screen_flush_damage(vscreen);
    selection_redrawn = false;
    for (int r = 0; r < rows; ++r) {
        if (!row_damaged[r])
            continue;
        row_damaged[r] = 0;
        redraw_row(r);
    }
    compose_changed_area();
}

void redraw_view() {
    mark_all_damaged();
    redraw_damaged_cells();
    place_cursor();
}

void return_to_live_screen() {
    if (scrollback.return_to_live_screen())
        redraw_view();
}

// ------------------------------------------------------ library callbacks

// Output over selected cells of the screen takes the highlight away.
void output_over_rows(int start_row, int end_row) {
    if (!console_selection_shown())
        return;
    int first = scrollback.line_count() + start_row;
    for (int line = first; line < first + end_row - start_row; ++line)
        for (int col = 0; col < cols; ++col)
            if (console_selection_covers(line, col)) {
                console_selection_clear();
                return;
            }
}

int on_damage(VTermRect rect, void*) {
    if (!resizing) {
        output_over_rows(rect.start_row, rect.end_row);
        mark_damaged(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    }
    return 1;
}

int on_moverect(VTermRect dest, VTermRect src, void*) {
    if (!resizing) {
        output_over_rows(std::min(dest.start_row, src.start_row),
                         std::max(dest.end_row, src.end_row));
        move_block(dest, src);
    }
    return 1;
}

int on_bell(void*) {
    if (bell_flash && bell.ring(touch_clock_ms()))
        mark_all_damaged();
    return 1;
}

int on_settermprop(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        program_cursor_visible = value->boolean != 0;
    } else if (prop == VTERM_PROP_REVERSE) {
        mark_all_damaged();
    } else if (prop == VTERM_PROP_MOUSE) {
        mouse_mode = value->number;
    } else if (prop == VTERM_PROP_TITLE) {
        window_title_set(value->string != nullptr ? value->string : "");
    }
    return 1;
}

// A line scrolled off the top goes into the scrollback, as wide as the screen.
int on_pushline(int width, const VTermScreenCell* cells, void*) {
    // A full ring drops its oldest line: the lines are numbered anew.
    if (scrollback.line_count() == scrollback_kept)
        console_selection_clear();
    TextCell* line = scrollback.add_line();
    if (line == nullptr)
        return 1;
    int given = std::min(std::max(width, 0), cols);
    cells_from_vterm(cells, given, line);
    std::fill(line + given, line + cols, blank_cell());
    return 1;
}

void on_output(const char* bytes, size_t length, void*) {
    if (probing_output)
        probed_output.append(bytes, length);
    else
        pending_output.append(bytes, length);
}

const VTermScreenCallbacks screen_callbacks = {on_damage, on_moverect, nullptr,     on_settermprop,
                                               on_bell,   nullptr,     on_pushline, nullptr};

// What the filter in front of the library finds, carried out.
class FilterToLibrary final : public ConsoleFilterOutput {
  public:
    void to_library(const char* bytes, size_t length) override {
        vterm_input_write(vt, bytes, length);
    }
    void answer(const char* bytes) override { pending_output += bytes; }
    void set_palette_entry(int index, int red, int green, int blue) override {
        console_palette_set(index, red, green, blue);
        mark_all_damaged();
    }
    void reset_palette() override {
        console_palette_reset();
        mark_all_damaged();
    }
};

FilterToLibrary filter_to_library;
ConsoleFilter filter(filter_to_library);

// ------------------------------------------------------------------ keys

VTermKey vterm_arrow(SDLKey sym) {
    switch (sym) {
    case SDLK_UP:
        return VTERM_KEY_UP;
    case SDLK_DOWN:
        return VTERM_KEY_DOWN;
    case SDLK_LEFT:
        return VTERM_KEY_LEFT;
    default:
        return VTERM_KEY_RIGHT;
    }
}

void select_clear();

// Whether the program turned on bracketed paste: the library knows, and
// brackets only then.
bool paste_bracketed() {
    probing_output = true;
    probed_output.clear();
    vterm_keyboard_start_paste(vt);
    probing_output = false;
    return !probed_output.empty();
}

void paste() {
    return_to_live_screen();
    clipboard_paste(paste_bracketed());
}

// The actions the emulation carries out itself; false for the others.
bool carry_out(ConsoleKeyAction action) {
    switch (action) {
    case ConsoleKeyAction::Paste:
        // Held, the chord would paste again and again.
        repeat_event.type = SDL_NOEVENT;
        paste();
        return true;
    case ConsoleKeyAction::PageBack:
        console_page(1);
        return true;
    case ConsoleKeyAction::PageForward:
        console_page(-1);
        return true;
    case ConsoleKeyAction::SwitchFont:
    case ConsoleKeyAction::SwitchKeyboard:
        // Held, the chord would switch back and forth: it is not repeated.
        repeat_event.type = SDL_NOEVENT;
        if (action == ConsoleKeyAction::SwitchFont)
            switch_font();
        else
            switch_keyboard();
        return true;
    default:
        return false;
    }
}

bool key_down(const SDL_keysym& keysym) {
    ConsoleKeyAction action = console_key(keysym);
    if (action != ConsoleKeyAction::Modifier)
        select_clear();
    if (carry_out(action))
        return true;
    switch (action) {
    case ConsoleKeyAction::Modifier:
        return false;
    case ConsoleKeyAction::BuiltIn:
        return_to_live_screen();
        return false;
    case ConsoleKeyAction::CursorKey:
        return_to_live_screen();
        // The library knows whether the program has asked for application cursor keys.
        vterm_keyboard_key(vt, vterm_arrow(keysym.sym), VTERM_MOD_NONE);
        return true;
    case ConsoleKeyAction::BytesSent:
        return_to_live_screen();
        return true;
    default:
        return false;
    }
}

// ----------------------------------------------------------------- touch

bool mouse_reports() {
    return vt != nullptr && mouse_mode != VTERM_PROP_MOUSE_NONE;
}

void mouse_button(int button, bool pressed, int row, int col) {
    if (!mouse_reports())
        return;
    // Reports are about the live screen's cells.
    return_to_live_screen();
    vterm_mouse_move(vt, row, col, VTERM_MOD_NONE);
    vterm_mouse_button(vt, button, pressed, VTERM_MOD_NONE);
}

const TouchTarget touch_target = {mouse_reports, mouse_button, console_scroll};

// --------------------------------------------------------------- selecting

int first_view_line() {
    return scrollback.line_count() - scrollback.view_offset();
}

int view_rows() {
    return rows;
}

// The characters of a line: a held line's from its glyphs, a screen line's
// as the library has them.
SelectionLine line_cells(int line) {
    SelectionLine cells(static_cast<size_t>(cols));
    int held = scrollback.line_count();
    if (line < 0 || line >= held + rows)
        return cells;
    if (line < held) {
        const TextCell* cell = scrollback.held_line(line);
        for (int c = 0; c < cols && cell != nullptr; ++c) {
            uint32_t marks[3] = {0, 0, 0};
            uint32_t cp = console_glyph_code_point(cell[c].glyph(), marks);
            std::u32string& out = cells[static_cast<size_t>(c)];
            out.assign(1, cp == 0 ? 0xFFFD : cp);
            for (uint32_t mark : marks)
                if (mark != 0)
                    out += mark;
        }
        return cells;
    }
    for (int c = 0; c < cols; ++c) {
        VTermScreenCell cell;
        std::u32string& out = cells[static_cast<size_t>(c)];
        if (!vterm_screen_get_cell(vscreen, VTermPos{line - held, c}, &cell)) {
            out.assign(1, U' ');
            continue;
        }
        if (cell.chars[0] == wide_right_half)
            continue;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            out += cell.chars[i];
        if (out.empty())
            out.assign(1, U' ');
    }
    return cells;
}

// Only marked here: this may be called while the library writes.
void view_rows_changed(int from, int to) {
    mark_damaged(from, to + 1, 0, cols);
    selection_redrawn = true;
}

const SelectionView selection_view = {first_view_line, view_rows, line_cells, view_rows_changed};

// What a change of the highlight marked, drawn: at once, or with the next
// paced frame.
void show_selection_change() {
    if (!selection_redrawn || vt == nullptr)
        return;
    selection_redrawn = false;
    if (frames_paced) {
        drawing_held = true;
        return;
    }
    erase_cursor();
    redraw_damaged_cells();
    place_cursor();
}

void select_start(int row, int col) {
    console_selection_start(row, col);
    show_selection_change();
}

void select_extend(int row, int col) {
    console_selection_extend(row, col);
    show_selection_change();
}

void select_word(int row, int col) {
    console_selection_word(row, col);
    show_selection_change();
}

void select_clear() {
    console_selection_clear();
    show_selection_change();
}

const TouchSelect touch_select = {select_start, select_extend, console_selection_finish,
                                  select_word, select_clear};

} // namespace

// ------------------------------------------------------------- interface

void console_start(int scrollback_lines, int frame_ms) {
    console_stop();
    rows = term_rows;
    cols = term_cols;
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, on_output, nullptr);
    vstate = vterm_obtain_state(vt);
    vscreen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(vscreen, &screen_callbacks, nullptr);
    vterm_screen_set_damage_merge(vscreen, VTERM_DAMAGE_SCROLL);

    size_t cells = static_cast<size_t>(rows) * cols;
    // The text layer starts blank in the default background.
    on_screen.assign(cells, ShadowCell{blank_cell(), false});
    damaged.assign(cells, 0);
    row_damaged.assign(static_cast<size_t>(rows), 0);
    library_row.resize(static_cast<size_t>(cols));
    painted_run.resize(static_cast<size_t>(cols));
    forget_changed_area();
    program_cursor_visible = true;
    frames_paced = frame_ms > 0;
    pacing = FramePacing(frame_ms * 1000LL);
    drawing_held = false;
    mouse_mode = VTERM_PROP_MOUSE_NONE;
    resizing = false;
    console_palette_reset();
    console_glyphs_prepare();
    scrollback.start(scrollback_lines, cols);
    scrollback_kept = scrollback_lines;
    scrollback_font = font_table;
    filter.reset();
    osc52.reset();
    bell.stop();
    vterm_screen_reset(vscreen, 1);

    terminal_emulation = TerminalEmulation{console_write, console_restart_line,
                                           frames_paced ? console_show : nullptr,
                                           frames_paced ? console_drawing_held : nullptr};
    event_filter = console_event;
    touch_set_target(&touch_target);
    touch_set_select(&touch_select);
    console_selection_attach(&selection_view);
    pty_read_limit = 64 * 1024;
    wake_on_display_input = true;
}

void console_stop() {
    if (vt == nullptr)
        return;
    vterm_free(vt);
    vt = nullptr;
    vscreen = nullptr;
    vstate = nullptr;
    scrollback.release();
    terminal_emulation =
        TerminalEmulation{interpreter_write, interpreter_restart_line, nullptr, nullptr};
    event_filter = nullptr;
    touch_set_target(nullptr);
    touch_set_select(nullptr);
    console_selection_attach(nullptr);
    pty_read_limit = 512;
    wake_on_display_input = false;
    cursor_visible = true;
}

bool console_active() {
    return vt != nullptr;
}

void console_write(const char* bytes, int length) {
    if (vt == nullptr)
        return;
    if (length > 0)
        osc52.write(bytes, static_cast<size_t>(length));
    if (frames_paced) {
        if (length > 0) {
            if (scrollback.return_to_live_screen())
                mark_all_damaged();
            filter.write(bytes, static_cast<size_t>(length));
        }
        drawing_held = true;
        return;
    }
    erase_cursor();
    if (length > 0) {
        return_to_live_screen();
        filter.write(bytes, static_cast<size_t>(length));
    }
    redraw_damaged_cells();
    place_cursor();
}

bool console_drawing_held() {
    return vt != nullptr && drawing_held;
}

void console_show(bool more_waiting) {
    if (!console_drawing_held())
        return;
    long long now = monotonic_us();
    if (!pacing.due(more_waiting, now))
        return;
    drawing_held = false;
    pacing.shown(now);
    // The old cursor, the cells and the new cursor in one push.
    display_hold();
    erase_cursor();
    redraw_damaged_cells();
    place_cursor();
    display_release();
}

void console_restart_line() {
    if (vt == nullptr)
        return;
    filter.reset();
    // Cancel any sequence, back to the first character set, column 0.
    vterm_input_write(vt, "\030\017\r", 3);
}

bool console_event(const SDL_Event& event) {
    if (vt == nullptr)
        return false;
    if (event.type == SDL_JOYBUTTONDOWN) {
        if (event.jbutton.button != pad_select)
            select_clear();
        if (carry_out(console_pad_button(pad_button_pressed(event.jbutton.button))))
            return true;
        if (event.jbutton.button != pad_select)
            return_to_live_screen();
        return false;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    return key_down(event.key.keysym);
}

ConsoleCell console_cell(int row, int col) {
    if (vt == nullptr || row < 0 || row >= rows || col < 0 || col >= cols)
        return ConsoleCell{-1, -1, -1, false};
    const TextCell& c = on_screen[static_cast<size_t>(row) * cols + col].cell;
    return ConsoleCell{c.glyph(), c.fg, c.bg, c.underline()};
}

int console_scrollback_count() {
    return scrollback.line_count();
}

int console_view_offset() {
    return scrollback.view_offset();
}

void console_page(int direction) {
    int step = std::max(rows / 2, 1);
    console_scroll(direction > 0 ? step : -step);
}

void console_scroll(int lines) {
    if (vt == nullptr || !scrollback.page(lines))
        return;
    erase_cursor();
    redraw_view();
}

void console_resize(int new_rows, int new_cols) {
    if (vt == nullptr || new_rows < 1 || new_cols < 1)
        return;
    erase_cursor();
    scrollback.return_to_live_screen();
    // Lines the library pushes off the top on the way are kept at the old width.
    resizing = true;
    // Changes held back from the display go: every cell is drawn again below.
    vterm_screen_flush_damage(vscreen);
    vterm_set_size(vt, new_rows, new_cols);
    resizing = false;
    scrollback.set_width(new_cols, blank_cell());
    if (font_table != scrollback_font) {
        // The held lines' glyphs were numbered for the other font.
        console_glyphs_prepare();
        scrollback.renumber_glyphs(console_glyph_renumbered);
        scrollback_font = font_table;
    }
    rows = new_rows;
    cols = new_cols;
    size_t cells = static_cast<size_t>(rows) * cols;
    on_screen.assign(cells, ShadowCell{blank_cell(), true});
    damaged.assign(cells, 0);
    row_damaged.assign(static_cast<size_t>(rows), 0);
    library_row.resize(static_cast<size_t>(cols));
    painted_run.resize(static_cast<size_t>(cols));
    forget_changed_area();
    redraw_view();
}

bool console_timer_running() {
    return vt != nullptr && bell.showing();
}

void console_update(long long now_ms) {
    if (vt == nullptr || !bell.ends(now_ms))
        return;
    mark_all_damaged();
    if (frames_paced) {
        drawing_held = true;
        return;
    }
    erase_cursor();
    redraw_damaged_cells();
    place_cursor();
}
