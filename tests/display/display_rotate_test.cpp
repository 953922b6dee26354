// The turned picture: boxes pushed turned (and scaled), rotate=auto's choice,
// and the pointer, the touchscreen and the pad's directions following the turn.
#include "display/display_rotate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <SDL.h>

#include "display/display_scale.h"
#include "input/input.h"
#include "keys/pad.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"
#include "display/window_scale.h"

namespace {

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

Surface surface(int w, int h) {
    return Surface(SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0), SDL_FreeSurface);
}

void put(SDL_Surface* s, int x, int y, Uint16 v) {
    reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] = v;
}

// A picture whose every pixel differs from its neighbours.
void fill_pattern(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            put(s, x, y, static_cast<Uint16>(x * 131 + y * 7 + 1));
}

// Where a point of a w x h picture lands when the picture is turned a quarter
// counter-clockwise: its top edge becomes the left edge.
void quarter(int w, int* x, int* y) {
    const int ox = *x;
    *x = *y;
    *y = w - 1 - ox;
}

// The point turned by `rotation` (90, 180, 270), one quarter after another.
void turn_point(int rotation, int w, int h, int* x, int* y) {
    for (int q = 0; q < rotation / 90; ++q) {
        quarter(w, x, y);
        std::swap(w, h);
    }
}

// The whole picture turned, pixel by pixel.
Surface turned_picture(SDL_Surface* from, int rotation) {
    const bool side = rotation % 180 != 0;
    Surface out = surface(side ? from->h : from->w, side ? from->w : from->h);
    for (int y = 0; y < from->h; ++y)
        for (int x = 0; x < from->w; ++x) {
            int tx = x, ty = y;
            turn_point(rotation, from->w, from->h, &tx, &ty);
            put(out.get(), tx, ty, pixel_at(from, x, y));
        }
    return out;
}

// Every pixel of video: the turned picture's pixel (x / n, y / n) where the
// turned box lands, sentinel elsewhere. The box is marked on an upright mask
// turned as the picture is.
void expect_turned(SDL_Surface* upright, SDL_Surface* video, int rotation, int n, int bx, int by,
                   int bw, int bh, Uint16 sentinel) {
    Surface mask = surface(upright->w, upright->h);
    SDL_FillRect(mask.get(), nullptr, 0);
    SDL_Rect box = {static_cast<Sint16>(bx), static_cast<Sint16>(by), static_cast<Uint16>(bw),
                    static_cast<Uint16>(bh)};
    SDL_FillRect(mask.get(), &box, 1);
    Surface picture = turned_picture(upright, rotation);
    Surface inside = turned_picture(mask.get(), rotation);
    int wrong = 0;
    for (int y = 0; y < video->h && wrong < 5; ++y)
        for (int x = 0; x < video->w && wrong < 5; ++x) {
            bool in =
                x / n < inside->w && y / n < inside->h && pixel_at(inside.get(), x / n, y / n);
            Uint16 want = in ? pixel_at(picture.get(), x / n, y / n) : sentinel;
            if (pixel_at(video, x, y) != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel_at(video, x, y)
                              << ", not " << want << (in ? " (in the box)" : " (outside)");
                ++wrong;
            }
        }
}

const Uint16 sentinel = 0xdead;

TEST(DisplayRotateBox, TheBoxOfTheUprightPictureTurned) {
    Surface from = surface(320, 240);
    fill_pattern(from.get());
    struct {
        int x, y, w, h;
    } boxes[] = {
        {5, 7, 13, 11}, {0, 0, 320, 240}, {300, 200, 40, 80}, {-3, -2, 6, 5}, {319, 0, 1, 240},
    };
    for (int rotation : {90, 180, 270})
        for (int n : {1, 2, 3})
            for (const auto& b : boxes) {
                SCOPED_TRACE(testing::Message() << "rotate " << rotation << " n " << n << " box "
                                                << b.x << "," << b.y << " " << b.w << "x" << b.h);
                const bool side = rotation != 180;
                Surface to = surface((side ? 240 : 320) * n, (side ? 320 : 240) * n);
                SDL_FillRect(to.get(), nullptr, sentinel);
                display_rotate_box(from.get(), to.get(), rotation, n, b.x, b.y, b.w, b.h);
                expect_turned(from.get(), to.get(), rotation, n, b.x, b.y, b.w, b.h, sentinel);
            }
}

