// Keys as the pad's roles: a PAD entry "key:NAME" turns that key into the role.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <SDL.h>

#include "config/config.h"
#include "input/event_queue.h"
#include "config/ini_reader.h"
#include "input/input.h"
#include "keys/key_names.h"
#include "input/pad_map.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "settings.h"
#include "test_support.h"

namespace {

class PadKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        pending_output.clear();
        settings.usb_auto = true;
    }
    void TearDown() override {
        pad_map_clear();
        pending_output.clear();
        teardown_display();
    }
    // A file of this text read as at start-up; what it printed.
    std::string read(const std::string& text) {
        dir.write("pad.ini", text);
        IniReader ini;
        EXPECT_EQ(ini.Load(dir.file("pad.ini").c_str()), 0);
        testing::internal::CaptureStdout();
        read_pad_section(ini);
        pad_map_configure(settings.pad_section, settings.pad_entries, false);
        return testing::internal::GetCapturedStdout();
    }
    // One event through the dispatcher; what it queued for the shell.
    std::string sent(SDL_Event event) {
        pending_output.clear();
        EXPECT_EQ(SDL_PushEvent(&event), 0);
        dispatch_events();
        return pending_output;
    }
    TempDir dir;
};

// The role's button an event became, "down 12", "up 9", or what else it is.
std::string mapped(const SDL_Event& event) {
    SDL_Event out[pad_events_max];
    int n = pad_map_event(event, out);
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (out[i].type == SDL_JOYBUTTONDOWN || out[i].type == SDL_JOYBUTTONUP)
            text += std::string(out[i].type == SDL_JOYBUTTONDOWN ? "down " : "up ") +
                    std::to_string(out[i].jbutton.button);
        else if (out[i].type == SDL_KEYDOWN || out[i].type == SDL_KEYUP)
            text += "key " + key_name(out[i].key.keysym.sym);
    }
    return text;
}

TEST_F(PadKeys, KeyNamesReadBack) {
    const struct {
        const char* name;
        int sym;
    } cases[] = {{"space", SDLK_SPACE},
                 {"rctrl", SDLK_RCTRL},
                 {"LCTRL", SDLK_LCTRL},
                 {"left_ctrl", SDLK_LCTRL},
                 {"return", SDLK_RETURN},
                 {"page_up", SDLK_PAGEUP},
                 {"e", SDLK_e},
                 {"f12", SDLK_F12},
                 {"", 0},
                 {"nosuchkey", 0},
                 {"unknown_key", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(key_named(c.name), c.sym) << c.name;
        if (c.sym != 0) {
            EXPECT_EQ(key_named(key_name(c.sym)), c.sym) << c.name;
        }
    }
}

// The section shipped for a handheld whose buttons are keys drives every role
// it names, and those keys no longer type.
TEST_F(PadKeys, ShippedKeySectionDrivesEveryRole) {
    std::ifstream file(std::string(DRAVILUNE_SOURCE_DIR) + "/data/pad-miyoo-mini.ini");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_EQ(read(text.str()), "");
    const struct {
        SDLKey key;
        int button;
    } cases[] = {{SDLK_UP, 0},     {SDLK_DOWN, 4},   {SDLK_LEFT, 2},    {SDLK_RIGHT, 6},
                 {SDLK_SPACE, 12}, {SDLK_LCTRL, 13}, {SDLK_LSHIFT, 14}, {SDLK_LALT, 15},
                 {SDLK_e, 10},     {SDLK_t, 11},     {SDLK_TAB, 16},    {SDLK_BACKSPACE, 17},
                 {SDLK_RCTRL, 9},  {SDLK_RETURN, 8}, {SDLK_ESCAPE, 18}};
    for (const auto& c : cases) {
        EXPECT_EQ(mapped(key_down(c.key)), "down " + std::to_string(c.button)) << c.key;
        EXPECT_EQ(mapped(key_up(c.key)), "up " + std::to_string(c.button)) << c.key;
    }
    // Keys the section leaves alone go on as keys.
    EXPECT_EQ(mapped(key_down(SDLK_q, 'q')), "key q");
}

TEST_F(PadKeys, KeyRolesActAndDoNotType) {
    ASSERT_EQ(read("[PAD]\nb=key:lctrl\ny=key:space\n"), "");
    // b sends a carriage return, y a space: the role's, not the key's.
    EXPECT_EQ(sent(key_down(SDLK_LCTRL)), "\r");
    EXPECT_EQ(sent(key_up(SDLK_LCTRL)), "");
    EXPECT_EQ(sent(key_down(SDLK_SPACE, ' ')), " ");
    EXPECT_EQ(sent(key_up(SDLK_SPACE)), "");
    // Another key types, and the held key's ctrl does not reach it.
    EXPECT_EQ(sent(key_down(SDLK_LCTRL)), "\r");
    SDL_Event out[pad_events_max];
    ASSERT_EQ(pad_map_event(key_down(SDLK_q, 'q', KMOD_LCTRL), out), 1);
    EXPECT_EQ(out[0].key.keysym.mod, KMOD_NONE);
    EXPECT_EQ(sent(key_down(SDLK_q, 'q')), "q");
    EXPECT_EQ(sent(key_up(SDLK_LCTRL)), "");
    ASSERT_EQ(pad_map_event(key_down(SDLK_q, 'q', KMOD_RSHIFT), out), 1);
    EXPECT_EQ(out[0].key.keysym.mod, KMOD_RSHIFT);
}

TEST_F(PadKeys, MalformedKeyLinesAreReported) {
    std::string printed = read("[PAD]\na=key:nosuchkey\nb=key:space\nx=key:space\n");
    EXPECT_NE(printed.find("PAD line \"a=key:nosuchkey\" ignored: no key is called \"nosuchkey\""),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("PAD line \"x=key:space\" ignored: key:space drives b already"),
              std::string::npos)
        << printed;
    EXPECT_EQ(mapped(key_down(SDLK_SPACE)), "down 13");
}

} // namespace
