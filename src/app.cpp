// Start-up, the main loop and the exit sequence, and the one place that wires the units' hooks.
#include "app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "config/command_line.h"
#include "config/config.h"
#include "console/console.h"
#include "display/display_rotate.h"
#include "display/display_probe.h"
#include "display/display_scale.h"
#include "display/display_server.h"
#include "emulation/emulation.h"
#include "input/event_queue.h"
#include "config/first_run.h"
#include "base/clock.h"
#include "input/input.h"
#include "input/pad_learn.h"
#include "input/pad_learn_screen.h"
#include "input/pad_map.h"
#include "shell/pty.h"
#include "sessions/session_list.h"
#include "sessions/sessions.h"
#include "settings.h"
#include "shell/shell_leftover.h"
#include "shell/stop_signals.h"
#include "screen/terminal.h"
#include "ui/panel_screen.h"
#include "ui/text_area.h"
#include "input/touch.h"
#include "main_loop_io.h"
#include "device/touchscreen.h"
#include "osk/vornakeyboard.h"

const char* config_path = "dravilune.ini";
// The program the command line names in place of the shell; empty: none.
static std::vector<std::string> command_line_program;

static const long tick_period_us = 90000;

static void write_message(const char* text) {
    if (display_live()) {
        terminal_write(text, static_cast<int>(strlen(text)));
        terminal_show(false);
        draw_cursor();
        // Nothing runs the event loop from here on: push the whole screen.
        display_update(screen_surface, 0, 0, 0, 0);
    } else {
        fputs(text, stdout);
    }
}

void on_exit_sync() {
    // What the shell wrote last comes before the message: its last lines, or
    // why it could not start.
    if (shell_ended && pty_master_fd >= 0 && display_live()) {
        std::string left =
            read_what_the_shell_left(pty_master_fd, leftover_budget_ms, leftover_bytes_most);
        terminal_write(left.data(), static_cast<int>(left.size()));
    }
    // A sequence cut off by the end would swallow the message's line feed.
    terminal_restart_line();
    write_message("\nSyncing SD card, don't power off...");
    sync();
    write_message("done.");
    if (!display_live())
        fputc('\n', stdout);
    sleep(1);
    if (sdl_active)
        display_shutdown();
    if (pty_master_fd >= 0)
        close(pty_master_fd);
    fflush(stdout);
    fflush(stderr);
}

// Where a display server owns the screen, what the framebuffer driver draws
// is never seen: said on standard output (a launcher's log), and start-up
// ends. Asked before SDL starts for the driver named, after for the one SDL chose.
static void end_where_the_framebuffer_is_hidden(const char* driver) {
    if (!is_framebuffer_driver(driver))
        return;
    std::string server = display_server_running();
    if (server.empty())
        return;
    printf("A display server owns the screen (%s): SDL's framebuffer driver would draw "
           "where nobody sees it. Start dravilune from a console without one, or unset "
           "WAYLAND_DISPLAY and DISPLAY where the framebuffer is the screen.\n",
           server.c_str());
    exit(1);
}

// Said on standard output before SDL starts, a line per step: the driver named
// by SDL_VIDEODRIVER, else each display path SDL tries and why it can or
// cannot show. Whether one can (or the driver was named).
static bool say_which_display_can_show() {
    const char* given = getenv("SDL_VIDEODRIVER");
    if (given != nullptr && given[0] != '\0') {
        printf("Display: SDL_VIDEODRIVER=%s used as given.\n", given);
        return true;
    }
    DisplayProbe probe = display_probe(display_probe_input_here());
    for (const std::string& line : probe.lines)
        printf("%s\n", line.c_str());
    return display_probe_any(probe);
}

