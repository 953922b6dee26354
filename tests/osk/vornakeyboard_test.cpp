// The keyboard: section stepping, touches and the built-in modifier section.
#include "settings.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

// Drives the global keyboard against a software screen and checks both its selection state and the
// pixels it paints. The fixture floods the screen with one marker colour, then builds a keyboard
// whose slot 0 holds the modifier labels and indicators. Tests fill further slots with sections
// whose buttons send their own slot, row and column, so one returned string tells which button a
// step or touch reached. Pixel checks on the same cells then show whether the highlight moved
// along with the value. The picture tests at the end reuse this fixture and add a background file
// on disk.
const Uint16 untouched = 0x1234;
const Uint16 paper = 0x001F; // unselected test button
const Uint16 ink = 0xF800;   // selected test button
// Screen column of grid column 0 and text columns covered by slots 1-4.
const int first_col[5] = {0, 5, 11, 21, 31};
// Both ends are inclusive. Columns 4, 10 and 20 lie between slots and hold no button. Slot 1
// therefore shows five cells (5 to 9), while slot 4 shows all twenty grid columns, because 31 + 19
// = 50 still fits below 52.
const int last_col[5] = {3, 9, 19, 30, 52};

// For example val(4, 1, 2) gives "4:1,2". The shifted and control values put "S" or "C" in front
// of the same text.
std::string val(int slot, int row, int col) {
    return std::to_string(slot) + ":" + std::to_string(row) + "," + std::to_string(col);
}

// A selectable section with a button in every slot of the 3 x 20 grid. The
// button at (r, c) sends "slot:r,c"; those that fit the slot's columns show
// as one solid cell at text row 21 + r.
VornaSection* full_section(int slot, bool selectable = true) {
    VornaSection* section = new VornaSection(3, 20, selectable);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 20; ++c) {
            int col = first_col[slot] + c;
            // A button past the slot's edge still exists and still has a value, so a wrong grid
            // column shows up in Get_Val. Its empty label keeps it from painting over a neighbour:
            // grid column 6 of slot 1 would fall on screen column 11, the first of slot 2.
            std::string label = col <= last_col[slot] ? " " : "";
            std::string v = val(slot, r, c);
            VornaKey* key = new VornaKey(v, label, "S" + v, label, "C" + v, label);
            section->AddButton(new VornaButton(screen_surface, 21 + r, col, key, paper, ink), r, c);
        }
    }
    return section;
}

// A text cell is 6 x 10 pixels, so row 21 starts at y = 210 and rows 21 to 23 fill the last 30
// lines of the 240-line screen.
bool cell_is(int row, int col, Uint16 colour) {
    return rect_is(screen_surface, col * 6, row * 10, 6, 10, colour);
}

// The 6x10 cell at (row, col) of the screen against a glyph of the table.
bool cell_shows(int row, int col, unsigned char ch, Uint16 fg, Uint16 bg) {
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x) {
            // The table holds ten bytes per character, one per pixel row, with the leftmost pixel
            // in bit 7. For 'S' (83) the rows are bytes 830 to 839, and the six columns use bits 7
            // down to 2.
            bool set = (font_6x10[ch * 10 + y] >> (7 - x)) & 1;
            if (pixel_at(screen_surface, col * 6 + x, row * 10 + y) != (set ? fg : bg))
                return false;
        }
    return true;
}

// Each test starts with five slots, of which slot 0 alone is filled. The keyboard and the
// indicator buttons are globals, so TearDown has to leave no keyboard behind for the next test.
class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        // The flood comes before the keyboard is built, because building the modifier section
        // paints it at once. In the other order the labels would be wiped, and pixels nobody
        // painted could not be told apart.
        SDL_FillRect(screen_surface, nullptr, untouched);
        make_keyboard(5);
    }
    void TearDown() override {
        delete keyboard;
        keyboard = nullptr;
        // The path is a strdup copy made by set_path, hence free. Resetting it to null keeps the
        // next test from freeing it again and from loading a picture it did not ask for.
        free(settings.background_path);
        settings.background_path = nullptr;
        teardown_display();
    }
    // Replaces the fixture's keyboard, so tests that need another count call this before adding
    // sections. The modifier section is built afterwards because it goes into the global keyboard.
    void make_keyboard(int count) {
        delete keyboard;
        keyboard = new VornaKeyboard(count);
        build_modifier_section();
    }
    VornaSection* add_full(int slot, bool selectable = true) {
        VornaSection* section = full_section(slot, selectable);
        keyboard->AddSection(slot, section);
        return section;
    }
};

