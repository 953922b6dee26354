// The PAD section: joystick buttons, hats and axes as the original's buttons.
#include "input/pad_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "config/config.h"
#include "config/ini_reader.h"
#include "input/input.h"
#include "sdl_events.h"
#include "settings.h"
#include "test_support.h"

namespace {

// Feeds made-up joystick events through pad_map_event and compares what comes out, as short text,
// with the expected role buttons. The mapping is set in one of two ways: pad_map_set takes name
// and value pairs directly, while the fixture's read goes through an ini text, so reports about
// bad lines and the log setting are exercised too. The map is shared program state that remembers
// which hat and axis directions are held, so the events of a sequence must run in order, and the
// fixture clears the map after each test.
SDL_Event button(bool down, int number) {
    return down ? button_down(number) : button_up(number);
}

// What the dispatcher gets for one event: "down 12; up 7; ".
std::string mapped(const SDL_Event& event) {
    // One event can become several: a hat rolling from up to up-right releases 0 and presses 7.
    // The array needs room for pad_events_max, and n tells how many entries were filled; with n at
    // 0 the text stays empty, which is how the tests see a swallowed event.
    SDL_Event out[pad_events_max];
    int n = pad_map_event(event, out);
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (out[i].type == SDL_JOYBUTTONDOWN || out[i].type == SDL_JOYBUTTONUP) {
            bool down = out[i].type == SDL_JOYBUTTONDOWN;
            // SDL states press or release twice, in the type and in jbutton.state; a mapped event
            // must agree in both, since a consumer may read either.
            EXPECT_EQ(out[i].jbutton.state, down ? SDL_PRESSED : SDL_RELEASED);
            text += (down ? "down " : "up ") + std::to_string(out[i].jbutton.button) + "; ";
        } else {
            // An event that is no joystick button, such as a hat motion passed through unmapped,
            // shows up as its type number, so it can't be mistaken for a role.
            text += "type " + std::to_string(out[i].type) + "; ";
        }
    }
    return text;
}

class PadMap : public ::testing::Test {
  protected:
    // The map and pad_log outlive the fixture object; left set, they would change or print events
    // in the next test.
    void TearDown() override {
        pad_map_clear();
        pad_log = false;
    }
    // A file with this text read and its PAD section taken, as at start-up; what it printed.
    std::string read(const std::string& text) {
        dir.write("pad.ini", text);
        IniReader ini;
        EXPECT_EQ(ini.Load(dir.file("pad.ini").c_str()), 0);
        // The capture spans both calls, so a message from either is returned. It must end before a
        // test starts its own, as googletest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        read_pad_section(ini);
        pad_map_configure(settings.pad_section, settings.pad_entries, settings.pad_log);
        return testing::internal::GetCapturedStdout();
    }
    TempDir dir;
};

TEST_F(PadMap, RolesAreTheOriginalsButtons) {
    // Ties the order of pad_roles to the button constants. The eight directions run
    // counterclockwise from up.
    const int buttons[pad_role_count] = {
        pad_up,       pad_up_left, pad_left,   pad_down_left, pad_down, pad_down_right, pad_right,
        pad_up_right, pad_start,   pad_select, pad_l,         pad_r,    pad_a,          pad_b,
        pad_x,        pad_y,       pad_vol_up, pad_vol_down,  pad_click};
    for (int i = 0; i < pad_role_count; ++i)
        EXPECT_EQ(pad_roles[i].button, buttons[i]) << pad_roles[i].name;
}

