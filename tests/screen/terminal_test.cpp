#include <gtest/gtest.h>

#include <string>

#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

class TerminalTest : public ::testing::Test {
  protected:
    void TearDown() override { teardown_display(); }
};

const char* const a_4x6 = ".#..\n"
                          "#.#.\n"
                          "###.\n"
                          "#.#.\n"
                          "#.#.\n"
                          "....";

TEST_F(TerminalTest, GeometryOfBothFontsWithAndWithoutKeyboard) {
    struct {
        int size;
        bool keyboard;
        int cols, rows, height;
    } cases[] = {{1, true, 53, 21, 210},
                 {1, false, 53, 24, 240},
                 {2, true, 80, 35, 210},
                 {2, false, 80, 40, 240},
                 {7, true, 53, 21, 210}};
    for (const auto& c : cases) {
        set_geometry(c.size, c.keyboard);
        EXPECT_EQ(term_cols, c.cols);
        EXPECT_EQ(term_rows, c.rows);
        EXPECT_EQ(text_height, c.height);
        EXPECT_EQ(term_rows * cell_height, text_height);
    }
}

TEST_F(TerminalTest, DrawsTheLetterAOfEachFont) {
    setup_display(1, true);
    draw_glyph(screen_surface, background_surface, text_surface, 2, 3, 'A', 0x0000, 0xffff, 0);
    EXPECT_EQ(cell_picture(2, 3, 0xffff, 0x0000), letter_a_6x10);
    teardown_display();

    setup_display(2, true);
    draw_glyph(screen_surface, background_surface, text_surface, 4, 70, 'A', 0x0000, 0xffff, 0);
    EXPECT_EQ(cell_picture(4, 70, 0xffff, 0x0000), a_4x6);
}

TEST_F(TerminalTest, BlankAndBoxGlyphs) {
    setup_display();
    draw_glyph(screen_surface, background_surface, text_surface, 0, 0, 0, 0x001f, 0xffff, 0);
    draw_glyph(screen_surface, background_surface, text_surface, 0, 1, 127, 0x001f, 0xffff, 0);
    draw_glyph(screen_surface, background_surface, text_surface, 0, 2, 32, 0x001f, 0xffff, 1);
    std::string box = cell_picture(0, 0, 0xffff, 0x001f);
    EXPECT_NE(box.find('#'), std::string::npos);
    EXPECT_TRUE(rect_is(text_surface, 6, 0, 6, 10, 0x001f)) << "127 is blank";
    EXPECT_TRUE(rect_is(text_surface, 12, 0, 6, 10, 0xffff)) << "reversed blank is fg";
}

TEST_F(TerminalTest, ReverseVideoSwapsTheColours) {
    setup_display();
    draw_glyph(screen_surface, background_surface, text_surface, 1, 1, 'A', 0x0000, 0xf800, 1);
    EXPECT_EQ(cell_picture(1, 1, 0x0000, 0xf800), letter_a_6x10);
}

TEST_F(TerminalTest, DefaultBackgroundIsTransparentOverThePicture) {
    setup_display();
    install_background(0x1234);
    // A cell in the start-up background colour shows the picture; SGR 40
    // (black) is the same colour and so just as transparent.
    feed("\033[40mA\033[41mB");
    int x = 0, y = 0;
    EXPECT_EQ(pixel_at(screen_surface, x, y), 0x1234);         // blank corner of the A
    EXPECT_EQ(pixel_at(screen_surface, x + 2, y + 1), 0xffff); // its top stroke
    EXPECT_EQ(pixel_at(screen_surface, 6, 0), 0xf800);         // red behind the B
}

TEST_F(TerminalTest, ReverseWithDefaultsShowsThePictureThroughTheStrokes) {
    setup_display();
    install_background(0x1234);
    feed("\033[7mA");
    EXPECT_EQ(pixel_at(screen_surface, 0, 0), 0xffff);
    EXPECT_EQ(pixel_at(screen_surface, 2, 1), 0x1234);
}

