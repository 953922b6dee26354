// libFuzzer target for the event dispatcher: SDL events through poll_events and
// handle_event, interleaved with ticks and touch samples, on a configuration
// read by the real reader (without the shell) before every input.
//
// Input: one byte that picks the configuration (0xF0 and above: the sessions'
// mode below), then operations, each an opcode byte and its operands (missing
// operand bytes read as 0):
//   0, 1  key down: symbol (2 bytes, 0-511), Unicode (2), modifier mask (2)
//   2     key up: the same operands
//   3     pad button down: button (1)
//   4     pad button up: button (1)
//   5     another event type (1) with 8 bytes of payload, never SDL_QUIT
//   6     a tick: poll_events, which handles the queue and the auto-repeat
//   7     a touch sample: pressure (2), x (2), y (2) raw, then a tick
// Left out so that the process goes on: SDL_QUIT and pad button 8 (both call
// exit), and button 10 down while SELECT is held (it execs ./selector). Whether
// SELECT is held when a queued event is handled follows from the events queued
// before it; were that ever wrong, exec or exit would end the run, which
// libFuzzer reports as a failure. Screenshots (SELECT + 18) are written into a
// temporary working directory and removed after every input.
//
// After every operation: caps_lock implies shift_active; every section's
// selection a slot of its grid or none, and what it sends that slot's key;
// pending_output only grows, and what a tick appended splits into at most one
// piece per event handled (the queued ones, or the one repeat of a tick
// without any), each piece a byte or sequence the input tables give: the
// fixed keys, ESC [ A-D, a byte send_char makes, or a value of a configured key.
//
// The sessions' mode: the console emulation with sessions=3 whose new shells
// are /bin/true (cheap, and ending at once), driven by operations
//   0, 1  key down: a key of the sessions' (digits, arrows, Return, n, x,
//         Delete, Escape) or any symbol (1), modifiers Ctrl and Alt or any (1)
//   2     key up: the same operands
//   3     pad button down then up, each handled at once: a button of the
//         sessions' (17, 8, the directions, 12-15) or any (1)
//   4     output to the shown console (a length of 1-16, then the bytes)
//   5     a touch on the list: row (1)
//   6     a tick: poll_events and the hidden sessions' traffic
//   7     the ends settled
// Start alone (button 8) is left out unless ctrl is engaged or the list is
// open, where the chord or the list takes it instead of exit. After every
// operation: exactly one session is shown, in use, and its console is
// console_shown(); the list's slots in use are at least one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "app.h"
#include "config/config.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "input/event_queue.h"
#include "fuzz_display.h"
#include "input/input.h"
#include "keys/keymap.h"
#include "shell/pty.h"
#include "settings.h"
#include "screen/terminal.h"
#include "sessions/session_list.h"
#include "sessions/sessions.h"
#include "shell/shell.h"
#include "console/console.h"
#include "keys/modifiers.h"
#include "test_support.h"
#include "device/touchscreen.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

#ifndef FUZZ_DATA_DIR
#error "FUZZ_DATA_DIR names the directory of the shipped configuration"
#endif

