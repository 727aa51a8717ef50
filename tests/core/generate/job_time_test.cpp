// Job time estimate: the trapezoidal profile per move and the trace of a program.
#include "generate/job_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/settings.h"
#include "support/fakes.h"

namespace pv {
namespace {

TEST(JobTime, TrapezoidalProfilePerMove) {
    struct Case {
        const char* what;
        double length;
        MotionLimits m;
        double seconds;
    } cases[] = {
        {"reaches the speed: 0.1 s up, 0.05 s down, 95 units at 100",
         100,
         {100, 1000, 2000},
         0.1 + 0.05 + (100 - 5 - 2.5) / 100},
        {"too short for the speed: peak sqrt(2 L a d / (a + d))",
         1,
         {100, 1000, 1000},
         2 * std::sqrt(1000.0) / 1000},
        {"no acceleration set: constant speed", 50, {100, 0, 0}, 0.5},
        {"acceleration only", 100, {100, 1000, 0}, 0.1 + (100 - 5) / 100.0},
        {"short with acceleration only", 1, {100, 1000, 0}, std::sqrt(2.0 / 1000)},
        {"no length", 0, {100, 1000, 1000}, 0},
        {"no speed", 10, {0, 1000, 1000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(moveTime(c.length, c.m), c.seconds, 1e-12);
    }
}

TEST(JobTime, ProgramAndMotionTexts) {
    Workspace ws;
    test::FakeUi ui{ws};
    // A travel of 30, a straight cut of 40 and a full circle of radius 10 (about 62.83).
    const char* program =
        "BASE(0,1)\r\nMOVEABS(30,0)\r\nMOVE_OP(0,1,3)\r\nMOVE(0,40)\r\n"
        "MOVECIRC(0,0,10,0,0)\r\nMOVE_OP(0,1,0)\r\n";
    const MotionLimits constant{10, 0, 0};
    // At constant speed 10 the three moves take (30 + 40 + 62.83) / 10, about 13.28 s; BASE and
    // MOVE_OP lines add nothing.
    const auto t = estimateProgramTime(program, constant);
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(*t, (30 + 40 + 2 * 3.14159265358979 * 10) / 10, 0.01);
    const MotionLimits ramps{10, 10, 10};  // each move loses 1 s to its ramps
    // With rates of 10 each ramp takes 1 s over 5 units, so a move of length L takes (L - 10)/10 +
    // 2 = L/10 + 1; this holds because all three moves are at least 10 long.
    EXPECT_NEAR(*estimateProgramTime(program, ramps), *t + 3, 0.01);
    // Zero speed and a malformed line both give no estimate.
    EXPECT_FALSE(estimateProgramTime(program, MotionLimits{0, 10, 10}).has_value());
    EXPECT_FALSE(estimateProgramTime("MOVE(1,\r\n", constant).has_value());

    ws.settings.speedText = "100,100";
    ws.settings.accelText = " 1000";
    ws.settings.decelText = "fast";
    // Only a leading number counts: 100,100 gives 100, a leading space is skipped, and text that
    // is no number gives 0.
    const MotionLimits m = motionLimits(ws.settings);
    EXPECT_EQ(m.speed, 100);
    EXPECT_EQ(m.accel, 1000);
    EXPECT_EQ(m.decel, 0);
    ws.settings.speedText = "-5";
    // A negative speed comes out as 0.
    EXPECT_EQ(motionLimits(ws.settings).speed, 0);

    // One decimal place, with a fixed fallback text when there is no estimate.
    EXPECT_EQ(jobTimeLine(12.345), "time: 12.3 s");
    EXPECT_EQ(jobTimeLine(std::nullopt), "time: unknown");
    ws.settings.chinese = false;
    EXPECT_EQ(jobTimeText(ui, 61.25), "Estimated job time: 61.2 s");
    ws.settings.chinese = true;
    EXPECT_EQ(jobTimeText(ui, std::nullopt), "预计加工时间：未知");
}

}  // namespace
}  // namespace pv
