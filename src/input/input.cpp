// The dispatcher: each event to its action or to the bytes for the shell.
#include "input.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "display_rotate.h"
#include "emulation.h"
#include "pty.h"
#include "repeat.h"
#include "screenshot.h"
#include "settings.h"
#include "stop_signals.h"
#include "terminal.h"
#include "text_area.h"
#include "touch.h"
#include "vornakeyboard.h"
#include "vornasection.h"

static bool keyboard_usable() {
    return settings.vkeyboard_enabled && keyboard != nullptr;
}

void send_selected_key() {
    Modifiers engaged = engaged_modifiers();
    if (keyboard_usable())
        pty_send(osk_key_bytes(*keyboard, engaged));
    // A one-shot shift or ctrl is released.
    if (engaged.shift)
        shift_off_unless_locked();
    else if (engaged.ctrl)
        set_ctrl(false);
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

void take_screenshot() {
    std::string name = make_screenshot_name("vorna") + ".bmp";
    bool saved = save_screenshot(name.c_str());
    std::string message = (saved ? "Saved screenshot " : "Unable to save screenshot ") + name;
    terminal_write(message.data(), static_cast<int>(message.size()));
    send_char('\n');
}

void send_char(char ch) {
    char byte = static_cast<char>(typed_byte(static_cast<unsigned char>(ch), key_context()));
    pty_send(&byte, 1);
}

void send_arrow_sequence(int direction) {
    if (const char* sequence = arrow_sequence(direction))
        pty_send(sequence);
}

void move_selection(int direction) {
    if (!keyboard_usable())
        return;
    VornaSection* section = keyboard->Current();
    if (section == nullptr)
        return;
    switch (direction) {
    case pad_up:
        section->MoveUp();
        break;
    case pad_left:
        section->MoveLeft();
        break;
    case pad_down:
        section->MoveDown();
        break;
    case pad_right:
        section->MoveRight();
        break;
    default:
        break;
    }
}

void send_arrow(int direction, bool as_sequence) {
    if (as_sequence)
        send_arrow_sequence(direction);
    else
        move_selection(direction);
}

static void key_down(const SDL_keysym& keysym) {
    std::string bytes = usb_key_bytes(keysym, key_context());
    if (!bytes.empty()) {
        pty_send(bytes);
        return;
    }
    int direction = arrow_direction(keysym.sym);
    if (direction >= 0) {
        // Right Ctrl held: the arrows move the selection.
        move_selection(direction);
        return;
    }
    switch (keysym.sym) {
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

// What the emulation asked of the display.
static void carry_out(DisplayRequest request) {
    if (request == DisplayRequest::switch_font)
        switch_font();
    else if (request == DisplayRequest::switch_keyboard)
        switch_keyboard();
}

// The emulation's answer, carried out; true when it took the event.
static bool offered(EventOutcome outcome) {
    // Held, a switch would go back and forth: it is not repeated.
    if (!outcome.repeatable)
        end_repeat();
    carry_out(outcome.request);
    return outcome.taken;
}

void pad_role_pressed(int role) {
    if (terminal_emulation.pad != nullptr && offered(terminal_emulation.pad(role, key_context())))
        return;
    std::string bytes = pad_button_bytes(role, key_context());
    if (!bytes.empty()) {
        pty_send(bytes);
        return;
    }
    switch (role) {
    case pad_up:
    case pad_left:
    case pad_down:
    case pad_right:
        move_selection(role);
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
    case pad_vol_up:
        shift_toggle();
        break;
    case pad_vol_down:
        if (select_held)
            set_alt(!alt_active);
        else
            set_ctrl(!ctrl_active);
        break;
    case pad_click:
        take_screenshot();
        break;
    default:
        break;
    }
}

void pad_role_released(int role) {
    if (role == pad_select)
        select_held = false;
}

void handle_event(const SDL_Event& event) {
    if (touch_event(event, touch_clock_ms())) {
        // A gesture is not repeated.
        end_repeat();
        return;
    }
    if (terminal_emulation.event != nullptr &&
        offered(terminal_emulation.event(event, key_context())))
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        break;
    case SDL_KEYUP: {
        // The event may be repeat_event itself: keep the symbol before clearing.
        const SDL_keysym keysym = event.key.keysym;
        end_repeat();
        key_up(keysym);
        break;
    }
    case SDL_JOYBUTTONDOWN:
        // On a turned picture the directions turn with it, unless the pad stays as its case has it.
        pad_role_pressed(
            pad_direction_turned(pad_button_pressed(event.jbutton.button, settings.switch_keys),
                                 settings.rotate_pad ? display_rotation() : 0));
        break;
    case SDL_JOYBUTTONUP:
        // The raw button, as it always was: Select is not exchanged.
        pad_role_released(event.jbutton.button);
        break;
    case SDL_QUIT:
        quit_program();
        break;
    default:
        break;
    }
}