// With five slots, stepping forward from 4 wraps to 0, which is not selectable, and goes on to 1.
// Stepping back from 1 passes 0 and wraps to 4. A section entered this way starts at its button
// 0,0.
TEST_F(KeyboardTest, NextAndPrevStepOverTheModifierSection) {
    VornaSection* s[5] = {nullptr};
    for (int i = 1; i <= 4; ++i)
        s[i] = add_full(i);
    keyboard->SelectSection(4);
    ASSERT_EQ(keyboard->Current(), s[4]);
    ASSERT_EQ(keyboard->Get_Val(), val(4, 0, 0));

    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), s[1]);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));
    EXPECT_EQ(keyboard->Get_Shift_Val(), "S" + val(1, 0, 0));
    EXPECT_EQ(keyboard->Get_Ctrl_Val(), "C" + val(1, 0, 0));
    EXPECT_EQ(s[4]->Get_Val(), "") << "the section left is cleared";
    EXPECT_TRUE(cell_is(21, first_col[1], ink));
    EXPECT_TRUE(cell_is(21, first_col[4], paper));

    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), s[4]);
    EXPECT_EQ(keyboard->Get_Val(), val(4, 0, 0));
    EXPECT_TRUE(cell_is(21, first_col[1], paper));
    EXPECT_TRUE(cell_is(21, first_col[4], ink));
}

// Slots 2 and 4 are empty and slot 3 is not selectable, so the steps go 1 to 5, over 0 back to 1,
// then back to 5 and down to 1.
TEST_F(KeyboardTest, SteppingSkipsEmptyAndNotSelectableSlots) {
    make_keyboard(6);
    VornaSection* one = add_full(1);
    add_full(3, false);
    VornaSection* five = new VornaSection(1, 1, true);
    five->AddButton(new VornaButton(screen_surface, 23, 50, new VornaKey("five"), paper, ink), 0,
                    0);
    keyboard->AddSection(5, five);
    keyboard->SelectSection(1);

    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), five);
    EXPECT_EQ(keyboard->Get_Val(), "five");
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), one);
    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), five);
    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), one);
    EXPECT_TRUE(cell_is(21, first_col[3], paper)) << "nothing highlighted in slot 3";
}

// The count limits which slots stepping looks at, not which can be filled. Slot 2 holds a
// selectable section here, yet the search sees just slot 0 and stays there.
TEST_F(KeyboardTest, CountOneWithOnlyTheModifierSection) {
    make_keyboard(1);
    add_full(2);
    // No section has been selected yet: a new keyboard starts on slot 0.
    VornaSection* modifiers = keyboard->Current();
    ASSERT_NE(modifiers, nullptr);
    EXPECT_FALSE(modifiers->isSelectable());
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), modifiers);
    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), modifiers);
    EXPECT_EQ(keyboard->Get_Val(), "");
    EXPECT_TRUE(cell_is(21, first_col[2], paper)) << "slot 2 lies beyond count";
    EXPECT_TRUE(cell_is(21, 3, 0)) << "indicator left alone";
}

