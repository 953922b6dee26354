/*
 * IMG_Load for the GP2X program (SDL_image.h beside it): a PNG file through
 * libpng's simplified reading, into a surface of the layout SDL_image 1.2
 * gives a colour picture (24-bit RGB, or 32-bit RGBA with its alpha channel
 * where the file has transparency), and a BMP file through SDL_LoadBMP.
 * Grey and palette pictures become RGB(A) too, 16-bit components keep their
 * high byte, as SDL_image's do; unlike SDL_image, a gAMA or sRGB chunk is
 * honoured (the output is sRGB).
 */
#include <png.h>
#include <stdio.h>
#include <string.h>

#include "SDL_image.h"

static SDL_Surface* load_png(const char* file) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file)) {
        SDL_SetError("%s: %s", file, image.message);
        return NULL;
    }
    /* 16-bit components as sRGB, not linear light: divided down, not
     * gamma-encoded. */
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    int alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    /* Bytes in memory R, G, B(, A), on a little-endian processor. */
    SDL_Surface* surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, (int)image.width, (int)image.height, alpha ? 32 : 24,
                             0x000000FF, 0x0000FF00, 0x00FF0000, alpha ? 0xFF000000 : 0);
    if (surface == NULL) {
        png_image_free(&image);
        return NULL;
    }
    if (!png_image_finish_read(&image, NULL, surface->pixels, surface->pitch, NULL)) {
        SDL_SetError("%s: %s", file, image.message);
        SDL_FreeSurface(surface);
        return NULL;
    }
    return surface;
}

SDL_Surface* IMG_Load(const char* file) {
    unsigned char magic[8];
    FILE* f = fopen(file, "rb");
    if (f == NULL) {
        SDL_SetError("Couldn't open %s", file);
        return NULL;
    }
    size_t got = fread(magic, 1, sizeof magic, f);
    fclose(f);
    if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0)
        return load_png(file);
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M')
        return SDL_LoadBMP(file);
    SDL_SetError("Unsupported image format");
    return NULL;
}
