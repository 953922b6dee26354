// The bell's flash: one at a time, for its time.
#include "console/bell.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "console/console.h"
#include "shell/pty.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"

namespace {

// Checks the bell's flash, first as a bare timer given its times by hand, then through the
// console, where a BEL reverses the cells and the pixels. ring starts a flash, left counts it
// down, and ends both reports that the time is up and clears the flash. The console part runs with
// the setting on and off.
TEST(BellFlash, OneFlashAtATimeForItsTime) {
    BellFlash bell;
    EXPECT_FALSE(bell.showing());
    EXPECT_FALSE(bell.ends(1000));
    EXPECT_TRUE(bell.ring(1000));
    EXPECT_TRUE(bell.showing());
    EXPECT_FALSE(bell.ring(1050)) << "a BEL during the flash adds nothing";
    // The refused ring at 1050 does not restart the clock: time still counts from 1000.
    EXPECT_EQ(bell.left(1050), bell_flash_ms - 50);
    EXPECT_FALSE(bell.ends(1000 + bell_flash_ms - 1));
    EXPECT_TRUE(bell.ends(1000 + bell_flash_ms));
    EXPECT_FALSE(bell.showing());
    EXPECT_FALSE(bell.ends(1000 + bell_flash_ms + 1)) << "it ends once";
    EXPECT_TRUE(bell.ring(2000)) << "a later BEL flashes again";
}

// BEL in the console emulation: every cell reversed until the flash's time is up.
TEST(ConsoleBell, FlashesTheTextAreaUnlessNone) {
    setup_display();
    for (bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "bell flashing" : "bell=none");
        settings.bell_flash = flash;
        console_start(100);
        feed("ab");
        // Read before the BEL is fed, so the flash cannot have begun earlier; the extra 1000 ms
        // below covers a start somewhat later.
        long long rung = touch_clock_ms();
        feed("\a");
        EXPECT_EQ(console_timer_running(), flash);
        const int paper = flash ? 0xffff : 0;
        EXPECT_EQ(console_cell(0, 0).bg, paper);
        EXPECT_EQ(console_cell(20, 52).bg, paper);
        EXPECT_EQ(pixel_at(text_surface, 319 - 2, 200), paper) << "pixels too";
        console_update(rung + bell_flash_ms + 1000);
        EXPECT_FALSE(console_timer_running());
        EXPECT_EQ(console_cell(0, 0).bg, 0);
        EXPECT_EQ(console_cell(0, 0).glyph, 'a');
        EXPECT_EQ(pixel_at(text_surface, 319 - 2, 200), 0);
        EXPECT_EQ(pending_output, "") << "nothing answered";
    }
    // The last pass left this shared setting off, so it is put back for later tests.
    settings.bell_flash = true;
    console_stop();
    teardown_display();
}

} // namespace
