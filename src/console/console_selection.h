// The console emulation's selection: gestures at cells of the view become a
// selection over lines (the scrollback's held lines, then the screen's), its
// cells shown reversed while it is marked, its text copied when it is made.
#pragma once

#include "console/selection.h"

// What the selection needs of the view it is made on.
class SelectionView {
  public:
    // The line view row 0 shows, counting the scrollback's oldest held line as 0.
    virtual int first_line() const = 0;
    virtual int rows() const = 0;
    // The cells of a line.
    virtual SelectionLine line(int line) const = 0;
    // Rows of the view from..to (inclusive) to be drawn again.
    virtual void rows_changed(int from, int to) = 0;

  protected:
    ~SelectionView() = default;
};

// One terminal's selection.
class ConsoleSelection {
  public:
    // The view the gestures select on; nullptr: none (the built-in interpreter).
    // Attaching or detaching forgets any selection, not the copy.
    void attach(SelectionView* view);

    // The gestures, at cells of the view.
    void start(int row, int col);
    void extend(int row, int col);
    // The word at the cell, selected and copied.
    void word(int row, int col);
    // The selection made: its text becomes the copy, it stays shown.
    void finish();
    // The highlight taken away; the copy stays.
    void clear();

    bool shown() const { return selection.active(); }
    bool covers(int line, int col) const { return selection.covers(line, col); }

  private:
    SelectionPoint point_at(int row, int col) const;
    void lines_changed(int from, int to);
    void selected_lines_changed();

    SelectionView* view = nullptr;
    Selection selection;
};
