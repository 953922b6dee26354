// Section PAD: another pad's buttons, hats, axes and keys as the original's buttons.
#include "input/pad_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "input/pad_input.h"

// Turns each incoming SDL event into none, one or several others, by tables that pad_map_set fills
// from the entries it accepts. A joystick button or a key is looked up and answered by at most one
// event. A hat or axis event first updates the on flags in directionals, and the flags together
// are then compared with held to find what to press and release. Until pad_map_set makes the map
// active, pad_map_event hands events through as they are. The log works on the incoming events and
// keeps its own memory of hats and axes.
bool pad_log = false;

namespace {

using Input = PadInput;

// One hat or axis direction and the role it drives. An event tells of a single hat or axis, so on
// remembers the state of the others until their own next event.
struct Directional {
    Input input;
    int role;
    bool on;
};

// Sizes the tables that are indexed straight by SDL's Uint8 button, hat and axis numbers, with no
// range check at the lookup, so it must not drop below 256.
const int numbers = pad_input_numbers;

// While this is false button_role must not be read: before the first pad_map_set it is all zeros,
// which would make every button role 0.
bool active = false;
int button_role[numbers];
std::vector<Directional> directionals;
// Keys that act as roles: the key and its role.
std::vector<std::pair<int, int>> keyed;
// The modifier bits of the keys among them that are held: no other key sees them.
Uint16 keyed_mods_held = 0;
// Kept after opposite directions have cancelled and diagonals have been formed, so it matches the
// presses sent out, not the raw directions.
Uint32 held = 0; // the roles hats and axes hold, one bit each

// What the log last saw of each hat and axis.
Uint8 hat_seen[numbers];
signed char axis_seen[numbers];

// Gives the index into pad_roles, or -1. The lengths must agree first, so the beginning of a
// longer role name is no match.
int role_named(const std::string& name) {
    for (int i = 0; i < pad_role_count; ++i)
        if (name.size() == strlen(pad_roles[i].name) &&
            pad_word_is(name.c_str(), pad_roles[i].name, name.size()))
            return i;
    return -1;
}

// The role an input drives now, -1 for none.
int role_of(const Input& input) {
    // Without a section a button's own number is taken as its role, and hats, axes and keys have
    // none.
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
    printf("pad: %s %s (%s)\n", pad_input_name(input).c_str(), pressed ? "pressed" : "released",
           role < 0 ? "no role" : pad_roles[role].name);
    // Flushed line by line, so that a press shows at once even when the output goes to a file or a
    // pipe.
    fflush(stdout);
}

void log_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        log_input({Input::button, event.jbutton.button, 0}, event.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION: {
        // A hat event carries the whole state of the hat, so each direction is compared with the
        // last one. From up to right, up is logged as released and right as pressed; left and down
        // did not change and log nothing.
        Uint8& seen = hat_seen[event.jhat.hat];
        for (const auto& w : pad_hat_words)
            if ((seen & w.bit) != (event.jhat.value & w.bit))
                log_input({Input::hat, event.jhat.hat, w.bit}, (event.jhat.value & w.bit) != 0);
        seen = event.jhat.value;
        break;
    }
    case SDL_JOYAXISMOTION: {
        signed char& seen = axis_seen[event.jaxis.axis];
        // An axis sends many events while it moves, and those that stay in one direction log
        // nothing. A jump from one end to the other logs the release of the old direction, then
        // the press of the new.
        int now = pad_axis_direction(event.jaxis.value);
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
    // The role must be from 0 to 31; the -1 that means no role must be sorted out before this.
    return Uint32(1) << role;
}

// The roles the directions held make: two at right angles are their diagonal.
Uint32 combined(Uint32 raw) {
    Uint32 straight = bit(pad_up) | bit(pad_down) | bit(pad_left) | bit(pad_right);
    // Roles other than the four straight ones pass through, including a diagonal that an input
    // drives directly.
    Uint32 result = raw & ~straight;
    bool up = raw & bit(pad_up), down = raw & bit(pad_down);
    bool left = raw & bit(pad_left), right = raw & bit(pad_right);
    // Opposite directions cancel each other: up, down and left together leave left alone.
    int vertical = up != down ? (up ? pad_up : pad_down) : -1;
    int horizontal = left != right ? (left ? pad_left : pad_right) : -1;
    if (vertical >= 0 && horizontal >= 0) {
        static const int diagonal[2][2] = {{pad_up_left, pad_up_right},
                                           {pad_down_left, pad_down_right}};
        // The diagonal replaces its two directions. Up with right picks diagonal[0][1],
        // pad_up_right, and neither pad_up nor pad_right is set in the result.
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
    // A role is an index into pad_roles; the event needs the button number stored there.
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
    // Releases go out before presses, so a direction is let go before its diagonal starts. With up
    // held and right added, held has pad_up and now has pad_up_right: the first pass releases up,
    // the second presses up-right. The bound on count keeps the writes inside out.
    for (int pass = 0; pass < 2; ++pass) {
        Uint32 changed = pass == 0 ? held & ~now : now & ~held;
        for (int role = 0; role < pad_role_count && count < pad_events_max; ++role)
            if (changed & bit(role))
                out[count++] = button_event(which, role, pass == 1);
    }
    // Stored after both passes, since each compares with the old state.
    held = now;
    return count;
}

// Left and right modifiers have separate bits, so a role on one Shift key leaves the other
// working. Any other key, the lock keys among them, gives 0 and changes nothing in the mask.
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
        // Keys are logged here, as log_event handles joystick events alone; a key without a role
        // is not logged.
        if (pad_log)
            log_input({Input::key, sym, 0}, pressed);
        // A key comes from no joystick, so the event carries joystick number 0.
        out[0] = button_event(0, k.second, pressed);
        return 1;
    }
    out[0] = event;
    out[0].key.keysym.mod = static_cast<SDLMod>(event.key.keysym.mod & ~keyed_mods_held);
    return 1;
}

// Cuts key and value to 40 characters each. The output is flushed once, at the end of pad_map_set.
void report(const std::string& key, const std::string& value, const char* why) {
    printf("PAD line \"%.40s=%.40s\" ignored: %s\n", key.c_str(), value.c_str(), why);
}

} // namespace

