// The console at the display's own pixels: the screen's size from the display
// and the scale, the keyboard's scale, and the program's grid at 640x480.
#include "ui/panel_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>

#include "display/display_scale.h"
#include "display/window_scale.h"
#include "screen/font_load.h"
#include "test_support.h"

namespace {

struct SizeCase {
    const char* what;
    int scale;
    bool own_display, sideways;
    int display_w, display_h;
    int w, h;
};

const SizeCase size_cases[] = {
    {"a handheld's panel, auto", display_scale_auto, true, false, 640, 480, 640, 480},
    {"a square panel, auto", display_scale_auto, true, false, 720, 720, 720, 720},
    {"a panel turned, auto", display_scale_auto, true, true, 480, 640, 640, 480},
    {"nothing reported, auto", display_scale_auto, true, false, 0, 0, 320, 240},
    {"a desktop window, auto", display_scale_auto, false, false, 1920, 1080, 1280, 960},
    {"a desktop window, scale 2", 2, false, false, 1920, 1080, 640, 480},
    {"a panel whatever the scale", 1, true, false, 1024, 768, 1024, 768},
    {"nothing reported, a number", 2, true, false, 0, 0, 640, 480},
    {"the classic panel", display_scale_auto, true, false, 320, 240, 320, 240},
    {"past the limit", display_scale_auto, true, false, 9000, 9000, 4096, 4096},
};

TEST(PanelScreen, SizeFromTheDisplayAndTheScale) {
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0;
        panel_screen_size(c.scale, c.own_display, c.sideways, c.display_w, c.display_h, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(PanelScreen, KeyboardScaleFitsTheScreen) {
    EXPECT_EQ(keyboard_scale_for(640, 480, 0), 2);
    EXPECT_EQ(keyboard_scale_for(1280, 720, 0), 3);
    EXPECT_EQ(keyboard_scale_for(720, 720, 0), 2);
    EXPECT_EQ(keyboard_scale_for(320, 240, 0), 1);
    EXPECT_EQ(keyboard_scale_for(1280, 720, 1), 1) << "a scale asked for that fits";
    EXPECT_EQ(keyboard_scale_for(640, 480, 3), 2) << "one that does not fit";
}

// The keyboard at the screen's foot, the text above it: a square or tall
// panel keeps no rows empty below the keyboard.
TEST(PanelScreen, TheKeyboardAtTheScreensFoot) {
    struct {
        int h, k, text_height, offset;
    } cases[] = {
        {240, 1, 210, 0}, {480, 2, 420, 0},  {720, 2, 660, 240},
        {720, 3, 630, 0}, {768, 3, 678, 48}, {200, 1, 200, 0},
    };
    for (const auto& c : cases) {
        int text_height = -1, offset = -1;
        keyboard_place(c.h, c.k, &text_height, &offset);
        EXPECT_EQ(text_height, c.text_height) << c.h << " high at " << c.k;
        EXPECT_EQ(offset, c.offset) << c.h << " high at " << c.k;
    }
}

TEST(PanelScreen, TheKeyboardsFontBlownUp) {
    LoadedFont big;
    ASSERT_EQ(big.build_scaled(builtin_font_6x10, 2), "");
    const BitmapFont& f = big.font();
    ASSERT_EQ(f.width, 12);
    ASSERT_EQ(f.height, 20);
    for (int ch : {int{'A'}, int{'g'}, 0})
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 12; ++x) {
                bool small = (builtin_font_6x10.byte_glyph(static_cast<unsigned char>(ch))[y / 2] >>
                              (7 - x / 2)) &
                             1;
                bool blown =
                    (f.byte_glyph(static_cast<unsigned char>(ch))[y * 2 + x / 8] >> (7 - x % 8)) &
                    1;
                ASSERT_EQ(blown, small) << ch << " at " << x << "," << y;
            }
    EXPECT_NE(big.build_scaled(builtin_font_6x10, 6), "") << "72x60 is past the largest cell";
}

// What `stty size` says in the shell of the program started on the dummy
// driver with an 8x16 font file and these GENERAL lines.
std::string shell_size_with(const std::string& general) {
    TempDir dir;
    std::string font("\x72\xb5\x4a\x86", 4);
    for (uint32_t v : {0u, 32u, 1u, 1u, 16u, 16u, 8u})
        for (int i = 0; i < 4; ++i)
            font += static_cast<char>(v >> (8 * i) & 0xFF);
    font += std::string(16, '\x18') + "A\xff";
    std::ofstream(dir.file("f.psf"), std::ios::binary) << font;
    std::ofstream(dir.file("dravilune.ini"))
        << "[GENERAL]\nemulation=linux\nfont=f.psf\n"
        << general << "[SECTIONS]\ncount=1\n[SECTION1]\nrows=3\ncols=1\nkey=21,6,a,a,a,a,a,a\n";
    pid_t pid = fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (chdir(dir.path.c_str()) != 0 || !freopen("/dev/null", "w", stdout))
            _exit(97);
        execl(DRAVILUNE_BINARY, "dravilune", "dravilune.ini", "-e", "sh", "-c",
              "stty size > size.txt", static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = -1;
    if (!reap_within(pid, 30, &status))
        return "no end within 30 s";
    std::ifstream size(dir.file("size.txt"));
    std::string rows, cols;
    size >> rows >> cols;
    return rows + " " + cols + (rows.empty() ? " " + describe_status(status) : "");
}

// The program at scale 2 with an 8x16 font file: the shell's terminal is 80
// columns of the 640 pixels, 26 rows above the keyboard's 60.
TEST(PanelScreen, TheShellsGridAtTheWindowsPixels) {
    EXPECT_EQ(shell_size_with("scale=2\n"), "26 80");
}

// Asked for full screen, the screen is the display SDL reports, as on a
// display of the program's own: over SDL 2 the dummy display's 1024 pixels
// make 128 columns; the classic dummy driver reports no display, and the
// scale stands.
TEST(PanelScreen, FullScreenTakesTheReportedDisplay) {
    std::string size = shell_size_with("scale=2\nfullscreen=true\n");
    EXPECT_EQ(size.substr(size.find(' ') + 1), sdl_scales_window() ? "128" : "80") << size;
}

} // namespace
