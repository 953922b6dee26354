// Touch gestures against a recording target: what a sequence of presses,
// moves and releases asks of the terminal, with and without mouse reports.
#include "input/touch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "input/input.h"
#include "sdl_events.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

// The answer mouse_reports gives. Tests flip it to choose which outcome of a gesture they look at:
// button events for the program, or scrolling of the view.
bool reports_on = false;
// Log of what the target was asked to do, in call order and compared as one string, so an extra,
// missing or swapped call fails. It outlives a test and must be cleared before another sequence is
// played.
std::string acted;

bool mouse_reports(void*) {
    return reports_on;
}

void mouse_button(void*, int button, bool pressed, int row, int col) {
    acted += (pressed ? "down " : "up ") + std::to_string(button) + " " + std::to_string(row) +
             "," + std::to_string(col) + "; ";
}

void scroll_view(void*, int lines) {
    acted += "scroll " + std::to_string(lines) + "; ";
}

// The initialiser goes by position, so the functions must stay in the order of TouchTarget's
// members. Its address is handed to touch_set_target, and static storage keeps that address valid
// through every test.
const TouchTarget recorder = {mouse_reports, mouse_button, scroll_view};

// One step of a touch: p press, m move, r release, u the loop's hold check.
struct Step {
    char kind;
    // Pixels, passed on for p and m. The r and u steps leave them unused, so the table gives 0, 0
    // there.
    int x, y;
    // Time on the gesture's own clock, not the wait since the step before.
    long long ms;
};

struct Gesture {
    const char* name;
    std::vector<Step> steps;
    // The whole log expected when the program takes mouse reports, then the one when it does not.
    // An empty string means that nothing may be asked of the target.
    const char* with_reports;
    const char* without;
};

void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.kind) {
        case 'p':
            touch_press(s.x, s.y, s.ms);
            break;
        case 'm':
            touch_move(s.x, s.y, s.ms);
            break;
        case 'r':
            touch_release(s.ms);
            break;
        // Takes u, and any other letter too, so a mistyped kind runs as a hold check.
        default:
            touch_update(s.ms);
            break;
        }
    }
}

class TouchTest : public ::testing::Test {
  protected:
    // The log and the reports flag are globals, so they are put back here; otherwise a test would
    // start with what the one before it left.
    void SetUp() override {
        setup_display();
        touch_set_target(&recorder);
        acted.clear();
        reports_on = false;
    }
    void TearDown() override {
        touch_set_target(nullptr);
        teardown_display();
    }
};

