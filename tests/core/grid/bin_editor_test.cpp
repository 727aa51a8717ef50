// The Bin format editor on the grid: a new format typed into the form and saved, the file it
// leaves, refused values that save nothing, and the presets left alone.
#include <gtest/gtest.h>

#include <string>

#include "core/generate/bin_drawing.h"
#include "generate/binformat.h"
#include "grid/bin_grid.h"

namespace pv::test {
namespace {

using grid::GridModel;
using grid::Key;
using grid::KeyPress;

// Types a text into the value of a row as a user does: focus, type, Enter.
void type(GridModel& g, int row, const std::string& text) {
    // Column 1 holds the values, and column 0 holds the row labels, as the check of row 25, column
    // 0 below shows.
    g.setFocusCell({row, 1});
    // F2 opens an edit session on the focused cell, and endEdit then hands that session the
    // finished text with the Enter key that commits it, as a user's typing would.
    g.keyPress({Key::F2, {}, false, false});
    g.endEdit(text, {Key::Enter, {}, false, false});
}

class BinEditorTest : public ::testing::Test {
protected:
    // Before each test the workspace's Bin state is reset onto this test's own temporary folder,
    // so fillList writes the preset files anew every time.
    void SetUp() override { resetBinState(ws, dir.path()); }
    // Format files are BinFormat/<name>.ini under the temporary folder, so path("Mine") is the
    // file the new format is saved to.
    std::string path(const std::string& name) { return dir.file("BinFormat/" + name + ".ini"); }

    TempDir dir;
    Workspace ws;
    // Declared after ws, because members are built in declaration order and the fake UI is
    // constructed from the workspace.
    FakeUi ui{ws};
};

// The file of a new format ("Mine", made in English) after the edit below.
const char* const kMineFile =
    "[Mine]\r\nChangeArray=true\r\nm_FileLen=10\r\nm_FileSign=0\r\nm_FileArrayLen=-1\r\n"
    "m_FileMove=Relative motion\r\nm_FileAbsName=G90\r\nm_FileAbsASC=35\r\n"
    "m_FileMoveName=G91\r\nm_FileMoveASC=36\r\nm_FileSpeedName=M50\r\nm_FileSpeedASC=88\r\n"
    "m_FileSSpeed=Default\r\nm_FileESpeed=Default\r\nm_FileTime=Default\r\n"
    "m_FileSignLoc=-1\r\nm_FileLenLoc=-1\r\nm_FileNameLoc=-1\r\nm_FileMoveLoc=-1\r\n"
    "m_FileSpeedLoc=-1\r\nm_FileSSpeedLoc=-1\r\nm_FileESpeedLoc=-1\r\nm_FileTimeLoc=-1\r\n"
    "m_LineName=G01\r\nm_LineASC=31\r\nm_LineLen=6\r\nm_LineNameLoc=-1\r\nm_LineSignLoc=-1\r\n"
    "m_LineXLoc=1\r\nm_LineYLoc=2\r\nm_LineNoLoc=-1\r\nm_LineMoveLoc=-1\r\n"
    "m_LineSSpeedLoc=-1\r\nm_LineESpddeLoc=-1\r\nm_LineTimeLoc=-1\r\nm_CircCWName=G02\r\n"
    "m_CircCWASC=32\r\nm_CircCCWName=G03\r\nm_CircCCWASC=33\r\nm_CircCenName=G05\r\n"
    "m_CircCenASC=65\r\nm_CircEndName=G06\r\nm_CircEndASC=66\r\nm_CircLen=0\r\n"
    "m_CircNameLoc=-1\r\nm_CircSignLoc=-1\r\nm_CircEXLoc=-1\r\nm_CircEYLoc=-1\r\n"
    "m_CircMoveLoc=-1\r\nm_CircOXLoc=-1\r\nm_CircOYLoc=-1\r\nm_CircRLoc=-1\r\n"
    "m_CircNoLoc=-1\r\nm_CircMoveTypeLoc=-1\r\nm_CircSSpeedLoc=-1\r\nm_CircESpeedLoc=-1\r\n"
    "m_CircTimeLoc=-1\r\nm_OpenName=M80\r\nm_OpenASC=42\r\nm_CloseName=M81\r\n"
    "m_CloseASC=43\r\nm_IOChoose=1,3\r\nm_OCLen=0\r\nm_OCNameLoc=-1\r\nm_OCNumLoc=-1\r\n"
    "m_OpenLoc=-1\r\nm_OCNoLoc=-1\r\n";

TEST_F(BinEditorTest, NewFormatEditedThroughTheGridIsSavedInTheFileLayout) {
    CSetBinDlg list(ws);
    list.fillList();  // a fresh folder: both presets written
    // Both presets are read before the edit so the end of the test can show that adding a format
    // left them byte for byte the same.
    const std::string orbel = readFile(path(kOrbelFormat));
    const std::string fourAxis = readFile(path(kFourAxisFormat));

    // The fake UI answers dialogs in queue order: the name dialog gets "Mine" first, then the edit
    // dialog below runs; dialogNames later confirms that order.
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CBinNameDlg&>(m).name = "Mine";
        return true;
    });
    ui.dialogs.push_back([](DialogModel& m) {
        auto& e = static_cast<CBinDlgEdit&>(m);
        GridModel g;
        grid::fillBinGrid(e, g, false);
        EXPECT_EQ(g.text(25, 0), "Length/Number of the array");
        EXPECT_EQ(g.text(4, 1), "Absolute motion");
        // Rows 1, 25, 28 and 29 become 10, 6, 1 and 2, which kMineFile shows as m_FileLen=10,
        // m_LineLen=6, m_LineXLoc=1 and m_LineYLoc=2.
        type(g, 1, "10");
        type(g, 25, "6");
        type(g, 28, "1");
        type(g, 29, "2");
        // The movement row takes the combo's text itself, saved as m_FileMove=Relative motion; the
        // outputs row takes the check list's shown form "1, 3", saved as m_IOChoose=1,3.
        type(g, grid::kBinMoveRow, "Relative motion");
        type(g, grid::kBinOutputsRow, "1, 3");  // as the check list shows it
        // Labels and section rows cannot be edited.
        g.setFocusCell({22, 1});
        // A plain character typed on row 22 must leave no edit open.
        g.keyPress({Key::Char, "9", false, false});
        EXPECT_FALSE(g.editing());
        // The typed texts reach the edit model through this read-back from the grid, and the saved
        // file is then compared with kMineFile.
        grid::readBinGrid(g, e);
        e.setMultiArray(true);
        return true;
    });
    list.addNew(ui);
    EXPECT_EQ(ui.dialogNames, (std::vector<std::string>{"BINNAME", "BINEDIT"}));
    // No message and unchanged presets: adding a format writes only its own file.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(readFile(path("Mine")), kMineFile);
    EXPECT_EQ(readFile(path(kOrbelFormat)), orbel);
    EXPECT_EQ(readFile(path(kFourAxisFormat)), fourAxis);
}

