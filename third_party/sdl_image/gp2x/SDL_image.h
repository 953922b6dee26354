/*
 * The GP2X program's SDL_image: IMG_Load alone, the one call the program
 * makes of it (made in load.c): PNG through libpng, BMP through SDL, as
 * SDL_image 1.2 gives them; any other format is refused.
 */
#ifndef DRAVILUNE_GP2X_SDL_IMAGE_H
#define DRAVILUNE_GP2X_SDL_IMAGE_H

#include "SDL.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The picture in FILE as a new surface, or NULL with SDL's error set. */
SDL_Surface *IMG_Load(const char *file);

#define IMG_GetError SDL_GetError
#define IMG_SetError SDL_SetError

#ifdef __cplusplus
}
#endif

#endif
