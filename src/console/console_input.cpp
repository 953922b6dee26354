// The console emulation's keys, pad roles and pointer: what each asks of the
// library, the view or the dispatcher.
#include <string>

#include <SDL.h>
#include <vterm.h>

#include "console.h"
#include "console_copy.h"
#include "console_core.h"
#include "console_keys.h"
#include "pad.h"
#include "pty.h"

namespace {

// The library's key for an arrow key's direction (pad_up, pad_left, pad_down, pad_right).
VTermKey vterm_arrow(SDLKey sym) {
    static const VTermKey by_direction[4] = {VTERM_KEY_UP, VTERM_KEY_LEFT, VTERM_KEY_DOWN,
                                             VTERM_KEY_RIGHT};
    return by_direction[(arrow_direction(sym) / 2) & 3];
}

const EventOutcome not_taken = {false, true, DisplayRequest::none};
const EventOutcome taken = {true, true, DisplayRequest::none};

// The actions the emulation carries out itself or asks of the dispatcher;
// not_taken for the others.
EventOutcome carry_out(ConsoleKeyAction action) {
    switch (action) {
    case ConsoleKeyAction::Paste:
        console_copy_paste();
        // Held, the chord would paste again and again.
        return EventOutcome{true, false, DisplayRequest::none};
    case ConsoleKeyAction::PageBack:
        console_page(1);
        return taken;
    case ConsoleKeyAction::PageForward:
        console_page(-1);
        return taken;
    case ConsoleKeyAction::SwitchFont:
        // Held, the chord would switch back and forth: it is not repeated.
        return EventOutcome{true, false, DisplayRequest::switch_font};
    case ConsoleKeyAction::SwitchKeyboard:
        return EventOutcome{true, false, DisplayRequest::switch_keyboard};
    default:
        return not_taken;
    }
}

EventOutcome key_down(const SDL_keysym& keysym, const KeyContext& keys) {
    std::string bytes;
    ConsoleKeyAction action = console_key(keysym, keys, &bytes);
    if (action != ConsoleKeyAction::Modifier)
        console_copy_clear();
    EventOutcome outcome = carry_out(action);
    if (outcome.taken)
        return outcome;
    switch (action) {
    case ConsoleKeyAction::Modifier:
        return not_taken;
    case ConsoleKeyAction::BuiltIn:
        console_return_to_live_screen();
        return not_taken;
    case ConsoleKeyAction::CursorKey:
        console_return_to_live_screen();
        // The library knows whether the program has asked for application cursor keys.
        vterm_keyboard_key(console_vterm(), vterm_arrow(keysym.sym), VTERM_MOD_NONE);
        return taken;
    case ConsoleKeyAction::BytesSent:
        pty_send(bytes);
        console_return_to_live_screen();
        return taken;
    default:
        return not_taken;
    }
}

// ----------------------------------------------------------------- touch

bool mouse_reports() {
    return console_vterm() != nullptr && console_mouse_mode() != VTERM_PROP_MOUSE_NONE;
}

void mouse_button(int button, bool pressed, int row, int col) {
    if (!mouse_reports())
        return;
    // Reports are about the live screen's cells.
    console_return_to_live_screen();
    vterm_mouse_move(console_vterm(), row, col, VTERM_MOD_NONE);
    vterm_mouse_button(console_vterm(), button, pressed, VTERM_MOD_NONE);
}

} // namespace

const TouchTarget console_touch_target = {mouse_reports, mouse_button, console_scroll};

EventOutcome console_event(const SDL_Event& event, const KeyContext& keys) {
    if (console_vterm() == nullptr || event.type != SDL_KEYDOWN)
        return not_taken;
    return key_down(event.key.keysym, keys);
}

EventOutcome console_pad(int role, const KeyContext& keys) {
    if (console_vterm() == nullptr)
        return not_taken;
    if (role != pad_select)
        console_copy_clear();
    EventOutcome outcome = carry_out(console_pad_button(role, keys.select_held));
    if (outcome.taken)
        return outcome;
    if (role != pad_select)
        console_return_to_live_screen();
    return not_taken;
}
