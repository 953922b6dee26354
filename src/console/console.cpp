// A console on libvterm: the library's lifetime and callbacks, the filter in
// front of it, the bell and the title, pacing, paging and resizing, and the
// text layer drawn while it is shown.
#include "console/console.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include "console/console_core.h"
#include "console/console_filter.h"
#include "console/console_input.h"
#include "console/console_render.h"
#include "display/window_title.h"
#include "screen/terminal.h"
#include "settings.h"
#include "shell/pty.h"

namespace {

void send_to_shell(void*, const char* bytes, size_t length) {
    pty_send(bytes, length);
}

Console* of(void* user) {
    return static_cast<Console*>(user);
}

// The hooks of the seam, on the console that is their user.
void write_hook(void* user, const char* bytes, int length) {
    of(user)->write(bytes, length);
}

void restart_line_hook(void* user) {
    of(user)->restart_line();
}

void show_hook(void* user, bool more_waiting) {
    of(user)->show_drawing(more_waiting);
}

bool drawing_held_hook(void* user) {
    return of(user)->drawing_held();
}

const TouchSelect touch_select = {
    [](void* user, int row, int col) { of(user)->copy().select_start(row, col); },
    [](void* user, int row, int col) { of(user)->copy().select_extend(row, col); },
    [](void* user) { of(user)->copy().select_finish(); },
    [](void* user, int row, int col) { of(user)->copy().select_word(row, col); },
    [](void* user) { of(user)->copy().clear(); }};

// What the text layer shows reversed while a console is drawn.
const ShadowMarks marks = {
    [](const void* user) { return static_cast<const Console*>(user)->copy().marks_active(); },
    [](const void* user, int line, int col) {
        return static_cast<const Console*>(user)->copy().cell_reversed(line, col);
    }};

} // namespace

ConsoleOutput shell_output() {
    return ConsoleOutput{send_to_shell, nullptr};
}

// ------------------------------------------------------------- drawing

void Console::place_cursor() {
    VTermPos pos = cursor();
    cursor_pos = pos.row * term_cols + pos.col;
    set_cursor_visible(program_cursor_visible && scrollback.view_offset() == 0);
    if (cursor_visible)
        draw_cursor();
    else
        erase_cursor();
}

void Console::redraw_damaged_cells() {
    shadow_redraw(vscreen, scrollback);
}

void Console::redraw_view() {
    shadow_mark_all_damaged();
    redraw_damaged_cells();
    place_cursor();
}

void Console::return_to_live_screen() {
    if (scrollback.return_to_live_screen() && is_drawn)
        redraw_view();
}

// What was marked for drawing again outside a write, drawn: at once, or with
// the next paced frame.
void Console::show_marked() {
    if (!is_drawn)
        return;
    if (frames_paced) {
        drawing_waiting = true;
        return;
    }
    erase_cursor();
    redraw_damaged_cells();
    place_cursor();
}

// ------------------------------------------------------ library callbacks

int Console::on_damage(VTermRect rect, void* user) {
    Console& c = *of(user);
    if (!c.resizing) {
        c.copier.output_over(rect.start_row, rect.end_row);
        if (c.is_drawn)
            shadow_mark_damaged(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    }
    return 1;
}

int Console::on_moverect(VTermRect dest, VTermRect src, void* user) {
    Console& c = *of(user);
    if (!c.resizing) {
        c.copier.output_over(std::min(dest.start_row, src.start_row),
                             std::max(dest.end_row, src.end_row));
        if (c.is_drawn)
            shadow_move_block(dest, src);
    }
    return 1;
}

int Console::on_bell(void* user) {
    Console& c = *of(user);
    ++c.bells_rung;
    if (c.is_drawn && settings.bell_flash && c.bell.ring(monotonic_us() / 1000))
        shadow_mark_all_damaged();
    return 1;
}

int Console::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    Console& c = *of(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        c.program_cursor_visible = value->boolean != 0;
    } else if (prop == VTERM_PROP_REVERSE) {
        if (c.is_drawn)
            shadow_mark_all_damaged();
    } else if (prop == VTERM_PROP_MOUSE) {
        c.mouse = value->number;
    } else if (prop == VTERM_PROP_TITLE) {
        c.program_title = value->string != nullptr ? value->string : "";
        c.titled = true;
        if (c.is_drawn)
            window_title_set(c.program_title.c_str());
    }
    return 1;
}

// A line scrolled off the top goes into the scrollback, as wide as the screen.
int Console::on_pushline(int width, const VTermScreenCell* cells, void* user) {
    Console& c = *of(user);
    c.copier.line_pushed(c.scrollback.line_count(), c.scrollback_bound_lines);
    // The kept lines and this one numbered alike, for the font in use: a
    // hidden console's font may have changed under it.
    c.renumber_scrollback_glyphs();
    TextCell* line = c.scrollback.add_line();
    if (line == nullptr)
        return 1;
    int given = std::min(std::max(width, 0), c.screen_cols);
    PaletteInUse colours(&c.palette);
    cells_from_vterm(cells, given, line);
    std::fill(line + given, line + c.screen_cols, blank_cell());
    return 1;
}

void Console::on_output(const char* bytes, size_t length, void* user) {
    Console& c = *of(user);
    if (!c.copier.takes_output(bytes, length))
        c.output.send(c.output.user, bytes, length);
}

