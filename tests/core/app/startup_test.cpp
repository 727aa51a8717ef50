/*
 * Checks how start-up picks the interface language and fills its texts. systemLanguageId reads the
 * locale variables. startUp combines a settings store in the config folder with that system
 * language, then chooses a language file and fills the status panes and menu titles through
 * FakeUi. StartupInFolder moves each test into an empty temporary working folder and moves back
 * afterwards.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app_env.h"
#include "base/settings.h"
#include "base/workspace.h"
#include "platform/files.h"

namespace pv {
namespace {

using test::FakeUi;
using test::TempDir;
using test::writeFile;

class StartupTest : public test::AppEnvTest {};

// The table traces the order LC_ALL, LC_MESSAGES, LANG. An empty or null entry falls through to
// the next variable, and the first one that is set decides alone, so "en_US.UTF-8" in LC_ALL beats
// "zh_CN" in LANG. Chinese is chosen only for zh_CN followed by nothing, '.' or '@'. "zh_CNX",
// "zh_TW" and "C" all give English.
TEST_F(StartupTest, FirstNonEmptyLocaleVariableDecidesTheSystemLanguage) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int want;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "en_US", "en_US", kLanguageChinesePrc},
        {"", "zh_CN", "en_US", kLanguageChinesePrc},
        {"", "", "zh_CN.GBK", kLanguageChinesePrc},
        {nullptr, nullptr, "zh_CN@variant", kLanguageChinesePrc},
        {"en_US.UTF-8", "", "zh_CN", kLanguageEnglishUs},
        {"", "C", "zh_CN", kLanguageEnglishUs},
        {"zh_TW.UTF-8", "", "", kLanguageEnglishUs},
        {"zh_CNX", "", "", kLanguageEnglishUs},
        {nullptr, nullptr, nullptr, kLanguageEnglishUs},
    };
    for (const Case& c : cases) {
        lcAll.set(c.lcAll);
        lcMessages.set(c.lcMessages);
        lang.set(c.lang);
        // The message names the three inputs, with '-' for null, so a failing row can be told
        // apart while the loop goes on through the rest.
        EXPECT_EQ(systemLanguageId(), c.want)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// Runs the start-up in an empty working folder, so the installed language files answer.
class StartupInFolder : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // The folder is saved before chdir so TearDown can return to it, and later tests then run
        // where they started.
        saved = currentDirectory();
        ASSERT_EQ(chdir(work.path().c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(saved.c_str()), 0);
        StartupTest::TearDown();
    }
    void store(const std::string& text) {
        // The store sits in the Dezavaduvu folder of the config directory, which has to exist
        // before the store file is written into it.
        ASSERT_TRUE(makeDirectories(config.file("Dezavaduvu")));
        writeFile(storeFile(), text);
    }
    TempDir work;
    std::string saved;
};

TEST_F(StartupInFolder, ChoosesTheLanguageFromSettingsOrSystem) {
    struct Case {
        const char* stored;  // nullptr: no store at all
        const char* locale;
        bool chinese;
    };
    // With no store, the locale decides. When a store holds Plotvane_Oval, the stored
    // Plotvane_Lang wins: 0 gives English under a Chinese locale, and 1 gives Chinese under an
    // English one.
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", true},
        {nullptr, "en_US.UTF-8", false},
        {"Plotvane_Lang=0\nPlotvane_Circ=0\n", "zh_CN.UTF-8", true},  // no Oval: system decides
        {"Plotvane_Lang=0\nPlotvane_Circ=0\nPlotvane_Oval=0\n", "zh_CN.UTF-8", false},
        {"Plotvane_Lang=1\nPlotvane_Circ=0\nPlotvane_Oval=0\n", "en_US.UTF-8", true},
    };
    for (const Case& c : cases) {
        // Each case starts from no store, so one case's store cannot decide the next.
        removeFile(storeFile());
        if (c.stored) store(c.stored);
        lang.set(c.locale);
        Workspace ws;
        FakeUi ui(ws);
        LanguageChange change = startUp(ws, ui);
        SCOPED_TRACE(std::string(c.stored ? c.stored : "no store") + " " + c.locale);
        EXPECT_EQ(ws.settings.chinese, c.chinese);
        EXPECT_EQ(ws.settings.appDir, currentDirectory());
        EXPECT_TRUE(change.fileFound);
        // The working folder is empty, so the file comes from the installed folder: zh_CN.ini for
        // Chinese, en.ini for English.
        EXPECT_EQ(ws.texts.languageFile,
                  joinPath(installedLangDir(), c.chinese ? "zh_CN.ini" : "en.ini"));
        EXPECT_EQ(ui.status[0], c.chinese ? "就绪" : "Ready");
        EXPECT_EQ(ui.status[1], c.chinese ? "未连接" : "Not connected");
        EXPECT_EQ(change.menus.titles[0], c.chinese ? "文件(&F)" : "&File");
    }
}

TEST_F(StartupInFolder, LanguageFileInTheWorkingFolderComesFirst) {
    // mine.ini declares table 1, the English one, so it competes with the installed en.ini and
    // wins because the working folder is searched first. Its single key replaces the first menu
    // title.
    writeFile(work.file("mine.ini"), "[Setting]\nLanguage=1\n[String]\nIDD_MAINMENU_0=Mine\n");
    Workspace ws;
    FakeUi ui(ws);
    LanguageChange change = startUp(ws, ui);  // no store, English locale
    EXPECT_EQ(change.menus.titles[0], "Mine");
    EXPECT_EQ(ws.texts.languageFile, work.file("mine.ini"));
}

}  // namespace
}  // namespace pv
