#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app.h"
#include "config/config.h"
#include "display/display_rotate.h"
#include "display/display_scale.h"
#include "input/pad_map.h"
#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "keys/keymap.h"
#include "shell/pty.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "osk/vornabutton.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL chooses its video driver when the display is initialised, so the dummy one has to be
        // named before a test calls read().
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        reset();
    }
    void TearDown() override { reset(); }

    void reset() {
        delete keyboard;
        keyboard = nullptr;
        shift_button = ctrl_button = alt_button = nullptr;
        usb_key_map.clear();
        settings.vkeyboard_enabled = settings.usb_auto = true;
        settings.switch_keys = false;
        settings.console_emulation = false;
        settings.scrollback_lines = 1000;
        settings.window_scale = 1;
        settings.rotate = 0;
        settings.rotate_pad = true;
        settings.fullscreen = false;
        display_rotate_stop();
        free(settings.background_path);
        settings.background_path = nullptr;
        reset_terminal_state();
        if (pty_master_fd >= 0)
            close(pty_master_fd);
        pty_master_fd = -1;
        if (display_live())
            display_shutdown();
        signal(SIGCHLD, SIG_DFL);
    }

    // Reads a configuration with the given text; returns what went to stdout.
    std::string read(const std::string& text) {
        dir.write("test.ini", text);
        path = dir.file("test.ini");
        config_path = path.c_str();
        // Googletest allows one capture of stdout at a time, so a caller must not hold its own
        // across read(). Stderr is captured separately, and tests may wrap the call in that.
        testing::internal::CaptureStdout();
        read_configuration(config_path, init_video_and_shell);
        return testing::internal::GetCapturedStdout();
    }

    TempDir dir;
    // A member because config_path points into it after read() has returned.
    std::string path;
};

TEST_F(ConfigTest, AnEmptyFileGivesTheDefaults) {
    std::string printed = read("");
    EXPECT_EQ(printed.find("Failed"), std::string::npos);
    EXPECT_TRUE(settings.vkeyboard_enabled);
    EXPECT_TRUE(settings.usb_auto);
    EXPECT_FALSE(settings.switch_keys);
    // Cells are 6x10 pixels: 21 rows take 210 of the 240 lines and 53 columns take 318 of the 320
    // pixels. The 30 lines below the text are checked for black at the end.
    EXPECT_EQ(term_rows, 21);
    EXPECT_EQ(term_cols, 53);
    EXPECT_EQ(cell_height, 10);
    EXPECT_EQ(keyboard, nullptr) << "no count, no keyboard";
    EXPECT_EQ(default_fg, 0xffff);
    // 2016 is 0x07E0, full green in RGB565.
    EXPECT_EQ(cursor_color, 2016);
    EXPECT_TRUE(rect_is(screen_surface, 0, 210, 320, 30, 0));
}

// The console needs the exact value linux. Scrollback falls back to its default of 1000 only when
// the key is absent: text without a number and negative numbers give 0, and a number too large for
// an int is cut to scrollback_bound.
TEST_F(ConfigTest, EmulationAndScrollback) {
    struct {
        const char* general;
        bool console;
        int scrollback;
    } cases[] = {
        {"", false, 1000},
        {"emulation=linux\n", true, 1000},
        {"emulation=Linux\n", false, 1000},
        {"emulation=linux \n", false, 1000}, // the space is part of the value
        {"emulation=vt100\nscrollback=0\n", false, 0},
        {"emulation=linux\nscrollback=250\n", true, 250},
        {"scrollback=-5\n", false, 0},
        {"scrollback=99999999999999999999\n", false, scrollback_bound},
        {"scrollback=lots\n", false, 0},
    };
    for (const auto& c : cases) {
        read(std::string("[GENERAL]\n") + c.general);
        EXPECT_EQ(settings.console_emulation, c.console) << c.general;
        EXPECT_EQ(settings.scrollback_lines, c.scrollback) << c.general;
        reset();
    }
}

