// The bell's flash: one at a time, for its time.
#include "bell.h"

#include <gtest/gtest.h>

namespace {

TEST(BellFlash, OneFlashAtATimeForItsTime) {
    BellFlash bell;
    EXPECT_FALSE(bell.showing());
    EXPECT_FALSE(bell.ends(1000));
    EXPECT_TRUE(bell.ring(1000));
    EXPECT_TRUE(bell.showing());
    EXPECT_FALSE(bell.ring(1050)) << "a BEL during the flash adds nothing";
    // The refused ring at 1050 does not restart the flash: the time left still counts from 1000.
    EXPECT_EQ(bell.left(1050), bell_flash_ms - 50);
    EXPECT_FALSE(bell.ends(1000 + bell_flash_ms - 1));
    // The limit is inclusive, and it is this call that clears showing(), which takes no time
    // itself.
    EXPECT_TRUE(bell.ends(1000 + bell_flash_ms));
    EXPECT_FALSE(bell.showing());
    EXPECT_FALSE(bell.ends(1000 + bell_flash_ms + 1)) << "it ends once";
    EXPECT_TRUE(bell.ring(2000)) << "a later BEL flashes again";
}

} // namespace