namespace {

const auto check = fuzz_check;

// Empty slots, a section out of touch range, a key placed outside its
// section's columns, multi-byte and high values, count 10, no USB auto mode.
const char* const hostile_ini = "[GENERAL]\n"
                                "vkeyboard=true\n"
                                "usbkeyboard=manual\n"
                                "term_size=2\n"
                                "switch_keys=true\n"
                                "[SECTIONS]\n"
                                "count=10\n"
                                "section=only\n"
                                "section=empty\n"
                                "section=nowhere\n"
                                "[only]\n"
                                "sectionid=7\n"
                                "rows=3\n"
                                "cols=4\n"
                                "button=b0\n"
                                "button=b1\n"
                                "button=b2\n"
                                "button=missing\n"
                                "[empty]\n"
                                "sectionid=1\n"
                                "rows=0\n"
                                "cols=0\n"
                                "[b0]\n"
                                "row=21\ncol=40\nsectionrow=0\nsectioncol=0\nbgcolor=0\n"
                                "fgcolor=65535\nvalue=#27#[A\nlabel=U\nshiftvalue=#255#\n"
                                "shiftlabel=S\nctrlvalue=#0#\nctrllabel=C\n"
                                "[b1]\n"
                                "row=23\ncol=52\nsectionrow=2\nsectioncol=19\nbgcolor=0\n"
                                "fgcolor=65535\nvalue=ab\nlabel=long label\nshiftvalue=AB\n"
                                "shiftlabel=\nctrlvalue=#1##2#\nctrllabel=c\n"
                                "[b2]\n"
                                "row=-5\ncol=999\nsectionrow=1\nsectioncol=1\nbgcolor=1\n"
                                "fgcolor=2\nvalue=\nlabel=x\nshiftvalue=#9999#\n"
                                "shiftlabel=y\nctrlvalue=#127#\nctrllabel=z\n"
                                "[USBKEYBOARD]\n"
                                "key=1\nkey=a\nkey=#\nkey=\n"
                                "[1]\nshiftvalue=!\n"
                                "[a]\nshiftvalue=\n"
                                "[#]\nshiftvalue=\xff\n";

// The hostile one without the on-screen keyboard.
const char* const no_keyboard_ini = "[GENERAL]\n"
                                    "vkeyboard=false\n"
                                    "usbkeyboard=manual\n"
                                    "[SECTIONS]\n"
                                    "count=3\n"
                                    "[USBKEYBOARD]\n"
                                    "key=2\n"
                                    "[2]\n"
                                    "shiftvalue=@\n";

// The console emulation with three sessions.
const char* const sessions_ini = "[GENERAL]\n"
                                 "emulation=linux\n"
                                 "sessions=3\n"
                                 "scrollback=20\n"
                                 "vkeyboard=true\n"
                                 "[SECTIONS]\n"
                                 "count=0\n";

// What a configuration allows the dispatcher to send.
struct Profile {
    std::string path;
    bool ready = false;
    std::set<std::string> values;      // of the configured keys, non-empty
    std::set<unsigned char> key_bytes; // send_char of any byte under any modifiers
    std::set<unsigned char> newline;   // send_char('\n') under any modifiers
};

std::string work_dir;
Profile profiles[3];
std::string sessions_path;
int touch_pipe[2] = {-1, -1};
VornaTouchscreen* touchscreen = nullptr;

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    check(static_cast<bool>(out));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Screenshots taken during an input, in the working directory.
void remove_screenshots(const std::string& dir) {
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing))
            if (strncmp(entry->d_name, "vorna", 5) == 0)
                unlink((dir + "/" + entry->d_name).c_str());
        closedir(listing);
    }
}

// Only what the target made goes: a crash file written here would stay.
void remove_work_dir() {
    if (work_dir.empty())
        return;
    remove_screenshots(work_dir);
    for (const char* name :
         {"shipped.ini", "background.png", "hostile.ini", "no_keyboard.ini", "sessions.ini"})
        unlink((work_dir + "/" + name).c_str());
    rmdir(work_dir.c_str());
}

void reset_dispatcher() {
    shift_active = caps_lock = ctrl_active = alt_active = select_held = false;
    memset(&repeat_event, 0, sizeof repeat_event);
    repeat_countdown = 3;
    pending_output.clear();
}

