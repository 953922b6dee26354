// The program's own scaling of its screen, the choice of scale=auto, and
// pointer coordinates divided back.
#include "display/display_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"
#include "display/display_rotate.h"
#include "display/window_scale.h"

namespace {

TEST(ScaleForDisplay, TheLargestScaleTheDisplayHolds) {
    struct {
        int w, h, scale;
    } cases[] = {
        {640, 480, 2},  {720, 720, 2}, {1280, 720, 3},  {0, 0, 1},        {320, 240, 1},
        {639, 479, 1},  {319, 240, 1}, {1920, 1080, 4}, {10000, 9000, 8}, // window_scale_max
        {-640, 480, 1}, {640, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale_for_display(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(DisplayScaleFromText, AutoOrANumber) {
    EXPECT_EQ(display_scale_from_text("auto"), display_scale_auto);
    EXPECT_EQ(display_scale_from_text("3"), 3);
    EXPECT_EQ(display_scale_from_text(nullptr), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(display_scale_from_text("Auto"), 1); // a flag's exact text, as the others
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"Auto\" ignored"), std::string::npos);
}

// SDL started afresh on the dummy driver, without a video mode.
class FreshSdl : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* v = getenv(scaling);
        had = v != nullptr;
        saved = v ? v : "";
        unsetenv(scaling);
        SDL_Quit();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        display_scale_stop();
        screen_surface = nullptr;
        SDL_Quit();
        had ? setenv(scaling, saved.c_str(), 1) : unsetenv(scaling);
    }
    static std::string env(const char* name) {
        const char* v = getenv(name);
        return v ? v : "(unset)";
    }
    const char* const scaling = "SDL12COMPAT_WINDOW_SCALING";
    bool had = false;
    std::string saved;
};

// Over SDL 2 the dummy display is 1024x768; the classic dummy driver reports none.
TEST_F(FreshSdl, AutoAsksSdlBeforeTheModeIsSet) {
    EXPECT_EQ(scale_for_reported_display(), sdl_scales_window() ? 3 : 1);
}

TEST_F(FreshSdl, ScaleToVideoMode) {
    struct {
        int scale;
        int video_w, video_h; // under the classic SDL
        const char* compat_scaling;
    } cases[] = {
        {1, 320, 240, "(unset)"},
        {2, 640, 480, "(unset)"},
        {3, 960, 720, "(unset)"},
        {display_scale_auto, 320, 240, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        TearDown();
        SetUp();
        SDL_Surface* screen = display_scale_open(c.scale);
        ASSERT_NE(screen, nullptr);
        SDL_Surface* video = SDL_GetVideoSurface();
        EXPECT_EQ(screen->w, 320);
        EXPECT_EQ(screen->h, 240);
        EXPECT_EQ(screen->format->BitsPerPixel, 16);
        if (sdl_scales_window()) {
            // sdl12-compat scales its window itself.
            EXPECT_EQ(video, screen);
            EXPECT_EQ(display_scale_factor(), 1);
            EXPECT_EQ(env(scaling), c.compat_scaling);
        } else {
            EXPECT_EQ(video->w, c.video_w);
            EXPECT_EQ(video->h, c.video_h);
            EXPECT_EQ(video == screen, c.video_w == 320);
            EXPECT_EQ(display_scale_factor(), c.video_w / 320);
            EXPECT_EQ(display_push == display_scale_push, c.video_w != 320);
            EXPECT_EQ(env(scaling), "(unset)");
        }
    }
}

// Asked for full screen, every mode is: at the window's size, at a scale the
// program applies itself, and turned; and none after it is asked no more.
TEST_F(FreshSdl, FullScreenModes) {
    struct {
        int rotate, scale;
    } cases[] = {{0, 1}, {0, 2}, {90, 1}, {0, display_scale_auto}};
    for (bool full : {true, false}) {
        display_ask_full_screen(full);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << full << " " << c.rotate << " " << c.scale);
            TearDown();
            SetUp();
            ASSERT_NE(display_rotate_open(c.rotate, c.scale), nullptr);
            EXPECT_EQ((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0, full);
            display_rotate_stop();
        }
    }
}

// A source whose every pixel differs from its neighbours.
void fill_pattern(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                static_cast<Uint16>(x * 131 + y * 7 + 1);
}

// Every pixel of to: from's pixel (x / n, y / n) inside the box blown up, sentinel outside.
void expect_blown_up(SDL_Surface* from, SDL_Surface* to, int n, int bx, int by, int bw, int bh,
                     Uint16 sentinel) {
    int wrong = 0;
    for (int y = 0; y < to->h && wrong < 5; ++y)
        for (int x = 0; x < to->w && wrong < 5; ++x) {
            bool inside = x >= bx * n && x < (bx + bw) * n && y >= by * n && y < (by + bh) * n;
            Uint16 want = inside ? pixel_at(from, x / n, y / n) : sentinel;
            if (pixel_at(to, x, y) != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel_at(to, x, y)
                              << ", not " << want << (inside ? " (in the box)" : " (outside)");
                ++wrong;
            }
        }
}

TEST(DisplayScaleBox, EachPixelNxNTimes) {
    const Uint16 sentinel = 0xdead;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> from(
        SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0), SDL_FreeSurface);
    fill_pattern(from.get());
    struct {
        int n, x, y, w, h;
        int shown_x, shown_y, shown_w, shown_h; // the box after clipping
    } cases[] = {
        {1, 5, 7, 13, 11, 5, 7, 13, 11},         {2, 5, 7, 13, 11, 5, 7, 13, 11},
        {3, 0, 0, 6, 10, 0, 0, 6, 10},           {3, 317, 230, 3, 10, 317, 230, 3, 10},
        {2, 300, 200, 40, 80, 300, 200, 20, 40}, {2, -3, -2, 6, 5, 0, 0, 3, 3},
        {4, 0, 0, 320, 240, 0, 0, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << " box " << c.x << "," << c.y << " " << c.w << "x" << c.h);
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> to(
            SDL_CreateRGBSurface(0, 320 * c.n, 240 * c.n, 16, 0xF800, 0x07E0, 0x001F, 0),
            SDL_FreeSurface);
        SDL_FillRect(to.get(), nullptr, sentinel);
        display_scale_box(from.get(), to.get(), c.n, c.x, c.y, c.w, c.h);
        expect_blown_up(from.get(), to.get(), c.n, c.shown_x, c.shown_y, c.shown_w, c.shown_h,
                        sentinel);
    }
}

// Through the push of the terminal: the box drawn is blown up into the video
// surface, and only that box is updated there.
class ScaledPush : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        video = SDL_SetVideoMode(640, 480, 16, 0);
        ASSERT_NE(video, nullptr);
        screen_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, video->format->Rmask,
                                              video->format->Gmask, video->format->Bmask, 0);
        fill_pattern(screen_surface);
        SDL_FillRect(video, nullptr, sentinel);
        display_scale_start(screen_surface, video, 2);
    }
    void TearDown() override {
        display_scale_stop();
        SDL_FreeSurface(screen_surface);
        teardown_display();
    }
    const Uint16 sentinel = 0xdead;
    SDL_Surface* video = nullptr;
};

