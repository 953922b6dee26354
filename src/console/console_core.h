// What the console emulation's own units share of its state.
#pragma once

#include <vterm.h>

#include "emulation/emulation.h"

// The library's terminal; null while the emulation is stopped.
VTerm* console_vterm();
// The mouse reports the program asked for (VTERM_PROP_MOUSE_*).
int console_mouse_mode();
// The view back on the live screen, drawn again if it was paged back.
void console_return_to_live_screen();

// What gestures in the text area act on while the emulation runs.
extern const TouchTarget console_touch_target;
