// The section logic checked through the calls it makes on its buttons. Only
// the vornasection object module and the stand-in buttons are linked.
#include "osk/vornabutton.h"
#include "osk/vornasection.h"

#include "button_double.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Frees of watched addresses are counted, so a test can see which buttons a
// section deletes.
namespace {
// Upper limit for the addresses watched between two resets of watched_count; watch relies on its
// callers to stay within it.
const int max_watched = 8;
// Plain arrays need no heap memory, so note_free can run inside operator delete without allocating
// or freeing anything itself. They are also ready before any constructor of a global object runs.
const void* watched[max_watched];
int watched_frees[max_watched];
int watched_count = 0;

// Compares addresses and never follows the pointer. With nothing watched the loop ends at once, so
// frees made by the test framework go uncounted.
void note_free(const void* p) {
    for (int i = 0; i < watched_count; ++i)
        if (watched[i] == p)
            ++watched_frees[i];
}
} // namespace

// Kept out of line so the optimiser does not pair the malloc with a delete.
__attribute__((noinline)) void* operator new(std::size_t n) {
    // malloc(0) may return null, but operator new has to return a usable pointer, so an empty
    // request asks for one byte.
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr)
        std::abort();
    return p;
}
// Has to release with free, because the replaced operator new takes its memory from malloc.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    note_free(p);
    std::free(p);
}
// The compiler may choose this sized form for a delete of a complete type, so it counts and frees
// exactly as the plain form does.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    note_free(p);
    std::free(p);
}

namespace {

void watch(const VornaButton* button) {
    watched[watched_count] = button;
    watched_frees[watched_count] = 0;
    ++watched_count;
}

// Gives the count of the first matching entry, so an address should be watched once. The pointer
// may already be freed, as it is compared and not followed.
int frees_of(const VornaButton* button) {
    for (int i = 0; i < watched_count; ++i)
        if (watched[i] == button)
            return watched_frees[i];
    // Tells an address that was not watched apart from a watched one with 0 frees.
    return -1;
}

// A stand-in button that reports itself as "row,col".
VornaButton* button_at(int row, int col) {
    return new VornaButton(nullptr, row, col, nullptr, 0, 0);
}

struct MoveCase {
    const char* name;
    // These two are the wrap limits, not the size of the grid. Out-of-range values are expected to
    // be clamped: 0 rows or -4 columns act as 1, 9 rows as 3 and 40 columns as 20.
    int rows;
    // A button may sit beyond this limit: with 10 columns, a right move from column 15 goes to 16
    // % 10 = 6.
    int cols;
    // When false, selecting and moving must make no calls on the buttons, the getters stay empty,
    // and drawing shows no button as selected.
    bool selectable;
    std::vector<std::pair<int, int>> buttons;
    // R L D U move, X un-selects, "Sr,c" selects (r, c), W draws the section again.
    const char* ops;
    // Exact calls in order. Selecting un-selects the previous button and then selects the new one.
    // A move logs one call more, as "S1,1 R" shows: after the first select come "unsel 1,1",
    // "unsel 1,2" and "sel 1,2". A slot without a button adds no entry.
    std::vector<std::string> calls;
    // Position reported by the getters afterwards, "" for none.
    const char* selected;
};

// The test framework finds this by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the words of ops from left to right. It returns void because FAIL leaves the function with
// a plain return; the calling test still goes on to its own checks.
void run(VornaSection& section, const std::string& ops) {
    std::istringstream in(ops);
    std::string op;
    while (in >> op) {
        if (op == "R")
            section.MoveRight();
        else if (op == "L")
            section.MoveLeft();
        else if (op == "D")
            section.MoveDown();
        else if (op == "U")
            section.MoveUp();
        else if (op == "X")
            section.UnSelect();
        else if (op == "W")
            section.Draw();
        else if (op[0] == 'S') {
            // atoi stops at the comma, so "S-1,5" gives row -1. The column is read from just
            // behind the comma, which gives 5.
            int row = std::atoi(op.c_str() + 1);
            int col = std::atoi(op.c_str() + op.find(',') + 1);
            section.SelectButton(row, col);
        } else
            FAIL() << "unknown op " << op;
    }
}

// Positions from column 0 up to cols - 1: row_of(1, 5) yields 1,0 to 1,4.
std::vector<std::pair<int, int>> row_of(int row, int cols) {
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < cols; ++c)
        out.push_back({row, c});
    return out;
}

