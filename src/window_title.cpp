/*
 * Turns a byte string into a window caption. Malformed UTF-8 and control characters are dropped,
 * what remains is cut to window_title_bound bytes between characters, and SDL gets the result only
 * while sdl_active is set.
 */
#include "window_title.h"

#include <SDL.h>

#include "terminal.h"

namespace {

// The length of the well-formed UTF-8 character at text[i], 0 when it is not one.
size_t utf8_length(const std::string& text, size_t i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so none of
    // them counts as a lead byte.
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

std::string window_title_caption(const std::string& title) {
    std::string kept;
    for (size_t i = 0; i < title.size();) {
        size_t n = utf8_length(title, i);
        if (n == 0) {
            // Skipping one byte keeps a good character right behind a broken lead: C3 41 still
            // yields A.
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(title[i]);
        bool control = n == 1 && (c < 0x20 || c == 0x7F);
        // C1 controls, U+0080 to U+009F.
        control =
            control || (n == 2 && c == 0xC2 && static_cast<unsigned char>(title[i + 1]) < 0xA0);
        if (!control) {
            if (kept.size() + n > window_title_bound)
                break;
            kept.append(title, i, n);
        }
        i += n;
    }
    if (kept.empty())
        return "dravilune";
    return "dravilune \xE2\x80\x94 " + kept;
}

void window_title_set(const std::string& title) {
    if (!sdl_active)
        return;
    std::string caption = window_title_caption(title);
    SDL_WM_SetCaption(caption.c_str(), "dravilune");
}
