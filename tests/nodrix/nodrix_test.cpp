// Nodrix's dialog without Qt: its rules, every operation through scripted ports, and the link to
// a real ctrlsim on 127.0.0.1 over TCP and over a pseudo-terminal serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "controller/sim_process.h"
#include "nodrix_dlg.h"
#include "scripted.h"
#include "support/fakes.h"

using namespace nodrix;
using nodrix::test::ScriptedKorvo;
using nodrix::test::ScriptedUi;
using pv::test::runCapture;
using pv::test::SimProcess;
using pv::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

// Tests Nodrix's dialog model CNodrixDlg in two layers. First the rule functions (list rule,
// search cutting, MAC parsing, port and baud parsing) are checked case by case; then each dialog
// operation runs through ScriptedUi and ScriptedKorvo, where queued results answer library calls
// and the real library takes over once a queue is empty. Later tests lean on that fallback to talk
// to a ctrlsim that SimProcess starts, over TCP or over a serial path made in the work folder. The
// fixture resets the shared nodrixLink() around each test and points the library's COM folder at
// an empty temporary directory, so only a test that creates a path there gets a serial port. The
// four titles below are what dlg.title is compared against.
const std::string kNotLinked = "RVC Tools - MAC Modify-未链接";
const std::string kLinked = "RVC Tools - MAC Modify-链接成功";
const std::string kFailed = "RVC Tools - MAC Modify-链接失败";
const std::string kLost = "RVC Tools - MAC Modify-链接出错";

// Runs the ctrlsim tool to print the MAC stored in a state folder, then strips trailing CR and LF
// characters so the text compares directly with the dialog's MAC edit.
std::string dumpMac(const std::string& state) {
    int st = 0;
    std::string out = runCapture({pv::test::ctrlsimPath(), "dump", "--state", state, "mac"}, st);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class Nodrix : public ::testing::Test {
protected:
    // Each test starts with no link and a 5000 ms default timeout; RestoreFactoryAsksAndReports
    // expects that 5000 to be the value put back after a factory reset.
    void SetUp() override {
        nodrixLink().reset();
        controller::setDefaultTimeout(5000);
        controller::setComDir(work.path());  // no serial device unless a test makes one
    }
    // The link in nodrixLink() and the library's search list, search port and COM folder are
    // process-wide, so they are put back here or they would leak into the next test.
    void TearDown() override {
        RVC_Close(nodrixLink().handle);
        nodrixLink().reset();
        controller::setComDir("");
        controller::setSearchList("127.0.0.1");
        controller::setSearchPort(0);
    }
    // The dialog as it opens, with no serial port present.
    void open() {
        // An empty set makes every port probe fail, so Open lists no port; resetting ports
        // afterwards hands probes back to the real devices, and clearing calls leaves only the
        // test's own calls to inspect.
        korvo.ports = std::set<int>{};
        dlg.Open();
        korvo.ports.reset();
        korvo.calls.clear();
    }

    // state holds the simulator's stored data, read back by dumpMac; work is the COM folder where
    // serial paths such as COM3 or COM2 are made.
    TempDir state, work;
    SimProcess sim;
    ScriptedUi ui;
    ScriptedKorvo korvo;
    // Built from ui and korvo, which are declared above it and so already exist when the dialog is
    // constructed.
    CNodrixDlg dlg{ui, korvo};
};

}  // namespace

// Each case gives the list, the new text and whether it gets added; the size check shows a refused
// text leaves the list untouched. By the cases, a text is refused when a listed entry begins with
// it, with letter case ignored, and an empty text is refused even on an empty list. "10" after "1"
// is still added.
TEST(NodrixRules, ListRuleKeepsOneEntryPerBeginning) {
    struct Case {
        Strings list;
        std::string text;
        bool added;
    };
    const Case cases[] = {
        {{}, "1", true},
        {{"10"}, "1", false},  // port 1 is taken for the listed port 10
        {{"1"}, "10", true},
        {{"3", "12"}, "12", false},
        {{"192.168.0.110"}, "192.168.0.11", false},  // a shorter address with the same start
        {{"192.168.0.11"}, "192.168.0.110", true},
        {{"Host-A.local"}, "host-a", false},  // letter case ignored
        {{"127.0.0.1"}, "127.0.0.1:5870", true},
        {{"a"}, "", false},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        Strings list = c.list;
        EXPECT_EQ(addUnderListRule(list, c.text), c.added) << c.text;
        EXPECT_EQ(list.size(), c.list.size() + (c.added ? 1 : 0)) << c.text;
    }
}