TEST_F(ScaledPush, APushedBoxIsItsBlowUp) {
    display_update(screen_surface, 5, 7, 13, 11);
    expect_blown_up(screen_surface, video, 2, 5, 7, 13, 11, sentinel);
}

TEST_F(ScaledPush, AGlyphDrawnAndTheWholeScreen) {
    install_background(0x1234);
    draw_glyph(screen_surface, background_surface, text_surface, 3, 4, 'A', 0, 0xffff, 0);
    SDL_Surface* cell = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_BlitSurface(screen_surface, nullptr, cell, nullptr);
    expect_blown_up(screen_surface, video, 2, 24, 30, 6, 10, sentinel);
    EXPECT_EQ(cell_picture(3, 4, 0xffff, 0x1234, cell), letter_a_6x10);
    SDL_FreeSurface(cell);
    display_update(screen_surface, 0, 0, 0, 0);
    expect_blown_up(screen_surface, video, 2, 0, 0, 320, 240, sentinel);
}

SDL_Event mouse(Uint8 type, Uint8 button, int x, int y) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        e.motion.state = SDL_BUTTON(SDL_BUTTON_LEFT);
    } else {
        e.button.button = button;
        e.button.x = static_cast<Uint16>(x);
        e.button.y = static_cast<Uint16>(y);
    }
    return e;
}

bool no_reports(void*) {
    return false;
}
const TouchTarget gestures = {no_reports, nullptr, nullptr};

// The on-screen keyboard of touch_test: slot 1, 3 x 5 keys from text row 21, column 5.
class ScaledTouch : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        touch_set_target(&gestures);
        build_grid_keyboard(keys);
    }
    void TearDown() override {
        display_scale_stop();
        touch_set_target(nullptr);
        delete keyboard;
        keyboard = nullptr;
        shift_button = ctrl_button = alt_button = nullptr;
        teardown_display();
    }
    // The key a press and release at window pixel (x, y) selects.
    std::string touched(int x, int y) {
        keyboard->UnSelectSection(1);
        for (Uint8 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e = mouse(type, SDL_BUTTON_LEFT, x, y);
            display_scale_pointer(&e);
            touch_event(e, 0);
        }
        return keyboard->Get_Val();
    }
    std::vector<std::unique_ptr<VornaKey>> keys;
};

TEST_F(ScaledTouch, AScaledTouchSelectsTheKeyOfTheUnscaledOne) {
    struct {
        int x, y;
        const char* key;
    } cases[] = {{42, 224, "1,2"}, {30, 210, "0,0"}, {59, 239, "2,4"}, {29, 215, ""}};
    for (int n : {2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " at scale " << n);
            display_scale_stop();
            EXPECT_EQ(touched(c.x, c.y), c.key);
            display_scale_start(nullptr, nullptr, n);
            // Any pixel of the n x n block of the screen's pixel.
            EXPECT_EQ(touched(c.x * n, c.y * n), c.key);
            EXPECT_EQ(touched(c.x * n + n - 1, c.y * n + n - 1), c.key);
        }
    }
}

TEST(DisplayScalePointer, MotionAndPositionsOffTheWindow) {
    display_scale_start(nullptr, nullptr, 2);
    SDL_Event e = mouse(SDL_MOUSEMOTION, 0, -1, 479);
    e.motion.xrel = -3;
    e.motion.yrel = 5;
    display_scale_pointer(&e);
    EXPECT_EQ(static_cast<Sint16>(e.motion.x), -1); // left of the window stays left of it
    EXPECT_EQ(e.motion.y, 239);
    EXPECT_EQ(e.motion.xrel, -2);
    EXPECT_EQ(e.motion.yrel, 2);
    SDL_Event key;
    memset(&key, 0, sizeof key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_Event before = key;
    display_scale_pointer(&key);
    EXPECT_EQ(memcmp(&key, &before, sizeof key), 0);
    display_scale_stop();
    e = mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 400);
    display_scale_pointer(&e);
    EXPECT_EQ(e.button.x, 500); // unscaled: untouched
}

} // namespace
