// The seam between the program and the terminal emulation in use: terminal_write
// and the rest hand on to it, and the dispatcher, the gestures and the main loop
// read what it asks of them and the translator of keys it chose. The built-in
// interpreter unless another is installed.
#pragma once

#include <cstddef>

#include "keys/keymap.h"

// Every hook below is handed the user pointer of the emulation in use
// (TerminalEmulation::user): the instance the table serves.

// What gestures in the text area act on.
struct TouchTarget {
    // Whether the program on the terminal has asked for mouse reports.
    bool (*mouse_reports)(void* user);
    // A report of a button pressed or released at a cell.
    void (*mouse_button)(void* user, int button, bool pressed, int row, int col);
    // Moves the view: lines > 0 back into the scrollback, < 0 towards the live screen.
    void (*scroll_view)(void* user, int lines);
};

// What gestures select with while the program has not asked for mouse
// reports: a hold starts a selection at its cell, a drag after it extends it,
// the release makes it; a double tap selects a word, a tap takes the
// highlight away. On the desktop Shift + the left button selects whatever
// the program asked for. Cells of the text area.
struct TouchSelect {
    void (*start)(void* user, int row, int col);
    void (*extend)(void* user, int row, int col);
    void (*finish)(void* user);
    void (*word)(void* user, int row, int col);
    void (*clear)(void* user);
};

struct TerminalEmulation {
    void (*write)(void* user, const char* bytes, int length);
    void (*restart_line)(void* user);
    // Null for an emulation that shows every write before it returns.
    void (*show)(void* user, bool more_waiting);
    bool (*drawing_held)(void* user);
    // Most bytes one pass of the main loop takes from the master; reads go on while it has more.
    size_t read_limit;
    // When on, the main loop also wakes when the display connection has input
    // (its descriptor, from SDL_GetWMInfo, in the select) and dispatches the
    // queued events at once; auto-repeat still counts ticks.
    bool wake_on_display_input;
    // The translator of key presses and pad roles this emulation chooses,
    // which carries out what a decision asks of the emulation itself (its
    // view, the paging, the paste, the cursor keys) before the dispatcher
    // does the rest; null: the built-in mode's.
    const KeyTranslator* event;
    // What gestures act on; null: no gestures, the touchscreen only selects keys.
    const TouchTarget* touch;
    // What gestures select with; null: no selecting, holds and taps as before.
    const TouchSelect* select;
    // The instance the hooks serve, handed to each of them; null for the built-in interpreter.
    void* user;
};

// The built-in interpreter's.
extern const TerminalEmulation interpreter_emulation;
// The emulation in use; written only here, through the calls below.
extern TerminalEmulation terminal_emulation;

// The emulation in use from now on (interpreter_emulation: the built-in one back).
void install_emulation(const TerminalEmulation& emulation);
// What gestures act on and select with in the emulation in use (the gestures'
// own tests hand theirs here).
void set_emulation_touch(const TouchTarget* target);
void set_emulation_select(const TouchSelect* select);
// The built-in interpreter in use, its pushes gathered into one showing at most
// every frame_ms while output keeps coming (frame_ms > 0), or each change pushed
// at once (0). What else the emulation in use asks of the loop stays.
void interpreter_start(int frame_ms);

// The one entry for text on the screen: hands the bytes to the emulation in use.
void terminal_write(const char* bytes, int length);
// Abandons a sequence cut off part-way and returns to column 0 (before the exit message).
void terminal_restart_line();
// Whether the emulation holds drawing back from the display until terminal_show.
bool terminal_holds_drawing();
// Whether terminal_write left drawing held back from the display.
bool terminal_drawing_held();
// Shows held drawing: at once unless more_waiting (more output is ready to be
// read), and then when the emulation's frame has passed.
void terminal_show(bool more_waiting);
