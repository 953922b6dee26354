#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "emulation/emulation.h"
#include "interp/gathering.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

// What the display shows: every push copies its box of the screen.
std::vector<Uint16> shown;

// Stands in for SDL_UpdateRect through display_push. It writes straight into shown, which must
// have its full size before the first push.
void SDLCALL show_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    if (surface != screen_surface)
        return;
    // SDL takes four zeros to mean the whole surface, so the model has to do the same.
    if (x == 0 && y == 0 && w == 0 && h == 0)
        w = static_cast<Uint32>(surface->w), h = static_cast<Uint32>(surface->h);
    for (Uint32 r = 0; r < h; ++r)
        for (Uint32 c = 0; c < w; ++c)
            shown[(y + r) * screen_width + x + c] = pixel_at(surface, x + c, y + r);
}

// A picture with a different colour in every pixel of a row, so that a cell
// composed from the wrong layer or at the wrong time shows.
void install_pattern() {
    // Colours repeat after 31 columns and 7 rows, which matches neither the 6-pixel width nor the
    // 10-pixel height of a cell, so background copied from a neighbouring cell does not match by
    // chance.
    SDL_Surface* picture = install_background(0);
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x)
            pixel_row(picture, y)[x] = static_cast<Uint16>(0x0841 * (x % 31) + 0x20 * (y % 7));
}

struct Step {
    std::string bytes;
    bool blink; // the main loop's blink after the piece
};

// The display after each step, the drawing shown as the main loop shows it
// once no more output waits.
std::vector<std::vector<Uint16>> run(const std::vector<Step>& steps, int frame_ms) {
    // The order matters: shown is sized before pushes are sent to it, and the first picture is
    // composed before interpreter_start sets the frame, so both runs begin alike.
    setup_display();
    install_pattern();
    shown.assign(screen_width * screen_height, 0);
    display_push = show_push;
    show_background();
    compose_rect(0, 0, screen_width, text_height);
    interpreter_start(frame_ms);
    std::vector<std::vector<Uint16>> seen;
    bool cursor_shown = false;
    for (const Step& step : steps) {
        feed(step.bytes);
        // Draws and erases in turn, starting with a draw. The count goes on across steps without a
        // blink.
        if (step.blink) {
            if (cursor_shown)
                erase_cursor();
            else
                draw_cursor();
            cursor_shown = !cursor_shown;
        }
        // Says that no output waits, so held changes must come out now and the copy below is
        // complete for this step.
        terminal_show(false);
        seen.push_back(shown);
    }
    // Gathering is switched off and the real push restored before the display goes, as both are
    // global and later tests use them.
    interpreter_start(0);
    display_push = SDL_UpdateRect;
    teardown_display();
    return seen;
}

// The first pixel where two pictures differ, in words.
std::string first_difference(const std::vector<Uint16>& a, const std::vector<Uint16>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "(" + std::to_string(i % screen_width) + "," + std::to_string(i / screen_width) +
                   ") " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
    return "none";
}

void expect_same_pictures(const std::vector<Step>& steps, const std::string& name) {
    std::vector<std::vector<Uint16>> each = run(steps, 0);
    std::vector<std::vector<Uint16>> gathered = run(steps, 16);
    ASSERT_EQ(each.size(), gathered.size());
    // Compares with == inside EXPECT_TRUE, so a failure names one pixel instead of printing whole
    // pictures. In the message the gathered value comes first.
    for (size_t i = 0; i < each.size(); ++i)
        EXPECT_TRUE(each[i] == gathered[i]) << name << ", after step " << i << ": first difference "
                                            << first_difference(gathered[i], each[i]);
}

// A std::string rather than a literal, so that + can join sequences and text.
const std::string E = "\033[";