TEST_F(TerminalTest, WithoutAPictureTheTextAreaShowsTheDefaultBackground) {
    setup_display();
    default_bg = current_bg = 0x0841;
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, 0x0841);
    SDL_FillRect(text_surface, nullptr, 0x0841);
    feed("x");
    EXPECT_EQ(pixel_at(screen_surface, 0, 0), 0x0841);
    teardown_display();

    setup_display();
    default_bg = current_bg = 0x0841;
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, 0x0841);
    SDL_FillRect(text_surface, nullptr, 0x0841);
    install_background(0x2222, 100, 50);
    compose_rect(0, 0, 320, text_height);
    EXPECT_EQ(pixel_at(screen_surface, 99, 49), 0x2222);
    EXPECT_EQ(pixel_at(screen_surface, 100, 10), 0x0841);
    EXPECT_EQ(pixel_at(screen_surface, 10, 50), 0x0841);
}

TEST_F(TerminalTest, CursorUnderlineLivesOnTheScreenOnly) {
    setup_display();
    install_background(0x1111);
    compose_rect(0, 0, 320, text_height);
    feed("\n\n_"); // underscore's stroke sits on the cell's bottom rows
    cursor_pos = 2 * term_cols + 4;
    draw_cursor();
    EXPECT_EQ(cursor_drawn_at, cursor_pos);
    EXPECT_TRUE(rect_is(screen_surface, 24, 29, 6, 1, 0x07e0));
    EXPECT_TRUE(rect_is(text_surface, 24, 29, 6, 1, 0x0000)) << "never enters the text layer";
    EXPECT_EQ(pixel_at(screen_surface, 24, 28), 0x1111);

    // Drawn again at the same place costs nothing; moving it restores the strip.
    SDL_FillRect(screen_surface, nullptr, 0);
    draw_cursor();
    EXPECT_EQ(pixel_at(screen_surface, 24, 29), 0x0000);
    cursor_pos = 0;
    draw_cursor();
    EXPECT_TRUE(rect_is(screen_surface, 24, 29, 6, 1, 0x1111));
    EXPECT_TRUE(rect_is(screen_surface, 0, 9, 6, 1, 0x07e0));
    erase_cursor();
    EXPECT_EQ(cursor_drawn_at, -1);
    EXPECT_TRUE(rect_is(screen_surface, 0, 9, 6, 1, 0x1111));
}

TEST_F(TerminalTest, NoGlyphReachesTheTwoSpareColumns) {
    setup_display();
    for (int i = 0; i < term_rows * term_cols - 1; ++i)
        feed(std::string(1, static_cast<char>(0xdb)));
    EXPECT_TRUE(rect_is(text_surface, 318, 0, 2, text_height, 0x0000));
}

TEST_F(TerminalTest, CellsOutsideTheLayerAreSkipped) {
    setup_display();
    draw_glyph(screen_surface, background_surface, text_surface, term_rows, 0, 'A', 0, 0xffff, 0);
    draw_glyph(screen_surface, background_surface, text_surface, -1, -1, 'A', 0, 0xffff, 0);
    draw_glyph(screen_surface, background_surface, text_surface, 0, term_cols, 'A', 0, 0xffff, 0);
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 320, text_height, 0x0000));
}

} // namespace

namespace {

TEST_F(TerminalTest, APrintedByteMakesThreeSmallPushes) {
    setup_display();
    draw_cursor();
    record_pushes(true);
    feed("a");
    std::vector<Push> want = {{screen_surface, 0, 9, 6, 1},  // the old underline goes
                              {screen_surface, 0, 0, 6, 10}, // the cell
                              {screen_surface, 6, 9, 6, 1}}; // the new underline
    EXPECT_EQ(pushes(), want);
}

TEST_F(TerminalTest, ScrollingPushesTheTextAreaOnly) {
    setup_display();
    cursor_pos = (term_rows - 1) * term_cols;
    record_pushes(true);
    feed("\n");
    ASSERT_EQ(pushes().size(), 2u);
    EXPECT_EQ(pushes()[0], (Push{screen_surface, 0, 0, 320, 210}));
    EXPECT_EQ(pushes()[1], (Push{screen_surface, 0, 209, 6, 1}));
}

} // namespace

namespace {

TEST_F(TerminalTest, ATransparentPictureIsLaidOverTheBackgroundColour) {
    setup_display();
    SDL_Surface* picture = install_background(0x1234);
    SDL_SetAlpha(picture, SDL_SRCALPHA, 0); // wholly transparent
    feed("A\b\033[K");
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 6, 9, 0x0000)) << "no trace of the erased A";
}

} // namespace

