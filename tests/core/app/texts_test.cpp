/*
 * Tests how language files are found and read. chooseLanguageFile scans the *.ini files of the app
 * folder, then the installed folder, for one whose [Setting] Language equals the asked table, and
 * stores that path in the text tables. lookupText, and the dialog, prompt and tooltip helpers
 * built on it, read keys from that file's [String] section. runLanguageCommand and menuTexts use
 * the same lookups to build menu, dialog and status texts. Each test gets its own temporary app
 * and installed folders.
 */
#include "base/texts.h"

#include <gtest/gtest.h>

#include "app_env.h"
#include "base/settings.h"
#include "base/workspace.h"
#include "platform/files.h"

namespace pv {
namespace {

using test::FakeUi;
using test::TempDir;
using test::writeFile;

// Builds a minimal language file: the table number under [Setting] Language, then `strings` as the
// [String] lines. `strings` must bring its own line ends.
std::string languageFileText(int table, const std::string& strings) {
    return "[Setting]\nLanguage=" + std::to_string(table) + "\n[String]\n" + strings;
}

class TextsTest : public test::AppEnvTest {
protected:
    void SetUp() override {
        AppEnvTest::SetUp();
        // Points both searches at the temporary folders, so no file outside the test can answer.
        ws.settings.appDir = app.path();
        ws.texts.langDir = installed.path();
    }
    // Chooses the file of `table` for the program state's text tables.
    bool choose(int table) { return chooseLanguageFile(ws.texts, ws.settings.appDir, table); }
    std::string text(std::string_view key) const { return lookupText(ws.texts, key); }

