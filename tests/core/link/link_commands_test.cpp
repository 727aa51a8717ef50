// The program's link commands through the scripted Ui against a real ctrlsim: connect, poll and
// disconnect, every download kind with its read-back, the Table export and their failures.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "controller/link.h"
#include "controller/motion.h"
#include "controller/sim_process.h"
#include "core/generate/basic_drawings.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "link/dialogs.h"
#include "link/link.h"
#include "platform/settings_store.h"
#include "support/fakes.h"
#include "view/origin.h"

using namespace pv;
using pv::test::FakeUi;
using pv::test::runCapture;
using pv::test::SimProcess;
using pv::test::TempDir;

namespace {

// Runs the simulator's executable with "dump", the state folder and the items asked for, and
// returns what it printed. The exit status written to st is not looked at, so the tests compare
// the printed output itself.
std::string dump(const std::string& state, const std::vector<std::string>& what) {
    std::vector<std::string> args = {pv::test::ctrlsimPath(), "dump", "--state", state};
    args.insert(args.end(), what.begin(), what.end());
    int st = 0;
    return runCapture(args, st);
}

// Reads whitespace-separated numbers and stops at the first token that is not one, so "0 0.5 x 1"
// gives {0, 0.5} and empty text gives an empty vector.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double f;
    while (in >> f) v.push_back(f);
    return v;
}

// Collects the message texts in the order they were shown, so that one EXPECT_EQ can check both
// which messages appeared and how many.
std::vector<std::string> texts(const FakeUi& ui) {
    std::vector<std::string> out;
    for (const auto& m : ui.messages) out.push_back(m.text);
    return out;
}

// Each test gets its own configuration, work and simulator-state folders and a freshly started
// simulator. ws is declared before ui and doc because both are built from it.
class LinkCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ws.settings.chinese = false;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ws.settings.appDir = work.path();
        ASSERT_TRUE(sim.start(state.path()));
        // The timeout is set for the whole process, so TearDown puts 5000 back for the tests that
        // follow.
        controller::setDefaultTimeout(3000);
    }
    void TearDown() override {
        // Closes any link a test left open. TearDown runs before the fixture's members, the
        // simulator among them, are destroyed.
        closeLinkAtExit(ws.link);
        controller::setDefaultTimeout(5000);
    }

    // Connects through the dialog, choosing the simulator's address.
    void connect() {
        // FakeUi answers dialogs from this queue in order. The cast assumes the next dialog the
        // command opens is Connect, and returning true accepts it.
        ui.dialogs.push_back([&](DialogModel& m) {
            static_cast<Connect&>(m).address = sim.address;
            return true;
        });
        connectCommand(ws, ui, host);
        // On failure, the last message the command showed explains why no handle was set.
        ASSERT_NE(ws.link.linkHandle, 0u) << (ui.messages.empty() ? "" : ui.messages.back().text);
    }

    // A square and a circle, the second group a jump away.
    void drawing() {
        test::DrawingBuilder b(doc);
        b.group();
        b.line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
        b.group();
        // The jump target (20, 5) is the circle's leftmost point: centre x 25 minus radius 5.
        b.jump({20, 5});
        b.circle(25, 5, 5, 0);
    }

    TempDir config, work, state;
    SimProcess sim;
    Workspace ws;
    FakeUi ui{ws};
    // Records every progress call as a (sent, total) pair, so a test can check what the last
    // report said.
    struct Host : InlineLinkHost {
        void progress(std::uint64_t sent, std::uint64_t total) override {
            reports.emplace_back(sent, total);
        }
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    } host;
    CDezavaduvuDoc doc{ws};
};

}  // namespace

