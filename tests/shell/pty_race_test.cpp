// The shell may end before the terminal process is ready for it: here the
// parent is held up right after the fork, while the shell's execve fails.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app.h"
#include "shell/pty.h"
#include "screen/terminal.h"

static bool slow_parent = false;

// Stands in for the C library's fcntl, which start_program calls in the parent.
extern "C" int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    long arg = va_arg(args, long);
    va_end(args);
    if (slow_parent && cmd == F_SETFL)
        usleep(300000);
    return static_cast<int>(syscall(SYS_fcntl, fd, cmd, arg));
}

TEST(ShellStart, AShellThatEndsBeforeTheParentIsReadyIsNoticed) {
    set_geometry(1, true);
    slow_parent = true;
    testing::internal::CaptureStdout();
    start_program("/nonexistent/ash");
    testing::internal::GetCapturedStdout();
    slow_parent = false;
    for (int i = 0; i < 500 && !shell_ended; ++i)
        usleep(10000);
    EXPECT_TRUE(shell_ended) << "the child's end did not reach on_sigchld within 5 s";
    close(pty_master_fd);
}