// Pixel (30, 50) is the cell in row 5, column 5 of the 6x10 font.
const Gesture gestures[] = {
    {"tap", {{'p', 30, 50, 0}, {'r', 0, 0, 120}}, "down 1 5,5; up 1 5,5; ", ""},
    {"tap that wobbles within the slop",
     {{'p', 30, 50, 0}, {'m', 34, 46, 40}, {'m', 27, 53, 80}, {'r', 0, 0, 150}},
     "down 1 5,5; up 1 5,5; ",
     ""},
    {"tap at its last moment",
     {{'p', 30, 50, 0}, {'r', 0, 0, touch_tap_ms}},
     "down 1 5,5; up 1 5,5; ",
     ""},
    {"press released too late for a tap",
     {{'p', 30, 50, 0}, {'r', 0, 0, touch_tap_ms + 1}},
     "",
     ""},
    {"hold",
     {{'p', 30, 50, 0},
      {'u', 0, 0, touch_hold_ms - 1},
      {'u', 0, 0, touch_hold_ms},
      {'u', 0, 0, 900},
      {'r', 0, 0, 1000}},
     "down 3 5,5; up 3 5,5; ",
     ""},
    {"a move within the slop fires the hold late",
     {{'p', 30, 50, 0}, {'m', 32, 52, touch_hold_ms + 50}, {'r', 0, 0, 700}},
     "down 3 5,5; up 3 5,5; ",
     ""},
    {"drag down two rows, the view follows the finger back",
     {{'p', 30, 50, 0}, {'m', 30, 56, 10}, {'m', 30, 60, 20}, {'m', 30, 75, 30}, {'r', 0, 0, 40}},
     "down 4 5,5; down 4 5,5; ",
     "scroll 1; scroll 1; "},
    {"fast drag up three rows in one move",
     {{'p', 30, 150, 0}, {'m', 30, 118, 10}, {'r', 0, 0, 20}},
     "down 5 15,5; down 5 15,5; down 5 15,5; ",
     "scroll -3; "},
    {"down and back up again",
     {{'p', 30, 50, 0}, {'m', 30, 80, 10}, {'m', 30, 60, 20}, {'r', 0, 0, 30}},
     "down 4 5,5; down 4 5,5; down 4 5,5; down 5 5,5; "
     "down 5 5,5; ",
     "scroll 3; scroll -2; "},
    {"a sideways drag is neither a tap nor a scroll",
     {{'p', 30, 50, 0}, {'m', 120, 53, 50}, {'r', 0, 0, 100}},
     "",
     ""},
    {"a drag is no hold",
     {{'p', 30, 50, 0}, {'m', 30, 70, 10}, {'u', 0, 0, 2000}, {'r', 0, 0, 2100}},
     "down 4 5,5; down 4 5,5; ",
     "scroll 2; "},
    {"release without a press", {{'r', 0, 0, 0}, {'u', 0, 0, 5000}}, "", ""},
    {"a second press while down only moves",
     {{'p', 30, 50, 0}, {'p', 30, 50, 90}, {'r', 0, 0, 180}},
     "down 1 5,5; up 1 5,5; ",
     ""},
    {"press left of the screen, then into the text",
     {{'p', -5, 50, 0}, {'m', 30, 150, 10}, {'r', 0, 0, 20}},
     "",
     ""},
    {"press below the screen", {{'p', 30, 240, 0}, {'r', 0, 0, 20}}, "", ""},
    {"press right of the screen", {{'p', 320, 20, 0}, {'u', 0, 0, 900}, {'r', 0, 0, 950}}, "", ""},
    {"the two pixel columns right of the last cell click it",
     {{'p', 319, 0, 0}, {'r', 0, 0, 10}},
     "down 1 0,52; up 1 0,52; ",
     ""},
    {"a drag beyond the top edge stops counting there",
     {{'p', 30, 35, 0}, {'m', 30, -30, 10}, {'m', 30, -3941, 20}, {'r', 0, 0, 30}},
     "down 5 3,5; down 5 3,5; down 5 3,5; ",
     "scroll -3; "},
    {"and beyond the bottom edge",
     {{'p', 30, 200, 0}, {'m', 30, 252, 10}, {'r', 0, 0, 20}},
     "down 4 20,5; down 4 20,5; down 4 20,5; ",
     "scroll 3; "},
};

// Rows of a drag count from the press, and a move asks for the difference to what was already
// sent. Pressed at y 50 and moved to 80, then 60, the totals are 3 and 1, so the view scrolls 3,
// then -2. With reports this becomes three presses of button 4 and two of button 5, all in the
// cell of the press. Past an edge the count stops: from y 35 to -30 gives 3 rows, not 6.
TEST_F(TouchTest, GesturesInTheTextArea) {
    for (const Gesture& g : gestures) {
        for (bool reports : {true, false}) {
            SCOPED_TRACE(std::string(g.name) + (reports ? ", mouse reports" : ", no reports"));
            reports_on = reports;
            acted.clear();
            play(g.steps);
            EXPECT_EQ(acted, reports ? g.with_reports : g.without);
            // Keeps the runs apart as well: with a touch still down, the press of the next gesture
            // would count as a move.
            EXPECT_FALSE(touch_down());
        }
    }
}

// Cells are 4x6 here, so pixel (30, 50) is row 50 / 6 = 8, column 30 / 4 = 7. The drag covers 7
// and then 13 pixels, which makes one row and then a second; ten-pixel rows would give none and
// then one.
TEST_F(TouchTest, TheSmallFontHasSmallerCells) {
    setup_display(2, true);
    reports_on = true;
    play({{'p', 30, 50, 0}, {'r', 0, 0, 100}});
    EXPECT_EQ(acted, "down 1 8,7; up 1 8,7; ");
    reports_on = false;
    acted.clear();
    play({{'p', 30, 50, 0}, {'m', 30, 57, 10}, {'m', 30, 63, 20}, {'r', 0, 0, 30}});
    EXPECT_EQ(acted, "scroll 1; scroll 1; ");
}