TEST_F(LinkCommands, ConnectPollAndDisconnect) {
    SettingsStore store(settingsStorePath());
    ASSERT_TRUE(store.openForWriting());
    // The search list holds the simulator's discovery port, so opening the connect dialog can find
    // the simulator before the user picks an address.
    store.write("Plotvane_SearchList", "127.0.0.1:" + std::to_string(sim.discoveryPort));
    ASSERT_TRUE(store.commit());

    std::vector<std::string> offered;
    ui.dialogs.push_back([&](DialogModel& m) {
        auto& c = static_cast<Connect&>(m);
        offered = c.addresses;
        c.address = sim.address;
        return true;
    });
    connectCommand(ws, ui, host);
    EXPECT_EQ(offered, (std::vector<std::string>{"127.0.0.1", sim.address}));
    EXPECT_NE(ws.link.linkHandle, 0u);
    EXPECT_EQ(ws.link.linkStatusId, 0);
    // A linked program polls once a second; 0 further down means the poll timer has stopped.
    EXPECT_EQ(host.timerMs, 1000);
    EXPECT_EQ(ui.status[1], "");  // the first poll writes it
    EXPECT_FALSE(connectEnabled(ws.link));
    EXPECT_TRUE(disconnectEnabled(ws.link));
    // The first poll is what writes "Connected to" into status pane 1.
    pollLink(ws, ui, host);
    EXPECT_EQ(ui.status[1], "Connected to " + sim.address);
    EXPECT_TRUE(ui.messages.empty());

    disconnectCommand(ws, ui, host);
    EXPECT_EQ(ws.link.linkHandle, 0u);
    EXPECT_EQ(ui.status[1], "Disconnected");
    // Disconnecting both clears the handle and stops the timer, unlike the lost link further down,
    // which leaves linkStatusId at 0.
    EXPECT_EQ(ws.link.linkStatusId, 601);
    EXPECT_EQ(host.timerMs, 0);
}

TEST_F(LinkCommands, CancelledConnectChangesNothing) {
    ui.dialogs.push_back([](DialogModel&) { return false; });
    connectCommand(ws, ui, host);
    EXPECT_EQ(ws.link.linkHandle, 0u);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(host.timerMs, 0);
}

TEST_F(LinkCommands, AFailedConnectClosesTheOldLinkAndThePollReportsItOnce) {
    connect();
    const auto first = ws.link.linkHandle;
    // Nothing listens on port 1, so the connect attempt is refused.
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<Connect&>(m).address = "127.0.0.1:1";  // nobody there
        return true;
    });
    connectCommand(ws, ui, host);
    EXPECT_EQ(ws.link.linkHandle, 0u);
    // The error code is appended straight after the text, with no space in between.
    EXPECT_EQ(texts(ui),
              (std::vector<std::string>{"Link failure!" + std::to_string(controller::kRefused)}));
    unsigned char s;
    EXPECT_EQ(RVC_GetState(first, &s), controller::kBadHandle);  // the first link is closed
    EXPECT_EQ(host.timerMs, 1000);  // still running: its next tick finds no link
    // The leftover timer tick finds no link: it reports the loss once, in a message and in pane 1,
    // then stops itself. That makes two messages in all.
    pollLink(ws, ui, host);
    EXPECT_EQ(ui.messages.back().text, "The link is disconnected");
    EXPECT_EQ(ui.status[1], "The link is disconnected");
    EXPECT_EQ(host.timerMs, 0);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(LinkCommands, AKilledControllerIsALostLinkReportedOnce) {
    connect();
    pollLink(ws, ui, host);
    // Killing the simulator process between two polls makes the second poll the one that finds the
    // link gone.
    sim.kill();
    pollLink(ws, ui, host);
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"The link is disconnected"}));
    EXPECT_EQ(ws.link.linkHandle, 0u);
    EXPECT_EQ(ws.link.linkStatusId, 0);  // unchanged: a language switch leaves pane 1
    EXPECT_EQ(host.timerMs, 0);
}