// Fills all three grid rows, also for the case with two rows, where an up move from row 0 has to
// land on row 1 and pass over the button in row 2.
const std::vector<std::pair<int, int>> column0 = {{0, 0}, {1, 0}, {2, 0}};

// The cases that start from nothing fit a position of -1,-1 that is stepped even when no button is
// reached. "R D" goes to -1,0 and then 0,0, where the button is selected. "L" goes to column -2
// without wrapping, so two right moves are needed to get back to column 0. UnSelect returns to the
// same start, which is why "S0,1 X R" selects nothing. A select outside the 3 by 20 grid changes
// nothing, whereas one on an empty slot inside it still clears the old selection.
const MoveCase move_cases[] = {
    {"RightWrapsAtCols",
     3,
     5,
     true,
     row_of(1, 5),
     "S1,4 R",
     {"sel 1,4", "unsel 1,4", "unsel 1,0", "sel 1,0"},
     "1,0"},
    {"LeftWrapsAtCols",
     3,
     5,
     true,
     row_of(1, 5),
     "S1,0 L",
     {"sel 1,0", "unsel 1,0", "unsel 1,4", "sel 1,4"},
     "1,4"},
    {"PlainRightMove",
     3,
     5,
     true,
     row_of(1, 5),
     "S1,1 R",
     {"sel 1,1", "unsel 1,1", "unsel 1,2", "sel 1,2"},
     "1,2"},
    {"DownWrapsAtRows",
     3,
     1,
     true,
     column0,
     "S2,0 D",
     {"sel 2,0", "unsel 2,0", "unsel 0,0", "sel 0,0"},
     "0,0"},
    {"UpWrapsAtRows",
     3,
     1,
     true,
     column0,
     "S0,0 U",
     {"sel 0,0", "unsel 0,0", "unsel 2,0", "sel 2,0"},
     "2,0"},
    {"UpWrapsAtTwoRows",
     2,
     1,
     true,
     column0,
     "S0,0 U",
     {"sel 0,0", "unsel 0,0", "unsel 1,0", "sel 1,0"},
     "1,0"},
    {"MoveOntoEmptySlotHighlightsNothing",
     3,
     5,
     true,
     {{0, 0}, {0, 2}},
     "S0,0 R",
     {"sel 0,0", "unsel 0,0"},
     ""},
    {"MoveGoesOnFromEmptySlot",
     3,
     5,
     true,
     {{0, 0}, {0, 2}},
     "S0,0 R R",
     {"sel 0,0", "unsel 0,0", "unsel 0,2", "sel 0,2"},
     "0,2"},
    {"RightFromNothingIsRefused", 3, 3, true, {{0, 0}}, "R", {}, ""},
    {"DownFromNothingIsRefused", 3, 3, true, {{0, 0}}, "D", {}, ""},
    {"RightThenDownFromNothing", 3, 3, true, {{0, 0}}, "R D", {"unsel 0,0", "sel 0,0"}, "0,0"},
    {"DownThenRightFromNothing", 3, 3, true, {{0, 0}}, "D R", {"unsel 0,0", "sel 0,0"}, "0,0"},
    {"LeftFromNothingDoesNotWrap", 3, 5, true, {{0, 4}, {0, 0}}, "L D", {}, ""},
    {"LeftFromNothingNeedsTwoRights",
     3,
     5,
     true,
     {{0, 4}, {0, 0}},
     "L D R R",
     {"unsel 0,0", "sel 0,0"},
     "0,0"},
    {"UpFromNothingNeedsTwoDowns",
     3,
     3,
     true,
     {{2, 0}, {0, 0}},
     "U R D D",
     {"unsel 0,0", "sel 0,0"},
     "0,0"},
    {"SelectClearsButtonInSameRow",
     3,
     5,
     true,
     {{0, 0}, {0, 3}},
     "S0,3 S0,0",
     {"sel 0,3", "unsel 0,3", "sel 0,0"},
     "0,0"},
    {"SelectClearsButtonInOtherRow",
     3,
     5,
     true,
     {{0, 0}, {2, 0}},
     "S2,0 S0,0",
     {"sel 2,0", "unsel 2,0", "sel 0,0"},
     "0,0"},
    {"SelectEmptySlotClearsPrevious",
     3,
     5,
     true,
     {{0, 0}},
     "S0,0 S1,1",
     {"sel 0,0", "unsel 0,0"},
     ""},
    {"SelectOutsideGridIsIgnored",
     3,
     5,
     true,
     {{1, 1}},
     "S1,1 S3,0 S0,20 S-1,5 S1,-1",
     {"sel 1,1"},
     "1,1"},
    {"GridBoundIsNotCols",
     3,
     10,
     true,
     {{0, 15}, {0, 6}},
     "S0,15 R",
     {"sel 0,15", "unsel 0,15", "unsel 0,6", "sel 0,6"},
     "0,6"},
    {"LastGridColumnSelectable", 1, 1, true, {{2, 19}}, "S2,19", {"sel 2,19"}, "2,19"},
    {"UnSelectClearsTheSelection", 3, 5, true, {{0, 1}}, "S0,1 X", {"sel 0,1", "unsel 0,1"}, ""},
    {"MovesAfterUnSelectStartFromNothing",
     3,
     5,
     true,
     {{0, 1}, {0, 0}},
     "S0,1 X R",
     {"sel 0,1", "unsel 0,1"},
     ""},
    {"UnSelectWithoutSelection", 3, 5, true, {{0, 0}}, "X", {}, ""},
    {"NotSelectableIgnoresEverything",
     3,
     2,
     false,
     {{0, 0}, {0, 1}, {1, 0}},
     "S0,0 X D R R L U S1,0 X",
     {},
     ""},
    {"NotSelectableGetsNoValue", 3, 2, false, {{0, 0}}, "D R", {}, ""},
    {"ZeroRowsAndColsActAsOne",
     0,
     0,
     true,
     {{0, 0}},
     "S0,0 R D",
     {"sel 0,0", "unsel 0,0", "unsel 0,0", "sel 0,0", "unsel 0,0", "unsel 0,0", "sel 0,0"},
     "0,0"},
    {"NegativeColsActAsOne",
     3,
     -4,
     true,
     {{0, 0}},
     "S0,0 L",
     {"sel 0,0", "unsel 0,0", "unsel 0,0", "sel 0,0"},
     "0,0"},
    {"TooManyColsActAsTwenty",
     3,
     40,
     true,
     {{0, 19}, {0, 0}},
     "S0,19 R",
     {"sel 0,19", "unsel 0,19", "unsel 0,0", "sel 0,0"},
     "0,0"},
    {"TooManyRowsActAsThree",
     9,
     1,
     true,
     column0,
     "S2,0 D",
     {"sel 2,0", "unsel 2,0", "unsel 0,0", "sel 0,0"},
     "0,0"},
    {"DrawShowsTheSelection",
     3,
     5,
     true,
     {{1, 0}, {1, 1}, {2, 4}},
     "S1,1 W",
     {"sel 1,1", "draw 1,0", "draw* 1,1", "draw 2,4"},
     "1,1"},
    {"DrawWithoutASelection",
     3,
     5,
     true,
     {{1, 0}, {1, 1}},
     "S1,1 X W",
     {"sel 1,1", "unsel 1,1", "draw 1,0", "draw 1,1"},
     ""},
    {"DrawOfASectionThatSelectsNothing",
     3,
     2,
     false,
     {{0, 0}, {0, 1}},
     "S0,1 W",
     {"draw 0,0", "draw 0,1"},
     ""},
};

class SectionMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SectionMoves, CallsAndSelection) {
    const MoveCase& c = GetParam();
    VornaSection section(c.rows, c.cols, c.selectable);
    for (const auto& at : c.buttons)
        section.AddButton(button_at(at.first, at.second), at.first, at.second);
    // AddButton draws at once, so those entries have to go before the moves are recorded.
    button_calls().clear();

    run(section, c.ops);

    // Compares the number, the order and the text of the calls, so an extra redraw or un-select
    // fails as well.
    EXPECT_EQ(button_calls(), c.calls);
    std::string at = c.selected;
    // All three getters must follow the same position, or all give an empty string when no button
    // is selected.
    EXPECT_EQ(section.Get_Val(), at.empty() ? "" : "v" + at);
    EXPECT_EQ(section.Get_Shift_Val(), at.empty() ? "" : "s" + at);
    EXPECT_EQ(section.Get_Ctrl_Val(), at.empty() ? "" : "c" + at);
}

INSTANTIATE_TEST_SUITE_P(Table, SectionMoves, ::testing::ValuesIn(move_cases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             // The name becomes part of the test name, so it must be unique in the
                             // table and hold just letters, digits or underscores.
                             return std::string(info.param.name);
                         });

class SectionButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        button_calls().clear();
        watched_count = 0;
    }
    // Ends the counting, since a later allocation may reuse a watched address and its free would
    // be counted as well.
    void TearDown() override { watched_count = 0; }
};

