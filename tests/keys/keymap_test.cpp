#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "input/input.h"
#include "keys/keymap.h"
#include "shell/pty.h"
#include "settings.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

struct Engaged {
    bool shift, ctrl, alt;
};

const Engaged plain = {false, false, false};
const Engaged shift = {true, false, false};
const Engaged ctrl = {false, true, false};
const Engaged alt = {false, false, true};
const Engaged ctrl_shift = {true, true, false};
const Engaged alt_shift = {true, false, true};
const Engaged alt_ctrl = {false, true, true};
const Engaged all = {true, true, true};

class KeymapTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        shift_active = caps_lock = ctrl_active = alt_active = select_held = false;
        settings.usb_auto = false;
        settings.vkeyboard_enabled = true;
        usb_key_map.clear();
        pending_output.clear();
    }

    // Overwrites all three flags, so a combination never inherits a modifier from the one before.
    static void engage(const Engaged& e) {
        shift_active = e.shift;
        ctrl_active = e.ctrl;
        alt_active = e.alt;
    }

    // The bytes one call of send_char queues.
    static std::string sent(const Engaged& e, unsigned char c) {
        engage(e);
        // Without this the result would also hold bytes from earlier calls in the same test.
        pending_output.clear();
        // Where char is signed, 0xE9 arrives as -23, so the high-byte rows also check that such a
        // byte is still handled as 0xE9.
        send_char(static_cast<char>(c));
        return pending_output;
    }

    // The count constructor keeps a nul as a string of length 1; a C string would come out empty.
    static std::string byte(unsigned char c) { return std::string(1, static_cast<char>(c)); }
};

struct Row {
    const char* name;
    Engaged engaged;
    unsigned char in;
    unsigned char out;
};

TEST_F(KeymapTest, TranslatesWithTheModifiers) {
    usb_key_map['1'] = '!';
    usb_key_map[0xE9] = 0xC9;
    // An entry of 0 counts as no entry: shift with '/' must give '/' and not a nul.
    usb_key_map['/'] = 0;
    // Ctrl takes 0x60 off a lower-case letter ('c' 0x63 gives 0x03) and comes before shift. Alt
    // lowers a letter and sets the top bit ('A' becomes 0x61, then 0xE1); with shift the letter is
    // raised first (0x41, then 0xC1). Alt and ctrl combine to 0x83. For '1' and ';', alt with
    // shift gives the shifted byte without the top bit.
    const Row rows[] = {
        {"plain letter", plain, 'a', 0x61},
        {"ctrl letter", ctrl, 'c', 0x03},
        {"ctrl a", ctrl, 'a', 0x01},
        {"ctrl z", ctrl, 'z', 0x1A},
        {"ctrl digit", ctrl, '1', 0x31},
        {"ctrl @", ctrl, 0x40, 0x40},
        {"ctrl [", ctrl, '[', 0x5B},
        {"ctrl upper-case letter", ctrl, 'C', 'C'},
        {"ctrl before shift", ctrl_shift, 'c', 0x03},
        {"ctrl leaves a digit to shift", ctrl_shift, '1', '!'},
        {"shift letter", shift, 'a', 0x41},
        {"shift z", shift, 'z', 0x5A},
        {"shift mapped", shift, '1', 0x21},
        {"shift without entry", shift, ';', 0x3B},
        {"shift entry of 0", shift, '/', '/'},
        {"shift upper-case letter", shift, 'A', 'A'},
        {"shift high byte mapped", shift, 0xE9, 0xC9},
        {"shift high byte without entry", shift, 0xE1, 0xE1},
        {"alt letter", alt, 'a', 0xE1},
        {"alt upper-case letter", alt, 'A', 0xE1},
        {"alt Z", alt, 'Z', 0xFA},
        {"alt digit", alt, '1', 0xB1},
        {"alt line feed", alt, 0x0A, 0x8A},
        {"alt high byte", alt, 0xE9, 0xE9},
        {"alt 0x80", alt, 0x80, 0x80},
        {"alt nul", alt, 0x00, 0x80},
        {"alt shift letter", alt_shift, 'a', 0xC1},
        {"alt shift mapped", alt_shift, '1', 0x21},
        {"alt shift unmapped", alt_shift, ';', 0x3B},
        {"alt shift high byte", alt_shift, 0xE9, 0xC9},
        {"alt ctrl letter", alt_ctrl, 'c', 0x83},
        {"all on letter", all, 'c', 0x83},
        {"plain high byte", plain, 0xFF, 0xFF},
        {"plain nul", plain, 0x00, 0x00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sent(row.engaged, row.in), byte(row.out));
    }
}