// An angle that is not supported, such as 12, leaves the screen unturned. For rotate_pad the word
// false turns it off, while no is not recognised and leaves it on.
TEST_F(ConfigTest, RotateAndTheTurnOfThePad) {
    struct {
        const char* general;
        int rotate;
        bool rotate_pad;
    } cases[] = {
        {"", 0, true},
        {"rotate=270\n", 270, true},
        {"ROTATE=auto\n", display_rotate_auto, true},
        {"rotate=12\n", 0, true},
        {"rotate=90\nrotate_pad=false\n", 90, false},
        {"rotate_pad=no\n", 0, true},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        read(std::string("[GENERAL]\n") + c.general);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.rotate, c.rotate) << c.general;
        EXPECT_EQ(settings.rotate_pad, c.rotate_pad) << c.general;
        reset();
    }
}

TEST_F(ConfigTest, FullScreenOnlyWhenTrue) {
    for (const auto& c :
         {std::make_pair("", false), std::make_pair("fullscreen=true\n", true),
          std::make_pair("fullscreen=yes\n", false), std::make_pair("fullscreen=false\n", false)}) {
        read(std::string("[GENERAL]\n") + c.first);
        EXPECT_EQ(settings.fullscreen, c.second) << c.first;
        reset();
    }
}

// An empty value and one above 8 both fall back to 1 with a message on stderr, while auto is
// stored as a constant of its own and passes silently.
TEST_F(ConfigTest, WindowScale) {
    struct {
        const char* general;
        int scale;
        bool reported;
    } cases[] = {
        {"", 1, false},
        {"scale=2\n", 2, false},
        {"SCALE=8\n", 8, false},
        {"scale=3\nscale=5\n", 3, false}, // the first value counts
        {"scale=12\n", 1, true},
        {"scale=\n", 1, true},
        {"scale=auto\n", display_scale_auto, false},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        read(std::string("[GENERAL]\n") + c.general);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.window_scale, c.scale) << c.general;
        EXPECT_EQ(errors.find("ignored: a whole number from 1 to 8") != std::string::npos,
                  c.reported)
            << c.general << errors;
        reset();
        // What the start-up set for sdl12-compat stays out of the later tests.
        unsetenv("SDL12COMPAT_WINDOW_SCALING");
        unsetenv("SDL12COMPAT_SCALE_METHOD");
    }
}