// Tokens are split on spaces and tabs and only the first 20 are kept: from 25 addresses the last
// kept is 10.0.0.20.
TEST(NodrixRules, SearchTextIsCutIntoAtMostTwentyEntries) {
    EXPECT_EQ(cutSearchText(""), Strings{});
    EXPECT_EQ(cutSearchText("   "), Strings{});
    EXPECT_EQ(cutSearchText("  a:1 \tb:2\t\tc "), (Strings{"a:1", "b:2", "c"}));
    std::string many;
    for (int i = 1; i <= 25; ++i) many += "10.0.0." + std::to_string(i) + " ";
    const Strings first = cutSearchText(many.c_str());
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.back(), "10.0.0.20");
    // A token keeps 255 characters; cutting goes on after the next space.
    const std::string longToken(300, 'x');
    // 300 x characters become one token of 255; the remaining 45 are dropped, not started as a
    // second token, and y follows after the space.
    EXPECT_EQ(cutSearchText((longToken + " y").c_str()), (Strings{std::string(255, 'x'), "y"}));
    // A line end ends a token but cutting goes on only from a space or tab.
    EXPECT_EQ(cutSearchText("a\nb c"), (Strings{"a", "c"}));
}

// By the cases, six hex pairs separated by colons or dashes (mixed is fine) are accepted,
// surrounding blanks are trimmed, and output is upper case with colons. Refused are all zeros, all
// FF, any first octet with its low bit set (01, 03), five or seven pairs, no separators, a non-hex
// digit, dots, and a one-digit pair.
TEST(NodrixRules, OnlyASingleStationMacIsWritten) {
    struct Case {
        const char* text;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"02:1a:2b:3c:4d:5e", "02:1A:2B:3C:4D:5E"},
        {"02-1A-2B-3C-4D-5E", "02:1A:2B:3C:4D:5E"},
        {"  00:11:22:aa:Bb:cC ", "00:11:22:AA:BB:CC"},
        {"02:1a-2b:3c-4d:5e", "02:1A:2B:3C:4D:5E"},
        {"00:00:00:00:00:00", nullptr},
        {"FF:FF:FF:FF:FF:FF", nullptr},
        {"01:00:5e:00:00:01", nullptr},  // group address
        {"03:11:22:33:44:55", nullptr},
        {"02:1a:2b:3c:4d", nullptr},
        {"02:1a:2b:3c:4d:5e:6f", nullptr},
        {"021a2b3c4d5e", nullptr},
        {"02:1a:2b:3c:4d:5g", nullptr},
        {"02.1a.2b.3c.4d.5e", nullptr},
        {"2:1a:2b:3c:4d:5e0", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto mac = parseWritableMac(c.text);
        if (!c.written) {
            EXPECT_FALSE(mac) << c.text;
        } else {
            ASSERT_TRUE(mac) << c.text;
            EXPECT_EQ(macText(*mac), c.written);
        }
    }
}

// Ports must be 1 to 255 after trimming, leading zeros allowed; 256, signs, trailing letters,
// exponents and overflowing text give no value, which value_or turns into 0. Bauds must be whole
// numbers fitting an int: 2147483647 passes, 2147483648 and 9600.5 do not.
TEST(NodrixRules, PortAndBaudTextsAreTakenAsTheyAre) {
    const std::pair<const char*, int> ports[] = {
        {"1", 1},
        {"255", 255},
        {" 7 ", 7},
        {"03", 3},
        {"256", 0},
        {"257", 0},
        {"0", 0},
        {"-1", 0},
        {"abc", 0},
        {"3x", 0},
        {"", 0},
        {"1e2", 0},
        {"99999999999999", 0},
    };
    for (auto [text, port] : ports) EXPECT_EQ(parsePortText(text).value_or(0), port) << text;
    const std::pair<const char*, int> bauds[] = {
        {"38400", 38400},  {"256000", 256000},
        {"1200", 1200},    {"0", 0},
        {"-9600", 0},      {"fast", 0},
        {"9600.5", 0},     {"2147483647", 2147483647},
        {"2147483648", 0}, {"", 0},
    };
    for (auto [text, baud] : bauds) EXPECT_EQ(parseBaudText(text).value_or(0), baud) << text;
}