// Everything read_configuration made, so that the next read starts afresh.
void drop_configuration() {
    // Buttons do not own their keys: those of the configuration go with it.
    std::set<VornaKey*> keys;
    for (int slot = 0; keyboard != nullptr && slot < VornaKeyboard::slots; ++slot) {
        VornaSection* section = keyboard->At(slot);
        for (int r = 0; section != nullptr && r < VornaSection::grid_rows; ++r)
            for (int c = 0; c < VornaSection::grid_cols; ++c)
                if (VornaButton* button = section->ButtonAt(r, c))
                    keys.insert(button->Key());
    }
    delete keyboard;
    for (VornaKey* key : keys)
        delete key;
    keyboard = nullptr;
    shift_button = ctrl_button = alt_button = nullptr;
    usb_key_map.clear();
    free(settings.background_path);
    settings.background_path = nullptr;
    settings.vkeyboard_enabled = settings.usb_auto = true;
    settings.switch_keys = false;
    if (text_surface != nullptr)
        SDL_FreeSurface(text_surface);
    if (background_surface != nullptr)
        SDL_FreeSurface(background_surface);
    text_surface = background_surface = nullptr;
    reset_terminal_state();
    reset_dispatcher();
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
}

void load(Profile& profile) {
    drop_configuration();
    // What is drawn is not looked at here: pushes are recorded, not shown.
    record_pushes(true);
    read_configuration(profile.path.c_str(), fuzz_fresh_display);
    if (profile.ready)
        return;
    // The allowed pieces, from the configuration just read.
    for (int slot = 0; keyboard != nullptr && slot < VornaKeyboard::slots; ++slot) {
        VornaSection* section = keyboard->At(slot);
        for (int r = 0; section != nullptr && r < VornaSection::grid_rows; ++r)
            for (int c = 0; c < VornaSection::grid_cols; ++c)
                if (VornaButton* button = section->ButtonAt(r, c))
                    for (const std::string& v :
                         {button->Get_Val(), button->Get_Shift_Val(), button->Get_Ctrl_Val()})
                        if (!v.empty())
                            profile.values.insert(v);
    }
    for (int mods = 0; mods < 8; ++mods) {
        for (int c = 0; c < 256; ++c) {
            reset_dispatcher();
            shift_active = mods & 1;
            ctrl_active = mods & 2;
            alt_active = mods & 4;
            send_char(static_cast<char>(c));
            check(pending_output.size() == 1);
            unsigned char made = static_cast<unsigned char>(pending_output[0]);
            profile.key_bytes.insert(made);
            if (c == '\n')
                profile.newline.insert(made);
        }
    }
    reset_dispatcher();
    profile.ready = true;
}

// Fewest pieces that make up text, or a number above any bound when none do.
size_t fewest_pieces(const std::string& text, const Profile& profile, bool keys_handled) {
    const size_t none = text.size() + 1000;
    std::vector<size_t> best(text.size() + 1, none);
    best[0] = 0;
    static const std::string fixed[] = {"\x7f",   "\t",     "\r",     "\x1b",  " ",
                                        "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"};
    for (size_t i = 0; i < text.size(); ++i) {
        if (best[i] == none)
            continue;
        auto take = [&](const std::string& piece) {
            if (text.compare(i, piece.size(), piece) == 0 && best[i] + 1 < best[i + piece.size()])
                best[i + piece.size()] = best[i] + 1;
        };
        for (const std::string& piece : fixed)
            take(piece);
        for (const std::string& piece : profile.values)
            take(piece);
        unsigned char b = static_cast<unsigned char>(text[i]);
        bool single =
            keys_handled ? profile.key_bytes.count(b) != 0 : profile.newline.count(b) != 0;
        if (single && best[i] + 1 < best[i + 1])
            best[i + 1] = best[i] + 1;
    }
    return best[text.size()];
}

// The selection is a slot of the section's grid or none (-1): a stored
// position outside the grid (moves from nothing step past -1, as documented)
// selects nothing, and what the section sends is that slot's key or nothing.
bool selection_sound(const VornaSection* section) {
    int r = section->SelectedRow();
    int c = section->SelectedCol();
    bool inside = r >= 0 && r < VornaSection::grid_rows && c >= 0 && c < VornaSection::grid_cols;
    const VornaButton* button =
        inside && section->isSelectable() ? section->ButtonAt(r, c) : nullptr;
    if (button == nullptr)
        return section->Get_Val().empty() && section->Get_Shift_Val().empty() &&
               section->Get_Ctrl_Val().empty();
    return section->Get_Val() == button->Get_Val() &&
           section->Get_Shift_Val() == button->Get_Shift_Val() &&
           section->Get_Ctrl_Val() == button->Get_Ctrl_Val();
}

