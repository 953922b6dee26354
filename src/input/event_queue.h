// The events SDL delivers, kept in order, dispatched each tick, and the
// auto-repeat of the last one.
#pragma once

#include <SDL.h>

#include "input/repeat.h"

// Dispatches every queued event, then counts down the auto-repeat (one tick).
void poll_events();
// From now on SDL hands every event but SDL_QUIT to a queue of poll_events.
void keep_arriving_events();
// Dispatches every queued event as poll_events does, without the countdown.
void dispatch_events();
// The next event SDL delivered, as it came (no PAD section applied), for a
// screen that takes the events itself; false when none waits.
bool take_event(SDL_Event* event);