TEST_F(LinkCommands, DownloadRefusalsAndCancels) {
    // No link: only the lost-link message, also while simulating.
    ws.run.simulating = true;
    downloadCommand(doc, ui, host);
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"The link is disconnected"}));
    connect();
    // Linked but still simulating, the download is refused with its own message, which is not the
    // lost-link one.
    downloadCommand(doc, ui, host);
    EXPECT_EQ(ui.messages.back().text, "This operation is being simulated and processed!");
    ws.run.simulating = false;
    ui.messages.clear();

    // Nothing loaded: QBX says so, then 2032.
    downloadCommand(doc, ui, host);  // CSend answered OK with QBX? the fake cancels: nothing
    EXPECT_TRUE(ui.messages.empty());
    // An accepted CSend with nothing loaded yields two messages: the refusal, then the code 2032
    // on its own.
    ui.dialogs.push_back([](DialogModel&) { return true; });
    downloadCommand(doc, ui, host);
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"No content, failed download!", "2032"}));

    // A cancelled save dialog, a cancelled block number: silent, nothing sent.
    drawing();
    ui.messages.clear();
    ui.dialogs.push_back([](DialogModel&) { return true; });
    // An empty optional is a cancelled save dialog.
    ui.files.push_back(std::nullopt);
    downloadCommand(doc, ui, host);
    // The bin kind asks for a block number next, and the following answer cancels that dialog.
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CSend&>(m).chooseBin();
        return true;
    });
    ui.dialogs.push_back([](DialogModel&) { return false; });
    downloadCommand(doc, ui, host);
    // A local file that cannot be written: told, nothing sent.
    ui.dialogs.push_back([](DialogModel&) { return true; });
    // The folder does not exist, so writing the local file fails and nothing goes to the
    // controller.
    ui.files.push_back(work.file("no/such/folder/BasicFile1.bas"));
    downloadCommand(doc, ui, host);
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"Export file failed!"}));
    // The empty dump shows that none of the attempts above left a file on the controller.
    EXPECT_EQ(dump(state.path(), {"files"}), "");
    EXPECT_EQ(ws.link.fileCounter, 2);  // only the confirmed dialog counted
}

// While CSend is open the output window of the kind shows, placed after the view's size; both
// are hidden when it closes, whatever the answer.
TEST_F(LinkCommands, DownloadWindowsFollowTheKind) {
    // The view size is fixed at 1000 by 700, so the window places can be compared as exact
    // numbers.
    connect();
    std::vector<std::string> seen;
    DownloadWindows windows;
    windows.viewSize = [] { return Size{1000, 700}; };
    windows.show = [&](bool bin, const WindowPlace& p) {
        seen.push_back(std::string(bin ? "bin " : "basic ") + std::to_string(p.x) + "," +
                       std::to_string(p.y) + "," + std::to_string(p.width) + "," +
                       std::to_string(p.height));
    };
    windows.hideBoth = [&] { seen.push_back("hide"); };
    // The dialog switches kind twice and is then cancelled. Each switch shows the matching window,
    // and closing hides both windows although the answer was false.
    ui.dialogs.push_back([](DialogModel& m) {
        auto& send = static_cast<CSend&>(m);
        send.chooseBin();
        send.chooseQrj();
        return false;
    });
    downloadCommand(doc, ui, host, &windows);
    // The first entry is the basic window, shown as CSend opens on its default kind. The bin
    // window sits to the right at x 700 instead of 50, with the same y and size.
    EXPECT_EQ(seen, (std::vector<std::string>{"basic 50,175,250,466", "bin 700,175,250,466",
                                              "basic 50,175,250,466", "hide"}));
    EXPECT_TRUE(ui.messages.empty());
    // A one pixel wider view leaves the bin window at x 700. A 10 pixel high view gives y 2 and
    // height 6, against 175 and 466 for 700.
    EXPECT_EQ(downloadWindowPlace(true, Size{1001, 10}), (WindowPlace{700, 2, 250, 6}));
}

