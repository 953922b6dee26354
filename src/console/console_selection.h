// The console emulation's selection: gestures at cells of the view become a
// selection over lines (the scrollback's held lines, then the screen's), its
// cells shown reversed while it is marked, its text copied when it is made.
#pragma once

#include "console/selection.h"

// What the selection needs of the view it is made on.
struct SelectionView {
    // The line view row 0 shows, counting the scrollback's oldest held line as 0.
    int (*first_line)();
    int (*rows)();
    // The cells of a line.
    SelectionLine (*line)(int line);
    // Rows of the view from..to (inclusive) to be drawn again.
    void (*rows_changed)(int from, int to);
};

// The view the gestures select on; nullptr: none (the built-in interpreter).
// Attaching or detaching forgets any selection, not the copy.
void console_selection_attach(const SelectionView* view);

// The gestures, at cells of the view.
void console_selection_start(int row, int col);
void console_selection_extend(int row, int col);
// The word at the cell, selected and copied.
void console_selection_word(int row, int col);
// The selection made: its text becomes the copy, it stays shown.
void console_selection_finish();
// The highlight taken away; the copy stays.
void console_selection_clear();

bool console_selection_shown();
bool console_selection_covers(int line, int col);
