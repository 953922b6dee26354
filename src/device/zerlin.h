// Clock and display control for the handheld's memory-mapped 16-bit registers.
// The linking program maps the register window, sets gp2x_memregs and calls
// zerlin_init before anything else.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern volatile unsigned short* gp2x_memregs;

void zerlin_init(void);
int zerlin_deinit(void);
void save_system_regs(void);
void load_system_regs(void);
unsigned int get_freq_920_CLK(void);
int get_920_Div(void);
void set_920_Div(unsigned int div);
int get_display_clock_div(void);
void set_display_clock_div(unsigned int div);
void set_FCLK(unsigned int mhz);
void set_DCLK_Div(unsigned int div);
unsigned short Disable_Int_940(void);
void Disable_940(void);
int get_status_UCLK(void);
int get_status_ACLK(void);
void set_status_UCLK(int on);
void set_status_ACLK(int on);
void set_display(int mode);
void set_speed_clock(int mhz);
unsigned int get_speed_clock(void);

#ifdef __cplusplus
}
#endif
