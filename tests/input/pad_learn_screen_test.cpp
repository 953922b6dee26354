// The learning's screen run on the events SDL delivers: what it leaves the
// dispatcher once it ends.
#include "input/pad_learn_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <SDL.h>

#include "config/config.h"
#include "config/ini_reader.h"
#include "input/event_queue.h"
#include "keys/keymap.h"
#include "keys/modifiers.h"
#include "input/pad_learn.h"
#include "input/pad_map.h"
#include "settings.h"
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

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A tap during the offer declines it, and only that: the pad's name is kept
// in the configuration file, every other byte of it as it was and the file
// before in FILE.bak, and read back the pad is not offered again. A second
// pad declined joins the first. A request to quit answers nothing.
TEST(PadLearnScreen, ADeclinedOfferIsRememberedForThePad) {
    setup_display();
    pad_map_clear();
    TempDir dir;
    const std::string before = "[GENERAL]\r\npad_learn=offer\r\n; mine\r\n[KEYS]\r\nk=v\r\n";
    dir.write("dravilune.ini", before);
    const std::string path = dir.file("dravilune.ini");
    auto read_back = [&]() {
        IniReader ini;
        EXPECT_EQ(ini.Load(path.c_str()), 0);
        read_pad_section(ini);
    };

    push(typed_event(SDL_QUIT));
    EXPECT_FALSE(pad_offer_run(path, "Other Pad", {}));
    EXPECT_EQ(read_file(path), before);
    SDL_Event quit;
    while (take_event(&quit)) {
    }

    read_back();
    ASSERT_TRUE(pad_offer_wanted("Other Pad", settings.pad_section, settings.pad_entries,
                                 settings.pad_declined));
    push(button_down(3));
    push(button_up(3));
    EXPECT_FALSE(pad_offer_run(path, "Other Pad", settings.pad_declined));
    const std::string once = before + "[PAD_OFFER]\r\ndeclined=Other Pad\r\n";
    EXPECT_EQ(read_file(path), once);
    EXPECT_EQ(read_file(path + ".bak"), before);
    read_back();
    EXPECT_FALSE(pad_offer_wanted("Other Pad", settings.pad_section, settings.pad_entries,
                                  settings.pad_declined));

    // Another pad, declined by a tap of a key: both kept, neither offered.
    push(key_down(SDLK_RETURN, '\r'));
    push(key_up(SDLK_RETURN));
    EXPECT_FALSE(pad_offer_run(path, "Second Pad", settings.pad_declined));
    EXPECT_EQ(read_file(path), once + "declined=Second Pad\r\n");
    EXPECT_EQ(read_file(path + ".bak"), once);
    read_back();
    for (const char* pad : {"Other Pad", "Second Pad"})
        EXPECT_FALSE(pad_offer_wanted(pad, settings.pad_section, settings.pad_entries,
                                      settings.pad_declined))
            << pad;
    EXPECT_TRUE(pad_offer_wanted("Third Pad", settings.pad_section, settings.pad_entries,
                                 settings.pad_declined));
    // Each tap was the offer's, its release too: nothing is left for the dispatcher.
    SDL_Event left;
    EXPECT_FALSE(take_event(&left));

    settings.pad_declined.clear();
    pad_map_clear();
    teardown_display();
}

} // namespace