TEST_F(LinkCommands, QbxAndQrjDownloadsStoreTheProgram) {
    drawing();
    connect();
    ui.dialogs.push_back([](DialogModel&) { return true; });  // CSend: QBX
    ui.files.push_back(work.file("BasicFile1.bas"));
    downloadCommand(doc, ui, host);
    EXPECT_EQ(texts(ui), (std::vector<std::string>{"Successful!"}));
    // Proposed names carry a running count, which QRJ shares: the third download here proposes
    // qrjFile3.
    EXPECT_EQ(ui.fileDialogs.back().proposedName, "BasicFile1");
    EXPECT_EQ(ui.fileDialogs.back().filter, "Basic File(*.bas)|*.bas|");
    // The copy stored on the controller matches the local .bas byte for byte, and a .qbx with the
    // PVQBX mark is written beside it.
    EXPECT_EQ(dump(state.path(), {"file", "BasicFile1.bas"}),
              test::readFile(work.file("BasicFile1.bas")));
    EXPECT_NE(test::readFile(work.file("BasicFile1.qbx")).find("PVQBX"), std::string::npos);
    // Lines end with CR LF, never CR CR LF.
    const std::string bas = test::readFile(work.file("BasicFile1.bas"));
    EXPECT_NE(bas.find("\r\n"), std::string::npos);
    EXPECT_EQ(bas.find("\r\r"), std::string::npos);

    ui.dialogs.push_back([](DialogModel&) { return true; });
    ui.files.push_back(work.file("BasicFile2.bas"));
    downloadCommand(doc, ui, host);
    EXPECT_EQ(ui.fileDialogs.back().proposedName, "BasicFile2");

    std::string shownName;
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CSend&>(m).chooseQrj();
        return true;
    });
    ui.files.push_back(work.file("job.qrj"));
    // The QRJ name dialog opens showing the chosen file's stem, "job". The name typed there, not
    // the file name, is what the controller stores.
    ui.dialogs.push_back([&](DialogModel& m) {
        auto& q = static_cast<CQrjNameDlg&>(m);
        shownName = q.qrjName;
        q.qrjName = "cut1";
        return true;
    });
    downloadCommand(doc, ui, host);
    EXPECT_EQ(ui.fileDialogs.back().proposedName, "qrjFile3");
    EXPECT_EQ(shownName, "job");
    EXPECT_EQ(ui.messages.back().text, "Successful!");
    EXPECT_EQ(dump(state.path(), {"file", "cut1"}), test::readFile(work.file("job.qrj")));
    // A cancelled name ends the QRJ download silently.
    const auto before = ui.messages.size();
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CSend&>(m).chooseQrj();
        return true;
    });
    ui.files.push_back(work.file("job2.qrj"));
    ui.dialogs.push_back([](DialogModel&) { return false; });
    downloadCommand(doc, ui, host);
    EXPECT_EQ(ui.messages.size(), before);
}

// The traced path of the downloaded program, mirrored back, lies on the drawing and passes
// every corner, in each orientation.
TEST_F(LinkCommands, TheDownloadedProgramTracesTheDrawingInEveryOrientation) {
    drawing();
    connect();
    // Every origin side is tried with the same offset (3, -2). Each side gets its own .bas file,
    // so traces from earlier rounds cannot be read back.
    for (const char* side : {"0", "1", "2", "3"}) {
        ws.settings.originSide = side;
        ws.origin.originOffsetX = 3;
        ws.origin.originOffsetY = -2;
        ui.dialogs.push_back([](DialogModel&) { return true; });
        const std::string name = std::string("side") + side + ".bas";
        ui.files.push_back(work.file(name));
        downloadCommand(doc, ui, host);
        ASSERT_EQ(ui.messages.back().text, "Successful!");
        const AxisSigns sg = axisSigns(side);
        std::vector<Point> traced;
        std::istringstream in(dump(state.path(), {"trace", name}));
        double x, y;
        std::string kind;
        while (in >> x >> y >> kind) traced.push_back({(x - 3) * sg.sx, (y + 2) * sg.sy});
        ASSERT_GT(traced.size(), 10u) << side;
        auto onDrawing = [](Point p) {
            // Projects p onto segment ab and clamps t to [0, 1], giving the distance to the
            // nearest point. For p (5, 3) against (0, 0)-(10, 0), t is 0.5 and the distance is 3.
            auto segDist = [&](Point a, Point b) {
                double dx = b.x - a.x, dy = b.y - a.y;
                double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy),
                                      0.0, 1.0);
                return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
            };
            // The distance to the circle is how far p lies from the centre (25, 5), less the
            // radius 5.
            double d = std::min({segDist({0, 0}, {10, 0}), segDist({10, 0}, {10, 10}),
                                 segDist({10, 10}, {0, 10}), segDist({0, 10}, {0, 0}),
                                 std::fabs(std::hypot(p.x - 25, p.y - 5) - 5)});
            return d < 0.01;
        };
        for (const Point& p : traced)
            EXPECT_TRUE(onDrawing(p)) << side << ": " << p.x << " " << p.y;
        // Each square corner and the jump target (20, 5) must appear in the trace within 1e-6, so
        // the path can cut no corner.
        for (Point corner :
             {Point{10, 0}, Point{10, 10}, Point{0, 10}, Point{0, 0}, Point{20, 5}}) {
            bool hit = false;
            for (const Point& p : traced)
                hit = hit || std::hypot(p.x - corner.x, p.y - corner.y) < 1e-6;
            EXPECT_TRUE(hit) << side << ": " << corner.x << " " << corner.y;
        }
    }
}