    TempDir app, installed;
    Workspace ws;
};

TEST_F(TextsTest, FirstListedFileDeclaringTheTableWins) {
    writeFile(app.file("one.ini"), languageFileText(1, "K=one\n"));
    writeFile(app.file("two.ini"), languageFileText(1, "K=two\n"));
    writeFile(app.file("zero.ini"), languageFileText(0, "K=zero\n"));
    std::string first;
    // The listing order is not assumed. The expected winner is the first name listFiles gives that
    // is not zero.ini, which is the one chooseLanguageFile has to take.
    for (const std::string& name : listFiles(app.path(), "*.ini")) {
        if (name != "zero.ini") {
            first = name;
            break;
        }
    }
    ASSERT_TRUE(choose(1));
    EXPECT_EQ(ws.texts.languageFile, app.file(first));
    EXPECT_EQ(text("K"), first == "one.ini" ? "one" : "two");
    ASSERT_TRUE(choose(0));
    // The lowercase key still finds K because lookups ignore the case of keys; the second choose
    // switched the tables to zero.ini.
    EXPECT_EQ(text("k"), "zero");
}

TEST_F(TextsTest, FilesElsewhereOrForOtherTablesAreNotFound) {
    ASSERT_TRUE(makeDirectories(app.file("sub")));
    // Each file misses in its own way: it sits in a subfolder the search does not enter, it is
    // table 0 only in a .txt file, or it has no Language line and so counts as table -1.
    writeFile(app.file("sub/zh.ini"), languageFileText(0, "K=sub\n"));
    writeFile(app.file("en.ini"), languageFileText(1, "K=en\n"));
    writeFile(app.file("nolang.ini"), "[String]\nK=none\n");  // no table: -1
    writeFile(app.file("zh.txt"), languageFileText(0, "K=txt\n"));
    ASSERT_TRUE(choose(1));
    // The failed choose clears the file chosen before it, so lookups fall back to "Not found"
    // rather than giving the English value.
    EXPECT_FALSE(choose(0));
    EXPECT_EQ(ws.texts.languageFile, "");
    EXPECT_EQ(text("K"), "Not found");
}

TEST_F(TextsTest, InstalledFolderOnlyWhenAppDirHasNoneForTheTable) {
    writeFile(app.file("en.ini"), languageFileText(1, "K=app en\n"));
    writeFile(installed.file("en.ini"), languageFileText(1, "K=installed en\n"));
    writeFile(installed.file("zh_CN.ini"), languageFileText(0, "K=installed zh\n"));
    // Table 1 has a file in both folders, and the app folder's copy wins. Table 0 exists only in
    // the installed folder, so that file is used.
    ASSERT_TRUE(choose(1));
    EXPECT_EQ(text("K"), "app en");
    ASSERT_TRUE(choose(0));
    EXPECT_EQ(text("K"), "installed zh");
}

TEST_F(TextsTest, LookupRules) {
    // A value of 1030 characters comes back cut to 1023. Tooltips are cut to 79 characters, not
    // bytes. For example, 40 + 30 ASCII letters plus 12 CJK characters of 3 bytes each come back
    // as the 70 letters and 9 CJK characters, so no character is split.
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
    ASSERT_TRUE(choose(1));
    // Keys are built from parts: IDD_MENU_<id>, IDD_<name>_DIALOG_TITLE, IDD_<name>_DIALOG_<id>,
    // IDD_STRING_<id> for prompts and IDD_TOOLTIP_<n>. Id 0 gives an empty text, while a key
    // missing from the file gives "Not found".
    EXPECT_EQ(text("idd_menu_57600"), "&New");
    EXPECT_EQ(lookupText(ws.texts, "IDD_MENU_%d", 57600), "&New");
    EXPECT_EQ(lookupText(ws.texts, "IDD_MENU_%d", 57601), "Not found");
    EXPECT_EQ(text("IDD_OTHER"), "Not found");  // only section "String" counts
    EXPECT_EQ(text("long"), std::string(1023, 'x'));
    EXPECT_EQ(dialogTitle(ws.texts, "SET"), "Parameters");
    EXPECT_EQ(dialogText(ws.texts, "SET", 1032), "Precision:");
    EXPECT_EQ(commandPrompt(ws.texts, 57600), "New drawing");
    EXPECT_EQ(commandPrompt(ws.texts, 0), "");
    EXPECT_EQ(toolTipText(ws.texts, 1), std::string(79, 't'));
    EXPECT_EQ(toolTipText(ws.texts, 2),
              std::string(40, 'a') + std::string(30, 'b') + "中文中文中文中文中");
    EXPECT_EQ(toolTipText(ws.texts, 0), "");
    EXPECT_EQ(toolTipText(ws.texts, 3), "Not found");
}

TEST_F(TextsTest, GbkLanguageFileIsReadAsGbk) {
    // "就绪" and "中文" in GBK; the file is not valid UTF-8.
    writeFile(app.file("old.ini"),
              languageFileText(0, "READY=\xBE\xCD\xD0\xF7\nMENU=\xD6\xD0\xCE\xC4(&C)\n"));
    // Lookups return the GBK values converted to UTF-8, which is why they compare equal to the
    // UTF-8 literals.
    ASSERT_TRUE(choose(0));
    EXPECT_EQ(text("READY"), "就绪");
    EXPECT_EQ(text("MENU"), "中文(&C)");
}

TEST_F(TextsTest, EditedLanguageFileIsReadAgain) {
    writeFile(app.file("en.ini"), languageFileText(1, "K=old\n"));
    ASSERT_TRUE(choose(1));
    EXPECT_EQ(text("K"), "old");
    // No new choose follows the rewrite, yet the lookup sees the new value, so the file is read at
    // lookup time rather than held from the choose.
    writeFile(app.file("en.ini"), languageFileText(1, "K=newer\n"));
    EXPECT_EQ(text("K"), "newer");
}

TEST_F(TextsTest, LanguageCommandSwitchesTextsAndStatus) {
    writeFile(app.file("en.ini"),
              languageFileText(1,
                               "IDD_MAINMENU_0=&File\nIDD_MENU_57600=&New\n"
                               "IDD_CON_601=Not connected\nIDD_BIN_DIALOG_TITLE=Bin Data\n"
                               "IDD_BIN_DIALOG_1010=Lines:\n"));
    FakeUi ui(ws);
    // The bool asks for Chinese, and the last argument is the link state. kLinkNotConnected lets
    // pane 1 be set to its text.
    LanguageChange c = runLanguageCommand(ws.settings, ws.texts, false, ui, kLinkNotConnected);
    EXPECT_FALSE(ws.settings.chinese);
    EXPECT_TRUE(c.fileFound);
    EXPECT_EQ(c.checkedCommand, kEnglishCommand);
    EXPECT_EQ(ui.status[0], "Ready");
    EXPECT_EQ(ui.status[1], "Not connected");
    ASSERT_EQ(c.menus.titles.size(), static_cast<std::size_t>(kMenuCount));
    EXPECT_EQ(c.menus.titles[0], "&File");
    // A key missing from the file still gives an entry, "Not found", so every menu keeps its
    // place.
    EXPECT_EQ(c.menus.titles[1], "Not found");
    EXPECT_EQ(c.menus.items[0][0], "&New");
    EXPECT_EQ(c.binTitle, "Bin Data");
    EXPECT_EQ(c.binLinesLabel, "Lines:");

    // Chinese has no file here; while linked, pane 1 keeps the link's own text.
    ui.status[1] = "Connected to 127.0.0.1";
    // Link state 0 leaves pane 1 alone. Pane 0 still reads 就绪 although no Chinese file exists
    // anywhere, while the menu title falls back to "Not found".
    c = runLanguageCommand(ws.settings, ws.texts, true, ui, 0);
    EXPECT_TRUE(ws.settings.chinese);
    EXPECT_FALSE(c.fileFound);
    EXPECT_EQ(c.checkedCommand, kChineseCommand);
    EXPECT_EQ(ui.status[0], "就绪");
    EXPECT_EQ(ui.status[1], "Connected to 127.0.0.1");
    EXPECT_EQ(c.menus.titles[0], "Not found");
}

TEST_F(TextsTest, MenuTextsKeepSeparatorsInPlace) {
    // No file has been chosen here, yet every menuItems entry still gets a text.
    MenuTexts m = menuTexts(ws.texts);
    std::size_t total = 0;
    for (int p = 0; p < kMenuCount; ++p) total += m.items[static_cast<std::size_t>(p)].size();
    ASSERT_EQ(total, menuItems().size());
    // next holds, for each menu position, how many items of that menu have been matched so far.
    // This pairs each menuItems entry with the text at its own place. Separators (command 0) must
    // get empty texts, and all other entries non-empty ones.
    std::vector<std::size_t> next(kMenuCount, 0);
    for (const MenuItem& item : menuItems()) {
        const std::string& text = m.items[static_cast<std::size_t>(item.position)]
                                         [next[static_cast<std::size_t>(item.position)]++];
        EXPECT_EQ(text.empty(), item.command == 0) << item.command;
    }
}

}  // namespace
}  // namespace pv
