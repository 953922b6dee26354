#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "app.h"
#include "config/config.h"
#include "input/event_queue.h"
#include "input/input.h"
#include "keys/keymap.h"
#include "input/pad_map.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

// A copy of the five global modifier flags, so that a test can compare them in one step. The order
// of the fields matters, because the constants and tables below fill them by position.
struct Flags {
    bool shift, caps, ctrl, alt, select;
    bool operator==(const Flags& o) const {
        return shift == o.shift && caps == o.caps && ctrl == o.ctrl && alt == o.alt &&
               select == o.select;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// mismatch would show as raw bytes.
void PrintTo(const Flags& f, std::ostream* os) {
    *os << "{shift " << f.shift << ", caps " << f.caps << ", ctrl " << f.ctrl << ", alt " << f.alt
        << ", select " << f.select << "}";
}

Flags flags() {
    return {shift_active, caps_lock, ctrl_active, alt_active, select_held};
}

const Flags none = {false, false, false, false, false};
const Flags shift_only = {true, false, false, false, false};
// Caps lock is expected to set shift as well, so a locked state has both flags on.
const Flags locked = {true, true, false, false, false};
const Flags ctrl_only = {false, false, true, false, false};
const Flags alt_only = {false, false, false, true, false};
const Flags select_only = {false, false, false, false, true};

void dispatch(const std::vector<SDL_Event>& events) {
    for (const SDL_Event& e : events)
        handle_event(e);
}

void push(SDL_Event e) {
    // The assertion returns from push alone, so a test whose event was refused is marked as failed
    // but still runs on.
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// One tick of the main loop as far as input goes: what it queued for the shell.
std::string tick() {
    // Cleared first so that the result holds this tick's bytes and nothing left from earlier ones.
    pending_output.clear();
    poll_events();
    return pending_output;
}

// What handling one event queued for the shell.
std::string sent_by(const SDL_Event& e) {
    pending_output.clear();
    handle_event(e);
    return pending_output;
}

// Restores the globals the tests change, except the keyboard, the pad map and SDL's event filter;
// a test that sets one of the last two must undo it itself. It does not redraw the indicators
// either, which is why replay also unselects the modifier buttons.
void reset_input_state() {
    shift_active = caps_lock = ctrl_active = alt_active = select_held = false;
    // An all-zero event has type SDL_NOEVENT, which stands for nothing to repeat.
    memset(&repeat_event, 0, sizeof repeat_event);
    // The value the countdown has after a fresh event, before a tick has stepped it.
    repeat_countdown = 3;
    pending_output.clear();
    usb_key_map.clear();
    settings.vkeyboard_enabled = true;
    settings.usb_auto = false;
    settings.switch_keys = false;
}

// Colour of an indicator cell: the modifier section draws them at column 3.
Uint16 indicator_pixel(int row) {
    // Cells are 6 pixels wide and 10 high, and the offsets reach inside the cell. Row 21, for
    // example, reads the pixel at x = 3 * 6 + 2 = 20, y = 21 * 10 + 4 = 214.
    return pixel_at(screen_surface, 3 * 6 + 2, row * 10 + 4);
}
const Uint16 indicator_on = 0x07E0;
const Uint16 indicator_off = 0x0000;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The display has to exist before build_keyboard, which hands screen_surface to the
        // buttons.
        setup_display();
        reset_input_state();
        build_keyboard();
    }

    void TearDown() override {
        // The keyboard goes before the display, so that no button outlives the surface it was
        // given.
        drop_keyboard();
        teardown_display();
        reset_input_state();
    }

    // Section 1 (current): a b c / d e _ / g h i, the slot (1, 2) left empty.
    // Section 2: p q. Section 3: z. Slot 0 holds the modifier section.
    void build_keyboard() {
        keyboard = new VornaKeyboard(4);
        build_modifier_section();
        VornaSection* first = new VornaSection(3, 3, true);
        const char* names = "abcdefghi";
        for (int i = 0; i < 9; ++i) {
            // Index 5 is row 5 / 3 = 1, column 5 % 3 = 2, the slot left empty. The letter f is
            // skipped with it, so g still starts the third row.
            if (i == 5)
                continue;
            add_key(first, i / 3, i % 3, names[i]);
        }
        keyboard->AddSection(1, first);
        VornaSection* second = new VornaSection(1, 2, true);
        add_key(second, 0, 0, 'p');
        add_key(second, 0, 1, 'q');
        keyboard->AddSection(2, second);
        VornaSection* third = new VornaSection(1, 1, true);
        add_key(third, 0, 0, 'z');
        keyboard->AddSection(3, third);
        // Tests rely on starting in section 1 with "a" selected.
        keyboard->SelectSection(1);
    }

    // A key sends its letter plain, upper-case with shift, its control code with ctrl.
    void add_key(VornaSection* section, int row, int col, char letter) {
        // The two subtractions are right for lower-case letters alone: 'a' is 0x61, giving 0x41
        // 'A' with shift and 0x01 with ctrl.
        std::string plain(1, letter);
        std::string shifted(1, static_cast<char>(letter - 0x20));
        std::string control(1, static_cast<char>(letter - 0x60));
        // The fixture owns the keys and a button gets a bare pointer. The vector may grow freely,
        // since the unique_ptrs move while the keys they own stay where they are.
        keys.emplace_back(new VornaKey(plain, plain, shifted, shifted, control, control));
        section->AddButton(
            new VornaButton(screen_surface, 21 + row, 10 + col * 2, keys.back().get(), 0xFFFF, 0),
            row, col);
    }

    void drop_keyboard() {
        // The keyboard is deleted before keys is cleared, so that no button is left pointing at a
        // freed key. Running this twice does no harm, which matters because
        // MissingKeyboardIsSkipped calls it and TearDown calls it again.
        delete keyboard;
        keyboard = nullptr;
        // These globals would otherwise still point at buttons of the keyboard just dropped.
        shift_button = ctrl_button = alt_button = nullptr;
        keys.clear();
    }

    // Handles events from the start: no flags, the modifier buttons unselected.
    void replay(const std::vector<SDL_Event>& events) {
        reset_input_state();
        // Needs a built keyboard, as the three pointers are used without a test for null.
        // Unselecting them brings the drawn indicators back in line with the cleared flags, so one
        // row's drawing can't spoil the next row's check.
        for (VornaButton* b : {shift_button, ctrl_button, alt_button})
            b->UnSelect();
        dispatch(events);
    }

    void expect_indicators_follow_flags() {
        // Compares what was drawn with the flags themselves, not with a fixed expectation, so it
        // holds after any sequence handled while the keyboard is shown.
        EXPECT_EQ(indicator_pixel(21), shift_active ? indicator_on : indicator_off) << "shift";
        EXPECT_EQ(indicator_pixel(22), ctrl_active ? indicator_on : indicator_off) << "ctrl";
        EXPECT_EQ(indicator_pixel(23), alt_active ? indicator_on : indicator_off) << "alt";
    }

    std::vector<std::unique_ptr<VornaKey>> keys;
};

// ---- key-down table ------------------------------------------------------

struct KeyBytes {
    const char* name;
    SDLKey sym;
    // Zero means that SDL gave no translation, and the symbol is used in its place.
    Uint16 unicode;
    std::string bytes;
};

TEST_F(InputTest, KeyDownSendsItsBytes) {
    // A translation from 1 to 127 is sent as it is, otherwise the low byte of the symbol goes out:
    // F1 is 282, or 0x11A, so 0x1a is sent, and scroll lock's 302 gives 0x2e. Keypad 0 is 256,
    // whose low byte is zero; it needs std::string(1, ...) because a literal would end at that
    // byte and compare as empty.
    const KeyBytes rows[] = {
        {"backspace", SDLK_BACKSPACE, 8, "\x7f"},
        {"tab", SDLK_TAB, 9, "\t"},
        {"return", SDLK_RETURN, 13, "\r"},
        {"escape", SDLK_ESCAPE, 27, "\x1b"},
        {"up", SDLK_UP, 0, "\033[A"},
        {"down", SDLK_DOWN, 0, "\033[B"},
        {"right", SDLK_RIGHT, 0, "\033[C"},
        {"left", SDLK_LEFT, 0, "\033[D"},
        {"letter without unicode", SDLK_a, 0, "a"},
        {"unicode wins over the symbol", SDLK_a, 0x41, "A"},
        {"unicode 127", SDLK_DELETE, 127, "\x7f"},
        {"unicode above 127 falls back", SDLK_q, 0xE9, "q"},
        {"F1 sends the symbol's low byte", SDLK_F1, 0, "\x1a"},
        {"scroll lock", SDLK_SCROLLOCK, 0, std::string(1, static_cast<char>(302 & 0xFF))},
        {"keypad 0 above 255", SDLK_KP0, 0, std::string(1, static_cast<char>(256 & 0xFF))},
        {"world key with a high low byte", SDLK_WORLD_95, 0, "\xff"},
    };
    for (const KeyBytes& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sent_by(key_down(row.sym, row.unicode)), row.bytes);
        // Physical keys must leave both the flags and the on-screen selection alone.
        EXPECT_EQ(flags(), none);
        EXPECT_EQ(keyboard->Get_Val(), "a");
    }
}

