/*
 * The GP2X runtime's patched C library on an ARMv4T core, case by case: each
 * check names what a fault in the old ABI's calls, the thread pointer or the
 * calls of Linux 2.4 would break, and fails with that name. Run under
 * `qemu-arm -cpu ti925t` in a folder of its own (tests/gp2x/run.sh), with the
 * shipped C library and with the guarded one.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int failures;

static void check(int ok, const char *what)
{
    printf("%s %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        failures++;
}

static __thread int per_thread = 41;
static jmp_buf jump;
static volatile sig_atomic_t handled, handled_info;

static void on_signal(int sig)
{
    handled = sig;
}

static void on_signal_info(int sig, siginfo_t *info, void *context)
{
    (void)context;
    handled_info = info->si_signo == sig ? sig : -1;
}

static long long now_us(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

int main(void)
{
    /* errno and a __thread variable read through the thread pointer. */
    errno = 0;
    check(open("no such file", O_RDONLY) < 0 && errno == ENOENT, "errno of a failed open");
    per_thread++;
    check(per_thread == 42, "a __thread variable");

    jmp_buf *volatile where = &jump;
    volatile int jumped = 0;
    if (setjmp(*where) == 0) {
        jumped = 1;
        longjmp(*where, 7);
    }
    check(jumped == 1, "setjmp and longjmp");

    /* A number known only at run time: the indirect call. */
    volatile long getpid_nr = SYS_getpid;
    check(syscall(getpid_nr) == getpid(), "syscall() of a number known at run time");

    /* Calls Linux 2.4 lacks are refused here, never issued: qemu would
     * carry them out. */
    struct {
        long nr;
        const char *name;
    } refused[] = {
        {403, "clock_gettime64 (403)"},
        {256, "set_tid_address (256)"},
        {0xf0005, "the ARM private set_tls"},
    };
    if (!getenv("GUARDED")) {
        for (size_t i = 0; i < sizeof refused / sizeof refused[0]; i++) {
            volatile long nr = refused[i].nr;
            long long space[4] = {0};
            errno = 0;
            long r = syscall(nr, CLOCK_REALTIME, space);
            char what[80];
            snprintf(what, sizeof what, "%s answers ENOSYS unissued", refused[i].name);
            check(r == -1 && errno == ENOSYS, what);
        }
    }

    /* The clocks from the time of day, sleeping by nanosleep. */
    struct timeval tv;
    gettimeofday(&tv, NULL);
    long long real = now_us(CLOCK_REALTIME);
    check(llabs(real - (tv.tv_sec * 1000000LL + tv.tv_usec)) < 2000000,
          "CLOCK_REALTIME near gettimeofday");
    check(llabs((long long)time(NULL) - tv.tv_sec) < 2, "time() near gettimeofday");
    long long before = now_us(CLOCK_MONOTONIC);
    struct timespec nap = {0, 20 * 1000 * 1000};
    check(nanosleep(&nap, NULL) == 0, "nanosleep");
    long long slept = now_us(CLOCK_MONOTONIC) - before;
    check(slept >= 19000 && slept < 5000000, "CLOCK_MONOTONIC advanced by the 20 ms nap");
    struct timespec wake;
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_nsec += 10 * 1000 * 1000;
    if (wake.tv_nsec >= 1000000000) {
        wake.tv_nsec -= 1000000000;
        wake.tv_sec++;
    }
    before = now_us(CLOCK_MONOTONIC);
    check(clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, NULL) == 0 &&
              now_us(CLOCK_MONOTONIC) - before >= 9000,
          "clock_nanosleep to a time to wake at");
    check(usleep(1000) == 0, "usleep");

    /* select and poll with time limits, on a pipe. */
    int fds[2];
    check(pipe(fds) == 0, "pipe");
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fds[0], &readable);
    struct timeval limit = {0, 10000};
    check(select(fds[0] + 1, &readable, NULL, NULL, &limit) == 0, "select times out on an empty pipe");
    check(write(fds[1], "x", 1) == 1, "write into the pipe");
    struct pollfd p = {fds[0], POLLIN, 0};
    check(poll(&p, 1, 1000) == 1 && (p.revents & POLLIN), "poll finds the pipe readable");
    FD_ZERO(&readable);
    FD_SET(fds[0], &readable);
    limit.tv_sec = 1;
    check(select(fds[0] + 1, &readable, NULL, NULL, &limit) == 1, "select finds the pipe readable");

    /* pselect with a mask that lets a pending signal through, as the
     * program waits with its stop signals held: EINTR at once. */
    sigset_t held, allowed;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigprocmask(SIG_BLOCK, &held, &allowed);
    sigdelset(&allowed, SIGUSR1);
    signal(SIGUSR1, on_signal);
    handled = 0;
    raise(SIGUSR1);
    struct timespec long_wait = {5, 0};
    FD_ZERO(&readable);
    FD_SET(fds[0], &readable);
    char drained;
    read(fds[0], &drained, 1);
    before = now_us(CLOCK_MONOTONIC);
    errno = 0;
    int waited = pselect(fds[0] + 1, &readable, NULL, NULL, &long_wait, &allowed);
    check(waited == -1 && errno == EINTR && handled == SIGUSR1 &&
              now_us(CLOCK_MONOTONIC) - before < 2000000,
          "pselect lets a pending signal through: EINTR at once");
    sigprocmask(SIG_UNBLOCK, &held, NULL);
    struct timespec short_wait = {0, 10 * 1000 * 1000};
    FD_ZERO(&readable);
    FD_SET(fds[0], &readable);
    check(pselect(fds[0] + 1, &readable, NULL, NULL, &short_wait, &allowed) == 0,
          "pselect times out on an empty pipe");

    /* 64-bit file offsets: in the old ABI a 64-bit argument is not aligned
     * to an even register. */
    const long long far = 0x100000005LL;
    int f = open("offsets", O_RDWR | O_CREAT | O_TRUNC, 0600);
    check(f >= 0, "open a file for the offsets");
    check(pwrite(f, "far", 3, far) == 3, "pwrite beyond 4 GiB");
    char back[4] = {0};
    check(pread(f, back, 3, far) == 3 && memcmp(back, "far", 3) == 0, "pread beyond 4 GiB");
    check(lseek(f, 0, SEEK_END) == far + 3, "lseek to the end beyond 4 GiB");
    check(ftruncate(f, far - 5) == 0 && lseek(f, 0, SEEK_END) == far - 5, "ftruncate beyond 4 GiB");
    close(f);
    unlink("offsets");

    /* Signal handlers return through the old ABI's restorers. */
    signal(SIGUSR1, on_signal);
    handled = 0;
    raise(SIGUSR1);
    check(handled == SIGUSR1, "a handler's return (sigreturn)");
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_signal_info;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGUSR2, &sa, NULL);
    kill(getpid(), SIGUSR2);
    check(handled_info == SIGUSR2, "an SA_SIGINFO handler's return (rt_sigreturn)");

    /* A child's status, as the shell's end is seen. */
    pid_t child = fork();
    if (child == 0)
        _exit(3);
    int status = 0;
    check(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 3,
          "fork and the child's exit status");

    struct rlimit files;
    check(getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur > 0, "getrlimit");
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    check(s >= 0, "socket through socketcall");
    if (s >= 0)
        close(s);

    /* The program's pseudo-terminal, opened as glibc's getpt opens it. */
    int master = getpt();
    char slave_name[64] = "";
    check(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
              ptsname_r(master, slave_name, sizeof slave_name) == 0 &&
              strncmp(slave_name, "/dev/pts/", 9) == 0,
          "a pseudo-terminal's master from getpt, its slave's name");
    int slave = open(slave_name, O_RDWR | O_NOCTTY);
    check(slave >= 0 && isatty(slave), "its slave opened");
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);

    printf("%d failed\n", failures);
    return failures != 0;
}