// The block number is typed as text, and "12" is the block that is dumped afterwards.
TEST_F(LinkCommands, BinDownloadWritesTheExportsBinDataIntoTheBlock) {
    drawing();
    connect();
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CSend&>(m).chooseBin();
        return true;
    });
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<CChangeNum&>(m).blockText = "12";
        return true;
    });
    downloadCommand(doc, ui, host);
    ASSERT_EQ(texts(ui), (std::vector<std::string>{"Successful!"}));
    ASSERT_FALSE(doc.binData.empty());
    ASSERT_FALSE(host.reports.empty());  // the transfer told its progress
    // Both sent and total equal four bytes for each value in binData.
    EXPECT_EQ(host.reports.back().first, doc.binData.size() * 4);
    EXPECT_EQ(host.reports.back().second, doc.binData.size() * 4);
    const auto stored = numbers(dump(state.path(), {"flash", "12"}));
    ASSERT_EQ(stored.size(), doc.binData.size());
    // The dumped text is read as doubles, so each value is narrowed to float before the exact
    // comparison.
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(float(stored[i]), doc.binData[i]) << i;
}

TEST_F(LinkCommands, ChangeNumTakesOnlyIntegers) {
    CChangeNum c;
    // An empty entry, a fraction, letters, trailing letters and an eleven-digit number are all
    // refused with the same message.
    for (const char* bad : {"", "1.5", "abc", "12a", "99999999999"}) {
        c.blockText = bad;
        EXPECT_EQ(c.check(ui), "Please enter an integer.") << bad;
    }
    c.blockText = "42";
    // An empty answer means the text was accepted, and only then is blockNumber checked.
    EXPECT_EQ(c.check(ui), "");
    EXPECT_EQ(c.blockNumber, 42);
}

TEST(SearchText, EntriesAreCutAtSpacesAndTabsAtMostTwenty) {
    // Spaces and tabs both separate entries, any run of them counts as one, and duplicates are
    // kept.
    EXPECT_EQ(splitSearchText(" 10.0.0.1\t10.0.0.2  10.0.0.1 "),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.1"}));
    std::string many;
    for (int i = 0; i < 25; ++i) many += "10.0.0." + std::to_string(i) + " ";
    auto e = splitSearchText(many);
    // Of 25 entries only the first 20 are kept, so the last one is 10.0.0.19.
    ASSERT_EQ(e.size(), 20u);
    EXPECT_EQ(e.back(), "10.0.0.19");
    EXPECT_TRUE(splitSearchText("").empty());
    // An entry of 300 characters is cut to 255.
    EXPECT_EQ(splitSearchText(std::string(300, 'a') + " b")[0].size(), 255u);
}

// ---- Table export ----

namespace {

// Scripts the Table dialog.
std::function<bool(DialogModel&)> tableAnswer(std::string start, std::string count,
                                              std::string split, bool relative = false,
                                              bool leadY = false, bool byLength = false) {
    // The lambda captures by value because it runs later, when the command opens the Table dialog.
    // motionIndex 1 selects relative values and axis 1 a Y lead, and the split text is set last.
    return [=](DialogModel& m) {
        auto& t = static_cast<CSendToTable&>(m);
        t.startEdit = start;
        t.lengthEdit = count;
        t.motionIndex = relative ? 1 : 0;
        t.chooseAxis(leadY ? 1 : 0);
        if (byLength) t.chooseByLength();
        t.splitEdit = split;
        return true;
    };
}

}  // namespace

TEST_F(LinkCommands, TableExportOfTheWorkedExample) {
    test::DrawingBuilder b(doc);
    b.group();
    b.line({{0, 0}, {10, 5}});
    connect();
    // The start slot is 20, with 12 slots and 10 parts. Along X from 0 to 10 each part is 1, so Y
    // climbs 0.5 a step.
    ui.dialogs.push_back(tableAnswer("20", "12", "10"));
    tableExportCommand(doc, ui, host);
    ASSERT_EQ(texts(ui), (std::vector<std::string>{"success!"}));
    // Eleven values run from Y 0 to 5 in steps of 0.5. The twelfth slot reads 0.
    EXPECT_EQ(numbers(dump(state.path(), {"table", "20", "12"})),
              (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 0}));
    EXPECT_DOUBLE_EQ(ws.link.splineLengthX, 10);
    EXPECT_DOUBLE_EQ(ws.link.splineLengthY, 5);

    // Relative: the start once, then increments; the last is what remains to the end.
    ui.dialogs.push_back(tableAnswer("0", "6", "4", true));
    // With 4 parts each X step is 2.5, so Y grows by 1.25 a step. The start 0 comes first, four
    // increments add up to the end value 5, and the sixth slot reads 0.
    tableExportCommand(doc, ui, host);
    auto rel = numbers(dump(state.path(), {"table", "0", "6"}));
    EXPECT_EQ(rel, (std::vector<double>{0, 1.25, 1.25, 1.25, 1.25, 0}));
}

