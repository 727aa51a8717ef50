/*
 * Runs the convert and info commands in-process through cli::run, capturing their output and
 * messages in string streams instead of a child process. Each test gets a fresh TempDir from the
 * fixture, and runCli puts the program name in front of the arguments as argv[0]. The tests check
 * exit statuses (0 done, 1 unusable command line, 2 failure) and exact messages in English and
 * Chinese. They also check that failed conversions leave an existing output untouched and create
 * no new one, and that neither command creates a settings store.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/settings.h"
#include "cli.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::fileExists;
using test::readFile;
using test::writeFile;

const std::string kSample = std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.pvn";

struct Result {
    int status;
    std::string out, err;
};

// The argv pointers point into args, which lives until cli::run returns.
Result runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "plotvane-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    int status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class Cli : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(Cli, ConvertWritesTheDrawingText) {
    const std::string out = dir.file("out.pvn");
    Result r = runCli({"convert", kSample, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The sample is already in the written layout, so converting it gives the same bytes back.
    EXPECT_EQ(readFile(out), readFile(kSample));

    // A hand-written file comes out in the written layout; -o may come first.
    writeFile(dir.file("in.pvn"), "[coverage]\n[circ]\n center 5,0\n radius 5\n clockwise 1\n");
    r = runCli({"convert", "-o", out, dir.file("in.pvn")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The written layout puts [FILE] first, uppercases keywords, adds NUM 0, prints numbers with
    // two decimals and separates lines with CR LF, with none after the last line.
    EXPECT_EQ(readFile(out),
              "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 5.00, 0.00"
              "\r\n RADIUS 5.00\r\n CLOCKWISE 1");
}

TEST_F(Cli, ConvertFailuresLeaveTheOutputAlone) {
    const std::string out = dir.file("out.pvn");
    writeFile(out, "precious");
    // The only [COVERAGE] section holds no figure, which the expected message names.
    writeFile(dir.file("bad.pvn"), "[FILE]\r\n[COVERAGE]\r\n");
    writeFile(dir.file("a.txt"), "x");
    writeFile(dir.file("a.dxf"), "0\nEOF\n");
    struct Case {
        std::string input;
        std::string message;
    } cases[] = {
        {dir.file("bad.pvn"), "File content error!\nthe last [COVERAGE] holds no figure\n"},
        {dir.file("missing.pvn"), "Failed to open file\n"},
        {dir.file("a.txt"), "Failed to open file\n"},
        // A drawing with nothing to draw.
        {dir.file("a.dxf"),
         "The image is empty!\n" + dir.file("a.dxf") + ": not a DXF file (no SECTION at line 1)\n"},
    };
    // Each input is tried twice: once onto an existing output that must keep its contents, and
    // once onto a new path that must not come into being.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Result r = runCli({"convert", c.input, "-o", out});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(readFile(out), "precious");
        r = runCli({"convert", c.input, "-o", dir.file("new.pvn")});
        EXPECT_FALSE(fileExists(dir.file("new.pvn")));
    }
    // --lang zh comes before the command and switches messages to Chinese; the output is still
    // left alone.
    Result r = runCli({"--lang", "zh", "convert", dir.file("bad.pvn"), "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "文件内容错误!\n最后一个 [COVERAGE] 中没有图形\n");
    EXPECT_EQ(readFile(out), "precious");
}

TEST_F(Cli, UnusableCommandLinesAndHelp) {
    // Each is unusable: no input, no -o, -o with no value, -o given twice, an unknown option, two
    // inputs, or an unknown option to info.
    const std::vector<std::vector<std::string>> unusable = {
        {"convert"},
        {"convert", kSample},
        {"convert", "-o", dir.file("o.pvn")},
        {"convert", kSample, "-o"},
        {"convert", kSample, "-o", "a", "-o", "b"},
        {"convert", kSample, "-x", "-o", dir.file("o.pvn")},
        {"info"},
        {"info", kSample, kSample},
        {"info", "--bogus"},
    };
    for (const auto& args : unusable) {
        // Names the failing case by its first argument after the command where there is one.
        SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
        Result r = runCli(args);
        EXPECT_EQ(r.status, 1);
        // The usage text must name the command that was given.
        EXPECT_NE(r.err.find("usage: plotvane-cli " + args[0]), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fileExists(dir.file("o.pvn")));
    // --help prints the command's usage to standard output and exits 0.
    for (const char* command : {"convert", "info"}) {
        Result r = runCli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: plotvane-cli ") + command, 0), 0u) << r.out;
    }
}

TEST_F(Cli, InfoPrintsGroupsFiguresAndExtents) {
    Result r = runCli({"info", kSample});
    EXPECT_EQ(r.status, 0) << r.err;
    // The sample's counts: 3 figures in one group, of which 2 are lines, one of them a jump.
    EXPECT_EQ(r.out,
              "groups: 1\n"
              "figures: 3\n"
              "  LINE: 2 (jumps: 1)\n"
              "  CIRC: 1\n"
              "  ELLIPSE: 0\n"
              "  ARC: 0\n"
              "  EARC: 0\n"
              "  BEZIER: 0\n"
              "extents: x 0.00 .. 20.00, y -5.00 .. 10.00\n"
              "travel: 10.00\n");

    // A file with no [COVERAGE] section fails with status 2 and prints nothing on standard output.
    writeFile(dir.file("bad.pvn"), "nothing");
    r = runCli({"info", dir.file("bad.pvn")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File content error!\nno [COVERAGE] section\n");
}

TEST_F(Cli, NeverWritesTheSettingsStore) {
    // XDG_CONFIG_HOME is pointed at a folder that does not exist, and the old value or its absence
    // is restored afterwards so later tests see the environment unchanged.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    runCli({"convert", kSample, "-o", dir.file("o.pvn")});
    runCli({"info", kSample});
    // Neither command created the folder, so nothing was written to the settings store.
    EXPECT_FALSE(fileExists(dir.file("config")));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace pv
