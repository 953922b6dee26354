// SDL events as the tests hand them to the dispatcher: zeroed, then the
// fields SDL fills for each kind.
#pragma once

#include <cstring>

#include <SDL.h>

inline SDL_Event typed_event(Uint8 type) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

inline SDL_Event key_event(Uint8 type, SDLKey sym, Uint16 unicode = 0, SDLMod mod = KMOD_NONE) {
    SDL_Event e = typed_event(type);
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    e.key.keysym.mod = mod;
    return e;
}
inline SDL_Event key_down(SDLKey sym, Uint16 unicode = 0, SDLMod mod = KMOD_NONE) {
    return key_event(SDL_KEYDOWN, sym, unicode, mod);
}
inline SDL_Event key_up(SDLKey sym) {
    return key_event(SDL_KEYUP, sym);
}

inline SDL_Event button_event(Uint8 type, int button) {
    SDL_Event e = typed_event(type);
    e.jbutton.type = type;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}
inline SDL_Event button_down(int button) {
    return button_event(SDL_JOYBUTTONDOWN, button);
}
inline SDL_Event button_up(int button) {
    return button_event(SDL_JOYBUTTONUP, button);
}

// A hat of the pad moved to value (SDL_HAT_ bits), an axis to value.
inline SDL_Event hat_event(int hat, int value) {
    SDL_Event e = typed_event(SDL_JOYHATMOTION);
    e.jhat.hat = static_cast<Uint8>(hat);
    e.jhat.value = static_cast<Uint8>(value);
    return e;
}
inline SDL_Event axis_event(int axis, int value) {
    SDL_Event e = typed_event(SDL_JOYAXISMOTION);
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(value);
    return e;
}

// A mouse button pressed or released, or the pointer moved with the buttons in state.
inline SDL_Event mouse_event(Uint8 type, Uint8 button, int x, int y, Uint8 state = 0) {
    SDL_Event e = typed_event(type);
    if (type == SDL_MOUSEMOTION) {
        e.motion.type = type;
        e.motion.state = state;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
    } else {
        e.button.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
    }
    return e;
}
