// The modifier state of the keyboard and the pad, its indicators, and the
// context a translation reads.
#pragma once

#include "keys/keymap.h"

extern bool shift_active;
extern bool caps_lock;
extern bool ctrl_active;
extern bool alt_active;
extern bool select_held;

// The modifiers as they stand.
Modifiers engaged_modifiers();
// What a translation reads: the modifiers, Select, the configured USB mode and map.
KeyContext key_context();

// Draws the shift, ctrl and alt indicators as the flags stand, while the keyboard is on.
void show_indicators();

void shift_on();
// Shift released: off unless the lock holds it.
void shift_off_unless_locked();
void shift_toggle();
void lock_toggle();
void set_ctrl(bool on);
void set_alt(bool on);
// Select (the pad's button 9 or Right Ctrl) held or released.
void set_select(bool held);
