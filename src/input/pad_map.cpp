// Section PAD: another pad's buttons, hats, axes and keys as the original's buttons.
#include "pad_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "key_names.h"

bool pad_log = false;

namespace {

// What drives a role: a button, a hat direction (an SDL_HAT_ bit), an axis
// direction (-1 or +1) or a key (its SDLKey in index).
struct Input {
    enum Kind { button, hat, axis, key } kind;
    int index;
    int direction;
    bool operator==(const Input& o) const {
        return kind == o.kind && index == o.index && direction == o.direction;
    }
};

struct Directional {
    Input input;
    int role;
    bool on;
};

const int numbers = 256; // buttons, hats and axes SDL 1.2 can number

bool active = false;
int button_role[numbers];
std::vector<Directional> directionals;
// Keys that act as roles: the key and its role.
std::vector<std::pair<int, int>> keyed;
// The modifier bits of the keys among them that are held: no other key sees them.
Uint16 keyed_mods_held = 0;
Uint32 held = 0; // the roles hats and axes hold, one bit each

// What the log last saw of each hat and axis.
Uint8 hat_seen[numbers];
signed char axis_seen[numbers];

const struct {
    const char* word;
    int bit;
} hat_words[4] = {
    {"up", SDL_HAT_UP}, {"right", SDL_HAT_RIGHT}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT}};

bool same_word(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (ca != b[i])
            return false;
    }
    return true;
}

int role_named(const std::string& name) {
    for (int i = 0; i < pad_role_count; ++i)
        if (name.size() == strlen(pad_roles[i].name) &&
            same_word(name.c_str(), pad_roles[i].name, name.size()))
            return i;
    return -1;
}

// Digits at p, a number below 256; the first character after them in *end.
bool small_number(const char* p, int* value, const char** end) {
    int v = 0;
    const char* q = p;
    while (*q >= '0' && *q <= '9' && q - p < 4)
        v = v * 10 + (*q++ - '0');
    if (q == p || v >= numbers || (*q >= '0' && *q <= '9'))
        return false;
    *value = v;
    *end = q;
    return true;
}

bool parse_input(const std::string& text, Input* input) {
    if (text.compare(0, 4, "key:") == 0) {
        int sym = key_named(text.substr(4));
        *input = {Input::key, sym, 0};
        return sym != 0;
    }
    const char* p = text.c_str();
    const char* rest = nullptr;
    int n = 0;
    if (small_number(p, &n, &rest)) {
        *input = {Input::button, n, 0};
        return *rest == '\0';
    }
    if (same_word(p, "hat", 3) && small_number(p + 3, &n, &rest)) {
        for (const auto& w : hat_words)
            if (strlen(rest) == strlen(w.word) && same_word(rest, w.word, strlen(w.word))) {
                *input = {Input::hat, n, w.bit};
                return true;
            }
        return false;
    }
    if (same_word(p, "axis", 4) && small_number(p + 4, &n, &rest) && rest[0] != '\0' &&
        rest[1] == '\0' && (rest[0] == '-' || rest[0] == '+')) {
        *input = {Input::axis, n, rest[0] == '-' ? -1 : 1};
        return true;
    }
    return false;
}

std::string input_name(const Input& input) {
    char text[24];
    if (input.kind == Input::key)
        return "key:" + key_name(input.index);
    if (input.kind == Input::button) {
        snprintf(text, sizeof text, "%d", input.index);
    } else if (input.kind == Input::axis) {
        snprintf(text, sizeof text, "axis%d%c", input.index, input.direction < 0 ? '-' : '+');
    } else {
        const char* word = "";
        for (const auto& w : hat_words)
            if (w.bit == input.direction)
                word = w.word;
        snprintf(text, sizeof text, "hat%d%s", input.index, word);
    }
    return text;
}

// The role an input drives now, -1 for none.
int role_of(const Input& input) {
    if (!active)
        return input.kind == Input::button && input.index < pad_role_count ? input.index : -1;
    if (input.kind == Input::button)
        return button_role[input.index];
    if (input.kind == Input::key) {
        for (const auto& k : keyed)
            if (k.first == input.index)
                return k.second;
        return -1;
    }
    for (const Directional& d : directionals)
        if (d.input == input)
            return d.role;
    return -1;
}

void log_input(const Input& input, bool pressed) {
    int role = role_of(input);
    printf("pad: %s %s (%s)\n", input_name(input).c_str(), pressed ? "pressed" : "released",
           role < 0 ? "no role" : pad_roles[role].name);
    fflush(stdout);
}

int axis_direction(Sint16 value) {
    return value <= -pad_dead_zone ? -1 : value >= pad_dead_zone ? 1 : 0;
}

