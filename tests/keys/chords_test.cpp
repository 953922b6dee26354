#include <gtest/gtest.h>

#include <string>

#include "keys/chords.h"
#include "keys/keymap.h"
#include "keys/pad.h"

namespace {

const char* mode_name(KeyMode mode) {
    return mode == KeyMode::console ? "console" : mode == KeyMode::builtin ? "builtin" : "any";
}

KeyContext held(unsigned bits, bool alt = false) {
    KeyContext context{};
    context.engaged = {(bits & held_shift) != 0, (bits & held_ctrl) != 0,
                       alt || (bits & held_alt) != 0};
    context.select_held = (bits & held_select) != 0;
    context.sessions = (bits & held_sessions) != 0;
    return context;
}

// A row that an earlier one always takes first is lost: pressed with exactly
// the modifiers it asks for, every row decides, in every mode it is for.
// (A row of every mode that the console replaces belongs in a row each.)
TEST(Chords, EveryRowDecidesWithTheModifiersItAsksFor) {
    for (int i = 0; i < chord_count; ++i) {
        const Chord& row = chords[i];
        EXPECT_EQ(row.held & row.not_held, 0u) << "row " << i << " can never fit";
        for (KeyMode mode : {KeyMode::builtin, KeyMode::console}) {
            if (row.mode != KeyMode::any && row.mode != mode)
                continue;
            EXPECT_EQ(find_chord(mode, row.source, row.code, held(row.held)), &row)
                << "row " << i << " (code " << row.code << ") is shadowed in the "
                << mode_name(mode) << " mode";
        }
        EXPECT_EQ(row.action == KeyAction::send, row.bytes != nullptr) << "row " << i;
    }
}

struct Case {
    KeyMode mode;
    ChordSource source;
    int code;
    unsigned held;
    KeyAction action; // KeyAction::none: no row
    const char* bytes;
};

const KeyMode builtin = KeyMode::builtin;
const KeyMode console = KeyMode::console;
const ChordSource key = ChordSource::key;
const ChordSource role = ChordSource::role;
const unsigned sel = held_select;
const unsigned shift = held_shift;
const unsigned ctrl_shift = held_ctrl | held_shift;
const unsigned sessions_keys = held_sessions | held_ctrl | held_alt;

// The README's lists of the pad and its chords, in both modes.
TEST(Chords, ThePadAndTheChordsAsTheReadmeListsThem) {
    const Case cases[] = {
        // The pad, in every mode.
        {builtin, role, pad_up, 0, KeyAction::move_selection, nullptr},
        {console, role, pad_right, 0, KeyAction::move_selection, nullptr},
        {builtin, role, pad_down, sel, KeyAction::send, "\033[B"},
        {console, role, pad_left, sel, KeyAction::send, "\033[D"},
        {builtin, role, pad_l, 0, KeyAction::prev_section, nullptr},
        {console, role, pad_r, 0, KeyAction::next_section, nullptr},
        {console, role, pad_a, 0, KeyAction::send_selected, nullptr},
        {builtin, role, pad_b, 0, KeyAction::send, "\r"},
        {builtin, role, pad_x, 0, KeyAction::send, "\x7F"},
        {console, role, pad_y, 0, KeyAction::send, " "},
        {builtin, role, pad_vol_up, 0, KeyAction::shift_toggle, nullptr},
        {console, role, pad_vol_down, 0, KeyAction::ctrl_toggle, nullptr},
        {builtin, role, pad_click, 0, KeyAction::send, "\t"},
        {console, role, pad_start, 0, KeyAction::quit, nullptr},
        {builtin, role, pad_select, 0, KeyAction::select_on, nullptr},
        {console, role, pad_vol_up, sel, KeyAction::send, "\033"},
        {builtin, role, pad_vol_down, sel, KeyAction::alt_toggle, nullptr},
        {console, role, pad_r, sel, KeyAction::lock_toggle, nullptr},
        {builtin, role, pad_click, sel, KeyAction::screenshot, nullptr},
        {builtin, role, pad_l, sel, KeyAction::launch_selector, nullptr},
        {builtin, role, pad_up_left, 0, KeyAction::none, nullptr},
        {builtin, role, pad_click + 1, sel, KeyAction::none, nullptr},
        // The built-in mode keeps Select + 8 and 12 to 15 as without it.
        {builtin, role, pad_start, sel, KeyAction::quit, nullptr},
        {builtin, role, pad_a, sel, KeyAction::send_selected, nullptr},
        {builtin, role, pad_y, sel, KeyAction::send, " "},
        // The console's use of what the pad leaves free.
        {console, role, pad_up_left, 0, KeyAction::page_back, nullptr},
        {console, role, pad_up_right, sel, KeyAction::page_back, nullptr},
        {console, role, pad_down_left, sel, KeyAction::page_forward, nullptr},
        {console, role, pad_down_right, 0, KeyAction::page_forward, nullptr},
        {console, role, pad_x, sel, KeyAction::page_back, nullptr},
        {console, role, pad_y, sel, KeyAction::page_forward, nullptr},
        {console, role, pad_a, sel, KeyAction::switch_font, nullptr},
        {console, role, pad_b, sel, KeyAction::switch_keyboard, nullptr},
        {console, role, pad_start, sel, KeyAction::paste, nullptr},
        // Their USB chords, the console's only.
        {console, key, SDLK_PAGEUP, shift, KeyAction::page_back, nullptr},
        {console, key, SDLK_PAGEDOWN, shift | sel, KeyAction::page_forward, nullptr},
        {console, key, SDLK_f, ctrl_shift, KeyAction::switch_font, nullptr},
        {console, key, SDLK_k, ctrl_shift | sel, KeyAction::switch_keyboard, nullptr},
        {console, key, SDLK_INSERT, shift, KeyAction::paste, nullptr},
        {console, key, SDLK_EQUALS, held_ctrl, KeyAction::font_larger, nullptr},
        {console, key, SDLK_EQUALS, ctrl_shift, KeyAction::font_larger, nullptr},
        {console, key, SDLK_KP_PLUS, held_ctrl, KeyAction::font_larger, nullptr},
        {console, key, SDLK_MINUS, held_ctrl, KeyAction::font_smaller, nullptr},
        {console, key, SDLK_KP_MINUS, held_ctrl, KeyAction::font_smaller, nullptr},
        {console, key, SDLK_MINUS, 0, KeyAction::none, nullptr},
        {builtin, key, SDLK_EQUALS, held_ctrl, KeyAction::none, nullptr},
        {console, key, SDLK_v, ctrl_shift, KeyAction::paste, nullptr},
        {console, key, SDLK_PAGEUP, 0, KeyAction::send, "\033[5~"},
        {console, key, SDLK_f, shift, KeyAction::none, nullptr},
        {console, key, SDLK_v, held_ctrl, KeyAction::none, nullptr},
        // With Right Ctrl, Shift + Insert is the selected key's, not a paste.
        {console, key, SDLK_INSERT, shift | sel, KeyAction::none, nullptr},
        {builtin, key, SDLK_PAGEUP, shift, KeyAction::none, nullptr},
        {builtin, key, SDLK_f, ctrl_shift, KeyAction::none, nullptr},
        {builtin, key, SDLK_INSERT, shift, KeyAction::none, nullptr},
        {builtin, key, SDLK_HOME, 0, KeyAction::none, nullptr},
        // Several sessions: their keys and the pad's chord; with one, as before.
        {console, key, SDLK_1, sessions_keys, KeyAction::session_jump, nullptr},
        {console, key, SDLK_9, sessions_keys | shift, KeyAction::session_jump, nullptr},
        {console, key, SDLK_0, sessions_keys, KeyAction::session_list, nullptr},
        {console, key, SDLK_LEFT, sessions_keys, KeyAction::session_step, nullptr},
        {console, key, SDLK_RIGHT, sessions_keys, KeyAction::session_step, nullptr},
        {console, key, SDLK_RIGHT, sessions_keys | sel, KeyAction::move_selection, nullptr},
        {console, key, SDLK_1, held_ctrl | held_alt, KeyAction::none, nullptr},
        {console, key, SDLK_LEFT, held_ctrl | held_alt, KeyAction::cursor_key, nullptr},
        {console, key, SDLK_2, held_sessions | held_ctrl, KeyAction::none, nullptr},
        {builtin, key, SDLK_1, sessions_keys, KeyAction::none, nullptr},
        {console, role, pad_start, held_sessions | held_ctrl, KeyAction::session_list, nullptr},
        {console, role, pad_start, held_ctrl, KeyAction::quit, nullptr},
        {console, role, pad_start, held_sessions, KeyAction::quit, nullptr},
        {console, role, pad_start, held_sessions | held_ctrl | sel, KeyAction::paste, nullptr},
        // The arrows: cursor keys, the selection's with Right Ctrl.
        {builtin, key, SDLK_UP, 0, KeyAction::send, "\033[A"},
        {builtin, key, SDLK_RIGHT, shift, KeyAction::send, "\033[C"},
        {console, key, SDLK_DOWN, 0, KeyAction::cursor_key, nullptr},
        {builtin, key, SDLK_LEFT, sel, KeyAction::move_selection, nullptr},
        {console, key, SDLK_UP, sel, KeyAction::move_selection, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << mode_name(c.mode) << " code " << c.code << " held " << c.held);
        const Chord* row = find_chord(c.mode, c.source, c.code, held(c.held));
        if (c.action == KeyAction::none) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        KeyDecision decision = chord_decision(*row);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.bytes, c.bytes != nullptr ? c.bytes : "");
    }
}

