// SDL event dispatch, the pad's buttons, modifiers and auto-repeat.
#pragma once

union SDL_Event;
struct SDL_keysym;

extern bool shift_active;
extern bool caps_lock;
extern bool ctrl_active;
extern bool alt_active;
extern bool select_held;

extern SDL_Event repeat_event;
extern int repeat_countdown;

// Offered every event before handle_event acts on it; true when it took the event.
extern bool (*event_filter)(const SDL_Event& event);

// The byte a USB key without a fixed meaning sends, before send_char's modifiers.
unsigned char usb_key_char(const SDL_keysym& keysym);

// Dispatches every queued event, then counts down the auto-repeat (one tick).
void poll_events();
// From now on SDL hands every event but SDL_QUIT to a queue of poll_events.
void keep_arriving_events();
// Dispatches every queued event as poll_events does, without the countdown.
void dispatch_events();
void handle_event(const SDL_Event& event);
void send_selected_key();
void quit_program();
void launch_selector();