namespace {

// The screen as the SDL blits of the picture and the text layer make it.
std::vector<Uint16> blitted(SDL_Surface* picture, SDL_Surface* layer) {
    SDL_Surface* out = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(out, nullptr, 0x0841);
    SDL_UpperBlit(picture, nullptr, out, nullptr);
    SDL_Rect area = {0, 0, 320, static_cast<Uint16>(text_height)};
    SDL_Rect src = area, dst = area;
    SDL_UpperBlit(layer, &src, out, &dst);
    std::vector<Uint16> pixels;
    for (int y = 0; y < text_height; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.push_back(pixel_at(out, x, y));
    SDL_FreeSurface(out);
    return pixels;
}

std::vector<Uint16> text_area() {
    std::vector<Uint16> pixels;
    for (int y = 0; y < text_height; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.push_back(pixel_at(screen_surface, x, y));
    return pixels;
}

void fill_pattern(SDL_Surface* s, Uint32 seed) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w * s->format->BytesPerPixel; ++x) {
            seed = seed * 1103515245 + 12345;
            static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>(seed >> 16);
        }
    SDL_UnlockSurface(s);
}

// The text area composed over pictures of the screen's format and of others,
// with and without the layer's colour key, is what SDL's blits give.
TEST_F(TerminalTest, ComposedTextAreaIsWhatTheBlitsGive) {
    struct {
        const char* name;
        int depth;
        bool keyed;
    } cases[] = {{"picture read from a file, 24 bits", 24, true},
                 {"picture of the screen's format", 16, true},
                 {"32-bit picture", 32, true},
                 {"layer without colour key", 24, false}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_display();
        SDL_Surface* picture =
            c.depth == 16 ? SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0)
            : c.depth == 24
                ? SDL_CreateRGBSurface(0, 320, 240, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0)
                : SDL_CreateRGBSurface(0, 320, 240, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
        fill_pattern(picture, 7);
        std::string path = dir.file("picture.bmp");
        ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0);
        SDL_FreeSurface(picture);
        load_background(path.c_str());
        ASSERT_NE(background_surface, nullptr);
        fill_pattern(text_surface, 3);
        // Whole cells of the key colour, so that the picture shows through.
        SDL_Rect hole = {30, 20, 60, 40};
        SDL_FillRect(text_surface, &hole, 0);
        if (!c.keyed)
            SDL_SetColorKey(text_surface, 0, 0);
        std::vector<Uint16> want = blitted(background_surface, text_surface);
        compose_rect(0, 0, 320, text_height);
        EXPECT_TRUE(text_area() == want);
        // A cell on its own too.
        SDL_FillRect(screen_surface, nullptr, 0x0841);
        compose_rect(0, 0, 320, text_height);
        SDL_FillRect(screen_surface, nullptr, 0xffff);
        for (int row = 0; row < term_rows; ++row)
            for (int col = 0; col < term_cols; ++col)
                compose_rect(col * cell_width, row * cell_height, cell_width, cell_height);
        compose_rect(term_cols * cell_width, 0, 320 - term_cols * cell_width, text_height);
        EXPECT_TRUE(text_area() == want) << "cell by cell";
        teardown_display();
    }
}

// sdl12-compat (1.2.50 on) holds back a partial update until a later update
// or event poll: the loop then shows it with one push of the whole screen.
TEST_F(TerminalTest, PartialUpdatesHeldBackAreShownByOneWholePush) {
    const SDL_version* v = SDL_Linked_Version();
    bool deferred = v->major == 1 && v->minor == 2 && v->patch >= 50;
    setup_display();
    display_update(screen_surface, 0, 0, 0, 0); // whatever earlier tests left unshown
    EXPECT_FALSE(display_update_unshown());
    record_pushes(true);
    feed("a");
    EXPECT_EQ(display_update_unshown(), deferred);
    size_t before = pushes().size();
    display_show();
    if (deferred) {
        ASSERT_EQ(pushes().size(), before + 1);
        EXPECT_EQ(pushes().back(), (Push{screen_surface, 0, 0, 0, 0}));
    } else {
        EXPECT_EQ(pushes().size(), before);
    }
    EXPECT_FALSE(display_update_unshown());
    display_show();
    EXPECT_EQ(pushes().size(), before + (deferred ? 1 : 0)) << "nothing left to show";
    feed("b");
    display_update(screen_surface, 0, 0, 320, 240);
    EXPECT_FALSE(display_update_unshown()) << "a whole push shows everything";
}

