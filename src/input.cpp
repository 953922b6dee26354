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
#include "keymap.h"
#include "pty.h"
#include "screenshot.h"
#include "stop_signals.h"
#include "terminal.h"
#include "vornabutton.h"
#include "vornakeyboard.h"

bool shift_active = false;
bool caps_lock = false;
bool ctrl_active = false;
bool alt_active = false;
bool select_held = false;

// Ticks from an event's arrival to its first repeat, counting the arrival tick.
static const int repeat_delay = 3;

SDL_Event repeat_event;
int repeat_countdown = repeat_delay;

static void show_indicator(VornaButton* button, bool engaged) {
    if (!vkeyboard_enabled || button == nullptr)
        return;
    if (engaged)
        button->Select();
    else
        button->UnSelect();
}

static void shift_on() {
    shift_active = true;
    show_indicator(shift_button, true);
}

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

static void append_byte(unsigned char byte) {
    pending_output += static_cast<char>(byte);
}

static bool keyboard_usable() {
    return vkeyboard_enabled && keyboard != nullptr;
}

void send_selected_key() {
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
    signal(SIGCHLD, SIG_IGN);
    exit(0);
}

void launch_selector() {
    sync();
    signal(SIGCHLD, SIG_IGN);
    display_shutdown();
    close(pty_master_fd);
    // Closed here; the exit handler must not close the number again.
    pty_master_fd = -1;
    fflush(stdout);
    fflush(stderr);
    release_stop_signals();
    if (!stop_requested())
        execl("selector", "selector", "selector.conf", static_cast<char*>(nullptr));
    exit(0);
}

// What X's translation gives for a character typed with Ctrl: letters and
// the like lose bits 5 and 6, unshifted 3 to 7 give ESC to US, 8 DEL, / US.
static unsigned int ctrl_code(unsigned int c, bool shifted) {
    if (c >= 0x40 && c < 0x7F)
        return c & 0x1F;
    if (shifted)
        return c;
    if (c >= '3' && c <= '7')
        return c - '3' + 0x1B;
    if (c == '8')
        return 0x7F;
    if (c == '/')
        return 0x1F;
    return c;
}

unsigned char usb_key_char(const SDL_keysym& keysym) {
    unsigned int c = keysym.unicode;
    if (c < 1 || c > 127)
        c = static_cast<unsigned int>(keysym.sym) & 0xFF;
    // Some SDL builds leave Ctrl out of the Unicode translation.
    if (usb_auto && (keysym.mod & KMOD_CTRL))
        c = ctrl_code(c, (keysym.mod & KMOD_SHIFT) != 0);
    return static_cast<unsigned char>(c);
}

bool (*event_filter)(const SDL_Event& event) = nullptr;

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
        send_arrow(0, !select_held);
        break;
    case SDLK_DOWN:
        send_arrow(4, !select_held);
        break;
    case SDLK_RIGHT:
        send_arrow(6, !select_held);
        break;
    case SDLK_LEFT:
        send_arrow(2, !select_held);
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
        select_held = true;
        break;
    case SDLK_LCTRL:
        set_ctrl(true);
        break;
    case SDLK_RALT:
    case SDLK_LALT:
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
    switch (button) {
    case 0:
        return 15;
    case 2:
        return 12;
    case 4:
        return 14;
    case 6:
        return 13;
    case 12:
        return 2;
    case 13:
        return 6;
    case 14:
        return 4;
    case 15:
        return 0;
    default:
        return button;
    }
}

static void button_down(int button) {
    switch (button) {
    case 0:
    case 2:
    case 4:
    case 6:
        send_arrow(button, select_held);
        break;
    case 8:
        quit_program();
        break;
    case 9:
        select_held = true;
        break;
    case 10:
        if (select_held)
            launch_selector();
        else if (keyboard_usable())
            keyboard->PrevSection();
        break;
    case 11:
        if (select_held)
            lock_toggle();
        else if (keyboard_usable())
            keyboard->NextSection();
        break;
    case 12:
        send_selected_key();
        break;
    case 13:
        append_byte(0x0D);
        break;
    case 14:
        append_byte(0x7F);
        break;
    case 15:
        append_byte(0x20);
        break;
    case 16:
        if (select_held)
            append_byte(0x1B);
        else
            shift_toggle();
        break;
    case 17:
        if (select_held)
            set_alt(!alt_active);
        else
            set_ctrl(!ctrl_active);
        break;
    case 18:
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
    if (event_filter != nullptr && event_filter(event))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        break;
    case SDL_KEYUP: {
        // The event may be repeat_event itself: keep the symbol before clearing.
        const SDL_keysym keysym = event.key.keysym;
        repeat_event.type = SDL_NOEVENT;
        key_up(keysym);
        break;
    }
    case SDL_JOYBUTTONDOWN: {
        int button = event.jbutton.button;
        if (switch_keys)
            button = switched_button(button);
        button_down(button);
        break;
    }
    case SDL_JOYBUTTONUP:
        if (event.jbutton.button == 9)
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
    for (SDL_Event& event : held)
        SDL_PushEvent(&event);
}

static bool next_event(SDL_Event* event) {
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
    while (next_event(&event)) {
        memcpy(&repeat_event, &event, sizeof event);
        repeat_countdown = repeat_delay;
        handle_event(event);
    }
}

void poll_events() {
    dispatch_events();
    if (--repeat_countdown == 0) {
        repeat_countdown = 1;
        handle_event(repeat_event);
    }
}