TEST(DisplayRotateFromText, QuarterTurnsOrAuto) {
    struct {
        const char* text;
        int rotation;
        bool reported;
    } cases[] = {
        {nullptr, 0, false}, {"0", 0, false},     {"90", 90, false},
        {"180", 180, false}, {"270", 270, false}, {"auto", display_rotate_auto, false},
        {"45", 0, true},     {"360", 0, true},    {"-90", 0, true},
        {"Auto", 0, true},   {"", 0, true},       {"90 ", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        testing::internal::CaptureStderr();
        EXPECT_EQ(display_rotate_from_text(c.text), c.rotation);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("ignored") != std::string::npos, c.reported) << said;
    }
}

// The framebuffer's sysfs folder as its driver fills it.
TEST(RotationForDisplay, TheDriversTurnElseAQuarterOnAPortraitDisplay) {
    struct {
        int w, h;
        const char* sysfs_rotate; // null: no attribute
        int rotation;
    } cases[] = {
        {240, 320, nullptr, 90}, {480, 640, "0\n", 90},   {320, 240, nullptr, 0},
        {640, 480, "0\n", 0},    {320, 480, nullptr, 90}, {0, 0, nullptr, 0},
        {320, 240, "2\n", 180},  {240, 320, "1\n", 270},  {640, 480, "3\n", 90},
        {240, 320, "7\n", 90},   {320, 240, "junk", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rotate "
                                        << (c.sysfs_rotate ? c.sysfs_rotate : "(none)"));
        TempDir sysfs;
        if (c.sysfs_rotate != nullptr) {
            ASSERT_EQ(mkdir(sysfs.file("fb1").c_str(), 0700), 0);
            sysfs.write("fb1/rotate", c.sysfs_rotate);
        }
        // The device is not there: only the attribute can tell.
        int reported =
            framebuffer_reported_rotation(sysfs.file("dev/fb1").c_str(), sysfs.path.c_str());
        EXPECT_EQ(rotation_for_display(c.w, c.h, reported), c.rotation);
    }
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
        SDL_Surface* screen = SDL_GetVideoSurface();
        if (display_rotation() != 0 && screen_surface != screen)
            SDL_FreeSurface(screen_surface);
        display_rotate_stop();
        display_scale_stop();
        screen_surface = nullptr;
        SDL_Quit();
        had ? setenv(scaling, saved.c_str(), 1) : unsetenv(scaling);
    }
    const char* const scaling = "SDL12COMPAT_WINDOW_SCALING";
    bool had = false;
    std::string saved;
};

TEST_F(FreshSdl, TheTurnedVideoMode) {
    struct {
        int rotation, scale;
        int video_w, video_h; // under the classic SDL; sdl12-compat scales its window itself
        int turned;
    } cases[] = {
        {90, 1, 240, 320, 90},
        {270, 2, 480, 640, 270},
        {180, 2, 640, 480, 180},
        // The dummy display holds none (classic) or 1024x768 (over SDL 2,
        // which auto then asks to scale the turned window by 2).
        {90, display_scale_auto, 240, 320, 90},
        // Neither dummy display is taller than wide.
        {display_rotate_auto, 1, 320, 240, 0},
        {0, 2, 640, 480, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate " << c.rotation << " scale " << c.scale);
        TearDown();
        SetUp();
        SDL_Surface* screen = display_rotate_open(c.rotation, c.scale);
        ASSERT_NE(screen, nullptr);
        screen_surface = screen;
        SDL_Surface* video = SDL_GetVideoSurface();
        EXPECT_EQ(screen->w, 320);
        EXPECT_EQ(screen->h, 240);
        EXPECT_EQ(display_rotation(), c.turned);
        EXPECT_EQ(display_push == display_rotate_push, c.turned != 0);
        const bool side = c.turned % 180 != 0;
        if (sdl_scales_window()) {
            EXPECT_EQ(video->w, side ? 240 : 320);
            EXPECT_EQ(video->h, side ? 320 : 240);
            const char* window = getenv(scaling);
            EXPECT_STREQ(window, c.scale == display_scale_auto ? "2" : nullptr);
        } else {
            EXPECT_EQ(video->w, c.video_w);
            EXPECT_EQ(video->h, c.video_h);
        }
        EXPECT_EQ(video == screen, c.turned == 0 && video->w == 320);
    }
}

// Through the push of the terminal, onto a video surface that holds either turn.
class TurnedPush : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        setup_display();
        video = SDL_SetVideoMode(640, 640, 16, 0);
        ASSERT_NE(video, nullptr);
        screen_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, video->format->Rmask,
                                              video->format->Gmask, video->format->Bmask, 0);
        fill_pattern(screen_surface);
        SDL_FillRect(video, nullptr, sentinel);
    }
    void TearDown() override {
        display_rotate_stop();
        SDL_FreeSurface(screen_surface);
        teardown_display();
    }
    SDL_Surface* video = nullptr;
};

