// Screenshots of the display as BMP files, and their names.
#include "ui/screenshot.h"

#include <cstdio>
#include <sys/time.h>

#include <SDL.h>

#include "screen/terminal.h"

char* int_to_text(long value, char* buffer, int base) {
    int length = 0;
    do {
        int digit = static_cast<int>(value % base);
        value /= base;
        buffer[length++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    } while (value != 0);
    buffer[length] = '\0';
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        char swap = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = swap;
    }
    return buffer;
}

std::string make_screenshot_name(const char* prefix) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    char buffer[20];
    std::string name = prefix;
    name += int_to_text(static_cast<long>(now.tv_usec), buffer, 10);
    name += int_to_text(static_cast<long>(now.tv_sec), buffer, 16);
    return name;
}

bool save_screenshot(const char* path) {
    // A failed lock is reported by lock_surface; the picture is taken anyway.
    bool locked = lock_surface(screen_surface);
    bool saved = false;
    SDL_RWops* stream = screen_surface != nullptr ? SDL_RWFromFile(path, "wb") : nullptr;
    if (stream != nullptr) {
        saved = SDL_SaveBMP_RW(screen_surface, stream, 1) == 0;
        // A file cut short is of no use: leave nothing behind.
        if (!saved)
            remove(path);
    }
    if (locked)
        unlock_surface(screen_surface);
    return saved;
}
