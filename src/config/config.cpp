// The configuration file read into settings, the colours, the USB key map and the on-screen
// keyboard.
#include "config/config.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

#include <SDL.h>

#include "console/console_glyphs.h"
#include "console/console_palette.h"
#include "config/console_font.h"
#include "display/display_rotate.h"
#include "display/display_scale.h"
#include "display/window_scale.h"
#include "shell/home.h"
#include "config/ini_reader.h"
#include "config/pad_section_file.h"
#include "keys/keymap.h"
#include "shell/shell.h"
#include "settings.h"
#include "screen/terminal.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

// A number read like atoi, kept within low..high (strtol saturates instead of overflowing).
static int clamped_number(const char* text, long low, long high) {
    // Text that does not start with a number reads as 0 and is then clamped too: with limits 0 and
    // 1000, "-5" gives 0, "200 lines" gives 200 and "5000" gives 1000.
    long value = strtol(text, nullptr, 10);
    return static_cast<int>(value < low ? low : value > high ? high : value);
}

// The match is exact and case-sensitive, and a null value matches no word. "True" is therefore not
// "true", and a caller may pass a lookup's null result straight in.
static bool is_flag(const char* value, const char* word) {
    return value != nullptr && strcmp(value, word) == 0;
}

static void prepare_text_layer() {
    // The key and the fill must be the same value: pixels equal to the key are skipped when the
    // layer is blitted, so a layer filled with it starts out fully see-through. current_bg has to
    // be final before this runs.
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, static_cast<Uint16>(current_bg));
    SDL_FillRect(text_surface, nullptr, static_cast<Uint16>(current_bg));
    // Where no picture covers the text area it shows the background colour.
    compose_rect(0, 0, screen_width, text_height);
}

static void apply_indicator_colour(const IniReader& ini, const char* key, VornaButton* button,
                                   bool background) {
    const char* value = ini.FirstValue("COLORS", key, nullptr);
    // Without the key the button keeps the colour it was built with.
    if (value == nullptr || button == nullptr)
        return;
    if (background)
        button->Set_Bg_Color(atoi(value));
    else
        button->Set_Fg_Color(atoi(value));
}

// The console emulation's 16 colours: "linux" for the Linux console's own, or a
// list of 16; without the key, the interpreter's.
static void read_console_palette(const char* value) {
    // decode_palette fills this only when it succeeds, so the array is read in that branch alone.
    int colours[16];
    std::string problem;
    if (value == nullptr) {
        console_palette_choose(nullptr);
    } else if (is_flag(value, "linux")) {
        console_palette_choose(linux_console_palette);
    } else if (decode_palette(value, colours, &problem)) {
        console_palette_choose(colours);
    } else {
        printf("COLORS palette: %s; the Linux console's colours are used instead.\n",
               problem.c_str());
        console_palette_choose(linux_console_palette);
    }
}

// Each "key" entry also names a section of its own. For the entry "a", a section "a" with
// shiftvalue "A" maps 'a' to 'A'; without a shiftvalue 'a' maps to itself. Only the first byte of
// either text counts.
static void read_usb_keys(const IniReader& ini) {
    std::list<const char*> keys;
    ini.AllValues("USBKEYBOARD", "key", keys);
    for (const char* key : keys) {
        unsigned char plain = static_cast<unsigned char>(key[0]);
        const char* shifted = ini.FirstValue(key, "shiftvalue", nullptr);
        unsigned char to = shifted != nullptr ? static_cast<unsigned char>(shifted[0]) : plain;
        usb_key_map.insert(std::make_pair(plain, to));
    }
}

// The twelve keys of a button, in the order they are read.
static const char* const button_keys[12] = {"row",        "col",        "sectionrow", "sectioncol",
                                            "bgcolor",    "fgcolor",    "value",      "label",
                                            "shiftvalue", "shiftlabel", "ctrlvalue",  "ctrllabel"};

static void read_button(const IniReader& ini, const char* name, VornaSection* section) {
    const char* v[12];
    for (int i = 0; i < 12; ++i) {
        v[i] = ini.FirstValue(name, button_keys[i], nullptr);
        if (v[i] == nullptr)
            return;
    }
    VornaKey* key = new VornaKey(decode_value(v[6]), v[7], decode_value(v[8]), v[9],
                                 decode_value(v[10]), v[11]);
    VornaButton* button = new VornaButton(screen_surface, keyboard->Get_Font(), atoi(v[0]),
                                          atoi(v[1]), key, atoi(v[4]), atoi(v[5]));
    section->AddButton(button, atoi(v[2]), atoi(v[3]));
}

