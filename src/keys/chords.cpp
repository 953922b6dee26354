// The chords of both modes, one row a chord.
#include "keys/chords.h"

#include "keys/pad.h"

namespace {

const KeyMode any = KeyMode::any;
const KeyMode builtin = KeyMode::builtin;
const KeyMode console = KeyMode::console;
const ChordSource key = ChordSource::key;
const ChordSource role = ChordSource::role;
const unsigned shift = held_shift;
const unsigned ctrl = held_ctrl;
const unsigned ctrl_shift = held_ctrl | held_shift;
const unsigned sessions_ctrl_alt = held_sessions | held_ctrl | held_alt;

} // namespace

const Chord chords[] = {
    // The console's chords of the USB keyboard: the terminal's, never the program's.
    {console, key, SDLK_f, ctrl_shift, 0, KeyAction::switch_font, nullptr},
    {console, key, SDLK_k, ctrl_shift, 0, KeyAction::switch_keyboard, nullptr},
    // Ctrl + plus and minus, on the main keys (plus being Shift + =) or the keypad.
    {console, key, SDLK_EQUALS, ctrl, 0, KeyAction::font_larger, nullptr},
    {console, key, SDLK_PLUS, ctrl, 0, KeyAction::font_larger, nullptr},
    {console, key, SDLK_KP_PLUS, ctrl, 0, KeyAction::font_larger, nullptr},
    {console, key, SDLK_MINUS, ctrl, 0, KeyAction::font_smaller, nullptr},
    {console, key, SDLK_KP_MINUS, ctrl, 0, KeyAction::font_smaller, nullptr},
    // With Right Ctrl held Shift + Insert is the selected key's shifted value.
    {console, key, SDLK_INSERT, shift, held_select, KeyAction::paste, nullptr},
    {console, key, SDLK_v, ctrl_shift, 0, KeyAction::paste, nullptr},
    {console, key, SDLK_PAGEUP, shift, 0, KeyAction::page_back, nullptr},
    {console, key, SDLK_PAGEDOWN, shift, 0, KeyAction::page_forward, nullptr},
    // Several sessions: Ctrl + Alt + a digit shows that one, 0 their list,
    // the arrows step.
    {console, key, SDLK_1, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_2, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_3, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_4, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_5, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_6, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_7, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_8, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_9, sessions_ctrl_alt, 0, KeyAction::session_jump, nullptr},
    {console, key, SDLK_0, sessions_ctrl_alt, 0, KeyAction::session_list, nullptr},
    {console, key, SDLK_LEFT, sessions_ctrl_alt, held_select, KeyAction::session_step, nullptr},
    {console, key, SDLK_RIGHT, sessions_ctrl_alt, held_select, KeyAction::session_step, nullptr},
    // The console's keyboard: these keys send the same whatever the modifiers.
    {console, key, SDLK_HOME, 0, 0, KeyAction::send, "\033[1~"},
    {console, key, SDLK_END, 0, 0, KeyAction::send, "\033[4~"},
    {console, key, SDLK_PAGEUP, 0, 0, KeyAction::send, "\033[5~"},
    {console, key, SDLK_PAGEDOWN, 0, 0, KeyAction::send, "\033[6~"},
    {console, key, SDLK_DELETE, 0, 0, KeyAction::send, "\033[3~"},
    {console, key, SDLK_F1, 0, 0, KeyAction::send, "\033[[A"},
    {console, key, SDLK_F2, 0, 0, KeyAction::send, "\033[[B"},
    {console, key, SDLK_F3, 0, 0, KeyAction::send, "\033[[C"},
    {console, key, SDLK_F4, 0, 0, KeyAction::send, "\033[[D"},
    {console, key, SDLK_F5, 0, 0, KeyAction::send, "\033[[E"},
    {console, key, SDLK_F6, 0, 0, KeyAction::send, "\033[17~"},
    {console, key, SDLK_F7, 0, 0, KeyAction::send, "\033[18~"},
    {console, key, SDLK_F8, 0, 0, KeyAction::send, "\033[19~"},
    {console, key, SDLK_F9, 0, 0, KeyAction::send, "\033[20~"},
    {console, key, SDLK_F10, 0, 0, KeyAction::send, "\033[21~"},
    {console, key, SDLK_F11, 0, 0, KeyAction::send, "\033[23~"},
    {console, key, SDLK_F12, 0, 0, KeyAction::send, "\033[24~"},
    // The arrows move the on-screen selection while Right Ctrl is held, else
    // they are cursor keys: the console's in the mode the program chose.
    {any, key, SDLK_UP, held_select, 0, KeyAction::move_selection, nullptr},
    {any, key, SDLK_LEFT, held_select, 0, KeyAction::move_selection, nullptr},
    {any, key, SDLK_DOWN, held_select, 0, KeyAction::move_selection, nullptr},
    {any, key, SDLK_RIGHT, held_select, 0, KeyAction::move_selection, nullptr},
    {console, key, SDLK_UP, 0, 0, KeyAction::cursor_key, nullptr},
    {console, key, SDLK_LEFT, 0, 0, KeyAction::cursor_key, nullptr},
    {console, key, SDLK_DOWN, 0, 0, KeyAction::cursor_key, nullptr},
    {console, key, SDLK_RIGHT, 0, 0, KeyAction::cursor_key, nullptr},
    {builtin, key, SDLK_UP, 0, 0, KeyAction::send, "\033[A"},
    {builtin, key, SDLK_LEFT, 0, 0, KeyAction::send, "\033[D"},
    {builtin, key, SDLK_DOWN, 0, 0, KeyAction::send, "\033[B"},
    {builtin, key, SDLK_RIGHT, 0, 0, KeyAction::send, "\033[C"},

    // The console's use of the combinations the pad leaves free.
    {console, role, pad_up_left, 0, 0, KeyAction::page_back, nullptr},
    {console, role, pad_up_right, 0, 0, KeyAction::page_back, nullptr},
    {console, role, pad_down_left, 0, 0, KeyAction::page_forward, nullptr},
    {console, role, pad_down_right, 0, 0, KeyAction::page_forward, nullptr},
    {console, role, pad_a, held_select, 0, KeyAction::switch_font, nullptr},
    {console, role, pad_b, held_select, 0, KeyAction::switch_keyboard, nullptr},
    {console, role, pad_x, held_select, 0, KeyAction::page_back, nullptr},
    {console, role, pad_y, held_select, 0, KeyAction::page_forward, nullptr},
    {console, role, pad_start, held_select, 0, KeyAction::paste, nullptr},
    // With ctrl engaged (17) and several sessions, Start opens their list.
    {console, role, pad_start, held_sessions | held_ctrl, 0, KeyAction::session_list, nullptr},
    // The pad of every mode. The directions move the selection, and send
    // cursor keys with Select.
    {any, role, pad_up, held_select, 0, KeyAction::send, "\033[A"},
    {any, role, pad_left, held_select, 0, KeyAction::send, "\033[D"},
    {any, role, pad_down, held_select, 0, KeyAction::send, "\033[B"},
    {any, role, pad_right, held_select, 0, KeyAction::send, "\033[C"},
    {any, role, pad_up, 0, 0, KeyAction::move_selection, nullptr},
    {any, role, pad_left, 0, 0, KeyAction::move_selection, nullptr},
    {any, role, pad_down, 0, 0, KeyAction::move_selection, nullptr},
    {any, role, pad_right, 0, 0, KeyAction::move_selection, nullptr},
    {any, role, pad_start, 0, 0, KeyAction::quit, nullptr},
    {any, role, pad_select, 0, 0, KeyAction::select_on, nullptr},
    {any, role, pad_l, held_select, 0, KeyAction::launch_selector, nullptr},
    {any, role, pad_l, 0, 0, KeyAction::prev_section, nullptr},
    {any, role, pad_r, held_select, 0, KeyAction::lock_toggle, nullptr},
    {any, role, pad_r, 0, 0, KeyAction::next_section, nullptr},
    {any, role, pad_a, 0, 0, KeyAction::send_selected, nullptr},
    {any, role, pad_b, 0, 0, KeyAction::send, "\r"},
    {any, role, pad_x, 0, 0, KeyAction::send, "\x7F"},
    {any, role, pad_y, 0, 0, KeyAction::send, " "},
    {any, role, pad_vol_up, held_select, 0, KeyAction::send, "\033"},
    {any, role, pad_vol_up, 0, 0, KeyAction::shift_toggle, nullptr},
    {any, role, pad_vol_down, held_select, 0, KeyAction::alt_toggle, nullptr},
    {any, role, pad_vol_down, 0, 0, KeyAction::ctrl_toggle, nullptr},
    {any, role, pad_click, held_select, 0, KeyAction::screenshot, nullptr},
    {any, role, pad_click, 0, 0, KeyAction::send, "\t"},
};