// Where SDL's translation leaves Ctrl out, a held Ctrl still makes the
// control code; codes SDL already made stay as they are.
TEST_F(InputTest, CtrlWithTranslatedLettersSendsControlCodes) {
    // The code is the character's low five bits: 'c' is 0x63 and 'C' is 0x43, both giving 0x03,
    // while '[' is 0x5b and gives 0x1b. The last row shows that the rule applies in automatic mode
    // alone.
    struct {
        const char* name;
        bool automatic;
        SDLMod mod;
        Uint16 unicode;
        std::string bytes;
    } rows[] = {
        {"ctrl c left untranslated", true, KMOD_LCTRL, 'c', "\x03"},
        {"right ctrl too", true, KMOD_RCTRL, 'C', "\x03"},
        {"ctrl [ gives escape", true, KMOD_LCTRL, '[', "\x1b"},
        {"already a control code", true, KMOD_LCTRL, 0x03, "\x03"},
        {"digits stay", true, KMOD_LCTRL, '1', "1"},
        {"no ctrl held", true, KMOD_NONE, 'c', "c"},
        {"not in auto mode", false, KMOD_LCTRL, 'c', "c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        settings.usb_auto = row.automatic;
        SDL_Event e = key_down(SDLK_c, row.unicode);
        // Ctrl is passed in the event's own modifier state. No Ctrl key-down is sent, so the
        // result can't come from the ctrl_active flag.
        e.key.keysym.mod = row.mod;
        EXPECT_EQ(sent_by(e), row.bytes);
    }
}

// With Ctrl and no control code from SDL, the character gets the code X's
// own translation gives, so that both SDL builds send the same bytes.
TEST_F(InputTest, CtrlWithDigitsAndSlashSendsXsControlCodes) {
    // Digits 3 to 7 map to 0x1b to 0x1f, which is the character less 0x18: '3' is 0x33 and gives
    // 0x1b. 8 and slash don't follow that sum and have codes of their own. Shift turns the mapping
    // off for digits but not for letters, so both shifted cases are listed.
    struct {
        const char* name;
        SDLKey sym;
        Uint16 unicode;
        SDLMod mod;
        std::string bytes;
    } rows[] = {
        {"ctrl 3 escape", SDLK_3, 0, KMOD_LCTRL, "\x1b"},
        {"ctrl 4", SDLK_4, 0, KMOD_LCTRL, "\x1c"},
        {"ctrl 5", SDLK_5, 0, KMOD_LCTRL, "\x1d"},
        {"ctrl 6", SDLK_6, 0, KMOD_LCTRL, "\x1e"},
        {"ctrl 7", SDLK_7, 0, KMOD_RCTRL, "\x1f"},
        {"ctrl 8 delete", SDLK_8, 0, KMOD_LCTRL, "\x7f"},
        {"ctrl slash", SDLK_SLASH, 0, KMOD_LCTRL, "\x1f"},
        {"code already made", SDLK_6, 0x1e, KMOD_LCTRL, "\x1e"},
        {"ctrl 2 keeps its digit", SDLK_2, 0, KMOD_LCTRL, "2"},
        {"ctrl space keeps the space", SDLK_SPACE, 0, KMOD_LCTRL, " "},
        {"ctrl 1 and 9 stay", SDLK_9, 0, KMOD_LCTRL, "9"},
        {"ctrl minus stays", SDLK_MINUS, 0, KMOD_LCTRL, "-"},
        {"shifted, nothing changes", SDLK_3, 0, static_cast<SDLMod>(KMOD_LCTRL | KMOD_LSHIFT), "3"},
        {"shifted letters still do", SDLK_a, 0, static_cast<SDLMod>(KMOD_LCTRL | KMOD_LSHIFT),
         "\x01"},
        {"no ctrl", SDLK_6, '6', KMOD_NONE, "6"},
    };
    settings.usb_auto = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SDL_Event e = key_down(row.sym, row.unicode);
        e.key.keysym.mod = row.mod;
        EXPECT_EQ(sent_by(e), row.bytes);
    }
}

