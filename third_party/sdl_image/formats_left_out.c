/*
 * SDL_image's answers for the formats the self-contained programs are built
 * without (JPEG, TIFF, WebP), as the library gives them when it is configured
 * without a format. Linked before Debian's libSDL_image.a, these take the place
 * of its IMG_jpg.o, IMG_tif.o and IMG_webp.o, so that neither those nor
 * libjpeg, libtiff (with zstd, lzma, jbig, deflate and Lerc) or libwebp are
 * linked. PNG, BMP and the formats SDL_image reads by itself stay.
 */
#include <SDL_image.h>

#define LEFT_OUT(NAME, WHAT)                                                                       \
    int IMG_Init##NAME(void) {                                                                     \
        IMG_SetError(WHAT " images are not supported");                                            \
        return -1;                                                                                 \
    }                                                                                              \
    void IMG_Quit##NAME(void) {}                                                                   \
    int IMG_is##NAME(SDL_RWops* src) {                                                             \
        (void)src;                                                                                 \
        return 0;                                                                                  \
    }                                                                                              \
    SDL_Surface* IMG_Load##NAME##_RW(SDL_RWops* src) {                                             \
        (void)src;                                                                                 \
        return NULL;                                                                               \
    }

LEFT_OUT(JPG, "JPEG")
LEFT_OUT(TIF, "TIFF")
LEFT_OUT(WEBP, "WEBP")
