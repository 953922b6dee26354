// The auto-repeat's state: the last event dispatched and the ticks until it
// is dispatched again.
#pragma once

#include <SDL.h>

// Ticks from an event's arrival to its first repeat, counting the arrival tick.
const int repeat_delay = 3;

extern SDL_Event repeat_event;
extern int repeat_countdown;

// The event just dispatched is not repeated.
void end_repeat();
