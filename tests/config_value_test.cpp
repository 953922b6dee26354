#include "config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
    const char* text;
    std::string bytes;
};

TEST(DecodeValueTest, DecodesEscapes) {
    const std::vector<DecodeCase> cases = {
        // Typical button values.
        {"q", "\x71"},
        {"#27#[A", "\x1B\x5B\x41"},
        {"#13#", "\x0D"},
        {"a##b", "\x61\x23\x62"},
        {"#7#x", "\x07\x78"},
        {"#300#", "\x2C"},
        {"#-1#", "\xFF"},
        {"#12ab#", " "},
        {"x#12", "\x78"},
        {"#0#abc", ""},
        // Plain text and the escape character itself.
        {"", ""},
        {"hello world", "hello world"},
        {"#", ""},
        {"ab#", "ab"},
        {"##", "#"},
        {"###", "#"},
        {"####", "##"},
        {"#65##66#", "AB"},
        {"a#9#b#10#c", "a\tb\nc"},
        // Bytes from 0x80 up pass through unchanged.
        {"\x80\xC3\xA9\xFF", "\x80\xC3\xA9\xFF"},
        {"\xFF#65#\x80", "\xFF"
                         "A\x80"},
        // Numbers the way atoi reads them, low eight bits kept.
        {"#255#", "\xFF"},
        {"#999#", "\xE7"},
        {"#-99#", "\x9D"},
        {"#+65#", "A"},
        {"# 65#", "A"},
        {"#6x#", "\x06"},
        {"#065#", "A"},
        // A decoded zero ends the result.
        {"a#0#b", "a"},
        {"ab#256#cd", "ab"},
        {"#x#yz", ""},
        // Fourth collected byte: the whole result becomes one space at once.
        {"abc#1234#", " "},
        {"#1234", " "},
        {"ab#1234#5#", " "},
        {"#0##1234#", " "},
        // Unterminated escapes are dropped with what they collected.
        {"abc#123", "abc"},
        {"abc#-", "abc"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode_value(c.text), c.bytes);
    }
}

TEST(DecodeValueTest, NullTextIsEmpty) {
    EXPECT_EQ(decode_value(nullptr), "");
}

} // namespace
