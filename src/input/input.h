// The dispatcher: every SDL event translated once, by the translator the
// emulation in use chooses, and the decision carried out; the sending of keys
// under the modifiers.
#pragma once

#include "keys/keymap.h"
#include "keys/modifiers.h"
#include "keys/pad.h"

union SDL_Event;

// Acts on one event; a key release, a gesture and a switch of the display end
// the auto-repeat.
void handle_event(const SDL_Event& event);
// The pad's entry: a role pressed or released, whatever raw event made it.
void pad_role_pressed(int role);
void pad_role_released(int role);

// What the dispatcher hands the sessions while several are kept: their keys'
// decisions, and first look at each event and pad role while their list is
// open (true: taken, nothing else sees it).
struct SessionControl {
    void (*carry_out)(void* user, const KeyDecision& decision);
    bool (*takes_event)(void* user, const SDL_Event& event);
    bool (*takes_role)(void* user, int role, bool pressed);
    void* user;
};
// The sessions' from now on; null: none (their decisions do nothing).
void set_session_control(const SessionControl* control);

void send_selected_key();
void quit_program();
void launch_selector();
// Saves the screen, reports it on the terminal and sends a line feed.
void take_screenshot();

// The byte a typed character sends under the modifiers, to the shell.
void send_char(char c);
void send_arrow_sequence(int direction);
// Moves the on-screen keyboard's selection, when the keyboard is usable.
void move_selection(int direction);
// One of the two, as as_sequence says.
void send_arrow(int direction, bool as_sequence);
