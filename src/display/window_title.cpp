// The desktop window's name from the program's title.
#include "display/window_title.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "display/display.h"
#include "base/utf8.h"

namespace {

// The length of the well-formed UTF-8 character at text[i], 0 when it is not one.
size_t utf8_length(const std::string& text, size_t i) {
    if (static_cast<unsigned char>(text[i]) < 0x80)
        return 1;
    return utf8_whole_sequence(text.data() + i, text.size() - i);
}

} // namespace

std::string window_title_caption(const std::string& title) {
    std::string kept;
    for (size_t i = 0; i < title.size();) {
        size_t n = utf8_length(title, i);
        if (n == 0) {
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

// SDL sets the window's name in the locale's character set, which may not
// hold the caption: the UTF-8 name is set as well, as desktops read it.
static void set_utf8_name(const std::string& caption) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DRAVILUNE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return;
    Display* display = info.info.x11.display;
    // The classic SDL draws in a window inside the one the desktop manages;
    // sdl12-compat has the one window and leaves wmwindow unset.
    Window window = info.info.x11.wmwindow != 0 ? info.info.x11.wmwindow : info.info.x11.window;
    if (window == 0)
        return;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(caption.data());
    int length = static_cast<int>(caption.size());
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"})
        XChangeProperty(display, window, XInternAtom(display, name, False), utf8, 8,
                        PropModeReplace, bytes, length);
    XFlush(display);
#else
    (void)caption;
#endif
}

void window_title_set(const std::string& title) {
    if (!sdl_active)
        return;
    std::string caption = window_title_caption(title);
    SDL_WM_SetCaption(caption.c_str(), "dravilune");
    set_utf8_name(caption);
}
