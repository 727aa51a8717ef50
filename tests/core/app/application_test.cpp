#include "app/application.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/runstate.h"
#include "app/settings.h"
#include "core/app/app_env.h"
#include "document/state.h"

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
    void TearDown() override {
        runState().reset();
        AppEnvTest::TearDown();
    }

    test::FakeUi ui;
    CDezavaduvuApp app{ui};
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
    {32875, 3, "Alt+A", false},     {32802, 3, "Ctrl+D", false},    {32800, 4, "Ctrl+P", true},
    {32801, 4, "Ctrl+J", false},    {32884, 4, "", false},          {32803, 4, "Ctrl+F", false},
    {32845, 5, "Ctrl+B", false},    {59392, 6, "", false},          {59393, 6, "", false},
    {32804, 6, "", false},          {32805, 6, "", false},          {32806, 6, "", false},
    {32808, 7, "F1", false},        {32852, 7, "", false},          {57664, 7, "", false},
    {32809, 8, "", false},          {32810, 8, "", false},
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
            EXPECT_NE(r.caption(), "Not found") << r.id << " chinese=" << chinese;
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