TEST_P(TurnedPush, APushedBoxIsItsTurn) {
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        SDL_FillRect(video, nullptr, sentinel);
        display_rotate_start(screen_surface, video, GetParam(), n);
        display_update(screen_surface, 5, 7, 13, 11);
        expect_turned(screen_surface, video, GetParam(), n, 5, 7, 13, 11, sentinel);
        display_update(screen_surface, 0, 0, 0, 0); // the whole screen
        expect_turned(screen_surface, video, GetParam(), n, 0, 0, 320, 240, sentinel);
    }
}

// Everything the terminal draws reaches the video surface turned: after text,
// the cursor and a scroll the display is the screen turned.
TEST_P(TurnedPush, WhatTheTerminalDrawsShowsTurned) {
    install_background(0x1234);
    display_rotate_start(screen_surface, video, GetParam(), 2);
    show_background();
    feed("turned \033[31mred\033[0m text\r\n");
    draw_cursor();
    for (int i = 0; i < term_rows; ++i)
        feed("line " + std::to_string(i) + "\r\n");
    feed("last");
    expect_turned(screen_surface, video, GetParam(), 2, 0, 0, 320, 240, sentinel);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedPush, testing::Values(90, 180, 270));

bool no_reports(void*) {
    return false;
}
const TouchTarget gestures = {no_reports, nullptr, nullptr};

// The on-screen keyboard of touch_test: slot 1, 3 x 5 keys from text row 21, column 5.
class TurnedInput : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        touch_set_target(&gestures);
        build_grid_keyboard(keys);
        settings.vkeyboard_enabled = true;
        settings.switch_keys = false;
    }
    void TearDown() override {
        display_rotate_stop();
        touch_set_target(nullptr);
        delete keyboard;
        keyboard = nullptr;
        shift_button = ctrl_button = alt_button = nullptr;
        settings.switch_keys = false;
        settings.rotate_pad = true;
        select_held = false;
        pending_output.clear();
        teardown_display();
    }
    // The key a press and release of the pointer at window pixel (x, y) selects.
    std::string pointed(int x, int y) {
        keyboard->UnSelectSection(1);
        for (Uint8 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e = mouse_event(type, SDL_BUTTON_LEFT, x, y);
            display_scale_pointer(&e);
            display_rotate_pointer(&e);
            touch_event(e, 0);
        }
        return keyboard->Get_Val();
    }
    // The key the touchscreen at display pixel (x, y) selects.
    std::string touched(int x, int y) {
        keyboard->UnSelectSection(1);
        display_rotate_point(&x, &y);
        touch_to_keyboard(x, y);
        return keyboard->Get_Val();
    }
    // From key 1,2 in the middle: the key a pad button selects, and what it sends.
    std::string pressed(int button, bool select) {
        keyboard->Current()->SelectButton(1, 2);
        pending_output.clear();
        select_held = select;
        handle_event(button_down(button));
        return keyboard->Get_Val() + " " + pending_output;
    }
    std::vector<std::unique_ptr<VornaKey>> keys;
};