// Counts of 0 and -3 act like 1, so the filled slot 1 is not reached. A count of 25 acts like 10:
// from slot 9 the next step wraps over 0 to 1, and a step back returns to 9.
TEST_F(KeyboardTest, CountOutsideItsRangeIsBroughtIntoIt) {
    for (int count : {0, -3}) {
        make_keyboard(count);
        add_full(1);
        keyboard->NextSection();
        keyboard->PrevSection();
        EXPECT_EQ(keyboard->Get_Val(), "") << count;
        EXPECT_FALSE(keyboard->Current()->isSelectable()) << count;
    }
    make_keyboard(25);
    VornaSection* one = add_full(1);
    // This section has no buttons, so the checks compare section pointers instead of values.
    VornaSection* nine = new VornaSection(1, 1, true);
    keyboard->AddSection(9, nine);
    keyboard->SelectSection(9);
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), one);
    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), nine);
}

// SelectSection may go to slot 4 although the count is 3. The search then finds nothing selectable
// in slots 0 to 2 and the section stays current, but its selected button is cleared, so the value
// is empty.
TEST_F(KeyboardTest, FailedSearchKeepsTheCurrentSection) {
    make_keyboard(3);
    VornaSection* four = add_full(4);
    keyboard->SelectSection(4);
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), four);
    EXPECT_EQ(keyboard->Get_Val(), "");
    keyboard->PrevSection();
    EXPECT_EQ(keyboard->Current(), four);
}

// Both ends are inclusive. With step 1 each column has its own button: in {11, 19, 2, 0, 1} column
// 14 is grid column 3. With step 0 the whole range shares one: columns 37 to 41 all select grid
// column 2 of slot 4.
struct TouchRange {
    int from, to; // text columns
    int slot;
    int grid_col; // for column `from`; grows by one per column when step is 1
    int step;
};

// Where a touch in a keyboard row lands; -1 as grid column selects nothing.
const TouchRange touch_ranges[] = {
    {1, 3, 0, -1, 0},   {4, 4, 1, -1, 0},  {5, 9, 1, 0, 1},   {10, 10, 2, -1, 0}, {11, 19, 2, 0, 1},
    {20, 20, 3, -1, 0}, {21, 30, 3, 0, 1}, {31, 34, 4, 0, 0}, {35, 36, 4, 1, 0},  {37, 41, 4, 2, 0},
    {42, 45, 4, 3, 0},  {46, 49, 4, 4, 0}, {50, 52, 4, 5, 0},
};

TEST_F(KeyboardTest, TouchSelectsTheSectionAndButtonUnderIt) {
    VornaSection* s[5] = {keyboard->Current()};
    for (int i = 1; i <= 4; ++i)
        s[i] = add_full(i);
    int checked = 0;
    for (int row = 21; row <= 23; ++row) {
        for (const TouchRange& range : touch_ranges) {
            for (int col = range.from; col <= range.to; ++col) {
                // Each touch starts from the same state, button 0,0 of slot 1 and nothing else
                // selected. Otherwise a selection left by the previous touch could pass for the
                // result of this one.
                for (int i = 0; i <= 4; ++i)
                    keyboard->UnSelectSection(i);
                keyboard->SelectSection(1);
                ASSERT_EQ(keyboard->Get_Val(), val(1, 0, 0));
                int grid =
                    range.grid_col < 0 ? -1 : range.grid_col + range.step * (col - range.from);
                keyboard->TouchAt(col, row);
                SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col));
                EXPECT_EQ(keyboard->Current(), s[range.slot]);
                // A touch at column 38, row 22 should give "4:1,2". A gap column makes its slot
                // current without selecting a button, and slot 0 has nothing to select.
                std::string expect =
                    grid < 0 || range.slot == 0 ? "" : val(range.slot, row - 21, grid);
                EXPECT_EQ(keyboard->Get_Val(), expect);
                // The selection in slot 1 is cleared before the new one is made.
                EXPECT_EQ(s[1]->Get_Val(), range.slot == 1 ? expect : "");
                // This cell is button 0,0 of slot 1, so it stays highlighted just for a touch at
                // column 5, row 21.
                EXPECT_TRUE(cell_is(21, first_col[1], expect == val(1, 0, 0) ? ink : paper));
                ++checked;
            }
        }
    }
    // The ranges must cover columns 1 to 52 once each over three rows, 156 touches. A hole or an
    // overlap in the table would change this total.
    EXPECT_EQ(checked, 3 * 52);
}

