// The command-line export and listing, run in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "core/generate/bin_drawing.h"
#include "document/pvn.h"
#include "generate/bindata.h"

namespace pv::test {
namespace {

// Each test runs with the temp folder as both settings store and working folder, and starts with
// in.pvn holding one drawing.
class CliExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);  // an empty settings store
        // The command line keeps its Bin formats in the folder it runs in: the test's own.
        std::filesystem::current_path(dir.path());
        // A pvn drawing: a jump to a cut path, and a circle.
        Workspace ws;
        // Bin state is reset against the temp folder before the drawing is built, so the document
        // starts from a known state.
        resetBinState(ws, dir.path());
        CDezavaduvuDoc doc(ws);
        // The drawing is a jump to (-10,-5), a three-point cut path, a jump back toward the middle
        // and a circle of radius 2 at the origin.
        BinDrawing(doc)
            .jump(0, 0, -10, -5)
            .line({{-10, -5}, {10, -5}, {10, 5}})
            .jump(10, 5, -2, 0)
            .circle(0, 0, 2);
        writePvn(doc);
        input = dir.file("in.pvn");
        writeFile(input, doc.text);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd);
        unsetenv("XDG_CONFIG_HOME");
    }

    // Both streams are emptied first, so each call's output stands alone.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), "plotvane-cli");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        return cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    }

    // Initialised when the fixture is constructed, before SetUp changes the current path, so
    // TearDown can restore it.
    const std::filesystem::path cwd = std::filesystem::current_path();
    TempDir dir;
    std::string input;
    std::ostringstream out, err;
};

TEST_F(CliExportTest, BinExportUsesThePresetInMemoryAndMatchesTheListing) {
    ASSERT_EQ(run({"listing", input}), 0) << err.str();
    const std::string listing = out.str();
    const std::size_t at = listing.rfind("\r\nRECORDS ");
    ASSERT_NE(at, std::string::npos);
    // The text "\r\nRECORDS " is 10 characters long, so the record count starts 10 characters
    // after the match.
    const int n = std::atoi(listing.c_str() + at + 10);
    EXPECT_EQ(n, 1 + 1 + 2 + 1 + 1 + 1 + 1 + 1);  // pos, on, 2 moves, off, jump, on, circle, off

    const std::string out1 = dir.file("AB.bin");
    ASSERT_EQ(run({"export", input, "-o", out1}), 0) << err.str();
    const std::string bytes = readFile(out1);
    // The file is a 140-float header, 20 floats per record and one final float. With n = 8 that is
    // 301 floats, or 1204 bytes.
    ASSERT_EQ(bytes.size(), 4u * (140 + 20 * n + 1));
    std::vector<float> d(bytes.size() / 4);
    std::memcpy(d.data(), bytes.data(), bytes.size());
    EXPECT_EQ(d[0], 20123);
    // The name letters of AB.bin follow in the third and fourth floats, with 0 after them.
    EXPECT_EQ(d[2], 'A');
    EXPECT_EQ(d[3], 'B');
    EXPECT_EQ(d[4], 0);
    EXPECT_EQ(d[140 + 2], -10);  // positioning at the path's start, origin on the centre
    // The preset was used from memory and never saved as a format file.
    EXPECT_FALSE(fileExists(dir.file("BinFormat")));  // the command line writes no format
}

TEST_F(CliExportTest, OptionsReachTheGenerators) {
    const std::string bas = dir.file("p.bas");
    ASSERT_EQ(run({"export", input, "-o", bas, "--side", "1", "--origin", "corner", "--set",
                   "speed=100", "--set", "insert-before=OP(1,ON)\r\nWAIT 1"}),
              0)
        << err.str();
    const std::string text = readFile(bas);
    // With the corner origin, the offset is x 10 and y 5, matching the drawing's lowest corner at
    // (-10,-5).
    EXPECT_EQ(text.rfind("'This is Basic code:\r\n'Offset: x:10.00 y:5.00\r\n SPEED = 100\r\n", 0),
              0u)
        << text;
    // Each line of the insert-before text appears verbatim on its own line after a move.
    EXPECT_NE(text.find(" MOVEABS (0.00, 10.00)\r\nOP(1,ON)\r\nWAIT 1\r\n"), std::string::npos)
        << text;

    // The extension is matched case by case, so .BAS is not taken as Basic and a table is written.
    const std::string csv = dir.file("p.BAS");  // not "bas": the table
    ASSERT_EQ(run({"--lang", "zh", "export", input, "-o", csv, "--origin", "3,4"}), 0);
    EXPECT_EQ(readFile(csv).rfind("1\r\n-7.00\r\n-1.00\r\n", 0), 0u) << readFile(csv);

    ASSERT_EQ(run({"--lang", "zh", "listing", input, "--set", "split-circle=1", "--set",
                   "precision=0.5"}),
              0);
    // The Chinese listing labels reach the output. The next check shows that split-circle=1 leaves
    // no G03 arc command.
    EXPECT_EQ(
        out.str().rfind("M50 初速:0.000  高速:0.000  加速时间:1.000\r\nG90\r\nG01 X:-10.000", 0),
        0u)
        << out.str();
    EXPECT_EQ(out.str().find("G03"), std::string::npos);  // the circle came out as pieces
}

TEST_F(CliExportTest, RefusalsExitWithTwoAndLeaveTheOutput) {
    const std::string target = dir.file("keep.bin");
    writeFile(target, "old");
    Workspace ws;
    resetBinState(ws, dir.path());
    // A saved format whose m_FileArrayLen is 3, too small for this drawing, so the export must
    // refuse with too much data.
    saveBinFormatFile(ws, "small", fourAxisPreset(ws), {{BinKey::m_FileArrayLen, "3"}});

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The last case has an empty message, which find always matches; only its status and the
    // untouched target are checked.
    const Case cases[] = {
        {{"export", input, "-o", target, "--format", "small"}, "Failure!too much data"},
        {{"export", input, "-o", target, "--format", "none"}, "There is no Bin format file"},
        {{"export", input, "-o", dir.file("no/such/dir/x.bin")}, "Export bin failed!"},
        {{"export", input, "-o", dir.file("no/such/dir/x.bas")}, "Export file failed!"},
        {{"export", dir.file("missing.pvn"), "-o", target}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // After every refusal, the existing target still holds its old contents.
        EXPECT_EQ(readFile(target), "old");
    }
    EXPECT_FALSE(fileExists(dir.file("no/such/dir/x.bin")));
}

TEST_F(CliExportTest, UnusableCommandLinesExitWithOne) {
    // Each is unusable: no -o, a side of 4, an unknown origin name, an unknown setting, a
    // non-numeric value for split-circle or precision, a listing with no input, or one with two
    // inputs.
    const std::vector<std::vector<std::string>> cases = {
        {"export", input},
        {"export", input, "-o", "x.bas", "--side", "4"},
        {"export", input, "-o", "x.bas", "--origin", "left"},
        {"export", input, "-o", "x.bas", "--set", "colour=red"},
        {"export", input, "-o", "x.bas", "--set", "split-circle=yes"},
        {"export", input, "-o", "x.bas", "--set", "precision=fine"},
        {"listing"},
        {"listing", input, input},
    };
    for (const auto& c : cases) {
        // The last argument names the case on failure.
        EXPECT_EQ(run(c), 1) << c.back();
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace pv::test
