// The background picture stretched to the text area of a screen larger than
// the classic one.
#include "display/picture.h"

#include <gtest/gtest.h>

#include "display/display.h"
#include "test_support.h"

namespace {

TEST(BackgroundFit, AnOpaquePictureIsStretchedToTheFit) {
    setup_display();
    TempDir dir;
    // Four quadrants of 160x120: red, green, blue, white.
    SDL_Surface* picture = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    const Uint16 colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int q = 0; q < 4; ++q) {
        SDL_Rect r = {static_cast<Sint16>(q % 2 * 160), static_cast<Sint16>(q / 2 * 120), 160, 120};
        SDL_FillRect(picture, &r, colours[q]);
    }
    std::string path = dir.file("picture.bmp");
    ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0);
    SDL_FreeSurface(picture);

    set_background_fit(640, 420);
    load_background(path.c_str());
    ASSERT_NE(background_surface, nullptr);
    EXPECT_EQ(background_surface->w, 640);
    EXPECT_EQ(background_surface->h, 420);
    const struct {
        int x, y, q;
    } points[] = {{0, 0, 0},   {319, 209, 0}, {320, 0, 1},   {639, 209, 1},
                  {0, 210, 2}, {319, 419, 2}, {320, 210, 3}, {639, 419, 3}};
    for (const auto& p : points)
        EXPECT_EQ(pixel_at(background_surface, p.x, p.y), colours[p.q]) << p.x << "," << p.y;

    // Without a fit, as it is.
    set_background_fit(0, 0);
    load_background(path.c_str());
    EXPECT_EQ(background_surface->w, 320);
    EXPECT_EQ(background_surface->h, 240);
    teardown_display();
}

} // namespace
