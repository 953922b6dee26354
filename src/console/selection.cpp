// A selection over lines of cells: its ends, the word at a cell, its text.
#include "console/selection.h"

#include <algorithm>

#include "base/utf8.h"

void Selection::start(SelectionPoint at) {
    // Both ends are inclusive, so equal ends cover exactly one cell.
    anchor = moving = at;
    marked = true;
}

void Selection::extend(SelectionPoint to) {
    if (marked)
        moving = to;
}

void Selection::select(SelectionPoint from, SelectionPoint to) {
    anchor = from;
    moving = to;
    marked = true;
}

bool Selection::covers(int line, int col) const {
    if (!marked)
        return false;
    SelectionPoint a = first(), b = last();
    if (line < a.line || line > b.line)
        return false;
    if (line == a.line && col < a.col)
        return false;
    if (line == b.line && col > b.col)
        return false;
    return true;
}

std::string Selection::text(const std::function<SelectionLine(int line)>& line_at) const {
    std::string out;
    if (!marked)
        return out;
    SelectionPoint a = first(), b = last();
    for (int line = a.line; line <= b.line; ++line) {
        SelectionLine cells = line_at(line);
        int width = static_cast<int>(cells.size());
        int from = line == a.line ? a.col : 0;
        // The last end may lie past a shorter line, so it is held to the line's width. A line
        // without cells gives -1, and the loop below is skipped.
        int to = line == b.line ? std::min(b.col, width - 1) : width - 1;
        std::string part;
        // Blanks are appended but move kept only when a character follows them: "a b" followed by
        // two blanks is built 5 long and cut back to 3.
        size_t kept = 0; // the length without the blanks at its end
        for (int c = std::max(from, 0); c <= to; ++c) {
            const std::u32string& cell = cells[static_cast<size_t>(c)];
            // The left half has already given the whole character, so the right half adds nothing.
            if (cell.empty())
                continue;
            if (cell[0] == 0 || cell[0] == ' ') {
                part += ' ';
                continue;
            }
            for (char32_t cp : cell)
                utf8_append(part, cp);
            kept = part.size();
        }
        part.resize(kept);
        // The break goes before each line but the first, so the text has no extra one at its end,
        // while a blank line in between still keeps its place.
        if (line > a.line)
            out += '\n';
        out += part;
    }
    return out;
}

namespace {

// An empty cell is not a blank but half of a wide character; testing for it first also guards
// cell[0].
bool blank(const std::u32string& cell) {
    return !cell.empty() && (cell[0] == 0 || cell[0] == ' ');
}

bool word_character(const std::u32string& cell) {
    if (cell.empty())
        return true; // the right half of a wide character goes with its left
    char32_t cp = cell[0];
    // Anything outside ASCII joins a word, punctuation included, except the no-break space.
    if (cp >= 0x80)
        return cp != 0xA0;
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
        return true;
    for (char c : std::string("-._/~+@%:=#"))
        if (cp == static_cast<char32_t>(c))
            return true;
    return false;
}

} // namespace

void selection_word(const SelectionLine& line, int col, int* from, int* to) {
    int width = static_cast<int>(line.size());
    // For an empty line this clamps to 0, so both results are 0 and no cell is read.
    col = std::max(0, std::min(col, width - 1));
    *from = *to = col;
    if (width == 0)
        return;
    // On the right half of a wide character the word starts at its left.
    while (*from > 0 && line[static_cast<size_t>(*from)].empty())
        --*from;
    *to = *from;
    const std::u32string& at = line[static_cast<size_t>(*from)];
    // A blank or a lone symbol is not grown into its neighbours; it only takes the empty cells
    // that belong to it.
    if (blank(at) || !word_character(at)) {
        while (*to + 1 < width && line[static_cast<size_t>(*to + 1)].empty())
            ++*to;
        return;
    }
    // Grows left, then right, to the nearest cell that is no word character. In "ls src/a.c",
    // column 5 gives 3 to 9, the whole path.
    while (*from > 0 && word_character(line[static_cast<size_t>(*from - 1)]) &&
           !blank(line[static_cast<size_t>(*from - 1)]))
        --*from;
    while (*to + 1 < width && word_character(line[static_cast<size_t>(*to + 1)]) &&
           !blank(line[static_cast<size_t>(*to + 1)]))
        ++*to;
}
