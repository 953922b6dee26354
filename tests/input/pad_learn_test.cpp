// Learning the pad: each role's press taken, skipped or refused, the section
// that results, the offer that begins it, and SELECT held alone.
#include "input/pad_learn.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "input/pad_map.h"
#include "sdl_events.h"
#include "test_support.h"

namespace {

SDL_Event hat_event(int hat, int value) {
    SDL_Event e = typed_event(SDL_JOYHATMOTION);
    e.jhat.hat = static_cast<Uint8>(hat);
    e.jhat.value = static_cast<Uint8>(value);
    return e;
}

SDL_Event axis_event(int axis, int value) {
    SDL_Event e = typed_event(SDL_JOYAXISMOTION);
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(value);
    return e;
}

using Section = std::vector<std::pair<std::string, std::string>>;

class PadLearn : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display(); // SDL names the keys once its video runs
        pad_map_clear();
        pad_learn_begin(learning, "Other Pad", now);
    }
    void TearDown() override {
        pad_map_clear();
        teardown_display();
    }
    // An event, then a moment for the program to look at the time.
    void at(const SDL_Event& e, Uint32 after_ms = 50) {
        pad_learn_event(learning, e, now);
        now += after_ms;
        pad_learn_tick(learning, now);
    }
    void press(const SDL_Event& down, const SDL_Event& up) {
        at(down);
        at(up);
    }
    void wait(Uint32 ms) {
        for (Uint32 t = 0; t < ms; t += 100) {
            now += 100;
            pad_learn_tick(learning, now);
        }
    }
    std::string asked() const {
        return pad_learn_done(learning) ? "" : pad_learn_order[learning.step];
    }
    Uint32 now = 1000;
    PadLearning learning;
};

TEST_F(PadLearn, EachKindOfInputIsTakenForItsRole) {
    // start, up .. right, a, b, x, y, l, r, select, vol_up, vol_down, click.
    press(button_down(7), button_up(7));                  // start
    press(hat_event(0, SDL_HAT_UP), hat_event(0, 0));     // up
    press(hat_event(0, SDL_HAT_DOWN), hat_event(0, 0));   // down
    press(axis_event(0, -30000), axis_event(0, 0));       // left
    press(axis_event(0, 30000), axis_event(0, 0));        // right
    press(button_down(0), button_up(0));                  // a
    press(button_down(1), button_up(1));                  // b
    press(key_down(SDLK_SPACE, ' '), key_up(SDLK_SPACE)); // x
    press(key_down(SDLK_RCTRL), key_up(SDLK_RCTRL));      // y
    press(button_down(4), button_up(4));                  // l
    press(button_down(5), button_up(5));                  // r
    press(button_down(6), button_up(6));                  // select
    press(button_down(2), button_up(2));                  // vol_up
    press(button_down(3), button_up(3));                  // vol_down
    press(button_down(8), button_up(8));                  // click
    ASSERT_TRUE(pad_learn_done(learning));
    Section expected = {
        {"name", "Other Pad"}, {"start", "7"},      {"up", "hat0up"},  {"down", "hat0down"},
        {"left", "axis0-"},    {"right", "axis0+"}, {"a", "0"},        {"b", "1"},
        {"x", "key:space"},    {"y", "key:rctrl"},  {"l", "4"},        {"r", "5"},
        {"select", "6"},       {"vol_up", "2"},     {"vol_down", "3"}, {"click", "8"}};
    EXPECT_EQ(pad_learn_section(learning), expected);

    // Laid over the pad, the section drives the roles: START's 7 quits as 8.
    pad_map_set(pad_learn_section(learning));
    SDL_Event out[pad_events_max];
    ASSERT_EQ(pad_map_event(button_down(7), out), 1);
    EXPECT_EQ(out[0].jbutton.button, 8);
    ASSERT_EQ(pad_map_event(key_down(SDLK_RCTRL), out), 1);
    EXPECT_EQ(out[0].type, SDL_JOYBUTTONDOWN);
    EXPECT_EQ(out[0].jbutton.button, 15);
}

