#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/console_filter.h"

namespace {

// Everything the filter hands out, in one log each.
class Recorder final : public ConsoleFilterOutput {
  public:
    // Joined over all calls, so the comparison does not depend on how the filter divides its
    // output.
    std::string library;
    std::string answers;
    std::string palette; // "P<n>:rrggbb " per entry set, "R " per reset
    // Keeps library bytes and answers in the order they were handed out, which the separate
    // strings lose. Palette calls are not entered here. The entries follow the division into
    // calls, so only the ordering test compares them.
    std::vector<std::string> events;

    // The bytes come with a length and need not end in a zero, unlike those given to answer.
    void to_library(const char* bytes, size_t length) override {
        library.append(bytes, length);
        events.push_back("library " + std::string(bytes, length));
    }
    void answer(const char* bytes) override {
        answers += bytes;
        events.push_back("answer " + std::string(bytes));
    }
    void set_palette_entry(int index, int red, int green, int blue) override {
        char entry[32];
        // The index is printed in decimal and the colours in lower-case hex, so the stream's
        // "PAFFEEDD" is logged as "P10:ffeedd ". The longest such entry fits the buffer easily.
        snprintf(entry, sizeof entry, "P%d:%02x%02x%02x ", index, red, green, blue);
        palette += entry;
    }
    void reset_palette() override { palette += "R "; }
};

// The CAN control, 0x18, which ends a sequence in progress. The library gets it where the filter
// takes a sequence for itself, so a sequence partly passed on is abandoned there: "a\033[3b"
// reaches it as "a\033[3" and CAN.
const std::string can = "\030";
// The console's reply to each identification request, whether it comes as ESC [ c, ESC [ 0 c or
// ESC Z.
const std::string identity = "\033[?6c";
// U+FFFD in UTF-8, expected in place of malformed input. A cut-off sequence gives one, while a
// surrogate's three bytes give three.
const std::string fffd = "\xEF\xBF\xBD";

// One stream and all that must come out of it. The palette text uses the Recorder's notation, and
// the name also becomes part of the test's name.
struct Case {
    const char* name;
    std::string input;
    std::string library;
    std::string answers;
    std::string palette;
};

// These strings are built from can, identity and fffd, so the table must stay below them: objects
// in one source file are initialized in the order of their definitions. In the palette entry
// "\033]P1102030" the first digit is the index, 1, and the other six are the colours 10, 20 and
// 30. With twenty separators before "5H", fifteen pass, the other five and the 5 are dropped, and
// the final H still goes through.
const Case cases[] = {
    {"plain text", "ab\r\n", "ab\r\n", "", ""},
    {"well-formed UTF-8", "\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80",
     "\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80", "", ""},
    {"a byte that starts nothing",
     "\xff"
     "a",
     fffd + "a", "", ""},
    {"cut-off UTF-8", "\xe2m", fffd + "m", "", ""},
    {"surrogate", "\xed\xa0\x80", fffd + fffd + fffd, "", ""},
    {"overlong form", "\xc0\xaf", fffd + fffd, "", ""},
    {"above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd, "", ""},
    {"palette entry", "\033]P1102030", can, "", "P1:102030 "},
    {"palette entry in capitals", "\033]PAFFEEDD", can, "", "P10:ffeedd "},
    {"palette reset", "\033]R", can, "", "R "},
    {"not a hex digit ends the entry and is dropped", "\033]P12xY", can + "Y", "", ""},
    {"not a palette form is dropped", "\033]xZ", can + "Z", "", ""},
    {"operating system commands are the library's", "\033]0;t\a", "\033]0;t\a", "", ""},
    {"ESC inside a palette form restarts", "\033]P1\033[2J", "\033]P1\033[2J", "", ""},
    {"identification requests", "\033[c\033[0c\033Z", can + can + can,
     identity + identity + identity, ""},
    {"DA with parameters not the console's", "\033[5c", "\033[5c", "", ""},
    {"cursor shapes print nothing", "\033[?1c\033[?0;8c", can + can, "", ""},
    {"secondary identification requests are dropped", "\033[>c\033[>0c", can + can, "", ""},
    {"other sequences with > are the library's", "\033[>4;1m", "\033[>4;1m", "", ""},
    {"private modes are the library's", "\033[?25l", "\033[?25l", "", ""},
    {"status requests are the library's", "\033[6n", "\033[6n", "", ""},
    {"ESC c is the library's", "\033c", "\033c", "", ""},
    {"numbers are the library's as they come", "\033[0003;123456H\033[?99999999999999h",
     "\033[0003;123456H\033[?99999999999999h", "", ""},
    {"parameters past the fifteenth separator are ignored", "\033[" + std::string(20, ';') + "5H",
     "\033[" + std::string(15, ';') + "H", "", ""},
    {"repeat is cancelled at its final byte", "a\033[3b\033[b", "a\033[3" + can + "\033[" + can, "",
     ""},
    {"repeat with a leader is not repeat", "\033[?3b\033[1 b", "\033[?3b\033[1 b", "", ""},
    {"a long sequence is the library's", "\033[" + std::string(200, '?') + "hX",
     "\033[" + std::string(200, '?') + "hX", "", ""},
    {"a control inside a library sequence keeps its place", "\033[3\n;5H", "\033[3\n;5H", "", ""},
    // Where the library's sequence ends, the console's forms are seen again.
    {"a cancel ends a library sequence", "\033[12\030\033]R", "\033[12\030" + can, "", "R "},
    {"a byte above 0x7F abandons a library sequence and is shown", "\033[1\xc3\xa9\033]R",
     "\033[1" + can + "\xc3\xa9" + can, "", "R "},
    {"ESC ends a library sequence", "\033[1;2\033]R", "\033[1;2" + can, "", "R "},
    {"a final byte ends a library sequence", "\033[2 q\033]R", "\033[2 q" + can, "", "R "},
    {"controls inside the console's forms", "\033\001]\aP1\n10203\r0R", "\001\a\n\r" + can + "R",
     "", "P1:102030 "},
    {"a cancel inside a console form", "\033]P1\030x", "\030x", "", ""},
    {"ESC [ after intermediate bytes is held to the same bounds",
     "\033![" + std::string(20, ';') + "3H\033 #[5b",
     "\033![" + std::string(15, ';') + "H\033 #[5" + can, "", ""},
    {"bytes above 0x7F after ESC are the library's", "\033\xc3\xa9\x7f[2J", "\033\xc3\xa9\x7f[2J",
     "", ""},
    {"ESC ESC, then a sequence abandoned by a byte above 0x7F", "\033\033[1\xc3\xa9",
     "\033\033[1" + can + "\xc3\xa9", "", ""},
    {"ESC ESC, then a repeat", "\033\033[3bx", "\033\033[3" + can + "x", "", ""},
    {"ESC ESC, then a complete sequence", "\033\033[2Jx", "\033\033[2Jx", "", ""},
};

// Googletest accepts only letters, digits and underscores in a parameter's name, so every other
// character becomes an underscore: "ESC c is the library's" gives ESC_c_is_the_library_s. Two
// cases whose names differ only in punctuation would collide, and names must be unique.
struct {
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        // The cast below is needed because isalnum is undefined for negative values other than
        // EOF, which a plain char may hold.
        for (const char* p = info.param.name; *p; ++p)
            name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
} case_name;

class ConsoleFilterCases : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleFilterCases, PassesAnswersAndSetsThePalette) {
    const Case& c = GetParam();
    Recorder out;
    ConsoleFilter filter(out);
    filter.write(c.input.data(), c.input.size());
    EXPECT_EQ(out.library, c.library);
    EXPECT_EQ(out.answers, c.answers);
    EXPECT_EQ(out.palette, c.palette);
}

// Cut anywhere, across writes, a stream gives what it gives whole.
TEST_P(ConsoleFilterCases, SplitAtEveryPointActsAsOnePiece) {
    const Case& c = GetParam();
    // Cuts run from 1 to one less than the length, so neither piece is empty. Each cut has its own
    // filter, as bytes held from the last one would spoil the next.
    for (size_t cut = 1; cut < c.input.size(); ++cut) {
        Recorder out;
        ConsoleFilter filter(out);
        filter.write(c.input.data(), cut);
        filter.write(c.input.data() + cut, c.input.size() - cut);
        EXPECT_EQ(out.library, c.library) << "cut " << cut;
        EXPECT_EQ(out.answers, c.answers) << "cut " << cut;
        EXPECT_EQ(out.palette, c.palette) << "cut " << cut;
    }
}

// Both parameterized tests above run once for every entry of the table.
INSTANTIATE_TEST_SUITE_P(Streams, ConsoleFilterCases, ::testing::ValuesIn(cases), case_name);

// The library has what came before a request before the request is answered,
// so its own answers (a cursor report) keep their place among the console's.
TEST(ConsoleFilter, LibraryGetsWhatCameFirstBeforeAnAnswer) {
    Recorder out;
    ConsoleFilter filter(out);
    // The cursor report request is the library's to answer, and the identification request after
    // it is the filter's.
    const std::string input = "ab\033[6n\033[cz";
    filter.write(input.data(), input.size());
    // The first entry ends with the CAN that stands for the request, so the library has all of it
    // before the answer goes out. It is one entry, so these bytes must also arrive in a single
    // call.
    std::vector<std::string> expected = {"library ab\033[6n" + can, "answer " + identity,
                                         "library z"};
    EXPECT_EQ(out.events, expected);
}

// Streams of sequences near every bound, whole and a byte at a time: a byte
// alone is never a whole sequence, so the two take different ways through.
TEST(ConsoleFilter, WholeStreamsActAsTheirBytesOneByOne) {
    // Some pieces are unfinished on purpose, such as a lone ESC, "\033[" and "\xe2\x94". They run
    // into whatever piece follows, which makes broken and joined sequences that no one piece
    // holds.
    const char* const pieces[] = {"text ",
                                  "\r\n",
                                  "\t",
                                  "\033[H",
                                  "\033[2J",
                                  "\033[K",
                                  "\033[0m",
                                  "\033[31;42m",
                                  "\033[0;1m",
                                  "\033[5;10H",
                                  "\033[9999;1H",
                                  "\033[10000H",
                                  "\033[05H",
                                  "\033[0005H",
                                  "\033[00H",
                                  "\033[3b",
                                  "\033[b",
                                  "\033[c",
                                  "\033[0c",
                                  "\033[5c",
                                  "\033[?25l",
                                  "\033[>c",
                                  "\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14m",
                                  "\033[;;;;;;;;;;;;;;;H",
                                  "\033[;;;;;;;;;;;;;;;;H",
                                  "\033[3\n;5H",
                                  "\033[1:2m",
                                  "\033[ q",
                                  "\033[",
                                  "\033",
                                  "\033]P1102030",
                                  "\033]R",
                                  "\xc3\xa9",
                                  "\xe2\x94",
                                  "\xe2\x94\x80",
                                  "\xf0\x9f\x98\x80",
                                  "\xe0\x9f\x80",
                                  "\xed\xa0\x80",
                                  "\xf4\x90\x80\x80",
                                  "\xc2",
                                  "\xff",
                                  "\033[1\xc3\xa9",
                                  "\x7f",
                                  "\030",
                                  "\033[12\030",
                                  "\033[4;\033[5H"};
    // The fixed seed gives the same streams on every run. The engine's numbers are set by the C++
    // standard, while those of the library's distributions are not, so the remainder is taken
    // directly.
    std::mt19937 random(5);
    for (int stream = 0; stream < 2000; ++stream) {
        std::string input;
        // From 1 to 12 pieces.
        int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            input += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        Recorder whole, bytes;
        ConsoleFilter whole_filter(whole), byte_filter(bytes);
        // No expected output is written down: the two filters are only compared with each other,
        // and the table above pins what the right output is.
        whole_filter.write(input.data(), input.size());
        for (char ch : input)
            byte_filter.write(&ch, 1);
        // Stops at the first stream that differs and prints it with its control bytes escaped, so
        // it can be copied into a case.
        ASSERT_EQ(whole.library, bytes.library) << testing::PrintToString(input);
        ASSERT_EQ(whole.answers, bytes.answers) << testing::PrintToString(input);
        ASSERT_EQ(whole.palette, bytes.palette) << testing::PrintToString(input);
    }
}

TEST(ConsoleFilter, ResetForgetsWhatWasBegun) {
    // What the filter still held is dropped without a CAN, and what follows is read as plain text:
    // after "\033[?3" the library gets just "1mX". Bytes already passed on stay passed: of the
    // twenty separators fifteen had gone through, and after the reset "5H" is text, so its 5 is
    // kept. The last case resets a filter that has read nothing, which must leave it working.
    const struct {
        std::string before, after, library, palette;
    } cases[] = {
        {"\033[?3", "1mX", "1mX", ""},
        {"\xe2\x94", "a", "a", ""},
        {"\033", "]R", "]R", ""},
        {"\033]P1", "102030", "102030", ""},
        {"\033[" + std::string(20, ';'), "5H", "\033[" + std::string(15, ';') + "5H", ""},
        {"", "\033]R", can, "R "},
    };
    for (const auto& c : cases) {
        Recorder out;
        ConsoleFilter filter(out);
        filter.write(c.before.data(), c.before.size());
        filter.reset();
        filter.write(c.after.data(), c.after.size());
        // The message gives the length of the first part, since the bytes themselves are mostly
        // control characters.
        EXPECT_EQ(out.library, c.library) << "after " << c.before.size() << " bytes";
        EXPECT_EQ(out.palette, c.palette) << "after " << c.before.size() << " bytes";
    }
}

} // namespace
