// A pad's inputs as a PAD entry writes them ("3", "hat0up", "axis1-",
// "key:space"): read from such a text, written back, and read from SDL's
// events as presses and releases.
#pragma once

#include <string>

#include <SDL.h>

// An axis drives its direction from this far off its centre on (values run
// from -32768 to 32767): half way, so that a resting or brushed stick does not.
const int pad_dead_zone = 16384;
// The buttons, hats and axes SDL 1.2 can number.
const int pad_input_numbers = 256;

// A button, a hat direction (an SDL_HAT_ bit in direction), an axis
// direction (-1 or +1) or a key (its SDLKey in index).
struct PadInput {
    enum Kind { button, hat, axis, key } kind;
    int index;
    int direction;
    bool operator==(const PadInput& o) const {
        return kind == o.kind && index == o.index && direction == o.direction;
    }
};

// The hat directions by the words that name them.
struct PadHatWord {
    const char* word;
    int bit;
};
extern const PadHatWord pad_hat_words[4];

// n characters of a equal the lower-case word b, A-Z taken as a-z.
bool pad_word_is(const char* a, const char* b, size_t n);
// The input a text names; false when it names none.
bool pad_input_parse(const std::string& text, PadInput* input);
std::string pad_input_name(const PadInput& input);
// -1, 0 or 1: the direction an axis's value drives.
int pad_axis_direction(Sint16 value);

// What the last events made of each hat and axis, so that the next one tells
// a press from a release.
struct PadInputTracker {
    Uint8 hat_seen[pad_input_numbers] = {};
    signed char axis_seen[pad_input_numbers] = {};
};
// The input an event newly presses: a button or key pressed, a hat direction
// newly held alone, an axis moved from its centre past the dead zone. False
// for any other event.
bool pad_input_pressed(PadInputTracker& tracker, const SDL_Event& event, std::string* input);
// The event lets go of that input.
bool pad_input_let_go(PadInputTracker& tracker, const SDL_Event& event, const std::string& input);