TEST_F(KeyboardTest, TouchOutsideTheKeyboardChangesNothing) {
    VornaSection* two = add_full(2);
    add_full(1);
    keyboard->SelectSection(2);
    // Moving off button 0,0 makes a touch that wrongly reselects the section visible, since that
    // would bring the value back to 0,0.
    keyboard->Current()->MoveRight();
    // These include the nearest misses: columns 0 and 53 on either side, and rows 20 and 24 above
    // and below. Column 0 does not count as a touch, although the modifier labels are drawn there.
    const int outside[][2] = {{0, 21}, {53, 21}, {54, 22}, {-1, 23}, {7, 20},
                              {7, 24}, {12, 0},  {12, -1}, {40, 100}};
    for (const auto& at : outside) {
        keyboard->TouchAt(at[0], at[1]);
        EXPECT_EQ(keyboard->Current(), two) << at[0] << "," << at[1];
        EXPECT_EQ(keyboard->Get_Val(), val(2, 0, 1)) << at[0] << "," << at[1];
    }
}

// Column 15 belongs to slot 2, which is empty here. The touch must not clear the old selection
// before finding that out.
TEST_F(KeyboardTest, TouchOnEmptySlotChangesNothing) {
    VornaSection* one = add_full(1);
    keyboard->SelectSection(1);
    keyboard->TouchAt(15, 22);
    EXPECT_EQ(keyboard->Current(), one);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));
}

// The modifier section can become current by touch but not by stepping. Moves inside it select
// nothing, and the next step leaves it for slot 1.
TEST_F(KeyboardTest, TouchOnModifierLabelsThenNextSection) {
    VornaSection* one = add_full(1);
    keyboard->SelectSection(1);
    keyboard->TouchAt(1, 21);
    EXPECT_FALSE(keyboard->Current()->isSelectable());
    EXPECT_EQ(one->Get_Val(), "");
    keyboard->Current()->MoveDown();
    keyboard->Current()->MoveRight();
    EXPECT_EQ(keyboard->Get_Val(), "");
    EXPECT_TRUE(cell_shows(21, 0, 'S', 0, 0xFFFF)) << "nothing highlighted";
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), one);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));
}

TEST_F(KeyboardTest, SelectSectionNeedsAFilledSlot) {
    VornaSection* one = add_full(1);
    keyboard->SelectSection(1);
    // The selection is moved to 1,0 so that a refused call which still reset the section would
    // show. Slot 2 is empty; -1 and 10 lie outside slots 0 to 9.
    keyboard->Current()->MoveDown();
    for (int index : {2, -1, 10}) {
        keyboard->SelectSection(index);
        keyboard->UnSelectSection(index);
        EXPECT_EQ(keyboard->Current(), one);
        EXPECT_EQ(keyboard->Get_Val(), val(1, 1, 0));
    }
}

TEST_F(KeyboardTest, AddSectionOutsideTheSlotsIsNotStored) {
    add_full(1);
    keyboard->AddSection(10, full_section(2));
    keyboard->AddSection(-1, full_section(3));
    keyboard->SelectSection(1);
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));
}

// Storing null empties the slot but leaves it the current one. Current() then returns null, which
// callers must allow for, while the value getters return empty strings. Stepping finds no
// selectable section and changes nothing.
TEST_F(KeyboardTest, EmptiedCurrentSlotGivesNoValues) {
    add_full(1);
    keyboard->SelectSection(1);
    keyboard->AddSection(1, nullptr);
    EXPECT_EQ(keyboard->Current(), nullptr);
    EXPECT_EQ(keyboard->Get_Val(), "");
    EXPECT_EQ(keyboard->Get_Shift_Val(), "");
    EXPECT_EQ(keyboard->Get_Ctrl_Val(), "");
    keyboard->NextSection();
    EXPECT_EQ(keyboard->Current(), nullptr);
}

