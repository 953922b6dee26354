#include "device/zerlin.h"

#include "register_trace.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

// Changing this has no effect on the library until the next zerlin_init, as InitCopiesThePointer
// shows.
volatile unsigned short* gp2x_memregs;

namespace {

const unsigned int word_count = window_bytes / 2;

// Gives each register its own value: the multiplier is odd and there are fewer than 65536
// registers, so no two match modulo 65536. Index 0 yields 0x5A5A and index 1 yields 0xF891. A
// stray write or a copy from the wrong register is therefore likely to show.
unsigned short background(unsigned int index) {
    return static_cast<unsigned short>(index * 0x9E37u + 0x5A5Au);
}

// Runs before main, so nothing has been saved yet.
unsigned short fresh[word_count];
const bool fresh_loaded = [] {
    // The saved values are expected to be zero at this point, so an all-ones fill makes each
    // register that load_system_regs writes stand out.
    for (unsigned short& word : fresh)
        word = 0xFFFF;
    gp2x_memregs = fresh;
    zerlin_init();
    load_system_regs();
    return true;
}();

TEST(ZerlinFresh, LoadWithoutSaveWritesZeros) {
    ASSERT_TRUE(fresh_loaded);
    std::vector<Reg> changed;
    for (unsigned int i = 0; i < word_count; ++i) {
        if (fresh[i] != 0xFFFF)
            changed.push_back({i * 2, fresh[i]});
    }
    EXPECT_EQ(changed,
              (std::vector<Reg>{
                  {0x0904, 0}, {0x0910, 0}, {0x091C, 0}, {0x3B40, 0}, {0x3B42, 0}, {0x3B48, 0}}));
}

unsigned short registers[word_count];

// Runs the library against ordinary memory. Tests with a case table call SetUp again inside the
// loop, so that one case leaves nothing behind for the next.
class ZerlinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (unsigned int i = 0; i < word_count; ++i)
            registers[i] = background(i);
        gp2x_memregs = registers;
        zerlin_init();
        Remember();
    }

    // Takes a byte offset as used in the expectations, which must be even: 0x0910 is element
    // 0x0488.
    static unsigned short& at(unsigned int offset) { return registers[offset / 2]; }

    void Remember() { saved.assign(registers, registers + word_count); }

    // Registers that differ from the remembered state, by offset.
    std::vector<Reg> Changed() const {
        // The result is sorted by offset, not by time, and a register that was changed and then
        // restored is absent.
        std::vector<Reg> changed;
        for (unsigned int i = 0; i < word_count; ++i) {
            if (registers[i] != saved[i])
                changed.push_back({i * 2, registers[i]});
        }
        return changed;
    }

    std::vector<unsigned short> saved;
};

TEST_F(ZerlinTest, InitCopiesThePointer) {
    unsigned short other[word_count] = {};
    gp2x_memregs = other;
    // zerlin_init has not run since the pointer moved, so this write must still land in the old
    // array.
    set_FCLK(200);
    EXPECT_EQ(at(0x0910), 0x4904);
    EXPECT_EQ(other[0x0910 / 2], 0);

    zerlin_init();
    set_FCLK(266);
    EXPECT_EQ(other[0x0910 / 2], 0x6404);
    EXPECT_EQ(at(0x0910), 0x4904);
}

TEST_F(ZerlinTest, DeinitTouchesNothing) {
    EXPECT_EQ(zerlin_deinit(), 0);
    EXPECT_EQ(Changed(), std::vector<Reg>{});
}

TEST_F(ZerlinTest, SetFclkWritesOnlyThePllSetting) {
    struct Case {
        unsigned int mhz;
        unsigned int pll;
    };
    // The high byte is M - 8, with M = MHz x 3000000 / 7372800 rounded down. For 200 that is 81,
    // so 73 or 0x49; for 10 it is 4, and -4 masks to 0xFC. For 1500 the product wraps to
    // 205032704, which gives M 27 and 0x13.
    const Case cases[] = {
        {200, 0x4904},  {266, 0x6404}, {60, 0x1004},
        {320, 0x7A04},  {10, 0xFC04}, // M below 8: M - 8 masked to a byte
        {1500, 0x1304},               // MHz x 3000000 wraps in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        SetUp();
        // Zero differs from each expected setting, so the write is sure to appear in Changed.
        at(0x0910) = 0;
        Remember();
        set_FCLK(c.mhz);
        EXPECT_EQ(Changed(), (std::vector<Reg>{{0x0910, c.pll}}));
    }
}

