// Proof that Bin data describes the drawing: the records replayed by the controller's tracer,
// mirrored back into drawing coordinates, stay within the splitting precision of the drawing's
// cut figures and cover all of them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "controller/bintrace.h"
#include "core/generate/bin_drawing.h"
#include "document/model.h"
#include "generate/bindata.h"
#include "generate/binlisting.h"

namespace pv::test {
namespace {

using controller::BinTraceLayout;
using controller::TraceMove;
using controller::TracePoint;

// Points along every cut figure of the drawing, in drawing coordinates.
std::vector<Point> figurePoints(CDezavaduvuDoc& doc, double step) {
    // out collects every sampled point. Jumps between figures are left out because only cut lines
    // pass the filter below.
    std::vector<Point> out;
    auto sweepPoints = [&](double t0, double sweep, auto at) {
        // A sweep is cut into one interval per 0.2 degrees, with at least 8 intervals. For
        // example, a full 360-degree turn gives 1800 intervals and 1801 points.
        const int n = std::max(8, static_cast<int>(std::fabs(sweep) / 0.2));
        for (int i = 0; i <= n; ++i) out.push_back(at(t0 + sweep * i / n));
    };
    forEachMember(doc.groups->next, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& v) {
            switch (v.type) {
                case VECT_LINE:
                    // Only lines carry a path flag test. Curves are sampled whatever their flag.
                    if (v.pathFlag != PATH_CUT) break;
                    forEachMember(v.segs, [&](Seg& s) {
                        const double len = std::hypot(s.endX - s.startX, s.endY - s.startY);
                        // There is one interval per step of length, with at least one. A 20-long
                        // side at step 0.1 gives 200 intervals and 201 points.
                        const int n = std::max(1, static_cast<int>(len / step));
                        for (int i = 0; i <= n; ++i)
                            out.push_back({s.startX + (s.endX - s.startX) * i / n,
                                           s.startY + (s.endY - s.startY) * i / n});
                    });
                    break;
                case VECT_CIRC:
                    sweepPoints(0, 360, [&](double t) {
                        return Point{v.cx + v.r * std::cos(t * DEG2RAD),
                                     v.cy + v.r * std::sin(t * DEG2RAD)};
                    });
                    break;
                case VECT_ARC: {
                    // w is the sweep in the arc's own direction, brought into (0, 360] by the
                    // loop. Equal angles become a full turn. For example, clockwise from 200 to 20
                    // gives w = 180, swept as -180 from 200.
                    double w = v.clockwise ? v.a - v.b : v.b - v.a;
                    while (w <= 0) w += 360;
                    sweepPoints(v.a, v.clockwise ? -w : w, [&](double t) {
                        return Point{v.cx + v.r * std::cos(t * DEG2RAD),
                                     v.cy + v.r * std::sin(t * DEG2RAD)};
                    });
                    break;
                }
                case VECT_ELLIPSE:
                    sweepPoints(0, 360, [&](double t) {
                        return ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, t);
                    });
                    break;
                case VECT_EARC: {
                    // An elliptic arc keeps its angles on its first segment, not in a and b.
                    double s = v.segs->startAngle, e = v.segs->endAngle;
                    double w = v.clockwise ? s - e : e - s;
                    while (w <= 0) w += 360;
                    sweepPoints(s, v.clockwise ? -w : w, [&](double t) {
                        return ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, t);
                    });
                    break;
                }
                default:
                    break;
            }
        });
    });
    return out;
}

