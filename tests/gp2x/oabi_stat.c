/*
 * struct stat64 as the old ARM ABI's kernel fills it (64-bit members on 4-byte
 * boundaries: st_size at 44): files of known sizes, one past 4 GiB so that
 * both halves of st_size count, their modes, a folder and a symbolic link,
 * read back through stat, fstat and lstat. Read at the new ABI's offsets,
 * the sizes, blocks, times and inode numbers come out wrong. Run under
 * `qemu-arm -cpu ti925t` in an empty folder of its own (tests/gp2x/run.sh).
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int failures;

static void check(int ok, const char *what, const char *name)
{
    if (!ok) {
        printf("FAIL %s: %s\n", name, what);
        failures++;
    }
}

static const struct {
    const char *name;
    long long size;
    mode_t mode;
} files[] = {
    {"empty", 0, 0600},
    {"one", 1, 0644},
    {"page", 4097, 0755},
    {"sparse", 0x140000003LL, 0640},
};

int main(void)
{
    umask(0);
    time_t started = time(NULL);
    for (size_t i = 0; i < sizeof files / sizeof files[0]; i++) {
        const char *name = files[i].name;
        int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, files[i].mode);
        check(fd >= 0, "created", name);
        if (fd < 0)
            continue;
        if (files[i].size > 0)
            check(pwrite(fd, "z", 1, files[i].size - 1) == 1, "last byte written", name);
        struct stat by_path, by_fd, by_link;
        check(stat(name, &by_path) == 0, "stat", name);
        check(fstat(fd, &by_fd) == 0, "fstat", name);
        check(lstat(name, &by_link) == 0, "lstat", name);
        const struct stat *all[] = {&by_path, &by_fd, &by_link};
        for (int k = 0; k < 3; k++) {
            const struct stat *st = all[k];
            check(st->st_size == files[i].size, "st_size", name);
            check(S_ISREG(st->st_mode) && (st->st_mode & 07777) == files[i].mode, "st_mode", name);
            check(st->st_nlink == 1, "st_nlink", name);
            check(st->st_uid == getuid() && st->st_gid == getgid(), "st_uid and st_gid", name);
            check(st->st_ino == by_path.st_ino && st->st_ino != 0, "st_ino", name);
            check(st->st_dev == by_path.st_dev, "st_dev", name);
            check(st->st_blksize > 0 && st->st_blksize <= (1 << 20), "st_blksize", name);
            /* Sparse: far fewer blocks than the size would take. */
            check(st->st_blocks >= 0 && st->st_blocks <= files[i].size / 512 + 64, "st_blocks", name);
            check(st->st_mtime >= started - 5 && st->st_mtime <= time(NULL) + 5 &&
                      st->st_mtim.tv_nsec >= 0 && st->st_mtim.tv_nsec < 1000000000,
                  "st_mtime", name);
            check(st->st_ctime >= started - 5 && st->st_ctime <= time(NULL) + 5, "st_ctime", name);
        }
        close(fd);
    }

    struct stat folder;
    check(mkdir("folder", 0750) == 0, "made", "folder");
    check(stat("folder", &folder) == 0, "stat", "folder");
    check(S_ISDIR(folder.st_mode) && (folder.st_mode & 07777) == 0750, "st_mode", "folder");
    check(folder.st_nlink >= 1 && folder.st_ino != 0, "st_nlink and st_ino", "folder");

    struct stat link, target;
    check(symlink("page", "link") == 0, "made", "link");
    check(lstat("link", &link) == 0, "lstat", "link");
    check(S_ISLNK(link.st_mode) && link.st_size == 4, "st_mode and st_size", "link");
    check(stat("link", &target) == 0, "stat", "link");
    check(S_ISREG(target.st_mode) && target.st_size == 4097, "st_size of its target", "link");

    printf("%d failed\n", failures);
    return failures != 0;
}
