// The full console emulation behind terminal_write, on libvterm: the parser, the
// state and the screen are the library's; glyphs, colours, the text layer, the
// cursor and the scrollback are drawn and kept here; its keys are console_input's.
// A Console is one terminal; the calls after it run the one the program shows.
#pragma once

#include <cstddef>
#include <string>

#include <vterm.h>

#include "base/frame_pacing.h"
#include "console/bell.h"
#include "console/clipboard.h"
#include "console/console_copy.h"
#include "console/console_filter.h"
#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "console/console_scrollback.h"
#include "emulation/emulation.h"

union SDL_Event;

// A cell as the text layer shows it.
struct ConsoleCell {
    int glyph;
    int fg;
    int bg;
    bool underline;
};

// Where a console's own bytes go (the library's answers, reports and keys,
// pastes): its shell's input.
struct ConsoleOutput {
    void (*send)(void* user, const char* bytes, size_t length);
    void* user;
};
// The program's shell: pty_send.
ConsoleOutput shell_output();

class Console final : private CopyHost, private ConsoleFilterOutput {
  public:
    // A terminal of term_rows x term_cols keeping up to scrollback lines that
    // scroll off the top. frame_ms 0: each write draws and pushes what it
    // changed; otherwise writes only feed the library and show draws, no more
    // than once every frame_ms while more output waits. Drawn: it takes the
    // text layer, blank, at once; else it only keeps its screen until shown.
    Console(int scrollback_lines, int frame_ms, bool drawn = true,
            ConsoleOutput output = shell_output());
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The seam's table for this console: its hooks, this their user.
    TerminalEmulation emulation();

    // Whether it draws to the text layer. Shown, it takes the text layer,
    // which must have its size, and draws all of it; hidden, it draws nothing
    // and keeps its library's screen and scrollback as output comes.
    bool drawn() const { return is_drawn; }
    void show();
    void hide();

    // Where its own bytes go from now on.
    void set_output(ConsoleOutput to) { output = to; }

    void write(const char* bytes, int length);
    // Whether a write left drawing to be shown, and its showing: at once unless
    // more_waiting, and then once frame_ms have passed since the last.
    bool drawing_held() const { return is_drawn && drawing_waiting; }
    void show_drawing(bool more_waiting);
    void restart_line();

    // A cell of the view: what the text layer shows there, or would show.
    ConsoleCell cell(int row, int col);
    // Where the library has its cursor (row, col of the screen).
    VTermPos cursor() const;
    int rows() const { return screen_rows; }
    int cols() const { return screen_cols; }

    // Lines held back, and how far the view is paged into them (0: the live screen).
    int scrollback_count() const { return scrollback.line_count(); }
    int view_offset() const { return scrollback.view_offset(); }
    // Pages half a screen back (direction > 0) or forward (direction < 0).
    void page(int direction);
    // Moves the view by lines: > 0 back into the scrollback, < 0 towards the live screen.
    void scroll(int lines);
    // A screen of rows x cols from now on: the library's screen, the cursor kept
    // inside it, the scrollback's lines cut or padded to the new width, and
    // (drawn) every cell drawn again into the text layer, which must already
    // have the new size.
    void resize(int rows, int cols);
    // The view back on the live screen, drawn again if it was paged back.
    void return_to_live_screen();

    // Time-driven drawing: while a timer runs (the bell's flash) the loop calls
    // update often; it ends the flash when it is due.
    bool timer_running() const { return bell.showing(); }
    void update(long long now_ms);

    VTerm* vterm() const { return vt; }
    // The mouse reports the program asked for (VTERM_PROP_MOUSE_*).
    int mouse_mode() const { return mouse; }
    ConsoleCopy& copy() { return copier; }
    const ConsoleCopy& copy() const { return copier; }
    // The title the program last gave, empty if none.
    const std::string& title() const { return program_title; }
    // The bells its output has rung, shown or hidden.
    unsigned long bells() const { return bells_rung; }

  private:
    static int on_damage(VTermRect rect, void* user);
    static int on_moverect(VTermRect dest, VTermRect src, void* user);
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static int on_bell(void* user);
    static int on_pushline(int width, const VTermScreenCell* cells, void* user);
    static void on_output(const char* bytes, size_t length, void* user);
    static const VTermScreenCallbacks screen_callbacks;

    void place_cursor();
    void redraw_damaged_cells();
    void redraw_view();
    void show_marked();
    TextCell view_cell(int row, int col);
    void renumber_scrollback_glyphs();

    // CopyHost
    VTerm* copy_vterm() const override { return vt; }
    VTermScreen* copy_screen() const override { return vscreen; }
    const ConsoleScrollback& copy_scrollback() const override { return scrollback; }
    int copy_rows() const override { return screen_rows; }
    int copy_cols() const override { return screen_cols; }
    bool copy_drawn() const override { return is_drawn; }
    void copy_show_marked() override { show_marked(); }
    void copy_to_live_screen() override { return_to_live_screen(); }
    bool copy_flashing() const override { return bell.showing(); }
    void copy_send(const std::string& bytes) override;

    // ConsoleFilterOutput: what the filter in front of the library finds.
    void to_library(const char* bytes, size_t length) override;
    void answer(const char* bytes) override;
    void set_palette_entry(int index, int red, int green, int blue) override;
    void reset_palette() override;

    VTerm* vt = nullptr;
    VTermScreen* vscreen = nullptr;
    VTermState* vstate = nullptr;
    int screen_rows = 0;
    int screen_cols = 0;
    ConsoleOutput output;
    bool is_drawn = false;

    // The program's own choice: its cursor shown or hidden.
    bool program_cursor_visible = true;
    // The mouse reports the program asked for (VTERM_PROP_MOUSE_*); the library
    // would encode them whatever it is, so none are passed on without.
    int mouse = VTERM_PROP_MOUSE_NONE;
    // The library is changing its size: its damage and moves are in neither size,
    // and the whole screen is drawn again after.
    bool resizing = false;
    std::string program_title;
    bool titled = false;
    unsigned long bells_rung = 0;

    ConsoleScrollback scrollback;
    int scrollback_bound_lines = 0;
    // The font the glyphs of the scrollback are numbered for.
    BitmapFont scrollback_font{};

    // With frames paced, a write only feeds the library; show_drawing draws what
    // changed and pushes it, at once when no more output waits, else once a frame.
    bool frames_paced = false;
    FramePacing pacing;
    // Drawing a write left for show_drawing.
    bool drawing_waiting = false;

    // OSC 52 in the output sets the copy; BEL flashes the text area.
    Osc52Reader osc52;
    BellFlash bell;
    // The 16 colours its programs set.
    ConsolePalette palette;
    ConsoleCopy copier;
    ConsoleFilter filter;
};

// The console the program runs and shows, installed as the emulation in use:
// of term_rows x term_cols, as Console's.
void console_start(int scrollback, int frame_ms = 0);
// Back to the built-in interpreter.
void console_stop();
bool console_active();
// The console the keys of the dispatcher go to; null while none runs.
Console* console_shown();
// Another console shown in place of the running one (null: the running one
// again), installed as the emulation in use; it is to be drawn already. The
// caller keeps it, and hands null back before it goes.
void console_show_instead(Console* other);

// On the running console (nothing, or -1s, while stopped).
bool console_timer_running();
void console_update(long long now_ms);
ConsoleCell console_cell(int row, int col);
int console_scrollback_count();
int console_view_offset();
void console_page(int direction);
void console_scroll(int lines);
void console_resize(int rows, int cols);