// Here korvo.ports is set but not reset, so every probe fails: Open probes 49 ports, finds none
// and falls back to port text 1.
TEST_F(Nodrix, OpensWithItsStartingValues) {
    korvo.ports = std::set<int>{};
    dlg.Open();
    EXPECT_EQ(dlg.title, kNotLinked);
    EXPECT_EQ(dlg.portText, "1");  // no port present
    EXPECT_TRUE(dlg.portList.empty());
    EXPECT_EQ(korvo.callsOf("probe").size(), 49u);
    EXPECT_EQ(dlg.baudText, "38400");
    EXPECT_EQ(dlg.baudList.size(), 10u);
    EXPECT_EQ(dlg.addressText, kPresetAddress);
    EXPECT_EQ(dlg.addressList, (Strings{kPresetAddress, "127.0.0.1"}));
    EXPECT_EQ(dlg.parityList, (Strings{"No Parity", "Odd Parity", "Even Parity"}));
    EXPECT_EQ(dlg.parityIndex, 0);
    EXPECT_EQ(dlg.captureButton, "捕获");
    EXPECT_TRUE(ui.messages.empty());
    // Without a port Link COM fails.
    dlg.LinkCom();
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    EXPECT_EQ(dlg.title, kFailed);
    // A failed link leaves the shared handle at zero.
    EXPECT_EQ(nodrixLink().handle, 0u);
}

// Ports 1, 3, 10 and 49 open; 50 is in the set but does not appear, so the probe stops at 49, and
// the list comes out in port order.
TEST_F(Nodrix, FillPortsListsThePortsThatOpen) {
    korvo.ports = std::set<int>{3, 10, 1, 49, 50};
    dlg.Open();
    EXPECT_EQ(dlg.portList, (Strings{"1", "3", "10", "49"}));
    EXPECT_EQ(dlg.portText, "1");
    EXPECT_EQ(dlg.portIndex, 0);
    // A listed "10" stands for port 1 too (list rule): it is not probed again.
    dlg.portList = {"10"};
    dlg.portIndex = -1;
    dlg.portText = "7";
    korvo.calls.clear();
    dlg.FillPorts();
    // callsOf matches by prefix, so "probe 1" also catches probe 10 to 19; nine calls means 11 to
    // 19 were probed while 1 and 10 were skipped because the listed "10" covers them.
    EXPECT_EQ(korvo.callsOf("probe 1").size(), 9u);  // 11..19, not 1 or 10
    // The kept "10" stays first and the newly found ports 3 and 49 follow in probe order.
    EXPECT_EQ(dlg.portList, (Strings{"10", "3", "49"}));
    EXPECT_EQ(dlg.portText, "10");  // nothing was selected: the first entry is
    // A selection stays.
    dlg.selectPort(2);
    dlg.FillPorts();
    EXPECT_EQ(dlg.portText, "49");
}

// Each pair fails the port or baud parse, so LinkCom reports failure without any openCom call even
// though port 1 would open.
TEST_F(Nodrix, RefusedPortAndBaudTextsNeverOpenAPort) {
    open();
    korvo.ports = std::set<int>{1};
    for (auto [port, baud] : std::vector<std::pair<std::string, std::string>>{
             {"257", "38400"}, {"0", "38400"}, {"x", "38400"}, {"1", "0"}, {"1", "fast"}}) {
        dlg.portText = port;
        dlg.baudText = baud;
        ui.messages.clear();
        korvo.calls.clear();
        dlg.LinkCom();
        EXPECT_EQ(ui.messages, Strings{"链接失败"}) << port << " " << baud;
        EXPECT_EQ(dlg.title, kFailed);
        EXPECT_TRUE(korvo.callsOf("openCom").empty()) << port << " " << baud;
    }
    // Auto link refuses a bad rate before it probes, and leaves the title.
    dlg.title = kNotLinked;
    korvo.calls.clear();
    ui.messages.clear();
    dlg.AutoLink();
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    EXPECT_EQ(dlg.title, kNotLinked);
    // baudText is still "fast" from the last loop pass, so no peakCom probe runs.
    EXPECT_TRUE(korvo.callsOf("peakCom").empty());
}