// Nearest-distance queries over a point cloud, bucketed in square cells.
class PointGrid {
public:
    // Each point goes into the bucket of its floor(x / cell), floor(y / cell) cell.
    explicit PointGrid(const std::vector<Point>& pts, double cell = 0.5) : cell_(cell) {
        for (const Point& p : pts) cells_[key(cellOf(p.x), cellOf(p.y))].push_back(p);
    }
    // Distance to the nearest point, searched out to `reach` (beyond it: `reach` itself).
    double nearest(Point p, double reach = 1.0) const {
        double best = reach;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        // r cells are searched on each side, enough to cover reach. With reach 1 and cell 0.5, r
        // is 2, so a 5 by 5 block of cells is searched.
        const long long r = static_cast<long long>(std::ceil(reach / cell_));
        for (long long i = cx - r; i <= cx + r; ++i) {
            for (long long j = cy - r; j <= cy + r; ++j) {
                auto it = cells_.find(key(i, j));
                if (it == cells_.end()) continue;
                for (const Point& q : it->second)
                    best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
            }
        }
        return best;
    }

private:
    long long cellOf(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
    // Two cells may share a key, but nearest measures each point's true distance. A shared key
    // only adds points to compare, not a wrong answer.
    static long long key(long long i, long long j) { return i * 1000003 + j; }
    double cell_;
    std::unordered_map<long long, std::vector<Point>> cells_;
};

// A drawing with every figure kind the Bin data carries, in two groups or in one.
void buildDrawing(CDezavaduvuDoc& doc, bool twoGroups) {
    // BinDrawing fills doc. Each group() starts a new group, and the figures that follow are added
    // to it.
    BinDrawing b(doc);
    b.group()
        .line({{-40, -30}, {-20, -30}, {-20, -10}, {-35, -5}})
        .circle(15, 10, 5, 0)
        .arc(0, 0, 12, 30, 160, 0)
        .arc(30, -20, 6, 200, 20, 1);
    // With two groups, the ellipse and the figures after it go into a second group.
    if (twoGroups) b.group();
    b.ellipse(-20, 20, 8, 3, 30, 0)
        .earc(20, 25, 9, 4, 0, 45, 200, 1)
        .earc(-5, 30, 6, 3, 90, 300, 60, 0)
        .circle(35, 30, 4, 1);
    // Figures that do not meet are joined by jumps, as the import joins them.
    forEachMember(doc.groups->next, [](VectGroup& g) {
        Vect* first = g.vects;
        // The walk starts after the first figure and stops when it comes back to it, so the first
        // figure gets no jump before it.
        for (Vect* v = first->next; v != first; v = v->next) {
            const Point from = figureEnd(*v->prev), to = figureStart(*v);
            if (std::hypot(to.x - from.x, to.y - from.y) < 1e-9) continue;
            Vect* j = Plotvane_NewVect();
            j->type = VECT_LINE;
            // Jumps are marked PATH_EMPTY, so figurePoints leaves them out of the drawn points.
            j->pathFlag = PATH_EMPTY;
            j->segs = Plotvane_NewSeg();
            j->segs->startX = from.x;
            j->segs->startY = from.y;
            j->segs->endX = to.x;
            j->segs->endY = to.y;
            // Inserting before v puts the jump between the previous figure's end and v's start.
            Plotvane_ItemInsertBefore(v, j);
        }
    });
}

// Record positions and motion codes for the tracer. The header and record lengths, 140 and 20, are
// the Orbel preset's m_FileLen and m_LineLen.
BinTraceLayout traceLayout(bool absolute) {
    // The single-array layout of the Orbel preset.
    BinTraceLayout l;
    l.singleArray = true;
    l.headerLen = 140;
    l.recordLen = 20;
    l.absolute = absolute;
    l.codeLoc = 0;
    l.lineXLoc = l.pointXLoc = l.centreXLoc = 2;
    l.lineYLoc = l.pointYLoc = l.centreYLoc = 3;
    l.radiusLoc = 17;
    l.outputStateLoc = 3;
    l.lineCode = 31;
    l.cwCode = 32;
    l.ccwCode = 33;
    l.middleCode = 63;
    l.arcEndCode = 64;
    l.openCode = 42;
    l.closeCode = 43;
    return l;
}

struct TraceCase {
    const char* side;
    bool absolute;
    bool splitCircle;
};

class BinTraceTest : public ::testing::TestWithParam<TraceCase> {
protected:
    void SetUp() override { resetBinState(ws, dir.path()); }
    TempDir dir;
    Workspace ws;
};

TEST_P(BinTraceTest, ReplayedPathIsTheDrawing) {
    const TraceCase c = GetParam();
    const double p = 0.05;
    ws.settings.segPrecision = p;
    ws.settings.splitCircle = c.splitCircle;
    ws.settings.originSide = c.side;
    // The tool origin offset of (100, 50) is taken back out by back() below.
    ws.origin.originOffsetX = 100;
    ws.origin.originOffsetY = 50;
    // The last argument overrides the preset's m_FileMove, so a single definition "f" serves both
    // the absolute and the relative cases.
    saveBinFormatFile(ws, "f", orbelPreset(ws),
                      {{BinKey::m_FileMove, c.absolute ? "Absolute motion" : "Relative motion"}});
    // Naming "f" as binSet makes it the format in force for both the listing and the data.
    ws.settings.binSet = "f";
    CDezavaduvuDoc doc(ws);
    // Relative data places the tool absolutely at every group start, which a replay cannot tell
    // from an offset; one group keeps the relative cases to the one absolute first record.
    buildDrawing(doc, c.absolute);
    FakeUi ui{ws};
    pv::listBinInForce(doc, pv::binInputsInForce(ws), ui);
    ASSERT_TRUE(pv::buildBinDataInForce(doc, pv::binInputsInForce(ws), ui));
    // A message here would mean the format check or the build raised a question.
    ASSERT_TRUE(ui.messages.empty());

    controller::BinTrace trace = controller::traceBin(doc.binData, traceLayout(c.absolute));
    // gtest evaluates the streamed text only when the expectation fails, that is when faults is
    // not empty, so front() always has an element to read.
    EXPECT_TRUE(trace.faults.empty()) << trace.faults.front();

    const AxisSigns s = axisSigns(c.side);
    // back() removes the origin offset and applies the side's axis signs, turning a traced point
    // back into drawing coordinates.
    auto back = [&](TracePoint m) { return Point{s.sx * (m.x - 100), s.sy * (m.y - 50)}; };
    std::vector<Point> traced;
    for (const TraceMove& m : trace.moves) {
        // Only tool-on moves are compared, so jumps may cross open space. Each move is sampled
        // every 0.02.
        if (!m.toolOn) continue;
        for (TracePoint q : controller::sampleMove(m, 0.02)) traced.push_back(back(q));
    }
    const std::vector<Point> drawn = figurePoints(doc, 0.1);
    // Float storage and the sampling of both sides add a little to the splitting precision.
    const double tolerance = p + 0.02;
    // The check runs both ways: every traced point must lie near the drawing, and every drawn
    // point near the trace. nearest stops at 1.0, so a gap larger than that still fails against
    // 0.07.
    const PointGrid drawnGrid(drawn), tracedGrid(traced);
    double worst = 0;
    for (const Point& q : traced) worst = std::max(worst, drawnGrid.nearest(q));
    EXPECT_LE(worst, tolerance) << "the path leaves the drawing";
    worst = 0;
    for (const Point& q : drawn) worst = std::max(worst, tracedGrid.nearest(q));
    EXPECT_LE(worst, tolerance) << "part of the drawing is not machined";

    // The first record places the tool on the first figure's start.
    const Point start = back(trace.start);
    // (-40, -30) is the first corner of the first line in buildDrawing.
    EXPECT_NEAR(start.x, -40, 1e-4);
    EXPECT_NEAR(start.y, -30, 1e-4);
}

// All four sides are run both absolute and relative, plus two circle-splitting cases.
INSTANTIATE_TEST_SUITE_P(AllSides, BinTraceTest,
                         ::testing::Values(TraceCase{"0", true, false}, TraceCase{"1", true, false},
                                           TraceCase{"2", true, false}, TraceCase{"3", true, false},
                                           TraceCase{"0", false, false},
                                           TraceCase{"1", false, false},
                                           TraceCase{"2", false, false},
                                           TraceCase{"3", false, false}, TraceCase{"1", true, true},
                                           TraceCase{"2", false, true}),
                         [](const auto& param) {
                             // The test name is built from the parameters, for example
                             // "side1AbsSplit".
                             return std::string("side") + param.param.side +
                                    (param.param.absolute ? "Abs" : "Rel") +
                                    (param.param.splitCircle ? "Split" : "");
                         });

}  // namespace
}  // namespace pv::test
