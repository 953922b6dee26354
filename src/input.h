// SDL event dispatch, the pad's buttons, modifiers and auto-repeat.
#pragma once

union SDL_Event;

// The pad's buttons, as SDL numbers them on joystick 0.
enum PadButton {
    pad_up = 0,
    pad_up_left = 1,
    pad_left = 2,
    pad_down_left = 3,
    pad_down = 4,
    pad_down_right = 5,
    pad_right = 6,
    pad_up_right = 7,
    pad_start = 8,
    pad_select = 9,
    pad_l = 10,
    pad_r = 11,
    pad_a = 12,
    pad_b = 13,
    pad_x = 14,
    pad_y = 15,
    pad_vol_up = 16,
    pad_vol_down = 17,
    pad_click = 18,
};

extern bool shift_active;
extern bool caps_lock;
extern bool ctrl_active;
extern bool alt_active;
extern bool select_held;

extern SDL_Event repeat_event;
extern int repeat_countdown;

// Offered every event before handle_event acts on it; true when it took the event.
extern bool (*event_filter)(const SDL_Event& event);

// Dispatches every queued event, then counts down the auto-repeat (one tick).
void poll_events();
// From now on SDL hands every event but SDL_QUIT to a queue of poll_events.
void keep_arriving_events();
// Dispatches every queued event as poll_events does, without the countdown.
void dispatch_events();
void handle_event(const SDL_Event& event);
// A pressed button's number after the switch_keys exchange.
int pad_button_pressed(int button);
// Draws the shift, ctrl and alt indicators as the flags stand, while the keyboard is on.
void show_indicators();
void send_selected_key();
void quit_program();
void launch_selector();