// The last report shows a limit: y 225 would be row 22, but with the keyboard shown the text ends
// at row 20, and the report names that row.
TEST_F(TouchTest, TheWheelScrollsThreeLinesOrSendsOneReportPerNotch) {
    touch_wheel(1, 30, 50);
    touch_wheel(-2, 30, 50);
    EXPECT_EQ(acted, "scroll 3; scroll -6; ");
    reports_on = true;
    acted.clear();
    touch_wheel(1, 30, 50);
    touch_wheel(-1, 30, 225);
    EXPECT_EQ(acted, "down 4 5,5; down 5 20,5; ");
}

// Motion events carry a mask of the held buttons, not a button number, hence the SDL_BUTTON macro.
const Uint8 left_held = SDL_BUTTON(SDL_BUTTON_LEFT);

// In "motion without the button", the unpressed motion acts as the missing release. Its own
// position is ignored, so the touch still ends as a tap in cell 5,5, and the later motion with the
// button held finds no touch to move. The right button gives button 3 at once, without waiting for
// a hold, and the release of a wheel button adds nothing.
TEST_F(TouchTest, ThePointerIsTheStylus) {
    struct {
        const char* name;
        std::vector<SDL_Event> events;
        const char* with_reports;
        const char* without;
    } cases[] = {
        {"click",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 50)},
         "down 1 5,5; up 1 5,5; ",
         ""},
        {"drag with the button held",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50),
          mouse_event(SDL_MOUSEMOTION, 0, 30, 72, left_held),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 72)},
         "down 4 5,5; down 4 5,5; ",
         "scroll 2; "},
        {"motion without the button ends the touch",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50),
          mouse_event(SDL_MOUSEMOTION, 0, 30, 90),
          mouse_event(SDL_MOUSEMOTION, 0, 30, 150, left_held)},
         "down 1 5,5; up 1 5,5; ",
         ""},
        {"held beyond the top edge",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 35),
          mouse_event(SDL_MOUSEMOTION, 0, 30, -30, left_held),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, -30)},
         "down 5 3,5; down 5 3,5; down 5 3,5; ",
         "scroll -3; "},
        {"wheel",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP, 30, 50),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP, 30, 50),
          mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN, 30, 50),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELDOWN, 30, 50)},
         "down 4 5,5; down 5 5,5; ",
         "scroll 3; scroll -3; "},
        {"right button",
         {mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 50),
          mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 30, 50)},
         "down 3 5,5; up 3 5,5; ",
         ""},
        {"release without a press, motion unpressed",
         {mouse_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 50),
          mouse_event(SDL_MOUSEMOTION, 0, 90, 90),
          mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 30, 50)},
         "",
         ""},
    };
    for (const auto& c : cases) {
        for (bool reports : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (reports ? ", mouse reports" : ", no reports"));
            reports_on = reports;
            acted.clear();
            // The same time goes with each event, so a click has lasted 0 ms and counts as a tap.
            // The result must be true even for events that ask nothing of the target, such as a
            // middle press.
            for (const SDL_Event& e : c.events)
                EXPECT_TRUE(touch_event(e, 10));
            EXPECT_EQ(acted, reports ? c.with_reports : c.without);
            EXPECT_FALSE(touch_down());
        }
    }
    // Other events are not the pointer's.
    EXPECT_FALSE(touch_event(typed_event(SDL_KEYDOWN), 0));
}

