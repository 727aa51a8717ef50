// plotvane-cli convert with drawings to import.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "cli.h"
#include "document/import.h"
#include "support/fakes.h"

namespace pv {
namespace {

// Sample drawings lie under the PLOTVANE_CORPUS_DIR folder, and SetUp checks that folder before
// each test.
std::string corpus(const std::string& name) {
    return std::string(PLOTVANE_CORPUS_DIR) + "/" + name;
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun convert(std::vector<std::string> args) {
    // The program name, English messages and the convert command go in front, so each test passes
    // only its inputs and options.
    args.insert(args.begin(), {"plotvane-cli", "--lang", "en", "convert"});
    std::vector<const char*> argv;
    // argv points into the strings held by args, so args must outlive the call to cli::run.
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class CliImport : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the sample folder the tests are skipped rather than failed.
        if (!std::filesystem::exists(PLOTVANE_CORPUS_DIR)) GTEST_SKIP() << "no sample drawings";
    }
    test::TempDir dir;
};

TEST_F(CliImport, SecondInputAddsToTheDrawing) {
    const std::string dxf = corpus("dxf/forms.dxf"), out = dir.file("out.pvn");
    // Giving the same file twice must produce the same text as two imports made in the program.
    const CliRun r = convert({dxf, dxf, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;

    // The same as two imports in the program right after New.
    Workspace ws;
    // Matches the --lang en that convert passes to the command line.
    ws.settings.chinese = false;
    test::FakeUi ui{ws};
    CDezavaduvuDoc doc(ws);
    ASSERT_TRUE(importPath(doc, dxf, ui));
    ASSERT_TRUE(importPath(doc, dxf, ui));
    EXPECT_EQ(test::readFile(out), ws.drawing.docText);
}

TEST_F(CliImport, PlotUnitAndRefusals) {
    const std::string plt = corpus("plt/1152.plt");
    const CliRun byDefault = convert({plt, "-o", dir.file("a.pvn")});
    ASSERT_EQ(byDefault.status, 0) << byDefault.err;
    // --plot-unit 508 must change the output compared with the default, and a unit of 0 ends with
    // status 1.
    const CliRun halfUnit = convert({plt, "--plot-unit", "508", "-o", dir.file("b.pvn")});
    ASSERT_EQ(halfUnit.status, 0) << halfUnit.err;
    EXPECT_NE(test::readFile(dir.file("a.pvn")), test::readFile(dir.file("b.pvn")));
    EXPECT_EQ(convert({plt, "--plot-unit", "0", "-o", dir.file("c.pvn")}).status, 1);

    // Another extension, or a drawing with nothing to draw: the program's message, status 2,
    // and no output.
    const CliRun upper = convert({corpus("dxf/POLI-ALL210_12.DXF"), "-o", dir.file("d.pvn")});
    // Refused inputs end with status 2 and the program's message, and no output file is written.
    EXPECT_EQ(upper.status, 2);
    EXPECT_NE(upper.err.find("Failed to open file"), std::string::npos) << upper.err;
    const CliRun hatch = convert({corpus("dxf/clockwise_arcs_hatch.dxf"), "-o", dir.file("e.pvn")});
    EXPECT_EQ(hatch.status, 2);
    EXPECT_NE(hatch.err.find("The image is empty!"), std::string::npos) << hatch.err;
    EXPECT_NE(hatch.err.find("Skipped unsupported entities: HATCH 1"), std::string::npos);
    EXPECT_FALSE(test::fileExists(dir.file("d.pvn")));
    EXPECT_FALSE(test::fileExists(dir.file("e.pvn")));
}

}  // namespace
}  // namespace pv