TEST_F(ConfigTest, PadSectionAndLog) {
    // Reading stores the lines of [PAD] in file order without judging them, so the unknown role
    // strat is kept. It is pad_map_configure that refuses it, which is why its output is captured
    // separately.
    read("[GENERAL]\npad_log=true\n[PAD]\na=3\nstrat=1\n");
    EXPECT_TRUE(settings.pad_section);
    EXPECT_TRUE(settings.pad_log);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(settings.pad_entries, (Entries{{"a", "3"}, {"strat", "1"}}));
    testing::internal::CaptureStdout();
    pad_map_configure(settings.pad_section, settings.pad_entries, settings.pad_log);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("PAD line \"strat=1\" ignored: no role of the pad is called \"strat\"\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(pad_map_active());
    EXPECT_TRUE(pad_log);
    reset();
    // reset() leaves the pad's settings alone, so this shows that a file without [PAD] clears the
    // entries of the read before. Configuring once more then switches the map and the log off for
    // later tests.
    read("");
    EXPECT_FALSE(settings.pad_section);
    EXPECT_TRUE(settings.pad_entries.empty());
    pad_map_configure(settings.pad_section, settings.pad_entries, settings.pad_log);
    EXPECT_FALSE(pad_map_active());
    EXPECT_FALSE(pad_log);
}

TEST_F(ConfigTest, FrameTime) {
    struct {
        const char* general;
        int frame;
    } cases[] = {
        {"", 0},
        {"frame_ms=16\n", 16},
        {"frame_ms=0\n", 0},
        {"frame_ms=-3\n", 0},
        {"frame_ms=5000\n", frame_ms_bound},
        {"frame_ms=soon\n", 0},
    };
    for (const auto& c : cases) {
        // A leftover that no row mentions: the row without frame_ms passes only if the read itself
        // writes the default. reset() does not touch this field, hence also the 0 after the loop.
        settings.frame_ms = 123;
        read(std::string("[GENERAL]\n") + c.general);
        EXPECT_EQ(settings.frame_ms, c.frame) << c.general;
        reset();
    }
    settings.frame_ms = 0;
}

// Sessions in the console emulation alone, within 1 to sessions_bound.
TEST_F(ConfigTest, Sessions) {
    struct {
        const char* general;
        int sessions;
    } cases[] = {
        {"emulation=linux\n", 1},
        {"emulation=linux\nsessions=4\n", 4},
        {"emulation=linux\nsessions=0\n", 1},
        {"emulation=linux\nsessions=-2\n", 1},
        {"emulation=linux\nsessions=12\n", sessions_bound},
        {"emulation=linux\nsessions=many\n", 1},
        {"sessions=4\n", 1},
    };
    for (const auto& c : cases) {
        settings.sessions = 7;
        read(std::string("[GENERAL]\n") + c.general);
        EXPECT_EQ(settings.sessions, c.sessions) << c.general;
        reset();
    }
    settings.sessions = 1;
}

TEST_F(ConfigTest, TheConsoleShellsLocale) {
    struct {
        const char* general;
        const char* locale;
    } cases[] = {
        {"emulation=linux\n", "C.UTF-8"},
        {"emulation=linux\nlocale=en_GB.UTF-8\n", "en_GB.UTF-8"},
        {"emulation=linux\nlocale=\n", ""},
        // The built-in mode's shell keeps its two variables.
        {"", ""},
        {"locale=en_GB.UTF-8\n", ""},
    };
    for (const auto& c : cases) {
        read(std::string("[GENERAL]\n") + c.general);
        EXPECT_EQ(settings.shell.locale, c.locale) << c.general;
        reset();
    }
}

TEST_F(ConfigTest, TheShellsHome) {
    const char* saved = getenv("HOME");
    std::string saved_value = saved != nullptr ? saved : "";
    setenv("HOME", "/home/user", 1);
    struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {nullptr, "/mnt/sd"},           {"", "/mnt/sd"},  {"auto", "/home/user"},
        {"/media/card", "/media/card"}, {"Auto", "Auto"}, // flags are exact
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell_home_from(c.value), c.expected) << (c.value ? c.value : "(absent)");
    // The shell started with the configuration gets it.
    for (const char* general : {"home=auto\n", ""}) {
        read(std::string("[GENERAL]\n") + general);
        EXPECT_EQ(settings.shell.home, general[0] ? "/home/user" : "/mnt/sd") << general;
        reset();
    }
    saved != nullptr ? setenv("HOME", saved_value.c_str(), 1) : unsetenv("HOME");
}

