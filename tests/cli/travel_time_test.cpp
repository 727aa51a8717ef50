// The command line's travel optimisation and job time: convert --optimise, info's travel and
// time lines, and the optimised drawing the same as the window's command makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/application.h"
#include "cli.h"
#include "core/app/app_env.h"
#include "base/drawing_state.h"
#include "support/fakes.h"

namespace pv {
namespace {

const std::string kSource = PLOTVANE_SOURCE_DIR;
const std::string kSample = kSource + "/examples/sample.pvn";

// Two parts, each an outline round its holes, and loose lines and an arc on a second layer.
const char* kNestedDxf =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\nPARTS\n90\n4\n70\n1\n10\n0\n20\n0\n10\n60\n20\n0\n10\n60\n20\n40\n"
    "10\n0\n20\n40\n"
    "0\nCIRCLE\n8\nPARTS\n10\n10\n20\n10\n40\n3\n"
    "0\nLWPOLYLINE\n8\nPARTS\n90\n4\n70\n1\n10\n20\n20\n15\n10\n40\n20\n15\n10\n40\n20\n25\n"
    "10\n20\n20\n25\n"
    "0\nLINE\n8\nPARTS\n10\n100\n20\n0\n11\n90\n21\n5\n"
    "0\nCIRCLE\n8\nPARTS\n10\n50\n20\n30\n40\n3\n"
    "0\nLWPOLYLINE\n8\nPARTS\n90\n4\n70\n1\n10\n100\n20\n10\n10\n140\n20\n10\n10\n140\n20\n30\n"
    "10\n100\n20\n30\n"
    "0\nCIRCLE\n8\nPARTS\n10\n120\n20\n20\n40\n4\n"
    "0\nLINE\n8\nMARK\n10\n5\n20\n35\n11\n15\n21\n35\n"
    "0\nARC\n8\nMARK\n10\n30\n20\n50\n40\n5\n50\n0\n51\n180\n"
    "0\nLINE\n8\nMARK\n10\n70\n20\n50\n11\n80\n21\n45\n"
    "0\nENDSEC\n0\nEOF\n";

struct Result {
    int status;
    std::string out, err;
};

Result runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "plotvane-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(CliTravelAndTime, OptimiseAndInfo) {
    test::TempDir dir;
    // Two lines drawn away from each other: turned round, the tool travels 10 instead of 50.
    test::writeFile(dir.file("a.pvn"),
                    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final 20.00, 0.00\r\n"
                    "[LINE]\r\n Final 10.00, 0.00\r\n[LINE]\r\n Empty 1\r\n Final 30.00, 0.00\r\n"
                    "[LINE]\r\n Final 40.00, 0.00\r\n");
    Result r = runCli({"info", dir.file("a.pvn")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\ntravel: 40.00\n"), std::string::npos) << r.out;

    r = runCli({"convert", "--optimise", dir.file("a.pvn"), "-o", dir.file("b.pvn")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "travel: 40.00 -> 20.00\n");
    r = runCli({"info", dir.file("b.pvn")});
    EXPECT_NE(r.out.find("\ntravel: 20.00\n"), std::string::npos) << r.out;

    // The sample carries SPEED 100, ACCEL 1000, DECEL 1000; a drawing without them has no time.
    r = runCli({"info", "--time", kSample});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\ntime: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 3), " s\n") << r.out;
    r = runCli({"info", "--time", dir.file("a.pvn")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.rfind("time:")), "time: unknown\n");
}

// The command line imports its last drawing in a mode of its own (the figures move into the
// drawing and the import's groups end empty); optimised, it must still give the bytes the
// window's command gives after the window's import of the same files.
class CliAndWindowOptimise : public test::AppEnvTest {};

TEST_F(CliAndWindowOptimise, SameDrawingSameBytes) {
    test::TempDir dir;
    const std::string nested = dir.file("nested.dxf");
    // Short lines scattered over the drawing, so that the import's order leaves travel to save.
    std::string dxf = kNestedDxf;
    std::string lines;
    for (int k = 0; k < 30; ++k) {
        const int x = k * 37 % 200, y = k * 53 % 100;
        char line[160];
        std::snprintf(line, sizeof line, "0\nLINE\n8\nMARK\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x, y,
                      x + 1 + k % 5, y + k % 7 - 3);
        lines += line;
    }
    dxf.insert(dxf.find("0\nENDSEC"), lines);
    test::writeFile(nested, dxf);
    const std::vector<std::vector<std::string>> cases = {
        {nested},
        {kSource + "/tests/cad/svg/fixtures/shapes.svg"},
        {kSource + "/examples/sample.dxf", nested},  // the first import is not the last
    };
    for (const std::vector<std::string>& inputs : cases) {
        SCOPED_TRACE(inputs.back());
        std::vector<std::string> args = {"convert", "--optimise", "-o", dir.file("cli.pvn")};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Result r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string cli = test::readFile(dir.file("cli.pvn"));

        test::FakeUi ui;
        CDezavaduvuApp app{ui};
        const DrawingState& drawing = app.workspace().drawing;
        for (const std::string& in : inputs) ASSERT_TRUE(app.openOrImport(in));
        const std::string imported = drawing.docText;
        ASSERT_TRUE(app.run(kCmdOptimiseOrder));
        EXPECT_NE(drawing.docText, imported);  // there was something to reorder
        EXPECT_EQ(cli, drawing.docText);
        EXPECT_TRUE(ui.messages.empty());
    }
}

}  // namespace
}  // namespace pv
