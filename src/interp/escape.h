// Control characters, escape sequences and SGR.
#pragma once

enum EscapeState {
    Escape = 0,
    CsiEntry = 1,
    CsiParam1 = 2,
    CsiParam2 = 3,
    PrivateEntry = 4,
    PrivateParam = 5,
};

extern unsigned char in_escape;
extern int escape_state;
extern int csi_param1;
extern int csi_param2;

// The built-in interpreter: what terminal_write hands on to unless another
// emulation is installed.
void interpreter_write(const char* bytes, int length);
void interpreter_restart_line();

int escape_byte(unsigned char ch);
void apply_sgr(int code);