TEST_F(InputTest, EditingKeysAndArrowsIgnoreModifiers) {
    // These are the flags set by the on-screen keyboard and the pad, not the modifier state
    // carried in an event.
    shift_active = ctrl_active = alt_active = true;
    const KeyBytes rows[] = {
        {"backspace", SDLK_BACKSPACE, 0, "\x7f"},
        {"tab", SDLK_TAB, 0, "\t"},
        {"return", SDLK_RETURN, 0, "\r"},
        {"escape", SDLK_ESCAPE, 0, "\x1b"},
        {"up", SDLK_UP, 0, "\033[A"},
        {"left", SDLK_LEFT, 0, "\033[D"},
    };
    for (const KeyBytes& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sent_by(key_down(row.sym, row.unicode)), row.bytes);
    }
    // Everything else goes through the key translation.
    EXPECT_EQ(sent_by(key_down(SDLK_c)), "\x83");
    // 'c' with ctrl becomes 0x03, and alt adds the high bit, giving the 0x83 expected above. The
    // flags stay on, unlike after a key sent from the on-screen keyboard, which uses up shift or
    // ctrl.
    EXPECT_EQ(flags(), (Flags{true, false, true, true, false}));
}

TEST_F(InputTest, ArrowKeysMoveTheSelectionWhileRightCtrlIsHeld) {
    struct Row {
        SDLKey sym;
        const char* selected;
    } rows[] = {{SDLK_RIGHT, "b"}, {SDLK_LEFT, "c"}, {SDLK_DOWN, "d"}, {SDLK_UP, "g"}};
    // Every row starts again from "a" at (0, 0). Left and up step off the edge and wrap round, to
    // "c" in the same row and "g" in the same column.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selected);
        keyboard->Current()->SelectButton(0, 0);
        pending_output.clear();
        dispatch({key_down(SDLK_RCTRL), key_down(row.sym)});
        // While select is held by Right Ctrl, an arrow moves the selection and must not also send
        // its escape sequence.
        EXPECT_EQ(pending_output, "");
        EXPECT_EQ(keyboard->Get_Val(), row.selected);
        handle_event(key_up(SDLK_RCTRL));
        EXPECT_FALSE(select_held);
    }
}

TEST_F(InputTest, InsertSendsTheSelectedKey) {
    handle_event(key_down(SDLK_INSERT));
    EXPECT_EQ(pending_output, "a");
    handle_event(key_down(SDLK_LSHIFT));
    handle_event(key_down(SDLK_INSERT));
    // The output is not cleared between the two presses, so it holds both letters.
    EXPECT_EQ(pending_output, "aA");
    // Sending the key has used shift up, although no release of the Shift key was handled.
    EXPECT_EQ(flags(), none);
    expect_indicators_follow_flags();
}

// ---- modifier keys and key-up table --------------------------------------

struct Sequence {
    const char* name;
    std::vector<SDL_Event> events;
    // The flags expected once all the events have been handled in order, not after each of them.
    Flags after;
};

