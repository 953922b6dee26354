// What the shell left on the pseudo-terminal when it ended, read within a bound.
#include "shell/shell_leftover.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "base/clock.h"

std::string read_what_the_shell_left(int master, int budget_ms, size_t most) {
    const long long deadline = monotonic_ms() + budget_ms;
    std::string left;
    char buffer[4096];
    while (left.size() < most) {
        long long wait = deadline - monotonic_ms();
        if (wait <= 0)
            break;
        struct pollfd p = {master, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // nothing came within the budget, or the master is not there
        size_t room = most - left.size();
        ssize_t n = read(master, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n > 0)
            left.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break; // EIO: the slave is closed and nothing is left
    }
    return left;
}