void init_video_and_shell() {
    atexit(on_exit_sync);
    end_where_the_framebuffer_is_hidden(getenv("SDL_VIDEODRIVER"));
    // SDL 2 behind sdl12-compat: its software renderer, unless the user chose
    // one, and the window's own framebuffer without a probe of OpenGL first.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // At the display's own pixels the scale is the screen's size, not a blow-up.
    display_scale_prepare(panel_screen_wanted() ? 1 : settings.window_scale);
    bool some_can_show = say_which_display_can_show();
    if (!display_start(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK)) {
        fprintf(stderr, "Unable to init SDL: %s\n", SDL_GetError());
        if (!some_can_show)
            printf("No display can show dravilune: Wayland, the framebuffer and bare KMS "
                   "were tried, each failed as said above.\n");
        exit(1);
    }
    char driver[32] = "";
    end_where_the_framebuffer_is_hidden(SDL_VideoDriverName(driver, sizeof driver));
    printf("Display: SDL took the video driver %s.\n", driver);
    display_ask_full_screen(settings.fullscreen);
    SDL_Surface* screen = display_rotate_open(settings.rotate, panel_screen_prepare());
    if (screen == nullptr) {
        printf("Unable to set %dx%d video: %s\n", screen_width, screen_height, SDL_GetError());
        exit(1);
    }
    SDL_WM_SetCaption("dravilune", "dravilune");
    if (SDL_JoystickOpen(0) == nullptr)
        printf("Unable to open Joystick 0: %s\n", SDL_GetError());
    SDL_ShowCursor(0);
    SDL_Surface* layer = create_text_layer(text_height);
    if (layer == nullptr)
        exit(1);
    screen_surface = screen;
    text_surface = layer;
    start_shell();
}

void start_shell() {
    ShellDescription description = settings.shell;
    description.program = command_line_program;
    description.rows = term_rows;
    description.cols = term_cols;
    if (!Shell::shown().start(description))
        exit(1);
}

static void build_keyboard_from_config_path() {
    build_configured_keyboard(config_path);
}

