#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
    const char* text;
    std::string bytes;
};

TEST(DecodeValueTest, DecodesEscapes) {
    // A number keeps its low eight bits: 300 is 256 + 44 and gives 0x2C, -99 gives 256 - 99 =
    // 0x9D. Decoding goes on after a zero, so "#0##1234#" ends as one space and not as an empty
    // string. One expected literal is split after \xFF because the A would otherwise be read as
    // another hex digit.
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

// Fifteen copies of an item, then the last.
std::string fifteen_and(const std::string& item, const std::string& last) {
    std::string list;
    for (int i = 0; i < 15; ++i)
        list += item + ",";
    // No comma follows the last item, so "0,0" makes seventeen items and "0," leaves an empty
    // seventeenth.
    return list + last;
}

TEST(DecodePaletteTest, ListsOfSixteenColours) {
    // Rounding turns 0x07 into 7 * 31 / 255 = 0.85, so 1, for red and blue and 7 * 63 / 255 =
    // 1.73, so 2, for green: 0x0841. Cutting the low bits would give 0x0020 instead.
    struct {
        std::string text;
        int first, last;
    } cases[] = {
        {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,65535", 0, 0xffff},
        // Brown and grey of the Linux console; the channels are rounded, not cut.
        {fifteen_and("#aa5500", "#555555"), 0xaaa0, 0x52aa},
        {fifteen_and("#070707", "#FFFFFF"), 0x0841, 0xffff},
        {fifteen_and(" 31 ", "\t#0000aa"), 31, 0x0015},
    };
    for (const auto& c : cases) {
        int colours[16] = {};
        std::string problem;
        EXPECT_TRUE(decode_palette(c.text.c_str(), colours, &problem)) << c.text << ": " << problem;
        EXPECT_EQ(colours[0], c.first) << c.text;
        EXPECT_EQ(colours[15], c.last) << c.text;
    }
}

TEST(DecodePaletteTest, WhatIsWrongIsSaidAndNothingChanges) {
    // A bad item among the first sixteen is reported before a wrong count: "0,,1" complains about
    // colour 2, not about three colours. An empty seventeenth item only adds to the count.
    struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"", "colour 1 (\"\") is empty"},
        {"0,1,2", "3 colours instead of 16"},
        {fifteen_and("0", "0,0"), "17 colours instead of 16"},
        {fifteen_and("0", "0,"), "17 colours instead of 16"},
        {"0,,1", "colour 2 (\"\") is empty"},
        {fifteen_and("0", "65536"), "colour 16 (\"65536\") is above 65535"},
        {fifteen_and("0", "999999"),
         "colour 16 (\"999999\") is neither an RGB565 number nor #rrggbb"},
        {"#12345," + fifteen_and("0", ""),
         "colour 1 (\"#12345\") is neither an RGB565 number nor #rrggbb"},
        {"0,#gg0000", "colour 2 (\"#gg0000\") is neither an RGB565 number nor #rrggbb"},
        {"-1", "colour 1 (\"-1\") is neither an RGB565 number nor #rrggbb"},
        {"0x1f", "colour 1 (\"0x1f\") is neither an RGB565 number nor #rrggbb"},
    };
    for (const auto& c : cases) {
        int colours[16];
        // No row contains the colour 7, so valid items stored before a bad one was met would show
        // up here.
        for (int& colour : colours)
            colour = 7;
        std::string problem;
        EXPECT_FALSE(decode_palette(c.text.c_str(), colours, &problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
        for (int colour : colours)
            EXPECT_EQ(colour, 7) << c.text;
    }
}

} // namespace
