// A pad's inputs: their texts read and written, presses and releases read from SDL's events.
#include "input/pad_input.h"

#include <cstdio>
#include <cstring>

#include "keys/key_names.h"

const PadHatWord pad_hat_words[4] = {
    {"up", SDL_HAT_UP}, {"right", SDL_HAT_RIGHT}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT}};

namespace {

// Digits at p, a number below 256; the first character after them in *end.
bool small_number(const char* p, int* value, const char** end) {
    int v = 0;
    const char* q = p;
    while (*q >= '0' && *q <= '9' && q - p < 4)
        v = v * 10 + (*q++ - '0');
    if (q == p || v >= pad_input_numbers || (*q >= '0' && *q <= '9'))
        return false;
    *value = v;
    *end = q;
    return true;
}

} // namespace

bool pad_word_is(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (ca != b[i])
            return false;
    }
    return true;
}

bool pad_input_parse(const std::string& text, PadInput* input) {
    if (text.compare(0, 4, "key:") == 0) {
        int sym = key_named(text.substr(4));
        *input = {PadInput::key, sym, 0};
        return sym != 0;
    }
    const char* p = text.c_str();
    const char* rest = nullptr;
    int n = 0;
    if (small_number(p, &n, &rest)) {
        *input = {PadInput::button, n, 0};
        return *rest == '\0';
    }
    if (pad_word_is(p, "hat", 3) && small_number(p + 3, &n, &rest)) {
        for (const auto& w : pad_hat_words)
            if (strlen(rest) == strlen(w.word) && pad_word_is(rest, w.word, strlen(w.word))) {
                *input = {PadInput::hat, n, w.bit};
                return true;
            }
        return false;
    }
    if (pad_word_is(p, "axis", 4) && small_number(p + 4, &n, &rest) && rest[0] != '\0' &&
        rest[1] == '\0' && (rest[0] == '-' || rest[0] == '+')) {
        *input = {PadInput::axis, n, rest[0] == '-' ? -1 : 1};
        return true;
    }
    return false;
}

std::string pad_input_name(const PadInput& input) {
    char text[24];
    if (input.kind == PadInput::key)
        return "key:" + key_name(input.index);
    if (input.kind == PadInput::button) {
        snprintf(text, sizeof text, "%d", input.index);
    } else if (input.kind == PadInput::axis) {
        snprintf(text, sizeof text, "axis%d%c", input.index, input.direction < 0 ? '-' : '+');
    } else {
        const char* word = "";
        for (const auto& w : pad_hat_words)
            if (w.bit == input.direction)
                word = w.word;
        snprintf(text, sizeof text, "hat%d%s", input.index, word);
    }
    return text;
}

int pad_axis_direction(Sint16 value) {
    return value <= -pad_dead_zone ? -1 : value >= pad_dead_zone ? 1 : 0;
}

bool pad_input_pressed(PadInputTracker& tracker, const SDL_Event& event, std::string* input) {
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
        *input = pad_input_name({PadInput::button, event.jbutton.button, 0});
        return true;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_UNKNOWN)
            return false;
        *input = pad_input_name({PadInput::key, event.key.keysym.sym, 0});
        return true;
    case SDL_JOYHATMOTION: {
        // A direction newly held; two at once (a diagonal) is no one direction.
        Uint8& seen = tracker.hat_seen[event.jhat.hat];
        Uint8 added = static_cast<Uint8>(event.jhat.value & ~seen);
        seen = event.jhat.value;
        for (const auto& w : pad_hat_words)
            if (added == w.bit) {
                *input = pad_input_name({PadInput::hat, event.jhat.hat, w.bit});
                return true;
            }
        return false;
    }
    case SDL_JOYAXISMOTION: {
        // From the centre past the dead zone: a trigger resting at one end never is.
        signed char& seen = tracker.axis_seen[event.jaxis.axis];
        int now = pad_axis_direction(event.jaxis.value);
        bool from_centre = seen == 0 && now != 0;
        seen = static_cast<signed char>(now);
        if (from_centre)
            *input = pad_input_name({PadInput::axis, event.jaxis.axis, now});
        return from_centre;
    }
    default:
        return false;
    }
}

bool pad_input_let_go(PadInputTracker& tracker, const SDL_Event& event, const std::string& input) {
    switch (event.type) {
    case SDL_JOYBUTTONUP:
        return input == pad_input_name({PadInput::button, event.jbutton.button, 0});
    case SDL_KEYUP:
        return input == pad_input_name({PadInput::key, event.key.keysym.sym, 0});
    case SDL_JOYHATMOTION:
        tracker.hat_seen[event.jhat.hat] = event.jhat.value;
        for (const auto& w : pad_hat_words)
            if (input == pad_input_name({PadInput::hat, event.jhat.hat, w.bit}))
                return (event.jhat.value & w.bit) == 0;
        return false;
    case SDL_JOYAXISMOTION: {
        int now = pad_axis_direction(event.jaxis.value);
        tracker.axis_seen[event.jaxis.axis] = static_cast<signed char>(now);
        for (int d = -1; d <= 1; d += 2)
            if (input == pad_input_name({PadInput::axis, event.jaxis.axis, d}))
                return now != d;
        return false;
    }
    default:
        return false;
    }
}
