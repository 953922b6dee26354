// Sessions side by side: switching keeps each one's screen, cursor, view into
// its scrollback and selection exactly, and its shell; a hidden one's output is
// read into its console without drawing; a shell's end closes its session.
#include "sessions/sessions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/select.h>
#include <vector>

#include "console/console.h"
#include "screen/terminal.h"
#include "shell/pty.h"
#include "test_support.h"

namespace {

void write(Console& console, const std::string& bytes) {
    console.write(bytes.data(), static_cast<int>(bytes.size()));
}

// The screen's pixels, as the display shows them.
std::vector<Uint16> screen_pixels() {
    std::vector<Uint16> out;
    SDL_LockSurface(screen_surface);
    for (int y = 0; y < screen_surface->h; ++y) {
        const Uint16* row = reinterpret_cast<const Uint16*>(
            static_cast<const char*>(screen_surface->pixels) + y * screen_surface->pitch);
        out.insert(out.end(), row, row + screen_surface->w);
    }
    SDL_UnlockSurface(screen_surface);
    return out;
}

// One pass of the hidden sessions' traffic, waiting up to 50 ms.
void serve_once(Sessions& sessions) {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    int top = 0;
    sessions.add_to_wait(&readable, &writable, &top);
    struct timeval wait = {0, 50000};
    if (top > 0 && select(top, &readable, &writable, nullptr, &wait) > 0)
        sessions.serve_hidden(readable, writable);
}

class SessionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        testing::internal::CaptureStdout();
        start_program("/bin/cat");
        first_pid = Shell::shown().pid();
        first_master = pty_master_fd;
        console_start(100);
    }
    void TearDown() override {
        sessions.reset();
        if (Shell::shown().pid() > 0 && !Shell::shown().ended())
            kill(Shell::shown().pid(), SIGKILL);
        console_stop();
        testing::internal::GetCapturedStdout();
        teardown_display();
        signal(SIGCHLD, SIG_DFL);
    }
    void make(const std::vector<std::string>& program) {
        ShellDescription description;
        description.program = program;
        sessions.reset(new Sessions(3, description, 100, 0));
    }

    pid_t first_pid = -1;
    int first_master = -1;
    std::unique_ptr<Sessions> sessions;
};

TEST_F(SessionsTest, SwitchingKeepsEachScreenCursorViewAndSelection) {
    make({"/bin/cat"});
    Console& first = sessions->console(0);
    for (int i = 0; i < term_rows + 12; ++i)
        write(first, "first " + std::to_string(i) + "\r\n");
    write(first, "\033[31mred\033[3;7H");
    first.page(1);
    first.copy().select_start(2, 0);
    first.copy().select_extend(2, 4);
    first.copy().select_finish();
    ASSERT_GT(first.view_offset(), 0);
    ASSERT_TRUE(first.copy().marks_active());
    const std::vector<int> cells = console_every_cell(first);
    const std::vector<Uint16> pixels = screen_pixels();
    const VTermPos cursor = first.cursor();
    const int offset = first.view_offset(), held = first.scrollback_count();

    // A slot not in use: its shell starts, its console is new and shown.
    ASSERT_TRUE(sessions->show(1));
    EXPECT_EQ(sessions->shown(), 1);
    EXPECT_EQ(console_shown(), &sessions->console(1));
    EXPECT_NE(Shell::shown().pid(), first_pid);
    EXPECT_NE(pty_master_fd, first_master);
    EXPECT_EQ(sessions->shell(0).pid(), first_pid);
    EXPECT_EQ(sessions->shell(0).master(), first_master);
    Console& second = sessions->console(1);
    EXPECT_EQ(console_row_text(second, 0, 6), "......");
    write(second, "second\r\n\033[10;20H");
    EXPECT_NE(screen_pixels(), pixels);
    const pid_t second_pid = Shell::shown().pid();
    // What the shown console sends goes to its own shell alone.
    pty_send("x", 1);
    EXPECT_EQ(sessions->shell(1).pending(), "x");
    EXPECT_EQ(sessions->shell(0).pending(), "");

    ASSERT_TRUE(sessions->show(0));
    EXPECT_EQ(pty_master_fd, first_master);
    EXPECT_EQ(Shell::shown().pid(), first_pid);
    EXPECT_EQ(sessions->shell(1).pid(), second_pid);
    EXPECT_EQ(sessions->shell(1).pending(), "x");
    EXPECT_EQ(console_every_cell(first), cells);
    EXPECT_EQ(first.view_offset(), offset);
    EXPECT_EQ(first.scrollback_count(), held);
    EXPECT_EQ(first.cursor().row, cursor.row);
    EXPECT_EQ(first.cursor().col, cursor.col);
    EXPECT_TRUE(first.copy().marks_active());
    EXPECT_EQ(screen_pixels(), pixels);

    // And back: the second as it was left, its cursor where it was.
    sessions->step(1);
    EXPECT_EQ(sessions->shown(), 1);
    EXPECT_EQ(console_row_text(second, 0, 6), "second");
    EXPECT_EQ(second.cursor().row, 9);
    EXPECT_EQ(second.cursor().col, 19);
    // Stepping goes round the slots in use only.
    sessions->step(1);
    EXPECT_EQ(sessions->shown(), 0);
    sessions->step(-1);
    EXPECT_EQ(sessions->shown(), 1);
}

