// Selecting, copying and pasting on the console emulation's screen and
// scrollback: the gestures' selection over their lines, shown reversed (with
// the bell's flash), and the copy pasted in the paste mode the program chose.
#pragma once

#include <cstddef>
#include <string>

#include <vterm.h>

#include "console/console_render.h"
#include "console/console_scrollback.h"
#include "console/console_selection.h"

// What the selecting needs of the console emulation it serves.
class CopyHost {
  public:
    virtual VTerm* copy_vterm() const = 0;
    virtual VTermScreen* copy_screen() const = 0;
    virtual const ConsoleScrollback& copy_scrollback() const = 0;
    // The screen's size, as it changes.
    virtual int copy_rows() const = 0;
    virtual int copy_cols() const = 0;
    // Whether the console draws to the text layer: a hidden one marks nothing.
    virtual bool copy_drawn() const = 0;
    // Draws what the highlight marked: at once, or with the next paced frame.
    virtual void copy_show_marked() = 0;
    // The view back on the live screen.
    virtual void copy_to_live_screen() = 0;
    // Whether the bell's flash shows (every cell reversed, selected ones back).
    virtual bool copy_flashing() const = 0;
    // Bytes into the shell's input.
    virtual void copy_send(const std::string& bytes) = 0;

  protected:
    ~CopyHost() = default;
};

// One console's selection, its reversed cells and the copy's text.
class ConsoleCopy final : private SelectionView {
  public:
    explicit ConsoleCopy(CopyHost& host);
    ConsoleCopy(const ConsoleCopy&) = delete;
    ConsoleCopy& operator=(const ConsoleCopy&) = delete;

    // The gestures, at cells of the view.
    void select_start(int row, int col);
    void select_extend(int row, int col);
    void select_finish() { selection.finish(); }
    void select_word(int row, int col);

    // Whether cells show reversed, and whether a cell of a line does.
    bool marks_active() const;
    bool cell_reversed(int line, int col) const;

    // Output over rows start_row..end_row (exclusive) of the screen takes a
    // highlight over them away.
    void output_over(int start_row, int end_row);
    // A line goes into the scrollback, which holds kept of bound: a full one
    // drops its oldest, so the lines are numbered anew and the highlight goes.
    void line_pushed(int kept, int bound);
    // The library's output while its paste mode is asked: taken here (true).
    bool takes_output(const char* bytes, size_t length);
    // The copy into the shell's input, bracketed where the program asked for it.
    void paste();
    // A key or a button: the highlight goes, the copy stays.
    void clear();

  private:
    int first_line() const override;
    int rows() const override;
    SelectionLine line(int line) const override;
    void rows_changed(int from, int to) override;
    void show_marked();

    CopyHost& host;
    ConsoleSelection selection;
    // The highlight changed cells to be drawn again.
    bool marked = false;
    // The library's output is taken aside while the paste mode is asked of it.
    bool probing = false;
    std::string probed;
};
