// The user's home folder: HOME, else the password database's, else the program's own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/home.h"
#include "test_support.h"

namespace {

// HOME as it was, put back at the end of the scope.
struct SavedHome {
    SavedHome() {
        const char* home = getenv("HOME");
        had = home != nullptr;
        value = had ? home : "";
    }
    ~SavedHome() { had ? setenv("HOME", value.c_str(), 1) : unsetenv("HOME"); }
    bool had;
    std::string value;
};

// The folder holds this test's own program (under an emulator too, which
// answers for /proc/self/exe with the emulated program's path).
TEST(Home, TheProgramsFolderHoldsTheRunningFile) {
    std::string folder = program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/') << folder;
    struct stat named;
    ASSERT_EQ(stat((folder + "/home_test").c_str(), &named), 0) << folder;
    EXPECT_TRUE(S_ISREG(named.st_mode));
}

TEST(Home, HomeWhenSetElseThePasswordDatabase) {
    SavedHome saved;
    const struct passwd* entry = getpwuid(getuid());
    std::string database = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
    EXPECT_EQ(passwd_home(), database);
    std::string without = database.empty() ? program_folder() : database;
    struct {
        const char* home;
        std::string expected;
    } cases[] = {{"/h/user", "/h/user"}, {"", without}, {nullptr, without}};
    for (const auto& c : cases) {
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(user_home(), c.expected) << (c.home != nullptr ? c.home : "(unset)");
    }
}

// A user the password database does not know, with HOME empty: the program's
// folder. The code asks the database for the real user id alone (getuid), and
// that is what the child takes; its effective id stays root's. A user who
// started the program could walk the path to it, which the test's user, made
// after the start, cannot when the tree lies in a folder closed to others
// (mode 0700, as mktemp -d makes them). The kernel names /proc/self/exe
// without walking the path, but qemu-user answers it by resolving the
// program's path with the caller's access: root's effective id gives the
// child the access of the user who started the program.
TEST(Home, AnUnknownUserWithoutHomeGetsTheProgramsFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a user id the password database lacks";
    uid_t unknown = 54321;
    while (getpwuid(unknown) != nullptr)
        ++unknown;
    std::string folder = program_folder();
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(answer[0]);
        setenv("HOME", "", 1);
        std::string home =
            setreuid(unknown, 0) == 0 && getuid() == unknown ? user_home() : "setreuid failed";
        _exit(write(answer[1], home.data(), home.size()) == static_cast<ssize_t>(home.size()) ? 0
                                                                                              : 1);
    }
    close(answer[1]);
    std::string home;
    char buffer[512];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;)
        home.append(buffer, static_cast<size_t>(n));
    close(answer[0]);
    int status = -1;
    ASSERT_TRUE(reap_within(pid, 10, &status));
    EXPECT_EQ(home, folder);
}

} // namespace