void check_state() {
    check(!caps_lock || shift_active);
    for (int slot = 0; keyboard != nullptr && slot < VornaKeyboard::slots; ++slot)
        if (const VornaSection* section = keyboard->At(slot))
            check(selection_sound(section));
    // What the pad's send button takes is the current section's selection.
    if (keyboard != nullptr) {
        const VornaSection* current = keyboard->Current();
        check(keyboard->Get_Val() == (current != nullptr ? current->Get_Val() : std::string()));
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool done() const { return at >= size; }
    unsigned byte() { return at < size ? data[at++] : 0; }
    unsigned word() {
        unsigned low = byte();
        return low | (byte() << 8);
    }
};

// One input's run: the queue of the coming tick and what it may append.
struct Run {
    const Profile* profile;
    int queued = 0;
    bool keys_queued = false;
    bool select_then = false; // SELECT as it will be when the next queued event is handled
    size_t before = 0;        // pending_output's length at the start of the tick

    void push(SDL_Event& event) {
        if (queued >= 64)
            tick();
        check(SDL_PushEvent(&event) == 0);
        ++queued;
    }

    void tick() {
        pushes().clear();
        const std::string old = pending_output.substr(0, before);
        poll_events();
        check(pending_output.compare(0, before, old) == 0);
        std::string added = pending_output.substr(before);
        // Ticks without events may repeat a key event handled before them.
        bool keys = keys_queued || repeat_event.type == SDL_KEYDOWN;
        // A tick that handles queued events does not repeat; one without repeats once.
        size_t handled = queued > 0 ? static_cast<size_t>(queued) : 1;
        check(fewest_pieces(added, *profile, keys) <= handled);
        before = pending_output.size();
        queued = 0;
        keys_queued = false;
        select_then = select_held;
        check_state();
    }
};

void key_event(Run& run, Reader& in, Uint8 type) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(in.word() & 0x1FF);
    e.key.keysym.unicode = static_cast<Uint16>(in.word());
    e.key.keysym.mod = static_cast<SDLMod>(in.word());
    if (e.key.keysym.sym == SDLK_RCTRL)
        run.select_then = type == SDL_KEYDOWN;
    run.keys_queued = true;
    run.push(e);
}

void button_event(Run& run, Reader& in, Uint8 type) {
    int button = static_cast<int>(in.byte());
    if (type == SDL_JOYBUTTONDOWN && (button == 8 || (button == 10 && run.select_then)))
        return;
    // Switching exchanges only the directions and 12-15: SELECT stays button 9.
    if (button == 9)
        run.select_then = type == SDL_JOYBUTTONDOWN;
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    run.push(e);
}

// Event types the dispatcher ignores, with arbitrary payload.
void other_event(Run& run, Reader& in) {
    static const Uint8 types[] = {SDL_ACTIVEEVENT,   SDL_MOUSEMOTION,   SDL_MOUSEBUTTONDOWN,
                                  SDL_MOUSEBUTTONUP, SDL_JOYAXISMOTION, SDL_JOYBALLMOTION,
                                  SDL_JOYHATMOTION,  SDL_VIDEORESIZE,   SDL_VIDEOEXPOSE,
                                  SDL_USEREVENT,     SDL_NOEVENT};
    SDL_Event e;
    memset(&e, 0, sizeof e);
    Uint8 type = types[in.byte() % (sizeof types / sizeof types[0])];
    uint8_t payload[8];
    for (uint8_t& b : payload)
        b = static_cast<uint8_t>(in.byte());
    memcpy(reinterpret_cast<uint8_t*>(&e) + 1, payload, sizeof payload);
    e.type = type;
    if (type == SDL_USEREVENT)
        e.user.data1 = e.user.data2 = nullptr;
    run.push(e);
}