TEST_F(InputTest, ModifierKeysDownAndUp) {
    // The two Alt keys differ on release. Left Alt toggles on a press and clears alt when let go,
    // while Right Alt toggles on a press and ignores its release, so it latches. Shift releases,
    // and that of caps lock, drop shift only when it is not locked.
    const Sequence rows[] = {
        {"left shift held", {key_down(SDLK_LSHIFT)}, shift_only},
        {"left shift released", {key_down(SDLK_LSHIFT), key_up(SDLK_LSHIFT)}, none},
        {"right shift held", {key_down(SDLK_RSHIFT)}, shift_only},
        {"right shift released", {key_down(SDLK_RSHIFT), key_up(SDLK_RSHIFT)}, none},
        {"caps lock locks", {key_down(SDLK_CAPSLOCK), key_up(SDLK_CAPSLOCK)}, locked},
        {"shift release keeps a locked shift",
         {key_down(SDLK_CAPSLOCK), key_down(SDLK_LSHIFT), key_up(SDLK_LSHIFT)},
         locked},
        {"caps lock again unlocks",
         {key_down(SDLK_CAPSLOCK), key_up(SDLK_CAPSLOCK), key_down(SDLK_CAPSLOCK)},
         none},
        {"caps lock release drops an unlocked shift",
         {key_down(SDLK_LSHIFT), key_up(SDLK_CAPSLOCK)},
         none},
        {"left ctrl held", {key_down(SDLK_LCTRL)}, ctrl_only},
        {"left ctrl released", {key_down(SDLK_LCTRL), key_up(SDLK_LCTRL)}, none},
        {"right ctrl is select", {key_down(SDLK_RCTRL)}, select_only},
        {"right ctrl released", {key_down(SDLK_RCTRL), key_up(SDLK_RCTRL)}, none},
        {"left alt held", {key_down(SDLK_LALT)}, alt_only},
        {"left alt released", {key_down(SDLK_LALT), key_up(SDLK_LALT)}, none},
        {"left alt toggles", {key_down(SDLK_LALT), key_down(SDLK_LALT)}, none},
        {"right alt latches", {key_down(SDLK_RALT), key_up(SDLK_RALT)}, alt_only},
        {"right alt again", {key_down(SDLK_RALT), key_up(SDLK_RALT), key_down(SDLK_RALT)}, none},
        {"left alt release clears a latched alt", {key_down(SDLK_RALT), key_up(SDLK_LALT)}, none},
        {"other key up changes nothing",
         {key_down(SDLK_LSHIFT), key_down(SDLK_LCTRL), key_up(SDLK_a), key_up(SDLK_F1)},
         {true, false, true, false, false}},
        {"right ctrl release clears a held select",
         {button_down(9), key_down(SDLK_RCTRL), key_up(SDLK_RCTRL)},
         none},
    };
    for (const Sequence& row : rows) {
        SCOPED_TRACE(row.name);
        replay(row.events);
        EXPECT_EQ(flags(), row.after);
        // No modifier on its own may put anything in the shell's input.
        EXPECT_EQ(pending_output, "");
        expect_indicators_follow_flags();
    }
}

// ---- button table --------------------------------------------------------

struct ButtonBytes {
    int button;
    bool select;
    std::string bytes;
};

TEST_F(InputTest, PadButtonsSendTheirBytes) {
    // Without select the even buttons 0 to 6 move the selection and send nothing; with it they
    // send arrow sequences. Left out are the buttons whose effect goes beyond bytes, such as 8,
    // and 10 with select, which would end the test process; EndingTest runs those in a child.
    const ButtonBytes rows[] = {
        {0, true, "\033[A"}, {2, true, "\033[D"}, {4, true, "\033[B"}, {6, true, "\033[C"},
        {1, false, ""},      {3, false, ""},      {5, false, ""},      {7, false, ""},
        {1, true, ""},       {3, true, ""},       {5, true, ""},       {7, true, ""},
        {9, false, ""},      {9, true, ""},       {13, false, "\r"},   {13, true, "\r"},
        {14, false, "\x7f"}, {14, true, "\x7f"},  {15, false, " "},    {15, true, " "},
        {16, true, "\x1b"},  {18, false, "\t"},   {19, false, ""},     {19, true, ""},
        {255, false, ""},    {255, true, ""},
    };
    for (const ButtonBytes& row : rows) {
        SCOPED_TRACE(testing::Message() << "button " << row.button << " select " << row.select);
        // Needed in each round, because button 9 leaves select_held set.
        reset_input_state();
        select_held = row.select;
        EXPECT_EQ(sent_by(button_down(row.button)), row.bytes);
        // The conditional binds more loosely than ||, so select_only is expected when select was
        // held beforehand or when button 9 has just set it.
        EXPECT_EQ(flags(), row.select || row.button == 9 ? select_only : none);
        EXPECT_EQ(keyboard->Current()->Get_Val(), "a");
        EXPECT_EQ(keyboard->Get_Val(), "a");
    }
}

TEST_F(InputTest, PadDirectionsMoveTheSelection) {
    struct Row {
        int button;
        const char* selected;
    } rows[] = {{0, "g"}, {2, "c"}, {4, "d"}, {6, "b"}};
    // From "a" at (0, 0), up wraps to "g" and left wraps to "c", as with the arrow keys.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        keyboard->Current()->SelectButton(0, 0);
        EXPECT_EQ(sent_by(button_down(row.button)), "");
        EXPECT_EQ(keyboard->Get_Val(), row.selected);
    }
}

TEST_F(InputTest, ShoulderButtonsStepSectionsOrLaunchAndLock) {
    VornaSection* first = keyboard->Current();
    // Button 11 steps forward from section 1 to 2, and 10 steps back. A second step back from
    // section 1 lands on 3, passing over slot 0, so the modifier section is never chosen this way.
    handle_event(button_down(11));
    EXPECT_EQ(keyboard->Get_Val(), "p");
    handle_event(button_down(10));
    EXPECT_EQ(keyboard->Current(), first);
    handle_event(button_down(10));
    EXPECT_EQ(keyboard->Get_Val(), "z");
    EXPECT_EQ(pending_output, "");

    // With select held, button 11 toggles the shift lock and the section must stay put. Button 10
    // with select is not tried here, since it starts another program.
    select_held = true;
    handle_event(button_down(11));
    EXPECT_EQ(flags(), (Flags{true, true, false, false, true}));
    EXPECT_EQ(keyboard->Get_Val(), "z");
    expect_indicators_follow_flags();
    handle_event(button_down(11));
    EXPECT_EQ(flags(), select_only);
    expect_indicators_follow_flags();
}

