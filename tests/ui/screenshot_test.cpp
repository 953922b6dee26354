#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "config/config.h"
#include "input/input.h"
#include "keys/keymap.h"
#include "shell/pty.h"
#include "ui/screenshot.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

std::string text_of(long value, int base) {
    char buffer[20];
    // The fill leaves no stray zero byte that could stand in for the terminator int_to_text has to
    // write.
    memset(buffer, 'x', sizeof buffer);
    return int_to_text(value, buffer, base);
}

TEST(IntToText, DecimalAndHexadecimal) {
    const struct {
        long value;
        int base;
        const char* text;
    } rows[] = {
        {0, 10, "0"},
        {0, 16, "0"},
        {7, 10, "7"},
        {42, 10, "42"},
        {42, 16, "2a"},
        {100000, 10, "100000"},
        {999999, 10, "999999"},
        {15, 16, "f"},
        {16, 16, "10"},
        {1262309120, 16, "4b3d4f00"},
        {0x7fffffffL, 16, "7fffffff"},
        {5123, 10, "5123"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(text_of(row.value, row.base), row.text) << row.value << " base " << row.base;
}

TEST(IntToText, ReturnsTheBufferTerminated) {
    char buffer[20];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(int_to_text(305, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "305");
    // "305" takes bytes 0 to 2 and its terminator byte 3, so an untouched byte 4 shows that
    // nothing was written past the end.
    EXPECT_EQ(buffer[4], 'x');
}

bool all_of(const std::string& s, const char* allowed) {
    // An empty string fails, so a name without microseconds does not pass.
    return !s.empty() && s.find_first_not_of(allowed) == std::string::npos;
}

// Checks prefix + microseconds + seconds in hex for a time within [before, after].
void expect_name_pattern(const std::string& name, const std::string& prefix, const timeval& before,
                         const timeval& after) {
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    std::string numbers = name.substr(prefix.size());
    bool matched = false;
    // Nothing separates the two numbers, and hex digits can look decimal, so each second in the
    // range is tried as the ending. For second 1262309120, "1234564b3d4f00" ends in "4b3d4f00" and
    // leaves "123456" microseconds.
    for (long sec = before.tv_sec; sec <= after.tv_sec && !matched; ++sec) {
        std::string hex = text_of(sec, 16);
        if (numbers.size() <= hex.size() ||
            numbers.compare(numbers.size() - hex.size(), hex.size(), hex) != 0)
            continue;
        std::string usec = numbers.substr(0, numbers.size() - hex.size());
        // The microseconds are not padded: "0" is accepted, "007" is not.
        if (!all_of(usec, "0123456789") || (usec.size() > 1 && usec[0] == '0'))
            continue;
        long value = atol(usec.c_str());
        // The microsecond bounds count only in the first and last second. From 10 s 900 us to 11 s
        // 50 us, second 10 accepts 900 to 999999 and second 11 accepts 0 to 50.
        matched = value < 1000000 && (sec != before.tv_sec || value >= before.tv_usec) &&
                  (sec != after.tv_sec || value <= after.tv_usec);
    }
    EXPECT_TRUE(matched) << name;
}

TEST(ScreenshotName, PrefixMicrosecondsAndHexSeconds) {
    timeval before, after;
    gettimeofday(&before, nullptr);
    std::string name = make_screenshot_name("shot");
    gettimeofday(&after, nullptr);
    expect_name_pattern(name, "shot", before, after);
    EXPECT_EQ(make_screenshot_name("").find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The text of a row of the text layer from column 0, in the colours in use.
std::string text_at(int row, int length) {
    return text_in_row(row, 0, length, static_cast<Uint16>(current_fg),
                       static_cast<Uint16>(current_bg));
}

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        // The line feed sent after a screenshot passes through the key translation, so a modifier
        // left on by another test would change the expected "\n".
        shift_active = caps_lock = ctrl_active = alt_active = select_held = false;
        settings.usb_auto = false;
        pending_output.clear();
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        paint_screen();
    }

    void TearDown() override {
        // Leaves the temporary directory before the destructor of dir, which runs after TearDown,
        // deletes it.
        EXPECT_EQ(chdir(previous), 0);
        if (before_shot != nullptr)
            SDL_FreeSurface(before_shot);
        teardown_display();
        alt_active = false;
        pending_output.clear();
    }

    // A pattern that differs from pixel to pixel and uses all three channels.
    void paint_screen() {
        ASSERT_TRUE(lock_surface(screen_surface));
        for (int y = 0; y < 240; ++y) {
            Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen_surface->pixels) +
                                                    y * screen_surface->pitch);
            for (int x = 0; x < 320; ++x)
                row[x] = static_cast<Uint16>((x * 7 + y * 331) ^ (y << 11) ^ x);
        }
        // SDL surfaces must not be blitted while locked, and the conversion below is a blit.
        unlock_surface(screen_surface);
        // This copy stays as painted whatever is drawn on the screen later, so the saved file has
        // a fixed reference.
        before_shot = SDL_ConvertSurface(screen_surface, screen_surface->format, 0);
        ASSERT_NE(before_shot, nullptr);
    }

    TempDir dir;
    char previous[4096];
    SDL_Surface* before_shot = nullptr;
};

TEST_F(ScreenshotTest, SavesTheScreenAsBmpAndReportsIt) {
    timeval before, after;
    gettimeofday(&before, nullptr);
    take_screenshot();
    gettimeofday(&after, nullptr);

    std::vector<std::string> made = files_in(dir.path);
    // Stops the test here on a wrong count, because made[0] is read next.
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0];
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".bmp");
    expect_name_pattern(name.substr(0, name.size() - 4), "vorna", before, after);

    SDL_Surface* loaded = SDL_LoadBMP(dir.file(name).c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    EXPECT_EQ(loaded->w, 320);
    EXPECT_EQ(loaded->h, 240);
    // pixel_at reads 16-bit pixels, and a loaded BMP may have another depth.
    SDL_Surface* same_format = SDL_ConvertSurface(loaded, before_shot->format, 0);
    ASSERT_NE(same_format, nullptr);
    // Differences are counted so that a bad image gives one failure, not up to 76800.
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            differing += pixel_at(same_format, x, y) != pixel_at(before_shot, x, y);
    EXPECT_EQ(differing, 0);
    SDL_FreeSurface(same_format);
    SDL_FreeSurface(loaded);

    const std::string message = "Saved screenshot " + name;
    // The message starts at cell 0 and fits the 53 columns: 17 characters of text and a name of at
    // most 23 make 40.
    EXPECT_EQ(cursor_pos, static_cast<int>(message.size()));
    EXPECT_EQ(text_at(0, static_cast<int>(message.size())), message);
    EXPECT_EQ(pending_output, "\n");
}