TEST_F(KeyboardTest, ModifierSectionLayout) {
    const char* labels[3] = {"SHF", "CTR", "ALT"};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(cell_shows(21 + i, c, labels[i][c], 0, 0xFFFF)) << labels[i];
        EXPECT_TRUE(cell_is(21 + i, 3, 0)) << "indicator starts black";
        // The section is four columns wide, three for the label and one for the indicator. That is
        // 24 pixels, which leaves 296 of 320 untouched.
        EXPECT_TRUE(rect_is(screen_surface, 24, 210, 296, 30, untouched));
    }
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 210, untouched));
    EXPECT_EQ(keyboard->Get_Val(), "");

    // The order matches the rows: shift on 21, ctrl on 22, alt on 23. Column 3 starts at pixel 18.
    VornaButton* indicators[3] = {shift_button, ctrl_button, alt_button};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(indicators[i], nullptr);
        indicators[i]->Select();
        EXPECT_TRUE(rect_is(screen_surface, 18, 210 + 10 * i, 6, 10, 0x07E0)) << i;
        indicators[i]->UnSelect();
        EXPECT_TRUE(rect_is(screen_surface, 18, 210 + 10 * i, 6, 10, 0)) << i;
    }
}

// Indicators are lit through their global pointers to show modifier state, not as the section's
// selection. Moving through the section must therefore neither put out the two lit ones nor light
// the third.
TEST_F(KeyboardTest, MovesInTheModifierSectionLeaveIndicatorsLit) {
    shift_button->Select();
    ctrl_button->Select();
    keyboard->TouchAt(2, 22);
    VornaSection* modifiers = keyboard->Current();
    modifiers->MoveDown();
    for (int i = 0; i < 6; ++i) {
        modifiers->MoveRight();
        modifiers->MoveDown();
    }
    modifiers->MoveLeft();
    modifiers->MoveUp();
    EXPECT_TRUE(cell_is(21, 3, 0x07E0));
    EXPECT_TRUE(cell_is(22, 3, 0x07E0));
    EXPECT_TRUE(cell_is(23, 3, 0));
}

// The global indicator pointers must stay usable after their section has been replaced, because
// the modifier state is still shown through them. Slot 0 is current, so the new section becomes
// the current one at once.
TEST_F(KeyboardTest, ReplacingTheModifierSectionKeepsTheIndicators) {
    VornaButton* shift = shift_button;
    VornaSection* configured = full_section(1);
    keyboard->AddSection(0, configured);
    EXPECT_EQ(keyboard->Current(), configured);
    ASSERT_EQ(shift_button, shift);
    shift_button->Select();
    alt_button->Select();
    EXPECT_TRUE(cell_is(21, 3, 0x07E0));
    EXPECT_TRUE(cell_is(23, 3, 0x07E0));
    keyboard->TouchAt(1, 21);
    // The "1" comes from full_section(1), which made the texts; the section itself sits in slot 0.
    // Unlike the built-in section this one is selectable, so a touch there selects a button.
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));

    // The configured section holds no indicator: it is simply replaced.
    VornaSection* second = full_section(2);
    keyboard->AddSection(0, second);
    EXPECT_EQ(keyboard->Current(), second);
    // The foreground colour is the one an indicator shows while selected.
    ctrl_button->Set_Fg_Color(0xFFFF);
    ctrl_button->Select();
    EXPECT_TRUE(cell_is(22, 3, 0xFFFF));

    // The globals are cleared even though no section holds the indicators any more. TearDown then
    // deletes a null pointer, which does nothing.
    delete keyboard;
    EXPECT_EQ(keyboard, nullptr);
    EXPECT_EQ(shift_button, nullptr);
    EXPECT_EQ(ctrl_button, nullptr);
    EXPECT_EQ(alt_button, nullptr);
}