TEST_F(InputTest, PadModifierButtons) {
    // Button 16 toggles shift but can't undo a lock; that takes select with 11 or the caps lock
    // key, which work on the same flag. Select changes 17 from ctrl to alt, and 16 from shift to
    // escape.
    const Sequence rows[] = {
        {"16 engages shift", {button_down(16)}, shift_only},
        {"16 twice", {button_down(16), button_down(16)}, none},
        {"17 engages ctrl", {button_down(17)}, ctrl_only},
        {"17 twice", {button_down(17), button_down(17)}, none},
        {"select 17 toggles alt",
         {button_down(9), button_down(17)},
         {false, false, false, true, true}},
        {"select 17 twice", {button_down(9), button_down(17), button_down(17), button_up(9)}, none},
        {"select 11 locks shift", {button_down(9), button_down(11), button_up(9)}, locked},
        {"16 keeps a locked shift",
         {button_down(9), button_down(11), button_up(9), button_down(16)},
         locked},
        {"select 11 unlocks",
         {button_down(9), button_down(11), button_down(11), button_up(9)},
         none},
        {"caps lock key and select 11 share the lock",
         {key_down(SDLK_CAPSLOCK), button_down(9), button_down(11), button_up(9)},
         none},
        {"select 16 is escape, not shift", {button_down(9), button_down(16)}, select_only},
        {"button releases other than 9 change nothing",
         {button_down(9), button_down(16), button_up(16), button_up(17), button_up(11)},
         select_only},
    };
    for (const Sequence& row : rows) {
        SCOPED_TRACE(row.name);
        replay(row.events);
        EXPECT_EQ(flags(), row.after);
        // The output is not checked here, because the rows pressing 16 under select do send an
        // escape.
        expect_indicators_follow_flags();
    }
}

TEST_F(InputTest, SelectedKeyUsesAndReleasesModifiers) {
    struct Row {
        const char* name;
        std::vector<SDL_Event> engage;
        std::vector<std::string> sends;
        Flags after;
    } rows[] = {
        {"plain", {}, {"a", "a"}, none},
        {"shift once", {button_down(16)}, {"A", "a"}, none},
        {"ctrl once", {button_down(17)}, {"\x01", "a"}, none},
        {"shift before ctrl", {button_down(17), button_down(16)}, {"A", "\x01", "a"}, none},
        {"locked shift stays",
         {button_down(9), button_down(11), button_up(9)},
         {"A", "A", "A"},
         locked},
        {"locked shift keeps ctrl waiting",
         {button_down(17), key_down(SDLK_CAPSLOCK)},
         {"A", "A"},
         {true, true, true, false, false}},
        {"alt changes nothing and stays",
         {button_down(9), button_down(17), button_up(9)},
         {"a", "a"},
         alt_only},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        replay(row.engage);
        for (const std::string& expected : row.sends)
            EXPECT_EQ(sent_by(button_down(12)), expected);
        EXPECT_EQ(flags(), row.after);
        expect_indicators_follow_flags();
    }
}

TEST_F(InputTest, EmptySlotSendsNothingButReleasesTheModifier) {
    // Right, right, down leads from "a" through "b" and "c" to the empty slot at (1, 2).
    dispatch({button_down(6), button_down(6), button_down(4)});
    EXPECT_EQ(keyboard->Get_Val(), "");
    // The press finds no key to send but still uses up a modifier: shift goes first, ctrl with the
    // next press.
    dispatch({button_down(16), button_down(17), button_down(12)});
    EXPECT_EQ(pending_output, "");
    EXPECT_EQ(flags(), ctrl_only);
    handle_event(button_down(12));
    EXPECT_EQ(pending_output, "");
    EXPECT_EQ(flags(), none);
    expect_indicators_follow_flags();
}

TEST_F(InputTest, DisabledKeyboardIsLeftAloneButFlagsChange) {
    settings.vkeyboard_enabled = false;
    VornaSection* first = keyboard->Current();
    // Each of these would move the selection, change section or send a key if the keyboard were
    // enabled.
    dispatch({button_down(0), button_down(2), button_down(4), button_down(6), button_down(10),
              button_down(11), button_down(12), key_down(SDLK_INSERT)});
    handle_event(key_down(SDLK_RCTRL));
    dispatch({key_down(SDLK_UP), key_down(SDLK_RIGHT)});
    handle_event(key_up(SDLK_RCTRL));
    EXPECT_EQ(pending_output, "");
    EXPECT_EQ(keyboard->Current(), first);
    EXPECT_EQ(keyboard->Get_Val(), "a");

    dispatch({button_down(16), button_down(17)});
    EXPECT_EQ(flags(), (Flags{true, false, true, false, false}));
    // The flags changed but nothing may be drawn, so the indicators stay dark and
    // expect_indicators_follow_flags can't be used here.
    EXPECT_EQ(indicator_pixel(21), indicator_off);
    EXPECT_EQ(indicator_pixel(22), indicator_off);
    handle_event(button_down(12));
    // Button 12 still uses up shift, then ctrl, though it sends nothing.
    EXPECT_EQ(flags(), ctrl_only);
    handle_event(button_down(12));
    EXPECT_EQ(flags(), none);
    dispatch({button_down(9), button_down(17), button_down(11)});
    EXPECT_EQ(flags(), (Flags{true, true, false, true, true}));
    EXPECT_EQ(indicator_pixel(21), indicator_off);
    EXPECT_EQ(indicator_pixel(23), indicator_off);
    EXPECT_EQ(pending_output, "");
}

