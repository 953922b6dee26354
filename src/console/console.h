// The full console emulation behind terminal_write, on libvterm: the parser, the
// state and the screen are the library's; glyphs, colours, the text layer, the
// cursor and the scrollback are drawn and kept here; its keys are console_input's.
#pragma once

#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "emulation/emulation.h"

union SDL_Event;

// Takes over terminal_write, the USB keys and the main loop's reads for a screen
// of term_rows x term_cols, keeping up to scrollback lines that scroll off the top.
// frame_ms 0: each write draws and pushes what it changed. Otherwise writes only
// feed the library and console_show draws, no more than once every frame_ms
// while more output waits.
void console_start(int scrollback, int frame_ms = 0);
// Back to the built-in interpreter.
void console_stop();
bool console_active();

void console_write(const char* bytes, int length);
// Whether a write left drawing to be shown, and its showing: at once unless
// more_waiting, and then once frame_ms have passed since the last.
bool console_drawing_held();
void console_show(bool more_waiting);
void console_restart_line();
// Time-driven drawing: while a timer runs (the bell's flash) the loop calls
// console_update often; it ends the flash when it is due.
bool console_timer_running();
void console_update(long long now_ms);

// A cell as the text layer shows it.
struct ConsoleCell {
    int glyph;
    int fg;
    int bg;
    bool underline;
};
ConsoleCell console_cell(int row, int col);

// Lines held back, and how far the view is paged into them (0: the live screen).
int console_scrollback_count();
int console_view_offset();
// Pages half a screen back (direction > 0) or forward (direction < 0).
void console_page(int direction);
// Moves the view by lines: > 0 back into the scrollback, < 0 towards the live screen.
void console_scroll(int lines);
// A screen of rows x cols from now on: the library's screen, the cursor kept
// inside it, the scrollback's lines cut or padded to the new width, and every
// cell drawn again into the text layer, which must already have the new size.
void console_resize(int rows, int cols);
