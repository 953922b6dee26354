/*
 * The GP2X program's IMG_Load (third_party/sdl_image/gp2x/load.c) on files
 * of each kind it meets: prints, for each file named, its size, depth and
 * every pixel as SDL reads it back (r,g,b,a), or the error; tests/gp2x/run.sh
 * compares that with the pixels the files were written with
 * (image_fixtures.py). Run under `qemu-arm -cpu ti925t`.
 */
#include <stdio.h>

#include "SDL_image.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        SDL_Surface* s = IMG_Load(argv[i]);
        if (s == NULL) {
            printf("%s: no picture: %s\n", argv[i], IMG_GetError());
            continue;
        }
        printf("%s: %dx%d, %d bits, alpha %s:", argv[i], s->w, s->h, s->format->BitsPerPixel,
               (s->flags & SDL_SRCALPHA) ? "yes" : "no");
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++) {
                const Uint8* p =
                    (const Uint8*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
                Uint32 v = 0;
                for (int b = s->format->BytesPerPixel - 1; b >= 0; b--)
                    v = v << 8 | p[b];
                Uint8 r, g, bl, a;
                SDL_GetRGBA(v, s->format, &r, &g, &bl, &a);
                printf(" %d,%d,%d,%d", r, g, bl, a);
            }
        printf("\n");
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    return 0;
}