TEST_F(PadLearn, AnInputTakenAlreadyIsRefused) {
    press(button_down(7), button_up(7)); // start
    press(button_down(3), button_up(3)); // up
    press(button_down(3), button_up(3)); // again, for down
    EXPECT_EQ(asked(), "down");
    EXPECT_NE(learning.note.find("3 is UP already"), std::string::npos) << learning.note;
    // START pressed (not held) is refused the same way.
    press(button_down(7), button_up(7));
    EXPECT_EQ(asked(), "down");
    EXPECT_NE(learning.note.find("7 is START already"), std::string::npos) << learning.note;
    press(button_down(4), button_up(4));
    EXPECT_EQ(asked(), "left");
}

// The release of an input taken at its press is no press for the next role:
// START's short tap at the first role does not come back as "START already",
// and a role's input let go leaves the next role waiting; START tapped at a
// later role is still refused.
TEST_F(PadLearn, TheReleaseOfAnInputTakenIsNoPress) {
    const struct {
        const char* what;
        SDL_Event start_down, start_up, other_down, other_up;
        const char *start, *other;
    } cases[] = {
        {"buttons", button_down(12), button_up(12), button_down(3), button_up(3), "12", "3"},
        {"hat directions", hat_event(0, SDL_HAT_UP), hat_event(0, 0), hat_event(0, SDL_HAT_LEFT),
         hat_event(0, 0), "hat0up", "hat0left"},
        {"axis directions", axis_event(1, 32767), axis_event(1, 0), axis_event(1, -32768),
         axis_event(1, 0), "axis1+", "axis1-"},
        {"keys", key_down(SDLK_RETURN), key_up(SDLK_RETURN), key_down(SDLK_SPACE, ' '),
         key_up(SDLK_SPACE), "key:return", "key:space"},
    };
    for (const auto& c : cases) {
        pad_learn_begin(learning, "Other Pad", now);
        press(c.start_down, c.start_up);
        EXPECT_EQ(asked(), "up") << c.what;
        EXPECT_EQ(learning.note, std::string("START: ") + c.start) << c.what;
        press(c.other_down, c.other_up);
        EXPECT_EQ(asked(), "down") << c.what;
        EXPECT_EQ(learning.note, std::string("UP: ") + c.other) << c.what;
        press(c.start_down, c.start_up);
        EXPECT_EQ(asked(), "down") << c.what;
        EXPECT_EQ(learning.note, std::string(c.start) + " is START already") << c.what;
        Section expected = {{"name", "Other Pad"}, {"start", c.start}, {"up", c.other}};
        EXPECT_EQ(pad_learn_section(learning), expected) << c.what;
    }
}

TEST_F(PadLearn, RolesAreSkippedByStartHeldOrByWaiting) {
    press(button_down(7), button_up(7)); // start
    // START held for a second skips up; held on, another second skips down too.
    at(button_down(7), 0);
    wait(1000);
    EXPECT_EQ(asked(), "down");
    wait(1000);
    EXPECT_EQ(asked(), "left");
    at(button_up(7));
    EXPECT_NE(learning.note.find("skipped"), std::string::npos) << learning.note;
    // Nothing pressed: left is skipped after its wait, not before.
    wait(pad_learn_wait_ms - 200);
    EXPECT_EQ(asked(), "left");
    wait(300);
    EXPECT_EQ(asked(), "right");
    // A stuck axis holds nothing up either.
    at(axis_event(1, 32000));
    EXPECT_EQ(asked(), "a");
    wait(pad_learn_wait_ms);
    EXPECT_EQ(asked(), "b");
    // What was skipped is left out of the section.
    Section expected = {{"name", "Other Pad"}, {"start", "7"}, {"right", "axis1+"}};
    EXPECT_EQ(pad_learn_section(learning), expected);
}

