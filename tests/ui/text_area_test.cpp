// The font and the on-screen keyboard switched while the console emulation
// runs: the layer, the grid, the library's screen, the pseudo-terminal's size,
// the scrollback and the keyboard's drawing.
#include "settings.h"
#include "ui/panel_screen.h"
#include "ui/text_area.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app.h"
#include "config/config.h"
#include "config/console_font.h"
#include "console/console.h"
#include "console/console_glyphs.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "input/event_queue.h"
#include "input/input.h"
#include "keys/keymap.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

const Uint16 picture = 0x1234;
const Uint16 key_bg = 0x0011, key_fg = 0xFFFF;

std::string row_text(int row, int from, int to) {
    std::string out;
    for (int c = from; c < to; ++c) {
        int g = console_cell(row, c).glyph;
        out += g == 32 ? '.' : (g > 32 && g < 127) ? static_cast<char>(g) : '?';
    }
    return out;
}

// As app wires it: the keyboard comes from the file config_path names.
void build_keyboard_from_config_path() {
    build_configured_keyboard(config_path);
}

class TextAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        install_background(picture);
        testing::internal::CaptureStdout(); // the slave's path
        ASSERT_EQ(term_openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        testing::internal::GetCapturedStdout();
        pty_master_fd = master;
        settings.vkeyboard_enabled = true;
        shift_active = caps_lock = ctrl_active = alt_active = select_held = false;
        build_keyboard();
        pending_output.clear();
        console_start(1000);
        set_text_area_keyboard_builder(build_keyboard_from_config_path);
    }
    void TearDown() override {
        console_stop();
        delete keyboard;
        keyboard = nullptr;
        shift_button = ctrl_button = alt_button = nullptr;
        settings.vkeyboard_enabled = true;
        ctrl_active = false;
        close(slave);
        close(master);
        pty_master_fd = -1;
        pending_output.clear();
        teardown_display();
    }

    // Slot 1 at text columns 5-9 of the keyboard rows, keys "r,c"; (0, 0) selected.
    void build_keyboard() {
        section = build_grid_keyboard(keys, key_bg, key_fg);
        keyboard->SelectSection(1);
    }

    struct winsize slave_size() {
        struct winsize ws;
        memset(&ws, 0, sizeof ws);
        ioctl(slave, TIOCGWINSZ, &ws);
        return ws;
    }

    // The top-left pixel of a keyboard cell on the screen.
    Uint16 keyboard_pixel(int row, int col) { return pixel_at(screen_surface, col * 6, row * 10); }

    int master = -1, slave = -1;
    VornaSection* section = nullptr;
    std::vector<std::unique_ptr<VornaKey>> keys;
};

TEST_F(TextAreaTest, FourSizes) {
    const struct {
        int term_size;
        bool keyboard;
        int height, rows, cols, cell_w, cell_h;
    } rows[] = {
        {1, false, 240, 24, 53, 6, 10},
        {2, true, 210, 35, 80, 4, 6},
        {2, false, 240, 40, 80, 4, 6},
        {1, true, 210, 21, 53, 6, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.rows) + "x" + std::to_string(row.cols));
        ASSERT_TRUE(set_text_area(row.term_size, row.keyboard));
        EXPECT_EQ(text_height, row.height);
        EXPECT_EQ(text_surface->w, 320);
        EXPECT_EQ(text_surface->h, row.height);
        EXPECT_EQ(term_rows, row.rows);
        EXPECT_EQ(term_cols, row.cols);
        EXPECT_EQ(cell_width, row.cell_w);
        EXPECT_EQ(cell_height, row.cell_h);
        EXPECT_EQ(font_table, row.term_size == 2 ? font_4x6 : font_6x10);
        EXPECT_EQ(keyboard_shown(), row.keyboard);
        EXPECT_TRUE(settings.vkeyboard_enabled) << "the configured value stays as it was read";
        EXPECT_EQ(slave_size().ws_row, row.rows);
        EXPECT_EQ(slave_size().ws_col, row.cols);
        // The layer keeps its colour key: blank text shows the picture.
        EXPECT_TRUE(text_surface->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(pixel_at(screen_surface, 100, row.height - 1), picture);
        // The library has the new size: text reaches the last cell.
        feed("\033[" + std::to_string(row.rows) + ";" + std::to_string(row.cols) + "HZ");
        EXPECT_EQ(console_cell(row.rows - 1, row.cols - 1).glyph, 'Z');
        EXPECT_EQ(cursor_pos, row.rows * row.cols - 1);
    }
}