// Parity index 2 appears as the third number of the baud call after 8 data bits. With nothing
// scripted, the real library probes ports 1 to 19 with a 300 ms wait each and none answers.
TEST_F(Nodrix, AutoLinkProbesPortsOneToNineteen) {
    open();
    dlg.parityIndex = 2;
    dlg.baudText = "115200";
    dlg.AutoLink();
    const Strings probes = korvo.callsOf("peakCom");
    ASSERT_EQ(probes.size(), 19u);
    EXPECT_EQ(probes.front(), "peakCom 1 300");
    EXPECT_EQ(probes.back(), "peakCom 19 300");
    EXPECT_EQ(korvo.callsOf("baud"), Strings{"baud 115200 8 2 0"});
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    EXPECT_EQ(dlg.title, kNotLinked);  // the title is not changed
    // The probe on port 5 answers: its link is closed and the port opened again.
    korvo.calls.clear();
    ui.messages.clear();
    // Four nonzero results and then 0: ports 1 to 4 fail and port 5 answers, so probing stops
    // after five calls. The probe's link is closed and port 5 opened again, the scripted 0 giving
    // scriptedHandle, and a scripted getMac fills the MAC edit.
    korvo.results["peakCom"] = {3001, 3001, 3001, 3001, 0};
    korvo.results["openCom"] = {0};
    korvo.results["getMac"] = {0};
    korvo.macs = {"02:00:00:00:00:05"};
    dlg.AutoLink();
    EXPECT_EQ(korvo.callsOf("peakCom").size(), 5u);
    EXPECT_EQ(korvo.callsOf("close").size(), 1u);
    EXPECT_EQ(korvo.callsOf("openCom"), Strings{"openCom 5"});
    EXPECT_EQ(dlg.portText, "5");
    EXPECT_EQ(dlg.portList, Strings{"5"});
    EXPECT_EQ(dlg.title, kLinked);
    EXPECT_EQ(dlg.macEdit, "02:00:00:00:00:05");
    EXPECT_TRUE(ui.messages.empty());
    // Reset here so TearDown does not pass the scripted handle 77 to RVC_Close.
    nodrixLink().reset();
}

// Setting the handle to the scripted one makes WriteMac act as linked. Each case scripts setMac
// and getMac results and the text getMac returns. Success needs the read-back to parse to the same
// six octets, so dash or lower-case forms match while a changed last octet or garbled text reports
// a write error.
TEST_F(Nodrix, WriteMacComparesTheReadBackAsOctets) {
    open();
    nodrixLink().handle = korvo.scriptedHandle;
    struct Case {
        const char* typed;
        std::deque<int> set, get;
        const char* readBack;
        Strings messages;
        bool setCalled;
    };
    const Case cases[] = {
        {"02:1a:2b:3c:4d:5e", {0}, {0}, "02-1A-2B-3C-4D-5E", {"修改成功"}, true},
        {"02:1a:2b:3c:4d:5e", {0}, {0}, "02:1a:2b:3c:4d:5e", {"修改成功"}, true},
        // A write that did not take is said, not passed over.
        {"02:1a:2b:3c:4d:5e", {0}, {0}, "02:1A:2B:3C:4D:5F", {"修改MAC出错"}, true},
        {"02:1a:2b:3c:4d:5e", {0}, {0}, "garbled", {"修改MAC出错"}, true},
        {"02:1a:2b:3c:4d:5e", {3027}, {}, "", {"修改MAC出错"}, true},
        {"02:1a:2b:3c:4d:5e", {0}, {3005}, "", {"读取MAC出错"}, true},
        {"ff:ff:ff:ff:ff:ff", {}, {}, "", {"修改MAC出错"}, false},
        {"hello", {}, {}, "", {"修改MAC出错"}, false},
    };
    for (const Case& c : cases) {
        korvo.calls.clear();
        ui.messages.clear();
        korvo.results["setMac"] = c.set;
        korvo.results["getMac"] = c.get;
        korvo.macs = {c.readBack};
        dlg.macEdit = c.typed;
        dlg.WriteMac();
        EXPECT_EQ(ui.messages, c.messages) << c.typed << " " << c.readBack;
        // A refused typed text never reaches setMac; an accepted one is always sent in upper case
        // with colons.
        EXPECT_EQ(korvo.callsOf("setMac"),
                  c.setCalled ? Strings{"setMac 02:1A:2B:3C:4D:5E"} : Strings{})
            << c.typed;
    }
    nodrixLink().reset();
}

