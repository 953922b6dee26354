// Key translation for the USB keyboard, the pad and the on-screen keyboard.
#include "keys/keymap.h"

#include <utility>

#include "keys/chords.h"
#include "keys/pad.h"
#include "osk/vornakeyboard.h"

ShiftMap usb_key_map;

static bool is_lower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
static bool is_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// A missing key counts as mapped to 0; the map is left as it is.
static unsigned char shifted_form(unsigned char c, const ShiftMap& shifted) {
    auto found = shifted.find(c);
    return found == shifted.end() ? 0 : found->second;
}

// X's translation: letters and the like lose bits 5 and 6; unshifted, 3 to 7
// give ESC to US, 8 DEL and / US.
int ctrl_code(unsigned char c, CtrlRule rule, bool shifted) {
    // Under this rule capitals, digits and punctuation give -1, and the shifted argument plays no
    // part.
    if (rule == CtrlRule::letters_only)
        return is_lower(c) ? c & 0x1F : -1;
    // The range covers '@' to '~' and leaves out DEL. '@' gives 0, a real control code, which is
    // why callers test for 0 or more and not for non-zero.
    if (c >= 0x40 && c < 0x7F)
        return c & 0x1F;
    if (shifted)
        return -1;
    // The digits map in order: '3' gives 0x1B, '4' gives 0x1C and '7' gives 0x1F.
    if (c >= '3' && c <= '7')
        return c - '3' + 0x1B;
    if (c == '8')
        return 0x7F;
    if (c == '/')
        return 0x1F;
    return -1;
}

unsigned char translate_char(unsigned char c, const Modifiers& engaged, const ShiftMap& shifted) {
    // Ctrl is tried first and outranks Shift, but only for lower-case letters. For other
    // characters the code is -1 and Shift or Alt decides as if Ctrl were not engaged.
    int code = engaged.ctrl ? ctrl_code(c, CtrlRule::letters_only, engaged.shift) : -1;
    if (code >= 0) {
        c = static_cast<unsigned char>(code);
    } else if (engaged.shift) {
        // Letters are shifted by arithmetic and do not consult the map. Other characters do, and
        // one with no entry stays as it is. This branch returns at once, so the Alt step below
        // does not touch its result.
        if (!is_lower(c)) {
            unsigned char mapped = shifted_form(c, shifted);
            return mapped != 0 ? mapped : c;
        }
        c = static_cast<unsigned char>(c - 0x20);
    } else if (engaged.alt && is_upper(c)) {
        c = static_cast<unsigned char>(c + 0x20);
    }
    // Alt sets bit 7 on the finished byte. 'A' with Alt alone was lowered above, so it gives 0xE1
    // just as 'a' does.
    if (engaged.alt)
        c = static_cast<unsigned char>((c & 0x7F) | 0x80);
    return c;
}

unsigned char usb_key_char(const SDL_keysym& keysym, bool usb_auto) {
    unsigned int c = keysym.unicode;
    // A Unicode value of 0 means SDL had no character for the key. The symbol's low byte then
    // serves, which for the ordinary ASCII keys is the unshifted character.
    if (c < 1 || c > 127)
        c = static_cast<unsigned int>(keysym.sym) & 0xFF;
    // Some SDL builds leave Ctrl out of the Unicode translation.
    if (usb_auto && (keysym.mod & KMOD_CTRL)) {
        // This reads the modifiers from SDL's event, not from the context. Repeating it where SDL
        // did apply Ctrl does no harm for letters: 3 is below 0x40 and no digit or slash, so it
        // gives -1 and stays 3.
        int code = ctrl_code(static_cast<unsigned char>(c), CtrlRule::like_x,
                             (keysym.mod & KMOD_SHIFT) != 0);
        if (code >= 0)
            c = static_cast<unsigned int>(code);
    }
    return static_cast<unsigned char>(c);
}

unsigned char typed_byte(unsigned char c, const KeyContext& context) {
    // An empty map stands in when the context brings none. It is static, so the reference bound to
    // it stays valid and no map is built for each key.
    static const ShiftMap none;
    return context.usb_auto ? c
                            : translate_char(c, context.engaged,
                                             context.shifted != nullptr ? *context.shifted : none);
}

const char* arrow_sequence(int direction) {
    switch (direction) {
    case pad_up:
        return "\033[A";
    case pad_left:
        return "\033[D";
    case pad_down:
        return "\033[B";
    case pad_right:
        return "\033[C";
    default:
        return nullptr;
    }
}

int fixed_key_byte(SDLKey sym) {
    switch (sym) {
    case SDLK_BACKSPACE:
        // Backspace sends DEL, not 0x08, and Return below sends a carriage return, not a line
        // feed.
        return 0x7F;
    case SDLK_TAB:
        return 0x09;
    case SDLK_RETURN:
        return 0x0D;
    case SDLK_ESCAPE:
        return 0x1B;
    default:
        return -1;
    }
}

