/*
 * Sorts a key press or pad button into a ConsoleKeyAction for the console emulation. console_key
 * tries its cases in a fixed order, shortcuts first, then modifiers, keys with sequences of their
 * own, arrows, and last Alt and characters beyond ASCII; the first match wins. Bytes are added to
 * pending_output only when the result is BytesSent, and every other action leaves the work to the
 * caller. The modifier flags are read here but not changed.
 */
#include "console_keys.h"

#include <cstdint>

#include "config.h"
#include "input.h"
#include "keymap.h"
#include "pty.h"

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

// Relies on SDL 1.2 numbering the lock, Shift, Ctrl, Alt, Meta, Super, Mode and Compose keys in
// one unbroken run.
bool is_modifier(SDLKey sym) {
    return sym >= SDLK_NUMLOCK && sym <= SDLK_COMPOSE;
}

bool is_arrow(SDLKey sym) {
    return sym == SDLK_UP || sym == SDLK_DOWN || sym == SDLK_LEFT || sym == SDLK_RIGHT;
}

// Keys whose bytes are fixed whatever the modifiers.
bool is_fixed(SDLKey sym) {
    switch (sym) {
    case SDLK_BACKSPACE:
    case SDLK_TAB:
    case SDLK_RETURN:
    case SDLK_ESCAPE:
    case SDLK_INSERT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        return true;
    default:
        return false;
    }
}

// UTF-8 of a code point below U+10000, as SDL gives keys.
void append_utf8(uint32_t cp) {
    // The caller passes only values above 127, so there is no one-byte form here. U+00E9 becomes
    // C3 A9, and U+20AC takes the three-byte branch and becomes E2 82 AC.
    if (cp < 0x800) {
        pending_output += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        pending_output += static_cast<char>(0xE0 | (cp >> 12));
        pending_output += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    pending_output += static_cast<char>(0x80 | (cp & 0x3F));
}

} // namespace

ConsoleKeyAction console_key(const SDL_keysym& keysym) {
    if (ctrl_active && shift_active && (keysym.sym == SDLK_f || keysym.sym == SDLK_k))
        return keysym.sym == SDLK_f ? ConsoleKeyAction::SwitchFont
                                    : ConsoleKeyAction::SwitchKeyboard;
    // With Select held, Shift+Insert is no paste: it falls through to is_fixed and goes out as
    // BuiltIn.
    if ((keysym.sym == SDLK_INSERT && shift_active && !select_held) ||
        (keysym.sym == SDLK_v && ctrl_active && shift_active))
        return ConsoleKeyAction::Paste;
    // Must stand before linux_key_sequence, which has bytes for both Page keys and would send them
    // to the program.
    if ((keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN) && shift_active)
        return keysym.sym == SDLK_PAGEUP ? ConsoleKeyAction::PageBack
                                         : ConsoleKeyAction::PageForward;
    // Returned before the Alt branch below, or pressing Shift while Alt is active would send a
    // stray escape.
    if (is_modifier(keysym.sym))
        return ConsoleKeyAction::Modifier;
    if (const char* sequence = linux_key_sequence(keysym.sym)) {
        pending_output += sequence;
        return ConsoleKeyAction::BytesSent;
    }
    // While Select is held the arrows belong to the on-screen keyboard.
    if (!select_held && is_arrow(keysym.sym))
        return ConsoleKeyAction::CursorKey;
    // Arrows get this far only while Select is held.
    if (is_fixed(keysym.sym))
        return ConsoleKeyAction::BuiltIn;
    bool beyond_ascii = usb_auto && keysym.unicode > 127;
    if (!alt_active && !beyond_ascii)
        return ConsoleKeyAction::BuiltIn;
    // With Alt and a character beyond ASCII together, the escape goes first and the UTF-8 bytes
    // follow.
    if (alt_active)
        pending_output += '\033';
    if (beyond_ascii) {
        append_utf8(keysym.unicode);
    } else {
        // The character as it would be without Alt, after the escape.
        unsigned char c = usb_key_char(keysym);
        // Alt is already spent on the escape, so it is cleared in this local value only;
        // alt_active stays as it was.
        Modifiers without_alt = engaged_modifiers();
        without_alt.alt = false;
        append_byte(usb_auto ? c : translate_char(c, without_alt));
    }
    return ConsoleKeyAction::BytesSent;
}

ConsoleKeyAction console_pad_button(int button) {
    // The diagonals page with or without Select; the other buttons listed act here only while it
    // is held.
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
