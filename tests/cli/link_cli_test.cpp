// The command line's search, download and table against a real ctrlsim, run as processes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "controller/sim_process.h"
#include "core/generate/basic_drawings.h"
#include "document/pvn.h"
#include "support/fakes.h"

namespace pv::test {
namespace {

// Parses whitespace-separated numbers until the first token that is not one, so an empty dump
// gives an empty vector. This lets a ctrlsim dump be compared as values rather than as formatted
// text.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double f;
    while (in >> f) v.push_back(f);
    return v;
}

// Each test gets fresh work and state directories, a running simulator and two saved drawings.
// in.pvn has two groups: a single line, then a square, a jump and a circle. line.pvn holds only
// the first line.
class LinkCli : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", work.path().c_str(), 1);
        Workspace ws;
        CDezavaduvuDoc doc(ws);
        DrawingBuilder b(doc);
        b.group();
        b.line({{0, 0}, {10, 5}});
        b.group();
        b.line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
        b.jump({20, 5});
        b.circle(25, 5, 5, 0);
        // writePvn fills doc.text, which is then saved as in.pvn.
        writePvn(doc);
        input = work.file("in.pvn");
        writeFile(input, doc.text);
        Workspace singleWs;
        CDezavaduvuDoc single(singleWs);
        // A second drawing with only the line (0,0)–(10,5). The table test samples it by its
        // relative name, since outputs of the command line appear in the work directory.
        DrawingBuilder(single).group().line({{0, 0}, {10, 5}});
        writePvn(single);
        writeFile(work.file("line.pvn"), single.text);
        // ASSERT in SetUp stops the test before any command runs against a simulator that did not
        // start.
        ASSERT_TRUE(sim.start(state.path()));
    }
    // Removes the variable so tests that run later in this process do not see it.
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // Runs the built command-line binary with args. It keeps stdout in out and stderr in err, and
    // returns the exit status. A status of -1 remains only if runCapture never sets it.
    int cli(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(PLOTVANE_BINARY_DIR) + "/plotvane-cli");
        int status = -1;
        out = runCapture(args, status, &err, work.path());
        return status;
    }
    // Reads back what the simulator stored by running ctrlsim's dump on its state directory, or on
    // dir when given. The dump's own exit status is discarded.
    std::string dump(const std::vector<std::string>& what, const std::string& dir = {}) {
        std::vector<std::string> args = {ctrlsimPath(), "dump", "--state",
                                         dir.empty() ? state.path() : dir};
        args.insert(args.end(), what.begin(), what.end());
        int st = 0;
        return runCapture(args, st);
    }

    // work is the command line's directory for inputs, outputs and configuration; state is the
    // simulator's storage, which dump reads.
    TempDir work, state;
    SimProcess sim;
    std::string input, out, err;
};

// Exit codes seen across these tests: 0 for success, even when nothing answers; 1 for a bad
// argument; 2 for a failed operation.
TEST_F(LinkCli, SearchPrintsTheAnsweringControllers) {
    EXPECT_EQ(
        cli({"search", "--address", "127.0.0.1", "--port", std::to_string(sim.discoveryPort)}), 0);
    EXPECT_EQ(out, sim.address + "\n");
    EXPECT_EQ(cli({"search", "--address", "127.0.0.1:1"}), 0);  // nobody: nothing, still 0
    EXPECT_EQ(out, "");
    EXPECT_EQ(cli({"search", "--port", "x"}), 1);
}