TEST_F(InputTest, MissingKeyboardIsSkipped) {
    drop_keyboard();
    // The setting stays on, so the handlers must test the keyboard pointer itself; the setting
    // alone doesn't tell them that there is a keyboard.
    ASSERT_TRUE(settings.vkeyboard_enabled);
    dispatch({button_down(0), button_down(6), button_down(10), button_down(11), button_down(16),
              button_down(17), key_down(SDLK_LALT), key_down(SDLK_CAPSLOCK)});
    EXPECT_EQ(flags(), (Flags{true, true, true, true, false}));
    // Shift is locked, so button 12 leaves shift and ctrl as they are. Caps lock then clears the
    // lock together with shift, and releasing Left Alt clears alt, which leaves ctrl alone.
    dispatch({button_down(12), key_down(SDLK_CAPSLOCK), key_up(SDLK_LALT)});
    EXPECT_EQ(flags(), ctrl_only);
    handle_event(button_down(12));
    EXPECT_EQ(flags(), none);
    EXPECT_EQ(pending_output, "");
}

TEST_F(InputTest, SwitchKeysExchangesDirectionsWithButtons12To15) {
    settings.switch_keys = true;
    struct Row {
        int button;
        bool select;
        std::string bytes;
        const char* selected;
    } rows[] = {
        {15, false, "", "g"},      {12, false, "", "c"},      {14, false, "", "d"},
        {13, false, "", "b"},      {0, false, " ", "a"},      {2, false, "a", "a"},
        {4, false, "\x7f", "a"},   {6, false, "\r", "a"},     {15, true, "\033[A", "a"},
        {12, true, "\033[D", "a"}, {14, true, "\033[B", "a"}, {13, true, "\033[C", "a"},
        {16, true, "\x1b", "a"},   {18, false, "\t", "a"},    {1, false, "", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "button " << row.button << " select " << row.select);
        keyboard->Current()->SelectButton(0, 0);
        select_held = row.select;
        EXPECT_EQ(sent_by(button_down(row.button)), row.bytes);
        EXPECT_EQ(keyboard->Get_Val(), row.selected);
    }
    select_held = false;
    // Button 9 keeps its role as select, so 16 under it is escape and must not engage shift.
    dispatch({button_down(9), button_down(16)});
    EXPECT_EQ(flags(), select_only);
    handle_event(button_up(9));
    EXPECT_EQ(flags(), none);
    handle_event(button_down(16));
    EXPECT_EQ(flags(), shift_only);
}

TEST_F(InputTest, UnlistedEventsDoNothing) {
    dispatch({typed_event(SDL_MOUSEMOTION), typed_event(SDL_JOYAXISMOTION),
              typed_event(SDL_ACTIVEEVENT), typed_event(SDL_NOEVENT), typed_event(SDL_USEREVENT)});
    EXPECT_EQ(pending_output, "");
    EXPECT_EQ(flags(), none);
    EXPECT_EQ(keyboard->Get_Val(), "a");
}

// ---- auto-repeat over ticks ----------------------------------------------

TEST_F(InputTest, HeldDirectionRepeatsAfterTwoTicksThenEveryTick) {
    std::vector<std::string> seen;
    push(button_down(6));
    for (int i = 0; i < 5; ++i) {
        tick();
        seen.push_back(keyboard->Get_Val());
    }
    // The press moves to "b", the second tick waits, and from the third on each tick moves once
    // more: "c", round the edge to "a", then "b".
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "b", "c", "a", "b"}));
    push(button_up(6));
    // Four ticks are more than the repeat's delay, so a repeat that survived the release would
    // show.
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_EQ(keyboard->Get_Val(), "b");
    }
}

TEST_F(InputTest, HeldSequenceRepeatsOncePerTick) {
    select_held = true;
    push(button_down(6));
    std::vector<std::string> sent;
    for (int i = 0; i < 5; ++i)
        sent.push_back(tick());
    // The first tick handles the press, the second is the delay, and the rest repeat.
    EXPECT_EQ(sent, (std::vector<std::string>{"\033[C", "", "\033[C", "\033[C", "\033[C"}));
    // Several events in one tick: only the last repeats, and nothing twice at once.
    push(button_down(13));
    push(button_down(15));
    EXPECT_EQ(tick(), "\r ");
    // The new presses start the delay again, even though the former button was already repeating
    // on every tick.
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), " ");
}

// Another pad through the PAD section: its hat held repeats as the original's
// direction button does, and its buttons drive the roles they are given.
TEST_F(InputTest, AnotherPadsHatAndButtonsDriveTheRoles) {
    pad_map_set({{"right", "hat0right"}, {"up", "hat0up"}, {"select", "3"}});
    SDL_Event hat;
    // Zeroing also selects hat 0, the one the mapping names.
    memset(&hat, 0, sizeof hat);
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.value = SDL_HAT_RIGHT;
    push(hat);
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        tick();
        seen.push_back(keyboard->Get_Val());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "b", "c", "a", "b"}));
    // A hat sends no release; going back to the centre has to end the repeat in its place.
    hat.jhat.value = SDL_HAT_CENTERED;
    push(hat);
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_EQ(keyboard->Get_Val(), "b");
    }
    // Queued ahead of the hat so that select is already held when the hat's direction is handled
    // in the same tick.
    push(button_down(3));
    hat.jhat.value = SDL_HAT_UP;
    push(hat);
    EXPECT_EQ(tick(), "\033[A");
    push(button_up(3));
    tick();
    EXPECT_FALSE(select_held);
    // The map is global and reset_input_state doesn't clear it, so it would change the buttons in
    // later tests.
    pad_map_clear();
}

