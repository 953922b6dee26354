// Selecting and pasting in the console emulation: gestures become a selection
// shown in reverse video and copied; the copy goes back as the shell's input.
#include "console/console_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/clipboard.h"
#include "config/config.h"
#include "console/console.h"
#include "input/input.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"

namespace {

// RGB565 values of the default foreground and background. The text the fixture writes sets no
// colours, so a cell whose background is white can only be a reversed one.
const int white = 0xffff, black = 0;

// Puts the same three lines on rows 0-2 before each test, with an empty clipboard and an empty
// pending_output, so a test can compare both with exact strings. The words differ, so a wrong row
// or column shows up as wrong text in the copy.
class ConsoleSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        pending_output.clear();
        clipboard_set("");
        console_start(1000);
        // Rows 0-2, distinct words to take.
        feed("alpha beta\r\ngamma delta\r\nepsilon /usr/lib/x.so");
        // Cleared again after the feed, so what the tests find here comes from their own gestures
        // and keys alone.
        pending_output.clear();
    }
    void TearDown() override {
        console_stop();
        // The modifiers are globals that outlive the console. A test that presses SELECT or a
        // shift without letting go would otherwise change what the next test's keys mean.
        shift_active = ctrl_active = select_held = false;
        pending_output.clear();
        teardown_display();
    }
};

// The pixel in the middle of a cell of the 6x10 font.
int px(int col) {
    // The middle keeps a point clear of the cell's borders: column 6 gives 39, inside the cell's
    // pixels 36 to 41.
    return col * 6 + 3;
}
int py(int row) {
    // Row 2 gives 25, inside the row's pixels 20 to 29.
    return row * 10 + 5;
}

// The cells of rows 0-2 as '#' where they show reversed (white paper), '.' elsewhere.
std::string reversed_cells(int cols = 24) {
    // The default of 24 columns takes in the longest line, the 21 characters of "epsilon
    // /usr/lib/x.so", and three blanks after it. Those blanks show whether a selection that goes
    // on to the next line is highlighted past the end of the text.
    std::string out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < cols; ++col)
            out += console_cell(row, col).bg == white ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Builds a left-button press or release, or a motion. The state argument is the mask of held
// buttons and goes into motion events only; for a press or a release it is ignored.
SDL_Event mouse(Uint8 type, int x, int y, Uint8 state = 0) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.type = type;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        e.motion.state = state;
    } else {
        e.button.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
    }
    return e;
}

// The unicode argument is the character SDL would have translated the key to, 0 for keys such as
// Insert that have none. The event's own modifier field stays zero, so Shift and Ctrl come from
// shift_active and ctrl_active.
SDL_Event key(SDLKey sym, Uint16 unicode = 0) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    return e;
}

SDL_Event pad(int button) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.type = SDL_JOYBUTTONDOWN;
    e.jbutton.button = static_cast<Uint8>(button);
    return e;
}

// Ten milliseconds past the threshold, so the 'u' step at this time finds the finger held long
// enough before any 'm' step moves it.
const long long hold_ms = touch_hold_ms + 10;