TEST_F(LinkCli, DownloadsOfEveryKindReadBackExactly) {
    ASSERT_EQ(cli({"download", input, "--to", sim.address, "--kind", "qbx"}), 0) << err;
    EXPECT_EQ(out, "Successful!\n");
    // A qbx download leaves BasicFile1.bas and BasicFile1.qbx in the work directory. The file on
    // the controller must equal the local .bas byte for byte.
    const std::string bas = readFile(work.file("BasicFile1.bas"));
    ASSERT_FALSE(bas.empty());
    EXPECT_EQ(dump({"file", "BasicFile1.bas"}), bas);
    EXPECT_EQ(readFile(work.file("BasicFile1.qbx")).substr(0, 5), "PVQBX");
    // An existing file is replaced.
    ASSERT_EQ(cli({"--lang", "zh", "download", input, "--to", sim.address, "--kind", "qbx",
                   "--side", "3"}),
              0)
        << err;
    // The Chinese message is selected by --lang. Origin side 3 changes the generated program, so a
    // differing .bas shows the old file was overwritten.
    EXPECT_EQ(out, "成功!\n");
    EXPECT_NE(readFile(work.file("BasicFile1.bas")), bas);

    ASSERT_EQ(cli({"download", input, "--to", sim.address, "--kind", "qrj"}), 0) << err;
    EXPECT_EQ(dump({"file", "qrjFile1"}), readFile(work.file("qrjFile1.qrj")));
    ASSERT_EQ(cli({"download", input, "--to", sim.address, "--kind", "qrj", "--save", "a.qrj",
                   "--name", "job7"}),
              0)
        << err;
    EXPECT_EQ(dump({"file", "job7"}), readFile(work.file("a.qrj")));

    ASSERT_EQ(cli({"download", input, "--to", sim.address, "--kind", "bin", "--block", "5"}), 0)
        << err;
    // The same drawing is exported locally to compare with what the bin download put into flash
    // block 5.
    ASSERT_EQ(cli({"export", input, "-o", "same.bin"}), 0) << err;
    const std::string bin = readFile(work.file("same.bin"));
    std::vector<double> expected;
    // Reads the export as consecutive native floats; trailing bytes short of four are ignored.
    for (std::size_t i = 0; i + 4 <= bin.size(); i += 4) {
        float f;
        std::memcpy(&f, bin.data() + i, 4);
        expected.push_back(f);
    }
    // The same data, but for the file title the export puts into the header.
    auto stored = numbers(dump({"flash", "5"}));
    ASSERT_EQ(stored.size(), expected.size());
    std::string title;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Where flash holds 0 but the export does not, the export's value is taken as a title
        // character, up to four of them. For same.bin, these are the codes of 's', 'a', 'm', 'e'.
        // Every other position must match exactly as a float.
        if (float(stored[i]) == 0 && expected[i] != 0 && title.size() < 4)
            title.push_back(char(expected[i]));
        else
            EXPECT_EQ(float(stored[i]), float(expected[i])) << i;
    }
    EXPECT_EQ(title, "same");
}

TEST_F(LinkCli, TableWritesTheSampledCurve) {
    ASSERT_EQ(cli({"table", "line.pvn", "--to", sim.address, "--start", "3", "--count", "12",
                   "--pieces", "10"}),
              0)
        << err;
    EXPECT_EQ(out, "success!\n");
    // The line from (0,0) to (10,5) cut into 10 pieces by X gives Y at x = 0, 1, …, 10, so 0 to 5
    // in steps of 0.5, which is 11 values. The twelfth slot requested by --count reads 0.
    EXPECT_EQ(numbers(dump({"table", "3", "12"})),
              (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 0}));
    // Every group contributes its points, the chosen one last; the second group holds three
    // figures, so it cannot be the one.
    ASSERT_EQ(
        cli({"table", input, "--to", sim.address, "--group", "1", "--count", "4", "--pieces", "2"}),
        0)
        << err;
    // Points: the square (read back starting where the first line ended, (10, 5)), then the
    // chosen line; by X in 2 pieces of 5: the start 5, the square's top edge at x 5, the end 5.
    EXPECT_EQ(numbers(dump({"table", "0", "4"})), (std::vector<double>{5, 10, 5, 0}));
    // Group 2 holds the square, the jump and the circle, so the command fails with status 2 and
    // names the reason on stderr.
    EXPECT_EQ(cli({"table", input, "--to", sim.address, "--group", "2"}), 2);
    EXPECT_NE(err.find("not a single spline"), std::string::npos);
    EXPECT_EQ(cli({"table", input, "--to", sim.address, "--group", "1", "--count", "1"}), 2);
    // Giving both --pieces and --piece-length is refused as a usage error (1), not as a failed
    // operation (2).
    EXPECT_EQ(cli({"table", input, "--to", sim.address, "--pieces", "3", "--piece-length", "1"}),
              1);
}

TEST_F(LinkCli, FailuresEndWithTheCodeWithinTheTimeOut) {
    // Port 1 has no listener; the error is written as a numbered code and the exit status is 2.
    EXPECT_EQ(cli({"download", input, "--to", "127.0.0.1:1", "--kind", "bin"}), 2);
    EXPECT_EQ(err, "code 3004: the controller refused the link\n");
    EXPECT_EQ(cli({"download", input, "--kind", "bin"}), 1);  // no --to

    ASSERT_EQ(cli({"download", input, "--to", sim.address, "--kind", "bin", "--block", "5"}), 0);
    // Snapshot of a known download, so the failed download below can be shown to leave the block
    // untouched.
    const std::string before = dump({"flash", "5"});
    sim.stop();
    SimProcess stalling;
    // The new simulator reuses the same state directory but stops answering partway through the
    // transfer.
    ASSERT_TRUE(stalling.start(state.path(), {"--fault", "stall-after=100"}));
    auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(cli({"download", input, "--to", stalling.address, "--kind", "bin", "--block", "5",
                   "--timeout", "500", "--set", "speed=123"}),
              2);
    // With --timeout 500, the whole process must end well within 3 s instead of waiting on the
    // stalled controller.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(), 3.0);
    EXPECT_EQ(err, "code 3005: no answer within the time-out\n");
    EXPECT_EQ(out, "");
    stalling.stop();
    // Neither the partial data nor --set speed=123 reached flash block 5.
    EXPECT_EQ(dump({"flash", "5"}), before);
}

}  // namespace
}  // namespace pv::test
