// The chords of both modes in one table: a key of the USB keyboard or a role
// of the pad, the modifiers and Select it needs, and what it does. The rows
// are in order and the first that fits decides, so a row for a held Select
// comes before the row for the key or role alone.
#pragma once

#include "keys/key_decision.h"

// Which mode a row is for: every mode's, or only the built-in interpreter's
// or the console emulation's.
enum class KeyMode { any, builtin, console };

// What a row answers: a USB key (its SDLKey) or a pad role.
enum class ChordSource { key, role };

// The modifiers and Select, as a row asks for them.
enum ChordHeld : unsigned {
    held_none = 0,
    held_shift = 1,
    held_ctrl = 2,
    held_select = 4,
    held_alt = 8,
    // Not a key: several sessions are kept (KeyContext::sessions).
    held_sessions = 16,
};

struct Chord {
    KeyMode mode;
    ChordSource source;
    int code;
    unsigned held;     // all of these engaged
    unsigned not_held; // none of these
    KeyAction action;
    // KeyAction::send: the bytes.
    const char* bytes;
};

extern const Chord chords[];
extern const int chord_count;

// What context holds of the modifiers and Select, as ChordHeld bits.
unsigned chord_held(const KeyContext& context);
// The first row for mode that fits the key or role under context; null for none.
const Chord* find_chord(KeyMode mode, ChordSource source, int code, const KeyContext& context);
// A row's decision: its action, its bytes, and for a move or a cursor key the
// direction (the role itself, or the arrow key's).
KeyDecision chord_decision(const Chord& chord);
