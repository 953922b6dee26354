// A selection over lines of cells, the scrollback's and the screen's one after
// another: its two ends as they were marked, the cells it covers in reading
// order (whole lines between the first and the last), a word's bounds, and
// its text as UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A cell of the lines: line numbers grow downwards, columns from 0.
struct SelectionPoint {
    int line;
    int col;
    bool operator==(const SelectionPoint& o) const { return line == o.line && col == o.col; }
    bool before(const SelectionPoint& o) const {
        return line < o.line || (line == o.line && col < o.col);
    }
};

// The characters of a line's cells: a base and its marks each; a cell left
// empty is the right half of a wide character, 0 is a blank.
using SelectionLine = std::vector<std::u32string>;

class Selection {
  public:
    // One cell selected, the end that stays where a drag began.
    void start(SelectionPoint at);
    // The other end moved to a cell.
    void extend(SelectionPoint to);
    // Both ends at once, as a word is selected.
    void select(SelectionPoint from, SelectionPoint to);
    void clear() { marked = false; }
    bool active() const { return marked; }

    // The ends in reading order.
    SelectionPoint first() const { return anchor.before(moving) ? anchor : moving; }
    SelectionPoint last() const { return anchor.before(moving) ? moving : anchor; }
    // Whether a cell is selected: from the first end to the end of its line,
    // every line between, the last line up to the last end.
    bool covers(int line, int col) const;

    // The selected characters, the blanks at the end of each line left out,
    // lines joined by '\n'. line_at gives the cells of a line.
    std::string text(const std::function<SelectionLine(int line)>& line_at) const;

  private:
    SelectionPoint anchor{0, 0};
    SelectionPoint moving{0, 0};
    bool marked = false;
};

// The first and last column of the word at col: a run of letters, digits and
// the characters of paths and names (- . _ / ~ + @ % : = #), or of one other
// character alone. A blank gives a word of itself.
void selection_word(const SelectionLine& line, int col, int* from, int* to);
