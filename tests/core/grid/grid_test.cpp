// The editable grid's model: edit start and end, the keyboard, focus over hidden rows, the
// parent's refusals, Delete, and the text of check-combo cells.
#include "grid/grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv::grid {
namespace {

KeyPress key(Key k, bool shift = false, bool ctrl = false) {
    return {k, {}, shift, ctrl};
}
KeyPress ch(const char* c) {
    return {Key::Char, c, false, false};
}

// A 3 x 2 grid like the Bin editor's form: read-only labels in column 0, values in column 1.
struct Form : ::testing::Test {
    void SetUp() override {
        g.setRowCount(3);
        g.setColumnCount(2);
        for (int r = 0; r < 3; ++r) {
            g.setText(r, 0, "label" + std::to_string(r));
            g.setState(r, 0, kReadOnly);
            g.setText(r, 1, std::to_string(100 * (r + 1)));
        }
    }
    GridModel g;
};

TEST_F(Form, KeySequencesLeaveTheExpectedText) {
    struct Case {
        const char* what;
        std::vector<KeyPress> keys;
        std::string text;  // of cell (0, 1) afterwards
        bool modified;
    };
    const Case cases[] = {
        {"typing replaces", {ch("7"), key(Key::Enter)}, "7", true},
        {"F2 appends", {key(Key::F2), ch("7"), key(Key::Enter)}, "1007", true},
        {"Backspace starts with the last character gone",
         {key(Key::Backspace), key(Key::Enter)},
         "10",
         true},
        {"Escape restores", {ch("7"), ch("8"), key(Key::Escape)}, "100", false},
        {"space selects all, then typing replaces", {ch(" "), ch("5"), key(Key::Enter)}, "5", true},
        {"the same text is no change", {key(Key::F2), key(Key::Enter)}, "100", false},
        {"Control+character does not start an edit", {{Key::Char, "7", false, true}}, "100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g = GridModel{};
        SetUp();
        g.setFocusCell({0, 1});
        int ends = 0;
        g.onEndEdit = [&](int, int) { return ++ends, true; };
        for (const KeyPress& k : c.keys) g.keyPress(k);
        EXPECT_FALSE(g.editing());
        EXPECT_EQ(g.text(0, 1), c.text);
        EXPECT_EQ(g.isModified(0, 1), c.modified);
        EXPECT_EQ(ends, c.modified ? 1 : 0);  // Escape sends no change
    }
}

TEST_F(Form, ReadOnlyCellsNeverOpenAnEditor) {
    g.setFocusCell({1, 0});
    for (const KeyPress& k : {ch("7"), key(Key::F2), key(Key::Backspace), key(Key::Delete)}) {
        g.keyPress(k);
        EXPECT_FALSE(g.editing());
    }
    EXPECT_FALSE(g.doubleClick({1, 0}));
    EXPECT_EQ(g.text(1, 0), "label1");
    // Nor does anything in a grid that is not editable.
    g.setEditable(false);
    EXPECT_FALSE(g.doubleClick({1, 1}));
}

TEST_F(Form, ArrowsEndAnEditUnlessItWasStartedByF2) {
    g.setFocusCell({0, 1});
    g.keyPress(ch("9"));
    g.keyPress(key(Key::Down));  // ends, moves and goes on editing the next value
    EXPECT_EQ(g.text(0, 1), "9");
    ASSERT_TRUE(g.editing());
    EXPECT_EQ(g.session().cell, (CellId{1, 1}));
    g.keyPress(key(Key::Escape));

    g.doubleClick({2, 1});
    g.keyPress(key(Key::Up));  // moves the caret: the edit goes on
    EXPECT_TRUE(g.editing());
    g.keyPress(key(Key::Up, false, true));  // Control+Up ends it
    EXPECT_EQ(g.text(2, 1), "300");
    EXPECT_EQ(g.session().cell, (CellId{1, 1}));
}

TEST_F(Form, TabWalksThroughTheCellsWhileEditing) {
    GridModel t;
    t.setRowCount(2);
    t.setColumnCount(2);
    t.setFocusCell({0, 1});
    t.keyPress(ch("4"));
    t.keyPress(key(Key::Tab));  // last column: continues in the first column of the next row
    ASSERT_TRUE(t.editing());
    EXPECT_EQ(t.session().cell, (CellId{1, 0}));
    EXPECT_EQ(t.text(0, 1), "4");
    t.keyPress(key(Key::Tab));
    EXPECT_EQ(t.session().cell, (CellId{1, 1}));
    // At the very end Tab leaves the grid for the next control.
    EXPECT_TRUE(t.endEdit("x", key(Key::Tab)));
    EXPECT_FALSE(t.editing());
    EXPECT_FALSE(t.keyPress(key(Key::Tab)));
    EXPECT_TRUE(t.keyPress(key(Key::Tab, true)));
    EXPECT_EQ(t.focusCell(), (CellId{1, 0}));
    t.setFocusCell({0, 0});
    EXPECT_FALSE(t.keyPress(key(Key::Tab, true)));
}

TEST(GridFocus, WalksPastHiddenRowsAndColumns) {
    GridModel g;
    g.setRowCount(6);
    g.setColumnCount(3);
    g.setRowHeight(0, 0);
    g.setRowHeight(2, 0);
    g.setRowHeight(3, 0);
    g.setColumnWidth(1, 0);
    // No focus cell: F2, typing and Delete do nothing; an arrow finds the first visible cell.
    g.setText(1, 0, "keep");
    for (const KeyPress& k : {key(Key::F2), ch("7"), key(Key::Delete), key(Key::Backspace)}) {
        g.keyPress(k);
        EXPECT_FALSE(g.editing());
        EXPECT_FALSE(g.focusCell().valid());
    }
    EXPECT_EQ(g.text(1, 0), "keep");
    g.keyPress(key(Key::Down));
    EXPECT_EQ(g.focusCell(), (CellId{1, 0}));

    struct Step {
        KeyPress k;
        CellId to;
    };
    const Step steps[] = {
        {key(Key::Down), {4, 0}},      {key(Key::Right), {4, 2}},
        {key(Key::Right), {4, 2}},     {key(Key::Up), {1, 2}},
        {key(Key::Up), {1, 2}},        {key(Key::Left), {1, 0}},
        {key(Key::Tab), {1, 2}},       {key(Key::Tab), {4, 0}},
        {key(Key::Tab, true), {1, 2}}, {key(Key::End, false, true), {5, 2}},
        {key(Key::Home), {5, 0}},      {key(Key::Home, false, true), {1, 0}},
        {key(Key::PageDown), {4, 0}},  {key(Key::PageUp), {1, 0}},
    };
    g.setPageHeight(30);
    for (const Step& s : steps) {
        g.keyPress(s.k);
        EXPECT_EQ(g.focusCell(), s.to) << "after key " << static_cast<int>(s.k.key);
    }
    // A hidden cell cannot be scrolled into view, so it is never edited.
    EXPECT_FALSE(g.startEdit({2, 0}, key(Key::F2)));
    EXPECT_FALSE(g.startEdit({1, 1}, key(Key::F2)));
}

TEST_F(Form, TheParentMayRefuseBeginAndEnd) {
    g.setFocusCell({0, 1});
    g.onBeginEdit = [](int row, int) { return row != 0; };
    g.keyPress(ch("7"));
    EXPECT_FALSE(g.editing());

    g.onEndEdit = [](int, int) { return false; };
    g.setFocusCell({1, 1});
    g.keyPress(ch("7"));
    ASSERT_TRUE(g.editing());
    g.keyPress(key(Key::Enter));
    EXPECT_EQ(g.text(1, 1), "200");  // the old text is back
    EXPECT_FALSE(g.isModified(1, 1));
}

TEST_F(Form, DeleteEmptiesTheSelectedCellsThatMayBeEdited) {
    std::vector<int> begun, ended;
    g.onBeginEdit = [&](int row, int) { return begun.push_back(row), true; };
    g.onEndEdit = [&](int row, int) { return ended.push_back(row), row != 2; };
    g.setFocusCell({0, 0});
    g.keyPress(key(Key::Down, true));  // Shift: extends the selection
    g.click({2, 1}, true, false);      // selects rows 0-2, both columns
    EXPECT_EQ(g.selectedCells().size(), 6u);
    g.keyPress(key(Key::Delete));
    EXPECT_EQ(g.text(0, 0), "label0");  // read-only
    EXPECT_EQ(g.text(0, 1), "");
    EXPECT_EQ(g.text(1, 1), "");
    EXPECT_EQ(g.text(2, 1), "300");  // refused at the end
    EXPECT_TRUE(g.isModified(0, 1));
    EXPECT_FALSE(g.isModified(2, 1));
    EXPECT_EQ(begun, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2}));
}

