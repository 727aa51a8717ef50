// Bin format definitions: files, presets, and the list, naming, editor and check logic.
#include <gtest/gtest.h>

#include <string>

#include "core/generate/bin_drawing.h"
#include "generate/binformat.h"
#include "platform/ini.h"

namespace pv::test {
namespace {

// Fixture that gives each test its own temporary directory and workspace. SetUp hands that
// directory to resetBinState before every test body, so a definition file written by one test is
// never seen by another.
class BinFormatTest : public ::testing::Test {
protected:
    void SetUp() override { resetBinState(ws, dir.path()); }
    // Definition files sit at BinFormat/<name>.ini under the temporary directory. The expected
    // problem messages below are built with this same helper, so they name exactly the path the
    // code reports.
    std::string path(const std::string& name) { return dir.file("BinFormat/" + name + ".ini"); }

    TempDir dir;
    Workspace ws;
    // Members initialise in declaration order, so ws already exists when FakeUi is constructed
    // with it.
    FakeUi ui{ws};
};

TEST_F(BinFormatTest, DefinitionFileRoundTripsAllKeysInOrder) {
    ws.settings.speedText = "12.5,3";
    ws.settings.accelText = "200";
    ws.binFormat.format = orbelPreset(ws);
    // Overwriting one key with a value that differs from the preset makes the round trip prove
    // that edits are saved, not just the preset.
    ws.binFormat.format[BinKey::m_IOChoose] = "0,3,5";
    ASSERT_TRUE(SaveBinFormat(ws, "mine"));
    const std::string text = readFile(path("mine"));
    // rfind(x, 0) == 0 is a starts-with test. The section header must come first, then ChangeArray
    // and m_FileLen in that order, each ended by CRLF.
    EXPECT_EQ(text.rfind("[mine]\r\nChangeArray=false\r\nm_FileLen=140\r\n", 0), 0u);
    EXPECT_NE(text.find("m_FileSSpeed=12.500\r\nm_FileESpeed=0.000\r\n"), std::string::npos);
    EXPECT_NE(text.find("m_OpenLoc=3\r\nm_OCNoLoc=19\r\n"), std::string::npos);
    BinValues saved = ws.binFormat.format;
    // Resetting before the load means the equality below can only hold if every value came back
    // from the file.
    ws.binFormat.reset();
    ASSERT_TRUE(LoadBinFormat(ws, "mine"));
    EXPECT_EQ(ws.binFormat.format, saved);

    // Missing file: every value "No Data", ChangeArray "false".
    EXPECT_FALSE(LoadBinFormat(ws, "absent"));
    EXPECT_EQ(ws.binFormat.format[BinKey::ChangeArray], "false");
    EXPECT_EQ(ws.binFormat.format[BinKey::m_OCNoLoc], "No Data");
    // A value is read with at most 259 bytes.
    writeFile(path("long"), "[long]\r\nm_LineName=" + std::string(400, 'x') + "\r\n");
    LoadBinFormat(ws, "long");
    EXPECT_EQ(ws.binFormat.format[BinKey::m_LineName].size(), 259u);
}

// A missing preset is built from the settings in force and nothing is written; any other
// definition must exist and hold its keys to serve a Bin output.
TEST_F(BinFormatTest, MissingPresetsComeFromMemoryAndUnusableFilesAreNamed) {
    ws.settings.speedText = "7,1";
    // An empty problem text means usable. Here the preset counts as usable although no file for it
    // exists.
    EXPECT_EQ(binFormatProblem(ws, kOrbelFormat), "");
    ASSERT_TRUE(LoadBinFormat(ws, kOrbelFormat));
    EXPECT_EQ(ws.binFormat.format, orbelPreset(ws));
    EXPECT_EQ(ws.binFormat.format[BinKey::m_FileSSpeed], "7.000");
    ASSERT_TRUE(LoadBinFormat(ws, kFourAxisFormat));
    EXPECT_EQ(ws.binFormat.format, fourAxisPreset(ws));
    // After both presets have been loaded, not even the BinFormat directory has been created.
    EXPECT_FALSE(fileExists(dir.file("BinFormat")));

    BinValues partial = orbelPreset(ws);
    saveBinFormatFile(ws, "full", partial);
    writeFile(path("empty"), "");
    // This file has control bytes, a section named differently from the file, and LF line endings.
    writeFile(path("garbage"), "\x01\x02[not]\nm_FileLen=3\n");
    // The full definition under another name, without one line.
    auto without = [&](const std::string& name, const std::string& line) {
        std::string text = readFile(path("full"));
        // "[full]" is exactly six characters, so replacing the first six swaps the section header
        // for the new name.
        text.replace(0, 6, "[" + name + "]");
        text.erase(text.find(line), line.size());
        writeFile(path(name), text);
    };
    without("short", "m_LineLen=20\r\n");
    // This copy lacks ChangeArray, yet the case table expects it to be usable, so that key is not
    // required.
    without("noarray", "ChangeArray=false\r\n");
    std::string text = readFile(path("full"));
    text.replace(0, 6, "[huge]");
    // 16 is the length of "m_FileTime=1.000". The replacement value 1e39 is expected to be
    // reported as out of range.
    text.replace(text.find("m_FileTime=1.000"), 16, "m_FileTime=1e39");
    writeFile(path("huge"), text);
    // The preset's file, once there, counts as any other.
    writeFile(path(kFourAxisFormat), "[x]\n");

    const struct {
        std::string name;
        std::string problem;  // empty: usable
    } cases[] = {
        {"full", ""},
        {"noarray", ""},
        {"absent", "There is no Bin format file \"" + path("absent") + "\"."},
        {"empty", "The Bin format file \"" + path("empty") +
                      "\" is unusable: it holds no section [empty] with the format's keys."},
        {"garbage", "The Bin format file \"" + path("garbage") +
                        "\" is unusable: it holds no section [garbage] with the format's keys."},
        {"short", "The Bin format file \"" + path("short") +
                      "\" is unusable: the key m_LineLen is missing."},
        {kFourAxisFormat, "The Bin format file \"" + path(kFourAxisFormat) +
                              "\" is unusable: it holds no section [四轴示教格式] with the "
                              "format's keys."},
        {"huge", "The Bin format file \"" + path("huge") +
                     "\" is unusable: the value of m_FileTime is out of range."},
        {"../../etc/x", "\"../../etc/x\" is not a Bin format name."},
        {"", "\"\" is not a Bin format name."},
    };
    // Streaming the name into the expectation labels each failing case.
    for (const auto& c : cases) EXPECT_EQ(binFormatProblem(ws, c.name), c.problem) << c.name;
}

TEST_F(BinFormatTest, PreviewTexts) {
    ws.binFormat.format = fourAxisPreset(ws);
    EXPECT_EQ(BinPreview(ws),
              "Multiple array\r\n\r\n File header size：10\r\n\r\n Length of the array：100"
              "\r\n\r\n Number of the array：6\r\n\r\n Sign：561211");
    ws.settings.chinese = true;
    ws.binFormat.format = orbelPreset(ws);
    EXPECT_EQ(
        BinPreview(ws),
        "单个数组存储\r\n\r\n 文件头大小：140\r\n\r\n 直线插补大小：20\r\n\r\n 标志位：20123");
    BinValues fresh = newFormatValues(ws.settings.chinese);
    EXPECT_EQ(fresh[BinKey::m_FileMove], "绝对运动");
    EXPECT_EQ(fresh[BinKey::m_FileTime], "默认");
}

TEST_F(BinFormatTest, ListCreatesPresetsOnceAndRecoversTheCurrentFormat) {
    CSetBinDlg list(ws);
    list.fillList();
    EXPECT_EQ(list.names, (std::vector<std::string>{kFourAxisFormat, kOrbelFormat}));
    EXPECT_EQ(ws.settings.binSet, kOrbelFormat);
    EXPECT_EQ(list.current, kOrbelFormat);
    EXPECT_EQ(list.selected, 1);
    EXPECT_TRUE(fileExists(path(kFourAxisFormat)));

    // Browsing loads the entry but leaves the current format.
    list.select(0);
    // The four-axis preset is the multiple-array one, so loading it sets ChangeArray to "true".
    EXPECT_EQ(ws.binFormat.format[BinKey::ChangeArray], "true");
    EXPECT_EQ(ws.settings.binSet, kOrbelFormat);

    // Deleting the current format clears it; the next fill recreates the Orbel preset.
    list.select(1);
    // Index 1 is the Orbel entry, which is the current format.
    list.deleteSelected();
    EXPECT_FALSE(fileExists(path(kOrbelFormat)));
    EXPECT_EQ(ws.settings.binSet, "");
    EXPECT_EQ(list.preview, "");
    // After the current format is deleted, its loaded values are emptied as well.
    EXPECT_EQ(ws.binFormat.format[BinKey::m_IOChoose], "");
    list.fillList();
    EXPECT_TRUE(fileExists(path(kOrbelFormat)));
    EXPECT_EQ(ws.settings.binSet, kOrbelFormat);

    // Deleting another format keeps the current one; deleting with no selection does nothing.
    list.select(0);
    list.deleteSelected();
    EXPECT_EQ(list.names, (std::vector<std::string>{kOrbelFormat}));
    EXPECT_EQ(list.selected, 0);
    // -1 stands for no selection.
    list.selected = -1;
    list.deleteSelected();
    EXPECT_EQ(list.names.size(), 1u);

    // "置为当前" without a selection empties the current format.
    list.makeCurrent();
    EXPECT_EQ(ws.settings.binSet, "");
    // Making nothing current loads the same "No Data" values as a missing file.
    EXPECT_EQ(ws.binFormat.format[BinKey::m_FileLen], "No Data");
}

TEST_F(BinFormatTest, NewFormatNamesAreCheckedBeforeAnythingIsWritten) {
    CSetBinDlg list(ws);
    list.fillList();
    // name(n) builds a dialog callback that puts n into the name dialog and confirms it. Callbacks
    // are queued on ui.dialogs.
    auto name = [](std::string n) {
        return [n](DialogModel& m) {
            static_cast<CBinNameDlg&>(m).name = n;
            return true;
        };
    };
    for (const char* bad : {"", "a/b", "a\\b", "x:y", "w*", "q?", "<n>", "p|q", "t\"", "\t"}) {
        SCOPED_TRACE(bad);
        ui.dialogs.push_back(name(bad));
        list.addNew(ui);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().buttons, Buttons::Ok);
        EXPECT_EQ(list.names.size(), 2u);
    }
    // The disk listing also still shows only the two presets, so a refused name writes no file.
    EXPECT_EQ(listBinFormats(ws).size(), 2u);

