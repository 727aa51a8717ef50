/*
 * Tests the settings command, whose dialog is a CSet model that a queued FakeUi callback inspects
 * and edits, returning true for OK. On OK the command stores the dialog's fields in the workspace
 * settings and rebuilds the drawing text; an empty queue or a failed check stores nothing. The
 * precision text must be a finite number not below zero, and it is kept at float precision.
 */
#include "generate/settings_dialog.h"

#include <gtest/gtest.h>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "base/texts.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "support/fakes.h"

namespace pv {
namespace {

class SettingsDialog : public ::testing::Test {
protected:
    // English texts, so refusals can be compared with the English message.
    void SetUp() override { ws.settings.chinese = false; }
    Workspace ws;
    test::FakeUi ui{ws};
    CDezavaduvuDoc doc{ws};
};

TEST_F(SettingsDialog, OpensOnTheSettingsAndStoresThemOnOk) {
    ws.settings.segPrecision = 0.05;
    ws.settings.splitCircle = true;
    // The dialog opens on the current settings, the precision shown as 0.05.
    ui.dialogs.push_back([this](DialogModel& m) {
        auto& d = dynamic_cast<CSet&>(m);
        EXPECT_EQ(d.before, "MOVE_OP (0, 1, 3)");
        EXPECT_EQ(d.after, "MOVE_OP (0, 1, 0)");
        EXPECT_EQ(d.precisionText, "0.05");
        EXPECT_TRUE(d.splitCircle);
        EXPECT_EQ(d.title(ws.texts), dialogTitle(ws.texts, "SET"));
        d.baseText = "0,1";
        d.after.clear();
        d.precisionText = "0.1234567891";
        return true;
    });
    ASSERT_TRUE(settingsCommand(doc, ui));
    EXPECT_EQ(ws.settings.baseText, "0,1");
    EXPECT_EQ(ws.settings.insertBefore, "MOVE_OP (0, 1, 3)");
    EXPECT_EQ(ws.settings.insertAfter, "");
    // The precision passes through float, so the stored value is 0.1234567891f widened to double.
    EXPECT_EQ(ws.settings.segPrecision, static_cast<double>(0.1234567891f));
    // Cancel changes nothing.
    EXPECT_FALSE(settingsCommand(doc, ui));
    EXPECT_EQ(ws.settings.baseText, "0,1");
}

TEST_F(SettingsDialog, PrecisionMustBeAFiniteNumberNotBelowZero) {
    ws.settings.segPrecision = 0.02;
    // Each is refused: negative, NaN, infinite, beyond the float range, not a number, empty, or
    // with trailing text.
    for (const char* bad : {"-0.5", "nan", "inf", "-inf", "1e40", "abc", "", "0.1x"}) {
        ui.refusals.clear();
        ui.dialogs.push_back([bad](DialogModel& m) {
            dynamic_cast<CSet&>(m).precisionText = bad;
            return true;
        });
        EXPECT_FALSE(settingsCommand(doc, ui)) << bad;
        EXPECT_EQ(ui.refusals, std::vector<std::string>{"Please enter a number."}) << bad;
        EXPECT_EQ(ws.settings.segPrecision, 0.02) << bad;
    }
    ws.settings.chinese = true;
    // Built directly on the settings, so check can be asked on its own and apply writes back.
    CSet d(ws.settings);
    d.precisionText = "-1";
    EXPECT_EQ(d.check(ui), "请输入一个数字。");
    // 0 is taken and still means 0.01 to the splitting.
    d.precisionText = " 0 ";
    EXPECT_EQ(d.check(ui), "");
    d.apply();
    EXPECT_EQ(ws.settings.segPrecision, 0);
}

TEST_F(SettingsDialog, OkRebuildsTheDrawingTextWithTheNewHeader) {
    ASSERT_TRUE(
        readPvn(doc, "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Final 1.00, 0.00\r\n", ui));
    ui.dialogs.push_back([](DialogModel& m) {
        auto& d = dynamic_cast<CSet&>(m);
        d.baseText = "0,1";
        d.speedText = "100";
        d.accelText = "1000";
        d.decelText = "1000";
        return true;
    });
    ASSERT_TRUE(settingsCommand(doc, ui));
    // The rebuilt text starts with the [FILE] header, BASE before SPEED.
    EXPECT_EQ(ws.drawing.docText.rfind("[FILE]\r\n BASE 0,1\r\n SPEED 100\r\n", 0), 0u);
}

}  // namespace
}  // namespace pv
