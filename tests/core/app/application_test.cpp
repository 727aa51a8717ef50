#include "app/application.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "core/app/app_env.h"

namespace pv {
namespace {

class Application : public test::AppEnvTest {
protected:
    void SetUp() override {
        AppEnvTest::SetUp();
        app.hooks.quit = [this] { ++quits; };
        app.hooks.openHelp = [this](const std::string& p) { helpPages.push_back(p); };
        app.hooks.showToolBar = [this](bool on) { toolBar.push_back(on); };
        app.hooks.showStatusBar = [this](bool on) { statusBar.push_back(on); };
        app.hooks.languageChanged = [this](const LanguageChange& c) { languages.push_back(c); };
    }
    test::FakeUi ui;
    CDezavaduvuApp app{ui};
    Workspace& ws = app.workspace();
    int quits = 0;
    std::vector<std::string> helpPages;
    std::vector<bool> toolBar, statusBar;
    std::vector<LanguageChange> languages;
};

// Every command of the command map: its menu, key and tool-bar button.
struct Expected {
    int id;
    int menu;
    const char* key;
    bool toolBar;
};
const Expected kCommands[] = {
    {57600, 0, "Ctrl+N", true},     {57601, 0, "Ctrl+O", true},     {57603, 0, "Ctrl+S", true},
    {57604, 0, "", false},          {32841, 0, "", false},          {32843, 0, "", false},
    {32886, 0, "", false},          {57616, 0, "", false},          {57617, 0, "", false},
    {57618, 0, "", false},          {57619, 0, "", false},          {57665, 0, "", false},
    {32820, 1, "Ctrl+Alt+C", true}, {32821, 1, "Ctrl+Alt+D", true}, {32822, 1, "", true},
    {32813, 2, "F6", true},         {32814, 2, "F7", true},         {32847, 2, "", true},
    {32815, 2, "F3", true},         {32816, 2, "F4", true},         {32817, 2, "Ctrl+G", true},
    {32818, 2, "Ctrl+L", true},     {32819, 2, "Ctrl+U", true},     {32811, 3, "F5", true},
    {32812, 3, "Alt+D", false},     {32878, 3, "Alt+L", false},     {32874, 3, "Alt+N", false},
    {32875, 3, "Alt+A", false},     {32802, 3, "Ctrl+D", false},    {32960, 3, "", false},
    {32800, 4, "Ctrl+P", true},     {32801, 4, "Ctrl+J", false},    {32884, 4, "", false},
    {32803, 4, "Ctrl+F", false},    {32845, 5, "Ctrl+B", false},    {33010, 5, "", false},
    {33011, 5, "", false},          {33012, 5, "", false},          {33013, 5, "", false},
    {59392, 6, "", false},          {59393, 6, "", false},          {32804, 6, "", false},
    {32805, 6, "", false},          {32806, 6, "", false},          {32808, 7, "F1", false},
    {32852, 7, "", false},          {57664, 7, "", false},          {32809, 8, "", false},
    {32810, 8, "", false},
};

TEST_F(Application, EveryCommandHasItsRowHandlerCaptionAndKey) {
    std::set<int> ids;
    for (const Expected& e : kCommands) {
        SCOPED_TRACE(e.id);
        const CommandRow* r = app.commands().find(e.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->menu, e.menu);
        EXPECT_STREQ(r->shortcut, e.key);
        EXPECT_EQ(r->toolBarSlot >= 0, e.toolBar);
        EXPECT_TRUE(static_cast<bool>(r->handler));
        EXPECT_EQ(r->captionKey(), "IDD_MENU_" + std::to_string(e.id));
        ids.insert(e.id);
    }
    // Nothing more and nothing twice.
    EXPECT_EQ(app.commands().rows().size(), ids.size());

    // Captions come from the language files, in both languages.
    for (bool chinese : {true, false}) {
        app.run(chinese ? 32809 : 32810);
        for (const CommandRow& r : app.commands().rows())
            EXPECT_NE(r.caption(ws.texts), "Not found") << r.id << " chinese=" << chinese;
    }

    // The tool bar's buttons keep their order.
    std::map<int, int> slots;
    for (const CommandRow& r : app.commands().rows())
        if (r.toolBarSlot >= 0) slots[r.toolBarSlot] = r.id;
    std::vector<int> order;
    for (auto& [slot, id] : slots) order.push_back(id);
    EXPECT_EQ(order, (std::vector<int>{57600, 57601, 57603, 32820, 32821, 32822, 32800, 32813,
                                       32814, 32818, 32819, 32847, 32817, 32815, 32816, 32811}));
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

const char* kDrawing =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -5.00, 0.00\r\n[LINE]\r\n"
    " Final 5.00, 0.00\r\n[COVERAGE]\r\n NUM 1\r\n[CIRC]\r\n CENTER 0.00, 2.00\r\n"
    " RADIUS 1.00\r\n CLOCKWISE 0\r\n";

TEST_F(Application, EnabledAndCheckedFollowTheProgramState) {
    auto enabled = [&](int id) { return app.commands().find(id)->isEnabled(); };
    auto checked = [&](int id) { return app.commands().find(id)->isChecked(); };

    // Redraw waits for a drawing to read again; the simulation for a drawing.
    EXPECT_FALSE(enabled(32811));
    EXPECT_FALSE(app.run(32811));
    EXPECT_FALSE(enabled(32845));
    test::writeFile(config.file("a.pvn"), kDrawing);
    ASSERT_TRUE(app.openOrImport(config.file("a.pvn")));
    EXPECT_TRUE(enabled(32811));
    EXPECT_TRUE(enabled(32845));

    // Previous and next layer only in single-layer mode.
    EXPECT_FALSE(enabled(32878));
    EXPECT_FALSE(enabled(32874));
    ASSERT_TRUE(app.run(32812));
    EXPECT_TRUE(enabled(32878));
    EXPECT_TRUE(enabled(32874));
    ASSERT_TRUE(app.run(32875));
    EXPECT_FALSE(enabled(32874));

    // While a simulation runs: no import, no export, no second simulation. Commands that refuse
    // with a message stay enabled.
    ws.run.simulating = true;
    for (int id : {32841, 32843, 32845}) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {32815, 32818, 32819, 32800, 57603}) EXPECT_TRUE(enabled(id)) << id;
    ws.run.simulating = false;

    // The language check marks and the menu texts follow the language command.
    ASSERT_TRUE(app.run(32810));
    EXPECT_TRUE(checked(32810));
    EXPECT_FALSE(checked(32809));
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(languages.back().menus.titles[0], lookupText(ws.texts, "IDD_MAINMENU_0"));
    EXPECT_EQ(app.commands().find(57600)->caption(ws.texts), "&New");
    ASSERT_TRUE(app.run(32809));
    EXPECT_TRUE(checked(32809));
    EXPECT_EQ(ui.status[0], "就绪");

    // The bar toggles carry their check marks and tell the front end; a locked image refuses.
    EXPECT_TRUE(checked(59392));
    ASSERT_TRUE(app.run(59392));
    EXPECT_FALSE(checked(59392));
    EXPECT_EQ(toolBar, std::vector<bool>{false});
    ASSERT_TRUE(app.run(32818));
    ASSERT_TRUE(app.run(59393));
    EXPECT_TRUE(checked(59393));
    EXPECT_TRUE(statusBar.empty());
    ASSERT_TRUE(app.run(32819));
    ASSERT_TRUE(app.run(59393));
    EXPECT_FALSE(checked(59393));

    // Help opens the installed pages; About runs its dialog.
    ASSERT_TRUE(app.run(32808));
    ASSERT_TRUE(app.run(32852));
    ASSERT_EQ(helpPages.size(), 2u);
    EXPECT_NE(helpPages[0].find("user-guide.html"), std::string::npos);
    EXPECT_NE(helpPages[1].find("pvn-format.html"), std::string::npos);
    ASSERT_TRUE(app.run(57664));
    EXPECT_EQ(ui.dialogNames.back(), "ABOUTBOX");
    EXPECT_FALSE(app.run(12345));
}

TEST_F(Application, RecentFilesAreKeptInTheSettingsStore) {
    const CommandRow* first = app.commands().find(57616);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(app.commands().find(57617)->isVisible());
    for (const char* name : {"a.pvn", "b.pvn"}) {
        test::writeFile(config.file(name), kDrawing);
        ASSERT_TRUE(app.openOrImport(config.file(name)));
    }
    EXPECT_EQ(first->caption(ws.texts), "1 b.pvn");
    EXPECT_EQ(app.commands().find(57617)->caption(ws.texts), "2 a.pvn");
    EXPECT_TRUE(app.commands().find(57617)->isVisible());
    EXPECT_FALSE(app.commands().find(57618)->isVisible());
    // Choosing an entry opens it and moves it to the top.
    ASSERT_TRUE(app.run(57617));
    EXPECT_EQ(app.session().recentFiles[0], config.file("a.pvn"));

    // Written at the close, read at the next start.
    ASSERT_TRUE(app.closeRequest());
    test::FakeUi ui2;
    CDezavaduvuApp next(ui2);
    next.startUp();
    EXPECT_EQ(next.session().recentFiles,
              (std::vector<std::string>{config.file("a.pvn"), config.file("b.pvn")}));
}

TEST_F(Application, StartUpOpensOrImportsTheNamedFile) {
    test::writeFile(config.file("start.pvn"), kDrawing);
    EXPECT_TRUE(app.startUp(config.file("start.pvn")));
    EXPECT_EQ(ws.import.groupCount, 2);
    EXPECT_EQ(ui.title(), "start.pvn");
    ASSERT_EQ(languages.size(), 1u);
    // A file of a kind the program does not read is refused with its message; the program runs.
    test::FakeUi ui2;
    CDezavaduvuApp other(ui2);
    EXPECT_TRUE(other.workspace().settings.chinese);  // as a fresh program is before it has chosen
    EXPECT_FALSE(other.startUp(config.file("notes.txt")));
    ASSERT_EQ(ui2.messages.size(), 1u);
    // ... in the language of the start (no settings store, an English system), not in the
    // program's default one.
    EXPECT_FALSE(other.workspace().settings.chinese);
    EXPECT_EQ(ui2.messages[0].text.rfind("Failed to open file", 0), 0u) << ui2.messages[0].text;
}

TEST_F(Application, CloseStopsWhenTheSaveFails) {
    test::writeFile(config.file("a.pvn"), kDrawing);
    ASSERT_TRUE(app.openOrImport(config.file("a.pvn")));
    ws.drawing.docText += " ";  // modified
    // Yes, then a path that cannot be written: the window stays, the drawing is kept.
    ui.answers.push_back(Answer::Yes);
    ui.files.push_back(config.file("no/such/folder/x.pvn"));
    EXPECT_FALSE(app.closeRequest());
    EXPECT_FALSE(ws.run.exiting);
    EXPECT_EQ(ui.messages.back().text, "保存文档失败。");
    // Exit likewise; Cancel as well.
    ui.answers.push_back(Answer::Cancel);
    EXPECT_TRUE(app.run(57665));
    EXPECT_EQ(quits, 0);
    // No leaves without saving.
    ui.answers.push_back(Answer::No);
    EXPECT_TRUE(app.run(57665));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(ws.run.exiting);
}

TEST_F(Application, WindowKeepsStillDuringASimulation) {
    EXPECT_TRUE(app.windowChangeAllowed());
    ws.run.simulating = true;
    ws.settings.chinese = false;
    EXPECT_FALSE(app.windowChangeAllowed());
    EXPECT_EQ(ui.status[0],
              "The operation can not be carried out in the simulation process, and the ESC key "
              "can exit...");
}

}  // namespace
}  // namespace pv
