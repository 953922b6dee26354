// The filter in front of the console emulation's library. It takes the Linux
// console's own forms out of the byte stream (palette changes and resets,
// cursor shapes, identification requests, which it answers or not as the
// console does), shows malformed UTF-8 and drops repeats and the parameters of a
// control sequence past its sixteenth, as the console does. Bytes in; bytes for the library,
// answers and palette changes out, in the order the stream asks for them.
#pragma once

#include <cstddef>
#include <string>

class ConsoleFilterOutput {
  public:
    // Bytes for the library, to be written to it before the filter goes on.
    virtual void to_library(const char* bytes, size_t length) = 0;
    // An answer for the program.
    virtual void answer(const char* bytes) = 0;
    // ESC ] P n rr gg bb: palette entry n set to 8-bit channels.
    virtual void set_palette_entry(int index, int red, int green, int blue) = 0;
    // ESC ] R: the palette back to the colours it starts with.
    virtual void reset_palette() = 0;

  protected:
    ~ConsoleFilterOutput() = default;
};

class ConsoleFilter {
  public:
    explicit ConsoleFilter(ConsoleFilterOutput& output) : output(output) {}

    // Bytes from the program. Everything ready for the library is handed on
    // before it returns; a sequence cut off at the end waits for the next call.
    void write(const char* bytes, size_t length);
    // Forgets any sequence begun: the next byte is read afresh.
    void reset();

  private:
    enum State {
        Ground,
        Escape,
        Osc,
        OscPalette,
        Csi,
        CsiPrivate, // after ESC [ ? or ESC [ >
        LibraryCsi, // a control sequence for the library, passed on as it comes
    };

    void raw_byte(unsigned char ch);
    void replace_malformed();
    void byte(unsigned char ch);
    bool continue_console_form(unsigned char ch);
    void library_sequence_byte(unsigned char ch);
    void consume_sequence();
    void set_palette_from_sequence();
    void return_to_ground();
    void hand_to_library();

    ConsoleFilterOutput& output;
    State state = Ground;
    // The bytes of the sequence being read, held back until it is known whose it is.
    std::string sequence;
    std::string for_library;
    // Separators of the library sequence being read; past the limit its
    // parameters are dropped.
    int separators = 0;
    bool ignoring_parameters = false;
    // No leader or intermediate byte yet: ESC [ n b is a repeat.
    bool only_parameters = true;
    // UTF-8: the bytes of a character begun, how many it still lacks, and the
    // range its next byte must fall in.
    std::string utf8_sequence;
    int utf8_missing = 0;
    unsigned char utf8_next_min = 0x80, utf8_next_max = 0xBF;
};
