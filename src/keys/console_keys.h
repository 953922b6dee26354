// The console emulation's translator: what a key press or a pad role comes
// to, as the Linux console's keyboard would have it, where that differs from
// the built-in mode.
#pragma once

#include <string>

#include <SDL.h>

#include "keys/keymap.h"

// The console emulation's translator: a key press comes to the console's
// keyboard sequences, a paste, a page of scrollback or a switch of the font
// or the keyboard where those differ, else to what the built-in mode decides.
// Every decision but a modifier's and the paging's clears the highlight and
// returns the view to the live screen.
KeyDecision console_key_press(const SDL_keysym& keysym, const KeyContext& context);
// A pad role (after the switch_keys exchange): the combinations the built-in
// mode leaves free page, switch the font and the keyboard and paste; every
// other role as in the built-in mode.
KeyDecision console_pad_press(int role, const KeyContext& context);

extern const KeyTranslator console_translator;