// Every row pattern in each width, colours with bits above 16 that are cut
// off, and the pixels either side of the block left as they were.
TEST_F(TerminalTest, GlyphRowsOfEveryWidthAreTheirBits) {
    setup_display();
    const int on = 0x1f81f, off = 0x30841; // 0xf81f and 0x0841 once cut to 16 bits
    for (int width : {1, 3, 4, 5, 6, 7, 8}) {
        for (int byte = 0; byte < 256; ++byte) {
            SDL_FillRect(text_surface, nullptr, 0x1234);
            unsigned char glyph[2] = {static_cast<unsigned char>(byte),
                                      static_cast<unsigned char>(~byte)};
            ASSERT_TRUE(write_glyph(text_surface, 10, 3, glyph, width, 2, on, off));
            for (int r = 0; r < 2; ++r) {
                for (int i = 0; i < width; ++i) {
                    Uint16 want = (glyph[r] & (0x80 >> i)) ? 0xf81f : 0x0841;
                    ASSERT_EQ(pixel_at(text_surface, 10 + i, 3 + r), want)
                        << "width " << width << ", byte " << byte << ", row " << r << ", x " << i;
                }
                ASSERT_EQ(pixel_at(text_surface, 9, 3 + r), 0x1234);
                ASSERT_EQ(pixel_at(text_surface, 10 + width, 3 + r), 0x1234)
                    << "width " << width << ", byte " << byte;
            }
            ASSERT_TRUE(rect_is(text_surface, 10, 2, width, 1, 0x1234));
            ASSERT_TRUE(rect_is(text_surface, 10, 5, width, 1, 0x1234));
        }
    }
}

// A run of glyphs side by side, each in its own colours, some underlined: every
// pixel of the run is its glyph's, and none beside the run is touched, also
// where the run ends at the surface's right edge; a run past it touches nothing.
TEST_F(TerminalTest, GlyphRunsAreTheirGlyphsSideBySide) {
    setup_display();
    const unsigned char rows[4][3] = {
        {0xFF, 0x81, 0x00}, {0xA5, 0x5A, 0xC3}, {0x00, 0xFF, 0x18}, {0x3C, 0x42, 0x99}};
    const int height = 3;
    for (int width : {4, 5, 6, 8}) {
        for (int count = 1; count <= 4; ++count) {
            GlyphPaint run[4];
            for (int k = 0; k < count; ++k)
                run[k] = GlyphPaint{rows[k], static_cast<Uint16>(0xF800 + k),
                                    static_cast<Uint16>(0x07E0 + k), k == 1};
            int right_edge = text_surface->w - width * count;
            for (int x : {7, right_edge}) {
                SDL_FillRect(text_surface, nullptr, 0x1234);
                ASSERT_TRUE(write_glyphs(text_surface, x, 2, run, count, width, height));
                for (int k = 0; k < count; ++k)
                    for (int r = 0; r < height; ++r) {
                        unsigned bits = run[k].underline && r == height - 1 ? 0xFF : rows[k][r];
                        for (int i = 0; i < width; ++i) {
                            Uint16 want = (bits & (0x80 >> i)) ? run[k].on : run[k].off;
                            ASSERT_EQ(pixel_at(text_surface, x + k * width + i, 2 + r), want)
                                << "width " << width << ", count " << count << ", x " << x
                                << ", glyph " << k << ", row " << r << ", pixel " << i;
                        }
                    }
                ASSERT_TRUE(rect_is(text_surface, x, 1, width * count, 1, 0x1234));
                ASSERT_TRUE(rect_is(text_surface, x, 2 + height, width * count, 1, 0x1234));
                ASSERT_TRUE(rect_is(text_surface, x - 1, 2, 1, height, 0x1234));
                if (x != right_edge) {
                    ASSERT_TRUE(rect_is(text_surface, x + width * count, 2, 8, height, 0x1234))
                        << "width " << width << ", count " << count;
                }
            }
            SDL_FillRect(text_surface, nullptr, 0x1234);
            EXPECT_FALSE(write_glyphs(text_surface, right_edge + 1, 2, run, count, width, height));
            EXPECT_FALSE(write_glyphs(text_surface, 7, 2, run, count, width, 0));
            EXPECT_TRUE(rect_is(text_surface, 0, 0, text_surface->w, text_surface->h, 0x1234));
        }
    }
}