// Leaves button_role as it was: it is not read while the map is inactive, and pad_map_set refills
// it.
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
    // Accepted entries are gathered first, so that a new one can be checked against all kinds of
    // input at once. The first entry for a role or an input wins, and a later one is reported.
    std::vector<std::pair<int, Input>> given; // role, input
    for (const auto& entry : entries) {
        // The name of the pad the section was learned for drives nothing.
        if (entry.first.size() == 4 && pad_word_is(entry.first.c_str(), "name", 4))
            continue;
        int role = role_named(entry.first);
        Input input;
        std::string why;
        if (role < 0) {
            why = "no role of the pad is called \"" + entry.first.substr(0, 40) + "\"";
        } else if (!pad_input_parse(entry.second, &input)) {
            why = entry.second.compare(0, 4, "key:") == 0
                      ? "no key is called \"" + entry.second.substr(4, 40) + "\""
                      : "a button number from 0 to 255, hatN with up, down, left or right, or "
                        "axisN with - or + is expected";
        } else {
            for (const auto& g : given) {
                if (g.first == role)
                    why = std::string(pad_roles[role].name) + " is given already";
                else if (g.second == input)
                    why = pad_input_name(input) + " drives " + pad_roles[g.first].name + " already";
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
    // Given entries are placed first, and the roles left out then take their own button if it is
    // still free. If role A is given the button that is role B's own, and B is left out, B ends up
    // with no button.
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
    // A section with no entries still makes the map active: roles keep their own buttons, but
    // other buttons and all hat and axis events are then dropped.
    if (section)
        pad_map_set(entries);
    else
        pad_map_clear();
}

int pad_map_event(const SDL_Event& event, SDL_Event out[pad_events_max]) {
    // Logged before the mapping, so the log names the input as the pad sent it.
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
        // A button without a role is swallowed, so its number can't be mistaken for another role's
        // button.
        if (role < 0)
            return 0;
        out[0] = event;
        out[0].jbutton.button = static_cast<Uint8>(pad_roles[role].button);
        return 1;
    }
    case SDL_JOYHATMOTION:
        // One event can change several directions, so all entries of this hat are updated before
        // the presses and releases are worked out.
        for (Directional& d : directionals)
            if (d.input.kind == Input::hat && d.input.index == event.jhat.hat)
                d.on = (event.jhat.value & d.input.direction) != 0;
        return directions_changed(event.jhat.which, out);
    case SDL_JOYAXISMOTION:
        for (Directional& d : directionals)
            if (d.input.kind == Input::axis && d.input.index == event.jaxis.axis)
                d.on = pad_axis_direction(event.jaxis.value) == d.input.direction;
        return directions_changed(event.jaxis.which, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return key_event_mapped(event, out);
    default:
        out[0] = event;
        return 1;
    }
}
