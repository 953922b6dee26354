/*
 * Turns SDL events into bytes in pending_output, modifier changes, moves of the on-screen
 * selection and program actions. poll_events runs once a tick: it empties the queue, passing each
 * event through the pointer scaling and the pad mapping to handle_event, then counts down to a
 * repeat of the last one. handle_event offers an event to the touch code, then to event_filter,
 * and only then to the key and button handlers. The modifier flags are shared by keys and pad, and
 * repeat_event is cleared to SDL_NOEVENT when a repeat must stop.
 */
#include "input.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "config.h"
#include "display_scale.h"
#include "keymap.h"
#include "pad_map.h"
#include "pty.h"
#include "screenshot.h"
#include "stop_signals.h"
#include "terminal.h"
#include "touch.h"
#include "vornabutton.h"
#include "vornakeyboard.h"

bool shift_active = false;
bool caps_lock = false;
bool ctrl_active = false;
bool alt_active = false;
bool select_held = false;

// Ticks from an event's arrival to its first repeat, counting the arrival tick.
static const int repeat_delay = 3;

// Holds the last mapped event of whatever kind; one that handle_event has no case for repeats
// without effect.
SDL_Event repeat_event;
int repeat_countdown = repeat_delay;

// Callers set their flag whether or not there is a button to draw on, so the flags hold without
// the on-screen keyboard and show_indicators can draw them later.
static void show_indicator(VornaButton* button, bool engaged) {
    if (!vkeyboard_enabled || button == nullptr)
        return;
    if (engaged)
        button->Select();
    else
        button->UnSelect();
}

void show_indicators() {
    show_indicator(shift_button, shift_active);
    show_indicator(ctrl_button, ctrl_active);
    show_indicator(alt_button, alt_active);
}

static void shift_on() {
    shift_active = true;
    show_indicator(shift_button, true);
}

// While Caps Lock is on, neither releasing Shift nor sending a key ends the shift.
static void shift_off_unless_locked() {
    if (caps_lock)
        return;
    shift_active = false;
    show_indicator(shift_button, false);
}

static void shift_toggle() {
    if (shift_active)
        shift_off_unless_locked();
    else
        shift_on();
}

static void lock_toggle() {
    // Shift follows the lock both ways: unlocking clears it even if a Shift key is still down.
    caps_lock = !caps_lock;
    shift_active = caps_lock;
    show_indicator(shift_button, caps_lock);
}

static void set_ctrl(bool on) {
    ctrl_active = on;
    show_indicator(ctrl_button, on);
}

static void set_alt(bool on) {
    alt_active = on;
    show_indicator(alt_button, on);
}

static bool keyboard_usable() {
    return vkeyboard_enabled && keyboard != nullptr;
}

void send_selected_key() {
    // Shift wins over Ctrl: with both active the shifted value is sent and Ctrl stays on for the
    // next key. Each is used up by one key, even when the keyboard is off and nothing is sent,
    // except a Shift held by Caps Lock.
    if (shift_active) {
        if (keyboard_usable())
            pending_output += keyboard->Get_Shift_Val();
        shift_off_unless_locked();
    } else if (ctrl_active) {
        if (keyboard_usable())
            pending_output += keyboard->Get_Ctrl_Val();
        set_ctrl(false);
    } else if (keyboard_usable()) {
        pending_output += keyboard->Get_Val();
    }
}

void quit_program() {
    // Ignored first, so that a child ending while the exit handlers run calls no handler of the
    // program.
    signal(SIGCHLD, SIG_IGN);
    exit(0);
}

void launch_selector() {
    sync();
    signal(SIGCHLD, SIG_IGN);
    // The display and the terminal's master are given up before execl, since the new program takes
    // over this same process.
    display_shutdown();
    close(pty_master_fd);
    // Closed here; the exit handler must not close the number again.
    pty_master_fd = -1;
    // A successful execl drops whatever is still in the stdio buffers, so they are written out
    // now.
    fflush(stdout);
    fflush(stderr);
    release_stop_signals();
    // A stop request already made wins over starting the selector. execl returns only when it
    // fails, so the exit below serves both cases.
    if (!stop_requested())
        execl("selector", "selector", "selector.conf", static_cast<char*>(nullptr));
    exit(0);
}

