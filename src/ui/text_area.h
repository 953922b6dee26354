// The text area at run time: the font and the on-screen keyboard switched while
// the console emulation runs, with the terminal resized to match.
#pragma once

#include "screen/font.h"

// 320 x 210 with the keyboard, 320 x 240 without, in the 6x10 (term_size 1)
// or the 4x6 font (2): a new text layer, the console's screen and the
// pseudo-terminal's window size, and the keyboard drawn again as it was.
// False when nothing changed: not the console emulation, no keyboard to show,
// or no memory for the layer.
bool set_text_area(int term_size, bool with_keyboard);
// The same in any font: the grid is the text area in its cells.
bool set_text_area_font(BitmapFont font, bool with_keyboard);
// Builds the keyboard from the configuration file when it is first shown
// after being off at start-up; app sets it.
extern void (*build_keyboard_for_text_area)();
// The next built-in font, the keyboard as it is.
void switch_font();
// The keyboard hidden, or shown again (built from the configuration file the
// first time when it was off at start-up).
void switch_keyboard();
