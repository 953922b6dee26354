// The auto-repeat's state, shared by the dispatcher and the event queue.
#include "input/repeat.h"

SDL_Event repeat_event;
int repeat_countdown = repeat_delay;

void end_repeat() {
    repeat_event.type = SDL_NOEVENT;
}