bool (*event_filter)(const SDL_Event& event) = nullptr;

// USB arrows send cursor keys, and move the selection while Right Ctrl is held;
// the pad's directions do the opposite.
static void usb_arrow(int direction) {
    if (select_held)
        move_selection(direction);
    else
        send_arrow_sequence(direction);
}

static void pad_direction(int direction) {
    if (select_held)
        send_arrow_sequence(direction);
    else
        move_selection(direction);
}

static void key_down(const SDL_keysym& keysym) {
    switch (keysym.sym) {
    case SDLK_BACKSPACE:
        append_byte(0x7F);
        break;
    case SDLK_TAB:
        append_byte(0x09);
        break;
    case SDLK_RETURN:
        append_byte(0x0D);
        break;
    case SDLK_ESCAPE:
        append_byte(0x1B);
        break;
    case SDLK_UP:
        usb_arrow(pad_up);
        break;
    case SDLK_DOWN:
        usb_arrow(pad_down);
        break;
    case SDLK_RIGHT:
        usb_arrow(pad_right);
        break;
    case SDLK_LEFT:
        usb_arrow(pad_left);
        break;
    case SDLK_INSERT:
        send_selected_key();
        break;
    case SDLK_CAPSLOCK:
        lock_toggle();
        break;
    case SDLK_RSHIFT:
    case SDLK_LSHIFT:
        shift_on();
        break;
    case SDLK_RCTRL:
        // Right Ctrl plays the part of the pad's Select button.
        select_held = true;
        break;
    case SDLK_LCTRL:
        set_ctrl(true);
        break;
    case SDLK_RALT:
    case SDLK_LALT:
        // A press flips Alt. key_up clears it for the left key only, so Right Alt latches until an
        // Alt key is pressed again.
        set_alt(!alt_active);
        break;
    default:
        send_char(static_cast<char>(usb_key_char(keysym)));
        break;
    }
}

static void key_up(const SDL_keysym& keysym) {
    switch (keysym.sym) {
    case SDLK_CAPSLOCK:
    case SDLK_RSHIFT:
    case SDLK_LSHIFT:
        shift_off_unless_locked();
        break;
    case SDLK_RCTRL:
        select_held = false;
        break;
    case SDLK_LCTRL:
        set_ctrl(false);
        break;
    case SDLK_LALT:
        set_alt(false);
        break;
    default:
        break;
    }
}

// The pad's directions exchanged with buttons 12 to 15.
static int switched_button(int button) {
    // The exchange is its own inverse: up gives pad_y and pad_y gives up. Buttons not listed, the
    // diagonals among them, keep their number.
    switch (button) {
    case pad_up:
        return pad_y;
    case pad_left:
        return pad_a;
    case pad_down:
        return pad_x;
    case pad_right:
        return pad_b;
    case pad_a:
        return pad_left;
    case pad_b:
        return pad_right;
    case pad_x:
        return pad_down;
    case pad_y:
        return pad_up;
    default:
        return button;
    }
}

// Select is not part of the exchange, which lets handle_event compare its release with the raw
// button number.
int pad_button_pressed(int button) {
    return switch_keys ? switched_button(button) : button;
}