// Both ends of a selection are included, and the order of the drag does not matter. In the second
// case the hold is at row 1, column 3 and the drag ends at row 0, column 8, so the copy runs from
// "ta" to "gamm". The highlight of a line that continues reaches the right edge, while the copy
// leaves out the blanks after the text.
TEST_F(ConsoleSelectionTest, GesturesWithoutMouseReports) {
    // A step is a kind, a pixel and a time in milliseconds: 'p' presses, 'm' moves, 'u' lets time
    // pass and 'r' releases. The last two carry no position, hence their zeros.
    const struct {
        const char* what;
        std::vector<TouchStep> steps;
        const char* copied;
        const char* reversed;
    } cases[] = {
        {"a hold, then a drag across rows: whole lines between",
         {{'p', px(6), py(0), 0},
          {'u', 0, 0, hold_ms},
          {'m', px(4), py(1), hold_ms + 20},
          {'m', px(2), py(2), hold_ms + 40},
          {'r', 0, 0, hold_ms + 60}},
         "beta\ngamma delta\neps",
         "......##################\n"
         "########################\n"
         "###.....................\n"},
        {"a drag back up from where the hold began",
         {{'p', px(3), py(1), 0},
          {'u', 0, 0, hold_ms},
          {'m', px(8), py(0), hold_ms + 20},
          {'r', 0, 0, hold_ms + 40}},
         "ta\ngamm",
         "........################\n"
         "####....................\n"
         "........................\n"},
        {"a hold alone: one cell",
         {{'p', px(0), py(2), 0}, {'u', 0, 0, hold_ms}, {'r', 0, 0, hold_ms + 100}},
         "e",
         "........................\n"
         "........................\n"
         "#.......................\n"},
        {"a double tap: the word",
         {{'p', px(8), py(1), 0}, {'r', 0, 0, 80}, {'p', px(8) + 1, py(1), 250}, {'r', 0, 0, 330}},
         "delta",
         "........................\n"
         "......#####.............\n"
         "........................\n"},
        {"a double tap on a path: the whole path",
         {{'p', px(12), py(2), 0}, {'r', 0, 0, 80}, {'p', px(12), py(2), 250}, {'r', 0, 0, 330}},
         "/usr/lib/x.so",
         "........................\n"
         "........................\n"
         "........#############...\n"},
        {"two taps too far apart in time: no word",
         {{'p', px(8), py(1), 0},
          {'r', 0, 0, 80},
          {'p', px(8), py(1), 80 + touch_double_tap_ms + 1},
          {'r', 0, 0, 80 + touch_double_tap_ms + 60}},
         "",
         "........................\n"
         "........................\n"
         "........................\n"},
        {"a drag before the hold time pages, selects nothing",
         {{'p', px(8), py(1), 0}, {'m', px(8), py(4), 50}, {'r', 0, 0, 100}},
         "",
         "........................\n"
         "........................\n"
         "........................\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard_set("");
        // The cases share one console, so the highlight of the case before has to go first;
        // otherwise a case that selects nothing would still find reversed cells.
        touch_steps({{'p', px(30), py(10), 0}, {'r', 0, 0, 50}}); // a tap: no highlight
        touch_steps(c.steps);
        EXPECT_EQ(clipboard_text(), c.copied);
        EXPECT_EQ(reversed_cells(), c.reversed);
        // The program has not asked for mouse reports, so none of these gestures may reach the
        // shell as input.
        EXPECT_EQ(pending_output, "");
        // Far more lines than can be held, which puts the view at the live screen whatever a
        // paging gesture did to it.
        console_scroll(-1000);
    }
}

// The highlight and the clipboard have separate lives: a tap, a key or output over the selected
// cells ends the first, and the copy stays.
TEST_F(ConsoleSelectionTest, ATapAKeyOrOutputOverItTakesTheHighlightNotTheCopy) {
    const std::vector<TouchStep> word = {
        {'p', px(1), py(0), 0}, {'r', 0, 0, 50}, {'p', px(1), py(0), 200}, {'r', 0, 0, 250}};
    const std::string none = "........................\n"
                             "........................\n"
                             "........................\n";
    touch_steps(word);
    ASSERT_NE(reversed_cells(), none);
    touch_steps({{'p', px(20), py(8), 1000}, {'r', 0, 0, 1050}});
    EXPECT_EQ(reversed_cells(), none) << "a tap elsewhere";
    EXPECT_EQ(clipboard_text(), "alpha");

    touch_steps(word);
    handle_event(key(SDLK_x, 'x'));
    EXPECT_EQ(reversed_cells(), none) << "a key";
    // The key that removes the highlight is still sent; it is not used up by doing so.
    EXPECT_EQ(pending_output, "x");

    touch_steps(word);
    // The cursor stands after the text of row 2, so this only moves it to row 3, while the
    // selection is on row 0.
    feed("\r\n"); // output below the selection leaves it
    EXPECT_NE(reversed_cells(), none);
    // Writes z into row 0, column 0, the first cell of the selected word. The copy below still
    // reads "alpha" and not "zlpha", so it does not follow the screen.
    feed("\033[1;1Hz"); // over it takes it away
    EXPECT_EQ(reversed_cells(), none) << "output over it";
    EXPECT_EQ(clipboard_text(), "alpha");
}

TEST_F(ConsoleSelectionTest, WithMouseReportsTouchReportsAndShiftDragSelects) {
    feed("\033[?1000h");
    pending_output.clear();
    touch_steps({{'p', px(6), py(0), 0}, {'u', 0, 0, hold_ms}, {'r', 0, 0, hold_ms + 50}});
    // In the report each value has an offset: '"' is 32 + 2 for the right button, the apostrophe
    // is 33 + 6 for the column and '!' is 33 + 0 for the row. The '#' is 32 + 3, a release.
    EXPECT_EQ(pending_output, "\033[M\"'!\033[M#'!") << "a hold is a right click";
    EXPECT_EQ(clipboard_text(), "");
    pending_output.clear();
    // The desktop's Shift + drag: the shift the dispatcher has engaged.
    handle_event(key_down(SDLK_LSHIFT));
    handle_event(mouse(SDL_MOUSEBUTTONDOWN, px(6), py(0)));
    handle_event(mouse(SDL_MOUSEMOTION, px(4), py(1), SDL_BUTTON(SDL_BUTTON_LEFT)));
    handle_event(mouse(SDL_MOUSEBUTTONUP, px(4), py(1)));
    handle_event(key_up(SDLK_LSHIFT));
    EXPECT_EQ(pending_output, "") << "nothing reported";
    EXPECT_EQ(clipboard_text(), "beta\ngamma");
    EXPECT_EQ(reversed_cells(), "......##################\n"
                                "#####...................\n"
                                "........................\n");
}

// The shift the drag selects with is the dispatcher's, wherever it was
// engaged: the pad's button 16 engages it as the Shift key does.
TEST_F(ConsoleSelectionTest, AShiftFromThePadSelectsWhileTheProgramTakesTheMouse) {
    feed("\033[?1000h");
    pending_output.clear();
    handle_event(button_down(pad_vol_up));
    handle_event(mouse(SDL_MOUSEBUTTONDOWN, px(6), py(0)));
    handle_event(mouse(SDL_MOUSEMOTION, px(4), py(1), SDL_BUTTON(SDL_BUTTON_LEFT)));
    handle_event(mouse(SDL_MOUSEBUTTONUP, px(4), py(1)));
    EXPECT_EQ(pending_output, "") << "nothing reported";
    EXPECT_EQ(clipboard_text(), "beta\ngamma");
    handle_event(button_down(pad_vol_up));
    handle_event(mouse(SDL_MOUSEBUTTONDOWN, px(6), py(0)));
    handle_event(mouse(SDL_MOUSEBUTTONUP, px(6), py(0)));
    EXPECT_EQ(pending_output, "\033[M '!\033[M#'!") << "shift off: the click is reported";
}

TEST_F(ConsoleSelectionTest, AWordOfTheScrollback) {
    // The three lines of the fixture and these 30 make 33. The screen shows 21, so 12 are held,
    // and scrolling by 12 brings the oldest to view row 0.
    for (int i = 0; i < 30; ++i)
        feed("\r\nline " + std::to_string(i));
    console_scroll(12);
    ASSERT_EQ(console_view_offset(), 12);
    // View row 0 shows the oldest held line, "alpha beta".
    touch_steps(
        {{'p', px(7), py(0), 0}, {'r', 0, 0, 50}, {'p', px(7), py(0), 200}, {'r', 0, 0, 250}});
    EXPECT_EQ(clipboard_text(), "beta");
    EXPECT_EQ(console_cell(0, 6).bg, white);
    // Column 5 is the blank between the two words, so the selection starts exactly at the word.
    EXPECT_EQ(console_cell(0, 5).bg, black);
    EXPECT_EQ(console_view_offset(), 12) << "selecting leaves the view where it is";
    // The pad alone pastes it: SELECT + START.
    handle_event(pad(pad_select));
    handle_event(pad(pad_start));
    // No release of SELECT is sent, so the flag is put back by hand.
    select_held = false;
    EXPECT_EQ(pending_output, "beta");
    EXPECT_EQ(console_view_offset(), 0) << "a paste returns to the live screen";
    pending_output.clear();
    console_scroll(12);
    // Dragging across the held lines and into the screen's.
    touch_steps({{'p', px(0), py(20), 1000},
                 {'u', 0, 0, 1000 + hold_ms},
                 {'m', px(2), py(20), 1000 + hold_ms + 20},
                 {'r', 0, 0, 1000 + hold_ms + 40}});
    EXPECT_EQ(clipboard_text(), "lin");
}

// Runs every case through every way of pasting. A line end, whether "\n" or "\r\n", is sent as one
// carriage return, the byte the Return key gives, and bracketed mode puts its markers around the
// converted text.
TEST_F(ConsoleSelectionTest, PasteByKeysAndPad) {
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        bool shift, ctrl;
    } ways[] = {
        {"Shift+Insert", {key(SDLK_INSERT)}, true, false},
        {"Ctrl+Shift+V", {key(SDLK_v, 'V')}, true, true},
        {"SELECT + START on the pad", {pad(pad_select), pad(pad_start)}, false, false},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        const struct {
            const char* what;
            std::string mode;
            std::string copy;
            std::string bytes;
        } cases[] = {
            {"plain", "", "ls -l", "ls -l"},
            {"line ends", "", "a\nb\r\nc\n", "a\rb\rc\r"},
            {"bracketed", "\033[?2004h", "one\ntwo", "\033[200~one\rtwo\033[201~"},
            {"bracketed off again", "\033[?2004h\033[?2004l", "x", "x"},
            {"nothing copied", "", "", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A fresh console per case, so a bracketed mode set by one case cannot reach the next.
            console_start(100);
            feed(c.mode);
            clipboard_set(c.copy);
            pending_output.clear();
            // The modifiers are set directly instead of by key events, so the events listed are
            // the only ones that could send bytes.
            shift_active = w.shift;
            ctrl_active = w.ctrl;
            for (const SDL_Event& e : w.events)
                handle_event(e);
            shift_active = ctrl_active = select_held = false;
            EXPECT_EQ(pending_output, c.bytes);
        }
    }
}

// A program can set the clipboard through OSC 52 but cannot read it through the same door. Both
// terminators are covered, BEL in the first sequence and ESC backslash in the last.
TEST_F(ConsoleSelectionTest, PasteAfterOsc52AndItsReadRequest) {
    // "hello" set by a program, a read request ignored, and pasted.
    feed("\033]52;c;aGVsbG8=\a");
    EXPECT_EQ(clipboard_text(), "hello");
    pending_output.clear();
    feed("\033]52;c;?\a");
    EXPECT_EQ(pending_output, "") << "a read is never answered";
    EXPECT_EQ(clipboard_text(), "hello");
    // Split over reads as a pseudo-terminal may give it.
    feed("\033]52;c;d29y");
    feed("bGQ=\033\\");
    EXPECT_EQ(clipboard_text(), "world");
    shift_active = true;
    handle_event(key(SDLK_INSERT));
    shift_active = false;
    EXPECT_EQ(pending_output, "world");
}

} // namespace

namespace {

// Both title sequences, OSC 2 and OSC 0, reach the window's caption behind a fixed prefix. The
// escaped bytes are UTF-8: an em dash in the prefix and a Cyrillic letter in the second title.
TEST_F(ConsoleSelectionTest, TheProgramsTitleIsTheWindowsCaption) {
    char* caption = nullptr;
    feed("\033]2;build log\a");
    SDL_WM_GetCaption(&caption, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "dravilune \xe2\x80\x94 build log");
    feed("\033]0;\xd0\x96 two\033\\");
    // Asked for again because the title has changed since, and the pointer from the first call
    // need not point to the new text.
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_STREQ(caption, "dravilune \xe2\x80\x94 \xd0\x96 two");
}

} // namespace