TEST_F(InputTest, KeyUpOfAnotherKeyEndsTheRepeat) {
    push(key_down(SDLK_x));
    EXPECT_EQ(tick(), "x");
    EXPECT_EQ(tick(), "");
    push(key_up(SDLK_y));
    // Without the release of y, this third tick would have repeated the x.
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(repeat_event.type, SDL_NOEVENT);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tick(), "") << "tick " << i;
}

TEST_F(InputTest, AnyEventEndsTheRepeatOfThePreviousOne) {
    push(key_down(SDLK_x));
    EXPECT_EQ(tick(), "x");
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(tick(), "x");
    // Even an event that does nothing by itself takes the place of the one being repeated.
    push(typed_event(SDL_MOUSEMOTION));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tick(), "") << "tick " << i;
}

// Dispatching between ticks handles every queued event and restarts the
// repeat on the last one, but only a tick counts the repeat down.
TEST_F(InputTest, DispatchBetweenTicksLeavesTheRepeatToTheTicks) {
    push(key_down(SDLK_x));
    push(key_down(SDLK_y));
    pending_output.clear();
    dispatch_events();
    EXPECT_EQ(pending_output, "xy");
    EXPECT_EQ(repeat_countdown, 3);
    EXPECT_EQ(repeat_event.key.keysym.sym, SDLK_y);
    dispatch_events();
    EXPECT_EQ(repeat_countdown, 3) << "nothing queued: no step of the countdown";
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i)
        sent.push_back(tick());
    // Two silent ticks here, against one in the tests above: the tick that handles an event also
    // takes a step of the countdown, whereas dispatch_events left it at 3.
    EXPECT_EQ(sent, (std::vector<std::string>{"", "", "y", "y"}));
    push(key_up(SDLK_y));
    pending_output.clear();
    dispatch_events();
    EXPECT_EQ(repeat_event.type, SDL_NOEVENT);
    EXPECT_EQ(tick(), "");
}

TEST_F(InputTest, HeldSelectedKeyUsesShiftOnlyOnce) {
    handle_event(button_down(16));
    push(button_down(12));
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i)
        sent.push_back(tick());
    // The repeat presses button 12 anew, and by then shift has been used up, so it sends the plain
    // letter.
    EXPECT_EQ(sent, (std::vector<std::string>{"A", "", "a", "a"}));
    EXPECT_EQ(flags(), none);
}

TEST_F(InputTest, HeldToggleFlipsOnEveryRepeat) {
    push(button_down(17));
    std::vector<bool> ctrl;
    for (int i = 0; i < 5; ++i) {
        tick();
        ctrl.push_back(ctrl_active);
    }
    // A held toggle flips back and forth: on with the press, kept through the delay, then off, on
    // and off.
    EXPECT_EQ(ctrl, (std::vector<bool>{true, true, false, true, false}));
    expect_indicators_follow_flags();
}

TEST_F(InputTest, NothingReceivedRepeatsNothing) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tick(), "");
    EXPECT_EQ(flags(), none);
    // The countdown runs from 3 to 1 and stops there, without wrapping below.
    EXPECT_EQ(repeat_countdown, 1);
}

// ---- events that arrive while the loop is busy ----------------------------

// SDL posts an event to its queue of 128 only when the filter passes it on.
// While a long stretch of output is drawn no tick takes them out: with the
// filter set at start-up, a tick then still gets every key, in order.
TEST_F(InputTest, EventsArrivingBetweenTicksAreAllKept) {
    keep_arriving_events();
    SDL_EventFilter filter = SDL_GetEventFilter();
    std::string typed;
    // 300 keys, each pressed and released, make 600 events, far more than SDL's queue of 128 can
    // hold.
    for (int i = 0; i < 300; ++i) {
        char c = static_cast<char>('a' + i % 26);
        typed += c;
        // The loop asks the filter itself, because SDL_PushEvent queues an event without
        // consulting it. A result of zero means the filter has kept the event for the next tick.
        // SDL's symbols for letters equal their ASCII codes, so the cast from char is valid.
        for (SDL_Event e : {key_down(static_cast<SDLKey>(c), c), key_up(static_cast<SDLKey>(c))})
            if (filter == nullptr || filter(&e))
                SDL_PushEvent(&e);
    }
    EXPECT_EQ(tick(), typed);
    EXPECT_EQ(tick(), "");
    // A quit request may come from a signal handler: it stays in SDL's queue.
    SDL_Event quit = typed_event(SDL_QUIT);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter(&quit), 1);
    // The filter belongs to the whole process and would go on catching events in later tests.
    SDL_SetEventFilter(nullptr);
}

// Events queued before the filter goes on (during start-up) are not lost
// with it: the keys reach the next tick in order, a quit request stays in
// SDL's queue.
TEST_F(InputTest, EventsQueuedBeforeTheFilterAreKept) {
    SDL_SetEventFilter(nullptr);
    SDL_Event drained;
    // Empties the queue so that the order checked below comes from these four events alone.
    while (SDL_PollEvent(&drained))
        ;
    push(key_down(SDLK_a, 'a'));
    push(key_up(SDLK_a));
    push(typed_event(SDL_QUIT));
    push(key_down(SDLK_b, 'b'));
    keep_arriving_events();
    SDL_Event quit;
    // Takes the quit request out of the queue as well as finding it. Left there, the next tick
    // would handle it and end the test process.
    EXPECT_EQ(SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUITMASK), 1);
    EXPECT_EQ(tick(), "ab");
    SDL_SetEventFilter(nullptr);
}

