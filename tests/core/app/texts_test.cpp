#include "app/texts.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "app_env.h"
#include "platform/files.h"

namespace pv {
namespace {

using test::FakeUi;
using test::TempDir;
using test::writeFile;

std::string languageFileText(int table, const std::string& strings) {
    return "[Setting]\nLanguage=" + std::to_string(table) + "\n[String]\n" + strings;
}

class TextsTest : public test::AppEnvTest {
protected:
    void SetUp() override {
        AppEnvTest::SetUp();
        settings().appDir = app.path();
        textState().langDir = installed.path();
    }
    TempDir app, installed;
};

TEST_F(TextsTest, FirstListedFileDeclaringTheTableWins) {
    writeFile(app.file("one.ini"), languageFileText(1, "K=one\n"));
    writeFile(app.file("two.ini"), languageFileText(1, "K=two\n"));
    writeFile(app.file("zero.ini"), languageFileText(0, "K=zero\n"));
    std::string first;
    for (const std::string& name : listFiles(app.path(), "*.ini")) {
        if (name != "zero.ini") {
            first = name;
            break;
        }
    }
    ASSERT_TRUE(chooseLanguageFile(1));
    EXPECT_EQ(textState().languageFile, app.file(first));
    EXPECT_EQ(lookupText("K"), first == "one.ini" ? "one" : "two");
    ASSERT_TRUE(chooseLanguageFile(0));
    EXPECT_EQ(lookupText("k"), "zero");
}

TEST_F(TextsTest, FilesElsewhereOrForOtherTablesAreNotFound) {
    ASSERT_TRUE(makeDirectories(app.file("sub")));
    writeFile(app.file("sub/zh.ini"), languageFileText(0, "K=sub\n"));
    writeFile(app.file("en.ini"), languageFileText(1, "K=en\n"));
    writeFile(app.file("nolang.ini"), "[String]\nK=none\n");  // no table: -1
    writeFile(app.file("zh.txt"), languageFileText(0, "K=txt\n"));
    ASSERT_TRUE(chooseLanguageFile(1));
    EXPECT_FALSE(chooseLanguageFile(0));
    EXPECT_EQ(textState().languageFile, "");
    EXPECT_EQ(lookupText("K"), "Not found");
}

TEST_F(TextsTest, InstalledFolderOnlyWhenAppDirHasNoneForTheTable) {
    writeFile(app.file("en.ini"), languageFileText(1, "K=app en\n"));
    writeFile(installed.file("en.ini"), languageFileText(1, "K=installed en\n"));
    writeFile(installed.file("zh_CN.ini"), languageFileText(0, "K=installed zh\n"));
    ASSERT_TRUE(chooseLanguageFile(1));
    EXPECT_EQ(lookupText("K"), "app en");
    ASSERT_TRUE(chooseLanguageFile(0));
    EXPECT_EQ(lookupText("K"), "installed zh");
}

TEST_F(TextsTest, LookupRules) {
    std::string longText(1030, 'x');
    writeFile(
        app.file("en.ini"),
        languageFileText(1,
                         "IDD_MENU_57600=&New\nIDD_SET_DIALOG_TITLE=Parameters\n"
                         "IDD_SET_DIALOG_1032=Precision:\nIDD_STRING_57600=New drawing\n"
                         "long=" +
                             longText + "\nIDD_TOOLTIP_1=" + std::string(100, 't') +
                             "\nIDD_TOOLTIP_2=" + std::string(40, 'a') + std::string(30, 'b') +
                             "中文中文中文中文中文中文\n"
                             "[Other]\nIDD_OTHER=elsewhere\n"));
    ASSERT_TRUE(chooseLanguageFile(1));
    EXPECT_EQ(lookupText("idd_menu_57600"), "&New");
    EXPECT_EQ(lookupText("IDD_MENU_%d", 57600), "&New");
    EXPECT_EQ(lookupText("IDD_MENU_%d", 57601), "Not found");
    EXPECT_EQ(lookupText("IDD_OTHER"), "Not found");  // only section "String" counts
    EXPECT_EQ(lookupText("long"), std::string(1023, 'x'));
    EXPECT_EQ(dialogTitle("SET"), "Parameters");
    EXPECT_EQ(dialogText("SET", 1032), "Precision:");
    EXPECT_EQ(commandPrompt(57600), "New drawing");
    EXPECT_EQ(commandPrompt(0), "");
    EXPECT_EQ(toolTipText(1), std::string(79, 't'));
    EXPECT_EQ(toolTipText(2), std::string(40, 'a') + std::string(30, 'b') + "中文中文中文中文中");
    EXPECT_EQ(toolTipText(0), "");
    EXPECT_EQ(toolTipText(3), "Not found");
}

TEST_F(TextsTest, GbkLanguageFileIsReadAsGbk) {
    // "就绪" and "中文" in GBK; the file is not valid UTF-8.
    writeFile(app.file("old.ini"),
              languageFileText(0, "READY=\xBE\xCD\xD0\xF7\nMENU=\xD6\xD0\xCE\xC4(&C)\n"));
    ASSERT_TRUE(chooseLanguageFile(0));
    EXPECT_EQ(lookupText("READY"), "就绪");
    EXPECT_EQ(lookupText("MENU"), "中文(&C)");
}

TEST_F(TextsTest, EditedLanguageFileIsReadAgain) {
    writeFile(app.file("en.ini"), languageFileText(1, "K=old\n"));
    ASSERT_TRUE(chooseLanguageFile(1));
    EXPECT_EQ(lookupText("K"), "old");
    writeFile(app.file("en.ini"), languageFileText(1, "K=newer\n"));
    EXPECT_EQ(lookupText("K"), "newer");
}

TEST_F(TextsTest, LanguageCommandSwitchesTextsAndStatus) {
    writeFile(app.file("en.ini"),
              languageFileText(1,
                               "IDD_MAINMENU_0=&File\nIDD_MENU_57600=&New\n"
                               "IDD_CON_601=Not connected\nIDD_BIN_DIALOG_TITLE=Bin Data\n"
                               "IDD_BIN_DIALOG_1010=Lines:\n"));
    FakeUi ui;
    LanguageChange c = runLanguageCommand(false, ui, kLinkNotConnected);
    EXPECT_FALSE(settings().chinese);
    EXPECT_TRUE(c.fileFound);
    EXPECT_EQ(c.checkedCommand, kEnglishCommand);
    EXPECT_EQ(ui.status[0], "Ready");
    EXPECT_EQ(ui.status[1], "Not connected");
    ASSERT_EQ(c.menus.titles.size(), static_cast<std::size_t>(kMenuCount));
    EXPECT_EQ(c.menus.titles[0], "&File");
    EXPECT_EQ(c.menus.titles[1], "Not found");
    EXPECT_EQ(c.menus.items[0][0], "&New");
    EXPECT_EQ(c.binTitle, "Bin Data");
    EXPECT_EQ(c.binLinesLabel, "Lines:");

    // Chinese has no file here; while linked, pane 1 keeps the link's own text.
    ui.status[1] = "Connected to 127.0.0.1";
    c = runLanguageCommand(true, ui, 0);
    EXPECT_TRUE(settings().chinese);
    EXPECT_FALSE(c.fileFound);
    EXPECT_EQ(c.checkedCommand, kChineseCommand);
    EXPECT_EQ(ui.status[0], "就绪");
    EXPECT_EQ(ui.status[1], "Connected to 127.0.0.1");
    EXPECT_EQ(c.menus.titles[0], "Not found");
}

TEST_F(TextsTest, MenuTextsKeepSeparatorsInPlace) {
    MenuTexts m = menuTexts();
    std::size_t total = 0;
    for (int p = 0; p < kMenuCount; ++p) total += m.items[static_cast<std::size_t>(p)].size();
    ASSERT_EQ(total, menuItems().size());
    std::vector<std::size_t> next(kMenuCount, 0);
    for (const MenuItem& item : menuItems()) {
        const std::string& text = m.items[static_cast<std::size_t>(item.position)]
                                         [next[static_cast<std::size_t>(item.position)]++];
        EXPECT_EQ(text.empty(), item.command == 0) << item.command;
    }
}

}  // namespace
}  // namespace pv
