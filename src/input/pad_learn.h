// Learning the pad on the device: each role asked for in turn, the next press
// taken for it, the PAD section that results.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "input/pad_input.h"

// How long a role waits for a press before it is skipped, how long START
// (once learned) is held to skip one, and how long the offer waits.
const Uint32 pad_learn_wait_ms = 6000;
const Uint32 pad_learn_skip_hold_ms = 1000;
const Uint32 pad_learn_offer_ms = 4000;

struct PadLearning {
    std::string pad_name;
    size_t step = 0;     // the role asked for, an index of pad_learn_order
    Uint32 asked_at = 0; // when it was asked for
    std::string held;    // an input pressed and not yet let go
    Uint32 held_since = 0;
    // The input held is START pressed at a later role, not taken: its release
    // before a second is a tap, refused; held on, it skips roles. Any other
    // input held was taken at its press, and its release counts for nothing.
    bool held_is_start = false;
    bool hold_skipped = false; // START's hold has skipped a role
    std::string start_input;   // what START was learned as, once it was
    std::string note;          // the last word on screen: taken, refused, skipped
    std::vector<std::pair<std::string, std::string>> taken; // role, input
    PadInputTracker inputs;
};

// The roles in the order they are asked for: START first, so that holding it
// can skip the others. The diagonals are left out: a hat's or two axes' are
// made of two directions, and a pad of buttons has none.
extern const char* const pad_learn_order[];
extern const int pad_learn_steps;

void pad_learn_begin(PadLearning& learning, const std::string& pad_name, Uint32 now_ms);
// One event of the pad or the keyboard, as SDL delivered it.
void pad_learn_event(PadLearning& learning, const SDL_Event& event, Uint32 now_ms);
// The time passing: a role waited for too long, or START held, is skipped.
void pad_learn_tick(PadLearning& learning, Uint32 now_ms);
bool pad_learn_done(const PadLearning& learning);
// The section learned: the pad's name first, then a line for each role taken.
std::vector<std::pair<std::string, std::string>> pad_learn_section(const PadLearning& learning);

// What the screen shows for the learning, a line each (at most 53 characters).
std::vector<std::string> pad_learn_lines(const PadLearning& learning, Uint32 now_ms);

// The offer at start-up: held any input for pad_learn_skip_hold_ms begins the
// learning; a tap, or nothing for pad_learn_offer_ms, declines it.
struct PadOffer {
    std::string held;
    Uint32 held_since = 0;
    Uint32 shown_at = 0;
    enum { waiting, accepted, declined } answer = waiting;
    PadInputTracker inputs;
};
void pad_offer_begin(PadOffer& offer, Uint32 now_ms);
void pad_offer_event(PadOffer& offer, const SDL_Event& event, Uint32 now_ms);
void pad_offer_tick(PadOffer& offer, Uint32 now_ms);
std::vector<std::string> pad_offer_lines(const PadOffer& offer, const std::string& pad_name);
// The name SDL gives the GP2X's own pad, whose numbering is the original's.
extern const char* const pad_original_name;
// Whether the pad SDL opened (empty: none) is offered the learning: not when
// the configuration describes its numbering already (the section PAD names
// it, a section without name= is taken as written for it, and without the
// section the original's pad is as described) nor when its offer was declined.
bool pad_offer_wanted(const std::string& pad, bool pad_section,
                      const std::vector<std::pair<std::string, std::string>>& pad_entries,
                      const std::vector<std::string>& declined);

// SELECT (the pad's 9, or Right Ctrl) held alone for this long asks for the learning later on.
const Uint32 pad_learn_chord_ms = 4000;
// Follows the events the dispatcher hands on (the pad's roles): true once
// SELECT (9) has been held alone for pad_learn_chord_ms, once for each hold.
bool pad_learn_chord(const SDL_Event* event, Uint32 now_ms);
