// The console emulation on libvterm: the library's lifetime and callbacks,
// the filter in front of it, the bell and the title, pacing, paging and resizing.
#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <vterm.h>

#include "console/bell.h"
#include "console/clipboard.h"
#include "console/console_copy.h"
#include "console/console_core.h"
#include "console/console_filter.h"
#include "keys/console_keys.h"
#include "console/console_render.h"
#include "console/console_scrollback.h"
#include "emulation/emulation.h"
#include "base/frame_pacing.h"
#include "shell/pty.h"
#include "settings.h"
#include "screen/terminal.h"
#include "display/window_title.h"

namespace {

VTerm* vt = nullptr;
VTermScreen* vscreen = nullptr;
VTermState* vstate = nullptr;
int rows = 0;
int cols = 0;

// The program's own choice: its cursor shown or hidden.
bool program_cursor_visible = true;

// The mouse reports the program asked for (VTERM_PROP_MOUSE_*); the library
// would encode them whatever it is, so none are passed on without.
int mouse_mode = VTERM_PROP_MOUSE_NONE;

// The library is changing its size: its damage and moves are in neither size,
// and the whole screen is drawn again after.
bool resizing = false;

ConsoleScrollback scrollback;
int scrollback_bound_lines = 0;
// The font the glyphs of the scrollback are numbered for.
BitmapFont scrollback_font{};

// With frames paced, a write only feeds the library; console_show draws what
// changed and pushes it, at once when no more output waits, else once a frame.
bool frames_paced = false;
FramePacing pacing;
// Drawing a write left for console_show.
bool drawing_waiting = false;

// OSC 52 in the output sets the copy; BEL flashes the text area.
Osc52Reader osc52;
BellFlash bell;

// ------------------------------------------------------------- drawing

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

void redraw_damaged_cells() {
    shadow_redraw(vscreen, scrollback);
}

void redraw_view() {
    shadow_mark_all_damaged();
    redraw_damaged_cells();
    place_cursor();
}

void return_to_live_screen() {
    if (scrollback.return_to_live_screen())
        redraw_view();
}

// What was marked for drawing again outside a write, drawn: at once, or with
// the next paced frame.
void show_marked() {
    if (frames_paced) {
        drawing_waiting = true;
        return;
    }
    erase_cursor();
    redraw_damaged_cells();
    place_cursor();
}

bool flashing() {
    return bell.showing();
}

// The library's parts are filled in at the start.
CopyHost copy_host = {nullptr, nullptr,     &scrollback,           &rows,
                      &cols,   show_marked, return_to_live_screen, flashing};

// ------------------------------------------------------ library callbacks

int on_damage(VTermRect rect, void*) {
    if (!resizing) {
        console_copy_output_over(rect.start_row, rect.end_row);
        shadow_mark_damaged(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    }
    return 1;
}

int on_moverect(VTermRect dest, VTermRect src, void*) {
    if (!resizing) {
        console_copy_output_over(std::min(dest.start_row, src.start_row),
                                 std::max(dest.end_row, src.end_row));
        shadow_move_block(dest, src);
    }
    return 1;
}

int on_bell(void*) {
    if (settings.bell_flash && bell.ring(monotonic_us() / 1000))
        shadow_mark_all_damaged();
    return 1;
}

int on_settermprop(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        program_cursor_visible = value->boolean != 0;
    } else if (prop == VTERM_PROP_REVERSE) {
        shadow_mark_all_damaged();
    } else if (prop == VTERM_PROP_MOUSE) {
        mouse_mode = value->number;
    } else if (prop == VTERM_PROP_TITLE) {
        window_title_set(value->string != nullptr ? value->string : "");
    }
    return 1;
}

// A line scrolled off the top goes into the scrollback, as wide as the screen.
int on_pushline(int width, const VTermScreenCell* cells, void*) {
    console_copy_line_pushed(scrollback.line_count(), scrollback_bound_lines);
    TextCell* line = scrollback.add_line();
    if (line == nullptr)
        return 1;
    int given = std::min(std::max(width, 0), cols);
    cells_from_vterm(cells, given, line);
    std::fill(line + given, line + cols, blank_cell());
    return 1;
}

void on_output(const char* bytes, size_t length, void*) {
    if (!console_copy_takes_output(bytes, length))
        pty_send(bytes, length);
}

const VTermScreenCallbacks screen_callbacks = {on_damage, on_moverect, nullptr,     on_settermprop,
                                               on_bell,   nullptr,     on_pushline, nullptr};

// What the filter in front of the library finds, carried out.
class FilterToLibrary final : public ConsoleFilterOutput {
  public:
    void to_library(const char* bytes, size_t length) override {
        vterm_input_write(vt, bytes, length);
    }
    void answer(const char* bytes) override { pty_send(bytes); }
    void set_palette_entry(int index, int red, int green, int blue) override {
        console_palette_set(index, red, green, blue);
        shadow_mark_all_damaged();
    }
    void reset_palette() override {
        console_palette_reset();
        shadow_mark_all_damaged();
    }
};

FilterToLibrary filter_to_library;
ConsoleFilter filter(filter_to_library);

} // namespace