static void read_sections(const IniReader& ini) {
    std::list<const char*> names;
    ini.AllValues("SECTIONS", "section", names);
    for (const char* name : names) {
        const char* id = ini.FirstValue(name, "sectionid", nullptr);
        const char* rows = ini.FirstValue(name, "rows", nullptr);
        const char* cols = ini.FirstValue(name, "cols", nullptr);
        // A section lacking any of the three keys is skipped together with its buttons; the ones
        // after it are still read.
        if (id == nullptr || rows == nullptr || cols == nullptr)
            continue;
        VornaSection* section = new VornaSection(atoi(rows), atoi(cols), true);
        std::list<const char*> buttons;
        ini.AllValues(name, "button", buttons);
        for (const char* button : buttons)
            read_button(ini, button, section);
        keyboard->AddSection(atoi(id), section);
    }
}

// Start-up has already loaded the picture and only needs it shown; a later rebuild passes false
// and loads it again from the stored path.
void repaint_and_build_modifier_section(bool picture_just_loaded) {
    if (keyboard == nullptr)
        return;
    if (settings.background_path != nullptr) {
        if (picture_just_loaded)
            show_background();
        else
            load_background(settings.background_path);
    }
    build_modifier_section();
}

// The keyboard with its modifier section and indicator colours; false when
// the configuration gives no section count.
static bool build_keyboard_frame(const IniReader& ini, bool picture_just_loaded) {
    const char* count = ini.FirstValue("SECTIONS", "count", nullptr);
    if (count == nullptr)
        return false;
    delete keyboard;
    keyboard = new VornaKeyboard(atoi(count), settings.keyboard_font != nullptr
                                                  ? settings.keyboard_font->font()
                                                  : builtin_font_6x10);
    repaint_and_build_modifier_section(picture_just_loaded);
    apply_indicator_colour(ini, "shiftbgcolor", shift_button, true);
    apply_indicator_colour(ini, "shiftfgcolor", shift_button, false);
    apply_indicator_colour(ini, "ctrlbgcolor", ctrl_button, true);
    apply_indicator_colour(ini, "ctrlfgcolor", ctrl_button, false);
    apply_indicator_colour(ini, "altbgcolor", alt_button, true);
    apply_indicator_colour(ini, "altfgcolor", alt_button, false);
    return true;
}

static void add_keyboard_sections(const IniReader& ini) {
    read_sections(ini);
    keyboard->SelectSection(2);
}

// A missing or empty value gives the default home. "auto" gives the user's home, or the default
// when that is empty. Other text is returned unchanged.
std::string shell_home_from(const char* value) {
    if (value == nullptr || value[0] == '\0')
        return default_shell_home;
    if (!is_flag(value, "auto"))
        return value;
    std::string home = user_home();
    return home.empty() ? default_shell_home : home;
}

void read_pad_section(const IniReader& ini) {
    settings.pad_log = strcmp(ini.FirstValue("GENERAL", "pad_log", "false"), "true") == 0;
    settings.pad_learn_offer = strcmp(ini.FirstValue("GENERAL", "pad_learn", ""), "offer") == 0;
    std::list<const char*> keys;
    settings.pad_section = ini.SectionKeys("PAD", keys);
    settings.pad_entries.clear();
    std::vector<std::pair<const char*, const char*>> found;
    for (const char* key : keys) {
        std::list<const char*> values;
        ini.AllValues("PAD", key, values);
        for (const char* value : values)
            found.push_back({key, value});
    }
    // The values lie in the file's text as read: their addresses keep its order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::less<const char*>()(a.second, b.second);
    });
    for (const auto& f : found)
        settings.pad_entries.push_back({f.first, f.second});
    std::list<const char*> declined;
    ini.AllValues(pad_offer_section, "declined", declined);
    settings.pad_declined.assign(declined.begin(), declined.end());
}

void read_console_font(const IniReader& ini, const char* config_path) {
    settings.console_font.reset();
    settings.keyboard_font.reset();
    settings.font_auto = false;
    settings.keyboard_scale =
        clamped_number(ini.FirstValue("GENERAL", "keyboard_scale", "0"), 0, window_scale_max);
    const char* fallback = ini.FirstValue("GENERAL", "font_fallback", nullptr);
    const char* value = ini.FirstValue("GENERAL", "font", nullptr);
    // "font_bold": the bold variant of the font "font" names.
    console_fonts().configure(fallback != nullptr ? fallback : "",
                              config_folder(config_path != nullptr ? config_path : ""),
                              value != nullptr ? value : "",
                              ini.FirstValue("GENERAL", "font_bold", ""));
    if (!settings.console_emulation || value == nullptr || value[0] == '\0')
        return;
    // Chosen once the display's size is known, from the shipped sizes found;
    // without any, the built-in fonts as without the key.
    if (is_flag(value, "auto")) {
        for (int i = 0; i < shipped_font_count && !settings.font_auto; ++i)
            settings.font_auto = shipped_font_found(i, console_fonts().config_dir());
        return;
    }
    std::string error;
    settings.console_font = console_fonts().font(value, &error);
    if (settings.console_font == nullptr) {
        fprintf(stderr, "%s; the built-in font is used\n", error.c_str());
        return;
    }
    set_terminal_font(settings.console_font->font(), settings.vkeyboard_enabled);
    // Every glyph the file has is drawn as its own.
    console_set_repertoire(ConsoleRepertoire::WholeFont);
}

