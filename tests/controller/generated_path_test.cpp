// The motion a generated Basic program describes is the drawing: every figure kind, every axis
// orientation, cut into pieces or written with the controller's own curve commands, traced by the
// motion interpreter and mirrored back into drawing coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/settings.h"
#include "controller/motion.h"
#include "core/generate/basic_drawings.h"
#include "generate/basic.h"
#include "support/fakes.h"
#include "view/origin.h"

namespace pv::test {
namespace {

// Distance queries against a polyline, bucketed on a grid so that thousands of points stay cheap.
class NearPolyline {
public:
    // The cell size is more than twice the reach. A point within reach of a segment therefore lies
    // at most one cell away on each axis from a cell of that segment's bounding box. For example,
    // reach 0.05 gives cells of 0.2.
    NearPolyline(const std::vector<Point>& pts, double reach) : pts_(pts), cell_(reach * 2 + 0.1) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Point a = pts[i], b = pts[i + 1];
            // Each segment is filed under every cell of its bounding box. For a diagonal this
            // includes cells it never crosses, which only adds candidates.
            for (long cx = key(std::min(a.x, b.x)); cx <= key(std::max(a.x, b.x)); ++cx) {
                for (long cy = key(std::min(a.y, b.y)); cy <= key(std::max(a.y, b.y)); ++cy) {
                    grid_[{cx, cy}].push_back(i);
                }
            }
        }
    }

