/*
 * Runs small Basic programs through interpretMotion and checks the MotionTrace it returns. The
 * trace holds the visited points (x, y, source line, absolute flag), the lines passed over and any
 * errors. The tests cover straight moves, statements that must be refused, circles and ellipses
 * sampled densely on their curve, and an end point that lies slightly off the circle.
 */
#include "controller/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace controller {
namespace {

TEST(MotionInterpreter, StraightMovesAndPassedOverStatements) {
    const std::string program =
        "'This is Basic code:\r\n"
        "\r\n BASE (0,1)\r\n DPOS = 0,0\r\n SPEED = 100\r\n accel = 5\r\n DECEL = 5\r\n"
        " MOVEABS (1.50, -2.00)\r\n"
        "MOVE_OP (0, 1, 3)\r\n"
        "OP(3, ON)\r\n"
        " MOVE (10.00, 0.00)\r\n"
        " move (-0.00, 5.00) ' comment\r\n"
        "MOVE_OP (0, 1, 0)";
    const MotionTrace t = interpretMotion(program);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.points.size(), 4u);
    struct Want {
        double x, y;
        int line;
        bool absolute;
    };
    const std::vector<Want> want = {
        {0, 0, 0, false}, {1.5, -2, 8, true}, {11.5, -2, 11, false}, {11.5, 3, 12, false}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(t.points[i].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(t.points[i].y, want[i].y) << i;
        EXPECT_EQ(t.points[i].line, want[i].line) << i;
        EXPECT_EQ(t.points[i].absolute, want[i].absolute) << i;
    }
    EXPECT_EQ(t.passedOver, std::vector<int>{10});
}

TEST(MotionInterpreter, MalformedMotionStatementsAreErrors) {
    // Each string fails differently: too few numbers, missing parentheses, a non-number, trailing
    // text, direction 2, a final MECLIPSE argument of 3, and 1e999, which overflows a double.
    for (const char* bad :
         {" MOVE (1.00)", " MOVE 1, 2", " MOVEABS (1, x)", " MOVE (1, 2) junk",
          " MOVECIRC (0, 0, 5, 0, 2)", " MECLIPSE (0, 0, 5, 0, 0, 0, 3)", " MOVE (1e999, 0)"}) {
        const MotionTrace t = interpretMotion(bad);
        ASSERT_EQ(t.errors.size(), 1u) << bad;
        EXPECT_EQ(t.errors[0].line, 1) << bad;
        // A refused statement adds no point, leaving only the start.
        EXPECT_EQ(t.points.size(), 1u) << bad;
    }
}

struct CurveCase {
    const char* what;
    std::string command;
    double rx, ry;  // radii of the curve the samples must lie on
    double cx, cy;  // centre, relative to the start (0, 0)
    double endX, endY;
    double sweep;  // signed: positive counter-clockwise, radians
};

TEST(MotionInterpreter, CirclesAndEllipsesAreSampledOnTheCurve) {
    const double pi = std::acos(-1.0);
    // From these cases the argument order is end x, end y, centre x, centre y and direction (0
    // counter-clockwise, 1 clockwise); MECLIPSE adds the x and y radii.
    const std::vector<CurveCase> cases = {
        {"whole circle ccw", "MOVECIRC (0, 0, 5, 0, 0)", 5, 5, 5, 0, 0, 0, 2 * pi},
        {"whole circle cw", "MOVECIRC (0, 0, 5, 0, 1)", 5, 5, 5, 0, 0, 0, -2 * pi},
        {"quarter ccw", "MOVECIRC (5, -5, 5, 0, 0)", 5, 5, 5, 0, 5, -5, pi / 2},
        {"three quarters cw", "MOVECIRC (5, -5, 5, 0, 1)", 5, 5, 5, 0, 5, -5, -3 * pi / 2},
        {"ellipse quarter", "MECLIPSE (10, -4, 10, 0, 0, 10, 4)", 10, 4, 10, 0, 10, -4, pi / 2},
        {"whole ellipse cw", "MECLIPSE (0, 0, 0, 4, 1, 10, 4)", 10, 4, 0, 4, 0, 0, -2 * pi},
    };
    for (const CurveCase& c : cases) {
        const MotionTrace t = interpretMotion(c.command, {1e-4, 100000});
        ASSERT_TRUE(t.ok()) << c.what;
        ASSERT_GT(t.points.size(), 20u) << c.what;
        // The start's angle is taken in coordinates scaled by the radii about the centre, where
        // the ellipse becomes the unit circle.
        double turned = 0, prev = std::atan2((0 - c.cy) / c.ry, (0 - c.cx) / c.rx);
        for (const MotionPoint& p : t.points) {
            const double u = (p.x - c.cx) / c.rx, v = (p.y - c.cy) / c.ry;
            EXPECT_NEAR(u * u + v * v, 1, 1e-9) << c.what;
            const double a = std::atan2(v, u);
            // remainder wraps the change into [-pi, pi], so crossing the atan2 cut does not count
            // as a full turn: from 3.1 to -3.1 the step is about 0.083.
            const double step = std::remainder(a - prev, 2 * pi);
            EXPECT_LT(std::fabs(step), 0.1) << c.what;
            turned += step;
            prev = a;
        }
        // The summed signed steps give the sweep: the quarter case runs from angle pi to -pi/2
        // counter-clockwise, which is pi/2.
        EXPECT_NEAR(turned, c.sweep, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(t.points.back().x, c.endX) << c.what;
        EXPECT_DOUBLE_EQ(t.points.back().y, c.endY) << c.what;
    }
}

TEST(MotionInterpreter, EndOffTheCurveIsReachedExactly) {
    // Rounded numbers put the end 0.01 off the circle: the path still ends where it is told.
    const MotionTrace t = interpretMotion(" MOVECIRC (5.01, 5.00, 5.00, 0.00, 0)");
    ASSERT_TRUE(t.ok());
    EXPECT_DOUBLE_EQ(t.points.back().x, 5.01);
    EXPECT_DOUBLE_EQ(t.points.back().y, 5.0);
    for (const MotionPoint& p : t.points) {
        // With the centre at (5, 0), every sample stays within 0.011 of radius 5, the end's own
        // 0.01 offset plus a margin.
        EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 0.011);
    }
}

}  // namespace
}  // namespace controller
