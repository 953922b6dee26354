// The event queue and auto-repeat.
#include "input/event_queue.h"

#include <cstring>
#include <deque>
#include <vector>

#include "base/clock.h"
#include "display/display_rotate.h"
#include "display/display_scale.h"
#include "input/input.h"
#include "input/pad_learn.h"
#include "input/pad_map.h"

// Events SDL delivers, kept here in order. SDL's own queue holds 128 and drops
// the rest when drawing a long stretch of output keeps the loop from its tick.
static std::deque<SDL_Event> arrived_events;

static int SDLCALL keep_event(const SDL_Event* event) {
    // SDL_QUIT may be posted from SDL's signal handler: it stays in SDL's queue.
    if (event->type == SDL_QUIT)
        return 1;
    arrived_events.push_back(*event);
    return 0;
}

void keep_arriving_events() {
    // The classic SDL empties its queue when a filter is set: what arrived
    // during start-up, a quit request included, is taken out first.
    SDL_Event early[128];
    int n = SDL_PeepEvents(early, 128, SDL_GETEVENT, SDL_ALLEVENTS);
    std::vector<SDL_Event> kept_back;
    for (int i = 0; i < n; ++i)
        if (keep_event(&early[i]))
            kept_back.push_back(early[i]);
    SDL_SetEventFilter(keep_event);
    for (SDL_Event& event : kept_back)
        SDL_PushEvent(&event);
}

bool take_event(SDL_Event* event) {
    // Polling pumps SDL, which hands new events to keep_event.
    if (arrived_events.empty() && SDL_PollEvent(event))
        return true;
    if (arrived_events.empty())
        return false;
    *event = arrived_events.front();
    arrived_events.pop_front();
    return true;
}

void dispatch_events() {
    SDL_Event event;
    while (take_event(&event)) {
        // Pointer coordinates of a scaled or turned screen, and another pad's
        // events as the original's.
        display_scale_pointer(&event);
        display_rotate_pointer(&event);
        SDL_Event mapped[pad_events_max];
        int count = pad_map_event(event, mapped);
        for (int i = 0; i < count; ++i) {
            pad_learn_chord(&mapped[i], monotonic_ms32());
            memcpy(&repeat_event, &mapped[i], sizeof event);
            repeat_countdown = repeat_delay;
            handle_event(mapped[i]);
        }
    }
}

void poll_events() {
    dispatch_events();
    if (--repeat_countdown == 0) {
        repeat_countdown = 1;
        handle_event(repeat_event);
    }
}
