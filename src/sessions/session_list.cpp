// The sessions' list over the terminal, and their keys.
#include "sessions/session_list.h"

#include <algorithm>
#include <string>

#include <SDL.h>

#include "input/input.h"
#include "screen/terminal.h"
#include "sessions/sessions.h"

namespace {

struct List {
    Sessions* sessions = nullptr;
    bool open = false;
    int choice = 0;
    // The slot whose close waits for a second X.
    int asking = -1;
};

List list;

const int line_width = 32;

// The line of a slot as the list shows it.
std::string line_of(int slot) {
    Sessions& s = *list.sessions;
    std::string line = " " + std::to_string(slot + 1);
    line += slot == s.shown() ? '>' : s.rang(slot) ? '!' : s.unseen(slot) ? '+' : ' ';
    line += ' ';
    if (list.asking == slot)
        line += "close? X again";
    else
        line += s.in_use(slot) ? s.name(slot) : "(new)";
    int width = std::min(line_width, term_cols);
    line.resize(static_cast<size_t>(width), ' ');
    return line;
}

void draw() {
    if (!list.open || list.sessions == nullptr || !display_live())
        return;
    display_hold();
    for (int slot = 0; slot < list.sessions->count() && slot < term_rows; ++slot) {
        std::string line = line_of(slot);
        for (size_t col = 0; col < line.size(); ++col) {
            unsigned char ch = static_cast<unsigned char>(line[col]);
            if (ch < 32 || ch > 126)
                ch = '?';
            draw_glyph(screen_surface, background_surface, text_surface, slot,
                       static_cast<int>(col), ch, default_bg, default_fg, slot == list.choice);
        }
    }
    display_release();
}

// The list taken away: the shown console draws all of its cells again.
void close_list() {
    list.open = false;
    list.asking = -1;
    Console& shown = list.sessions->console(list.sessions->shown());
    shown.hide();
    shown.show();
}

void choose(int slot) {
    close_list();
    list.sessions->show(slot);
}

void make_new() {
    for (int slot = 0; slot < list.sessions->count(); ++slot)
        if (!list.sessions->in_use(slot)) {
            choose(slot);
            return;
        }
}

void close_chosen() {
    Sessions& s = *list.sessions;
    int slot = list.choice;
    if (!s.in_use(slot) || s.used() < 2)
        return;
    if (list.asking != slot && s.shell(slot).foreground_busy()) {
        list.asking = slot;
        draw();
        return;
    }
    list.asking = -1;
    bool was_shown = slot == s.shown();
    if (was_shown)
        close_list();
    s.close(slot);
    if (!was_shown)
        draw();
}

void move(int by) {
    int n = list.sessions->count();
    list.choice = ((list.choice + by) % n + n) % n;
    list.asking = -1;
    draw();
}

void carry_out(void*, const KeyDecision& decision) {
    Sessions& s = *list.sessions;
    switch (decision.action) {
    case KeyAction::session_jump:
        s.show(decision.direction);
        break;
    case KeyAction::session_step:
        s.step(decision.direction);
        break;
    case KeyAction::session_list:
        if (list.open) {
            close_list();
        } else {
            list.open = true;
            list.choice = s.shown();
            list.asking = -1;
            draw();
        }
        break;
    default:
        break;
    }
}

bool takes_role(void*, int role, bool pressed) {
    if (!list.open)
        return false;
    if (!pressed)
        return true;
    switch (role) {
    case pad_up:
    case pad_left:
        move(-1);
        break;
    case pad_down:
    case pad_right:
        move(1);
        break;
    case pad_a:
        choose(list.choice);
        break;
    case pad_b:
        make_new();
        break;
    case pad_x:
        close_chosen();
        break;
    case pad_start:
    case pad_y:
        close_list();
        break;
    default:
        break;
    }
    return true;
}

bool takes_event(void*, const SDL_Event& event) {
    if (!list.open)
        return false;
    if (event.type == SDL_MOUSEBUTTONDOWN)
        return session_list_touch(event.button.x, event.button.y);
    if (event.type == SDL_MOUSEBUTTONUP)
        return true;
    if (event.type != SDL_KEYDOWN)
        return false;
    SDLKey sym = event.key.keysym.sym;
    if (sym >= SDLK_1 && sym <= SDLK_9) {
        if (sym - SDLK_1 < list.sessions->count())
            choose(sym - SDLK_1);
        return true;
    }
    switch (sym) {
    case SDLK_UP:
    case SDLK_LEFT:
        move(-1);
        break;
    case SDLK_DOWN:
    case SDLK_RIGHT:
        move(1);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        choose(list.choice);
        break;
    case SDLK_n:
        make_new();
        break;
    case SDLK_DELETE:
    case SDLK_x:
        close_chosen();
        break;
    case SDLK_ESCAPE:
    case SDLK_0:
        close_list();
        break;
    default:
        break;
    }
    return true;
}

const SessionControl control = {carry_out, takes_event, takes_role, nullptr};

} // namespace

void session_list_attach(Sessions* sessions) {
    list = List();
    list.sessions = sessions;
    set_session_control(sessions != nullptr ? &control : nullptr);
}

bool session_list_open() {
    return list.open;
}

void session_list_redraw() {
    draw();
}

bool session_list_touch(int x, int y) {
    if (!list.open)
        return false;
    (void)x;
    int slot = cell_height > 0 ? y / cell_height : -1;
    if (slot >= 0 && slot < list.sessions->count())
        choose(slot);
    return true;
}