struct timeval tick_clock_now() {
    long long now_us = monotonic_us();
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(now_us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(now_us % 1000000);
    return tv;
}

bool tick_wait(const struct timeval& reference, const struct timeval& now, struct timeval* wait) {
    long usec = reference.tv_usec + tick_period_us - now.tv_usec;
    long sec = reference.tv_sec - now.tv_sec;
    if (usec > 999999) {
        usec -= 1000000;
        sec += 1;
    } else if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    wait->tv_sec = sec;
    wait->tv_usec = usec;
    return sec >= 0;
}

bool pass_wait(const struct timeval& reference, const struct timeval& now, bool touch_is_down,
               struct timeval* wait) {
    if (!tick_wait(reference, now, wait))
        return false;
    if (touch_is_down && (wait->tv_sec > 0 || wait->tv_usec > touch_poll_ms * 1000)) {
        wait->tv_sec = 0;
        wait->tv_usec = touch_poll_ms * 1000;
    }
    return true;
}

// The name SDL gives the pad it opened, empty without one.
static std::string opened_pad_name() {
    const char* name = SDL_NumJoysticks() > 0 ? SDL_JoystickName(0) : nullptr;
    return name != nullptr ? name : "";
}

// A pad is open whose numbering the configuration does not describe, and
// its offer was not declined before.
static bool pad_is_new() {
    return pad_offer_wanted(opened_pad_name(), settings.pad_section, settings.pad_entries,
                            settings.pad_declined);
}

LoopState start_program_from_args(int argc, char** argv) {
    // A launcher's log gets each line as it is written, not all at the end.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Before SDL starts (the program's own main holds them earlier still):
    // its handler would turn them into an SDL_QUIT that start-up can lose.
    hold_stop_signals();
    CommandLine command_line = parse_command_line(argc, argv);
    char* file_only[] = {argc > 0 ? argv[0] : nullptr, const_cast<char*>(command_line.config_path),
                         nullptr};
    settle_configuration(command_line.config_path != nullptr ? 2 : 1, file_only);
    config_path = command_line.config_path != nullptr ? command_line.config_path : "dravilune.ini";
    command_line_program = command_line.program;
    read_configuration(config_path, init_video_and_shell);
    pad_map_configure(settings.pad_section, settings.pad_entries, settings.pad_log);
    set_text_area_keyboard_builder(build_keyboard_from_config_path);
    keep_arriving_events();
    if (settings.console_emulation)
        console_start(settings.scrollback_lines, settings.frame_ms);
    else
        interpreter_start(settings.frame_ms);
    if (settings.usb_auto)
        SDL_EnableUNICODE(1);
    if (command_line.learn_pad)
        pad_learn_run(config_path, opened_pad_name());
    else if (settings.pad_learn_offer && pad_is_new() &&
             pad_offer_run(config_path, opened_pad_name(), settings.pad_declined))
        pad_learn_run(config_path, opened_pad_name());
    LoopState state;
    // Several sessions in the console emulation; the first one's shell runs already.
    if (settings.console_emulation && settings.sessions > 1 && console_active()) {
        state.sessions = new Sessions(settings.sessions, settings.shell, settings.scrollback_lines,
                                      settings.frame_ms);
        session_list_attach(state.sessions);
    }
    state.touchscreen = new VornaTouchscreen();
    state.touch_available = state.touchscreen->OpenDevice();
    state.tick_reference = tick_clock_now();
    state.blink_countdown = 5;
    state.cursor_shown = false;
    state.master_failed = false;
    return state;
}

// With gestures the touchscreen is read whether or not the keyboard is shown;
// without, only for the keyboard.
static void read_touchscreen(const LoopState& state) {
    VornaTouchscreen* touchscreen = state.touchscreen;
    if (!state.touch_available || touchscreen == nullptr)
        return;
    if (session_list_open()) {
        // The list over the terminal takes a touch's press.
        bool was_pressed = touchscreen->isPressed();
        touchscreen->ReadSample();
        int x = touchscreen->screen_x, y = touchscreen->screen_y;
        display_rotate_point(&x, &y);
        if (touchscreen->isPressed() && !was_pressed)
            session_list_touch(x, y);
    } else if (touch_gestures_on()) {
        bool pressed = touchscreen->ReadSample();
        int x = touchscreen->screen_x, y = touchscreen->screen_y;
        display_rotate_point(&x, &y);
        touch_sample(pressed, x, y, touch_clock_ms());
    } else if (keyboard_shown()) {
        touchscreen->ReadSample();
        int x = touchscreen->screen_x, y = touchscreen->screen_y;
        display_rotate_point(&x, &y);
        if (touchscreen->isPressed())
            touch_to_keyboard(x, y);
    }
}

static void run_tick(LoopState& state, const struct timeval& now) {
    read_touchscreen(state);
    poll_events();
    if (settings.pad_learn_offer && pad_learn_chord(nullptr, monotonic_ms32()))
        pad_learn_run(config_path, opened_pad_name());
    state.tick_reference = now;
    state.master_failed = false;
    if (state.sessions != nullptr)
        state.sessions->tick();
    if (--state.blink_countdown == 0) {
        if (state.cursor_shown) {
            erase_cursor();
            state.cursor_shown = false;
        } else {
            draw_cursor();
            state.cursor_shown = true;
        }
        state.blink_countdown = 5;
    }
}

void main_loop_pass(LoopState& state) {
    if (!shell_left(state))
        exit(0);
    if (stop_requested())
        quit_program();
    struct timeval now = tick_clock_now();
    long long elapsed = static_cast<long long>(now.tv_sec - state.tick_reference.tv_sec) * 1000000 +
                        (now.tv_usec - state.tick_reference.tv_usec);
    if (elapsed > tick_period_us)
        run_tick(state, now);
    else if (touch_down())
        read_touchscreen(state); // a touch that is down is followed on every pass
    if (touch_down())
        touch_update(touch_clock_ms());
    console_update(touch_clock_ms());

    struct timeval wait;
    if (!pass_wait(state.tick_reference, now, touch_down() || console_timer_running(), &wait)) {
        state.tick_reference = tick_clock_now();
        return;
    }
    Ready ready;
    if (!wait_for_io(state, wait, &ready))
        return;
    if (ready.display_readable)
        dispatch_events();
    if (ready.master_readable)
        read_master(state);
    // Nothing reads the slave while the master fails: what is queued waits.
    if (ready.master_writable && !state.master_failed)
        write_master(state);
    if (state.sessions != nullptr) {
        state.sessions->serve_hidden(ready.readable, ready.writable);
        session_list_redraw();
    }
}
