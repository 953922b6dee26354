#include "keys/key_decision.h"

#include "keys/pad.h"

int arrow_direction(SDLKey sym) {
    switch (sym) {
    case SDLK_UP:
        return pad_up;
    case SDLK_DOWN:
        return pad_down;
    case SDLK_RIGHT:
        return pad_right;
    case SDLK_LEFT:
        return pad_left;
    default:
        return -1;
    }
}
