// Learning the pad: the roles asked for in turn, presses taken, skipped or refused.
#include "input/pad_learn.h"

#include <cstring>
#include <strings.h>

const char* const pad_learn_order[] = {"start", "up",     "down",   "left",     "right",
                                       "a",     "b",      "x",      "y",        "l",
                                       "r",     "select", "vol_up", "vol_down", "click"};
const int pad_learn_steps = sizeof pad_learn_order / sizeof pad_learn_order[0];

namespace {

// The role's use, in a few words.
const char* use_of(const std::string& role) {
    static const struct {
        const char* role;
        const char* use;
    } uses[] = {
        {"start", "quits; held here, skips a button"},
        {"up", "moves the keyboard's selection up"},
        {"down", "moves the selection down"},
        {"left", "moves the selection left"},
        {"right", "moves the selection right"},
        {"a", "sends the selected key"},
        {"b", "Return"},
        {"x", "Backspace"},
        {"y", "space"},
        {"l", "the keyboard's previous section"},
        {"r", "the keyboard's next section"},
        {"select", "the second functions, held"},
        {"vol_up", "shift"},
        {"vol_down", "ctrl"},
        {"click", "Tab"},
    };
    for (const auto& u : uses)
        if (role == u.role)
            return u.use;
    return "";
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c == '_')
            c = ' ';
    return out;
}

void next_role(PadLearning& learning, Uint32 now_ms) {
    ++learning.step;
    learning.asked_at = now_ms;
}

void take(PadLearning& learning, const std::string& input, Uint32 now_ms) {
    const char* role = pad_learn_order[learning.step];
    for (const auto& t : learning.taken)
        if (t.second == input) {
            learning.note = input + " is " + upper(t.first) + " already";
            learning.asked_at = now_ms;
            return;
        }
    learning.taken.push_back({role, input});
    if (learning.step == 0)
        learning.start_input = input;
    learning.note = upper(role) + ": " + input;
    next_role(learning, now_ms);
}

} // namespace

void pad_learn_begin(PadLearning& learning, const std::string& pad_name, Uint32 now_ms) {
    learning = PadLearning();
    learning.pad_name = pad_name;
    learning.asked_at = now_ms;
}

bool pad_learn_done(const PadLearning& learning) {
    return learning.step >= static_cast<size_t>(pad_learn_steps);
}

void pad_learn_event(PadLearning& learning, const SDL_Event& event, Uint32 now_ms) {
    if (pad_learn_done(learning))
        return;
    if (!learning.held.empty()) {
        // START let go before it counted as held: a press of START, refused
        // as any input already taken. The release of an input taken at its
        // press (START's own first press among them) is no press at all.
        if (pad_input_let_go(learning.inputs, event, learning.held)) {
            if (learning.held_is_start && !learning.hold_skipped) {
                learning.note = learning.held + " is START already";
                learning.asked_at = now_ms;
            }
            learning.held.clear();
            learning.held_is_start = false;
        }
        return;
    }
    std::string input;
    if (!pad_input_pressed(learning.inputs, event, &input))
        return;
    learning.held = input;
    learning.held_since = now_ms;
    learning.hold_skipped = false;
    // START waits for its release or its hold; anything else is taken at once.
    learning.held_is_start = learning.step > 0 && input == learning.start_input;
    if (!learning.held_is_start)
        take(learning, input, now_ms);
}

void pad_learn_tick(PadLearning& learning, Uint32 now_ms) {
    if (pad_learn_done(learning))
        return;
    const char* role = pad_learn_order[learning.step];
    if (learning.held_is_start && now_ms - learning.held_since >= pad_learn_skip_hold_ms) {
        learning.note = upper(role) + " skipped";
        // The release of the hold ends it; a hold on skips the next one after another second.
        learning.held_since = now_ms;
        learning.hold_skipped = true;
        next_role(learning, now_ms);
        return;
    }
    // An input held on (a stuck axis) holds nothing up.
    if (now_ms - learning.asked_at >= pad_learn_wait_ms) {
        learning.note = upper(role) + " skipped";
        next_role(learning, now_ms);
        // Nothing pressed at all: begun by mistake, it ends with nothing learned.
        if (learning.step == 1 && learning.taken.empty()) {
            learning.note = "Nothing pressed: nothing learned";
            learning.step = pad_learn_steps;
        }
    }
}