bool is_fixed_key(SDLKey sym) {
    return fixed_key_byte(sym) >= 0 || arrow_direction(sym) >= 0 || sym == SDLK_INSERT;
}

bool decision_repeats(KeyAction action) {
    return action != KeyAction::paste && action != KeyAction::switch_font &&
           action != KeyAction::switch_keyboard && action != KeyAction::font_larger &&
           action != KeyAction::font_smaller && action != KeyAction::session_jump &&
           action != KeyAction::session_step && action != KeyAction::session_list;
}

namespace {

// A press of KeyAction::send marks a key that is typed like any other. Such rows are still needed,
// because the console emulation reads their modifier flag to leave the view and highlight alone.
// Keys without a row do nothing on release.
const ActingKey acting_keys[] = {
    {SDLK_INSERT, KeyAction::send_selected, KeyAction::none, false},
    {SDLK_NUMLOCK, KeyAction::send, KeyAction::none, true},
    {SDLK_CAPSLOCK, KeyAction::lock_toggle, KeyAction::shift_off, true},
    {SDLK_SCROLLOCK, KeyAction::send, KeyAction::none, true},
    {SDLK_RSHIFT, KeyAction::shift_on, KeyAction::shift_off, true},
    {SDLK_LSHIFT, KeyAction::shift_on, KeyAction::shift_off, true},
    // Right Ctrl is Select.
    {SDLK_RCTRL, KeyAction::select_on, KeyAction::select_off, true},
    {SDLK_LCTRL, KeyAction::ctrl_on, KeyAction::ctrl_off, true},
    // Right Alt latches: only Left Alt's release ends alt.
    {SDLK_RALT, KeyAction::alt_toggle, KeyAction::none, true},
    {SDLK_LALT, KeyAction::alt_toggle, KeyAction::alt_off, true},
    {SDLK_RMETA, KeyAction::send, KeyAction::none, true},
    {SDLK_LMETA, KeyAction::send, KeyAction::none, true},
    {SDLK_LSUPER, KeyAction::send, KeyAction::none, true},
    {SDLK_RSUPER, KeyAction::send, KeyAction::none, true},
    {SDLK_MODE, KeyAction::send, KeyAction::none, true},
    {SDLK_COMPOSE, KeyAction::send, KeyAction::none, true},
};

KeyDecision decided(KeyAction action) {
    // The view flags keep their default of false. The console emulation sets them afterwards on
    // the decisions it takes over from this mode.
    KeyDecision decision;
    decision.action = action;
    return decision;
}

KeyDecision sending(std::string bytes) {
    KeyDecision decision;
    decision.action = KeyAction::send;
    decision.bytes = std::move(bytes);
    return decision;
}

} // namespace

const ActingKey* acting_key(SDLKey sym) {
    for (const ActingKey& key : acting_keys)
        if (key.sym == sym)
            return &key;
    return nullptr;
}

KeyDecision builtin_key_press(const SDL_keysym& keysym, const KeyContext& context) {
    int fixed = fixed_key_byte(keysym.sym);
    if (fixed >= 0)
        return sending(std::string(1, static_cast<char>(fixed)));
    if (const Chord* chord = find_chord(KeyMode::builtin, ChordSource::key, keysym.sym, context))
        return chord_decision(*chord);
    const ActingKey* acting = acting_key(keysym.sym);
    if (acting != nullptr && acting->press != KeyAction::send)
        return decided(acting->press);
    return sending(std::string(
        1, static_cast<char>(typed_byte(usb_key_char(keysym, context.usb_auto), context))));
}

KeyDecision builtin_pad_press(int role, const KeyContext& context) {
    const Chord* chord = find_chord(KeyMode::builtin, ChordSource::role, role, context);
    return chord != nullptr ? chord_decision(*chord) : decided(KeyAction::none);
}

const KeyTranslator builtin_translator = {builtin_key_press, builtin_pad_press};

KeyDecision key_release_decision(SDLKey sym) {
    // Releases read the same row as presses, so the two halves of a held modifier stay paired.
    // Insert and Right Alt have a release of none.
    const ActingKey* acting = acting_key(sym);
    return decided(acting != nullptr ? acting->release : KeyAction::none);
}

KeyDecision pad_release_decision(int role) {
    return decided(role == pad_select ? KeyAction::select_off : KeyAction::none);
}

std::string osk_key_bytes(const VornaKeyboard& keyboard, const Modifiers& engaged) {
    // Shift is tested first, so with both engaged the key's shift value is sent. Alt does not
    // affect the result.
    if (engaged.shift)
        return keyboard.Get_Shift_Val();
    if (engaged.ctrl)
        return keyboard.Get_Ctrl_Val();
    return keyboard.Get_Val();
}
