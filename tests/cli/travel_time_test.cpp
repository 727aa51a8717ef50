// The command line's travel optimisation and job time: convert --optimise, info's travel and
// time lines.
#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"
#include "support/fakes.h"

namespace pv {
namespace {

const std::string kSample = std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.pvn";

struct Result {
    int status;
    std::string out, err;
};

Result runCli(std::vector<std::string> args) {
    test::resetGlobals();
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

}  // namespace
}  // namespace pv