TEST_F(TextAreaTest, SwitchesGoRoundTheFourSizes) {
    const int expected[][2] = {{35, 80}, {40, 80}, {24, 53}, {21, 53}};
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0)
            switch_font();
        else
            switch_keyboard();
        EXPECT_EQ(term_rows, expected[i][0]) << i;
        EXPECT_EQ(term_cols, expected[i][1]) << i;
    }
}

TEST_F(TextAreaTest, ResizingKeepsCellsAndClampsTheCursor) {
    feed("top\033[11;1Hmiddle\033[21;6H");
    const struct {
        int term_size;
        bool keyboard;
        const char* row0;
        const char* row10;
        int cursor_row, cursor_col;
    } steps[] = {
        // Larger: everything stays where it was.
        {1, false, "top", "middle", 20, 5},
        {2, false, "top", "middle", 20, 5},
        // Smaller with the cursor on row 20 of 35: it still fits.
        {2, true, "top", "middle", 20, 5},
        {1, true, "top", "middle", 20, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.term_size) + (step.keyboard ? " with" : " without"));
        ASSERT_TRUE(set_text_area(step.term_size, step.keyboard));
        EXPECT_EQ(row_text(0, 0, 3), step.row0);
        EXPECT_EQ(row_text(10, 0, 6), step.row10);
        EXPECT_EQ(cursor_pos, step.cursor_row * term_cols + step.cursor_col);
    }
    // The cursor on the last of 40 rows: shrinking to 21 pushes the rows above off
    // the top into the scrollback and keeps the cursor on the last row.
    ASSERT_TRUE(set_text_area(2, false));
    feed("\033[40;1Hbottom");
    int held = console_scrollback_count();
    ASSERT_TRUE(set_text_area(1, true));
    EXPECT_EQ(cursor_pos, 20 * 53 + 6);
    EXPECT_EQ(row_text(20, 0, 7), "bottom.");
    EXPECT_EQ(console_scrollback_count(), held + 19);
    feed("!");
    EXPECT_EQ(row_text(20, 0, 8), "bottom!.");
    // Every row written and the cursor at the top: the library pushes the top rows
    // off and would leave its cursor above the screen; it is kept on row 0.
    ASSERT_TRUE(set_text_area(1, false));
    for (int r = 1; r <= 24; ++r)
        feed("\033[" + std::to_string(r) + ";1Hrow" + std::to_string(r));
    feed("\033[1;3H");
    ASSERT_TRUE(set_text_area(1, true));
    EXPECT_EQ(row_text(0, 0, 5), "row4.");
    EXPECT_EQ(cursor_pos, 2);
    feed("X");
    EXPECT_EQ(row_text(0, 0, 5), "roX4.");
}

TEST_F(TextAreaTest, TheScrollbackKeepsItsLinesCutOrPadded) {
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + std::string(60, '=') + "\r\n");
    // 53 columns: each line wrapped once, its tail on a row of its own.
    int held = console_scrollback_count();
    ASSERT_GT(held, 0);
    ASSERT_TRUE(set_text_area(2, true));
    EXPECT_EQ(console_scrollback_count(), held);
    console_scroll(1000);
    // The oldest line, padded from 53 to 80 columns.
    EXPECT_EQ(row_text(0, 0, 4), "L0==");
    EXPECT_EQ(row_text(0, 50, 80), "===" + std::string(27, '.'));
    console_scroll(-1000);
    // At 80 columns a line fits whole; back at 53 its end is cut.
    for (int i = 0; i < 60; ++i)
        feed("W" + std::string(78, '-') + "E\r\n");
    ASSERT_TRUE(set_text_area(1, true));
    console_scroll(1);
    EXPECT_EQ(row_text(0, 0, 53), "W" + std::string(52, '-'));
}