void read_configuration(const char* path, void (*start_display)()) {
    IniReader ini;
    if (ini.Load(path) != 0)
        printf("Failed to open config file.\n");

    settings.vkeyboard_enabled = is_flag(ini.FirstValue("GENERAL", "vkeyboard", "true"), "true");
    // A run starts with the keyboard as configured; a switch of the last run is forgotten.
    keyboard_shown_as_configured();
    settings.usb_auto = is_flag(ini.FirstValue("GENERAL", "usbkeyboard", "auto"), "auto");
    set_geometry(atoi(ini.FirstValue("GENERAL", "term_size", "1")), settings.vkeyboard_enabled);
    settings.switch_keys = is_flag(ini.FirstValue("GENERAL", "switch_keys", "false"), "true");
    settings.console_emulation = is_flag(ini.FirstValue("GENERAL", "emulation", ""), "linux");
    settings.scrollback_lines =
        clamped_number(ini.FirstValue("GENERAL", "scrollback", "1000"), 0, scrollback_bound);
    settings.sessions =
        settings.console_emulation
            ? clamped_number(ini.FirstValue("GENERAL", "sessions", "1"), 1, sessions_bound)
            : 1;
    settings.window_scale = display_scale_from_text(ini.FirstValue("GENERAL", "scale", nullptr));
    settings.rotate = display_rotate_from_text(ini.FirstValue("GENERAL", "rotate", nullptr));
    settings.rotate_pad = !is_flag(ini.FirstValue("GENERAL", "rotate_pad", ""), "false");
    settings.fullscreen = is_flag(ini.FirstValue("GENERAL", "fullscreen", "false"), "true");
    settings.frame_ms =
        clamped_number(ini.FirstValue("GENERAL", "frame_ms", "0"), 0, frame_ms_bound);
    read_pad_section(ini);
    settings.bell_flash = !is_flag(ini.FirstValue("GENERAL", "bell", ""), "none");
    // The console emulation's shell gets a UTF-8 locale unless "locale" names
    // another or, empty, none.
    settings.shell.locale =
        settings.console_emulation ? ini.FirstValue("GENERAL", "locale", "C.UTF-8") : "";
    settings.shell.home = shell_home_from(ini.FirstValue("GENERAL", "home", nullptr));
    console_set_repertoire(is_flag(ini.FirstValue("GENERAL", "glyphs", ""), "all")
                               ? ConsoleRepertoire::WholeFont
                               : ConsoleRepertoire::Latin1);
    read_console_palette(ini.FirstValue("COLORS", "palette", nullptr));
    read_console_font(ini, path);

    start_display();
    // Nothing reaches the display until all of it is drawn: the picture, the
    // text area and the keyboard go in one push at the end.
    struct HeldPushes {
        HeldPushes() { display_hold(); }
        ~HeldPushes() { display_release(); }
    } held_pushes;

    const char* background = ini.FirstValue("COLORS", "background", nullptr);
    if (background != nullptr) {
        free(settings.background_path);
        settings.background_path = strdup(background);
    }
    const char* bg = ini.FirstValue("COLORS", "bgcolor", nullptr);
    if (bg != nullptr)
        default_bg = current_bg = atoi(bg);
    // Where the picture does not reach, or shows through, the background colour.
    if (screen_surface != nullptr)
        SDL_FillRect(screen_surface, nullptr, static_cast<Uint16>(default_bg));
    load_background(settings.background_path);
    prepare_text_layer();
    const char* fg = ini.FirstValue("COLORS", "fgcolor", nullptr);
    if (fg != nullptr)
        default_fg = current_fg = atoi(fg);
    const char* cursor = ini.FirstValue("COLORS", "cursorcolor", nullptr);
    if (cursor != nullptr)
        cursor_color = atoi(cursor);

    if (settings.vkeyboard_enabled && !build_keyboard_frame(ini, true)) // the picture loaded above
        return;

    read_usb_keys(ini);

    if (settings.vkeyboard_enabled)
        add_keyboard_sections(ini);
}

// Reads the file afresh, so edits made since start-up take effect, but only for the keyboard;
// settings and text colours stay. If loading fails, the existing keyboard remains.
void build_configured_keyboard(const char* path) {
    IniReader ini;
    if (ini.Load(path) != 0)
        return;
    if (build_keyboard_frame(ini, false))
        add_keyboard_sections(ini);
}
