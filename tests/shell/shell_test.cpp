// Several shells at once in one process: each with its own pseudo-terminal,
// bytes, size and end, and none of them the shown one's globals.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "shell/pty.h"
#include "shell/shell.h"

namespace {

// Answers each line it reads with its name and the line; "size" with its
// window size, "end" by ending. Its first line is its size.
const char* const answering =
    "stty size; while read line; do case $line in size) stty size;; end) exit 0;; "
    "*) echo \"$0 got $line\";; esac; done";

ShellDescription answering_shell(const char* name, int rows, int cols) {
    ShellDescription description;
    description.program = {"/bin/sh", "-c", answering, name};
    description.rows = rows;
    description.cols = cols;
    return description;
}

// What the shell writes until text is among it, or a few seconds pass; a
// failure when text does not come.
std::string output_until(const Shell& shell, const std::string& text) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {shell.master(), POLLIN, 0};
        char buffer[512];
        ssize_t n = poll(&p, 1, 50) > 0 ? read(shell.master(), buffer, sizeof buffer) : 0;
        if (n > 0)
            seen.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_NE(seen.find(text), std::string::npos) << seen;
    return seen;
}

void say(Shell& shell, const std::string& line) {
    shell.send(line.data(), line.size());
    while (!shell.pending().empty())
        ASSERT_GT(shell.write_pending(), 0);
}

bool ends_within_seconds(Shell& shell, int seconds) {
    for (int i = 0; i < seconds * 50 && !shell.ended(); ++i)
        usleep(20000);
    return shell.ended();
}

class Shells : public ::testing::Test {
  protected:
    void TearDown() override { signal(SIGCHLD, SIG_DFL); }

    // Starts a shell with the slave's path kept off the test's output.
    std::unique_ptr<Shell> started(const ShellDescription& description) {
        auto shell = std::make_unique<Shell>();
        testing::internal::CaptureStdout();
        bool ok = shell->start(description);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
        return shell;
    }
};

TEST_F(Shells, TwoAtOnceAreDrivenAndEndApart) {
    std::unique_ptr<Shell> a = started(answering_shell("a", 10, 20));
    std::unique_ptr<Shell> b = started(answering_shell("b", 30, 70));
    ASSERT_GE(a->master(), 0);
    ASSERT_GE(b->master(), 0);
    EXPECT_NE(a->master(), b->master());
    EXPECT_NE(a->pid(), b->pid());

    // Each its own size and its own bytes.
    output_until(*a, "10 20\r\n");
    output_until(*b, "30 70\r\n");
    say(*a, "hello\n");
    say(*b, "world\n");
    std::string out_a = output_until(*a, "a got hello\r\n");
    std::string out_b = output_until(*b, "b got world\r\n");
    EXPECT_EQ(out_a.find("world"), std::string::npos) << out_a;
    EXPECT_EQ(out_b.find("hello"), std::string::npos) << out_b;

    // A size change reaches its own shell alone.
    a->resize(12, 34);
    say(*a, "size\n");
    say(*b, "size\n");
    output_until(*a, "12 34\r\n");
    output_until(*b, "30 70\r\n");
    EXPECT_EQ(a->size().ws_row, 12);
    EXPECT_EQ(b->size().ws_row, 30);

    // One ends while the other runs on.
    say(*a, "end\n");
    EXPECT_TRUE(ends_within_seconds(*a, 5)) << "the end of a was not seen";
    EXPECT_FALSE(b->ended()) << "b taken for ended with a";
    say(*b, "again\n");
    output_until(*b, "b got again\r\n");
    EXPECT_FALSE(b->ended());

    // The one left alone: its end is seen too.
    say(*b, "end\n");
    EXPECT_TRUE(ends_within_seconds(*b, 5)) << "the end of b was not seen";

    // The shown shell's globals were never theirs.
    EXPECT_EQ(pty_master_fd, -1);
    EXPECT_EQ(pending_output, "");
    EXPECT_FALSE(shell_ended);
    EXPECT_EQ(window_size.ws_row, 0);
}

// A shell given up while its process runs: the process goes with it, and its
// end is not taken for the end of the one still running.
TEST_F(Shells, OneDestroyedWhileRunningLeavesTheOtherRunning) {
    std::unique_ptr<Shell> kept = started(answering_shell("kept", 5, 6));
    std::unique_ptr<Shell> gone = started(answering_shell("gone", 7, 8));
    output_until(*gone, "7 8\r\n");
    pid_t pid = gone->pid();
    gone.reset();
    EXPECT_EQ(kill(pid, 0), -1) << "the process of the shell destroyed still runs";
    say(*kept, "still\n");
    output_until(*kept, "kept got still\r\n");
    EXPECT_FALSE(kept->ended()) << "the end of the shell destroyed was taken for this one's";
    say(*kept, "end\n");
    EXPECT_TRUE(ends_within_seconds(*kept, 5));
}

// Another shell shown: the shown one's fields (the globals) exchanged with a
// running one's, its process, bytes and size with them, and each end still
// seen by the object that holds its process; the masters are not inherited by
// the programs of shells started later.
TEST_F(Shells, SwappedWithTheShownOneTheyExchangeEverything) {
    std::unique_ptr<Shell> hidden = started(answering_shell("hidden", 11, 22));
    std::unique_ptr<Shell> other = started(answering_shell("other", 5, 6));
    const pid_t pid = hidden->pid();
    const int master = hidden->master();
    EXPECT_NE(fcntl(master, F_GETFD) & FD_CLOEXEC, 0);
    output_until(*hidden, "11 22\r\n");
    hidden->send("queued", 6);

    Shell::shown().swap(*hidden);
    EXPECT_EQ(pty_master_fd, master);
    EXPECT_EQ(Shell::shown().pid(), pid);
    EXPECT_EQ(pending_output, "queued");
    EXPECT_EQ(window_size.ws_row, 11);
    EXPECT_EQ(window_size.ws_col, 22);
    EXPECT_EQ(hidden->master(), -1);
    EXPECT_EQ(hidden->pid(), -1);
    EXPECT_EQ(hidden->pending(), "");
    pending_output.clear();
    say(Shell::shown(), "end\n");
    EXPECT_TRUE(ends_within_seconds(Shell::shown(), 5)) << "the swapped shell's end was not seen";
    EXPECT_TRUE(shell_ended);
    EXPECT_FALSE(other->ended());

    // Back: the ended one's fields go to the object, the globals empty again.
    Shell::shown().swap(*hidden);
    EXPECT_EQ(hidden->pid(), pid);
    EXPECT_TRUE(hidden->ended());
    EXPECT_EQ(pty_master_fd, -1);
    EXPECT_FALSE(shell_ended);
    say(*other, "end\n");
    EXPECT_TRUE(ends_within_seconds(*other, 5));
}

} // namespace
