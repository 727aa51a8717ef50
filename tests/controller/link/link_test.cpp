// The library against a real ctrlsim on 127.0.0.1: handles, every call, the read-back of what
// was stored, the faults and the serial link over a pseudo-terminal.
#include "controller/link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "controller/sim_process.h"
#include "platform/tasks/tasks.h"
#include "support/fakes.h"

using namespace controller;
using pv::test::runCapture;
using pv::test::SimProcess;
using pv::test::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

// Runs ctrlsim dump on a state directory, optionally reporting its exit status, and returns its
// stdout.
std::string dump(const std::string& state, const std::vector<std::string>& what,
                 int* status = nullptr) {
    std::vector<std::string> args = {pv::test::ctrlsimPath(), "dump", "--state", state};
    args.insert(args.end(), what.begin(), what.end());
    int st = 0;
    std::string out = runCapture(args, st);
    if (status) *status = st;
    return out;
}

// Parsed as float, not double, so values read back compare exactly with the float vectors that
// were written.
std::vector<float> floats(const std::string& text) {
    std::vector<float> v;
    std::istringstream in(text);
    float f;
    while (in >> f) v.push_back(f);
    return v;
}

// Distinct values i·scale + 0.25, for example ramp(3, 0.5) = {0.25, 0.75, 1.25}. Even element 0 is
// non-zero, so it differs from unwritten storage, which reads 0.
std::vector<float> ramp(std::size_t n, float scale) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = float(i) * scale + 0.25f;
    return v;
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class Link : public ::testing::Test {
protected:
    // Every test starts with, and returns, the same 5000 default, so a test that lowers it cannot
    // affect the next.
    void SetUp() override { setDefaultTimeout(5000); }
    void TearDown() override {
        Tarn_Close(h);
        setDefaultTimeout(5000);
    }
    void startSim(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(sim.start(state.path(), extra));
    }
    void open() { ASSERT_EQ(Tarn_OpenEth(sim.address.c_str(), &h), kOk); }

    TempDir state, work;
    SimProcess sim;
    LinkHandle h = 0;
};

}  // namespace

// Neither 0 nor 987654 was ever returned by an open, so each call must fail with kBadHandle in
// under 50 ms.
TEST_F(Link, HandleZeroAndClosedHandlesAnswerAtOnce) {
    unsigned char s;
    float f = 1;
    char mac[32];
    for (LinkHandle bad : {LinkHandle(0), LinkHandle(987654)}) {
        auto t = Clock::now();
        EXPECT_EQ(RVC_GetState(bad, &s), kBadHandle);
        EXPECT_EQ(Tarn_FlashWritef(bad, 1, 1, &f), kBadHandle);
        EXPECT_EQ(Tarn_Direct_SetTable(bad, 0, 1, &f), kBadHandle);
        EXPECT_EQ(Tarn_BasDown(bad, "/nonexistent", 0), kBadHandle);
        EXPECT_EQ(RVC_GetMac(bad, mac), kBadHandle);
        EXPECT_LT(secondsSince(t), 0.05);
    }
    EXPECT_EQ(Tarn_Close(0), kOk);  // does nothing
    EXPECT_EQ(Tarn_Close(987654), kBadHandle);
}

TEST_F(Link, OpenPollCloseAndTheControllersSizes) {
    startSim();
    open();
    EXPECT_NE(h, 0u);
    unsigned char s = 0;
    EXPECT_EQ(RVC_GetState(h, &s), kOk);
    int size = 0;
    EXPECT_EQ(RVC_GetTableSize(h, &size), kOk);
    EXPECT_EQ(size, 500000);
    EXPECT_EQ(Tarn_Close(h), kOk);
    EXPECT_EQ(Tarn_Close(h), kBadHandle);  // repeated close is harmless
    EXPECT_EQ(RVC_GetState(h, &s), kBadHandle);
    // Default port, bad addresses, nobody listening.
    LinkHandle x = 7;
    EXPECT_EQ(Tarn_OpenEth("", &x), kBadAddress);
    EXPECT_EQ(x, 0u);
    // 99999 exceeds the largest TCP port, so it is rejected as an address rather than tried.
    EXPECT_EQ(Tarn_OpenEth("127.0.0.1:99999", &x), kBadAddress);
    EXPECT_EQ(Tarn_OpenEth("127.0.0.1:1", &x), kRefused);
    EXPECT_EQ(x, 0u);
}