TEST_F(TerminalTest, HeldPushesBecomeOnePushOfTheBoxAroundThem) {
    const SDL_version* v = SDL_Linked_Version();
    bool deferred = v->major == 1 && v->minor == 2 && v->patch >= 50;
    setup_display();
    record_pushes(true);
    display_hold();
    display_update(screen_surface, 30, 9, 6, 1);
    display_update(screen_surface, 24, 0, 6, 10);
    display_update(text_surface, 0, 0, 1, 1); // not the screen: pushed as it comes
    display_update(screen_surface, 0, 199, 6, 1);
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_EQ(pushes()[0], (Push{text_surface, 0, 0, 1, 1}));
    display_release();
    ASSERT_EQ(pushes().size(), 2u);
    // Where SDL would hold the partial push back, the whole screen, shown at once.
    EXPECT_EQ(pushes()[1], deferred ? (Push{screen_surface, 0, 0, 0, 0})
                                    : (Push{screen_surface, 0, 0, 36, 200}));
    EXPECT_FALSE(display_update_unshown());
    display_release();
    EXPECT_EQ(pushes().size(), 2u) << "nothing held, nothing pushed";
    display_hold();
    display_release();
    EXPECT_EQ(pushes().size(), 2u) << "a hold without pushes pushes nothing";
    display_hold();
    display_update(screen_surface, 100, 100, 5, 5);
    display_update(screen_surface, 0, 0, 0, 0);
    display_release();
    ASSERT_EQ(pushes().size(), 3u);
    EXPECT_EQ(pushes()[2], deferred ? (Push{screen_surface, 0, 0, 0, 0})
                                    : (Push{screen_surface, 0, 0, 320, 240}));
    display_update(screen_surface, 1, 2, 3, 4);
    ASSERT_EQ(pushes().size(), 4u) << "after the release, pushes go out again";
}

std::string be32(long v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string le16(long v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string le32(long v) {
    return le16(v) + le16(v >> 16);
}

// A picture too large to decode is refused by its header, with a message, and
// the old picture stays; the headers alone are enough to tell.
TEST_F(TerminalTest, AHugePictureIsRefusedBeforeItIsDecoded) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n") + be32(13) + "IHDR";
    const std::string bmp_head = std::string("BM") + le32(0) + le32(0) + le32(54) + le32(40);
    using namespace std::string_literals;
    const std::string jpeg = "\xff\xd8\xff\xe0\x00\x10JFIF"s + std::string(10, '\0') +
                             "\xff\xc0\x00\x11\x08"s + "\x1f\x40" /* 8000 high */ +
                             "\x00\x64"s /* 100 wide */;
    struct {
        const char* name;
        std::string bytes;
        long long w, h;
        bool refused;
    } cases[] = {
        {"png 8000x8000", png + be32(8000) + be32(8000) + "\x08\x02", 8000, 8000, true},
        {"png 4096x4096", png + be32(4096) + be32(4096) + "\x08\x02", 4096, 4096, false},
        {"png 4097 wide", png + be32(4097) + be32(1) + "\x08\x02", 4097, 1, true},
        {"gif 5000x1", std::string("GIF89a") + le16(5000) + le16(1), 5000, 1, true},
        {"bmp top-down 1x9000", bmp_head + le32(1) + le32(-9000), 1, 9000, true},
        {"jpeg 100x8000", jpeg, 100, 8000, true},
    };
    TempDir dir;
    setup_display();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p", c.bytes);
        long long w = 0, h = 0;
        EXPECT_TRUE(picture_size(dir.file("p").c_str(), &w, &h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        SDL_Surface* old = install_background(0x1111);
        testing::internal::CaptureStdout();
        load_background(dir.file("p").c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(background_surface, old);
        std::string message = "Background picture " + dir.file("p") + " is " + std::to_string(c.w) +
                              "x" + std::to_string(c.h) +
                              " pixels, more than 4096x4096: not loaded.\n";
        EXPECT_EQ(printed, c.refused ? message : "");
    }
    long long w = 0, h = 0;
    dir.write("text", "not a picture at all");
    EXPECT_FALSE(picture_size(dir.file("text").c_str(), &w, &h));
    EXPECT_FALSE(picture_size(dir.file("missing").c_str(), &w, &h));
}

} // namespace