TEST_F(SectionButtons, AddInsideGridDrawsAtOnce) {
    VornaSection section(3, 20, true);
    section.AddButton(button_at(0, 19), 0, 19);
    section.AddButton(button_at(2, 0), 2, 0);
    EXPECT_EQ(button_calls(), (std::vector<std::string>{"draw 0,19", "draw 2,0"}));
    // Adding a button does not select it.
    EXPECT_EQ(section.Get_Val(), "");
    section.SelectButton(0, 19);
    EXPECT_EQ(section.Get_Val(), "v0,19");
}

TEST_F(SectionButtons, AddOutsideGridDrawsNothingAndFreesTheButton) {
    // One step past the right and bottom edges, and one before the top and left edges.
    const std::pair<int, int> outside[] = {{0, 20}, {3, 0}, {-1, 0}, {0, -1}};
    VornaSection section(3, 20, true);
    for (const auto& at : outside) {
        VornaButton* button = button_at(at.first, at.second);
        // Freed addresses come back; watch only the newest button.
        watched_count = 0;
        watch(button);
        // The section owns the button even when it has no slot for it, so the caller must not
        // delete it after this call.
        section.AddButton(button, at.first, at.second);
        EXPECT_EQ(frees_of(button), 1) << at.first << "," << at.second;
    }
    EXPECT_TRUE(button_calls().empty());
    // A null button is accepted and leaves the slot empty, so selecting that slot gives no value.
    section.AddButton(nullptr, 0, 0);
    section.SelectButton(0, 0);
    EXPECT_EQ(section.Get_Val(), "");
}

TEST_F(SectionButtons, AddReplacesAndFreesTheOldButton) {
    VornaSection section(3, 20, true);
    VornaButton* first = button_at(0, 0);
    // Built as 1,1 but stored at 0,0, so the final value "v1,1" shows which of the two buttons the
    // slot holds.
    VornaButton* second = button_at(1, 1);
    watch(first);
    watch(second);
    section.AddButton(first, 0, 0);
    section.AddButton(second, 0, 0);
    EXPECT_EQ(frees_of(first), 1);
    EXPECT_EQ(frees_of(second), 0);
    // Storing a button again in its own slot must not free it, or the slot would point to freed
    // memory.
    section.AddButton(second, 0, 0);
    EXPECT_EQ(frees_of(second), 0);
    section.SelectButton(0, 0);
    EXPECT_EQ(section.Get_Val(), "v1,1");
}

TEST_F(SectionButtons, DestructorFreesEachButtonOnce) {
    VornaButton* a = button_at(0, 0);
    VornaButton* b = button_at(2, 19);
    VornaButton* twice = button_at(1, 5);
    watch(a);
    watch(b);
    watch(twice);
    {
        VornaSection section(3, 20, true);
        section.AddButton(a, 0, 0);
        section.AddButton(b, 2, 19);
        section.AddButton(twice, 1, 5);
        // The same button sits in two slots, so a destructor that deleted slot by slot would free
        // it twice.
        section.AddButton(twice, 1, 6);
        EXPECT_TRUE(section.HoldsButton(twice));
        EXPECT_EQ(frees_of(a) + frees_of(b) + frees_of(twice), 0);
        // Drops the draws made by AddButton; the last check then shows that destruction calls
        // nothing on the buttons.
        button_calls().clear();
    }
    EXPECT_EQ(frees_of(a), 1);
    EXPECT_EQ(frees_of(b), 1);
    EXPECT_EQ(frees_of(twice), 1);
    EXPECT_TRUE(button_calls().empty());
}

TEST_F(SectionButtons, HoldsButtonKnowsItsSlots) {
    VornaSection section(3, 20, false);
    VornaButton* inside = button_at(1, 1);
    VornaButton* other = button_at(0, 0);
    section.AddButton(inside, 1, 1);
    EXPECT_TRUE(section.HoldsButton(inside));
    EXPECT_FALSE(section.HoldsButton(other));
    // Null is not held, although most slots of this section are empty.
    EXPECT_FALSE(section.HoldsButton(nullptr));
    EXPECT_FALSE(section.isSelectable());
    EXPECT_TRUE(VornaSection(1, 1, true).isSelectable());
    // This button was never given to the section, so the test has to delete it.
    delete other;
}

} // namespace