    // Distance to the polyline when it is below the reach given at construction, else infinity.
    double distance(Point p) const {
        // Only the 3×3 cells around p are searched. If none holds a segment, the result stays
        // INFINITY, which is also the result for a polyline of fewer than two points.
        double best = INFINITY;
        for (long cx = key(p.x) - 1; cx <= key(p.x) + 1; ++cx) {
            for (long cy = key(p.y) - 1; cy <= key(p.y) + 1; ++cy) {
                auto it = grid_.find({cx, cy});
                if (it == grid_.end()) continue;
                for (std::size_t i : it->second) best = std::min(best, toSegment(p, i));
            }
        }
        return best;
    }

private:
    // floor, not truncation, so that -0.1 and 0.1 fall in cells -1 and 0 rather than both in cell
    // 0.
    long key(double v) const { return static_cast<long>(std::floor(v / cell_)); }
    double toSegment(Point p, std::size_t i) const {
        const Point a = pts_[i], b = pts_[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Projects p onto the segment's line as a fraction t, clamped to the ends. A zero-length
        // segment measures the distance to its one point.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

    std::vector<Point> pts_;
    double cell_;
    std::map<std::pair<long, long>, std::vector<std::size_t>> grid_;
};

// Dense samples of the true figure in drawing coordinates.
std::vector<Point> trueCurve(std::function<Point(double)> at, int n = 4000) {
    std::vector<Point> out;
    // n + 1 samples, including both ends, so the reference starts and ends exactly at the figure's
    // ends.
    for (int i = 0; i <= n; ++i) out.push_back(at(static_cast<double>(i) / n));
    return out;
}

Point earcPoint(const Vect& v, double t) {
    return ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, t);
}

// Samples from angle start through sweep degrees, increasing when cw is 0 and decreasing
// otherwise.
std::vector<Point> sweepCurve(double start, double sweep, int cw, std::function<Point(double)> at) {
    const double dir = cw == 0 ? 1 : -1;
    return trueCurve([&](double f) { return at(start + dir * sweep * f); });
}

// build adds one figure to the drawing and returns it, so the reference is computed from the
// stored figure.
struct FigureCase {
    const char* name;
    std::function<Vect*(DrawingBuilder&)> build;
    double extra = 0;  // allowance beyond p for curves sampled at a bounded count before thinning
};

// The path the generated program should trace, in tracing order, so its front and back can be
// compared with the traced start and end.
std::vector<Point> reference(const Vect& v) {
    switch (v.type) {
        case VECT_LINE: {
            // A line figure runs from its first segment's start through each segment's end.
            std::vector<Point> out{{v.segs->startX, v.segs->startY}};
            forEachMember(v.segs, [&](const Seg& s) { out.push_back({s.endX, s.endY}); });
            return out;
        }
        case VECT_CIRC:
            // Full circles are expected to start at 180°, the point left of the centre, and turn
            // once round.
            return sweepCurve(180, 360, v.clockwise,
                              [&](double t) { return ellipsePoint(v.cx, v.cy, v.r, v.r, 0, t); });
        case VECT_ARC: {
            // Arc width runs from a to b in the figure's direction, lifted into (0, 360]. For
            // example, 30→250 counter-clockwise gives 220. Clockwise, 30 − 250 = −220 becomes 140,
            // ending at 30 − 140 = −110, which is 250°.
            double w = v.clockwise == 0 ? v.b - v.a : v.a - v.b;
            while (w <= 0) w += 360;
            return sweepCurve(v.a, w, v.clockwise,
                              [&](double t) { return ellipsePoint(v.cx, v.cy, v.r, v.r, 0, t); });
        }
        case VECT_ELLIPSE:
            // A whole ellipse is expected to start at 180° when rot is at most 90, otherwise at
            // 0°.
            return sweepCurve(v.rot <= 90 ? 180 : 0, 360, v.clockwise,
                              [&](double t) { return earcPoint(v, t); });
        case VECT_EARC: {
            // Same width rule from the first segment's angles. earc_small_cw, going 80→40
            // clockwise, sweeps 40. earc_rot180_whole, going 0→360 counter-clockwise, sweeps a
            // full 360.
            double w = v.clockwise == 0 ? v.segs->endAngle - v.segs->startAngle
                                        : v.segs->startAngle - v.segs->endAngle;
            while (w <= 0) w += 360;
            return sweepCurve(v.segs->startAngle, w, v.clockwise,
                              [&](double t) { return earcPoint(v, t); });
        }
        case VECT_BEZIER: {
            // The four control points are read from the first segment's start and the ends of the
            // first three segments. The curve is evaluated as a cubic Bernstein sum.
            const Seg* s = v.segs;
            const Point p0{s->startX, s->startY}, p1{s->endX, s->endY},
                p2{s->next->endX, s->next->endY}, p3{s->next->next->endX, s->next->next->endY};
            return trueCurve([&](double t) {
                const double u = 1 - t;
                return Point{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x +
                                 t * t * t * p3.x,
                             u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                                 t * t * t * p3.y};
            });
        }
        default:
            // Other figure kinds have no reference; a NearPolyline over it has no segments and
            // measures every distance as INFINITY.
            return {};
    }
}

const std::vector<FigureCase>& figureCases() {
    // Built once and shared, because PathCase and the test names refer to figures by index into
    // this vector.
    static const std::vector<FigureCase> cases = {
        {"polyline",
         [](DrawingBuilder& d) {
             return d.line({{0, 0}, {10, 0}, {10, 5}, {3, 8}});
         }},
        {"circle_ccw", [](DrawingBuilder& d) { return d.circle(2, 1, 10, 0); }},
        {"circle_cw", [](DrawingBuilder& d) { return d.circle(-3, 2, 6, 1); }},
        {"arc_ccw", [](DrawingBuilder& d) { return d.arc(0, 0, 8, 30, 250, 0); }},
        {"arc_cw", [](DrawingBuilder& d) { return d.arc(1, -2, 8, 30, 250, 1); }},
        {"ellipse", [](DrawingBuilder& d) { return d.ellipse(1, 2, 12, 5, 0, 0); }},
        {"ellipse_rot90_cw", [](DrawingBuilder& d) { return d.ellipse(1, 2, 12, 5, 90, 1); }},
        {"ellipse_rot30", [](DrawingBuilder& d) { return d.ellipse(0, 0, 10, 4, 30, 0); }},
        {"ellipse_rot135_cw", [](DrawingBuilder& d) { return d.ellipse(0, 0, 10, 4, 135, 1); }},
        {"earc", [](DrawingBuilder& d) { return d.earc(0, 0, 10, 4, 0, 0, 30, 300); }},
        {"earc_rot90_cw", [](DrawingBuilder& d) { return d.earc(2, 1, 9, 5, 90, 1, 200, 10); }},
        {"earc_rot45", [](DrawingBuilder& d) { return d.earc(0, 0, 10, 4, 45, 0, 100, 20); }},
        {"earc_rot180_whole", [](DrawingBuilder& d) { return d.earc(0, 0, 7, 3, 180, 0, 0, 360); }},
        {"earc_small_cw", [](DrawingBuilder& d) { return d.earc(0, 0, 7, 3, 270, 1, 80, 40); }},
        {"bezier",
         [](DrawingBuilder& d) {
             return d.bezier({{0, 0}, {4, 6}, {10, 6}, {14, 0}});
         },
         0.05},
    };
    return cases;
}

struct PathCase {
    std::size_t figure;
    std::string side;
    bool split;
};

// gtest uses this to print a failing parameter by name instead of as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << figureCases()[c.figure].name << " side " << c.side << (c.split ? " split" : " native");
}

class GeneratedPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(GeneratedPathTest, TracedPathStaysOnTheFigure) {
    const PathCase& c = GetParam();
    const FigureCase& fc = figureCases()[c.figure];
    constexpr double p = 0.05;
    Workspace ws;
    ws.settings.chinese = false;
    ws.settings.originSide = c.side;
    ws.settings.segPrecision = p;
    ws.settings.splitCircle = c.split;
    ws.settings.splitEllipse = c.split;
    ws.origin.originOffsetX = 7.5;
    ws.origin.originOffsetY = -3.25;

    CDezavaduvuDoc doc(ws);
    DrawingBuilder d(doc);
    const Vect* v = fc.build(d);
    FakeUi ui(ws);
    const std::string program = GenerateBasic(doc, pv::basicInputsInForce(ws), ui);
    // Generation must complete without raising any message through the UI.
    ASSERT_TRUE(ui.messages.empty());