void log_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        log_input({Input::button, event.jbutton.button, 0}, event.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION: {
        Uint8& seen = hat_seen[event.jhat.hat];
        for (const auto& w : hat_words)
            if ((seen & w.bit) != (event.jhat.value & w.bit))
                log_input({Input::hat, event.jhat.hat, w.bit}, (event.jhat.value & w.bit) != 0);
        seen = event.jhat.value;
        break;
    }
    case SDL_JOYAXISMOTION: {
        signed char& seen = axis_seen[event.jaxis.axis];
        int now = axis_direction(event.jaxis.value);
        if (seen != now && seen != 0)
            log_input({Input::axis, event.jaxis.axis, seen}, false);
        if (seen != now && now != 0)
            log_input({Input::axis, event.jaxis.axis, now}, true);
        seen = static_cast<signed char>(now);
        break;
    }
    default:
        break;
    }
}

Uint32 bit(int role) {
    return Uint32(1) << role;
}

// The roles the directions held make: two at right angles are their diagonal.
Uint32 combined(Uint32 raw) {
    Uint32 straight = bit(pad_up) | bit(pad_down) | bit(pad_left) | bit(pad_right);
    Uint32 result = raw & ~straight;
    bool up = raw & bit(pad_up), down = raw & bit(pad_down);
    bool left = raw & bit(pad_left), right = raw & bit(pad_right);
    int vertical = up != down ? (up ? pad_up : pad_down) : -1;
    int horizontal = left != right ? (left ? pad_left : pad_right) : -1;
    if (vertical >= 0 && horizontal >= 0) {
        static const int diagonal[2][2] = {{pad_up_left, pad_up_right},
                                           {pad_down_left, pad_down_right}};
        result |= bit(diagonal[vertical == pad_down][horizontal == pad_right]);
    } else if (vertical >= 0) {
        result |= bit(vertical);
    } else if (horizontal >= 0) {
        result |= bit(horizontal);
    }
    return result;
}

SDL_Event button_event(Uint8 which, int role, bool pressed) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = which;
    e.jbutton.button = static_cast<Uint8>(pad_roles[role].button);
    e.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The presses and releases that take the held roles to what the directions make now.
int directions_changed(Uint8 which, SDL_Event out[pad_events_max]) {
    Uint32 raw = 0;
    for (const Directional& d : directionals)
        if (d.on)
            raw |= bit(d.role);
    Uint32 now = combined(raw);
    int count = 0;
    for (int pass = 0; pass < 2; ++pass) {
        Uint32 changed = pass == 0 ? held & ~now : now & ~held;
        for (int role = 0; role < pad_role_count && count < pad_events_max; ++role)
            if (changed & bit(role))
                out[count++] = button_event(which, role, pass == 1);
    }
    held = now;
    return count;
}

Uint16 modifier_of(int sym) {
    switch (sym) {
    case SDLK_LSHIFT:
        return KMOD_LSHIFT;
    case SDLK_RSHIFT:
        return KMOD_RSHIFT;
    case SDLK_LCTRL:
        return KMOD_LCTRL;
    case SDLK_RCTRL:
        return KMOD_RCTRL;
    case SDLK_LALT:
        return KMOD_LALT;
    case SDLK_RALT:
        return KMOD_RALT;
    case SDLK_LMETA:
        return KMOD_LMETA;
    case SDLK_RMETA:
        return KMOD_RMETA;
    case SDLK_MODE:
        return KMOD_MODE;
    default:
        return 0;
    }
}

// A key that acts as a role becomes that role's press or release; any other
// key goes on without the modifiers such keys hold.
int key_event_mapped(const SDL_Event& event, SDL_Event out[pad_events_max]) {
    bool pressed = event.type == SDL_KEYDOWN;
    int sym = event.key.keysym.sym;
    for (const auto& k : keyed) {
        if (k.first != sym)
            continue;
        if (pressed)
            keyed_mods_held = static_cast<Uint16>(keyed_mods_held | modifier_of(sym));
        else
            keyed_mods_held = static_cast<Uint16>(keyed_mods_held & ~modifier_of(sym));
        if (pad_log)
            log_input({Input::key, sym, 0}, pressed);
        out[0] = button_event(0, k.second, pressed);
        return 1;
    }
    out[0] = event;
    out[0].key.keysym.mod = static_cast<SDLMod>(event.key.keysym.mod & ~keyed_mods_held);
    return 1;
}

void report(const std::string& key, const std::string& value, const char* why) {
    printf("PAD line \"%.40s=%.40s\" ignored: %s\n", key.c_str(), value.c_str(), why);
}

} // namespace

void pad_map_clear() {
    active = false;
    directionals.clear();
    keyed.clear();
    keyed_mods_held = 0;
    held = 0;
    memset(hat_seen, 0, sizeof hat_seen);
    memset(axis_seen, 0, sizeof axis_seen);
}

bool pad_map_active() {
    return active;
}

