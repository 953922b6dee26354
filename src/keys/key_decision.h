// What a key comes to, as every translation and the chords' table share it:
// the context a translation reads (the modifiers engaged, Select, the USB
// mode, the shift map) and the one decision it makes.
#pragma once

#include <map>
#include <string>

#include <SDL.h>

// Shifted characters of the USB keyboard's keys, as the configuration gives them.
typedef std::map<unsigned char, unsigned char> ShiftMap;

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

// The direction of a USB arrow key, or -1 for another key.
int arrow_direction(SDLKey sym);