const int chord_count = static_cast<int>(sizeof chords / sizeof chords[0]);

unsigned chord_held(const KeyContext& context) {
    return (context.engaged.shift ? held_shift : 0u) | (context.engaged.ctrl ? held_ctrl : 0u) |
           (context.select_held ? held_select : 0u) | (context.engaged.alt ? held_alt : 0u) |
           (context.sessions ? held_sessions : 0u);
}

const Chord* find_chord(KeyMode mode, ChordSource source, int code, const KeyContext& context) {
    unsigned held = chord_held(context);
    for (const Chord& chord : chords)
        if ((chord.mode == KeyMode::any || chord.mode == mode) && chord.source == source &&
            chord.code == code && (held & chord.held) == chord.held && (held & chord.not_held) == 0)
            return &chord;
    return nullptr;
}

KeyDecision chord_decision(const Chord& chord) {
    KeyDecision decision;
    decision.action = chord.action;
    if (chord.bytes != nullptr)
        decision.bytes = chord.bytes;
    if (chord.action == KeyAction::move_selection || chord.action == KeyAction::cursor_key)
        decision.direction =
            chord.source == ChordSource::role ? chord.code : arrow_direction(SDLKey(chord.code));
    else if (chord.action == KeyAction::session_jump)
        decision.direction = chord.code - SDLK_1;
    else if (chord.action == KeyAction::session_step)
        decision.direction = chord.code == SDLK_LEFT ? -1 : 1;
    return decision;
}