// A sample holds only the state of the stylus, so the change from the sample before decides: up to
// down is a press, down again a move, down to up a release. From y 50 to 70 and 90 the drag totals
// 2 and then 4 rows, hence two scrolls of 2.
TEST_F(TouchTest, SamplesTurnIntoPressMoveAndRelease) {
    reports_on = false;
    touch_sample(false, 0, 0, 0);
    EXPECT_FALSE(touch_down());
    touch_sample(true, 30, 50, 0);
    EXPECT_TRUE(touch_down());
    touch_sample(true, 30, 70, 20);
    touch_sample(true, 30, 90, 40);
    touch_sample(false, 30, 90, 60);
    EXPECT_FALSE(touch_down());
    EXPECT_EQ(acted, "scroll 2; scroll 2; ");
}

// Without a target (the built-in interpreter) nothing is taken and nothing is down.
TEST_F(TouchTest, WithoutATargetThereAreNoGestures) {
    touch_set_target(nullptr);
    // With reports off a tap leaves no log anyway, so they are on to make the empty log mean
    // something.
    reports_on = true;
    EXPECT_FALSE(touch_gestures_on());
    EXPECT_FALSE(touch_event(mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50), 0));
    touch_press(30, 50, 0);
    touch_sample(true, 30, 50, 0);
    EXPECT_FALSE(touch_down());
    touch_release(50);
    touch_wheel(1, 30, 50);
    EXPECT_EQ(acted, "");
}

// The same table serving another instance (another console shown) starts
// with no gesture begun: a tap begun on one is no click on the other.
TEST_F(TouchTest, AnotherInstanceBehindTheTargetForgetsTheGestureBegun) {
    reports_on = true;
    int first = 0, second = 0;
    TerminalEmulation serving = terminal_emulation;
    serving.user = &first;
    install_emulation(serving);
    touch_press(30, 50, 0);
    serving.user = &second;
    install_emulation(serving);
    EXPECT_FALSE(touch_down());
    touch_release(50);
    EXPECT_EQ(acted, "");
    serving.user = nullptr;
    install_emulation(serving);
}

// The keyboard rows keep selecting keys, the stylus dragged across them too;
// hidden, the text area reaches down to them.
class TouchKeys : public TouchTest {
  protected:
    void SetUp() override {
        TouchTest::SetUp();
        section = build_grid_keyboard(keys);
    }
    // The keyboard is a global that the next test builds anew, so it is deleted and set to null
    // here, together with the button globals. The keys belong to the fixture and go later, when
    // the fixture itself is destroyed.
    void TearDown() override {
        delete keyboard;
        keyboard = nullptr;
        shift_button = ctrl_button = alt_button = nullptr;
        TouchTest::TearDown();
    }
    VornaSection* section = nullptr;
    std::vector<std::unique_ptr<VornaKey>> keys;
};

// The press is at column 42 / 6 = 7, row 224 / 10 = 22. The move to (54, 234) is two columns right
// and one row down, and the selection goes from 1,2 to 2,4. Where a touch begins decides who owns
// it until the release, so even 2000 ms over the text make no hold.
TEST_F(TouchKeys, TouchesInTheKeyboardRowsSelectKeys) {
    for (bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "mouse reports" : "no reports");
        reports_on = reports;
        // Drops the key the first pass left selected; otherwise the second would start out from
        // 2,4.
        keyboard->UnSelectSection(1);
        // Text column 7, row 22: slot 1, grid (1, 2).
        touch_press(42, 224, 0);
        EXPECT_EQ(keyboard->Get_Val(), "1,2");
        touch_move(54, 234, 30);
        EXPECT_EQ(keyboard->Get_Val(), "2,4");
        // Dragged up into the text area: the keyboard's touch still, and ignored there.
        touch_move(54, 100, 60);
        touch_update(2000);
        touch_release(2100);
        EXPECT_EQ(keyboard->Get_Val(), "2,4");
        EXPECT_EQ(acted, "");
    }
}

TEST_F(TouchKeys, HiddenKeyboardLeavesTheRowsToTheText) {
    // Only the geometry changes: the keyboard object still exists, so the empty value below shows
    // that the touch passed it by.
    set_geometry(1, false);
    reports_on = true;
    keyboard->UnSelectSection(1);
    touch_press(42, 224, 0);
    touch_release(50);
    EXPECT_EQ(keyboard->Get_Val(), "");
    EXPECT_EQ(acted, "down 1 22,7; up 1 22,7; ");
}

} // namespace
