// The learning's screen run on the events SDL delivers: what it leaves the
// dispatcher once it ends.
#include "input/pad_learn_screen.h"

#include <gtest/gtest.h>

#include <string>

#include <SDL.h>

#include "input/event_queue.h"
#include "keys/keymap.h"
#include "keys/modifiers.h"
#include "input/pad_learn.h"
#include "input/pad_map.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "test_support.h"

namespace {

void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// SELECT held alone begins the learning later on; the learning takes every
// event until it ends, SELECT's release among them, and the SELECT layer
// must not stay held after it: the learned pad's up then moves the
// keyboard's selection and sends no cursor key.
TEST(PadLearnScreen, TheSelectThatBeganItIsLetGo) {
    const struct {
        const char* what;
        SDL_Event press, release;
    } cases[] = {
        {"the pad's SELECT", button_down(pad_select), button_up(pad_select)},
        {"Right Ctrl, SELECT of a pad of keys", key_down(SDLK_RCTRL), key_up(SDLK_RCTRL)},
    };
    for (const auto& c : cases) {
        setup_display();
        pad_map_clear();
        set_select(false);
        TempDir dir;
        dir.write("dravilune.ini", "[GENERAL]\n");

        push(c.press);
        dispatch_events();
        ASSERT_TRUE(select_held) << c.what;
        // Let go while the learning runs, then a button of another pad's for each role.
        push(c.release);
        const int first = 20;
        for (int i = 0; i < pad_learn_steps; ++i) {
            push(button_down(first + i));
            push(button_up(first + i));
        }
        pad_learn_run(dir.file("dravilune.ini"), "Other Pad");
        EXPECT_FALSE(select_held) << c.what;

        const int learned_up = first + 1; // pad_learn_order: start, then up
        pending_output.clear();
        push(button_down(learned_up));
        push(button_up(learned_up));
        dispatch_events();
        EXPECT_EQ(pending_output, "") << c.what;

        set_select(false);
        pad_map_clear();
        teardown_display();
    }
}

} // namespace
