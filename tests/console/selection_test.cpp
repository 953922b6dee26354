// A selection over lines of cells: what it covers, its text, and words.
#include "console/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines of ASCII text, each as wide as width, blanks after the text.
std::vector<SelectionLine> lines_of(const std::vector<std::u32string>& texts, int width) {
    std::vector<SelectionLine> lines;
    for (const std::u32string& text : texts) {
        SelectionLine line(static_cast<size_t>(width), std::u32string(1, U' '));
        for (size_t i = 0; i < text.size() && i < line.size(); ++i)
            line[i] = std::u32string(1, text[i]);
        lines.push_back(line);
    }
    return lines;
}

std::string text_of(const Selection& s, const std::vector<SelectionLine>& lines) {
    return s.text([&](int line) { return lines[static_cast<size_t>(line)]; });
}

TEST(Selection, CoversFromTheFirstEndThroughWholeLinesToTheLast) {
    Selection s;
    EXPECT_FALSE(s.covers(0, 0));
    s.start({1, 5});
    s.extend({3, 2});
    const struct {
        int line, col;
        bool covered;
    } cells[] = {{0, 9, false}, {1, 4, false}, {1, 5, true}, {1, 9, true},  {2, 0, true},
                 {2, 9, true},  {3, 0, true},  {3, 2, true}, {3, 3, false}, {4, 0, false}};
    for (const auto& c : cells)
        EXPECT_EQ(s.covers(c.line, c.col), c.covered) << c.line << "," << c.col;
    // Dragged back above where it began: the ends swap places.
    s.extend({0, 7});
    EXPECT_TRUE(s.covers(0, 7));
    EXPECT_TRUE(s.covers(1, 5));
    EXPECT_FALSE(s.covers(1, 6));
    EXPECT_FALSE(s.covers(0, 6));
    s.clear();
    EXPECT_FALSE(s.covers(1, 5));
}

TEST(Selection, TextDropsTheBlanksAtLineEndsAndJoinsLinesByLineFeeds) {
    auto lines = lines_of({U"first line", U"  second", U"", U"last one here"}, 20);
    const struct {
        const char* what;
        SelectionPoint from, to;
        const char* text;
    } cases[] = {
        {"one cell", {0, 0}, {0, 0}, "f"},
        {"within a line", {0, 6}, {0, 9}, "line"},
        {"past the text of a line", {0, 6}, {0, 19}, "line"},
        {"across lines, a blank line kept", {0, 6}, {3, 3}, "line\n  second\n\nlast"},
        {"backwards", {3, 3}, {0, 6}, "line\n  second\n\nlast"},
        {"blanks alone", {2, 0}, {2, 19}, ""},
    };
    for (const auto& c : cases) {
        Selection s;
        s.start(c.from);
        s.extend(c.to);
        EXPECT_EQ(text_of(s, lines), c.text) << c.what;
    }
}

TEST(Selection, TextIsUtf8WithMarksAndWideCharactersOnce) {
    // "é" as e and a combining acute, a wide character over two cells, a Cyrillic letter.
    SelectionLine line = {std::u32string(U"e\u0301"), std::u32string(U"\u4e2d"), std::u32string(),
                          std::u32string(U"\u0416"), std::u32string(U" ")};
    Selection s;
    s.select({0, 0}, {0, 4});
    EXPECT_EQ(s.text([&](int) { return line; }), "e\xcc\x81\xe4\xb8\xad\xd0\x96");
}

TEST(Selection, AWordIsARunOfNameCharacters) {
    auto lines = lines_of({U"ls -l /usr/lib/x86_64 foo.txt  (bar)"}, 40);
    const SelectionLine& line = lines[0];
    const struct {
        int col, from, to;
    } cases[] = {
        {0, 0, 1},    // "ls"
        {1, 0, 1},    // from its last letter
        {3, 3, 4},    // "-l"
        {10, 6, 20},  // the path
        {24, 22, 28}, // "foo.txt"
        {29, 29, 29}, // a blank alone
        {31, 31, 31}, // "(" alone
        {33, 32, 34}, // "bar"
        {50, 39, 39}, // past the line: its last cell
    };
    for (const auto& c : cases) {
        int from = -1, to = -1;
        selection_word(line, c.col, &from, &to);
        EXPECT_EQ(from, c.from) << "column " << c.col;
        EXPECT_EQ(to, c.to) << "column " << c.col;
    }
    // A wide character is one with its right half.
    SelectionLine wide = {std::u32string(U"a"), std::u32string(U"\u4e2d"), std::u32string(),
                          std::u32string(U"b"), std::u32string(U" ")};
    int from = -1, to = -1;
    selection_word(wide, 2, &from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 3);
}

} // namespace
