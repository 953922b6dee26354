/* The device bench's cat: copies FILE to standard output as cat does and
 * writes to RESULT the bytes and the nanoseconds of the boot clock (the clock
 * of /proc/uptime, read finer) that the copy took. With --drain the standard
 * output is a pseudo-terminal whose other side the parent reads: the clock is
 * read the second time only once the parent has read every byte the copy
 * became there and sleeps again, waiting for more, so that the time holds all
 * the parent did with them. The copy starts once the parent has settled after
 * its start.
 * Usage: probe [--drain] RESULT FILE */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static long long boot_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void pause_ms(int ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
        ;
}

/* A /proc file of the parent, read whole into buf. */
static int read_parent(const char* name, char* buf, size_t size) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)getppid(), name);
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    ssize_t n = read(fd, buf, size - 1);
    close(fd);
    if (n < 0)
        return -1;
    buf[n] = 0;
    return 0;
}

/* The bytes the parent has read so far, from any file. */
static long long parent_read(void) {
    char buf[512];
    if (read_parent("io", buf, sizeof buf) != 0)
        return -1;
    char* at = strstr(buf, "rchar:");
    return at ? atoll(at + 6) : -1;
}

/* Whether the parent sleeps (state S), waiting. */
static int parent_sleeps(void) {
    char buf[512];
    if (read_parent("stat", buf, sizeof buf) != 0)
        return 0;
    char* end = strrchr(buf, ')');
    return end != NULL && end[1] == ' ' && end[2] == 'S';
}

static void fail(const char* what) {
    perror(what);
    exit(1);
}

int main(int argc, char** argv) {
    int drain = argc > 1 && strcmp(argv[1], "--drain") == 0;
    if (argc != 3 + drain) {
        fprintf(stderr, "usage: probe [--drain] RESULT FILE\n");
        return 2;
    }
    const char* result = argv[1 + drain];
    int in = open(argv[2 + drain], O_RDONLY);
    if (in < 0)
        fail(argv[2 + drain]);
    /* What the terminal's line discipline makes of the bytes: a line feed
     * becomes two bytes under ONLCR. */
    struct termios tio;
    int crlf = tcgetattr(1, &tio) == 0 && (tio.c_oflag & OPOST) && (tio.c_oflag & ONLCR);
    if (drain) {
        /* The parent's start-up is over once it sleeps, waiting for output. */
        pause_ms(1000);
        while (!parent_sleeps())
            pause_ms(10);
    }
    long long read_before = drain ? parent_read() : 0;
    long long start = boot_ns();
    static char buf[65536];
    long long bytes = 0, sent = 0;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read");
        if (n == 0)
            break;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(1, buf + off, (size_t)(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                fail("write");
            off += w;
        }
        bytes += n;
        sent += n;
        if (crlf)
            for (ssize_t i = 0; i < n; ++i)
                sent += buf[i] == '\n';
    }
    if (drain) {
        pid_t parent = getppid();
        while (parent_read() - read_before < sent || !parent_sleeps()) {
            if (getppid() != parent) {
                fprintf(stderr, "probe: the terminal ended before it had read everything\n");
                return 1;
            }
            pause_ms(2);
        }
    }
    long long end = boot_ns();
    FILE* out = fopen(result, "w");
    if (out == NULL)
        fail(result);
    fprintf(out, "%lld %lld\n", bytes, end - start);
    fclose(out);
    return 0;
}