const VTermScreenCallbacks Console::screen_callbacks = {
    on_damage, on_moverect, nullptr, on_settermprop, on_bell, nullptr, on_pushline, nullptr};

void Console::copy_send(const std::string& bytes) {
    output.send(output.user, bytes.data(), bytes.size());
}

void Console::to_library(const char* bytes, size_t length) {
    vterm_input_write(vt, bytes, length);
}

void Console::answer(const char* bytes) {
    output.send(output.user, bytes, strlen(bytes));
}

void Console::set_palette_entry(int index, int red, int green, int blue) {
    palette.set(index, red, green, blue);
    if (is_drawn)
        shadow_mark_all_damaged();
}

void Console::reset_palette() {
    palette.reset();
    if (is_drawn)
        shadow_mark_all_damaged();
}

// ------------------------------------------------------------- lifetime

Console::Console(int scrollback_lines, int frame_ms, bool drawn, ConsoleOutput to_shell)
    : screen_rows(term_rows), screen_cols(term_cols), output(to_shell), is_drawn(drawn),
      frames_paced(frame_ms > 0), pacing(frame_ms * 1000LL), copier(*this), filter(*this) {
    palette.reset();
    vt = vterm_new(screen_rows, screen_cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, on_output, this);
    vstate = vterm_obtain_state(vt);
    vscreen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(vscreen, &screen_callbacks, this);
    vterm_screen_set_damage_merge(vscreen, VTERM_DAMAGE_SCROLL);

    if (is_drawn) {
        // The text layer starts blank in the default background.
        shadow_reset(screen_rows, screen_cols, false);
        console_palette_use(&palette);
        // The glyphs' numbering is the text layer's: a hidden console
        // leaves it to the one shown.
        console_glyphs_prepare();
    }
    scrollback.start(scrollback_lines, screen_cols);
    scrollback_bound_lines = scrollback_lines;
    scrollback_font = terminal_font();
    vterm_screen_reset(vscreen, 1);
    if (is_drawn)
        shadow_set_marks(&marks, this);
}

Console::~Console() {
    vterm_free(vt);
    if (console_palette_in_use() == &palette)
        console_palette_use(nullptr);
    if (is_drawn) {
        shadow_set_marks(nullptr, nullptr);
        set_cursor_visible(true);
    }
}

TerminalEmulation Console::emulation() {
    return TerminalEmulation{write_hook,
                             restart_line_hook,
                             frames_paced ? show_hook : nullptr,
                             frames_paced ? drawing_held_hook : nullptr,
                             64 * 1024,
                             true,
                             &console_translator,
                             &console_touch_target,
                             &touch_select,
                             this};
}

void Console::show() {
    if (is_drawn)
        return;
    // What the library held back while hidden is in every cell drawn below.
    vterm_screen_flush_damage(vscreen);
    is_drawn = true;
    drawing_waiting = false;
    renumber_scrollback_glyphs();
    console_palette_use(&palette);
    shadow_reset(screen_rows, screen_cols, true);
    shadow_set_marks(&marks, this);
    if (titled)
        window_title_set(program_title.c_str());
    display_hold();
    erase_cursor();
    redraw_view();
    display_release();
}

void Console::hide() {
    if (!is_drawn)
        return;
    erase_cursor();
    is_drawn = false;
    drawing_waiting = false;
    bell.stop();
    shadow_set_marks(nullptr, nullptr);
}

// The kept lines' glyphs numbered for the font in use, if they were for the other.
void Console::renumber_scrollback_glyphs() {
    if (terminal_font() == scrollback_font)
        return;
    // The kept lines' glyphs were numbered for the other font.
    console_glyphs_prepare();
    const BitmapFont& numbered_for = scrollback_font;
    scrollback.renumber_glyphs(
        [&numbered_for](int glyph) { return console_glyph_renumbered(glyph, numbered_for); });
    scrollback_font = terminal_font();
}

// ------------------------------------------------------------- output

void Console::write(const char* bytes, int length) {
    if (length > 0)
        osc52.write(bytes, static_cast<size_t>(length));
    if (!is_drawn) {
        if (length > 0) {
            scrollback.return_to_live_screen();
            filter.write(bytes, static_cast<size_t>(length));
        }
        return;
    }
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

void Console::show_drawing(bool more_waiting) {
    if (!drawing_held())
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

void Console::restart_line() {
    filter.reset();
    // Cancel any sequence, back to the first character set, column 0.
    vterm_input_write(vt, "\030\017\r", 3);
}

void Console::resize(int new_rows, int new_cols) {
    if (new_rows < 1 || new_cols < 1)
        return;
    if (is_drawn)
        erase_cursor();
    scrollback.return_to_live_screen();
    // Lines the library pushes off the top on the way are kept at the old width.
    resizing = true;
    // Changes held back from the display go: every cell is drawn again below.
    vterm_screen_flush_damage(vscreen);
    vterm_set_size(vt, new_rows, new_cols);
    resizing = false;
    scrollback.set_width(new_cols, blank_cell());
    if (is_drawn)
        renumber_scrollback_glyphs();
    screen_rows = new_rows;
    screen_cols = new_cols;
    if (!is_drawn)
        return;
    shadow_reset(screen_rows, screen_cols, true);
    redraw_view();
}

void Console::update(long long now_ms) {
    if (!bell.ends(now_ms))
        return;
    shadow_mark_all_damaged();
    show_marked();
}
