// Key translation: what a key of each source comes to, from the key and the
// context handed in (the modifiers engaged, Select, the USB mode, the shift
// map). The translation reads no global state; usb_key_map, the map the
// configuration fills, is kept here and handed in through the context.
#pragma once

#include <map>
#include <string>

#include <SDL.h>

#include "keys/key_decision.h"

class VornaKeyboard;

// The shift map the configuration fills.
extern ShiftMap usb_key_map;

// Which characters Ctrl turns into control codes: the program's own Ctrl only
// the lower-case letters; SDL's translation of a held Ctrl goes as X's does.
enum class CtrlRule { letters_only, like_x };
// The control code Ctrl makes of c, or -1 when it leaves c as it is.
int ctrl_code(unsigned char c, CtrlRule rule, bool shifted);

// The one byte c becomes under the modifiers, shifted as the map says.
unsigned char translate_char(unsigned char c, const Modifiers& engaged, const ShiftMap& shifted);
// The byte a USB key without a fixed meaning sends, before the modifiers.
unsigned char usb_key_char(const SDL_keysym& keysym, bool usb_auto);
// The byte a typed character c sends: itself when SDL translated the
// modifiers already (usb_auto), else translate_char's.
unsigned char typed_byte(unsigned char c, const KeyContext& context);

// The arrows, named by the pad's direction buttons (0 up, 2 left, 4 down, 6
// right): ESC [ A-D, or null for another direction.
const char* arrow_sequence(int direction);
// The byte of a key that sends one whatever the modifiers (Backspace, Tab,
// Return, Escape), or -1.
int fixed_key_byte(SDLKey sym);
// Keys whose meaning the modifiers never change: those four, the arrows and Insert.
bool is_fixed_key(SDLKey sym);

// Whether a held key or role repeats its decision: a paste or a switch would
// go again and again, back and forth.
bool decision_repeats(KeyAction action);

// A mode's translation: key presses and pad roles (pad_role's) into
// decisions. An emulation's translator carries out its own part of a decision
// (its view, paging, paste, cursor keys) before it hands the decision to the
// dispatcher, which carries out the rest. Releases are the same in every mode
// (key_release_decision, pad_release_decision).
struct KeyTranslator {
    KeyDecision (*key_press)(const SDL_keysym& keysym, const KeyContext& context);
    KeyDecision (*pad_press)(int role, const KeyContext& context);
};

// The keys that act instead of sending bytes, one table for every mode: what
// their press and their release do; null for a key that is not in it.
// KeyAction::send as the press: the key is typed as any other.
struct ActingKey {
    SDLKey sym;
    KeyAction press;
    KeyAction release;
    // Only a modifier's: in the console emulation it leaves the view and the
    // highlight as they are.
    bool modifier;
};
const ActingKey* acting_key(SDLKey sym);

// The built-in mode's translator; the console emulation's builds on it.
extern const KeyTranslator builtin_translator;
KeyDecision builtin_key_press(const SDL_keysym& keysym, const KeyContext& context);
KeyDecision builtin_pad_press(int role, const KeyContext& context);
// A key released, a pad role released.
KeyDecision key_release_decision(SDLKey sym);
KeyDecision pad_release_decision(int role);
// The bytes of the on-screen keyboard's selected key: its shift value with
// shift, its ctrl value with ctrl, else its plain value.
std::string osk_key_bytes(const VornaKeyboard& keyboard, const Modifiers& engaged);