TEST_F(ConfigTest, TheConsolesGlyphsAndPalette) {
    // Sixteen entries in both notations: the numbers 100 to 114, then #ffffff. Colour 1 is
    // therefore 101 and colour 15 is 0xffff.
    std::string sixteen;
    for (int i = 0; i < 15; ++i)
        sixteen += std::to_string(100 + i) + ",";
    sixteen += "#ffffff";
    // Colour 1 tells the palettes apart. Without the key it is 0xf800; the Linux console's red,
    // #aa0000, becomes 0xaa >> 3 = 21 and 21 << 11 = 0xa800. A palette that is refused ends up
    // with the Linux colours, not with those of an absent key.
    struct {
        std::string text;
        ConsoleRepertoire repertoire;
        int colour_1, colour_15;
        const char* printed; // part of what went to stdout, or nothing of "palette"
    } cases[] = {
        {"", ConsoleRepertoire::Latin1, 0xf800, 0xffff, nullptr},
        {"[GENERAL]\nglyphs=all\n", ConsoleRepertoire::WholeFont, 0xf800, 0xffff, nullptr},
        {"[GENERAL]\nglyphs=All\n", ConsoleRepertoire::Latin1, 0xf800, 0xffff, nullptr},
        {"[COLORS]\npalette=linux\n", ConsoleRepertoire::Latin1, 0xa800, 0xffff, nullptr},
        {"[COLORS]\npalette=" + sixteen + "\n", ConsoleRepertoire::Latin1, 101, 0xffff, nullptr},
        {"[COLORS]\npalette=1,2,3\n", ConsoleRepertoire::Latin1, 0xa800, 0xffff,
         "COLORS palette: 3 colours instead of 16; the Linux console's colours are used "
         "instead.\n"},
        {"[COLORS]\npalette=red\n", ConsoleRepertoire::Latin1, 0xa800, 0xffff,
         "COLORS palette: colour 1 (\"red\") is neither an RGB565 number nor #rrggbb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string printed = read(c.text);
        EXPECT_EQ(console_repertoire(), c.repertoire);
        console_palette_reset();
        EXPECT_EQ(console_colour(1), c.colour_1);
        EXPECT_EQ(console_colour(15), c.colour_15);
        if (c.printed != nullptr)
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        else
            EXPECT_EQ(printed.find("palette"), std::string::npos) << printed;
        reset();
    }
    // The repertoire and the palette are not part of what reset() restores, so they are put back
    // by hand for the tests that follow.
    console_set_repertoire(ConsoleRepertoire::Latin1);
    console_palette_choose(nullptr);
}

TEST_F(ConfigTest, AMissingFileIsReportedAndTheDefaultsApply) {
    config_path = "/nonexistent/dravilune.ini";
    testing::internal::CaptureStdout();
    read_configuration(config_path, init_video_and_shell);
    std::string printed = testing::internal::GetCapturedStdout();
    // rfind from position 0 can match only at the start, so the message has to come before
    // anything else the start-up prints.
    EXPECT_EQ(printed.rfind("Failed to open config file.\n", 0), 0u) << printed;
    EXPECT_TRUE(display_live());
    EXPECT_EQ(term_rows, 21);
    EXPECT_EQ(keyboard, nullptr);
}

// Section and key names match in any case, values only as written: True does not count as true, so
// the keyboard is off, and Auto does not count as auto.
TEST_F(ConfigTest, NamesFoldCaseButFlagsAreExact) {
    read("[general]\nVKEYBOARD=True\nterm_size=2x\nusbkeyboard=Auto\nswitch_keys=true\n"
         "[SECTIONS]\ncount=5\nsection=s\n[s]\nsectionid=1\nrows=1\ncols=1\n"
         "[USBKEYBOARD]\nkey=1\n[1]\nshiftvalue=!\n");
    EXPECT_FALSE(settings.vkeyboard_enabled);
    EXPECT_FALSE(settings.usb_auto);
    EXPECT_TRUE(settings.switch_keys);
    // With all 240 lines given to text, 40 rows of 80 columns make cells 4 pixels wide and 6 high.
    EXPECT_EQ(text_height, 240);
    EXPECT_EQ(term_rows, 40);
    EXPECT_EQ(term_cols, 80);
    EXPECT_EQ(keyboard, nullptr) << "SECTIONS is not read without the keyboard";
    EXPECT_EQ(usb_key_map['1'], '!') << "USBKEYBOARD is read all the same";
}

TEST_F(ConfigTest, ColoursAndBackground) {
    SDL_Surface* picture = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(picture, nullptr, 0x1234);
    SDL_SaveBMP(picture, dir.file("bg.bmp").c_str());
    SDL_FreeSurface(picture);
    read("[COLORS]\nbackground=" + dir.file("bg.bmp") +
         "\nbgcolor=31\nfgcolor=63488\ncursorcolor=65535\n");
    EXPECT_EQ(default_bg, 31);
    EXPECT_EQ(current_bg, 31);
    EXPECT_EQ(default_fg, 63488);
    EXPECT_EQ(cursor_color, 65535);
    ASSERT_NE(settings.background_path, nullptr);
    EXPECT_EQ(pixel_at(screen_surface, 5, 5), 0x1234) << "the picture shows through";
    EXPECT_EQ(pixel_at(screen_surface, 5, 230), 0x1234);
    // The text layer holds the background colour 31 throughout, while the screen shows the picture
    // at the same place: cells without ink let the picture through when the layer is put on the
    // screen.
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 320, 210, 31));
}

