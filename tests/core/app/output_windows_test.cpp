// The output windows: filled once, stale after an import until Refresh, the Bin line count, the
// placement, the font command and the language switch.
#include "app/output_windows.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "base/drawing_state.h"
#include "base/settings.h"
#include "core/app/app_env.h"
#include "generate/binformat.h"

namespace pv {
namespace {

const char* kLine =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -5.00, 0.00\r\n[LINE]\r\n"
    " Final 5.00, 0.00\r\n";
const char* kCircle =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 0.00, 2.00\r\n RADIUS 1.00\r\n"
    " CLOCKWISE 0\r\n";

class OutputWindowsTest : public test::AppEnvTest {
protected:
    void SetUp() override {
        AppEnvTest::SetUp();
        app.outputWindows().changed = [this](OutputKind k) { changes.push_back(k); };
        app.view().resize(1200, 900);
    }
    void open(const char* name, const char* text) {
        test::writeFile(config.file(name), text);
        ASSERT_TRUE(app.openOrImport(config.file(name)));
        app.run(kCmdRedraw);
    }
    const OutputWindow& win(OutputKind k) { return app.outputWindows().window(k); }

    test::FakeUi ui;
    CDezavaduvuApp app{ui};
    Workspace& ws = app.workspace();
    std::vector<OutputKind> changes;
};

TEST_F(OutputWindowsTest, FilledOnceStaleUntilRefresh) {
    open("a.pvn", kLine);
    ASSERT_TRUE(app.run(kCmdBasicWindow));
    const OutputWindow& basic = win(OutputKind::Basic);
    const OutputWindow& pic = win(OutputKind::Pic);
    EXPECT_TRUE(basic.created && basic.shown);
    EXPECT_TRUE(pic.created);
    EXPECT_FALSE(pic.shown);  // filled with it, shown only by its own command
    EXPECT_NE(basic.text.find("MOVE"), std::string::npos);
    EXPECT_FALSE(pic.text.empty());
    EXPECT_EQ(basic.textRevision, 1);
    EXPECT_EQ(pic.textRevision, 1);
    const std::string lineProgram = basic.text;

    // A second opening finds the box filled and generates nothing.
    ASSERT_TRUE(app.run(kCmdBasicWindow));
    ASSERT_TRUE(app.run(kCmdPicWindow));
    EXPECT_EQ(basic.textRevision, 1);
    EXPECT_EQ(pic.textRevision, 1);
    EXPECT_TRUE(pic.shown);

    // Another drawing: the windows keep the old program until Refresh.
    open("b.pvn", kCircle);
    ASSERT_TRUE(app.run(kCmdBasicWindow));
    EXPECT_EQ(basic.text, lineProgram);
    app.outputWindows().refreshBasicWindows();
    EXPECT_NE(basic.text, lineProgram);
    EXPECT_EQ(pic.textRevision, 2);

    // The Bin window alike, with its line count.
    ASSERT_TRUE(app.run(kCmdBinWindow));
    const OutputWindow& bin = win(OutputKind::Bin);
    EXPECT_FALSE(bin.text.empty());
    EXPECT_EQ(bin.lineCount, std::to_string(binLineCount(ws.binFormat, false)));
    const int lines = std::count(bin.text.begin(), bin.text.end(), '\n');
    EXPECT_GT(lines, 0);
    ASSERT_TRUE(app.run(kCmdBinWindow));
    EXPECT_EQ(bin.textRevision, 1);
    app.outputWindows().refreshBinWindow();
    EXPECT_EQ(bin.textRevision, 2);
}

TEST_F(OutputWindowsTest, BasicCaptionTellsTheProgramsRunTimeInTheLanguageInForce) {
    ASSERT_TRUE(app.run(kCmdEnglish));
    ASSERT_TRUE(app.run(kCmdBasicWindow));  // no drawing, no program: the plain title
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Basic), "Basic Code");

    // From (0, 0) to (-5, 0), then to (5, 0), at 10 units per second reached at once.
    open("a.pvn", kLine);
    Settings& s = ws.settings;
    s.speedText = "10";
    s.accelText = s.decelText = "0";
    app.outputWindows().refreshBasicWindows();
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Basic),
              "Basic Code \u2014 job time 1.5 s");
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Bin), "Bin Data");
    changes.clear();
    ASSERT_TRUE(app.run(kCmdChinese));
    EXPECT_EQ(changes.size(), 2u);  // the Basic and graphic data windows take their captions
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Basic),
              "Basic代码 \u2014 加工时间 1.5 秒");

    // The caption belongs to the program in the box: a new speed counts from the next Refresh.
    s.speedText = "0";
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Basic),
              "Basic代码 \u2014 加工时间 1.5 秒");
    app.outputWindows().refreshBasicWindows();
    EXPECT_EQ(app.outputWindows().caption(OutputKind::Basic),
              "Basic代码 \u2014 加工时间未知");
}