TEST_F(TurnedInput, ATouchAtTheTurnedPositionSelectsTheSameKey) {
    struct {
        int x, y;
        const char* key;
    } cases[] = {{42, 224, "1,2"}, {30, 210, "0,0"}, {59, 239, "2,4"}, {29, 215, ""}};
    for (int rotation : {90, 180, 270})
        for (int n : {1, 2})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.x << "," << c.y << " rotate " << rotation << " scale " << n);
                display_rotate_stop();
                ASSERT_EQ(pointed(c.x, c.y), c.key);
                display_rotate_start(nullptr, nullptr, rotation, n);
                int x = c.x, y = c.y;
                turn_point(rotation, 320, 240, &x, &y);
                // Any pixel of the n x n block of the turned pixel.
                EXPECT_EQ(pointed(x * n, y * n), c.key);
                EXPECT_EQ(pointed(x * n + n - 1, y * n + n - 1), c.key);
                // The touchscreen reports the display's own pixels.
                EXPECT_EQ(touched(x, y), c.key);
            }
}

// A drag's movement is the step between its turned-back positions.
TEST(DisplayRotatePointer, MotionFollowsThePositions) {
    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        display_rotate_start(nullptr, nullptr, rotation, 1);
        int x0 = 100, y0 = 50, x1 = 93, y1 = 61;
        SDL_Event from = mouse_event(SDL_MOUSEMOTION, 0, x0, y0);
        SDL_Event to = mouse_event(SDL_MOUSEMOTION, 0, x1, y1);
        to.motion.xrel = static_cast<Sint16>(x1 - x0);
        to.motion.yrel = static_cast<Sint16>(y1 - y0);
        display_rotate_pointer(&from);
        display_rotate_pointer(&to);
        EXPECT_EQ(to.motion.xrel, to.motion.x - from.motion.x);
        EXPECT_EQ(to.motion.yrel, to.motion.y - from.motion.y);
    }
    // Off the turned window stays off the screen.
    display_rotate_start(nullptr, nullptr, 90, 2);
    SDL_Event e = mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, -1, 10);
    display_rotate_pointer(&e);
    EXPECT_LT(static_cast<Sint16>(e.button.y), 0);
    display_rotate_stop();
    e = mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 400);
    display_rotate_pointer(&e);
    EXPECT_EQ(e.button.x, 500); // upright: untouched
    EXPECT_EQ(e.button.y, 400);
}

// The pad held with the picture: a direction does on the turned picture what
// the direction it points to does on the upright one, moving the selection or,
// with SELECT, sending the cursor key. With rotate_pad=false the pad stays as
// its case has it.
TEST_F(TurnedInput, ThePadsDirectionsTurnWithThePicture) {
    struct {
        int rotation;
        bool rotate_pad, switch_keys;
        int button;  // pressed on the turned picture
        int upright; // the button pressed upright that does the same
    } cases[] = {
        {90, true, false, pad_up, pad_right},
        {90, true, false, pad_right, pad_down},
        {90, true, false, pad_down, pad_left},
        {90, true, false, pad_left, pad_up},
        {180, true, false, pad_up, pad_down},
        {180, true, false, pad_left, pad_right},
        {270, true, false, pad_up, pad_left},
        {270, true, false, pad_right, pad_up},
        {90, true, true, pad_y, pad_b},  // buttons 12 to 15 as the directions
        {90, true, false, pad_a, pad_a}, // buttons stay
        {90, true, false, pad_up_left, pad_up_right},
        {180, true, false, pad_down_right, pad_up_left},
        {90, false, false, pad_up, pad_up},
        {270, false, true, pad_a, pad_a},
    };
    for (const auto& c : cases)
        for (bool select : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "rotate " << c.rotation << " rotate_pad " << c.rotate_pad << " button "
                         << c.button << " switch_keys " << c.switch_keys << " select " << select);
            settings.switch_keys = c.switch_keys;
            settings.rotate_pad = true;
            display_rotate_stop();
            std::string upright = pressed(c.upright, select);
            settings.rotate_pad = c.rotate_pad;
            display_rotate_start(nullptr, nullptr, c.rotation, 1);
            EXPECT_EQ(pressed(c.button, select), upright);
        }
    // The eight directions go round.
    for (int role = pad_up; role <= pad_up_right; ++role) {
        EXPECT_EQ(pad_direction_turned(pad_direction_turned(role, 90), 270), role);
        EXPECT_EQ(pad_direction_turned(pad_direction_turned(role, 180), 180), role);
        EXPECT_EQ(pad_direction_turned(role, 0), role);
    }
}

} // namespace