void pad_map_set(const std::vector<std::pair<std::string, std::string>>& entries) {
    pad_map_clear();
    active = true;
    std::vector<std::pair<int, Input>> given; // role, input
    for (const auto& entry : entries) {
        // The name of the pad the section was learned for drives nothing.
        if (entry.first.size() == 4 && same_word(entry.first.c_str(), "name", 4))
            continue;
        int role = role_named(entry.first);
        Input input;
        std::string why;
        if (role < 0) {
            why = "no role of the pad is called \"" + entry.first.substr(0, 40) + "\"";
        } else if (!parse_input(entry.second, &input)) {
            why = entry.second.compare(0, 4, "key:") == 0
                      ? "no key is called \"" + entry.second.substr(4, 40) + "\""
                      : "a button number from 0 to 255, hatN with up, down, left or right, or "
                        "axisN with - or + is expected";
        } else {
            for (const auto& g : given) {
                if (g.first == role)
                    why = std::string(pad_roles[role].name) + " is given already";
                else if (g.second == input)
                    why = input_name(input) + " drives " + pad_roles[g.first].name + " already";
            }
        }
        if (!why.empty()) {
            report(entry.first, entry.second, why.c_str());
            continue;
        }
        given.push_back({role, input});
    }
    // A role left out keeps its own number, unless that number drives another.
    for (int b = 0; b < numbers; ++b)
        button_role[b] = -1;
    std::vector<bool> placed(pad_role_count, false);
    for (const auto& g : given) {
        placed[g.first] = true;
        if (g.second.kind == Input::button)
            button_role[g.second.index] = g.first;
        else if (g.second.kind == Input::key)
            keyed.push_back({g.second.index, g.first});
        else
            directionals.push_back({g.second, g.first, false});
    }
    for (int role = 0; role < pad_role_count; ++role)
        if (!placed[role] && button_role[pad_roles[role].button] < 0)
            button_role[pad_roles[role].button] = role;
    fflush(stdout);
}

void pad_map_configure(bool section,
                       const std::vector<std::pair<std::string, std::string>>& entries, bool log) {
    pad_log = log;
    if (section)
        pad_map_set(entries);
    else
        pad_map_clear();
}

bool pad_input_of_event(const SDL_Event& event, std::string* input) {
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
        *input = input_name({Input::button, event.jbutton.button, 0});
        return true;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_UNKNOWN)
            return false;
        *input = input_name({Input::key, event.key.keysym.sym, 0});
        return true;
    case SDL_JOYHATMOTION: {
        // A direction newly held; two at once (a diagonal) is no one direction.
        Uint8& seen = hat_seen[event.jhat.hat];
        Uint8 added = static_cast<Uint8>(event.jhat.value & ~seen);
        seen = event.jhat.value;
        for (const auto& w : hat_words)
            if (added == w.bit) {
                *input = input_name({Input::hat, event.jhat.hat, w.bit});
                return true;
            }
        return false;
    }
    case SDL_JOYAXISMOTION: {
        // From the centre past the dead zone: a trigger resting at one end never is.
        signed char& seen = axis_seen[event.jaxis.axis];
        int now = axis_direction(event.jaxis.value);
        bool from_centre = seen == 0 && now != 0;
        seen = static_cast<signed char>(now);
        if (from_centre)
            *input = input_name({Input::axis, event.jaxis.axis, now});
        return from_centre;
    }
    default:
        return false;
    }
}

bool pad_input_released(const SDL_Event& event, const std::string& input) {
    switch (event.type) {
    case SDL_JOYBUTTONUP:
        return input == input_name({Input::button, event.jbutton.button, 0});
    case SDL_KEYUP:
        return input == input_name({Input::key, event.key.keysym.sym, 0});
    case SDL_JOYHATMOTION:
        hat_seen[event.jhat.hat] = event.jhat.value;
        for (const auto& w : hat_words)
            if (input == input_name({Input::hat, event.jhat.hat, w.bit}))
                return (event.jhat.value & w.bit) == 0;
        return false;
    case SDL_JOYAXISMOTION:
        axis_seen[event.jaxis.axis] = static_cast<signed char>(axis_direction(event.jaxis.value));
        for (int d = -1; d <= 1; d += 2)
            if (input == input_name({Input::axis, event.jaxis.axis, d}))
                return axis_direction(event.jaxis.value) != d;
        return false;
    default:
        return false;
    }
}

int pad_map_event(const SDL_Event& event, SDL_Event out[pad_events_max]) {
    if (pad_log)
        log_event(event);
    if (!active) {
        out[0] = event;
        return 1;
    }
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        int role = button_role[event.jbutton.button];
        if (role < 0)
            return 0;
        out[0] = event;
        out[0].jbutton.button = static_cast<Uint8>(pad_roles[role].button);
        return 1;
    }
    case SDL_JOYHATMOTION:
        for (Directional& d : directionals)
            if (d.input.kind == Input::hat && d.input.index == event.jhat.hat)
                d.on = (event.jhat.value & d.input.direction) != 0;
        return directions_changed(event.jhat.which, out);
    case SDL_JOYAXISMOTION:
        for (Directional& d : directionals)
            if (d.input.kind == Input::axis && d.input.index == event.jaxis.axis)
                d.on = axis_direction(event.jaxis.value) == d.input.direction;
        return directions_changed(event.jaxis.which, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return key_event_mapped(event, out);
    default:
        out[0] = event;
        return 1;
    }
}