TEST(GridCheckCombo, TextDoesNotDependOnTheLocale) {
    std::vector<std::string> options;
    for (int i = 0; i < 16; ++i) options.push_back(std::to_string(i));
    std::vector<bool> checked(16, false);
    checked[1] = checked[3] = true;
    EXPECT_EQ(checkComboText(options, checked), "1, 3");
    EXPECT_EQ(checkComboText(options, std::vector<bool>(16, false)), "");
    // Read back by splitting at "," and trimming: the stored "0,1" and the shown "1, 3" both
    // work, and unknown items are dropped.
    for (const char* text : {"1, 3", "1,3", " 3 ,1,", "1, 3, 17"}) {
        EXPECT_EQ(checkComboChecked(options, text), checked) << text;
    }
    EXPECT_EQ(splitCommaList(" 0, 1 ,,2"), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(GridCheckCombo, ComboCellsKeepTheirTextWhenTypingStartsTheEdit) {
    GridModel g;
    g.setRowCount(1);
    g.setColumnCount(1);
    g.setCellKind(0, 0, CellKind::Combo);
    g.setText(0, 0, "Absolute motion");
    g.setFocusCell({0, 0});
    g.keyPress(ch("R"));
    ASSERT_TRUE(g.editing());
    EXPECT_EQ(g.session().kind, CellKind::Combo);
    EXPECT_EQ(g.session().text, "Absolute motion");
    g.endEdit("Relative motion", key(Key::None));
    EXPECT_EQ(g.text(0, 0), "Relative motion");
    EXPECT_TRUE(g.isModified(0, 0));
}

TEST(GridGeometry, HiddenRowsTakeNoSpace) {
    GridModel g;
    g.setRowCount(3);
    g.setColumnCount(2);
    g.setRowHeight(1, 0);
    g.setColumnWidth(0, 50);
    EXPECT_EQ(g.totalHeight(), 50);
    EXPECT_EQ(g.rowTop(2), 25);
    EXPECT_EQ(g.cellAt(60, 30), (CellId{2, 1}));
    EXPECT_FALSE(g.cellAt(500, 10).valid());
    EXPECT_FALSE(g.cellAt(10, 50).valid());
}

}  // namespace
}  // namespace pv::grid
