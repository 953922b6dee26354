/* Another program holding the display of a DRM card in the emulated system,
   as a compositor or a frontend does: it opens the card, takes its master
   and keeps it until it is ended.

   Usage: drm_holder CARD READY_FILE
   Creates READY_FILE once it holds the master. */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define DRM_IOCTL_SET_MASTER _IO('d', 0x1e)

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: drm_holder CARD READY_FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDWR | O_CLOEXEC);
    if (fd < 0 || ioctl(fd, DRM_IOCTL_SET_MASTER, 0) != 0) {
        fprintf(stderr, "drm_holder: no master of %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    int ready = open(argv[2], O_WRONLY | O_CREAT, 0644);
    if (ready < 0) {
        fprintf(stderr, "drm_holder: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    close(ready);
    pause();
    return 0;
}
