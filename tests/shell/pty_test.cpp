#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app.h"
#include "settings.h"
#include "shell/pty.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

// Reads from the master until the output matches, or a few seconds pass.
std::string read_until(int fd, const std::regex& wanted, int seconds = 5) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[512];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                seen.append(buf, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN)
                break;
        }
        if (std::regex_search(seen, wanted))
            break;
    }
    return seen;
}

void say(const std::string& text) {
    ASSERT_EQ(write(pty_master_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

class ShellTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (pty_master_fd >= 0)
            close(pty_master_fd);
        pty_master_fd = -1;
        signal(SIGCHLD, SIG_DFL);
        shell_ended = 0;
    }
};

TEST_F(ShellTest, TheShellSeesTheWindowSizeOfEachLayout) {
    struct {
        int size;
        bool keyboard;
        const char* expected;
    } cases[] = {{1, true, "21 53"}, {1, false, "24 53"}, {2, true, "35 80"}, {2, false, "40 80"}};
    for (const auto& c : cases) {
        set_geometry(c.size, c.keyboard);
        testing::internal::CaptureStdout();
        start_shell();
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(std::regex_match(printed, std::regex("/dev/pts/[0-9]+\n")))
            << "slave path printed once: " << printed;
        say("stty size; exit\n");
        std::regex size(std::string(R"((^|[\s#]))") + c.expected + "\r\n");
        std::string out = read_until(pty_master_fd, size);
        EXPECT_TRUE(std::regex_search(out, size)) << out;
        close(pty_master_fd);
        pty_master_fd = -1;
    }
}

TEST_F(ShellTest, TheEnvironmentIsExactlyHomeAndTerm) {
    setenv("DRAVILUNE_LEAK", "yes", 1);
    set_geometry(1, true);
    testing::internal::CaptureStdout();
    start_shell();
    testing::internal::GetCapturedStdout();
    say("tr '\\0' ' ' < /proc/$$/environ; echo '<end>'; exit\n");
    std::regex exact(R"((^|[\s#])HOME=/mnt/sd TERM=linux <end>\r\n)");
    std::string out = read_until(pty_master_fd, exact);
    EXPECT_TRUE(std::regex_search(out, exact)) << out;
    unsetenv("DRAVILUNE_LEAK");
}

TEST_F(ShellTest, ALocaleIsTheThirdVariable) {
    settings.shell.locale = "C.UTF-8";
    set_geometry(1, true);
    testing::internal::CaptureStdout();
    start_shell();
    testing::internal::GetCapturedStdout();
    settings.shell.locale.clear();
    say("tr '\\0' ' ' < /proc/$$/environ; echo '<end>'; exit\n");
    std::regex exact(R"((^|[\s#])HOME=/mnt/sd TERM=linux LANG=C.UTF-8 <end>\r\n)");
    std::string out = read_until(pty_master_fd, exact);
    EXPECT_TRUE(std::regex_search(out, exact)) << out;
}

TEST_F(ShellTest, AShellThatCannotStartIsNoticed) {
    // execve fails at once: the end of the child must still reach the loop.
    set_geometry(1, true);
    testing::internal::CaptureStdout();
    start_program("/nonexistent/ash");
    testing::internal::GetCapturedStdout();
    // perror may write its two parts apart: the whole message is waited for.
    std::string out = read_until(pty_master_fd, std::regex("Unable to execve\r\n: No such file"));
    EXPECT_NE(out.find("Unable to execve\r\n: No such file"), std::string::npos) << out;
    for (int i = 0; i < 250 && !shell_ended; ++i)
        usleep(20000);
    EXPECT_TRUE(shell_ended) << "the child's end did not reach on_sigchld within 5 s";
}

// -e PROGRAM ARGS: the program, found on PATH, gets its arguments and the
// shell's environment; one that does not exist ends as a shell that fails.
TEST_F(ShellTest, AProgramInPlaceOfTheShell) {
    set_geometry(1, true);
    ShellDescription described;
    described.program = {"sh", "-c",
                         "echo \"[$0][$1]\"; tr '\\0' ' ' < /proc/$$/environ; echo '<end>'",
                         "first arg", "second"};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Shell::shown().start(described));
    testing::internal::GetCapturedStdout();
    std::regex wanted(R"(\[first arg\]\[second\]\r\nHOME=/mnt/sd TERM=linux <end>\r\n)");
    std::string out = read_until(pty_master_fd, wanted);
    EXPECT_TRUE(std::regex_search(out, wanted)) << out;
    for (int i = 0; i < 250 && !shell_ended; ++i)
        usleep(20000);
    EXPECT_TRUE(shell_ended) << "the program's end did not reach on_sigchld within 5 s";
    close(pty_master_fd);
    pty_master_fd = -1;
    shell_ended = 0;

    described.program = {"no-such-program-anywhere"};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Shell::shown().start(described));
    testing::internal::GetCapturedStdout();
    out = read_until(pty_master_fd, std::regex("Unable to execve\r\n: No such file"));
    EXPECT_NE(out.find("Unable to execve\r\n: No such file"), std::string::npos) << out;
    for (int i = 0; i < 250 && !shell_ended; ++i)
        usleep(20000);
    EXPECT_TRUE(shell_ended) << "the child's end did not reach on_sigchld within 5 s";
}

