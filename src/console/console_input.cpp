// The console emulation's input, decided and carried out here. Its keys: the
// chords' rows for the console, the keys the Linux console's keyboard sends
// otherwise, the view and the highlight they leave, the paging, the paste and
// the cursor keys; what is left (the bytes, the modifiers, the on-screen
// keyboard, the switches of the text area) the dispatcher carries out as in
// every mode. Its pointer: the mouse reports gestures make.
#include "console/console_input.h"

#include <string>

#include <vterm.h>

#include "base/utf8.h"
#include "console/console.h"
#include "console/console_copy.h"
#include "console/console_core.h"
#include "keys/chords.h"
#include "keys/pad.h"
#include "settings.h"

namespace {

// ------------------------------------------------------------------ keys

// What a decision does to the view before it is carried out.
enum class View {
    stays,    // a modifier of the USB keyboard, or Select
    unmarked, // the highlight cleared: the console's own chords
    live,     // the highlight cleared and the view back on the live screen
};

// The library's key for a direction (pad_up, pad_left, pad_down, pad_right).
VTermKey vterm_arrow(int direction) {
    static const VTermKey by_direction[4] = {VTERM_KEY_UP, VTERM_KEY_LEFT, VTERM_KEY_DOWN,
                                             VTERM_KEY_RIGHT};
    return by_direction[(direction / 2) & 3];
}

// The console's own chords leave the view where it is; anything else but a
// modifier returns it to the live screen.
View view_after(const KeyDecision& decision) {
    switch (decision.action) {
    case KeyAction::session_jump:
    case KeyAction::session_step:
    case KeyAction::session_list:
        // Each session keeps its view and its highlight.
        return View::stays;
    case KeyAction::paste:
    case KeyAction::page_back:
    case KeyAction::page_forward:
    case KeyAction::switch_font:
    case KeyAction::switch_keyboard:
    case KeyAction::font_larger:
    case KeyAction::font_smaller:
        return View::unmarked;
    default:
        return View::live;
    }
}

// The view, then what only the emulation does; the decision goes back to the
// dispatcher, which carries out the rest and leaves the emulation's own alone.
KeyDecision carried_out(const KeyDecision& decision, View view) {
    Console* console = console_shown();
    if (console == nullptr)
        return decision;
    if (view != View::stays)
        console->copy().clear();
    if (view == View::live)
        console->return_to_live_screen();
    switch (decision.action) {
    case KeyAction::paste:
        console->copy().paste();
        break;
    case KeyAction::page_back:
        console->page(1);
        break;
    case KeyAction::page_forward:
        console->page(-1);
        break;
    case KeyAction::cursor_key:
        // The library knows whether the program has asked for application cursor keys.
        vterm_keyboard_key(console->vterm(), vterm_arrow(decision.direction), VTERM_MOD_NONE);
        break;
    default:
        break;
    }
    return decision;
}

KeyDecision sending(const std::string& bytes) {
    KeyDecision decision;
    decision.action = KeyAction::send;
    decision.bytes = bytes;
    return decision;
}

// The font's steps are keys of their own only where a font file is in use;
// elsewhere Ctrl + plus and Ctrl + minus reach the shell as they always have.
bool font_steps(const Chord& chord) {
    return chord.action == KeyAction::font_larger || chord.action == KeyAction::font_smaller;
}

KeyDecision key_decision(const SDL_keysym& keysym, const KeyContext& context) {
    const Chord* chord = find_chord(KeyMode::console, ChordSource::key, keysym.sym, context);
    if (chord != nullptr && (!font_steps(*chord) || settings.console_font != nullptr))
        return chord_decision(*chord);
    bool beyond_ascii = context.usb_auto && keysym.unicode > 127;
    if (is_fixed_key(keysym.sym) || (!context.engaged.alt && !beyond_ascii))
        return builtin_key_press(keysym, context);
    std::string bytes;
    if (context.engaged.alt)
        bytes += '\033';
    if (beyond_ascii) {
        utf8_append(bytes, keysym.unicode);
    } else {
        // The character as it would be without Alt, after the escape.
        KeyContext without_alt = context;
        without_alt.engaged.alt = false;
        bytes += static_cast<char>(typed_byte(usb_key_char(keysym, context.usb_auto), without_alt));
    }
    return sending(bytes);
}

// ----------------------------------------------------------------- touch

Console& of(void* user) {
    return *static_cast<Console*>(user);
}

bool mouse_reports(void* user) {
    return of(user).mouse_mode() != VTERM_PROP_MOUSE_NONE;
}

void mouse_button(void* user, int button, bool pressed, int row, int col) {
    if (!mouse_reports(user))
        return;
    // Reports are about the live screen's cells.
    of(user).return_to_live_screen();
    vterm_mouse_move(of(user).vterm(), row, col, VTERM_MOD_NONE);
    vterm_mouse_button(of(user).vterm(), button, pressed, VTERM_MOD_NONE);
}

void scroll_view(void* user, int lines) {
    of(user).scroll(lines);
}

} // namespace

KeyDecision console_key_press(const SDL_keysym& keysym, const KeyContext& context) {
    const ActingKey* acting = acting_key(keysym.sym);
    if (acting != nullptr && acting->modifier)
        return carried_out(builtin_key_press(keysym, context), View::stays);
    KeyDecision decision = key_decision(keysym, context);
    return carried_out(decision, view_after(decision));
}

KeyDecision console_pad_press(int role, const KeyContext& context) {
    const Chord* chord = find_chord(KeyMode::console, ChordSource::role, role, context);
    KeyDecision decision = chord != nullptr ? chord_decision(*chord) : KeyDecision();
    // Select on its own leaves the view and the highlight as they are.
    return carried_out(decision, role == pad_select ? View::stays : view_after(decision));
}

const KeyTranslator console_translator = {console_key_press, console_pad_press};

const TouchTarget console_touch_target = {mouse_reports, mouse_button, scroll_view};
