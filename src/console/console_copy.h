// Selecting, copying and pasting on the console emulation's screen and
// scrollback: the gestures' selection over their lines, shown reversed (with
// the bell's flash), and the copy pasted in the paste mode the program chose.
#pragma once

#include <cstddef>

#include <vterm.h>

#include "console/console_render.h"
#include "console/console_scrollback.h"
#include "emulation/emulation.h"

// What the selecting needs of the console emulation.
struct CopyHost {
    VTerm* vt;
    VTermScreen* screen;
    const ConsoleScrollback* scrollback;
    // The screen's size, as it changes.
    const int* rows;
    const int* cols;
    // Draws what the highlight marked: at once, or with the next paced frame.
    void (*show_marked)();
    // The view back on the live screen.
    void (*to_live_screen)();
    // Whether the bell's flash shows (every cell reversed, selected ones back).
    bool (*flashing)();
};

// The console emulation started on host, or stopped (null); either forgets
// the selection, not the copy.
void console_copy_attach(const CopyHost* host);

// The gestures, the reversed cells and the copy's text of the console.
extern const TouchSelect console_touch_select;
extern const ShadowMarks console_marks;

// Output over rows start_row..end_row (exclusive) of the screen takes a
// highlight over them away.
void console_copy_output_over(int start_row, int end_row);
// A line goes into the scrollback, which holds kept of bound: a full one
// drops its oldest, so the lines are numbered anew and the highlight goes.
void console_copy_line_pushed(int kept, int bound);
// The library's output while its paste mode is asked: taken here (true).
bool console_copy_takes_output(const char* bytes, size_t length);
// The copy into the shell's input, bracketed where the program asked for it.
void console_copy_paste();
// A key or a button: the highlight goes, the copy stays.
void console_copy_clear();