TEST_F(LinkCommands, TableExportRefusesWhatTheWalkCannotTake) {
    test::DrawingBuilder b(doc);
    b.group();
    b.line({{0, 0}, {10, 5}});
    connect();
    ui.dialogs.push_back(tableAnswer("0", "3", "10"));
    tableExportCommand(doc, ui, host);  // a first value to see nothing changes afterwards
    // The four slots from 0 are kept to show that no refused case below wrote to the table.
    const std::string before = dump(state.path(), {"table", "0", "4"});
    ui.messages.clear();
    struct Case {
        std::function<bool(DialogModel&)> answer;
        const char* says;
    } cases[] = {
        {tableAnswer("0", "1", "10"), "at least 2"},
        {tableAnswer("0", "2", "10", false, true), "at least 2"},
        {tableAnswer("-1", "10", "10"), "inside the controller's Table"},
        {tableAnswer("499995", "10", "10"), "inside the controller's Table"},
        {tableAnswer("0", "10", "0"), "greater than 0"},
        {tableAnswer("0", "10", "-3"), "greater than 0"},
        {tableAnswer("0", "10", "abc", false, false, true), "greater than 0"},
        {tableAnswer("0", "10", "-0.1", false, false, true), "greater than 0"},
    };
    for (auto& c : cases) {
        ui.dialogs.push_back(c.answer);
        tableExportCommand(doc, ui, host);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_NE(ui.messages.back().text.find(c.says), std::string::npos)
            << ui.messages.back().text;
    }
    // Each refused case shows exactly one message.
    EXPECT_EQ(ui.messages.size(), std::size(cases));
    EXPECT_EQ(dump(state.path(), {"table", "0", "4"}), before);
}

TEST_F(LinkCommands, TableExportChecksTheFigureFirst) {
    // The order of the checks shows here: without a link, only the lost-link message. Linked with
    // an empty drawing, a request to import. A lone circle is not accepted as the figure.
    tableExportCommand(doc, ui, host);
    connect();
    tableExportCommand(doc, ui, host);
    test::DrawingBuilder b(doc);
    b.group();
    b.circle(0, 0, 5, 0);
    tableExportCommand(doc, ui, host);
    EXPECT_EQ(texts(ui),
              (std::vector<std::string>{"The link is disconnected",
                                        "Please import the graphics and do this again!",
                                        "The graph is not a single spline or Bessel curve."}));
    // The only dialog opened is the connect one; the Table dialog never opens in any of the three
    // attempts.
    EXPECT_EQ(ui.dialogNames, (std::vector<std::string>{"CON"}));
}

TEST_F(LinkCommands, TableExportNeverWritesANonNumber) {
    // Far from zero a float cannot hold the lead value to the step asked for: the walk then
    // steps along a move that does not change the lead value at all, and has nothing to divide
    // by. Every value written must still be a number.
    test::DrawingBuilder b(doc);
    b.group();
    // Floats between 524288 and 1048576 lie 0.0625 apart, so a length step of 0.01 cannot change
    // the lead value around 1000000.
    b.line({{1000000.03, 0}, {1000000.03, 5}, {1000010, 5}});
    connect();
    ui.dialogs.push_back(tableAnswer("0", "8", "0.01", false, false, true));
    tableExportCommand(doc, ui, host);
    ASSERT_EQ(texts(ui), (std::vector<std::string>{"success!"}));
    const auto values = numbers(dump(state.path(), {"table", "0", "8"}));
    ASSERT_EQ(values.size(), 8u);
    // isfinite rejects infinities as well as NaN.
    for (double v : values) EXPECT_TRUE(std::isfinite(v)) << v;
}
