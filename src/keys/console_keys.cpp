// Keys in the console emulation, as the Linux console's keyboard sends them.
#include "console_keys.h"

#include <cstdint>

#include "pad.h"
#include "utf8.h"

namespace {

// The bytes of the console's keyboard for keys that have them whatever the modifiers.
const char* linux_key_sequence(SDLKey sym) {
    switch (sym) {
    case SDLK_HOME:
        return "\033[1~";
    case SDLK_END:
        return "\033[4~";
    case SDLK_PAGEUP:
        return "\033[5~";
    case SDLK_PAGEDOWN:
        return "\033[6~";
    case SDLK_DELETE:
        return "\033[3~";
    case SDLK_F1:
        return "\033[[A";
    case SDLK_F2:
        return "\033[[B";
    case SDLK_F3:
        return "\033[[C";
    case SDLK_F4:
        return "\033[[D";
    case SDLK_F5:
        return "\033[[E";
    case SDLK_F6:
        return "\033[17~";
    case SDLK_F7:
        return "\033[18~";
    case SDLK_F8:
        return "\033[19~";
    case SDLK_F9:
        return "\033[20~";
    case SDLK_F10:
        return "\033[21~";
    case SDLK_F11:
        return "\033[23~";
    case SDLK_F12:
        return "\033[24~";
    default:
        return nullptr;
    }
}

bool is_modifier(SDLKey sym) {
    return sym >= SDLK_NUMLOCK && sym <= SDLK_COMPOSE;
}

} // namespace

ConsoleKeyAction console_key(const SDL_keysym& keysym, const KeyContext& context,
                             std::string* bytes) {
    const Modifiers& engaged = context.engaged;
    if (engaged.ctrl && engaged.shift && (keysym.sym == SDLK_f || keysym.sym == SDLK_k))
        return keysym.sym == SDLK_f ? ConsoleKeyAction::SwitchFont
                                    : ConsoleKeyAction::SwitchKeyboard;
    if ((keysym.sym == SDLK_INSERT && engaged.shift && !context.select_held) ||
        (keysym.sym == SDLK_v && engaged.ctrl && engaged.shift))
        return ConsoleKeyAction::Paste;
    if ((keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN) && engaged.shift)
        return keysym.sym == SDLK_PAGEUP ? ConsoleKeyAction::PageBack
                                         : ConsoleKeyAction::PageForward;
    if (is_modifier(keysym.sym))
        return ConsoleKeyAction::Modifier;
    if (const char* sequence = linux_key_sequence(keysym.sym)) {
        *bytes += sequence;
        return ConsoleKeyAction::BytesSent;
    }
    // While Select is held the arrows belong to the on-screen keyboard.
    if (!context.select_held && arrow_direction(keysym.sym) >= 0)
        return ConsoleKeyAction::CursorKey;
    if (is_fixed_key(keysym.sym))
        return ConsoleKeyAction::BuiltIn;
    bool beyond_ascii = context.usb_auto && keysym.unicode > 127;
    if (!engaged.alt && !beyond_ascii)
        return ConsoleKeyAction::BuiltIn;
    if (engaged.alt)
        *bytes += '\033';
    if (beyond_ascii) {
        utf8_append(*bytes, keysym.unicode);
    } else {
        // The character as it would be without Alt, after the escape.
        KeyContext without_alt = context;
        without_alt.engaged.alt = false;
        *bytes +=
            static_cast<char>(typed_byte(usb_key_char(keysym, context.usb_auto), without_alt));
    }
    return ConsoleKeyAction::BytesSent;
}

ConsoleKeyAction console_pad_button(int button, bool select_held) {
    switch (button) {
    case pad_up_left:
    case pad_up_right:
        return ConsoleKeyAction::PageBack;
    case pad_down_left:
    case pad_down_right:
        return ConsoleKeyAction::PageForward;
    case pad_a:
        return select_held ? ConsoleKeyAction::SwitchFont : ConsoleKeyAction::BuiltIn;
    case pad_b:
        return select_held ? ConsoleKeyAction::SwitchKeyboard : ConsoleKeyAction::BuiltIn;
    case pad_x:
        return select_held ? ConsoleKeyAction::PageBack : ConsoleKeyAction::BuiltIn;
    case pad_y:
        return select_held ? ConsoleKeyAction::PageForward : ConsoleKeyAction::BuiltIn;
    case pad_start:
        return select_held ? ConsoleKeyAction::Paste : ConsoleKeyAction::BuiltIn;
    default:
        return ConsoleKeyAction::BuiltIn;
    }
}
