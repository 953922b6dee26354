// Gestures at cells of the view made into a selection over its lines.
#include "console/console_selection.h"

#include <algorithm>

#include "console/clipboard.h"

SelectionPoint ConsoleSelection::point_at(int row, int col) const {
    return SelectionPoint{view->first_line() + row, col};
}

// The view rows that show lines from..to drawn again.
void ConsoleSelection::lines_changed(int from, int to) {
    if (view == nullptr)
        return;
    int top = view->first_line(), rows = view->rows();
    int first = std::max(from - top, 0), last = std::min(to - top, rows - 1);
    if (first <= last)
        view->rows_changed(first, last);
}

void ConsoleSelection::selected_lines_changed() {
    if (selection.active())
        lines_changed(selection.first().line, selection.last().line);
}

void ConsoleSelection::attach(SelectionView* new_view) {
    view = new_view;
    selection.clear();
}

void ConsoleSelection::start(int row, int col) {
    if (view == nullptr)
        return;
    selected_lines_changed();
    selection.start(point_at(row, col));
    selected_lines_changed();
}

void ConsoleSelection::extend(int row, int col) {
    if (view == nullptr || !selection.active())
        return;
    SelectionPoint to = point_at(row, col);
    int from_line = std::min(selection.first().line, to.line);
    int to_line = std::max(selection.last().line, to.line);
    selection.extend(to);
    lines_changed(from_line, to_line);
}

void ConsoleSelection::word(int row, int col) {
    if (view == nullptr)
        return;
    selected_lines_changed();
    SelectionPoint at = point_at(row, col);
    int from = 0, to = 0;
    selection_word(view->line(at.line), col, &from, &to);
    selection.select(SelectionPoint{at.line, from}, SelectionPoint{at.line, to});
    selected_lines_changed();
    finish();
}

void ConsoleSelection::finish() {
    if (view == nullptr || !selection.active())
        return;
    const SelectionView* lines = view;
    std::string text = selection.text([lines](int line) { return lines->line(line); });
    if (!text.empty())
        clipboard_set(text);
}

void ConsoleSelection::clear() {
    if (!selection.active())
        return;
    selected_lines_changed();
    selection.clear();
}