    const controller::MotionTrace trace = controller::interpretMotion(program);
    ASSERT_TRUE(trace.ok()) << trace.errors.front().text << "\n" << program;
    const AxisSigns s = axisSigns(c.side);
    std::vector<Point> path;
    int relativeMoves = 0;
    for (const auto& q : trace.points) {
        if (q.line == 0) continue;
        // Maps controller coordinates back to the drawing. For example, with sx = -1, controller x
        // 2.5 becomes -(2.5 − 7.5) = 5.
        path.push_back({s.sx * (q.x - 7.5), s.sy * (q.y + 3.25)});
    }
    for (std::size_t i = 0; i + 1 < trace.points.size(); ++i) {
        // Counts the program lines that produced motion. A line yielding several points counts
        // once, since only changes of line are counted.
        if (trace.points[i + 1].line != trace.points[i].line) ++relativeMoves;
    }
    ASSERT_FALSE(path.empty());
    // Every relative move is written rounded to 0.01, so the position may drift by up to 0.005
    // per axis and move along the figure.
    const double tol = p + fc.extra + 0.0071 * relativeMoves + 1e-6;

    const std::vector<Point> truth = reference(*v);
    const NearPolyline onFigure(truth, tol);
    const NearPolyline onPath(path, tol);
    double worst = 0, worstBack = 0;
    // Checked both ways: a path lying on the figure but covering only part of it passes the first
    // loop and fails the second.
    for (const Point& q : path) worst = std::max(worst, onFigure.distance(q));
    for (const Point& q : truth) worstBack = std::max(worstBack, onPath.distance(q));
    EXPECT_LE(worst, tol) << "path leaves the figure\n" << program;
    EXPECT_LE(worstBack, tol) << "path misses part of the figure\n" << program;
    const Point startPath = path.front(), endPath = path.back();
    // The start is held to 0.006, a single rounding, while the end may carry the drift accumulated
    // over every move.
    EXPECT_NEAR(startPath.x, truth.front().x, 0.006);
    EXPECT_NEAR(startPath.y, truth.front().y, 0.006);
    EXPECT_NEAR(endPath.x, truth.back().x, tol);
    EXPECT_NEAR(endPath.y, truth.back().y, tol);
}

std::vector<PathCase> allPathCases() {
    std::vector<PathCase> out;
    for (std::size_t f = 0; f < figureCases().size(); ++f) {
        for (const char* side : {"0", "1", "2", "3"}) {
            // 15 figures × 4 sides × 2 modes give 120 cases.
            for (bool split : {false, true}) out.push_back({f, side, split});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(AllFigures, GeneratedPathTest, ::testing::ValuesIn(allPathCases()),
                         [](const ::testing::TestParamInfo<PathCase>& i) {
                             // Readable test names such as arc_cw_side2_native. Sides are the
                             // strings "0" to "3", so the names stay valid identifiers.
                             return std::string(figureCases()[i.param.figure].name) + "_side" +
                                    i.param.side + (i.param.split ? "_split" : "_native");
                         });

// A whole drawing in one program: two groups, jumps between figures, every side.
TEST(GeneratedProgram, JumpsAndGroupsLandWhereTheDrawingSays) {
    for (const char* side : {"0", "1", "2", "3"}) {
        Workspace ws;
        ws.settings.originSide = side;
        ws.origin.originOffsetX = -4;
        ws.origin.originOffsetY = 2;
        CDezavaduvuDoc doc(ws);
        DrawingBuilder d(doc);
        d.group();
        d.line({{0, 0}, {5, 0}});
        d.jump({20, 20});
        d.circle(25, 20, 5, 0);
        d.group();
        d.jump({-10, -10});
        d.line({{-10, -10}, {-10, 4}});
        FakeUi ui(ws);
        const auto trace =
            controller::interpretMotion(GenerateBasic(doc, pv::basicInputsInForce(ws), ui));
        ASSERT_TRUE(trace.ok());
        const AxisSigns s = axisSigns(side);
        std::vector<Point> absolute;
        for (const auto& q : trace.points) {
            // Only absolute moves are kept. They must be exactly the first line's start and the
            // two jumps, so a jump written relatively, or a spare absolute move, changes the
            // count.
            if (q.absolute) absolute.push_back({s.sx * (q.x + 4), s.sy * (q.y - 2)});
        }
        const std::vector<Point> expected{{0, 0}, {20, 20}, {-10, -10}};
        ASSERT_EQ(absolute.size(), expected.size()) << side;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(absolute[i].x, expected[i].x, 1e-9) << side << " " << i;
            EXPECT_NEAR(absolute[i].y, expected[i].y, 1e-9) << side << " " << i;
        }
        const auto& last = trace.points.back();
        // The trace must end at the last line's end, (-10, 4), after the offsets (-4, 2) are
        // undone.
        EXPECT_NEAR(s.sx * (last.x + 4), -10, 1e-9);
        EXPECT_NEAR(s.sy * (last.y - 2), 4, 1e-9);
    }
}

}  // namespace
}  // namespace pv::test