std::vector<std::pair<std::string, std::string>> pad_learn_section(const PadLearning& learning) {
    std::vector<std::pair<std::string, std::string>> section;
    if (!learning.pad_name.empty())
        section.push_back({"name", learning.pad_name});
    for (const auto& t : learning.taken)
        section.push_back(t);
    return section;
}

std::vector<std::string> pad_learn_lines(const PadLearning& learning, Uint32 now_ms) {
    std::vector<std::string> lines;
    lines.push_back("Learning the pad" + (learning.pad_name.empty()
                                              ? std::string()
                                              : ": " + learning.pad_name.substr(0, 35)));
    lines.push_back("");
    if (pad_learn_done(learning)) {
        lines.push_back("Done.");
        lines.push_back("");
        lines.push_back(learning.note);
        return lines;
    }
    const std::string role = pad_learn_order[learning.step];
    lines.push_back(std::to_string(learning.step + 1) + " of " + std::to_string(pad_learn_steps) +
                    ": Press " + upper(role));
    lines.push_back("  " + std::string(use_of(role)));
    lines.push_back("");
    Uint32 waited = now_ms - learning.asked_at;
    Uint32 left = waited < pad_learn_wait_ms ? (pad_learn_wait_ms - waited + 999) / 1000 : 0;
    lines.push_back("Nothing for " + std::to_string(left) + " s skips it" +
                    (learning.start_input.empty() ? "." : ", so does START held."));
    lines.push_back("");
    lines.push_back(learning.note);
    return lines;
}

const char* const pad_original_name = "GP2X pad";

bool pad_offer_wanted(const std::string& pad, bool pad_section,
                      const std::vector<std::pair<std::string, std::string>>& pad_entries,
                      const std::vector<std::string>& declined) {
    if (pad.empty())
        return false;
    for (const std::string& name : declined)
        if (name == pad)
            return false;
    if (!pad_section)
        return pad != pad_original_name;
    for (const auto& entry : pad_entries)
        if (strcasecmp(entry.first.c_str(), "name") == 0)
            return entry.second != pad;
    return false;
}

void pad_offer_begin(PadOffer& offer, Uint32 now_ms) {
    offer = PadOffer();
    offer.shown_at = now_ms;
}

void pad_offer_event(PadOffer& offer, const SDL_Event& event, Uint32 now_ms) {
    if (offer.answer != PadOffer::waiting)
        return;
    if (!offer.held.empty()) {
        // Let go before the second was up: a tap, never a yes.
        if (pad_input_let_go(offer.inputs, event, offer.held))
            offer.answer = PadOffer::declined;
        return;
    }
    std::string input;
    if (pad_input_pressed(offer.inputs, event, &input)) {
        offer.held = input;
        offer.held_since = now_ms;
    }
}

void pad_offer_tick(PadOffer& offer, Uint32 now_ms) {
    if (offer.answer != PadOffer::waiting)
        return;
    if (!offer.held.empty()) {
        if (now_ms - offer.held_since >= pad_learn_skip_hold_ms)
            offer.answer = PadOffer::accepted;
    } else if (now_ms - offer.shown_at >= pad_learn_offer_ms) {
        offer.answer = PadOffer::declined;
    }
}

std::vector<std::string> pad_offer_lines(const PadOffer& offer, const std::string& pad_name) {
    (void)offer;
    return {"This pad is new to the configuration:",
            "  " + pad_name.substr(0, 51),
            "",
            "To learn its buttons now, hold any button",
            "or key for a second.",
            "",
            "Anything else, or nothing, goes on to the shell",
            "and this pad is not asked about again.",
            "Later: hold SELECT alone for 4 s."};
}

bool pad_learn_chord(const SDL_Event* event, Uint32 now_ms) {
    static bool select_alone = false;
    static Uint32 since = 0;
    if (event != nullptr) {
        // Right Ctrl is SELECT too: on a pad of keys not yet learned it is the pad's SELECT.
        bool key = event->type == SDL_KEYDOWN || event->type == SDL_KEYUP;
        bool is_select =
            key ? event->key.keysym.sym == SDLK_RCTRL
                : (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) &&
                      event->jbutton.button == 9;
        if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_KEYDOWN) {
            select_alone = is_select;
            since = now_ms;
        } else if ((event->type == SDL_JOYBUTTONUP || event->type == SDL_KEYUP) && is_select) {
            select_alone = false;
        }
        return false;
    }
    if (select_alone && now_ms - since >= pad_learn_chord_ms) {
        select_alone = false;
        return true;
    }
    return false;
}