void touch(Run& run, Reader& in) {
    TouchSample sample;
    memset(&sample, 0, sizeof sample);
    sample.pressure = static_cast<uint16_t>(in.word());
    sample.x = static_cast<uint16_t>(in.word());
    sample.y = static_cast<uint16_t>(in.word());
    check(write(touch_pipe[1], &sample, sizeof sample) == sizeof sample);
    // As a tick of the main loop does: the sample, then the events.
    touchscreen->ReadSample();
    if (settings.vkeyboard_enabled && touchscreen->isPressed())
        touch_to_keyboard(touchscreen->screen_x, touchscreen->screen_y);
    run.tick();
}

// Exactly one session shown, in use, and its console the one drawn.
void check_sessions(Sessions& sessions) {
    int shown = sessions.shown();
    check(shown >= 0 && shown < sessions.count() && sessions.in_use(shown));
    check(sessions.used() >= 1 && sessions.used() <= sessions.count());
    check(console_shown() == &sessions.console(shown));
    for (int slot = 0; slot < sessions.count(); ++slot)
        if (slot != shown && sessions.in_use(slot))
            check(&sessions.console(slot) != console_shown());
}

void sessions_tick(Sessions& sessions) {
    poll_events();
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    int top = 0;
    sessions.add_to_wait(&readable, &writable, &top);
    struct timeval none = {0, 0};
    if (top > 0 && select(top, &readable, &writable, nullptr, &none) > 0)
        sessions.serve_hidden(readable, writable);
    sessions.tick();
}

void sessions_key(Reader& in, Uint8 type) {
    static const SDLKey keys[] = {
        SDLK_1,    SDLK_2,      SDLK_3, SDLK_9, SDLK_0,      SDLK_LEFT,   SDLK_RIGHT, SDLK_UP,
        SDLK_DOWN, SDLK_RETURN, SDLK_n, SDLK_x, SDLK_DELETE, SDLK_ESCAPE, SDLK_LCTRL, SDLK_LALT};
    const size_t known = sizeof keys / sizeof keys[0];
    unsigned pick = in.byte();
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = pick < known ? keys[pick] : static_cast<SDLKey>(pick);
    unsigned mods = in.byte();
    e.key.keysym.mod = static_cast<SDLMod>(mods < 128 ? (KMOD_LCTRL | KMOD_LALT) : mods << 4);
    e.key.keysym.unicode = 0;
    check(SDL_PushEvent(&e) == 0);
}

// A button pressed and released, the queue handled before each, so that
// whether Start may go is known.
void sessions_button(Sessions& sessions, Reader& in) {
    static const int buttons[] = {17, 8, 0, 2, 4, 6, 12, 13, 14, 15};
    const size_t known = sizeof buttons / sizeof buttons[0];
    unsigned pick = in.byte();
    int button = pick < known ? buttons[pick] : static_cast<int>(pick & 31);
    // The keys queued before it handled first: they may close the list.
    sessions_tick(sessions);
    check_sessions(sessions);
    if ((button == 8 && !ctrl_active && !session_list_open()) || (button == 10 && select_held))
        return;
    for (Uint8 type : {Uint8(SDL_JOYBUTTONDOWN), Uint8(SDL_JOYBUTTONUP)}) {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = e.jbutton.type = type;
        e.jbutton.button = static_cast<Uint8>(button);
        e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        check(SDL_PushEvent(&e) == 0);
        sessions_tick(sessions);
        check_sessions(sessions);
    }
}

