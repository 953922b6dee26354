// What the shell left on the pseudo-terminal when it ended, read within a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/pty.h"
#include "shell/shell_leftover.h"
#include "test_support.h"

namespace {

struct Pair {
    Pair() {
        testing::internal::CaptureStdout(); // the slave's path
        EXPECT_EQ(term_openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        testing::internal::GetCapturedStdout();
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pair() {
        if (slave >= 0)
            close(slave);
        close(master);
    }
    int master = -1, slave = -1;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything the slave's last holder wrote is taken, more than one read's worth
// included, and the end of the slave ends the reading.
TEST(ShellLeftover, AllThatWasWrittenBeforeTheSlaveClosed) {
    for (size_t size : {size_t(0), size_t(11), size_t(3000)}) {
        SCOPED_TRACE(size);
        Pair pair;
        std::string text;
        while (text.size() < size)
            text += "line " + std::to_string(text.size()) + "\n";
        text.resize(size);
        ASSERT_EQ(write(pair.slave, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(pair.slave);
        pair.slave = -1;
        auto start = std::chrono::steady_clock::now();
        // A budget far beyond the test's bound: only the slave's end stops it.
        std::string taken = read_what_the_shell_left(pair.master, 60000, leftover_bytes_most);
        EXPECT_LT(seconds_since(start), 10.0) << "the closed slave did not end the reading";
        std::string expected;
        for (char c : text)
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c); // the tty's ONLCR
        EXPECT_EQ(taken, expected);
    }
}

// A slave another process still holds: quiet, or written to without pause,
// the reading ends with its budget or its most bytes.
TEST(ShellLeftover, AHeldSlaveEndsTheReadingWithTheBudget) {
    struct {
        bool flooding;
        int budget_ms;
        size_t most;
    } cases[] = {{false, 200, leftover_bytes_most}, {true, 200, 1000000000}, {true, 60000, 5000}};
    for (const auto& c : cases) {
        bool flooding = c.flooding;
        SCOPED_TRACE(std::string(flooding ? "flooding" : "quiet") + " for " +
                     std::to_string(c.budget_ms) + " ms, " + std::to_string(c.most) + " bytes");
        Pair pair;
        pid_t writer = fork();
        if (writer == 0) {
            std::string line(200, 'y');
            line += '\n';
            for (;;) {
                if (flooding && write(pair.slave, line.data(), line.size()) < 0)
                    _exit(1);
                if (!flooding)
                    pause();
            }
        }
        close(pair.slave);
        pair.slave = -1;
        auto start = std::chrono::steady_clock::now();
        std::string taken = read_what_the_shell_left(pair.master, c.budget_ms, c.most);
        double took = seconds_since(start);
        kill(writer, SIGKILL);
        int status;
        reap_within(writer, 10, &status);
        EXPECT_LT(took, 5.0) << "the budget did not bound the reading";
        EXPECT_EQ(taken.empty(), !flooding);
        EXPECT_LE(taken.size(), c.most);
    }
}

} // namespace
