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

// The one entry for text on the screen: hands the bytes to the emulation in use.
void terminal_write(const char* bytes, int length);
// Abandons a sequence cut off part-way and returns to column 0 (before the exit message).
void terminal_restart_line();
// Whether the emulation holds drawing back from the display until terminal_show.
bool terminal_holds_drawing();
// Whether terminal_write left drawing held back from the display.
bool terminal_drawing_held();
// Shows held drawing: at once unless more_waiting (more output is ready to be
// read), and then when the emulation's frame has passed.
void terminal_show(bool more_waiting);

// The emulation behind terminal_write, terminal_restart_line and terminal_show:
// the interpreter here unless another has been installed. show and
// drawing_held are null for one that shows every write before it returns.
struct TerminalEmulation {
    void (*write)(const char* bytes, int length);
    void (*restart_line)();
    void (*show)(bool more_waiting);
    bool (*drawing_held)();
};
extern TerminalEmulation terminal_emulation;
void interpreter_write(const char* bytes, int length);
void interpreter_restart_line();

int escape_byte(unsigned char ch);
void apply_sgr(int code);