TEST_F(PadMap, MappingsPressAndReleaseTheRoles) {
    // An empty expected text means the event must produce nothing.
    struct Step {
        SDL_Event event;
        const char* expected;
    };
    // SDL's hat values are bits, so up | right is one diagonal position, not two events.
    const int up = SDL_HAT_UP, right = SDL_HAT_RIGHT, down = SDL_HAT_DOWN, left = SDL_HAT_LEFT;
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<Step> steps;
    } cases[] = {
        {"a button moved",
         {{"a", "3"}},
         {{button(true, 3), "down 12; "},
          {button(false, 3), "up 12; "},
          {button(true, 12), ""},        // a no longer there
          {button(true, 0), "down 0; "}, // up left out: its own number
          {button(true, 25), ""}}},
        {"two exchanged, a number taken from a role left out",
         {{"a", "0"}, {"up", "12"}, {"start", "13"}},
         {{button(true, 0), "down 12; "},
          {button(true, 12), "down 0; "},
          {button(true, 13), "down 8; "}, // b left out, but 13 is start's now
          {button(true, 8), ""}}},
        {"a hat, round with its diagonals",
         {{"up", "hat0up"}, {"down", "hat0down"}, {"left", "hat0left"}, {"right", "hat0right"}},
         {{hat_event(0, up), "down 0; "},
          {hat_event(0, up | right), "up 0; down 7; "},
          {hat_event(0, right), "up 7; down 6; "},
          {hat_event(0, down | right), "up 6; down 5; "},
          {hat_event(0, down), "up 5; down 4; "},
          {hat_event(0, down | left), "up 4; down 3; "},
          {hat_event(0, left), "up 3; down 2; "},
          {hat_event(0, up | left), "up 2; down 1; "},
          {hat_event(0, 0), "up 1; "},
          {hat_event(1, up), ""},
          {hat_event(0, up | left), "down 1; "},
          {hat_event(0, down | right), "up 1; down 5; "},
          {button(true, 4), ""}, // down is the hat's now
          {button(true, 13), "down 13; "}}},
        {"two axes, past and inside the dead zone",
         {{"left", "axis0-"}, {"right", "axis0+"}, {"up", "axis1-"}, {"down", "axis1+"}},
         {{axis_event(1, -pad_dead_zone), "down 0; "},
          {axis_event(1, -pad_dead_zone + 1), "up 0; "},
          {axis_event(1, -100), ""},
          {axis_event(1, 32767), "down 4; "},
          {axis_event(0, -32768), "up 4; down 3; "},
          {axis_event(1, 0), "up 3; down 2; "},
          {axis_event(0, pad_dead_zone - 1), "up 2; "},
          {axis_event(0, 20000), "down 6; "},
          {axis_event(0, -20000), "up 6; down 2; "},
          {axis_event(2, 30000), ""}}},
        {"other roles on a hat and an axis, HAT and AXIS in capitals",
         {{"select", "HAT0left"}, {"A", "Axis2+"}},
         {{hat_event(0, left | up), "down 9; "},
          {hat_event(0, 0), "up 9; "},
          {axis_event(2, 30000), "down 12; "},
          {axis_event(2, -30000), "up 12; "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting a map also forgets what was held: the two-axes case ends with left pressed, yet
        // the next case's first event gives "down 9; " with no "up 2; " before it.
        pad_map_set(c.entries);
        // Steps depend on those before them. Hats and axes report a position, so the release comes
        // from the remembered direction: with axis 1 at 32767 holding down (4), axis 0 at -32768
        // makes down-left, giving "up 4; down 3; ". The dead zone's edge counts as pressed, and
        // one step inside it releases.
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(mapped(c.steps[i].event), c.steps[i].expected) << "step " << i;
    }
}

TEST_F(PadMap, MalformedLinesAreReportedAndIgnored) {
    // Order matters: the rejected hat0north doesn't use up the role, so the next line can still
    // give up; after that, up=5 and down=hat0up clash with it. Spaces aren't trimmed around the
    // equals sign, hence the failures of "y= 3" and "r =2".
    std::string said = read("[PAD]\n"
                            "strat=3\n"
                            "up=hat0north\n"
                            "up=hat0up\n"
                            "up=5\n"
                            "down=hat0up\n"
                            "a=256\n"
                            "b=-1\n"
                            "x=axis1\n"
                            "y= 3\n"
                            "r =2\n"
                            "l=3\n");
    // Ends with a newline, so each use below closes its report line.
    const std::string value_expected = "a button number from 0 to 255, hatN with up, down, left or "
                                       "right, or axisN with - or + is expected\n";
    EXPECT_EQ(said, "PAD line \"strat=3\" ignored: no role of the pad is called \"strat\"\n"
                    "PAD line \"up=hat0north\" ignored: " +
                        value_expected +
                        "PAD line \"up=5\" ignored: up is given already\n"
                        "PAD line \"down=hat0up\" ignored: hat0up drives up already\n"
                        "PAD line \"a=256\" ignored: " +
                        value_expected + "PAD line \"b=-1\" ignored: " + value_expected +
                        "PAD line \"x=axis1\" ignored: " + value_expected +
                        "PAD line \"y= 3\" ignored: " + value_expected +
                        "PAD line \"r =2\" ignored: no role of the pad is called \"r \"\n");
    // Bad lines don't discard the section; the good ones, hat0up and l=3, still apply.
    EXPECT_TRUE(pad_map_active());
    EXPECT_EQ(mapped(hat_event(0, SDL_HAT_UP)), "down 0; ");
    EXPECT_EQ(mapped(button(true, 3)), "down 10; ");
    // The refused up=5 leaves button 5 with its own number, as the refused a=256 leaves 12 to a.
    EXPECT_EQ(mapped(button(true, 5)), "down 5; ");
    EXPECT_EQ(mapped(button(true, 12)), "down 12; ");
}

TEST_F(PadMap, NoSectionLeavesEveryEventAsItIs) {
    // PADS is not taken for PAD, so its a=3 has no effect.
    EXPECT_EQ(read("[GENERAL]\nswitch_keys=true\n[PADS]\na=3\n"), "");
    EXPECT_FALSE(pad_map_active());
    SDL_Event key;
    // Zeroed because the whole union is compared below, including bytes a key event doesn't use.
    memset(&key, 0, sizeof key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    for (const SDL_Event& e : {button(true, 3), button(false, 30), hat_event(0, SDL_HAT_UP),
                               axis_event(1, -30000), key}) {
        SDL_Event out[pad_events_max];
        ASSERT_EQ(pad_map_event(e, out), 1);
        // Compares every byte, so a changed field fails even if the type is still right.
        EXPECT_EQ(memcmp(&out[0], &e, sizeof e), 0) << "type " << int(e.type);
    }
    // An empty section: the buttons as they are, hats and axes drive nothing.
    EXPECT_EQ(read("[PAD]\n"), "");
    // An empty section still switches mapping on, which is why the hat event below vanishes
    // instead of passing through.
    EXPECT_TRUE(pad_map_active());
    EXPECT_EQ(mapped(button(true, 12)), "down 12; ");
    EXPECT_EQ(mapped(hat_event(0, SDL_HAT_UP)), "");
}

TEST_F(PadMap, PadLogPrintsEachEventAsItsKey) {
    // The switch sits in GENERAL, yet the same reading picks it up along with the section.
    EXPECT_EQ(read("[GENERAL]\npad_log=true\n[PAD]\na=3\nup=hat0up\n"), "");
    EXPECT_TRUE(pad_log);
    struct {
        SDL_Event event;
        const char* printed;
    } steps[] = {
        {button(true, 3), "pad: 3 pressed (a)\n"},
        {button(false, 3), "pad: 3 released (a)\n"},
        {button(true, 12), "pad: 12 pressed (no role)\n"},
        {hat_event(0, SDL_HAT_UP | SDL_HAT_RIGHT),
         "pad: hat0up pressed (up)\npad: hat0right pressed (no role)\n"},
        {hat_event(0, SDL_HAT_RIGHT), "pad: hat0up released (up)\n"},
        {axis_event(1, -20000), "pad: axis1- pressed (no role)\n"},
        {axis_event(1, -20001), ""},
        {axis_event(1, 20000), "pad: axis1- released (no role)\npad: axis1+ pressed (no role)\n"},
        {axis_event(1, 100), "pad: axis1+ released (no role)\n"},
    };
    // Logging follows changes, not events: -20001 after -20000 prints nothing, and a swing to
    // 20000 prints a release, then a press. Inputs without a role are printed too, and a diagonal
    // hat is logged as its two directions.
    for (const auto& s : steps) {
        testing::internal::CaptureStdout();
        SDL_Event out[pad_events_max];
        // The count is ignored, as the printed text is what is checked here.
        pad_map_event(s.event, out);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed);
    }
    // Without the section a button's role is its own number; without the key nothing is printed.
    read("[GENERAL]\npad_log=true\n");
    testing::internal::CaptureStdout();
    mapped(button(true, 12));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pad: 12 pressed (a)\n");
    // The value 1 doesn't turn the log on, and this reading also turns off the one set before.
    read("[GENERAL]\npad_log=1\n");
    testing::internal::CaptureStdout();
    mapped(button(true, 12));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