TEST_F(ZerlinTest, CoreClockFromReadBackAndDivider) {
    struct Case {
        unsigned int pll;
        unsigned int div_reg;
        unsigned int hz;
    };
    // The clock is 7372800 x M / (P x 2^S), divided by the low three bits of 0x091C plus one.
    // 0x4904 means M 81, P 3, S 0, hence 199065600. 0x5C0E gives 36864000, and divider field 3
    // divides that by 4 to 9216000. The 0xFFF8 case proves that the upper bits of the divider
    // register are ignored.
    const Case cases[] = {
        {0x4904, 0x0000, 199065600}, {0x4904, 0xFFF8, 199065600},
        {0x4904, 0x0001, 99532800},  {0x5C0E, 0x0003, 9216000}, // M 100, P 5, S 2
        {0xFF04, 0x0007, 80793600},  {0x0104, 0x0006, 3159771}, // truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pll);
        SetUp();
        at(0x0912) = static_cast<unsigned short>(c.pll);
        at(0x091C) = static_cast<unsigned short>(c.div_reg);
        Remember();
        EXPECT_EQ(get_freq_920_CLK(), c.hz);
        EXPECT_EQ(Changed(), std::vector<Reg>{});
    }
}

TEST_F(ZerlinTest, SetSpeedClockRegisters) {
    struct Case {
        int mhz;
        unsigned int display_div;
        unsigned int pll;
    };
    // The display divider values fit 0x40 plus MHz x 14 / 200 rounded down: 320 gives 22, hence
    // 0x56, and 1000 gives 70, which is capped at 63, hence 0x7F.
    const Case cases[] = {
        {200, 0x4E, 0x4904},     {320, 0x56, 0x7A04},  {60, 0x44, 0x1004},
        {900, 0x7F, 0x6604},     {1000, 0x7F, 0x8E04}, // divider capped at 63
        {INT_MAX, 0x7F, 0x3E04},                       // MHz x 14 beyond 32 bits
        {INT_MIN, 0x71, 0xF804},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        SetUp();
        at(0x0924) = 0x12AB;
        at(0x0910) = 0;
        // Starting from all ones shows which bits get cleared: 0xFE38 has lost bits 0-2 and 6-8,
        // the two divider fields, and kept the rest.
        at(0x091C) = 0xFFFF;
        Remember();
        set_speed_clock(c.mhz);
        EXPECT_EQ(Changed(),
                  (std::vector<Reg>{
                      {0x0910, c.pll}, {0x091C, 0xFE38}, {0x0924, (c.display_div << 8) | 0xAB}}));
    }
}

// The PLL cannot hit the table values exactly: 200 comes back as 199.07 MHz. This proves that
// get_speed_clock still maps each setting to the entry it came from.
TEST_F(ZerlinTest, SpeedClockRoundTripsEveryTableEntry) {
    const unsigned int table[] = {60,  66,  80,  100, 120, 133, 150, 166, 200, 210, 220, 240, 250,
                                  266, 270, 275, 280, 285, 290, 295, 300, 305, 310, 315, 320};
    for (unsigned int mhz : table) {
        SCOPED_TRACE(mhz);
        at(0x091C) = 0xFFFF;
        set_speed_clock(static_cast<int>(mhz));
        at(0x0912) = at(0x0910); // the PLL reads back what was set
        EXPECT_EQ(get_speed_clock(), mhz);
    }
}

TEST_F(ZerlinTest, SpeedClockFromRegisters) {
    struct Case {
        unsigned int pll;
        unsigned int div_reg;
        unsigned int mhz;
    };
    // The result is the highest table entry below the whole MHz plus 4. 0x4D04 is 208 MHz, and 210
    // is below 212, so it is chosen; 0x4C04 is 206 MHz, and 210 is not below 210, so 200 stays.
    const Case cases[] = {
        {0x4904, 0x0000, 200}, {0x4904, 0x0003, 200}, // the divider is undone
        {0x4C04, 0x0000, 200},                        // 206 MHz: 210 is not below 206 + 4
        {0x4D04, 0x0000, 210}, {0x1004, 0x0000, 60},
        {0x1204, 0x0000, 66},  {0x0004, 0x0000, 60}, // nothing below: 60
        {0xFF04, 0x0000, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pll);
        at(0x0912) = static_cast<unsigned short>(c.pll);
        at(0x091C) = static_cast<unsigned short>(c.div_reg);
        EXPECT_EQ(get_speed_clock(), c.mhz);
    }
}