TEST_F(OutputWindowsTest, NoDrawingLeavesTheBoxesEmpty) {
    ASSERT_TRUE(app.run(kCmdBasicWindow));
    ASSERT_TRUE(app.run(kCmdBinWindow));
    EXPECT_TRUE(win(OutputKind::Basic).text.empty());
    EXPECT_TRUE(win(OutputKind::Pic).text.empty());
    EXPECT_TRUE(win(OutputKind::Bin).text.empty());
    EXPECT_EQ(win(OutputKind::Bin).lineCount, std::to_string(ws.binFormat.binRecordCount));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OutputWindowsTest, LineCountAddsTheFileRecordsTheFormatPlaces) {
    struct Case {
        const char *len, *move, *speed;
        int extra;
    };
    const Case cases[] = {
        {"100", "3", "4", 2},   // all set
        {"-1", "3", "4", 0},    // no file length: the places alone do not count
        {"-1", "-1", "-1", 0},  // nothing placed
        {"100", "-1", "4", 2},  // a place below the length counts by the second rule
        {"-1", "-2", "3", 1},   // no length: a place below it still counts
    };
    BinFormatState& f = ws.binFormat;
    f.binRecordCount = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.len) + " " + c.move + " " + c.speed);
        f[BinKey::m_FileLen] = c.len;
        f[BinKey::m_FileMoveLoc] = c.move;
        f[BinKey::m_FileSpeedLoc] = c.speed;
        EXPECT_EQ(binLineCount(f, false), 7 + c.extra);
        EXPECT_EQ(binLineCount(f, true), 7);
    }
}

TEST_F(OutputWindowsTest, PlacedBesideEachOtherEachTimeTheirCommandRuns) {
    EXPECT_EQ(OutputWindows::placement(OutputKind::Basic, {1200, 900}),
              (WindowRect{400, 225, 300, 600}));
    EXPECT_EQ(OutputWindows::placement(OutputKind::Bin, {1200, 900}),
              (WindowRect{475, 225, 300, 600}));
    EXPECT_EQ(OutputWindows::placement(OutputKind::Pic, {1001, 701}),
              (WindowRect{483, 175, 250, 466}));

    ASSERT_TRUE(app.run(kCmdBinWindow));
    const OutputWindow& bin = win(OutputKind::Bin);
    EXPECT_EQ(bin.place, (WindowRect{475, 225, 300, 600}));
    EXPECT_EQ(bin.placeRevision, 1);
    app.outputWindows().closedByUser(OutputKind::Bin);
    EXPECT_FALSE(bin.shown);
    EXPECT_TRUE(bin.created);
    app.view().resize(800, 600);
    ASSERT_TRUE(app.run(kCmdBinWindow));
    EXPECT_TRUE(bin.shown);
    EXPECT_EQ(bin.place, (WindowRect{341, 150, 200, 400}));
    EXPECT_EQ(bin.placeRevision, 2);

    // The download places them itself, and hides them afterwards.
    app.outputWindows().show(OutputKind::Basic, {50, 150, 200, 400});
    EXPECT_EQ(win(OutputKind::Basic).place, (WindowRect{50, 150, 200, 400}));
    EXPECT_TRUE(win(OutputKind::Basic).shown);
    EXPECT_TRUE(win(OutputKind::Basic).text.empty());
    app.outputWindows().hide(OutputKind::Basic);
    EXPECT_FALSE(win(OutputKind::Basic).shown);
}

TEST_F(OutputWindowsTest, FontCommandAndLanguageSwitchReachEveryWindowThatExists) {
    // Cancel: nothing changes, no window is made.
    ASSERT_TRUE(app.run(kCmdFont));
    ASSERT_EQ(ui.fontDialogs.size(), 1u);
    EXPECT_EQ(ui.fontDialogs[0].family, "宋体");
    EXPECT_EQ(ui.fontDialogs[0].pointSize, 0);
    EXPECT_FALSE(app.outputWindows().editFont());
    EXPECT_TRUE(changes.empty());

    // The language switch leaves windows that do not exist alone.
    ASSERT_TRUE(app.run(kCmdEnglish));
    EXPECT_TRUE(changes.empty());

    ui.fonts.push_back([](FontChoice& f) {
        f.family = "DejaVu Sans Mono";
        f.pointSize = 11;
        f.bold = true;
        return true;
    });
    ASSERT_TRUE(app.run(kCmdFont));
    ASSERT_TRUE(app.outputWindows().editFont());
    EXPECT_EQ(app.outputWindows().editFont()->family, "DejaVu Sans Mono");
    for (OutputKind k : {OutputKind::Basic, OutputKind::Bin, OutputKind::Pic}) {
        EXPECT_TRUE(win(k).created);
        EXPECT_FALSE(win(k).shown);
    }
    EXPECT_EQ(ui.fontDialogs[1].family, "宋体");  // every time it starts on the same font

    changes.clear();
    ASSERT_TRUE(app.run(kCmdChinese));
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(OutputWindows::title(ws.texts, OutputKind::Bin),
              lookupText(ws.texts, "IDD_BIN_DIALOG_TITLE"));
    EXPECT_EQ(OutputWindows::text(ws.texts, OutputKind::Bin, OutputWindows::kLinesLabel),
              lookupText(ws.texts, "IDD_BIN_DIALOG_1010"));
}

}  // namespace
}  // namespace pv
