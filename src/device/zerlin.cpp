// Clock and display control: every access is one volatile 16-bit read or write.
#include "device/zerlin.h"

extern "C" {
volatile unsigned short* MEM_REG;
}

namespace {

const unsigned int ref_clock = 7372800;

unsigned short system_reg[6];

// Registers are named by byte offset; the window is an array of 16-bit words.
unsigned short reg(unsigned int offset) {
    return MEM_REG[offset >> 1];
}

void set_reg(unsigned int offset, unsigned int value) {
    MEM_REG[offset >> 1] = static_cast<unsigned short>(value);
}

void clear_bits(unsigned int offset, unsigned int bits) {
    set_reg(offset, reg(offset) & ~bits);
}

void set_bits(unsigned int offset, unsigned int bits) {
    set_reg(offset, reg(offset) | bits);
}

} // namespace

void zerlin_init(void) {
    MEM_REG = gp2x_memregs;
}

int zerlin_deinit(void) {
    return 0;
}

void save_system_regs(void) {
    system_reg[1] = reg(0x091C);
    system_reg[2] = reg(0x0912);
    system_reg[0] = reg(0x0904);
    system_reg[3] = reg(0x3B40);
    system_reg[4] = reg(0x3B42);
    system_reg[5] = reg(0x3B48);
}

void load_system_regs(void) {
    set_reg(0x091C, system_reg[1]);
    set_reg(0x0910, system_reg[2]);
    set_reg(0x3B40, system_reg[3]);
    set_reg(0x3B42, system_reg[4]);
    set_reg(0x3B48, system_reg[5]);
    set_reg(0x0904, system_reg[0]);
}

unsigned int get_freq_920_CLK(void) {
    unsigned int v = reg(0x0912);
    unsigned int d = reg(0x091C) & 7;
    unsigned int m = (v >> 8) + 8;
    unsigned int p = ((v & 0xFC) >> 2) + 2;
    unsigned int s = v & 3;
    unsigned int fclk = (m * ref_clock) / (p << s);
    return fclk / (d + 1);
}

int get_920_Div(void) {
    return reg(0x091C) & 7;
}

void set_920_Div(unsigned int div) {
    set_reg(0x091C, (reg(0x091C) & ~7u) | (div & 7));
}

int get_display_clock_div(void) {
    return reg(0x0924) >> 8;
}

void set_display_clock_div(unsigned int div) {
    set_reg(0x0924, ((div & 0xFF) << 8) | (reg(0x0924) & 0x00FF));
}

void set_FCLK(unsigned int mhz) {
    unsigned int m = (mhz * 3000000u) / ref_clock;
    set_reg(0x0910, (((m - 8) & 0xFF) << 8) | 0x04);
}

void set_DCLK_Div(unsigned int div) {
    set_reg(0x091C, (reg(0x091C) & ~0x01C0u) | ((div & 7) << 6));
}

unsigned short Disable_Int_940(void) {
    unsigned short old = reg(0x3B42);
    set_reg(0x3B42, 0);
    set_reg(0x3B46, 0xFFFF);
    return old;
}

void Disable_940(void) {
    Disable_Int_940();
    set_bits(0x3B48, 0x0080);
    clear_bits(0x0904, 0x0001);
}

int get_status_UCLK(void) {
    return (reg(0x0900) & 0x0080) ? 0 : 1;
}

int get_status_ACLK(void) {
    return (reg(0x0900) & 0x0100) ? 0 : 1;
}

void set_status_UCLK(int on) {
    if (on == 0)
        set_bits(0x0900, 0x0080);
    else
        clear_bits(0x0900, 0x0080);
}

void set_status_ACLK(int on) {
    if (on == 0)
        set_bits(0x0900, 0x0100);
    else
        clear_bits(0x0900, 0x0100);
}

void set_display(int mode) {
    if (mode != 0) {
        clear_bits(0x1062, 0x000C);
        clear_bits(0x1066, 0x0010);
        clear_bits(0x106E, 0x0006);
        set_bits(0x106E, 0x0008);
        set_reg(0x280A, 0xFFFF);
        set_reg(0x280C, 0xFFFF);
        set_reg(0x280E, 0xFFFF);
        set_reg(0x2802, 0);
        set_bits(0x2800, 0x0001);
        set_bits(0x1062, 0x000C);
        set_bits(0x1066, 0x0010);
        clear_bits(0x106E, 0x0008);
        set_bits(0x106E, 0x0006);
    } else {
        clear_bits(0x106E, 0x0004);
        set_reg(0x280A, 0);
        set_reg(0x280C, 0);
        set_reg(0x280E, 0);
        set_reg(0x2800, 0x0004);
        set_reg(0x2802, 0x0001);
    }
}

void set_speed_clock(int mhz) {
    // 64 bits: MHz x 14 must not overflow for any int.
    long long q = static_cast<long long>(mhz) * 14 / 200;
    if (q > 63)
        q = 63;
    set_reg(0x0924, (reg(0x0924) & 0x00FF) | ((static_cast<unsigned int>(q | 0x40) & 0xFF) << 8));
    set_FCLK(static_cast<unsigned int>(mhz));
    clear_bits(0x091C, 0x01C0);
    clear_bits(0x091C, 0x0007);
}

unsigned int get_speed_clock(void) {
    static const unsigned int speed_table[25] = {60,  66,  80,  100, 120, 133, 150, 166, 200,
                                                 210, 220, 240, 250, 266, 270, 275, 280, 285,
                                                 290, 295, 300, 305, 310, 315, 320};
    unsigned int c = get_freq_920_CLK();
    unsigned int f = c * ((reg(0x091C) & 7) + 1);
    unsigned int t = f / 1000000 + 4;
    for (int i = 24; i >= 0; --i) {
        if (speed_table[i] < t)
            return speed_table[i];
    }
    return 60;
}
