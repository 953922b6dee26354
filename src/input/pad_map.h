// Section PAD: another handheld's pad as the original's buttons. Each role of
// the pad (its button number on the original) is driven by a joystick button,
// a hat direction, an axis direction or a key ("key:space": that key then no
// longer types, and no other key sees the modifier it holds); hat and axis
// directions become the presses and releases of the original's direction
// buttons, the diagonal buttons when two directions are held. GENERAL
// "pad_log" prints each joystick event as it would be written in the section.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "keys/pad.h"
#include "input/pad_input.h"

// GENERAL "pad_log" is "true".
extern bool pad_log;

// GENERAL "pad_log" and the section PAD, when there is one; a malformed entry
// is reported on standard output and ignored.
void pad_map_configure(bool section,
                       const std::vector<std::pair<std::string, std::string>>& entries, bool log);
// The entries of a PAD section, key and value, in file order: a role left out
// keeps its own button number unless another role has taken that number.
void pad_map_set(const std::vector<std::pair<std::string, std::string>>& entries);
// No PAD section: every event stays as it is.
void pad_map_clear();
bool pad_map_active();

// The most events one joystick event becomes.
const int pad_events_max = 8;
// The events the dispatcher takes for event, into out; their number. Without
// a PAD section that is the event itself; with one, a joystick event becomes
// the original's button presses and releases (releases first), none when it
// drives no role.
int pad_map_event(const SDL_Event& event, SDL_Event out[pad_events_max]);