TEST_F(KeymapTest, EveryByteGivesExactlyOneByteAndNoFlagChanges) {
    usb_key_map['1'] = '!';
    for (const Engaged& e : {plain, shift, ctrl, alt, ctrl_shift, alt_shift, alt_ctrl, all}) {
        for (int c = 0; c < 256; ++c) {
            SCOPED_TRACE(c);
            ASSERT_EQ(sent(e, static_cast<unsigned char>(c)).size(), 1u);
            // Compared after the send, so a modifier that released itself after one key would show
            // up.
            EXPECT_EQ(shift_active, e.shift);
            EXPECT_EQ(ctrl_active, e.ctrl);
            EXPECT_EQ(alt_active, e.alt);
        }
    }
    // One check after the loops is enough: engage does not write these two, so a change made by an
    // earlier send would still be visible.
    EXPECT_FALSE(caps_lock);
    EXPECT_FALSE(select_held);
}

TEST_F(KeymapTest, AutoModePassesEveryByteUnchanged) {
    settings.usb_auto = true;
    // Under shift these entries would alter '1' and 0xE9 if auto mode still used the map.
    usb_key_map['1'] = '!';
    usb_key_map[0xE9] = 0xC9;
    for (const Engaged& e : {plain, shift, ctrl, alt, all})
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(sent(e, static_cast<unsigned char>(c)), byte(static_cast<unsigned char>(c)))
                << c;
}

TEST_F(KeymapTest, BytesAppendBehindWhatIsQueued) {
    pending_output = "ls";
    engage(plain);
    send_char('\n');
    EXPECT_EQ(pending_output, "ls\n");
}

TEST_F(KeymapTest, ArrowsAsSequences) {
    const struct {
        int direction;
        const char* bytes;
    } rows[] = {{0, "\033[A"}, {2, "\033[D"}, {4, "\033[B"}, {6, "\033[C"}};
    engage(all);
    for (const auto& row : rows) {
        pending_output.clear();
        send_arrow(row.direction, true);
        EXPECT_EQ(pending_output, row.bytes) << row.direction;
    }
    // Values between and outside the four directions must queue nothing, not a broken sequence.
    for (int direction : {-1, 1, 3, 5, 7, 8, 273}) {
        pending_output.clear();
        send_arrow(direction, true);
        EXPECT_EQ(pending_output, "") << direction;
    }
}

// As selection moves, the arrows move the keyboard's selection only while
// the keyboard is enabled, and never queue a byte.
TEST_F(KeymapTest, ArrowsMoveTheSelectionOnlyOfAnEnabledKeyboard) {
    ASSERT_EQ(keyboard, nullptr);
    for (int direction : {0, 2, 4, 6})
        send_arrow(direction, false); // no keyboard: nothing to move
    keyboard = new VornaKeyboard(3);
    VornaSection* section = new VornaSection(3, 3, true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            section->AddButton(new VornaButton(nullptr, 21 + r, 5 + c,
                                               new VornaKey(std::to_string(r) + std::to_string(c)),
                                               0, 0xFFFF),
                               r, c);
    keyboard->AddSection(1, section);
    keyboard->SelectSection(1);
    const struct {
        bool enabled;
        int direction;
        const char* selected;
    } rows[] = {
        {true, 4, "10"}, {true, 6, "11"}, {false, 4, "11"}, {false, 0, "11"},
        {true, 0, "01"}, {true, 2, "00"}, {false, 6, "00"},
    };
    // Starting from key "00", down gives "10" and right "11"; the two moves with the keyboard
    // disabled leave "11", then up gives "01" and left "00".
    for (const auto& row : rows) {
        settings.vkeyboard_enabled = row.enabled;
        send_arrow(row.direction, false);
        EXPECT_EQ(keyboard->Get_Val(), row.selected) << row.enabled << " " << row.direction;
    }
    // Covers all the sends above, as nothing has cleared the queue since SetUp.
    EXPECT_EQ(pending_output, "");
    delete keyboard;
    keyboard = nullptr;
}

} // namespace
