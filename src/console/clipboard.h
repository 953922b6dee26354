// The copy of the console emulation: text the user selected or a program set
// with OSC 52, kept as UTF-8 up to a bound, and its paste into the shell's input.
#pragma once

#include <cstddef>
#include <string>

// The most bytes the copy keeps; a longer text is cut at a character's start
// and a line on standard output says so.
const size_t clipboard_bound = 64 * 1024;

void clipboard_set(const std::string& text);
const std::string& clipboard_text();

// The bytes a paste of text sends: every line end (LF, CR LF, CR) a carriage
// return, control characters other than tab dropped, so that no text can end
// a bracketed paste or start a sequence of its own; between ESC [ 200 ~ and
// ESC [ 201 ~ when bracketed.
std::string paste_bytes(const std::string& text, bool bracketed);
// The copy pasted into the shell's input; nothing when there is none.
void clipboard_paste(bool bracketed);

// Reads OSC 52 (ESC ] 52 ; targets ; base64, ended by BEL or ESC \) out of
// the program's output, wherever the reads cut it: a set replaces the copy
// (cut at the bound), a request to read it ("?") is ignored and never answered.
class Osc52Reader {
  public:
    void write(const char* bytes, size_t length);
    void reset();

  private:
    enum State { Idle, Escape, Number, Targets, Data, DataEscape };
    void finish();
    State state = Idle;
    std::string number;
    std::string data;
    bool cut = false;
};

// Standard base64 (padding optional, line breaks and blanks skipped); false
// when it holds anything else.
bool base64_decode(const std::string& text, std::string* out);