    // A new name: proposed as Format0, saved with the new-format values, then edited (cancelled).
    ui.messages.clear();
    ui.dialogs.push_back([](DialogModel& m) {
        EXPECT_EQ(static_cast<CBinNameDlg&>(m).name, "Format0");
        return true;
    });
    list.addNew(ui);
    EXPECT_EQ(list.names.back(), "Format0");
    EXPECT_EQ(ui.dialogNames.back(), "BINEDIT");
    LoadBinFormat(ws, "Format0");
    // The new-format values in English carry "Absolute motion", where the Chinese ones carry
    // "绝对运动".
    EXPECT_EQ(ws.binFormat.format[BinKey::m_FileMove], "Absolute motion");

    // An existing name is replaced only after a Yes.
    saveBinFormatFile(ws, kOrbelFormat, orbelPreset(ws));
    ui.dialogs.push_back(name(kOrbelFormat));
    // Answering No to the replace question leaves the saved Orbel file alone, so m_FileLen stays
    // "140".
    ui.answers.push_back(Answer::No);
    list.addNew(ui);
    EXPECT_EQ(ui.messages.back().buttons, Buttons::YesNo);
    LoadBinFormat(ws, kOrbelFormat);
    EXPECT_EQ(ws.binFormat.format[BinKey::m_FileLen], "140");
    ui.dialogs.push_back(name(kOrbelFormat));
    ui.answers.push_back(Answer::Yes);
    list.addNew(ui);
    LoadBinFormat(ws, kOrbelFormat);
    // After Yes, the file holds the new-format values, whose m_FileLen is "0".
    EXPECT_EQ(ws.binFormat.format[BinKey::m_FileLen], "0");
    EXPECT_EQ(list.names.size(), 3u);  // replaced, not listed twice
}

// Each case edits the Orbel preset (header 140, record length 20) and counts the questions asked.
// With no answers queued, checkBinFormat still returns true.
TEST_F(BinFormatTest, ChecksFindBadPositions) {
    struct Case {
        std::initializer_list<std::pair<BinKey, const char*>> changes;
        int findings;
    };
    const Case cases[] = {
        {{}, 0},                                 // end X and centre X share 2
        {{{BinKey::m_LineNoLoc, "20"}}, 1},      // position equal to the length
        {{{BinKey::m_FileSpeedLoc, "104"}}, 1},  // two header positions alike
        {{{BinKey::m_FileLen, "-1"}, {BinKey::m_FileTimeLoc, "900"}}, 0},  // header unchecked
        {{{BinKey::m_FileSign, "-1"}, {BinKey::m_FileSignLoc, "999"}}, 0},
        {{{BinKey::m_FileNameLoc, "140-150"}}, 1},  // leading digits count
        {{{BinKey::m_CircRLoc, "19"}}, 1},          // radius and number alike
        {{{BinKey::m_CircLen, "0"}, {BinKey::m_CircRLoc, "19"}}, 0},
        {{{BinKey::m_OCNoLoc, "25"}}, 1},  // outputs bounded by m_LineLen
        {{{BinKey::m_LineASC, "-1"}, {BinKey::m_LineNameLoc, "2"}}, 0},
    };
    for (const Case& c : cases) {
        BinValues v = orbelPreset(ws);
        for (const auto& ch : c.changes) v[ch.first] = ch.second;
        FakeUi q{ws};
        EXPECT_TRUE(checkBinFormat(v, q));
        EXPECT_EQ(static_cast<int>(q.messages.size()), c.findings);
        if (!q.messages.empty()) {
            EXPECT_EQ(q.messages[0].text,
                      "The format may be incorrect, continue (yes) or return to reedit (no)?");
        }
    }
    BinValues v = orbelPreset(ws);
    // Two clashes, but only one question is asked: answering No ends the check at the first one
    // and returns false.
    v[BinKey::m_LineNoLoc] = "20";
    v[BinKey::m_OCNoLoc] = "20";
    FakeUi q{ws};
    q.answers = {Answer::No};
    EXPECT_FALSE(checkBinFormat(v, q));
    EXPECT_EQ(q.messages.size(), 1u);
}

TEST_F(BinFormatTest, EditSavesOnlyAcceptedValues) {
    CSetBinDlg list(ws);
    list.fillList();  // Orbel selected
    // edit(noLoc, outputs) builds a callback that first checks row 1 shows the saved header
    // length, then fills rows 30 and 63.
    auto edit = [](const char* noLoc, const char* outputs) {
        return [=](DialogModel& m) {
            auto& e = static_cast<CBinDlgEdit&>(m);
            EXPECT_EQ(e.cell(1), "140");
            e.setCell(30, noLoc);  // row 30: record number of straight moves
            e.setCell(63, outputs);
            return true;
        };
    };
    // A finding answered No: the edit is dropped and the saved definition is edited again.
    ui.dialogs = {edit("20", "2"), edit("18", "")};
    ui.answers = {Answer::No};
    list.edit(ui);
    EXPECT_EQ(ui.dialogNames, (std::vector<std::string>{"BINEDIT", "BINEDIT"}));
    LoadBinFormat(ws, kOrbelFormat);
    EXPECT_EQ(ws.binFormat.format[BinKey::m_LineNoLoc], "18");
    EXPECT_EQ(ws.binFormat.format[BinKey::m_IOChoose], "0");  // emptied outputs become "0"

    // Cancel changes nothing.
    list.edit(ui);
    LoadBinFormat(ws, kOrbelFormat);
    EXPECT_EQ(ws.binFormat.format[BinKey::m_LineNoLoc], "18");

    // Row kinds and captions are static, so they can be checked without a dialog.
    EXPECT_EQ(CBinDlgEdit::rowKind(22), CBinDlgEdit::RowKind::Section);
    EXPECT_EQ(CBinDlgEdit::rowKind(25), CBinDlgEdit::RowKind::Setting);
    EXPECT_EQ(CBinDlgEdit::rowKind(26), CBinDlgEdit::RowKind::Position);
    EXPECT_EQ(CBinDlgEdit::caption(33, ws.settings.chinese), "High speed");
    EXPECT_EQ(CBinDlgEdit::caption(58, ws.settings.chinese), "Switch Settings");
}

TEST(BinTextValues, NumbersAsTheFormatsWriteThem) {
    // textInt reads an optional sign and leading digits, skipping leading spaces. Text with no
    // digits gives 0, and a value too large for int gives 2147483647.
    EXPECT_EQ(textInt("2-29"), 2);
    EXPECT_EQ(textInt(" -1"), -1);
    EXPECT_EQ(textInt("No Data"), 0);
    EXPECT_EQ(textInt("99999999999"), 2147483647);
    // textNumber reads a leading number ("1.5x" gives 1.5). "nan" and text with no digits give 0.
    EXPECT_EQ(textNumber("1.5x"), 1.5);
    EXPECT_EQ(textNumber("nan"), 0);
    EXPECT_EQ(textNumber("默认"), 0);
    // Without a comma there is no number before one, so the result is 0.
    EXPECT_EQ(numberBeforeComma("100"), 0);
    EXPECT_EQ(numberBeforeComma("25.5,2"), 25.5);
    // Items are read only up to the first empty one: "0,1,,3" gives {"0", "1"}.
    EXPECT_EQ(outputItems("0,1,,3"), (std::vector<std::string>{"0", "1"}));
}

}  // namespace
}  // namespace pv::test