// The divider occupies bits 0-2 of 0x091C. Larger arguments are cut to three bits, so 9 stores 1
// and 0xFFFFFFF8 stores 0, without spilling into the neighbouring bits.
TEST_F(ZerlinTest, CoreDivider) {
    at(0x091C) = 0xAAAD;
    EXPECT_EQ(get_920_Div(), 5);
    set_920_Div(0);
    EXPECT_EQ(at(0x091C), 0xAAA8);
    EXPECT_EQ(get_920_Div(), 0);
    set_920_Div(9);
    EXPECT_EQ(at(0x091C), 0xAAA9);
    set_920_Div(7);
    EXPECT_EQ(get_920_Div(), 7);
    at(0x091C) = 0x0007;
    set_920_Div(0xFFFFFFF8u);
    EXPECT_EQ(at(0x091C), 0x0000);
    Remember();
    set_920_Div(2);
    EXPECT_EQ(Changed(), (std::vector<Reg>{{0x091C, 0x0002}}));
}

TEST_F(ZerlinTest, DclkDivider) {
    struct Case {
        unsigned int before;
        unsigned int div;
        unsigned int after;
    };
    // The field is bits 6-8: 5 becomes 0x0140, and 0xFFFF with the field replaced is 0xFF7F. 9 is
    // cut to 1, which leaves 0xFE7F.
    const Case cases[] = {
        {0xFFFF, 5, 0xFF7F}, {0xFFFF, 9, 0xFE7F}, {0x0000, 7, 0x01C0}, {0x01C0, 0, 0x0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.div);
        SetUp();
        at(0x091C) = static_cast<unsigned short>(c.before);
        Remember();
        set_DCLK_Div(c.div);
        EXPECT_EQ(Changed(), (std::vector<Reg>{{0x091C, c.after}}));
    }
}

TEST_F(ZerlinTest, DisplayClockDivider) {
    at(0x0924) = 0x12AB;
    EXPECT_EQ(get_display_clock_div(), 0x12);
    Remember();
    // Cut to its low byte, 0xFF, which replaces the high byte of the register while the low byte
    // 0xAB must survive.
    set_display_clock_div(0x1FF);
    EXPECT_EQ(Changed(), (std::vector<Reg>{{0x0924, 0xFFAB}}));
    EXPECT_EQ(get_display_clock_div(), 255);
    set_display_clock_div(0x34);
    EXPECT_EQ(at(0x0924), 0x34AB);
}

// The bits are active low: a clear bit reads as enabled (1) and a set bit as disabled (0). Any
// nonzero argument enables, which is why 2 and -1 are tried.
TEST_F(ZerlinTest, ClockEnables) {
    struct Clock {
        const char* name;
        void (*set)(int);
        int (*get)();
        unsigned short bit;
    };
    const Clock clocks[] = {{"UCLK", set_status_UCLK, get_status_UCLK, 0x0080},
                            {"ACLK", set_status_ACLK, get_status_ACLK, 0x0100}};
    for (const Clock& clock : clocks) {
        SCOPED_TRACE(clock.name);
        SetUp();
        at(0x0900) = 0x5A5A & ~0x0180;
        Remember();
        EXPECT_EQ(clock.get(), 1);
        clock.set(0);
        EXPECT_EQ(Changed(), (std::vector<Reg>{{0x0900, (0x5A5Au & ~0x0180u) | clock.bit}}));
        EXPECT_EQ(clock.get(), 0);
        clock.set(2);
        EXPECT_EQ(clock.get(), 1);
        // Re-enabling must clear the same single bit again, which brings the register back to its
        // remembered value.
        EXPECT_EQ(Changed(), std::vector<Reg>{});
        clock.set(0);
        clock.set(-1);
        EXPECT_EQ(clock.get(), 1);
        at(0x0900) = static_cast<unsigned short>(~clock.bit);
        EXPECT_EQ(clock.get(), 1) << "only its own bit counts";
        at(0x0900) = clock.bit;
        EXPECT_EQ(clock.get(), 0);
    }
}