// ------------------------------------------------------------- interface

VTerm* console_vterm() {
    return vt;
}

int console_mouse_mode() {
    return mouse_mode;
}

void console_return_to_live_screen() {
    return_to_live_screen();
}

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

    // The text layer starts blank in the default background.
    shadow_reset(rows, cols, false);
    program_cursor_visible = true;
    frames_paced = frame_ms > 0;
    pacing = FramePacing(frame_ms * 1000LL);
    drawing_waiting = false;
    mouse_mode = VTERM_PROP_MOUSE_NONE;
    resizing = false;
    console_palette_reset();
    console_glyphs_prepare();
    scrollback.start(scrollback_lines, cols);
    scrollback_bound_lines = scrollback_lines;
    scrollback_font = terminal_font();
    filter.reset();
    osc52.reset();
    bell.stop();
    vterm_screen_reset(vscreen, 1);
    copy_host.vt = vt;
    copy_host.screen = vscreen;
    console_copy_attach(&copy_host);
    shadow_set_marks(&console_marks);

    const TerminalEmulation console_emulation = {console_write,
                                                 console_restart_line,
                                                 frames_paced ? console_show : nullptr,
                                                 frames_paced ? console_drawing_held : nullptr,
                                                 64 * 1024,
                                                 true,
                                                 &console_translator,
                                                 console_act,
                                                 &console_touch_target,
                                                 &console_touch_select};
    install_emulation(console_emulation);
}

void console_stop() {
    if (vt == nullptr)
        return;
    vterm_free(vt);
    vt = nullptr;
    vscreen = nullptr;
    vstate = nullptr;
    console_copy_attach(nullptr);
    shadow_set_marks(nullptr);
    scrollback.release();
    install_emulation(interpreter_emulation);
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
                shadow_mark_all_damaged();
            filter.write(bytes, static_cast<size_t>(length));
        }
        drawing_waiting = true;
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
    return vt != nullptr && drawing_waiting;
}

void console_show(bool more_waiting) {
    if (!console_drawing_held())
        return;
    long long now = monotonic_us();
    if (!pacing.due(more_waiting, now))
        return;
    drawing_waiting = false;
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

ConsoleCell console_cell(int row, int col) {
    if (vt == nullptr || row < 0 || row >= rows || col < 0 || col >= cols)
        return ConsoleCell{-1, -1, -1, false};
    const TextCell& c = shadow_cell(row, col);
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
    if (terminal_font() != scrollback_font) {
        // The kept lines' glyphs were numbered for the other font.
        console_glyphs_prepare();
        scrollback.renumber_glyphs(console_glyph_renumbered);
        scrollback_font = terminal_font();
    }
    rows = new_rows;
    cols = new_cols;
    shadow_reset(rows, cols, true);
    redraw_view();
}

bool console_timer_running() {
    return vt != nullptr && bell.showing();
}

void console_update(long long now_ms) {
    if (vt == nullptr || !bell.ends(now_ms))
        return;
    shadow_mark_all_damaged();
    show_marked();
}