// A rebuild makes new indicators, held by the new section, and points the globals at them. The lit
// state is not carried over, so shift comes back dark. The flood before it proves that the cells
// checked were painted by the rebuild.
TEST_F(KeyboardTest, RebuildingTheModifierSectionMovesTheIndicators) {
    shift_button->Select();
    SDL_FillRect(screen_surface, nullptr, untouched);
    build_modifier_section();
    ASSERT_NE(keyboard->Current(), nullptr);
    EXPECT_TRUE(keyboard->Current()->HoldsButton(shift_button));
    EXPECT_TRUE(keyboard->Current()->HoldsButton(ctrl_button));
    EXPECT_TRUE(keyboard->Current()->HoldsButton(alt_button));
    EXPECT_TRUE(cell_is(21, 3, 0)) << "the new indicator starts unselected";
    EXPECT_TRUE(cell_shows(22, 1, 'T', 0, 0xFFFF));
    EXPECT_TRUE(cell_is(22, 3, 0));
}

TEST_F(KeyboardTest, DestroyingTheKeyboardClearsTheGlobals) {
    add_full(1);
    // The key lives on the stack, so the keyboard's destruction must not delete it with its
    // button. Reading it afterwards checks that it survived.
    VornaKey key("kept", "k");
    VornaSection* section = new VornaSection(1, 1, true);
    section->AddButton(new VornaButton(screen_surface, 21, 6, &key, 0, 0xFFFF), 0, 0);
    keyboard->AddSection(2, section);
    delete keyboard;
    EXPECT_EQ(keyboard, nullptr);
    EXPECT_EQ(shift_button, nullptr);
    EXPECT_EQ(ctrl_button, nullptr);
    EXPECT_EQ(alt_button, nullptr);
    EXPECT_EQ(key.Get_Val(), "kept") << "keys outlive their buttons";
}

class ModifierBackground : public KeyboardTest {
  protected:
    // A 320x240 picture of one colour written as BMP.
    std::string write_picture(Uint16 colour) {
        SDL_Surface* picture = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        SDL_FillRect(picture, nullptr, colour);
        std::string path = dir.file("back.bmp");
        // SDL writes a picture without a palette as a 24-bit BMP. The tests use that depth to tell
        // a picture read from the file from the 16-bit one installed in memory.
        SDL_SaveBMP(picture, path.c_str());
        SDL_FreeSurface(picture);
        return path;
    }
    void set_path(const std::string& path) {
        free(settings.background_path);
        settings.background_path = strdup(path.c_str());
    }
    TempDir dir;
};

TEST_F(ModifierBackground, ReloadsThePictureAndRepaintsTheScreen) {
    set_path(write_picture(0x4208));
    // The installed picture, the file and the flooded screen have three different colours, so each
    // pixel tells where it came from.
    SDL_Surface* old = install_background(0x1111);
    ASSERT_EQ(old->format->BitsPerPixel, 16);
    SDL_FillRect(screen_surface, nullptr, untouched);
    repaint_and_build_modifier_section();

    ASSERT_NE(background_surface, nullptr);
    EXPECT_NE(background_surface->format->BitsPerPixel, 16) << "the picture read from the file";
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 210, 0x4208));
    // Columns 0 to 3 of the bottom rows are left out, because the modifier section is drawn on top
    // after the repaint.
    EXPECT_TRUE(rect_is(screen_surface, 24, 210, 296, 30, 0x4208));
    EXPECT_TRUE(cell_shows(21, 0, 'S', 0, 0xFFFF));
    EXPECT_TRUE(cell_shows(23, 2, 'T', 0, 0xFFFF));
    EXPECT_TRUE(cell_is(22, 3, 0));
}

// The repaint covers the whole screen and draws just the modifier section again. Sections drawn
// earlier disappear, so the others have to be drawn after this call.
TEST_F(ModifierBackground, WipesAKeyboardDrawnBefore) {
    set_path(write_picture(0x4208));
    add_full(1);
    keyboard->SelectSection(1);
    ASSERT_TRUE(cell_is(21, first_col[1], ink));
    repaint_and_build_modifier_section();
    EXPECT_TRUE(cell_is(21, first_col[1], 0x4208));
}