TEST_F(Link, FlashTableAndFilesReadBackExactly) {
    startSim();
    open();
    auto block = ramp(250000, 0.5f);  // more than one chunk
    ASSERT_EQ(Tarn_FlashWritef(h, 7, int(block.size()), block.data()), kOk);
    EXPECT_EQ(floats(dump(state.path(), {"flash", "7"})), block);
    EXPECT_EQ(dump(state.path(), {"flash", "8"}), "");  // never written: nothing
    struct stat st {};
    // An unwritten block has no file in the state directory.
    EXPECT_NE(::stat((state.path() + "/flash/8.f32").c_str(), &st), 0);  // stored sparsely

    auto tab = ramp(1000, -1.5f);
    // Fills exactly the last 1000 entries, 499000–499999.
    ASSERT_EQ(Tarn_Direct_SetTable(h, 499000, 1000, tab.data()), kOk);
    EXPECT_EQ(floats(dump(state.path(), {"table", "499000", "1000"})), tab);
    EXPECT_EQ(floats(dump(state.path(), {"table", "0", "2"})), (std::vector<float>{0, 0}));

    std::ofstream(work.file("BasicFile1.bas"), std::ios::binary) << "MOVEABS(1,2)\r\nMOVE(3,4)\r\n";
    ASSERT_EQ(Tarn_BasDown(h, work.file("BasicFile1.bas").c_str(), 0), kOk);
    ASSERT_EQ(RVC_Down3File(h, work.file("BasicFile1.bas").c_str(), "job"), kOk);
    EXPECT_EQ(dump(state.path(), {"files"}), "BasicFile1.bas\njob\n");
    EXPECT_EQ(dump(state.path(), {"file", "job"}), "MOVEABS(1,2)\r\nMOVE(3,4)\r\n");
    // MOVEABS(1,2) gives (1,2); the relative MOVE(3,4) then adds to reach (4,6).
    EXPECT_EQ(dump(state.path(), {"trace", "job"}), "1.000000 2.000000 T\n4.000000 6.000000 C\n");

    // What the controller cannot hold is refused before anything is sent.
    float f = 1;
    EXPECT_EQ(Tarn_FlashWritef(h, 1000, 1, &f), kOutOfRange);
    EXPECT_EQ(Tarn_FlashWritef(h, -1, 1, &f), kOutOfRange);
    // 499999 + 2 runs one entry past the table's end.
    EXPECT_EQ(Tarn_Direct_SetTable(h, 499999, 2, tab.data()), kOutOfRange);
    EXPECT_EQ(Tarn_Direct_SetTable(h, -1, 1, &f), kOutOfRange);
    // A controller name containing a separator is refused with kBadName.
    EXPECT_EQ(RVC_Down3File(h, work.file("BasicFile1.bas").c_str(), "a/b"), kBadName);
    EXPECT_EQ(Tarn_BasDown(h, work.file("missing.bas").c_str(), 0), kFileRead);
    unsigned char s;
    EXPECT_EQ(RVC_GetState(h, &s), kOk);  // the link is still good

    // It all survives a restart of the controller.
    sim.stop();
    // The state directory keeps what was stored, and dump reads it without a simulator running.
    EXPECT_EQ(floats(dump(state.path(), {"flash", "7"})), block);
    int status = 0;
    dump(state.path(), {"flash", "1000"}, &status);
    // dump exits with 2 both for a block out of range and for a file that does not exist.
    EXPECT_EQ(status, 2);
    dump(state.path(), {"file", "nothing"}, &status);
    EXPECT_EQ(status, 2);
}

