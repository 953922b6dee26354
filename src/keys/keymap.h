// Key translation: what a key of each source comes to, from the key and the
// context handed in (the modifiers engaged, Select, the USB mode, the shift
// map). The translation reads no global state; usb_key_map, the map the
// configuration fills, is kept here and handed in through the context.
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
    // The degrees the pad's directions turn by: the picture's turn, or 0
    // where the pad stays as its case has it.
    int pad_turn = 0;
    // Several sessions are kept: their chords apply.
    bool sessions = false;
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

// What one key press, key release or pad role comes to: the one decision the
// translator of the mode makes, which the dispatcher then carries out.
enum class KeyAction {
    none,
    send,           // the bytes to the shell
    cursor_key,     // an arrow the emulation sends in the cursor key mode the program chose
    move_selection, // the on-screen keyboard's selection moves in the direction
    send_selected,  // the on-screen keyboard's selected key
    shift_on,
    shift_off, // unless the lock holds it
    shift_toggle,
    lock_toggle,
    ctrl_on,
    ctrl_off,
    ctrl_toggle,
    alt_toggle,
    alt_off,
    select_on,
    select_off,
    prev_section,
    next_section,
    quit,
    launch_selector,
    screenshot,
    page_back,    // half a screen back into the scrollback
    page_forward, // half a screen forward
    paste,        // the copy into the shell's input
    switch_font,
    switch_keyboard,
    font_larger,  // the console's font a shipped size up
    font_smaller, // and down
    session_jump, // the session numbered by direction (0 for the first) shown
    session_step, // the next session shown (direction 1) or the one before (-1)
    session_list, // the list of the sessions opened
};

struct KeyDecision {
    KeyAction action = KeyAction::none;
    std::string bytes; // send
    // move_selection, cursor_key: pad_up, pad_left, pad_down or pad_right;
    // session_jump, session_step: as those say.
    int direction = -1;
};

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