// When the file cannot be loaded, the old picture stays installed and is still painted, and the
// modifier section is still built.
TEST_F(ModifierBackground, FailedLoadKeepsTheOldPicture) {
    set_path(dir.file("missing.png"));
    SDL_Surface* old = install_background(0x1111);
    SDL_FillRect(screen_surface, nullptr, untouched);
    repaint_and_build_modifier_section();
    EXPECT_EQ(background_surface, old);
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 210, 0x1111));
    EXPECT_TRUE(cell_is(21, 3, 0));
}

// An installed picture is not enough: without a path the repaint is skipped, but the modifier
// section is built all the same.
TEST_F(ModifierBackground, WithoutPathTheScreenIsNotRepainted) {
    install_background(0x1111);
    SDL_FillRect(screen_surface, nullptr, untouched);
    repaint_and_build_modifier_section();
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 210, untouched));
    EXPECT_TRUE(cell_shows(21, 0, 'S', 0, 0xFFFF));
}

// With a valid path but no keyboard, not even the background is painted.
TEST_F(ModifierBackground, WithoutKeyboardNothingHappens) {
    set_path(write_picture(0x4208));
    delete keyboard;
    ASSERT_EQ(shift_button, nullptr);
    SDL_FillRect(screen_surface, nullptr, untouched);
    repaint_and_build_modifier_section();
    EXPECT_EQ(shift_button, nullptr);
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 240, untouched));
}

// A keyboard laid out in the 4x6 font: its modifier labels in that font's
// cells, and touches fall in those cells.
TEST_F(KeyboardTest, AKeyboardInTheSmallFontTakesItsCells) {
    add_full(1);
    keyboard->SelectSection(1);
    // The same pixel is below the keyboard's rows in the 6x10 cells.
    touch_to_keyboard(5 * 4 + 1, 22 * 6 + 1);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 0, 0));
    delete keyboard;
    keyboard = new VornaKeyboard(5, builtin_font_4x6);
    EXPECT_TRUE(keyboard->Get_Font() == builtin_font_4x6);
    build_modifier_section();
    VornaSection* one = add_full(1);
    keyboard->SelectSection(1);
    touch_to_keyboard(5 * 4 + 1, 22 * 6 + 1);
    EXPECT_EQ(keyboard->Current(), one);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 1, 0));
    const char* label = "SHF";
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) {
                bool set = (font_4x6[label[i] * 6 + y] >> (7 - x)) & 1;
                ASSERT_EQ(pixel_at(screen_surface, i * 4 + x, 21 * 6 + y), set ? 0 : 0xFFFF)
                    << label[i] << " at " << x << "," << y;
            }
}

// On a screen taller than the layout, the keyboard is drawn at its foot,
// keyboard_offset_y lower, and touches are taken there, not where the
// layout alone would put its rows.
TEST_F(KeyboardTest, AKeyboardLowerDownIsDrawnAndTouchedThere) {
    screen_surface = SDL_SetVideoMode(320, 300, 16, 0);
    ASSERT_NE(screen_surface, nullptr);
    SDL_FillRect(screen_surface, nullptr, untouched);
    keyboard_offset_y = 60;
    make_keyboard(5);
    VornaSection* one = add_full(1);
    keyboard->SelectSection(0);
    touch_to_keyboard(first_col[1] * 6 + 1, 22 * 10 + 1);
    EXPECT_NE(keyboard->Current(), one) << "the rows where the layout alone puts them";
    touch_to_keyboard(first_col[1] * 6 + 1, 28 * 10 + 1);
    EXPECT_EQ(keyboard->Current(), one);
    EXPECT_EQ(keyboard->Get_Val(), val(1, 1, 0));
    EXPECT_TRUE(cell_shows(27, 0, 'S', 0, 0xFFFF));
    EXPECT_TRUE(cell_shows(29, 2, 'T', 0, 0xFFFF));
    EXPECT_TRUE(rect_is(screen_surface, 0, 210, 24, 60, untouched)) << "nothing drawn above";
    keyboard_offset_y = 0;
}

} // namespace
