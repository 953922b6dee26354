// SIGTERM, SIGINT and SIGHUP held until the main loop's wait takes them in.
#include "shell/stop_signals.h"

#include <csignal>
#include <cstring>
#include <ctime>

static volatile sig_atomic_t stop_signal = 0;
static bool held = false;
static sigset_t start_mask;
static sigset_t wait_mask;

static const int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

static void on_stop_signal(int number) {
    stop_signal = number;
}

void hold_stop_signals() {
    if (held)
        return;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : stop_signals)
        sigaddset(&blocked, number);
    sigprocmask(SIG_BLOCK, &blocked, &start_mask);
    wait_mask = start_mask;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int number : stop_signals) {
        sigdelset(&wait_mask, number);
        struct sigaction current;
        // SDL installs its own handler only where it finds the default one.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
    held = true;
}

bool stop_requested() {
    return stop_signal != 0;
}

int stop_signals_select(int nfds, fd_set* readable, fd_set* writable, struct timeval* wait) {
    struct timespec timeout;
    timeout.tv_sec = wait->tv_sec;
    timeout.tv_nsec = wait->tv_usec * 1000L;
    return pselect(nfds, readable, writable, nullptr, &timeout, held ? &wait_mask : nullptr);
}

void release_stop_signals() {
    if (held)
        sigprocmask(SIG_SETMASK, &start_mask, nullptr);
}