// The picture is read once at start-up, with or without the keyboard, which
// repaints the screen from it: a refused one is reported once.
TEST_F(ConfigTest, AHugeBackgroundIsReportedOnce) {
    // PNG stores sizes with the high byte first, and 0x1f40 is 8000. The length has to be given,
    // as the text starts with zero bytes and would otherwise be taken as empty.
    const std::string be_8000("\x00\x00\x1f\x40", 4);
    // The first 16 bytes are the signature and the length and name of the IHDR chunk; width and
    // height follow. The file stops inside that chunk, so the size must be refused from the
    // header, before any pixels are decoded.
    dir.write("huge.png", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16) + be_8000 +
                              be_8000 + "\x08\x02");
    const std::string message = "Background picture " + dir.file("huge.png") +
                                " is 8000x8000 pixels, more than 4096x4096: not loaded.\n";
    for (const char* general : {"vkeyboard=true", "vkeyboard=false"}) {
        reset();
        std::string printed =
            read(std::string("[GENERAL]\n") + general +
                 "\n[COLORS]\nbackground=" + dir.file("huge.png") + "\n[SECTIONS]\ncount=1\n");
        size_t first = printed.find(message);
        EXPECT_NE(first, std::string::npos) << general;
        EXPECT_EQ(printed.find(message, first + 1), std::string::npos) << general;
        // The text sets count=1 because no keyboard is built without a count; the switch alone
        // then decides whether there is one.
        EXPECT_EQ(keyboard != nullptr, general == std::string("vkeyboard=true"));
    }
}

// Most parts here exercise one rule each: norows has no rows and is skipped, dup_a and dup_b share
// sectionid 3, b_noctrllabel lacks its ctrllabel, key=ab begins with the same character as key=a,
// and key=z has no section of its own.
const char* const layout = R"([COLORS]
shiftbgcolor=63488
ctrlfgcolor=31
[SECTIONS]
count=5
section=one
section=norows
section=dup_a
section=dup_b
[one]
sectionid=1
rows=1
cols=2
button=b_ok
button=b_noctrllabel
[b_ok]
row=21
col=5
sectionrow=0
sectioncol=0
bgcolor=65535
fgcolor=0
value=#27#[A
label=q
shiftvalue=Q
shiftlabel=Q
ctrlvalue=#17#
ctrllabel=^Q
[b_noctrllabel]
row=21
col=6
sectionrow=0
sectioncol=1
bgcolor=65535
fgcolor=0
value=w
label=w
shiftvalue=W
shiftlabel=W
ctrlvalue=#23#
[norows]
sectionid=2
cols=3
button=b_ok
[dup_a]
sectionid=3
rows=1
cols=1
button=b_a
[dup_b]
sectionid=3
rows=1
cols=1
button=b_b
[b_a]
row=22
col=21
sectionrow=0
sectioncol=0
bgcolor=0
fgcolor=65535
value=A
label=A
shiftvalue=A
shiftlabel=A
ctrlvalue=A
ctrllabel=A
[b_b]
row=23
col=21
sectionrow=0
sectioncol=0
bgcolor=0
fgcolor=65535
value=#12ab#
label=B
shiftvalue=B
shiftlabel=B
ctrlvalue=B
ctrllabel=B
[USBKEYBOARD]
key=a
key=ab
key=z
[a]
shiftvalue=A
[ab]
shiftvalue=X
)";