TEST_F(Nodrix, RestoreFactoryAsksAndReports) {
    open();
    // Without a link the dialog refuses before asking anything.
    dlg.RestoreFactory();
    EXPECT_EQ(ui.messages, Strings{"Connect controller first!"});
    EXPECT_TRUE(ui.questions.empty());
    nodrixLink().handle = korvo.scriptedHandle;
    ui.messages.clear();
    // Cancel: the question is asked but no reset is sent.
    ui.answers = {false};
    dlg.RestoreFactory();
    EXPECT_EQ(ui.questions, Strings{"Do you really want to default controller !"});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(korvo.callsOf("returnDefault").empty());
    // A nonzero returnDefault result reports failure and 0 reports success. Both runs raise the
    // timeout to 20000 ms around the reset and then set 5000 again, the default from SetUp.
    for (auto [rc, said] : {std::pair{3005, "Operate failed!"}, {0, "Operate seccuss!"}}) {
        korvo.calls.clear();
        ui.messages.clear();
        ui.answers = {true};
        korvo.results["setTimeOut"] = {0, 0};
        korvo.results["returnDefault"] = {rc};
        dlg.RestoreFactory();
        EXPECT_EQ(korvo.calls,
                  (Strings{"timeout 20000", "returnDefault 61749205", "timeout 5000"}));
        EXPECT_EQ(ui.messages, Strings{said});
    }
    nodrixLink().reset();
}

TEST_F(Nodrix, CaptureClearAboutAndStart) {
    open();
    dlg.Capture();  // cancelled
    EXPECT_EQ(ui.questions, Strings{"save txt CaptureOut"});
    EXPECT_FALSE(dlg.capturing);
    EXPECT_EQ(dlg.title, kNotLinked);
    // A queued path answers the save prompt, so capture starts and the path shows in the title.
    ui.paths = {std::string("/tmp/out.txt")};
    dlg.Capture();
    EXPECT_TRUE(dlg.capturing);
    EXPECT_EQ(dlg.title, "RVC Tools - MAC Modify - /tmp/out.txt");
    EXPECT_EQ(dlg.captureButton, "捕获中...");
    // A second Capture stops capturing; the title becomes the bare name, not the not-linked title.
    dlg.Capture();
    EXPECT_FALSE(dlg.capturing);
    EXPECT_EQ(dlg.title, "RVC Tools - MAC Modify");
    EXPECT_EQ(dlg.captureButton, "捕获");
    dlg.captureText = "x";
    dlg.Clear();
    EXPECT_EQ(dlg.captureText, "");
    dlg.About();
    EXPECT_EQ(ui.abouts, 1);
    EXPECT_TRUE(ui.messages.empty());

    // InitInstance succeeds with the real startup; a scripted nonzero startup result makes it fail
    // and show the port start-up message.
    CNodrixApp app(ui, korvo);
    EXPECT_TRUE(app.InitInstance());
    korvo.results["startup"] = {3007};
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(ui.messages, Strings{"Windows 通信端口初始化失败。"});
}