static void button_down(int button) {
    switch (button) {
    case pad_up:
    case pad_left:
    case pad_down:
    case pad_right:
        pad_direction(button);
        break;
    case pad_start:
        quit_program();
        break;
    case pad_select:
        select_held = true;
        break;
    case pad_l:
        if (select_held)
            launch_selector();
        else if (keyboard_usable())
            keyboard->PrevSection();
        break;
    case pad_r:
        if (select_held)
            lock_toggle();
        else if (keyboard_usable())
            keyboard->NextSection();
        break;
    case pad_a:
        send_selected_key();
        break;
    case pad_b:
        append_byte(0x0D);
        break;
    case pad_x:
        append_byte(0x7F);
        break;
    case pad_y:
        append_byte(0x20);
        break;
    case pad_vol_up:
        if (select_held)
            append_byte(0x1B);
        else
            shift_toggle();
        break;
    case pad_vol_down:
        if (select_held)
            set_alt(!alt_active);
        else
            set_ctrl(!ctrl_active);
        break;
    case pad_click:
        if (select_held)
            take_screenshot();
        else
            append_byte(0x09);
        break;
    default:
        break;
    }
}

void handle_event(const SDL_Event& event) {
    if (touch_event(event, touch_clock_ms())) {
        // A gesture is not repeated.
        repeat_event.type = SDL_NOEVENT;
        return;
    }
    // A taken event stays in repeat_event, so the filter is offered it again at each repeat unless
    // it clears it.
    if (event_filter != nullptr && event_filter(event))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        break;
    case SDL_KEYUP: {
        // The event may be repeat_event itself: keep the symbol before clearing.
        const SDL_keysym keysym = event.key.keysym;
        // Releasing any key stops the repeat, even while another key is still down.
        repeat_event.type = SDL_NOEVENT;
        key_up(keysym);
        break;
    }
    case SDL_JOYBUTTONDOWN:
        button_down(pad_button_pressed(event.jbutton.button));
        break;
    case SDL_JOYBUTTONUP:
        // No clearing is needed here: dispatch_events has already put this release in
        // repeat_event, and repeating it only clears select_held again.
        if (event.jbutton.button == pad_select)
            select_held = false;
        break;
    case SDL_QUIT:
        quit_program();
        break;
    default:
        break;
    }
}

// Events SDL delivers, kept here in order. SDL's own queue holds 128 and drops
// the rest when drawing a long stretch of output keeps the loop from its tick.
static std::deque<SDL_Event> arrived_events;

// For an SDL event filter, 1 lets the event into SDL's queue and 0 keeps it out; those kept out
// live on in arrived_events.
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
    std::vector<SDL_Event> held;
    for (int i = 0; i < n; ++i)
        if (keep_event(&early[i]))
            held.push_back(early[i]);
    SDL_SetEventFilter(keep_event);
    // Put back only after the filter is set, because setting it would have emptied them out again.
    for (SDL_Event& event : held)
        SDL_PushEvent(&event);
}

static bool next_event(SDL_Event* event) {
    // Polling pumps SDL, which hands new events to keep_event.
    if (arrived_events.empty() && SDL_PollEvent(event))
        return true;
    // Tested again because a poll that returned false may still have filled the queue through
    // keep_event. SDL is not polled while kept events remain, so these go out before a waiting
    // SDL_QUIT.
    if (arrived_events.empty())
        return false;
    *event = arrived_events.front();
    arrived_events.pop_front();
    return true;
}

void dispatch_events() {
    SDL_Event event;
    while (next_event(&event)) {
        // Pointer coordinates of a scaled screen, and another pad's events as the original's.
        display_scale_pointer(&event);
        SDL_Event mapped[pad_events_max];
        // One event may map to several, and each restarts the countdown, so the last of them is
        // the one that repeats.
        int count = pad_map_event(event, mapped);
        for (int i = 0; i < count; ++i) {
            // Copied before handle_event runs, since a key release or a gesture clears
            // repeat_event there and a later copy would bring the repeat back.
            memcpy(&repeat_event, &mapped[i], sizeof event);
            repeat_countdown = repeat_delay;
            handle_event(mapped[i]);
        }
    }
}

void poll_events() {
    dispatch_events();
    // With a delay of 3, the arrival tick counts down to 2, the next to 1, and the one after
    // repeats the event. Setting the countdown to 1 then repeats it on every tick until a new
    // event arrives.
    if (--repeat_countdown == 0) {
        repeat_countdown = 1;
        handle_event(repeat_event);
    }
}
