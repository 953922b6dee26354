// The console emulation's keys: what a key press or a pad role comes to, as
// the Linux console's keyboard would have it where that differs from the
// built-in mode, and the console's own part of it carried out; the pointer's
// target is console_core.h's console_touch_target.
#pragma once

#include <SDL.h>

#include "keys/keymap.h"

// A key press: the console's keyboard sequences, a paste, a page of
// scrollback or a switch of the font or the keyboard where those differ, else
// what the built-in mode decides. Every decision but a modifier's and the
// console's own chords clears the highlight and returns the view to the live
// screen; the paging, the paste and the cursor keys are carried out here.
KeyDecision console_key_press(const SDL_keysym& keysym, const KeyContext& context);
// A pad role: the combinations the built-in mode leaves free page, switch the
// font and the keyboard and paste; every other role as in the built-in mode.
KeyDecision console_pad_press(int role, const KeyContext& context);

extern const KeyTranslator console_translator;
