// SDL event dispatch, the pad's buttons, modifiers and auto-repeat.
#pragma once

union SDL_Event;

extern bool shift_active;
extern bool caps_lock;
extern bool ctrl_active;
extern bool alt_active;
extern bool select_held;

extern SDL_Event repeat_event;
extern int repeat_countdown;

void poll_events();
// From now on SDL hands every event but SDL_QUIT to a queue of poll_events.
void keep_arriving_events();
void handle_event(const SDL_Event& event);
void send_selected_key();
void quit_program();
void launch_selector();
