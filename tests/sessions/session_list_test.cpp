// The sessions' list worked from the pad through the dispatcher: its chord
// opens it, the directions and A choose, B makes a new one, X closes one
// (asking first while a job holds its foreground), a touch chooses; the keys'
// jumps and steps; with one session the chord is Start's as before.
#include "sessions/session_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

#include <SDL.h>

#include "console/console.h"
#include "input/input.h"
#include "screen/terminal.h"
#include "sessions/sessions.h"
#include "settings.h"
#include "shell/pty.h"
#include "test_support.h"

namespace {

void press(int role) {
    pad_role_pressed(role);
    pad_role_released(role);
}

void chord() {
    set_ctrl(true);
    press(pad_start);
}

class SessionListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        start_program("/bin/cat");
        console_start(100);
        settings.sessions = 3;
        ShellDescription description;
        // An interactive shell: what it runs takes the terminal's foreground.
        description.program = {"/bin/sh", "-i"};
        sessions.reset(new Sessions(3, description, 100, 0));
        session_list_attach(sessions.get());
    }
    void TearDown() override {
        session_list_attach(nullptr);
        sessions.reset();
        settings.sessions = 1;
        set_ctrl(false);
        if (Shell::shown().pid() > 0 && !Shell::shown().ended())
            kill(Shell::shown().pid(), SIGKILL);
        console_stop();
        pending_output.clear();
        teardown_display();
        signal(SIGCHLD, SIG_DFL);
    }
    std::unique_ptr<Sessions> sessions;
};

TEST_F(SessionListTest, ThePadOpensTheListChoosesMakesAndCloses) {
    chord();
    ASSERT_TRUE(session_list_open());
    EXPECT_FALSE(ctrl_active) << "the chord's ctrl stays engaged";
    // Its first line: the number, the shown mark, the name.
    EXPECT_EQ(text_in_row(0, 0, 3, default_bg, default_fg), " 1>");
    // Nothing reaches the shell while it is open.
    press(pad_b);
    EXPECT_FALSE(session_list_open());
    // B made the first free slot's session and showed it.
    EXPECT_EQ(sessions->shown(), 1);
    EXPECT_EQ(pending_output, "");

    chord();
    press(pad_up);
    press(pad_a);
    EXPECT_EQ(sessions->shown(), 0);
    EXPECT_FALSE(session_list_open());

    // The second session runs a job in its foreground: X asks, X again closes.
    sessions->shell(1).send("sleep 30\r", 9);
    ASSERT_TRUE(within_seconds(5, [&] {
        sessions->shell(1).write_pending();
        return sessions->shell(1).foreground_busy();
    }));
    chord();
    press(pad_down);
    press(pad_x);
    EXPECT_TRUE(sessions->in_use(1));
    EXPECT_EQ(text_in_row(1, 4, 6, default_bg, default_fg), "close?");
    press(pad_x);
    EXPECT_FALSE(sessions->in_use(1));
    EXPECT_TRUE(session_list_open());
    // Start closes the list, the session shown as it was.
    press(pad_start);
    EXPECT_FALSE(session_list_open());
    EXPECT_EQ(sessions->shown(), 0);
}

TEST_F(SessionListTest, ATouchOnALineShowsItsSession) {
    chord();
    ASSERT_TRUE(session_list_open());
    EXPECT_TRUE(session_list_touch(10, 2 * cell_height + 1));
    EXPECT_FALSE(session_list_open());
    EXPECT_EQ(sessions->shown(), 2);
    EXPECT_FALSE(session_list_touch(10, 1));
}

TEST_F(SessionListTest, TheKeysJumpAndStep) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_3;
    set_ctrl(true);
    set_alt(true);
    handle_event(e);
    EXPECT_EQ(sessions->shown(), 2);
    e.key.keysym.sym = SDLK_RIGHT;
    handle_event(e);
    EXPECT_EQ(sessions->shown(), 0);
    e.key.keysym.sym = SDLK_LEFT;
    handle_event(e);
    EXPECT_EQ(sessions->shown(), 2);
    set_alt(false);
    EXPECT_EQ(pending_output, "");
}

TEST_F(SessionListTest, WithOneSessionTheChordIsStartsAndTheKeysAreTyped) {
    settings.sessions = 1;
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_2;
    e.key.keysym.unicode = '2';
    set_ctrl(true);
    set_alt(true);
    handle_event(e);
    set_alt(false);
    set_ctrl(false);
    EXPECT_EQ(sessions->shown(), 0);
    EXPECT_EQ(pending_output, "\0332");
}

} // namespace