TEST(Gathering, ShowsWhatEveryPushAtOnceShows) {
    // 130 characters fill two rows of 53 and 24 cells of a third. The pattern repeats after 90, so
    // the rows differ and a misplaced one is noticed.
    std::string long_line;
    for (int i = 0; i < 130; ++i)
        long_line += static_cast<char>('!' + i % 90);
    struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"text and a blink", {{"hello", true}, {" world", true}, {"\r\n$ ", true}}},
        {"lines that scroll and wrap",
         {{std::string(30, 'x') + "\r\n", false},
          {long_line + "\r\n" + long_line, false},
          {E + "24;1H" + "bottom\n\n\nthree more", true}}},
        {"scrolls of one row and of many, then drawing above the last row",
         {{E + "21;1H" + "one\r\ntwo\r\n" + E + "41m" + "red\n" + E + "5B" + "five", false},
          {"\r\nsix" + E + "3;4H" + "up here" + "\r\n\n" + E + "21;1H" + "\n\nlow", true},
          {E + "0m" + E + "100B" + "after all" + "\r\n" + E + "L" + "inserted", false},
          {"\n\n\n" + E + "20;1H" + E + "3P" + "\n\n" + E + "J", false}}},
        {"the underline covered by an erase after a move",
         {{"abcdef" + E + "3D" + E + "K", false}, {"", true}, {"", true}, {"x", false}}},
        {"erasing, inserting and deleting in colour",
         {{E + "41m" + E + "5;10H" + "red" + E + "J", false},
          {E + "7m" + "rev" + E + "0m" + E + "1;1H" + E + "3@" + "ins", true},
          {E + "2P" + E + "L" + "new line" + E + "K", false}}},
        {"a sequence cut between pieces, tabs, backspace and DEL",
         {{"\tA\tB" + std::string("\033"), false},
          {"[2;", false},
          {"7Hc\b\bd\x7f", true},
          {"\0337" + E + "10;40H" + "far" + "\0338" + "back", false}}},
    };
    for (const auto& c : cases)
        expect_same_pictures(c.steps, c.name);
}

TEST(Gathering, ShowsWhatEveryPushAtOnceShowsForAMixedStream) {
    const std::vector<std::string> pieces = {"word ",     "longer words of text ",
                                             "\r\n",      "\n",
                                             "\b",        "\x7f",
                                             "\t",        E + "K",
                                             E + "J",     E + "0J",
                                             E + "7;20H", E + "3@",
                                             E + "2P",    E + "L",
                                             E + "2A",    E + "3B",
                                             E + "5C",    E + "4D",
                                             E + "41m",   E + "7m",
                                             E + "0m",    E + "32m",
                                             "\0337",     "\0338",
                                             E + "H",     "\r",
                                             E + "30;1H", E + "100B",
                                             E + "G",     E + "12d"};
    // The engine's numbers are fixed by the C++ standard and used directly, without a
    // distribution, so the stream is the same with every library.
    std::mt19937 random(1234);
    std::string stream;
    for (int i = 0; i < 600; ++i)
        stream += pieces[random() % pieces.size()];
    // Cut anywhere, sequences too.
    std::vector<Step> steps;
    for (size_t at = 0; at < stream.size();) {
        // Between 1 and 200 bytes. The last piece may ask for more than is left; substr cuts it
        // short, and the loop ends as at passes the size.
        size_t n = 1 + random() % 200;
        steps.push_back({stream.substr(at, n), random() % 3 == 0});
        at += n;
    }
    expect_same_pictures(steps, "the mixed stream");
}

TEST(Gathering, PushesTheBoxOfWhatChangedOnceNoMoreOutputWaits) {
    setup_display();
    record_pushes(true);
    interpreter_start(frame_ms_bound);
    feed("ab");
    terminal_show(false);
    ASSERT_FALSE(pushes().empty()) << "the first drawing is shown at once";
    pushes().clear();

    feed("cd");
    EXPECT_TRUE(pushes().empty()) << "nothing is pushed while the drawing is gathered";
    EXPECT_TRUE(terminal_drawing_held());
    // Stays quiet only while less than the frame has passed since the last push, so the steps up
    // to here must run quicker than that.
    terminal_show(true);
    EXPECT_TRUE(pushes().empty()) << "more output waits and the frame has not passed";
    // The box starts at cell 2, pixel 12. The cursor went from cell 2 to cell 4, which ends at
    // pixel 30, so the width is 18 and not the 12 of the two letters.
    terminal_show(false);
    // Cells 2 and 3 with the strips of the cursor's old and new cells.
    std::vector<Push> expected = {{screen_surface, 12, 0, 18, 10}};
    EXPECT_EQ(pushes(), expected);
    EXPECT_FALSE(terminal_drawing_held());

    pushes().clear();
    // A frame of 0 ends gathering, and it also leaves the interpreter that way for the tests that
    // follow.
    interpreter_start(0);
    EXPECT_FALSE(terminal_holds_drawing());
    feed("e");
    EXPECT_GT(pushes().size(), 1u) << "without a frame every change is pushed at once";
    teardown_display();
}

} // namespace
