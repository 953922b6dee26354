// The console emulation's translator: keys as the Linux console's keyboard sends them.
#include "keys/console_keys.h"

#include <cstdint>

#include "keys/pad.h"
#include "base/utf8.h"

namespace {

// The bytes of the console's keyboard for keys that have them whatever the modifiers.
const char* linux_key_sequence(SDLKey sym) {
    // F1 to F5 use the console's own form with a doubled bracket, while F6 onwards are numbered
    // and end in a tilde. The numbers are not consecutive: 21 for F10 is followed by 23 for F11.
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

KeyDecision decided(KeyAction action) {
    KeyDecision decision;
    // to_live_screen keeps its default of false here, so paging starts from where the view already
    // stands instead of jumping back first.
    decision.action = action;
    decision.clears_highlight = true;
    return decision;
}

// What the built-in mode decides, once the view is back on the live screen.
KeyDecision from_the_live_screen(KeyDecision decision) {
    decision.clears_highlight = true;
    decision.to_live_screen = true;
    return decision;
}

KeyDecision sending(const std::string& bytes) {
    KeyDecision decision;
    decision.action = KeyAction::send;
    decision.bytes = bytes;
    return from_the_live_screen(decision);
}

} // namespace

KeyDecision console_key_press(const SDL_keysym& keysym, const KeyContext& context) {
    const Modifiers& engaged = context.engaged;
    // The combinations are tested before any translation, because further down f, k and v would be
    // typed as characters and Page Up would send its sequence.
    if (engaged.ctrl && engaged.shift && (keysym.sym == SDLK_f || keysym.sym == SDLK_k))
        return decided(keysym.sym == SDLK_f ? KeyAction::switch_font : KeyAction::switch_keyboard);
    // With Select held, Shift and Insert do not paste: Insert then goes on to the built-in mode,
    // which sends the on-screen keyboard's selected key.
    if ((keysym.sym == SDLK_INSERT && engaged.shift && !context.select_held) ||
        (keysym.sym == SDLK_v && engaged.ctrl && engaged.shift))
        return decided(KeyAction::paste);
    if ((keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN) && engaged.shift)
        return decided(keysym.sym == SDLK_PAGEUP ? KeyAction::page_back : KeyAction::page_forward);
    const ActingKey* acting = acting_key(keysym.sym);
    // Modifiers return without from_the_live_screen. Otherwise pressing Shift on the way to Shift
    // and Page Up would throw the scrolled view back to the bottom. Insert is in the same table
    // but is no modifier, so it carries on below.
    if (acting != nullptr && acting->modifier)
        return builtin_key_press(keysym, context);
    if (const char* sequence = linux_key_sequence(keysym.sym))
        return sending(sequence);
    // While Select is held the arrows belong to the on-screen keyboard.
    if (!context.select_held && arrow_direction(keysym.sym) >= 0) {
        KeyDecision decision;
        // Only the direction is given, not bytes, because the sequence depends on the cursor key
        // mode, which this translation does not know.
        decision.action = KeyAction::cursor_key;
        decision.direction = arrow_direction(keysym.sym);
        return from_the_live_screen(decision);
    }
    // The built-in translation yields a single byte and falls back to the key symbol for Unicode
    // values above 127, so such characters are kept apart and encoded below.
    bool beyond_ascii = context.usb_auto && keysym.unicode > 127;
    // Fixed keys take the built-in path even with Alt, so Alt and Tab send a plain 0x09. Arrows
    // pressed while Select is held also arrive here and become selection moves.
    if (is_fixed_key(keysym.sym) || (!engaged.alt && !beyond_ascii))
        return from_the_live_screen(builtin_key_press(keysym, context));
    std::string bytes;
    // Alt is sent as a leading escape, not as bit 7: Alt and 'a' give ESC 0x61 here, where the
    // built-in mode gives 0xE1 without usb_auto.
    if (engaged.alt)
        bytes += '\033';
    if (beyond_ascii) {
        utf8_append(bytes, keysym.unicode);
    } else {
        // The character as it would be without Alt, after the escape.
        KeyContext without_alt = context;
        // Clearing alt keeps translate_char from setting bit 7 as well. Ctrl and Shift stay
        // engaged, so without usb_auto Ctrl, Alt and 'c' give ESC followed by 3.
        without_alt.engaged.alt = false;
        bytes += static_cast<char>(typed_byte(usb_key_char(keysym, context.usb_auto), without_alt));
    }
    return sending(bytes);
}

KeyDecision console_pad_press(int role, const KeyContext& context) {
    bool select = context.select_held;
    switch (role) {
    // The diagonals page with or without Select, whereas the buttons below act specially only with
    // it and otherwise break out to the built-in decision.
    case pad_up_left:
    case pad_up_right:
        return decided(KeyAction::page_back);
    case pad_down_left:
    case pad_down_right:
        return decided(KeyAction::page_forward);
    case pad_a:
        if (select)
            return decided(KeyAction::switch_font);
        break;
    case pad_b:
        if (select)
            return decided(KeyAction::switch_keyboard);
        break;
    case pad_x:
        if (select)
            return decided(KeyAction::page_back);
        break;
    case pad_y:
        if (select)
            return decided(KeyAction::page_forward);
        break;
    case pad_start:
        // Start alone still reaches the built-in mode, where it quits.
        if (select)
            return decided(KeyAction::paste);
        break;
    case pad_select:
        // Select on its own leaves the view and the highlight as they are.
        return builtin_pad_press(role, context);
    default:
        break;
    }
    return from_the_live_screen(builtin_pad_press(role, context));
}

const KeyTranslator console_translator = {console_key_press, console_pad_press};