TEST_F(ConfigTest, TheKeyboardIsBuiltFromItsSectionsAndButtons) {
    read(layout);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(shift_button, nullptr);

    // No section 2: nothing is selected and the modifier section is current.
    EXPECT_FALSE(keyboard->Current()->isSelectable());
    EXPECT_EQ(keyboard->Get_Val(), "");

    keyboard->NextSection();
    // A number between hashes is one byte in decimal: #27# is ESC, and #17# two lines below is
    // 0x11.
    EXPECT_EQ(keyboard->Get_Val(), "\x1b[A");
    EXPECT_EQ(keyboard->Get_Shift_Val(), "Q");
    EXPECT_EQ(keyboard->Get_Ctrl_Val(), "\x11");
    keyboard->Current()->MoveRight();
    EXPECT_EQ(keyboard->Get_Val(), "") << "the button without ctrllabel was skipped";

    keyboard->NextSection(); // slot 2 was skipped: on to slot 3, the later duplicate
    // The value of dup_b, #12ab#, is not a plain number and comes out as a single space.
    EXPECT_EQ(keyboard->Get_Val(), " ");
    EXPECT_EQ(keyboard->Get_Shift_Val(), "B");

    // A key counts by its first character, so key=ab competes with key=a for the same entry and
    // its X is dropped.
    EXPECT_EQ(usb_key_map['a'], 'A') << "the first pair stays";
    EXPECT_EQ(usb_key_map['z'], 'z') << "no shiftvalue maps to itself";

    // Indicator colours: shift's cell background red, ctrl's ink blue.
    EXPECT_TRUE(rect_is(screen_surface, 18, 210, 6, 10, 0xf800));
    ctrl_button->Select();
    EXPECT_TRUE(rect_is(screen_surface, 18, 220, 6, 10, 31));
    // The buttons are drawn: q at row 21, column 5, black on white.
    EXPECT_EQ(pixel_at(screen_surface, 30, 210), 0xffff);
}

