// The link commands as the application's command table runs them.
#include <gtest/gtest.h>

#include "app/application.h"
#include "base/settings.h"
#include "controller/link.h"
#include "controller/sim_process.h"
#include "link/dialogs.h"
#include "link/link.h"
#include "support/fakes.h"

using namespace pv;

TEST(AppLink, CommandsFollowTheLinkState) {
    test::TempDir config, state;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    test::SimProcess sim;
    ASSERT_TRUE(sim.start(state.path()));
    test::FakeUi ui;
    std::uintptr_t handle = 0;
    {
        CDezavaduvuApp app(ui);
        Workspace& ws = app.workspace();
        ws.settings.chinese = false;
        EXPECT_FALSE(app.run(kCmdDisconnect));  // disabled while not linked
        EXPECT_TRUE(app.run(kCmdDownload));
        EXPECT_EQ(ui.messages.back().text, "The link is disconnected");
        ui.dialogs.push_back([&](DialogModel& m) {
            static_cast<Connect&>(m).address = sim.address;
            return true;
        });
        EXPECT_TRUE(app.run(kCmdConnect));
        handle = ws.link.linkHandle;
        ASSERT_NE(handle, 0u);
        EXPECT_FALSE(app.commands().find(kCmdConnect)->isEnabled());
        EXPECT_TRUE(app.commands().find(kCmdDisconnect)->isEnabled());
        app.pollLink();
        EXPECT_EQ(ui.status[1], "Connected to " + sim.address);
        // A language switch leaves pane 1 alone while linked.
        EXPECT_TRUE(app.run(kCmdEnglish));
        EXPECT_EQ(ui.status[1], "Connected to " + sim.address);
    }
    // Closing the program closes the link (and its program state goes with it).
    unsigned char s;
    EXPECT_EQ(RVC_GetState(handle, &s), controller::kBadHandle);
    ::unsetenv("XDG_CONFIG_HOME");
}