// Alt is no part of a chord; a move or a cursor key carries its direction.
TEST(Chords, AltIsNoPartOfAChordAndMovesCarryTheirDirection) {
    const Chord* font = find_chord(KeyMode::console, key, SDLK_f, held(ctrl_shift, true));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->action, KeyAction::switch_font);
    const struct {
        KeyMode mode;
        ChordSource source;
        int code;
        unsigned held;
        int direction;
    } moves[] = {
        {builtin, role, pad_down, 0, pad_down}, {builtin, key, SDLK_LEFT, sel, pad_left},
        {console, key, SDLK_DOWN, 0, pad_down}, {console, key, SDLK_RIGHT, sel, pad_right},
        {console, role, pad_up, 0, pad_up},
    };
    for (const auto& m : moves) {
        const Chord* row = find_chord(m.mode, m.source, m.code, held(m.held));
        ASSERT_NE(row, nullptr) << m.code;
        EXPECT_EQ(chord_decision(*row).direction, m.direction) << m.code;
    }
}

} // namespace

// A jump names its session (0 for Ctrl+Alt+1), a step its way.
TEST(Chords, TheSessionsKeysCarryTheirSessionAndTheirWay) {
    const struct {
        int code;
        KeyAction action;
        int direction;
    } keys[] = {
        {SDLK_1, KeyAction::session_jump, 0},     {SDLK_5, KeyAction::session_jump, 4},
        {SDLK_9, KeyAction::session_jump, 8},     {SDLK_LEFT, KeyAction::session_step, -1},
        {SDLK_RIGHT, KeyAction::session_step, 1},
    };
    for (const auto& k : keys) {
        const Chord* row = find_chord(console, key, k.code, held(sessions_keys));
        ASSERT_NE(row, nullptr) << k.code;
        KeyDecision decision = chord_decision(*row);
        EXPECT_EQ(decision.action, k.action) << k.code;
        EXPECT_EQ(decision.direction, k.direction) << k.code;
        EXPECT_FALSE(decision_repeats(decision.action)) << k.code;
    }
}