// Runs against a real ctrlsim over TCP; factory is the MAC it stores at start, 17 characters in
// colon form.
TEST_F(Nodrix, EthernetLinkReadsAndWritesTheMac) {
    ASSERT_TRUE(sim.start(state.path()));
    const std::string factory = dumpMac(state.path());
    ASSERT_EQ(factory.size(), 17u);
    open();
    // Without a link: Read MAC fails aloud, Write MAC does nothing.
    dlg.ReadMac();
    EXPECT_EQ(ui.messages, Strings{"读取MAC出错"});
    ui.messages.clear();
    dlg.macEdit = "02:1a:2b:3c:4d:5e";
    dlg.WriteMac();
    // Without a link WriteMac stays silent, unlike ReadMac.
    EXPECT_TRUE(ui.messages.empty());

    // A port nobody listens on.
    dlg.addressText = "127.0.0.1:1";
    dlg.LinkIp();
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    EXPECT_EQ(dlg.title, kFailed);
    // A failed link does not add its address to the list.
    EXPECT_EQ(dlg.addressList.size(), 2u);
    ui.messages.clear();

    // Linking to the simulator reads its MAC into the edit and appends the address to the list.
    dlg.addressText = sim.address;
    dlg.LinkIp();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg.title, kLinked);
    EXPECT_EQ(dlg.macEdit, factory);
    EXPECT_EQ(dlg.addressList.back(), sim.address);
    const LinkHandle first = nodrixLink().handle;
    EXPECT_NE(first, 0u);

    // Lower case is taken and stored as six octets.
    dlg.macEdit = "02:1a:2b:3c:4d:5e";
    dlg.WriteMac();
    EXPECT_EQ(ui.messages, Strings{"修改成功"});
    EXPECT_EQ(dumpMac(state.path()), "02:1A:2B:3C:4D:5E");
    // Refused texts write nothing.
    for (const char* bad : {"00:00:00:00:00:00", "ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb",
                            "02:1a:2b:3c:4d", "zz:1a:2b:3c:4d:5e"}) {
        // After each refusal the stored MAC is read back from the state folder to show nothing was
        // written.
        ui.messages.clear();
        dlg.macEdit = bad;
        dlg.WriteMac();
        EXPECT_EQ(ui.messages, Strings{"修改MAC出错"}) << bad;
        EXPECT_EQ(dumpMac(state.path()), "02:1A:2B:3C:4D:5E") << bad;
    }
    ui.messages.clear();
    dlg.ReadMac();
    EXPECT_EQ(dlg.macEdit, "02:1A:2B:3C:4D:5E");

    // Restore factory: Cancel keeps the address, OK brings the factory one back.
    ui.answers = {false, true};
    dlg.RestoreFactory();
    // The first queued answer cancels, so the stored MAC is unchanged.
    EXPECT_EQ(dumpMac(state.path()), "02:1A:2B:3C:4D:5E");
    dlg.RestoreFactory();
    EXPECT_EQ(ui.messages, Strings{"Operate seccuss!"});
    EXPECT_EQ(dumpMac(state.path()), factory);
    ui.messages.clear();

    // Linking again closes the first link; the address is listed once.
    dlg.LinkIp();
    EXPECT_EQ(dlg.title, kLinked);
    unsigned char st;
    // The relink closed the first handle, so the library answers it with kBadHandle.
    EXPECT_EQ(RVC_GetState(first, &st), controller::kBadHandle);
    EXPECT_EQ(std::count(dlg.addressList.begin(), dlg.addressList.end(), sim.address), 1);
    // Watch on a live link leaves the title as it is.
    dlg.Watch();
    EXPECT_EQ(dlg.title, kLinked);

    dlg.CloseLink();
    EXPECT_EQ(dlg.title, kNotLinked);
    EXPECT_EQ(nodrixLink().handle, 0u);
    // A second CloseLink finds no handle, keeps the title and shows no message.
    dlg.CloseLink();
    EXPECT_EQ(dlg.title, kNotLinked);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Nodrix, SearchAddsTheAnsweringControllers) {
    ASSERT_TRUE(sim.start(state.path()));
    // Points the library's search at the simulator's discovery port. Search then calls searchEth
    // with the 10230 and 100 seen in the logged call and appends the answering address, only once
    // even on a second search.
    controller::setSearchList("127.0.0.1:" + std::to_string(sim.discoveryPort));
    open();
    dlg.Search();
    EXPECT_EQ(korvo.callsOf("searchEth"), Strings{"searchEth 10230 100"});
    EXPECT_EQ(dlg.addressList, (Strings{kPresetAddress, "127.0.0.1", sim.address}));
    dlg.Search();
    EXPECT_EQ(dlg.addressList.size(), 3u);
    // A failing search changes nothing.
    korvo.results["searchEth"] = {3002};
    dlg.Search();
    EXPECT_EQ(dlg.addressList.size(), 3u);
}