TEST_F(SessionsTest, AHiddenSessionsOutputIsReadIntoItsConsoleWithoutDrawing) {
    make({"/bin/sh", "-c", "printf 'hidden\\a output'; exec sleep 30"});
    ASSERT_TRUE(sessions->show(1));
    ASSERT_TRUE(sessions->show(0));
    const std::vector<Uint16> pixels = screen_pixels();
    Console& hidden = sessions->console(1);
    EXPECT_TRUE(within_seconds(5, [&] {
        serve_once(*sessions);
        return console_row_text(hidden, 0, 13) == "hidden.output";
    })) << console_row_text(hidden, 0, 13);
    EXPECT_TRUE(sessions->unseen(1));
    EXPECT_TRUE(sessions->rang(1));
    // Nothing drawn but its number in the top right corner.
    EXPECT_EQ(text_in_row(0, term_cols - 1, 1, default_bg, default_fg), "2");
    std::vector<Uint16> now = screen_pixels();
    for (int y = 0; y < cell_height; ++y)
        for (int x = (term_cols - 1) * cell_width; x < term_cols * cell_width; ++x)
            now[static_cast<size_t>(y * screen_surface->w + x)] =
                pixels[static_cast<size_t>(y * screen_surface->w + x)];
    EXPECT_EQ(now, pixels);
    // Shown, the marks go.
    ASSERT_TRUE(sessions->show(1));
    EXPECT_FALSE(sessions->unseen(1));
    EXPECT_FALSE(sessions->rang(1));
}

TEST_F(SessionsTest, AShellsEndClosesItsSessionAndTheLastOneEndsTheLoop) {
    make({"/bin/sh", "-c", "printf 'last words'"});
    ASSERT_TRUE(sessions->show(2));
    // The shown one's end: the next in use after it (round to the first) shown.
    EXPECT_TRUE(within_seconds(5, [&] {
        EXPECT_TRUE(sessions->settle_ends());
        return sessions->shown() == 0;
    }));
    EXPECT_FALSE(sessions->in_use(2));
    EXPECT_EQ(pty_master_fd, first_master);
    // A hidden one's end closes it where it is.
    ASSERT_TRUE(sessions->show(1));
    ASSERT_TRUE(sessions->show(0));
    EXPECT_TRUE(within_seconds(5, [&] {
        EXPECT_TRUE(sessions->settle_ends());
        return !sessions->in_use(1);
    }));
    EXPECT_EQ(sessions->used(), 1);
    // The last one's end leaves none.
    kill(first_pid, SIGKILL);
    EXPECT_TRUE(within_seconds(5, [&] { return !sessions->settle_ends(); }));
}

} // namespace