// The return value has to be read before 0x3B42 is cleared; a read afterwards would give 0 instead
// of 0xBEEF.
TEST_F(ZerlinTest, DisableInt940ReturnsTheOldMask) {
    at(0x3B42) = 0xBEEF;
    at(0x3B46) = 0x1234;
    Remember();
    EXPECT_EQ(Disable_Int_940(), 0xBEEF);
    EXPECT_EQ(Changed(), (std::vector<Reg>{{0x3B42, 0x0000}, {0x3B46, 0xFFFF}}));
}

TEST_F(ZerlinTest, SaveAndLoadSystemRegs) {
    const unsigned int offsets[] = {0x0904, 0x091C, 0x0912, 0x3B40, 0x3B42, 0x3B48};
    // Each register gets a different value, so a mix-up between two saved slots would show in the
    // loaded result.
    unsigned short value = 0x1111;
    for (unsigned int offset : offsets) {
        at(offset) = value;
        value = static_cast<unsigned short>(value + 0x1111);
    }
    Remember();
    save_system_regs();
    EXPECT_EQ(Changed(), std::vector<Reg>{});

    // The second round shows that loading leaves the saved copy intact and can be repeated.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (unsigned int offset : offsets)
            at(offset) = 0;
        at(0x0910) = 0;
        Remember();
        load_system_regs();
        // The read-back PLL value goes to the setting register; 0x0912 is not written.
        EXPECT_EQ(Changed(), (std::vector<Reg>{{0x0904, 0x1111},
                                               {0x0910, 0x3333},
                                               {0x091C, 0x2222},
                                               {0x3B40, 0x4444},
                                               {0x3B42, 0x5555},
                                               {0x3B48, 0x6666}}));
    }
}

// Each access runs alone with the window trapped, so the order is observed.
class ZerlinTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trace_supported())
            GTEST_SKIP() << "no access tracing on this processor";
        // Stays readable and writable outside trace_calls, so the fixture can fill and inspect it
        // directly.
        window = trace_window();
        for (unsigned int i = 0; i < word_count; ++i)
            window[i] = background(i);
        gp2x_memregs = window;
        zerlin_init();
    }

    void set(unsigned int offset, unsigned int value) {
        window[offset / 2] = static_cast<unsigned short>(value);
    }
    unsigned int get(unsigned int offset) const { return window[offset / 2]; }

    // Values that make every step of both display sequences change its register.
    void SetDisplayRegisters() {
        set(0x1062, 0x00FF);
        set(0x1066, 0x0031);
        set(0x106E, 0x0F07);
        set(0x280A, 0x1234);
        set(0x280C, 0x5678);
        set(0x280E, 0x9ABC);
        set(0x2802, 0x4321);
        set(0x2800, 0xA5A4);
    }

    volatile unsigned short* window = nullptr;
};

TEST_F(ZerlinTraceTest, SetDisplayOnSequence) {
    // The two 0x106E pairs are separate steps: bits 0x06 go off, then 0x08 on; at the end 0x08
    // goes off, then 0x06 on. The array tests could not see this, since 0x1062, 0x1066 and 0x106E
    // end where they started.
    const std::vector<Reg> expected = {
        {0x1062, 0x00F3}, {0x1066, 0x0021}, {0x106E, 0x0F01}, {0x106E, 0x0F09}, {0x280A, 0xFFFF},
        {0x280C, 0xFFFF}, {0x280E, 0xFFFF}, {0x2802, 0x0000}, {0x2800, 0xA5A5}, {0x1062, 0x00FF},
        {0x1066, 0x0031}, {0x106E, 0x0F01}, {0x106E, 0x0F07}};
    // Any nonzero mode, negative ones included, must take the same path as 1.
    for (int mode : {1, 5, -1}) {
        SCOPED_TRACE(mode);
        SetDisplayRegisters();
        EXPECT_EQ(trace_calls([mode] { set_display(mode); }).changes, expected);
    }
}

TEST_F(ZerlinTraceTest, SetDisplayOffSequence) {
    SetDisplayRegisters();
    set(0x2800, 0xA5A5);
    EXPECT_EQ(trace_calls([] { set_display(0); }).changes, (std::vector<Reg>{{0x106E, 0x0F03},
                                                                             {0x280A, 0x0000},
                                                                             {0x280C, 0x0000},
                                                                             {0x280E, 0x0000},
                                                                             {0x2800, 0x0004},
                                                                             {0x2802, 0x0001}}));
}