TEST_F(PadLearn, TheOfferBeginsOnlyOnAHold) {
    const struct {
        const char* what;
        std::vector<std::pair<SDL_Event, Uint32>> events; // each and the time after it
        decltype(PadOffer::answer) answer;
    } cases[] = {
        {"a button held for a second", {{button_down(3), 1100}}, PadOffer::accepted},
        {"a key held", {{key_down(SDLK_RETURN), 1100}}, PadOffer::accepted},
        {"a tap", {{button_down(3), 200}, {button_up(3), 100}}, PadOffer::declined},
        {"nothing", {{typed_event(SDL_USEREVENT), pad_learn_offer_ms + 100}}, PadOffer::declined},
    };
    for (const auto& c : cases) {
        PadOffer offer;
        Uint32 t = 5000;
        pad_offer_begin(offer, t);
        for (const auto& e : c.events) {
            pad_offer_event(offer, e.first, t);
            for (Uint32 step = 0; step < e.second; step += 50) {
                t += 50;
                pad_offer_tick(offer, t);
            }
        }
        EXPECT_EQ(offer.answer, c.answer) << c.what;
    }
}

// The offer is made only for a pad whose numbering the configuration does not
// describe, and never again once declined.
TEST(PadOffer, MadeOnlyForAPadNotDescribedNorDeclined) {
    const Section named_other = {{"name", "Other Pad"}, {"a", "1"}};
    const Section unnamed = {{"a", "1"}};
    const Section named_gp2x = {{"Name", pad_original_name}};
    const std::vector<std::string> none, declined = {"First Pad", "Other Pad"};
    const struct {
        const char* what;
        std::string pad;
        bool section;
        const Section& entries;
        const std::vector<std::string>& declined;
        bool offered;
    } cases[] = {
        {"no pad", "", false, unnamed, none, false},
        {"the GP2X's own pad without a section", pad_original_name, false, unnamed, none, false},
        {"another pad without a section", "Other Pad", false, unnamed, none, true},
        {"the pad the section names", "Other Pad", true, named_other, none, false},
        {"a pad the section does not name", "Third Pad", true, named_other, none, true},
        {"the GP2X's pad under another's section", pad_original_name, true, named_other, none,
         true},
        {"the GP2X's pad named by the section", pad_original_name, true, named_gp2x, none, false},
        {"a section without a name: this pad's", "Third Pad", true, unnamed, none, false},
        {"declined before, without a section", "Other Pad", false, unnamed, declined, false},
        {"declined before, another's section", "First Pad", true, named_other, declined, false},
        {"a name declined differs in case", "other pad", false, unnamed, declined, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pad_offer_wanted(c.pad, c.section, c.entries, c.declined), c.offered) << c.what;
}

TEST(PadLearnChord, SelectHeldAloneAsksForTheLearning) {
    Uint32 t = 100000;
    SDL_Event select = button_down(9), release = button_up(9), other = button_down(4);
    pad_learn_chord(&select, t);
    EXPECT_FALSE(pad_learn_chord(nullptr, t + pad_learn_chord_ms - 10));
    EXPECT_TRUE(pad_learn_chord(nullptr, t + pad_learn_chord_ms));
    EXPECT_FALSE(pad_learn_chord(nullptr, t + pad_learn_chord_ms + 10)); // once a hold
    pad_learn_chord(&release, t + 5000);
    // With another button, or let go, no learning.
    pad_learn_chord(&select, t + 6000);
    pad_learn_chord(&other, t + 6100);
    EXPECT_FALSE(pad_learn_chord(nullptr, t + 6000 + pad_learn_chord_ms * 2));
    pad_learn_chord(&select, t + 20000);
    pad_learn_chord(&release, t + 20100);
    EXPECT_FALSE(pad_learn_chord(nullptr, t + 20000 + pad_learn_chord_ms * 2));
    // Right Ctrl, a pad of keys' SELECT before it is learned, as well.
    SDL_Event rctrl = key_down(SDLK_RCTRL);
    pad_learn_chord(&rctrl, t + 30000);
    EXPECT_TRUE(pad_learn_chord(nullptr, t + 30000 + pad_learn_chord_ms));
}

TEST_F(PadLearn, NothingPressedAtAllEndsIt) {
    wait(pad_learn_wait_ms + 100);
    EXPECT_TRUE(pad_learn_done(learning));
    EXPECT_EQ(pad_learn_section(learning), (Section{{"name", "Other Pad"}}));
    EXPECT_TRUE(learning.taken.empty());
}

} // namespace