// ---- screenshot from the pad ---------------------------------------------

TEST_F(InputTest, Select18TakesAScreenshot) {
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The screenshot goes into the working directory, so a fresh one makes any new file easy to
    // spot.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    handle_event(button_down(18));
    EXPECT_TRUE(files_in(dir.path).empty());
    EXPECT_EQ(pending_output, "\t");
    pending_output.clear();
    dispatch({button_down(9), button_down(18)});
    std::vector<std::string> made = files_in(dir.path);
    ASSERT_EQ(made.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(made[0].rfind("vorna", 0), 0u);
    EXPECT_EQ(pending_output, "\n");
    // The working directory is shared by the whole process, so it is put back before the temporary
    // one goes out of scope.
    ASSERT_EQ(chdir(previous), 0);
}

// ---- ending the program ----------------------------------------------------

// Runs body in a child process and returns its wait status.
template <typename Body> int run_in_child(Body body) {
    // Text still buffered at the fork would exist in both processes and be printed twice once the
    // child's exit() flushed its copy.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Reached when body returns, that is, when the code under test failed to end the program.
        // 99 can't be mistaken for an expected status, and _exit skips the atexit handlers, so no
        // marker is written.
        _exit(99);
    }
    int status = 0;
    EXPECT_TRUE(reap_within(pid, 30, &status)) << "the child did not end within 30 s";
    return status;
}

// A file that can't be opened reads as an empty string, which is how a marker that was never
// written is recognised.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Global because an atexit handler takes no argument. It is set before the fork, so the child
// inherits it.
std::string exit_marker_path;

// Records that the process ended through exit() with SIGCHLD ignored.
void write_exit_marker() {
    struct sigaction current;
    // With no new action given, this call just reads the present one.
    sigaction(SIGCHLD, nullptr, &current);
    FILE* f = fopen(exit_marker_path.c_str(), "w");
    if (f != nullptr) {
        fputs(current.sa_handler == SIG_IGN ? "ignored" : "handled", f);
        fclose(f);
    }
}

// The parent opens no display here: a child sets up its own in start_child, and the results come
// back through its status and the files in dir.
class EndingTest : public ::testing::Test {
  protected:
    void SetUp() override { exit_marker_path = dir.file("exit-marker"); }

    // The child's start: a display, a shell-side descriptor, the handlers at exit.
    void start_child(bool with_exit_sequence) {
        setup_display();
        reset_input_state();
        // Starting from the default action means that "ignored" in the marker must come from the
        // program's own way out.
        signal(SIGCHLD, SIG_DFL);
        // Handlers run in reverse order of registration, so on_exit_sync, added later, has
        // finished by the time the marker is written.
        atexit(write_exit_marker);
        if (with_exit_sequence)
            atexit(on_exit_sync);
    }

    TempDir dir;
};

TEST_F(EndingTest, QuitEventAndButton8EndWithStatus0) {
    struct Row {
        const char* name;
        SDL_Event event;
        bool select;
        // When false, on_exit_sync is not registered, and SIGCHLD must already be ignored when
        // exit() is called.
        bool with_exit_sequence;
    } rows[] = {
        {"SDL_QUIT", typed_event(SDL_QUIT), false, true},
        {"button 8", button_down(8), false, false},
        {"button 8 with select", button_down(8), true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A marker left by the row before would let this one pass without its own having been
        // written.
        unlink(exit_marker_path.c_str());
        int status = run_in_child([&] {
            start_child(row.with_exit_sequence);
            select_held = row.select;
            handle_event(row.event);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(read_file(exit_marker_path), "ignored");
    }
}

TEST_F(EndingTest, SelectWithButton10ReplacesTheProgramBySelector) {
    // The script records its arguments one per line and tries to write to descriptor 9; the
    // subshell confines a failed redirection, so the script carries on. Its status of 7 shows that
    // it ran in the child's place.
    dir.write("selector",
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > args\n"
              "if ( : >&9 ) 2>/dev/null; then echo open; else echo closed; fi > master\n"
              "exit 7\n");
    ASSERT_EQ(chmod(dir.file("selector").c_str(), 0755), 0);
    int status = run_in_child([&] {
        // Set-up failures have their own statuses, 98 and 97, to keep them apart from the results
        // under test.
        if (chdir(dir.path.c_str()) != 0)
            _exit(98);
        start_child(true);
        // Fake master side on descriptor 9, which the script probes.
        int fds[2];
        // A fixed number is needed because the script must know which descriptor to probe.
        if (pipe(fds) != 0 || dup2(fds[1], 9) != 9)
            _exit(97);
        // Leaves descriptor 9 as the only write end, the one the program has to close before the
        // script starts.
        close(fds[1]);
        pty_master_fd = 9;
        dispatch({button_down(9), button_down(10)});
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(read_file(dir.file("args")), "selector.conf\n");
    EXPECT_EQ(read_file(dir.file("master")), "closed\n");
    // A successful exec replaces the process without running its atexit handlers, so there must be
    // no marker.
    EXPECT_EQ(read_file(exit_marker_path), "");
}

TEST_F(EndingTest, FailedLaunchEndsWithStatus0WithoutDrawing) {
    int status = run_in_child([&] {
        if (chdir(dir.path.c_str()) != 0)
            _exit(98);
        start_child(true);
        int fds[2];
        if (pipe(fds) != 0)
            _exit(97);
        pty_master_fd = fds[1];
        // The directory holds no selector, so the launch fails and the call has to end the process
        // itself; returning would give status 99.
        launch_selector();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The marker also proves that the process left through exit() and not _exit(), which would
    // have skipped it.
    EXPECT_EQ(read_file(exit_marker_path), "ignored");
}

} // namespace
