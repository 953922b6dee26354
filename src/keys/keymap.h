// Key translation: what a key of each source sends, from the key, the
// modifiers engaged and the mode. Nothing here reads or writes a global.
#pragma once

#include <map>
#include <string>

#include <SDL.h>

class VornaKeyboard;

// Shifted characters of the USB keyboard's keys, as the configuration gives them.
typedef std::map<unsigned char, unsigned char> ShiftMap;
extern ShiftMap usb_key_map;

// The modifiers a translation applies.
struct Modifiers {
    bool shift;
    bool ctrl;
    bool alt;
};

// Everything a translation reads besides the key.
struct KeyContext {
    Modifiers engaged;
    bool select_held;
    bool usb_auto;
    bool switch_keys;
    const ShiftMap* shifted;
};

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
// The direction of a USB arrow key, or -1 for another key.
int arrow_direction(SDLKey sym);
// The byte of a key that sends one whatever the modifiers (Backspace, Tab,
// Return, Escape), or -1.
int fixed_key_byte(SDLKey sym);
// Keys whose meaning the modifiers never change: those four, the arrows and Insert.
bool is_fixed_key(SDLKey sym);

// The bytes a USB key press sends in the built-in mode; empty for the keys
// that act instead (the modifiers, Insert, the arrows while Select is held).
std::string usb_key_bytes(const SDL_keysym& keysym, const KeyContext& context);
// The bytes a pad role sends in the built-in mode; empty for the roles that act instead.
std::string pad_button_bytes(int button, const KeyContext& context);
// The bytes of the on-screen keyboard's selected key: its shift value with
// shift, its ctrl value with ctrl, else its plain value.
std::string osk_key_bytes(const VornaKeyboard& keyboard, const Modifiers& engaged);