void run_sessions(Reader& in) {
    drop_configuration();
    record_pushes(true);
    read_configuration(sessions_path.c_str(), fuzz_fresh_display);
    check(settings.console_emulation && settings.sessions == 3);
    console_start(settings.scrollback_lines, 0);
    ShellDescription description;
    description.program = {"/bin/true"};
    {
        Sessions sessions(settings.sessions, description, settings.scrollback_lines, 0);
        session_list_attach(&sessions);
        check_sessions(sessions);
        while (!in.done()) {
            switch (in.byte() % 8) {
            case 0:
            case 1:
                sessions_key(in, SDL_KEYDOWN);
                break;
            case 2:
                sessions_key(in, SDL_KEYUP);
                break;
            case 3:
                sessions_button(sessions, in);
                break;
            case 4: {
                char bytes[16];
                int length = static_cast<int>(in.byte() % 16) + 1;
                for (char& b : bytes)
                    b = static_cast<char>(in.byte());
                console_shown()->write(bytes, length);
                break;
            }
            case 5:
                session_list_touch(0, static_cast<int>(in.byte()) *
                                          (cell_height > 0 ? cell_height : 1));
                break;
            case 6:
                sessions_tick(sessions);
                break;
            default:
                // None left means the exit sequence; the first session stays here.
                sessions.settle_ends();
                break;
            }
            check_sessions(sessions);
        }
        sessions_tick(sessions);
        check_sessions(sessions);
        session_list_attach(nullptr);
    }
    console_stop();
    // The shells that ended are reaped.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program's messages ("Unable to open Joystick 0", ...) are not ours.
    int null = open("/dev/null", O_WRONLY);
    check(null >= 0 && dup2(null, 1) == 1);
    close(null);
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/events_fuzz_XXXXXX";
    check(mkdtemp(&pattern[0]) != nullptr);
    work_dir = pattern;
    atexit(remove_work_dir);
    const std::string data = FUZZ_DATA_DIR;
    write_file(work_dir + "/shipped.ini", read_file(data + "/dravilune.ini"));
    write_file(work_dir + "/background.png", read_file(data + "/background.png"));
    write_file(work_dir + "/hostile.ini", hostile_ini);
    write_file(work_dir + "/no_keyboard.ini", no_keyboard_ini);
    profiles[0].path = work_dir + "/shipped.ini";
    profiles[1].path = work_dir + "/hostile.ini";
    profiles[2].path = work_dir + "/no_keyboard.ini";
    sessions_path = work_dir + "/sessions.ini";
    write_file(sessions_path, sessions_ini);
    check(pipe(touch_pipe) == 0);
    touchscreen = new VornaTouchscreen(("/dev/fd/" + std::to_string(touch_pipe[0])).c_str());
    check(touchscreen->OpenDevice());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Screenshots and the relative picture path of the shipped configuration
    // are in the working directory, which is ours during the input only.
    int home = open(".", O_RDONLY | O_DIRECTORY);
    check(home >= 0 && chdir(work_dir.c_str()) == 0);
    Reader in{data, size, 0};
    unsigned mode = in.byte();
    if (mode >= 0xF0) {
        run_sessions(in);
        reset_dispatcher();
        remove_screenshots(work_dir);
        check(fchdir(home) == 0);
        close(home);
        return 0;
    }
    Profile& profile = profiles[mode % 3];
    load(profile);
    Run run;
    run.profile = &profile;
    run.select_then = select_held;
    check_state();
    while (!in.done()) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
            key_event(run, in, SDL_KEYDOWN);
            break;
        case 2:
            key_event(run, in, SDL_KEYUP);
            break;
        case 3:
            button_event(run, in, SDL_JOYBUTTONDOWN);
            break;
        case 4:
            button_event(run, in, SDL_JOYBUTTONUP);
            break;
        case 5:
            other_event(run, in);
            break;
        case 6:
            run.tick();
            break;
        default:
            touch(run, in);
            break;
        }
        check_state();
    }
    run.tick();
    remove_screenshots(work_dir);
    check(fchdir(home) == 0);
    close(home);
    return 0;
}