TEST_F(ShellTest, TheShellGetsTheConfiguredHome) {
    settings.shell.home = "/home/someone";
    set_geometry(1, true);
    testing::internal::CaptureStdout();
    start_shell();
    testing::internal::GetCapturedStdout();
    settings.shell.home = default_shell_home;
    say("tr '\\0' ' ' < /proc/$$/environ; echo '<end>'; exit\n");
    std::regex exact(R"((^|[\s#])HOME=/home/someone TERM=linux <end>\r\n)");
    std::string out = read_until(pty_master_fd, exact);
    EXPECT_TRUE(std::regex_search(out, exact)) << out;
}

TEST(ShellTries, AshThenAnAbsoluteShellThenSh) {
    const char* saved = getenv("SHELL");
    std::string saved_value = saved != nullptr ? saved : "";
    struct {
        const char* shell;
        const char* first;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, "/bin/ash", {"/bin/ash", "/bin/sh"}},
        {"/usr/bin/zsh", "/bin/ash", {"/bin/ash", "/usr/bin/zsh", "/bin/sh"}},
        {"zsh", "/bin/ash", {"/bin/ash", "/bin/sh"}}, // not a path: not tried
        {"", "/bin/ash", {"/bin/ash", "/bin/sh"}},
        {"/bin/ash", "/bin/ash", {"/bin/ash", "/bin/sh"}},
        {"/bin/sh", "/bin/ash", {"/bin/ash", "/bin/sh"}},
        {"/bin/bash", "/bin/sh", {"/bin/sh", "/bin/bash"}},
    };
    for (const auto& c : cases) {
        c.shell != nullptr ? setenv("SHELL", c.shell, 1) : unsetenv("SHELL");
        EXPECT_EQ(shell_tries(c.first), c.expected) << (c.shell != nullptr ? c.shell : "(unset)");
    }
    saved != nullptr ? setenv("SHELL", saved_value.c_str(), 1) : unsetenv("SHELL");
}

// A shell that is missing, not executable or not a program gives way to the
// next; the one started is named on standard output with why the others were not.
TEST_F(ShellTest, AShellThatCannotBeExecutedGivesWayToTheNext) {
    TempDir dir;
    const std::string script = "#!/bin/sh\necho \"started $0\"\n";
    dir.write("said", script);
    dir.write("not_executable", script);
    dir.write("not_a_program", "just text\n");
    chmod(dir.file("said").c_str(), 0755);
    chmod(dir.file("not_executable").c_str(), 0644);
    chmod(dir.file("not_a_program").c_str(), 0755);
    const std::string said = dir.file("said");
    struct {
        std::vector<std::string> paths;
        std::string printed; // after the slave's path
    } cases[] = {
        {{said, "/nonexistent/sh"}, ""},
        {{"/nonexistent/ash", said},
         "The shell is " + said + " (/nonexistent/ash: No such file or directory)\n"},
        {{dir.file("not_executable"), dir.file("not_a_program"), said},
         "The shell is " + said + " (" + dir.file("not_executable") + ": Permission denied; " +
             dir.file("not_a_program") + ": Exec format error)\n"},
    };
    set_geometry(1, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.front());
        testing::internal::CaptureStdout();
        start_first_shell_of(c.paths);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(std::regex_match(printed.substr(0, printed.find('\n') + 1),
                                     std::regex("/dev/pts/[0-9]+\n")))
            << printed;
        EXPECT_EQ(printed.substr(printed.find('\n') + 1), c.printed);
        std::string started = "started " + said + "\r\n";
        std::string out = read_until(pty_master_fd, std::regex(started));
        EXPECT_NE(out.find(started), std::string::npos) << out;
        for (int i = 0; i < 250 && !shell_ended; ++i)
            usleep(20000);
        EXPECT_TRUE(shell_ended);
        close(pty_master_fd);
        pty_master_fd = -1;
        shell_ended = 0;
    }
}

TEST_F(ShellTest, WhenNoShellCanBeExecutedTheTerminalSaysWhy) {
    set_geometry(1, true);
    testing::internal::CaptureStdout();
    start_first_shell_of({"/nonexistent/ash", "/nonexistent/sh"});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.substr(printed.find('\n') + 1),
              "No shell could be started (/nonexistent/ash: No such file or directory; "
              "/nonexistent/sh: No such file or directory)\n");
    std::string out = read_until(pty_master_fd, std::regex("Unable to execve\r\n: No such file"));
    EXPECT_NE(out.find("Unable to execve\r\n: No such file"), std::string::npos) << out;
    for (int i = 0; i < 250 && !shell_ended; ++i)
        usleep(20000);
    EXPECT_TRUE(shell_ended) << "the child's end did not reach on_sigchld within 5 s";
}

TEST(PtyPair, OpensAPairThatCarriesBytesAndTheSize) {
    int master = -1, slave = -1;
    struct winsize ws = {};
    ws.ws_row = 7;
    ws.ws_col = 9;
    char name[4096];
    testing::internal::CaptureStdout();
    ASSERT_EQ(term_openpty(&master, &slave, name, nullptr, &ws), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, std::string(name) + "\n");
    struct winsize got = {};
    ASSERT_EQ(ioctl(slave, TIOCGWINSZ, &got), 0);
    EXPECT_EQ(got.ws_row, 7);
    EXPECT_EQ(got.ws_col, 9);
    ASSERT_EQ(write(master, "hi\n", 3), 3);
    char buf[8] = {};
    EXPECT_EQ(read(slave, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "hi\n");
    close(master);
    close(slave);
}

} // namespace