// Hostile configurations start the real program without a crash.
TEST(HostileConfig, TheProgramStartsAndRuns) {
    // Numbers outside their ranges: term_size is the lowest 32-bit int, bgcolor and count do not
    // fit 32 bits, the button lies far off the screen in both directions, #999# exceeds a byte and
    // ctrlvalue opens a number without closing it.
    std::string huge_numbers = "[GENERAL]\nterm_size=-2147483648\n[COLORS]\nbgcolor=99999999999\n"
                               "cursorcolor=-7\n[SECTIONS]\ncount=99999999999\nsection=s\n"
                               "[s]\nsectionid=-1\nrows=-5\ncols=100000\nbutton=b\n"
                               "[b]\nrow=100000\ncol=-100000\nsectionrow=999\nsectioncol=-3\n"
                               "bgcolor=1\nfgcolor=2\nvalue=#999#\nlabel=x\nshiftvalue=\n"
                               "shiftlabel=\nctrlvalue=#\nctrllabel=\n";
    // Zero counts, a label that starts in the last column, 52, and runs past it, an empty key, and
    // the key 0xff, which is negative where char is signed.
    std::string odd_counts = "[SECTIONS]\ncount=0\nsection=s\n[s]\nsectionid=2\nrows=0\ncols=0\n"
                             "button=b\n[b]\nrow=22\ncol=52\nsectionrow=0\nsectioncol=0\n"
                             "bgcolor=1\nfgcolor=2\nvalue=v\nlabel=long label past the edge\n"
                             "shiftvalue=v\nshiftlabel=v\nctrlvalue=v\nctrllabel=v\n"
                             "[USBKEYBOARD]\nkey=\nkey=\xff\n";
    // 3000 section lines name 40 sections over and over. Their ids, s % 12 - 1, run from -1 to 10,
    // so they repeat and leave the usual range. The buttons reach just past the edges: sectionrow
    // up to 3 where there are 3 rows, sectioncol up to 21 where there are 20 columns.
    std::string many = "[SECTIONS]\ncount=10\n";
    for (int s = 0; s < 3000; ++s)
        many += "section=s" + std::to_string(s % 40) + "\n";
    for (int s = 0; s < 40; ++s) {
        many += "[s" + std::to_string(s) + "]\nsectionid=" + std::to_string(s % 12 - 1) +
                "\nrows=3\ncols=20\n";
        for (int b = 0; b < 100; ++b)
            many += "button=b" + std::to_string(b) + "\n";
    }
    for (int b = 0; b < 100; ++b)
        many += "[b" + std::to_string(b) + "]\nrow=" + std::to_string(19 + b % 7) +
                "\ncol=" + std::to_string(b % 60) + "\nsectionrow=" + std::to_string(b % 4) +
                "\nsectioncol=" + std::to_string(b % 22) +
                "\nbgcolor=1\nfgcolor=2\nvalue=v\nlabel=ab\nshiftvalue=v\nshiftlabel=v\n"
                "ctrlvalue=v\nctrllabel=v\n";
    // 10 << 20 is 10485760 bytes. The path and the label are plain text of that length, while the
    // value consists of nothing but the mark that opens and closes a number.
    std::string big_value = "[COLORS]\nbackground=" + std::string(10 << 20, 'p') +
                            "\n[SECTIONS]\ncount=5\nsection=s\n[s]\nsectionid=2\nrows=1\ncols=1\n"
                            "button=b\n[b]\nrow=21\ncol=5\nsectionrow=0\nsectioncol=0\n"
                            "bgcolor=1\nfgcolor=2\nvalue=" +
                            std::string(10 << 20, '#') + "\nlabel=" + std::string(10 << 20, 'L') +
                            "\nshiftvalue=v\nshiftlabel=v\nctrlvalue=v\nctrllabel=v\n";
    struct {
        const char* name;
        const std::string* text;
    } cases[] = {{"huge numbers", &huge_numbers},
                 {"odd counts", &odd_counts},
                 {"thousands of sections and buttons", &many},
                 {"10 MB values", &big_value}};
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("dravilune.ini", *c.text);
        pid_t pid = fork();
        if (pid == 0) {
            // No argument names the configuration, so the child works from the directory that
            // holds dravilune.ini. It leaves by _exit, which skips the exit handlers and buffers
            // copied from the test process.
            if (chdir(dir.path.c_str()) != 0)
                _exit(99);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(DRAVILUNE_BINARY, "dravilune", static_cast<char*>(nullptr));
            _exit(98);
        }
        int status = 0;
        pid_t done = 0;
        // Up to 60 waits of 50 ms, 3 seconds in all. waitpid gives 0 while the child runs, so done
        // is still 0 afterwards only if it survived. The status printed otherwise is the raw one:
        // a failed exec, exit code 98, reads 98 * 256 = 25088.
        for (int i = 0; i < 60 && done == 0; ++i) {
            usleep(50000);
            done = waitpid(pid, &status, WNOHANG);
        }
        EXPECT_EQ(done, 0) << c.name << ": ended early with status " << status;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

// Start-up pushes the screen once, when the picture, the text area and the
// keyboard are all drawn; where a small picture leaves the screen, the
// background colour shows.
TEST_F(ConfigTest, TheFirstPushIsOfTheWholeScreenDrawn) {
    SDL_Surface* small = SDL_CreateRGBSurface(0, 100, 50, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(small, nullptr, 0x1234);
    std::string picture = dir.file("small.bmp");
    ASSERT_EQ(SDL_SaveBMP(small, picture.c_str()), 0);
    SDL_FreeSurface(small);
    record_pushes(true);
    read("[GENERAL]\nvkeyboard=true\n[COLORS]\nbgcolor=2016\nbackground=" + picture +
         "\n[SECTIONS]\ncount=1\n");
    std::vector<Push> seen = pushes();
    record_pushes(false);
    ASSERT_EQ(seen.size(), 1u);
    // SDL_UpdateRect takes a rectangle of four zeros as the whole screen, so that form and the
    // explicit 320x240 are both accepted.
    EXPECT_TRUE(seen[0] == (Push{screen_surface, 0, 0, 0, 0}) ||
                seen[0] == (Push{screen_surface, 0, 0, 320, 240}))
        << seen[0];
    EXPECT_EQ(pixel_at(screen_surface, 10, 10), 0x1234);
    EXPECT_EQ(pixel_at(screen_surface, 200, 100), 2016);
    EXPECT_EQ(pixel_at(screen_surface, 200, 235), 2016);
}

TEST_F(ConfigTest, TheBellFlashesUnlessNone) {
    read("");
    EXPECT_TRUE(settings.bell_flash);
    reset();
    read("[GENERAL]\nbell=none\n");
    EXPECT_FALSE(settings.bell_flash);
    reset();
    // reset() does not restore bell_flash, so it is still off here, and the read itself has to
    // turn it on again.
    read("[GENERAL]\nbell=visible\n");
    EXPECT_TRUE(settings.bell_flash);
}

} // namespace