TEST_F(BinEditorTest, ARowThatIsNoNumberIsRefusedAndNothingIsSaved) {
    CSetBinDlg list(ws);
    list.fillList();
    const std::string before = readFile(path(kOrbelFormat));
    struct Case {
        int row;
        const char* text;
        const char* named;  // part of the message
    };
    // Each bad text must produce a refusal that names its row: letters, an empty length, two
    // numbers, a fraction, a range with no end, and a ten-digit number.
    const Case cases[] = {
        {1, "abc", "File header Settings / Length"},
        {25, "", "Line interpolation Settings / Length/Number of the array"},
        {24, "3 1", "Function code"},
        {47, "1.5", "End of the X"},
        {16, "2-", "The file name"},
        {66, "9999999999", "Output number selection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case so the size check counts only this case's refusal.
        ui.refusals.clear();
        ui.dialogs.push_back([&](DialogModel& m) {
            auto& e = static_cast<CBinDlgEdit&>(m);
            // Row 2 gets a good value, and the preset file still matching its earlier copy shows
            // that a single bad row drops the whole edit.
            e.setCell(2, "4711");  // a good edit that must not be saved with the bad one
            e.setCell(c.row, c.text);
            return true;
        });
        list.edit(ui);
        ASSERT_EQ(ui.refusals.size(), 1u);
        EXPECT_NE(ui.refusals[0].find(c.named), std::string::npos) << ui.refusals[0];
        EXPECT_EQ(readFile(path(kOrbelFormat)), before);
    }
    // Good values of the same rows pass.
    CBinDlgEdit e(orbelPreset(ws));
    // The same rows accept -1, 0 and a range such as 2-29, for which check returns an empty
    // string.
    for (auto [row, text] : {std::pair{1, "-1"}, {16, "-1"}, {16, "2-29"}, {24, "0"}}) {
        e.setCell(row, text);
        EXPECT_EQ(e.check(ui), "") << text;
    }
    // These rows hold text, so numberRow is false for them and they are never checked as numbers.
    EXPECT_FALSE(CBinDlgEdit::numberRow(4));   // movement way
    EXPECT_FALSE(CBinDlgEdit::numberRow(23));  // instruction name
    EXPECT_FALSE(CBinDlgEdit::numberRow(63));  // outputs
}

TEST_F(BinEditorTest, TheOutputsRowIsStoredAsAPlainCommaList) {
    CBinDlgEdit e(newFormatValues(false));
    // Spaces and empty items are dropped, so " 1, 3 ,, 15" is stored as "1,3,15".
    e.setCell(grid::kBinOutputsRow, " 1, 3 ,, 15");
    EXPECT_EQ(e.values[BinKey::m_IOChoose], "1,3,15");
    GridModel g;
    grid::fillBinGrid(e, g, false);
    // The outputs row is shown as a check combo, and its text marks option 3 as checked.
    EXPECT_EQ(g.cell(grid::kBinOutputsRow, 1).kind, grid::CellKind::CheckCombo);
    EXPECT_EQ(grid::checkComboChecked(g.cell(grid::kBinOutputsRow, 1).options,
                                      g.text(grid::kBinOutputsRow, 1))[3],
              true);
    // Two sample widths pin down the value column's width function: 500 gives 220 and 200 gives
    // 100.
    EXPECT_EQ(grid::binGridColumnWidth(500), 220);
    EXPECT_EQ(grid::binGridColumnWidth(200), 100);
}

}  // namespace
}  // namespace pv::test
