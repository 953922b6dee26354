// The dispatcher: each event translated once, by the translator of the mode,
// and the decision carried out.
#include "input/input.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "emulation/emulation.h"
#include "shell/pty.h"
#include "input/repeat.h"
#include "ui/panel_screen.h"
#include "ui/screenshot.h"
#include "shell/stop_signals.h"
#include "screen/terminal.h"
#include "ui/text_area.h"
#include "input/touch.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

static const SessionControl* session_control = nullptr;

void set_session_control(const SessionControl* control) {
    session_control = control;
}

static bool keyboard_usable() {
    return keyboard_shown() && keyboard != nullptr;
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

// The translator of the mode: the emulation's, else the built-in one.
static const KeyTranslator& translator() {
    return terminal_emulation.event != nullptr ? *terminal_emulation.event : builtin_translator;
}

// Carries out a decision, but for what the emulation's translator has carried
// out already (its view, the paging, the paste, the cursor keys).
static void carry_out(const KeyDecision& decision) {
    // Held, a paste or a switch would go again and again: it is not repeated.
    if (!decision_repeats(decision.action))
        end_repeat();
    switch (decision.action) {
    case KeyAction::send:
        pty_send(decision.bytes);
        break;
    case KeyAction::move_selection:
        move_selection(decision.direction);
        break;
    case KeyAction::send_selected:
        send_selected_key();
        break;
    case KeyAction::shift_on:
        shift_on();
        break;
    case KeyAction::shift_off:
        shift_off_unless_locked();
        break;
    case KeyAction::shift_toggle:
        shift_toggle();
        break;
    case KeyAction::lock_toggle:
        lock_toggle();
        break;
    case KeyAction::ctrl_on:
    case KeyAction::ctrl_off:
        set_ctrl(decision.action == KeyAction::ctrl_on);
        break;
    case KeyAction::ctrl_toggle:
        set_ctrl(!ctrl_active);
        break;
    case KeyAction::alt_toggle:
        set_alt(!alt_active);
        break;
    case KeyAction::alt_off:
        set_alt(false);
        break;
    case KeyAction::select_on:
    case KeyAction::select_off:
        set_select(decision.action == KeyAction::select_on);
        break;
    case KeyAction::prev_section:
        if (keyboard_usable())
            keyboard->PrevSection();
        break;
    case KeyAction::next_section:
        if (keyboard_usable())
            keyboard->NextSection();
        break;
    case KeyAction::quit:
        quit_program();
        break;
    case KeyAction::launch_selector:
        launch_selector();
        break;
    case KeyAction::screenshot:
        take_screenshot();
        break;
    case KeyAction::switch_font:
        switch_font();
        break;
    case KeyAction::switch_keyboard:
        switch_keyboard();
        break;
    case KeyAction::font_larger:
        step_font_size(1);
        break;
    case KeyAction::font_smaller:
        step_font_size(-1);
        break;
    case KeyAction::session_jump:
    case KeyAction::session_step:
    case KeyAction::session_list:
        if (session_control != nullptr)
            session_control->carry_out(session_control->user, decision);
        break;
    default:
        // Nothing, or the emulation's own (paging, paste, cursor keys), done.
        break;
    }
}

// The sessions' list, while open, takes the pad's roles.
static bool sessions_take_role(int role, bool pressed) {
    return session_control != nullptr &&
           session_control->takes_role(session_control->user, role, pressed);
}

// A pad role's decision carried out; the ctrl engaged for the sessions' chord
// goes with it, as after a key it sent.
static void carry_out_pad(const KeyDecision& decision) {
    carry_out(decision);
    if (decision.action == KeyAction::session_list)
        set_ctrl(false);
}

void pad_role_pressed(int role) {
    if (!sessions_take_role(role, true))
        carry_out_pad(translator().pad_press(role, key_context()));
}

void pad_role_released(int role) {
    if (!sessions_take_role(role, false))
        carry_out(pad_release_decision(role));
}

void handle_event(const SDL_Event& event) {
    // What every translation of this event reads, taken once.
    const KeyContext context = key_context();
    if (session_control != nullptr && session_control->takes_event(session_control->user, event)) {
        end_repeat();
        return;
    }
    if (touch_event(event, touch_clock_ms(), context.engaged)) {
        // A gesture is not repeated.
        end_repeat();
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
        carry_out(translator().key_press(event.key.keysym, context));
        break;
    case SDL_KEYUP: {
        // The event may be repeat_event itself: keep the symbol before clearing.
        const SDLKey sym = event.key.keysym.sym;
        end_repeat();
        carry_out(key_release_decision(sym));
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        // A button becomes its role here alone, pressed or released.
        const int role = pad_role(event.jbutton.button, context.switch_keys, context.pad_turn);
        if (sessions_take_role(role, event.type == SDL_JOYBUTTONDOWN))
            break;
        if (event.type == SDL_JOYBUTTONDOWN)
            carry_out_pad(translator().pad_press(role, context));
        else
            carry_out(pad_release_decision(role));
        break;
    }
    case SDL_QUIT:
        quit_program();
        break;
    default:
        break;
    }
}