// The 0x091C register changes twice, bits 6-8 first and then bits 0-2. The starting values differ
// from the targets because a write that changes nothing would be missing from the list.
TEST_F(ZerlinTraceTest, SetSpeedClockSequence) {
    set(0x0924, 0x12AB);
    set(0x0910, 0x0000);
    set(0x091C, 0x0FFF);
    EXPECT_EQ(
        trace_calls([] { set_speed_clock(200); }).changes,
        (std::vector<Reg>{{0x0924, 0x4EAB}, {0x0910, 0x4904}, {0x091C, 0x0E3F}, {0x091C, 0x0E38}}));
}

TEST_F(ZerlinTraceTest, SaveReadsInOrderAndLoadWritesInOrder) {
    set(0x0904, 0x1111);
    set(0x091C, 0x2222);
    set(0x0912, 0x3333);
    set(0x3B40, 0x4444);
    set(0x3B42, 0x5555);
    set(0x3B48, 0x6666);
    Trace save = trace_calls(save_system_regs);
    // Reads change nothing, so their order is visible in accesses rather than in changes.
    EXPECT_EQ(save.accesses,
              (std::vector<unsigned int>{0x091C, 0x0912, 0x0904, 0x3B40, 0x3B42, 0x3B48}));
    EXPECT_EQ(save.changes, std::vector<Reg>{});

    for (unsigned int offset : {0x0904, 0x0910, 0x091C, 0x0912, 0x3B40, 0x3B42, 0x3B48})
        set(offset, 0);
    // The order differs from that of the offsets, and 0x0904 must come last. A sequence sorted by
    // offset would hide this.
    EXPECT_EQ(trace_calls(load_system_regs).changes, (std::vector<Reg>{{0x091C, 0x2222},
                                                                       {0x0910, 0x3333},
                                                                       {0x3B40, 0x4444},
                                                                       {0x3B42, 0x5555},
                                                                       {0x3B48, 0x6666},
                                                                       {0x0904, 0x1111}}));
}

// The two interrupt registers must be written before bit 0x80 of 0x3B48 is set and bit 0 of 0x0904
// is cleared.
TEST_F(ZerlinTraceTest, Disable940Sequence) {
    set(0x3B42, 0xBEEF);
    set(0x3B46, 0x0000);
    set(0x3B48, 0x0100);
    set(0x0904, 0x0003);
    EXPECT_EQ(
        trace_calls(Disable_940).changes,
        (std::vector<Reg>{{0x3B42, 0x0000}, {0x3B46, 0xFFFF}, {0x3B48, 0x0180}, {0x0904, 0x0002}}));
}

// A bit that appears between two changes of the same register survives only
// when the second change reads the register again.
TEST_F(ZerlinTraceTest, ReadModifyWriteReadsAfresh) {
    struct Case {
        const char* name;
        std::function<void()> code;
        Injection injection;
        unsigned int final_value;
    };
    // Steps in the names count from 1, after_change from 0: step 4 is change 3, so the bits go in
    // after change 2. With 0x8000 added to 0x0F01, a fresh read ends at 0x8F07, while a stale
    // value would end at 0x0F07. In the last case, 0x0924 and 0x0910 hold background values 0x71B8
    // and 0x4392, which differ from the targets and so count as changes 0 and 1.
    const Case cases[] = {
        {"set_display(1) step 4", [] { set_display(1); }, {2, 0x106E, 0x8000}, 0x8F07},
        {"set_display(1) step 13", [] { set_display(1); }, {11, 0x106E, 0x8000}, 0x8F07},
        {"set_display(1) step 10", [] { set_display(1); }, {8, 0x1062, 0x0100}, 0x01FF},
        {"set_speed_clock step 4", [] { set_speed_clock(200); }, {2, 0x091C, 0x8000}, 0x8E38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplayRegisters();
        set(0x091C, 0x0FFF);
        // The trace itself is ignored here; the injected bit is not logged and can be checked only
        // in the window afterwards.
        trace_calls(c.code, c.injection);
        EXPECT_EQ(get(c.injection.offset), c.final_value);
    }
}

} // namespace
