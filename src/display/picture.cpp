// The background picture: its declared size read from the file's header, and
// its loading.
#include "display/picture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <SDL_image.h>

#include "display/display.h"

static unsigned long long big_endian(const unsigned char* p, int bytes) {
    unsigned long long v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

static unsigned long long little_endian(const unsigned char* p, int bytes) {
    unsigned long long v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The size a JPEG file declares in its first frame header, from after its SOI.
static bool jpeg_size(FILE* file, long long* w, long long* h) {
    unsigned char m[9];
    for (int markers = 0; markers < 1000; ++markers) {
        if (fread(m, 1, 4, file) != 4 || m[0] != 0xFF)
            return false;
        long length = static_cast<long>(big_endian(m + 2, 2));
        bool frame = m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC;
        if (frame) {
            if (fread(m + 4, 1, 5, file) != 5)
                return false;
            *h = static_cast<long long>(big_endian(m + 5, 2));
            *w = static_cast<long long>(big_endian(m + 7, 2));
            return true;
        }
        if (length < 2 || fseek(file, length - 2, SEEK_CUR) != 0)
            return false;
    }
    return false;
}

// The width and height a PNG, GIF, BMP or JPEG file declares; false for
// other files, which are left to the loader.
bool picture_size(const char* path, long long* w, long long* h) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char head[26] = {};
    size_t got = fread(head, 1, sizeof head, file);
    bool known = true;
    if (got >= 24 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        memcmp(head + 12, "IHDR", 4) == 0) {
        *w = static_cast<long long>(big_endian(head + 16, 4));
        *h = static_cast<long long>(big_endian(head + 20, 4));
    } else if (got >= 10 && memcmp(head, "GIF8", 4) == 0) {
        *w = static_cast<long long>(little_endian(head + 6, 2));
        *h = static_cast<long long>(little_endian(head + 8, 2));
    } else if (got >= 26 && memcmp(head, "BM", 2) == 0) {
        // BMP sizes are signed: a negative height means rows from the top.
        *w = static_cast<int32_t>(little_endian(head + 18, 4));
        *h = static_cast<int32_t>(little_endian(head + 22, 4));
        *w = *w < 0 ? -*w : *w;
        *h = *h < 0 ? -*h : *h;
    } else if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        known = fseek(file, 2, SEEK_SET) == 0 && jpeg_size(file, w, h);
    } else {
        known = false;
    }
    fclose(file);
    return known;
}

static int fit_w = 0, fit_h = 0;

void set_background_fit(int w, int h) {
    fit_w = w;
    fit_h = h;
}

// Each pixel of to from the nearest of from, both 16-bit: row y of to takes
// row y * from's height / to's height, and columns likewise, so that every
// SDL 1.2 stretches alike (their SDL_SoftStretch rounds differently).
// False when a surface could not be locked.
static bool stretch_16(SDL_Surface* from, SDL_Surface* to) {
    if (!lock_surface(from))
        return false;
    if (!lock_surface(to)) {
        unlock_surface(from);
        return false;
    }
    for (int y = 0; y < to->h; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * from->h / to->h);
        const Uint16* src = reinterpret_cast<const Uint16*>(
            static_cast<const Uint8*>(from->pixels) + sy * from->pitch);
        Uint16* dst = reinterpret_cast<Uint16*>(static_cast<Uint8*>(to->pixels) + y * to->pitch);
        for (int x = 0; x < to->w; ++x)
            dst[x] = src[static_cast<long long>(x) * from->w / to->w];
    }
    unlock_surface(to);
    unlock_surface(from);
    return true;
}

// The picture stretched to the fit, or itself where there is none, it is not
// opaque, it has the size already or no memory is left for the copy.
static SDL_Surface* fitted(SDL_Surface* picture) {
    if (fit_w <= 0 || fit_h <= 0 || !surface_opaque(picture) ||
        (picture->w == fit_w && picture->h == fit_h))
        return picture;
    SDL_Surface* stretched =
        SDL_CreateRGBSurface(SDL_SWSURFACE, fit_w, fit_h, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* converted = stretched != nullptr
                                 ? SDL_ConvertSurface(picture, stretched->format, SDL_SWSURFACE)
                                 : nullptr;
    if (converted == nullptr || !stretch_16(converted, stretched)) {
        if (converted != nullptr)
            SDL_FreeSurface(converted);
        if (stretched != nullptr)
            SDL_FreeSurface(stretched);
        return picture;
    }
    SDL_FreeSurface(converted);
    SDL_FreeSurface(picture);
    return stretched;
}

void load_background(const char* path) {
    long long w = 0, h = 0;
    if (path != nullptr && picture_size(path, &w, &h) &&
        (w > picture_side_limit || h > picture_side_limit)) {
        // Only 320x240 of it would show, and decoded it would take w * h * 4 bytes.
        printf("Background picture %s is %lldx%lld pixels, more than %dx%d: not loaded.\n", path, w,
               h, picture_side_limit, picture_side_limit);
        path = nullptr;
    }
    if (path != nullptr) {
        SDL_Surface* picture = IMG_Load(path);
        if (picture != nullptr) {
            if (background_surface != nullptr)
                SDL_FreeSurface(background_surface);
            background_surface = fitted(picture);
        }
    }
    copy_picture();
    show_background();
}