TEST_F(Nodrix, LostLinkChangesOnlyTheTitle) {
    ASSERT_TRUE(sim.start(state.path()));
    open();
    dlg.addressText = sim.address;
    dlg.LinkIp();
    ASSERT_EQ(dlg.title, kLinked);
    // Once the simulator is killed, the next Watch must notice within two seconds, drop the handle
    // and show the lost title without any message; a second Watch keeps that title.
    sim.kill();
    const auto t0 = std::chrono::steady_clock::now();
    dlg.Watch();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(dlg.title, kLost);
    EXPECT_EQ(nodrixLink().handle, 0u);
    EXPECT_TRUE(ui.messages.empty());
    dlg.Watch();
    EXPECT_EQ(dlg.title, kLost);
    // The next link works as usual.
    ASSERT_TRUE(sim.start(state.path()));
    // The address is taken again from the restarted simulator before linking.
    dlg.addressText = sim.address;
    dlg.LinkIp();
    EXPECT_EQ(dlg.title, kLinked);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Nodrix, SerialLinkOverAPseudoTerminal) {
    // The simulator serves its serial link at COM3 in the work folder, which is the library's COM
    // folder, so the real probe finds port 3 alone.
    ASSERT_TRUE(sim.start(state.path(), {"--serial-link", work.file("COM3")}));
    korvo.ports.reset();
    dlg.Open();
    EXPECT_EQ(dlg.portList, Strings{"3"});
    EXPECT_EQ(dlg.portText, "3");

    dlg.AutoLink();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg.title, kLinked);
    EXPECT_EQ(dlg.macEdit, dumpMac(state.path()));
    // AutoLink probes ports 1, 2 and 3 and stops at 3, the first that answers.
    EXPECT_EQ(korvo.callsOf("peakCom").size(), 3u);
    // While linked the port is the link's: the probe does not list it twice or take it.
    dlg.FillPorts();
    EXPECT_EQ(dlg.portList, Strings{"3"});

    // 259 would be port 3 if taken modulo 256.
    dlg.portText = "259";
    dlg.LinkCom();
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    EXPECT_EQ(dlg.title, kFailed);
    ui.messages.clear();

    // A valid port with another rate and parity links again; the dash-form MAC is then stored in
    // upper case with colons.
    dlg.portText = "3";
    dlg.baudText = "56000";
    dlg.parityIndex = 2;
    dlg.LinkCom();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg.title, kLinked);
    dlg.macEdit = "0a-bb-cc-dd-ee-01";
    dlg.WriteMac();
    EXPECT_EQ(ui.messages, Strings{"修改成功"});
    EXPECT_EQ(dumpMac(state.path()), "0A:BB:CC:DD:EE:01");
    ui.messages.clear();

    sim.kill();
    // After the kill, Watch reports the lost link and drops the handle without a message.
    dlg.Watch();
    EXPECT_EQ(dlg.title, kLost);
    EXPECT_EQ(nodrixLink().handle, 0u);
    EXPECT_TRUE(ui.messages.empty());
    // The link of the killed controller is gone: nothing answers now.
    dlg.LinkCom();
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
}

TEST_F(Nodrix, ASilentPortNeverHoldsTheDialog) {
    // A terminal with nothing behind it: opens, takes the request and never answers.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The symlink in the COM folder is what lets the library see port 2.
    ASSERT_EQ(::symlink(::ptsname(master), work.file("COM2").c_str()), 0);
    korvo.ports.reset();
    dlg.Open();
    EXPECT_EQ(dlg.portText, "2");
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    dlg.AutoLink();  // port 2 waits its 300 ms, the others fail at once
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(ui.messages, Strings{"链接失败"});
    controller::setDefaultTimeout(400);
    t0 = Clock::now();
    dlg.LinkCom();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(dlg.title, kFailed);
    EXPECT_EQ(nodrixLink().handle, 0u);
    ::close(master);
}