TEST_F(ScreenshotTest, EveryCallWritesAFurtherFile) {
    take_screenshot();
    // The pause moves the microseconds on, so the second name differs and does not replace the
    // first file.
    usleep(2000);
    take_screenshot();
    EXPECT_EQ(files_in(dir.path).size(), 2u);
    EXPECT_EQ(pending_output, "\n\n");
}

TEST_F(ScreenshotTest, LineFeedGoesThroughTheKeyTranslation) {
    alt_active = true;
    take_screenshot();
    // Alt sets the top bit of the line feed: 0x0a becomes 0x8a.
    EXPECT_EQ(pending_output, "\x8a");
}

TEST_F(ScreenshotTest, UnwritableDirectoryIsReportedAndSavesNothing) {
    // A working directory that no longer exists cannot take a file, even for root.
    std::string gone = dir.file("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);

    timeval before, after;
    gettimeofday(&before, nullptr);
    take_screenshot();
    gettimeofday(&after, nullptr);

    EXPECT_TRUE(files_in(dir.path).empty());
    const std::string prefix = "Unable to save screenshot ";
    // The cursor stands right after the message, so its position is the length to read. At most 26
    // + 23 = 49 characters, it stays within row 0.
    std::string shown = text_at(0, cursor_pos);
    ASSERT_EQ(shown.compare(0, prefix.size(), prefix), 0) << shown;
    std::string name = shown.substr(prefix.size());
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".bmp");
    expect_name_pattern(name.substr(0, name.size() - 4), "vorna", before, after);
    EXPECT_EQ(pending_output, "\n");
}

TEST_F(ScreenshotTest, FailedWriteIsReportedAndLeavesNoFile) {
    // The file can be created but not filled.
    rlimit saved_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it makes
    // the write fail with an error instead.
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_limit;
    // Only the soft limit is lowered; with the hard limit unchanged, the old value can be restored
    // without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    take_screenshot();
    // Restored before the checks, so that whatever the test program writes next is not cut off.
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    signal(SIGXFSZ, saved_handler);

    EXPECT_TRUE(files_in(dir.path).empty());
    const std::string prefix = "Unable to save screenshot vorna";
    EXPECT_EQ(text_at(0, static_cast<int>(prefix.size())), prefix);
    EXPECT_EQ(pending_output, "\n");
}

// A directory on a full file system and one on a read-only one, each a small
// tmpfs in a mount namespace of a child process: no partial file is left and
// the failure is reported. Skipped where the namespace cannot be made.
TEST_F(ScreenshotTest, FullOrReadOnlyFileSystemIsReportedAndLeavesNoFile) {
    struct {
        const char* name;
        const char* options;
        unsigned long flags;
    } cases[] = {
        {"full", "size=16k", 0},
        {"read-only", "size=1m", MS_RDONLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string where = dir.file(c.name);
        ASSERT_EQ(mkdir(where.c_str(), 0755), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The private remount keeps the tmpfs out of the parent's namespace, and the mount
            // disappears with the child. Exit status 77 tells the parent to skip.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", where.c_str(), "tmpfs", c.flags, c.options) != 0)
                _exit(77);
            // Fill what a full disk leaves: nothing.
            if (c.flags == 0) {
                FILE* filler = fopen((where + "/filler").c_str(), "wb");
                char block[1024] = {};
                while (filler != nullptr && fwrite(block, 1, sizeof block, filler) == sizeof block)
                    ;
                if (filler != nullptr)
                    fclose(filler);
            }
            if (chdir(where.c_str()) != 0)
                _exit(2);
            // The check below reads row 0, so the message has to start there.
            cursor_pos = 0;
            take_screenshot();
            const std::string prefix = "Unable to save screenshot vorna";
            bool reported = text_at(0, static_cast<int>(prefix.size())) == prefix;
            std::vector<std::string> left = files_in(where);
            bool nothing_left = left.empty() || (left.size() == 1 && left[0] == "filler");
            // _exit skips the destructors, so the child does not delete the parent's temporary
            // directory. Its pending_output is a copy made by fork, so one case's line feed does
            // not reach the next.
            _exit(reported && nothing_left && pending_output == "\n" ? 0 : 1);
        }
        int status = -1;
        ASSERT_TRUE(reap_within(pid, 30, &status)) << "the child did not end within 30 s";
        // The exit status means something only for a child that ended by itself, so a signal is
        // ruled out first.
        ASSERT_TRUE(WIFEXITED(status)) << describe_status(status);
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no mount namespace with a tmpfs here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a file was left or nothing was reported";
    }
}

} // namespace