TEST_F(Link, MacWriteReadAndFactoryRestore) {
    startSim();
    open();
    char mac[256] = "";
    ASSERT_EQ(RVC_GetMac(h, mac), kOk);
    const std::string factory = mac;
    // Six two-digit pairs with five separators.
    EXPECT_EQ(factory.size(), 17u);
    ASSERT_EQ(RVC_SetMac(h, "0a-1b-2c-3d-4e-5f"), kOk);
    ASSERT_EQ(RVC_GetMac(h, mac), kOk);
    // Lower case with dashes is accepted and stored as upper case with colons.
    EXPECT_STREQ(mac, "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(dump(state.path(), {"mac"}), "0A:1B:2C:3D:4E:5F\n");
    // Refused: empty, five pairs, a non-hex digit, seven pairs.
    for (const char* bad : {"", "0A:1B:2C:3D:4E", "0A:1B:2C:3D:4E:5G", "0A:1B:2C:3D:4E:5F:00"})
        EXPECT_EQ(RVC_SetMac(h, bad), kBadMac) << bad;
    float f = 3;
    ASSERT_EQ(Tarn_FlashWritef(h, 2, 1, &f), kOk);
    // A wrong restore code changes nothing, as the unchanged MAC shows.
    EXPECT_EQ(RVC_ReturnDefault(h, 12345), kBadRestoreCode);
    EXPECT_EQ(dump(state.path(), {"mac"}), "0A:1B:2C:3D:4E:5F\n");
    ASSERT_EQ(RVC_SetTimeOut(h, 20000), kOk);
    ASSERT_EQ(RVC_ReturnDefault(h, 61749205), kOk);
    EXPECT_EQ(dump(state.path(), {"mac"}), factory + "\n");
    EXPECT_EQ(dump(state.path(), {"flash", "2"}), "");
}

TEST_F(Link, SearchAsksOnlyTheListedAddresses) {
    startSim();
    char buf[10240];
    setSearchList("127.0.0.1:" + std::to_string(sim.discoveryPort));
    ASSERT_EQ(Tarn_SearchEthlist(buf, sizeof buf, 100), kOk);
    EXPECT_EQ(std::string(buf), sim.address);
    // Listed twice, answered once; an address nobody answers on adds nothing.
    setSearchList("127.0.0.1:" + std::to_string(sim.discoveryPort) +
                  " 127.0.0.1:" + std::to_string(sim.discoveryPort) + " 127.0.0.2:1");
    ASSERT_EQ(RVC_SearchEth(buf, sizeof buf, 100), kOk);
    EXPECT_EQ(std::string(buf), sim.address);
    // The answer that does not fit a small buffer is left out whole.
    ASSERT_EQ(RVC_SearchEth(buf, 5, 100), kOk);
    EXPECT_STREQ(buf, "");
    setSearchList("127.0.0.1:1");
    ASSERT_EQ(RVC_SearchEth(buf, sizeof buf, 50), kOk);
    EXPECT_STREQ(buf, "");
}

TEST_F(Link, APollDuringATransferIsBusyNotLost) {
    // With slow=300, the poll 100 ms into the write meets a transfer still in progress.
    startSim({"--fault", "slow=300"});
    open();
    auto block = ramp(1000, 1);
    std::atomic<int> rc{-100};
    pv::tasks::Thread t([&] { rc = Tarn_FlashWritef(h, 3, 1000, block.data()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned char s;
    // The poll is answered kBusy, and the concurrent write still ends kOk.
    EXPECT_EQ(RVC_GetState(h, &s), kBusy);
    t.join();
    EXPECT_EQ(rc, kOk);
    EXPECT_EQ(RVC_GetState(h, &s), kOk);
}

// Every fault ends the call with a code within the time-out and leaves the controller's state
// exactly as it was.
TEST_F(Link, FaultsEndInACodeAndLeaveTheControllerUnchanged) {
    struct Case {
        std::vector<std::string> fault;
        int expect;
    } cases[] = {
        {{"--fault", "drop-after=100000"}, kLinkLost},
        {{"--fault", "stall-after=100000"}, kTimeout},
        {{"--fault", "garbage"}, kBadReply},
        {{"--fault", "slow=1500"}, kTimeout},
    };
    auto before = ramp(300000, 2);
    auto after = ramp(300000, 3);
    for (const Case& c : cases) {
        TempDir dir;
        {
            // A fault-free simulator seeds the directory with before in flash block 5 and table
            // 10–100009. The faulty one then starts on that same state.
            SimProcess clean;
            ASSERT_TRUE(clean.start(dir.path()));
            LinkHandle g = 0;
            ASSERT_EQ(Tarn_OpenEth(clean.address.c_str(), &g), kOk);
            ASSERT_EQ(Tarn_FlashWritef(g, 5, int(before.size()), before.data()), kOk);
            ASSERT_EQ(Tarn_Direct_SetTable(g, 10, 100000, before.data()), kOk);
            Tarn_Close(g);
        }
        SimProcess faulty;
        ASSERT_TRUE(faulty.start(dir.path(), c.fault));
        // A 1000 ms default, so that stalls and slow=1500 exceed it while the call stays short.
        setDefaultTimeout(1000);
        LinkHandle g = 0;
        // Only slow=1500 is too slow to complete the open within 1000 ms.
        ASSERT_EQ(Tarn_OpenEth(faulty.address.c_str(), &g),
                  c.fault[1] == "slow=1500" ? kTimeout : kOk)
            << c.fault[1];
        if (g == 0) {  // the slow controller cannot even say hello in time: open a patient link
            setDefaultTimeout(3000);
            ASSERT_EQ(Tarn_OpenEth(faulty.address.c_str(), &g), kOk);
            // Restores the 1000 ms limit on this link after the patient open, so the write below
            // still times out.
            RVC_SetTimeOut(g, 1000);
        }
        auto t = Clock::now();
        EXPECT_EQ(Tarn_FlashWritef(g, 5, int(after.size()), after.data()), c.expect) << c.fault[1];
        // 1.8 s covers the 1 s time-out plus process and network overhead; a stuck call would
        // exceed it.
        EXPECT_LT(secondsSince(t), 1.8) << c.fault[1];
        // The link is spent: further calls answer at once.
        unsigned char s;
        EXPECT_NE(RVC_GetState(g, &s), kOk);
        Tarn_Close(g);
        faulty.stop();
        // The interrupted write of after must not reach flash block 5, or the table seeded before
        // it.
        EXPECT_EQ(floats(dump(dir.path(), {"flash", "5"})), before) << c.fault[1];
        EXPECT_EQ(floats(dump(dir.path(), {"table", "10", "100000"})),
                  std::vector<float>(before.begin(), before.begin() + 100000))
            << c.fault[1];
    }
}

TEST_F(Link, ARefusingControllerGivesNoLink) {
    startSim({"--fault", "refuse"});
    LinkHandle x = 5;
    // The handle, preset to 5, must be cleared on refusal.
    EXPECT_EQ(Tarn_OpenEth(sim.address.c_str(), &x), kRefused);
    EXPECT_EQ(x, 0u);
}

TEST_F(Link, AControllerKilledInTheMiddleOfATransferIsNoticedAndChangesNothing) {
    startSim({"--fault", "slow=200"});
    open();
    // The existing comment gives the size as 16 MB: 4000000 floats at 4 bytes each.
    auto big = ramp(4000000, 1);  // 16 MB: several chunks, each answered slowly
    std::atomic<int> rc{-100};
    auto t0 = Clock::now();
    pv::tasks::Thread t([&] { rc = Tarn_FlashWritef(h, 9, int(big.size()), big.data()); });
    // The 700 ms wait lets the slow transfer get under way before the simulator is killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sim.kill();
    t.join();
    EXPECT_EQ(rc, kLinkLost);
    EXPECT_LT(secondsSince(t0), 5.0);
    // Nothing of block 9 was kept, not even a partial file.
    EXPECT_EQ(dump(state.path(), {"flash", "9"}), "");
    struct stat st {};
    EXPECT_NE(::stat((state.path() + "/flash/9.f32").c_str(), &st), 0);
}

TEST_F(Link, CloseFromAnotherThreadEndsACallInFlight) {
    setDefaultTimeout(3000);
    TempDir other;
    SimProcess stalling;
    ASSERT_TRUE(stalling.start(other.path(), {"--fault", "stall-after=1000"}));
    ASSERT_EQ(Tarn_OpenEth(stalling.address.c_str(), &h), kOk);
    auto data = ramp(10000, 1);
    std::atomic<int> rc{-100};
    auto t0 = Clock::now();
    pv::tasks::Thread t([&] { rc = Tarn_FlashWritef(h, 1, 10000, data.data()); });
    // By 200 ms the write is running against the stalled simulator. The close must end it with
    // kLinkLost well before the 3000 ms time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Tarn_Close(h), kOk);
    t.join();
    EXPECT_EQ(rc, kLinkLost);
    EXPECT_LT(secondsSince(t0), 1.0);
    // Cleared so that TearDown does not close the handle a second time.
    h = 0;
}

TEST_F(Link, SerialLinkOverAPseudoTerminal) {
    const std::string com = work.file("COM3");
    startSim({"--serial-link", com});
    setComDir(work.path());
    // With setComDir, port 3 maps to the file COM3 in that directory, where the simulator created
    // its terminal.
    EXPECT_EQ(comDevicePath(3), com);
    // A rate without a standard constant, odd parity.
    ASSERT_EQ(RVC_SetComDefaultBaud(56000, 8, 1, 0), kOk);
    ASSERT_EQ(RVC_OpenCom(3, &h), kOk);
    unsigned char s;
    EXPECT_EQ(RVC_GetState(h, &s), kOk);
    char mac[256];
    EXPECT_EQ(RVC_GetMac(h, mac), kOk);
    auto data = ramp(3000, 1);
    ASSERT_EQ(Tarn_FlashWritef(h, 4, 3000, data.data()), kOk);
    EXPECT_EQ(floats(dump(state.path(), {"flash", "4"})), data);
    // Locked while in use, also against the port probe.
    LinkHandle second = 0;
    // While one handle holds port 3, a second open and the probe both see it as taken.
    EXPECT_EQ(RVC_OpenCom(3, &second), kPortInUse);
    EXPECT_FALSE(serialPortOpens(3));
    EXPECT_EQ(RVC_Close(h), kOk);
    h = 0;
    // The probe finds it again; a port with no device does not answer.
    ASSERT_EQ(RVC_SetComDefaultBaud(38400, 8, 0, 0), kOk);
    // Once the port is free, the probe opens it and hands back a handle.
    EXPECT_EQ(RVC_PeakCom(3, 300, &h), kOk);
    EXPECT_NE(h, 0u);
    LinkHandle none = 3;
    // Port 4 has no device; the handle, preset to 3, is cleared.
    EXPECT_EQ(RVC_PeakCom(4, 300, &none), kSerialOpen);
    EXPECT_EQ(none, 0u);
    // Restores the default directory so later tests do not probe the work directory.
    setComDir("");
}

TEST_F(Link, PortProbeListsOnlyFreeTerminals) {
    const std::string com = work.file("COM3");
    startSim({"--serial-link", com});
    setComDir(work.path());
    // Neither a plain file nor a FIFO is a port; a FIFO with no writer must not hold the probe.
    { std::ofstream(work.file("COM4")) << "x"; }
    ASSERT_EQ(::mkfifo(work.file("COM5").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/nonexistent/tty", work.file("COM6").c_str()), 0);
    const auto t0 = Clock::now();
    EXPECT_TRUE(serialPortOpens(3));
    for (int port : {4, 5, 6, 7}) EXPECT_FALSE(serialPortOpens(port)) << port;
    // All five probes must finish within 1 s, so opening the FIFO without a writer cannot wait
    // indefinitely.
    EXPECT_LT(secondsSince(t0), 1.0);
    // Probing does not disturb the controller's line.
    ASSERT_EQ(RVC_SetComDefaultBaud(38400, 8, 0, 0), kOk);
    ASSERT_EQ(RVC_OpenCom(3, &h), kOk);
    unsigned char s;
    EXPECT_EQ(RVC_GetState(h, &s), kOk);
    // Starting the library again while a link is open returns kOk.
    EXPECT_EQ(startLibrary(), kOk);
    // A pseudo-terminal drops the parity bit; every parity links, also one after another.
    for (int parity : {2, 2, 1, 1, 0, 2}) {
        RVC_Close(h);
        ASSERT_EQ(RVC_SetComDefaultBaud(9600, 8, parity, 0), kOk);
        EXPECT_EQ(RVC_OpenCom(3, &h), kOk) << parity;
        EXPECT_EQ(RVC_GetState(h, &s), kOk) << parity;
    }
    setComDir("");
}

TEST_F(Link, PackageIsWrittenBesideTheBasicFile) {
    const std::string bas = work.file("BasicFile1.bas");
    std::ofstream(bas, std::ios::binary) << "MOVE(1,1)\r\n";
    std::vector<char> record(40960, 'x');
    char name[64] = {};
    ASSERT_EQ(RVC_MakeOneFileVrt(record.data(), name, bas.c_str()), kOk);
    ASSERT_EQ(
        RVC_MakeQbx2(record.data(), name, (std::string(name) + "BasicFile1.qbx").c_str(), 0, 0),
        kOk);
    std::ifstream in(work.file("BasicFile1.qbx"), std::ios::binary);
    std::string pkg((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(pkg.size(), 40u);
    EXPECT_EQ(pkg.substr(0, 5), "PVQBX");
    EXPECT_NE(pkg.find("BasicFile1.bas"), std::string::npos);
    EXPECT_NE(pkg.find("MOVE(1,1)\r\n"), std::string::npos);
    // The last four bytes are the CRC-32 of everything before them, stored least significant byte
    // first.
    EXPECT_EQ(proto::crc32(pkg.data(), pkg.size() - 4),
              std::uint32_t(std::uint8_t(pkg[pkg.size() - 4])) |
                  std::uint32_t(std::uint8_t(pkg[pkg.size() - 3])) << 8 |
                  std::uint32_t(std::uint8_t(pkg[pkg.size() - 2])) << 16 |
                  std::uint32_t(std::uint8_t(pkg[pkg.size() - 1])) << 24);
    // A Basic file changed since the project was made is not packed.
    std::ofstream(bas, std::ios::binary) << "MOVE(2,2)\r\n";
    // The project record no longer matches the changed .bas, so no package is made.
    EXPECT_EQ(RVC_MakeQbx2(record.data(), name, "BasicFile1.qbx", 0, 0), kBadPackage);
    std::vector<char> empty(40960, 0);
    // An all-zero record is refused the same way as a stale one.
    EXPECT_EQ(RVC_MakeQbx2(empty.data(), name, "x.qbx", 0, 0), kBadPackage);
    // A missing Basic file fails as a read error, kFileRead, not as kBadPackage.
    EXPECT_EQ(RVC_MakeOneFileVrt(record.data(), name, work.file("none.bas").c_str()), kFileRead);
}