// The rows of the glyph a cell shows, as hex.
std::string rows_in(int row, int col) {
    return console_glyph_hex(console_cell(row, col).glyph);
}

// Lines held in the scrollback show the same characters in the other font.
TEST_F(TextAreaTest, TheScrollbackKeepsItsCharactersInTheOtherFont) {
    const struct {
        ConsoleRepertoire repertoire;
        const char* what;
        std::string text; // then an x
        int x_column;
        const char* rows_6x10; // of the first character
        const char* rows_4x6;
        const char* rows_6x10_again;
    } cases[] = {
        {ConsoleRepertoire::Latin1, "Latin-1", "\xc3\xa9", 1, "1020007088f880700000",
         "2040a0c06000", "1020007088f880700000"},
        {ConsoleRepertoire::Latin1, "special graphics", "\033(0l\033(B", 1, "00000000003c20202020",
         "000000704040", "00000000003c20202020"},
        {ConsoleRepertoire::WholeFont, "Cyrillic", "\xd0\x96", 1, "00a8a8a870a8a8a80000",
         "a0e040e0a000", "00a8a8a870a8a8a80000"},
        {ConsoleRepertoire::WholeFont, "a wide character", "\xe4\xb8\xad", 2,
         "00a80088008800a80000", "a000a000a000", "00a80088008800a80000"},
        // The small font has no combining marks: the letter alone, also back in 6x10.
        {ConsoleRepertoire::WholeFont, "a letter with a mark", "e\xcc\x81", 1,
         "1020007088f880700000", "0040a0c06000", "0000007088f880700000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(set_text_area(1, true));
        console_set_repertoire(c.repertoire);
        console_start(100);
        feed(c.text + "x" + std::string(25, '\n'));
        console_scroll(1000);
        EXPECT_EQ(rows_in(0, 0), c.rows_6x10);
        ASSERT_TRUE(set_text_area(2, true));
        console_scroll(1000);
        EXPECT_EQ(rows_in(0, 0), c.rows_4x6);
        EXPECT_EQ(console_cell(0, c.x_column).glyph, 'x');
        ASSERT_TRUE(set_text_area(1, true));
        console_scroll(1000);
        EXPECT_EQ(rows_in(0, 0), c.rows_6x10_again);
    }
    console_set_repertoire(ConsoleRepertoire::Latin1);
}

TEST_F(TextAreaTest, HiddenKeyboardGivesItsRowsToTheText) {
    Uint16 selected_pixel = keyboard_pixel(21, 5);
    ASSERT_EQ(selected_pixel, key_fg); // (0, 0) drawn reversed
    ASSERT_TRUE(set_text_area(1, false));
    EXPECT_EQ(term_rows, 24);
    // The keyboard rows show the picture and then text.
    EXPECT_EQ(keyboard_pixel(21, 5), picture);
    EXPECT_EQ(keyboard_pixel(21, 3), picture);
    feed("\033[24;6H\033[41m \033[m");
    EXPECT_EQ(keyboard_pixel(23, 5), 0xf800);
    // While hidden: the ctrl indicator is not drawn, the pad moves nothing and
    // a touch there is text, not a key.
    handle_event(button_down(pad_vol_down));
    EXPECT_TRUE(ctrl_active);
    EXPECT_EQ(keyboard_pixel(22, 3), picture);
    touch_press(42, 224, 0);
    touch_release(50);
    EXPECT_EQ(keyboard->Get_Val(), "0,0");
    // Shown again: the selection and the indicator as they were.
    ASSERT_TRUE(set_text_area(1, true));
    EXPECT_EQ(keyboard_pixel(21, 5), key_fg);
    EXPECT_EQ(keyboard_pixel(21, 6), key_bg);
    EXPECT_EQ(keyboard_pixel(22, 3), 0x07E0);
    EXPECT_EQ(keyboard_pixel(21, 3), 0x0000);
    // The text above is drawn again, the keyboard rows hold no text.
    EXPECT_EQ(console_cell(20, 5).bg, 0xf800);
    EXPECT_EQ(keyboard_pixel(23, 20), picture);
}

TEST_F(TextAreaTest, TheBuiltInInterpreterIsNotResized) {
    console_stop();
    EXPECT_FALSE(set_text_area(2, false));
    switch_font();
    switch_keyboard();
    EXPECT_EQ(term_rows, 21);
    EXPECT_EQ(term_cols, 53);
    EXPECT_EQ(text_surface->h, 210);
    EXPECT_TRUE(settings.vkeyboard_enabled);
    EXPECT_EQ(slave_size().ws_row, 0);
}

// Off at start-up, the keyboard is built from the configuration file when it
// is first shown; a configuration without one leaves the text area as it is.
TEST_F(TextAreaTest, AKeyboardOffAtStartUpIsBuiltWhenShown) {
    TempDir dir;
    dir.write("none.ini", "[GENERAL]\nvkeyboard=false\n");
    dir.write("keys.ini", "[SECTIONS]\ncount=3\nsection=s\n[s]\nsectionid=2\nrows=1\ncols=1\n"
                          "button=b\n[b]\nrow=21\ncol=12\nsectionrow=0\nsectioncol=0\n"
                          "bgcolor=17\nfgcolor=65535\nvalue=q\nlabel=Q\nshiftvalue=Q\n"
                          "shiftlabel=Q\nctrlvalue=q\nctrllabel=Q\n");
    ASSERT_TRUE(set_text_area(1, false));
    delete keyboard;
    keyboard = nullptr;
    const char* saved = config_path;
    std::string none = dir.file("none.ini"), with = dir.file("keys.ini");
    config_path = none.c_str();
    EXPECT_FALSE(set_text_area(1, true));
    EXPECT_EQ(term_rows, 24);
    config_path = with.c_str();
    ASSERT_TRUE(set_text_area(1, true));
    config_path = saved;
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(term_rows, 21);
    EXPECT_EQ(keyboard->Get_Val(), "q");
    EXPECT_EQ(keyboard_pixel(21, 12), key_fg); // selected: reversed
}

// Output, typing and switches mixed: the cursor stays in the grid, no typed
// byte is lost, nothing is drawn over the keyboard or right of the last column.
// With frames paced, a switch comes while the library still holds changes
// (scrolls among them) not yet drawn in the old grid.
struct Flood {
    const char* name;
    int frame_ms;
    unsigned seed;
    const char* line_ends; // after each piece of output
    bool shows;            // the loop's showing of held drawing, now and then
    int choices;           // switch_font, switch_keyboard, or (the third) neither
};

class TextAreaFlood : public TextAreaTest, public ::testing::WithParamInterface<Flood> {};

TEST_P(TextAreaFlood, SwitchingWhileOutputFloods) {
    const Flood& flood = GetParam();
    console_start(1000, flood.frame_ms);
    std::mt19937 random(flood.seed);
    const std::string alphabet = "\033[;0123456789HJKmABCD\r\n\t ab";
    std::string typed;
    for (int round = 0; round < 120; ++round) {
        std::string stream;
        for (int i = 0; i < 300; ++i)
            stream += alphabet[random() % alphabet.size()];
        feed(stream + flood.line_ends);
        char c = static_cast<char>('a' + round % 26);
        send_char(c);
        typed += c;
        if (flood.shows && random() % 2)
            terminal_show(random() % 2 == 0);
        switch (random() % flood.choices) {
        case 0:
            switch_font();
            break;
        case 1:
            switch_keyboard();
            break;
        default:
            break;
        }
        ASSERT_GE(cursor_pos, 0);
        ASSERT_LT(cursor_pos, term_rows * term_cols);
        ASSERT_EQ(slave_size().ws_row, term_rows);
        ASSERT_EQ(slave_size().ws_col, term_cols);
    }
    EXPECT_EQ(pending_output, typed);
    set_text_area(1, true);
    feed("\033[41m\033[2J\033[H" + std::string(2000, 'x'));
    terminal_show(false);
    EXPECT_FALSE(terminal_drawing_held());
    // 53 columns of 6 pixels: the two pixel columns on the right stay the picture,
    // and the keyboard rows hold only the keyboard.
    EXPECT_TRUE(rect_is(screen_surface, 318, 0, 2, 210, picture));
    EXPECT_EQ(keyboard_pixel(22, 20), picture);
    EXPECT_EQ(keyboard_pixel(21, 5), key_fg);
    EXPECT_EQ(console_cell(0, 0).glyph, 'x');
    EXPECT_EQ(console_cell(19, 52).glyph, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    TextArea, TextAreaFlood,
    ::testing::Values(Flood{"EachWriteDrawn", 0, 11, "", false, 3},
                      Flood{"FramesPaced", frame_ms_bound, 12, "\r\n\r\n", true, 2}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });

TEST_F(TextAreaTest, AHeldChordSwitchesOnce) {
    memset(&repeat_event, 0, sizeof repeat_event);
    repeat_countdown = 3;
    SDL_Event button = button_down(pad_a);
    select_held = true;
    ASSERT_EQ(SDL_PushEvent(&button), 0);
    for (int tick = 0; tick < 6; ++tick) {
        poll_events();
        EXPECT_EQ(term_cols, 80) << "tick " << tick;
    }
    select_held = false;
    SDL_Event key = key_down(SDLK_k);
    ctrl_active = shift_active = true;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
    for (int tick = 0; tick < 6; ++tick) {
        poll_events();
        EXPECT_EQ(term_rows, 40) << "tick " << tick;
    }
    ctrl_active = shift_active = false;
    EXPECT_EQ(pending_output, "");
}

} // namespace

namespace {

// A PSF2 font of width x height with a glyph for each printable ASCII character.
std::string psf2_of(int width, int height) {
    std::string out("\x72\xb5\x4a\x86", 4);
    const uint32_t row_bytes = static_cast<uint32_t>(width + 7) / 8;
    for (uint32_t v : {0u, 32u, 1u, 95u, row_bytes * height, static_cast<uint32_t>(height),
                       static_cast<uint32_t>(width)})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    out += std::string(95 * row_bytes * height, '\x55');
    for (int c = 32; c < 127; ++c)
        out += std::string(1, static_cast<char>(c)) + "\xff";
    return out;
}

TEST_F(TextAreaTest, ControlPlusAndMinusStepTheShippedSizes) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("fonts").c_str(), 0755), 0);
    // Three of the shipped sizes; the others are not there and are passed over.
    dir.write("fonts/Uni2-Terminus12x6.psf", psf2_of(6, 12));
    dir.write("fonts/Uni2-Terminus16.psf", psf2_of(8, 16));
    dir.write("fonts/Uni2-Terminus24x12.psf", psf2_of(12, 24));
    // 24x12's bold variant alone is there: the steps carry it along.
    dir.write("fonts/Uni2-TerminusBold24x12.psf", psf2_of(12, 24));
    console_fonts().configure("", dir.path);
    std::string error;
    settings.console_font = console_fonts().font("Uni2-Terminus16", &error);
    ASSERT_NE(settings.console_font, nullptr) << error;
    ASSERT_TRUE(set_text_area_font(settings.console_font->font(), true));
    const struct {
        int direction;
        bool stepped;
        int cell_w, cell_h;
    } steps[] = {{1, true, 12, 24}, {1, false, 12, 24}, {-1, true, 8, 16},
                 {-1, true, 6, 12}, {-1, false, 6, 12}, {1, true, 8, 16}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.direction << " to " << step.cell_w);
        EXPECT_EQ(step_font_size(step.direction), step.stepped);
        EXPECT_EQ(cell_width, step.cell_w);
        EXPECT_EQ(cell_height, step.cell_h);
        EXPECT_EQ(term_cols, 320 / step.cell_w);
        EXPECT_EQ(term_rows, 210 / step.cell_h);
        EXPECT_EQ(slave_size().ws_col, term_cols) << "the shell is told";
        EXPECT_EQ(slave_size().ws_row, term_rows);
        EXPECT_EQ(terminal_font().has_bold(), step.cell_w == 12);
    }
    // A font not read from a file does not step.
    settings.console_font.reset();
    EXPECT_FALSE(step_font_size(1));
    console_fonts().clear();
}

} // namespace
