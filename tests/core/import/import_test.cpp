// The import's conversion of library items into the drawing, fed with hand-built items.
#include "document/import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "core/import/items.h"
#include "document/model.h"
#include "document/pvn.h"
#include "platform/tasks/tasks.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::FakeUi;
using test::libArc;
using test::libCircle;
using test::libEarc;
using test::libEllipse;
using test::libGroups;
using test::libOfType;
using test::libPath;

std::vector<Vect*> figures(VectGroup* g) {
    std::vector<Vect*> out;
    forEachMember(g->vects, [&](Vect& v) { out.push_back(&v); });
    return out;
}

std::vector<VectGroup*> walkOrder(VectGroup* cursor) {  // as the writer walks: from next
    std::vector<VectGroup*> out;
    forEachMember(cursor->next, [&](VectGroup& g) { out.push_back(&g); });
    return out;
}

// A reader that hands out a freshly built ring each time, and counts its calls.
struct FakeReader {
    std::function<VectGroup*()> make;
    std::vector<cad::ImportReport::Skipped> skipped;
    int calls = 0;
    double lastTolerance = 0;
    ImportReader reader() {
        return [this](const std::string&, double tol, cad::ImportReport& report) {
            ++calls;
            lastTolerance = tol;
            report.skipped = skipped;
            return make ? make() : nullptr;
        };
    }
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override { ws.settings.chinese = false; }
    bool importDxf(std::function<VectGroup*()> make) {
        FakeReader r{std::move(make)};
        return importFile(doc, ImportKind::Dxf, "a.dxf", ui, r.reader());
    }

    Workspace ws;
    CDezavaduvuDoc doc{ws};
    FakeUi ui{ws};
};

void expectJump(const Vect* v, double x0, double y0, double x1, double y1) {
    ASSERT_EQ(v->type, VECT_LINE);
    EXPECT_EQ(v->pathFlag, PATH_EMPTY);
    EXPECT_EQ(Plotvane_ItemGetListNum(v->segs), 1);
    EXPECT_DOUBLE_EQ(v->segs->startX, x0);
    EXPECT_DOUBLE_EQ(v->segs->startY, y0);
    EXPECT_DOUBLE_EQ(v->segs->endX, x1);
    EXPECT_DOUBLE_EQ(v->segs->endY, y1);
}

TEST_F(ImportTest, FirstPassTakesTheFarthestThenTheNearest) {
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libPath({{5, 0}, {6, 0}}), libPath({{50, 0}, {51, 0}}),
                           libPath({{40, 0}, {41, 0}})}});
    }));
    const auto f = figures(doc.importGroups);
    ASSERT_EQ(f.size(), 6u);
    expectJump(f[0], 0, 0, 50, 0);  // the first pass takes the line starting 50 away
    EXPECT_EQ(f[1]->segs->startX, 50);
    EXPECT_EQ(f[1]->segs->number, 1);
    expectJump(f[2], 51, 0, 40, 0);  // then the nearest start
    EXPECT_EQ(f[3]->segs->startX, 40);
    EXPECT_EQ(f[3]->segs->number, 2);
    expectJump(f[4], 41, 0, 5, 0);
    EXPECT_EQ(f[5]->segs->number, 3);
    EXPECT_EQ(f[5]->pathFlag, PATH_CUT);
    for (const Vect* v : {f[0], f[2], f[4]}) EXPECT_EQ(v->segs->number, 0);

    const ImportState& st = ws.import;
    EXPECT_EQ(st.orderPasses, 3);
    EXPECT_EQ(st.orderX, 6);
    EXPECT_EQ(st.groupCount, 2);  // one group, and the DXF import's one more
    EXPECT_EQ(st.groupNumber, 1);
    EXPECT_EQ(ws.drawing.sourceKind, "dxf");

    // The document is centred on the middle of the extents (x 5..51, y 0).
    EXPECT_EQ(ws.drawing.zeroX, 28);
    EXPECT_EQ(ws.drawing.zeroY, 0);
    const auto d = figures(doc.groups);
    ASSERT_EQ(d.size(), 6u);
    expectJump(d[0], -28, 0, 22, 0);
    EXPECT_EQ(d[1]->segs->number, 1);
    EXPECT_EQ(doc.groups->number, 1);
    EXPECT_EQ(Plotvane_ItemGetListNum(doc.orderCandidates), 1);
}

TEST_F(ImportTest, DocumentTextOfAnImport) {
    ASSERT_TRUE(importDxf([] {
        return libGroups(
            {{libPath({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 5}}), libCircle(15, 5, 5)}});
    }));
    // The circle starts (at its left point) where the open square ends, so it waits for the
    // square and follows it without a jump. Centred on (15, 5).
    EXPECT_EQ(ws.drawing.docText,
              "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -5.00, -5.00"
              "\r\n[LINE]\r\n Final 5.00, -5.00\r\n Final 5.00, 5.00"
              "\r\n Final -5.00, 5.00\r\n Final -5.00, 0.00\r\n[CIRC]\r\n CENTER 0.00, 0.00"
              "\r\n RADIUS 5.00\r\n CLOCKWISE 0");
    EXPECT_EQ(doc.text, ws.drawing.docText);
    EXPECT_TRUE(ws.drawing.savedText.empty());
    EXPECT_TRUE(ws.drawing.modified());
}

TEST_F(ImportTest, TouchingPolylineWaitsForItsPredecessor) {
    ws.import.orderPasses = 1;  // not the first pass of the drawing: nearest rule
    ws.import.orderX = 10;
    ws.import.orderY = 1;
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libPath({{0, 0}, {10, 0}}), libPath({{10, 0}, {10, 10}})}});
    }));
    // B starts 1 away and A 10 away, but B starts where A ends: A first, then B with no jump.
    const auto f = figures(doc.importGroups);
    ASSERT_EQ(f.size(), 3u);
    expectJump(f[0], 10, 1, 0, 0);
    EXPECT_EQ(f[1]->segs->endX, 10);
    EXPECT_EQ(f[1]->segs->endY, 0);
    EXPECT_EQ(f[2]->segs->endY, 10);
    EXPECT_EQ(f[2]->segs->number, 2);
}

TEST_F(ImportTest, ClosedRectangleOfLinesStartsAtTheNearestCorner) {
    ws.import.orderPasses = 1;
    ws.import.orderX = 0.5;
    ws.import.orderY = 10.2;
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libPath({{0, 0}, {10, 0}}), libPath({{10, 0}, {10, 10}}),
                           libPath({{10, 10}, {0, 10}}), libPath({{0, 10}, {0, 0}})}});
    }));
    const auto f = figures(doc.importGroups);
    ASSERT_EQ(f.size(), 5u);
    expectJump(f[0], 0.5, 10.2, 0, 10);
    const double ends[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i + 1]->type, VECT_LINE);
        EXPECT_EQ(f[i + 1]->segs->endX, ends[i][0]) << i;
        EXPECT_EQ(f[i + 1]->segs->endY, ends[i][1]) << i;
    }
}

TEST_F(ImportTest, CircularArcs) {
    struct Case {
        double start, end;  // true degrees, counter-clockwise
        double a, b;
    } cases[] = {{30, 120, 30, 120}, {300, 30, 300, 30}, {0, 90, 0, 90}, {270, 360, 270, 0}};
    for (const Case& c : cases) {
        ws = Workspace{};
        ws.settings.chinese = false;
        ASSERT_TRUE(importDxf([&] { return libGroups({{libArc(2, 3, 4, c.start, c.end)}}); }));
        // A fresh import: the arc is placed after a jump from (0, 0) to its start.
        const auto f = figures(doc.importGroups);
        ASSERT_EQ(f.size(), 2u);
        const Vect& v = *f[1];
        EXPECT_EQ(v.type, VECT_ARC);
        EXPECT_EQ(v.clockwise, 0);
        EXPECT_NEAR(std::remainder(v.a - c.a, 360), 0, 1e-6) << c.start;
        EXPECT_NEAR(std::remainder(v.b - c.b, 360), 0, 1e-6) << c.start;
        EXPECT_LT(v.b, 360);
        EXPECT_NEAR(v.cx, 2, 1e-12);
        EXPECT_NEAR(v.cy, 3, 1e-12);
        EXPECT_NEAR(v.r, 4, 1e-12);
        // The jump ends at the arc's start; the order then stands at its end.
        const Point s = figureStart(v), e = figureEnd(v);
        EXPECT_NEAR(f[0]->segs->endX, s.x, 1e-6);
        EXPECT_NEAR(f[0]->segs->endY, s.y, 1e-6);
        EXPECT_NEAR(ws.import.orderX, e.x, 1e-6);
        EXPECT_NEAR(ws.import.orderY, e.y, 1e-6);
    }
}

TEST_F(ImportTest, ClockwiseLibraryArcKeepsItsFormula) {
    // A positive sweep (clockwise): clockwise 1, b = a - E, plus 360 when negative.
    ASSERT_TRUE(importDxf([] {
        return libGroups(
            {{test::libElliptic(-1, -1, 1, 1, 0, 350 * test::kLibRad, 30 * test::kLibRad)}});
    }));
    const Vect& v = *figures(doc.importGroups).back();
    EXPECT_EQ(v.type, VECT_ARC);
    EXPECT_EQ(v.clockwise, 1);
    EXPECT_NEAR(v.a, 10, 1e-6);
    EXPECT_NEAR(v.b, 340, 1e-6);
}

TEST_F(ImportTest, EllipsesAndEllipticArcs) {
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libEllipse(1, 2, 20, 10, 30), libEarc(0, 0, 20, 10, 120, 30, 90)}});
    }));
    const auto f = figures(doc.importGroups);
    const Vect* ell = nullptr;
    const Vect* earc = nullptr;
    for (const Vect* v : f) {
        if (v->type == VECT_ELLIPSE) ell = v;
        if (v->type == VECT_EARC) earc = v;
    }
    ASSERT_TRUE(ell && earc);
    EXPECT_EQ(ell->clockwise, 0);
    EXPECT_NEAR(ell->a, 20, 1e-12);
    EXPECT_NEAR(ell->b, 10, 1e-12);
    EXPECT_NEAR(ell->cx, 1, 1e-12);
    EXPECT_NEAR(ell->cy, 2, 1e-12);
    EXPECT_NEAR(ell->rot, 30, 1e-9);
    EXPECT_NEAR(earc->rot, 120, 1e-9);
    EXPECT_NEAR(earc->segs->startAngle, 30, 1e-6);
    EXPECT_NEAR(earc->segs->endAngle, 90, 1e-6);
    // Extents: x over the box, y over the A radius about the centre.
    EXPECT_NEAR(ws.drawing.extents.minX, -20, 1e-12);
    EXPECT_NEAR(ws.drawing.extents.maxX, 21, 1e-12);
    EXPECT_NEAR(ws.drawing.extents.minY, -20, 1e-12);
    EXPECT_NEAR(ws.drawing.extents.maxY, 22, 1e-12);
}

TEST_F(ImportTest, EllipticArcIsJoinedAtItsOwnEnds) {
    ws.import.orderPasses = 1;
    ws.import.orderX = 17;
    ws.import.orderY = 10.5;
    // Quarter of an ellipse (A 20 along x, B 10) from t = 0 at (20, 0) to t = 90 at (0, 10),
    // then a line leaving from (0, 10). The arc is taken first because its true start is the
    // nearer one, and the line then follows without a jump.
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libPath({{0, 10}, {-5, 10}}), libEarc(0, 0, 20, 10, 0, 0, 90)}});
    }));
    const auto f = figures(doc.importGroups);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0]->type, VECT_LINE);
    EXPECT_EQ(f[0]->pathFlag, PATH_EMPTY);
    // The arc starts at 360 degrees, which the program's degree factor puts a hair off (20, 0).
    EXPECT_NEAR(f[0]->segs->endX, 20, 1e-5);
    EXPECT_NEAR(f[0]->segs->endY, 0, 1e-5);
    EXPECT_EQ(f[1]->type, VECT_EARC);
    EXPECT_EQ(f[2]->type, VECT_LINE);
    EXPECT_EQ(f[2]->pathFlag, PATH_CUT);
    EXPECT_NEAR(ws.import.orderX, -5, 1e-12);
}

TEST_F(ImportTest, EllipticArcCandidateIsTheConvertedArcsOwnEnds) {
    // Library sweeps of both signs (-90 and +90 degrees from library angle 0 on an ellipse of
    // A 20, B 10): the jump ends where the converted arc starts, the order stands at its end.
    for (const double sweepDeg : {-90.0, 90.0}) {
        ws = Workspace{};
        ws.settings.chinese = false;
        ASSERT_TRUE(importDxf([&] {
            return libGroups(
                {{test::libElliptic(-20, -10, 20, 10, 0, 0, sweepDeg * test::kLibRad)}});
        }));
        const auto f = figures(doc.importGroups);
        ASSERT_EQ(f.size(), 2u) << sweepDeg;
        ASSERT_EQ(f[1]->type, VECT_EARC);
        const Point s = figureStart(*f[1]), e = figureEnd(*f[1]);
        EXPECT_NEAR(f[0]->segs->endX, s.x, 1e-9) << sweepDeg;
        EXPECT_NEAR(f[0]->segs->endY, s.y, 1e-9) << sweepDeg;
        EXPECT_NEAR(ws.import.orderX, e.x, 1e-9) << sweepDeg;
        EXPECT_NEAR(ws.import.orderY, e.y, 1e-9) << sweepDeg;
    }
}

TEST_F(ImportTest, UnknownAndUnconvertedKinds) {
    ASSERT_TRUE(importDxf([] {
        return libGroups({{libPath({{0, 0}, {1, 0}}), libOfType(9999), libOfType(VECT_OTHER)}});
    }));
    // The unknown kind is reported and not placed; 2002 takes a figure left unfilled, which the
    // document marks unidentified.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Did not identify the graphics");
    int unidentified = 0;
    for (const Vect* v : figures(doc.groups)) unidentified += v->type == VECT_UNIDENTIFIED;
    EXPECT_EQ(unidentified, 1);
}

TEST_F(ImportTest, SameDxfTwiceAddsNumberedGroupsCentredTogether) {
    auto make = [] { return libGroups({{libPath({{0, 0}, {10, 0}})}, {libCircle(30, 0, 5)}}); };
    ASSERT_TRUE(importDxf(make));
    ws.drawing.savedText = ws.drawing.docText;
    ASSERT_TRUE(importDxf(make));
    const auto groups = walkOrder(doc.groups);
    ASSERT_EQ(groups.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(groups[i]->number, i + 1);
    EXPECT_EQ(ws.import.groupCount, 6);
    EXPECT_EQ(ws.import.groupNumber, 4);
    // Both copies lie on the same extents, so the drawing is centred as one.
    EXPECT_EQ(ws.drawing.zeroX, 17.5);
    EXPECT_EQ(figures(groups[1]).back()->cx, 30 - 17.5);
    EXPECT_EQ(figures(groups[3]).back()->cx, 30 - 17.5);
    // The second import continues from where the first ended (the circle's start, (25, 0)).
    const Vect* j = figures(groups[2]).front();
    expectJump(j, 25 - 17.5, 0, -17.5, 0);
    EXPECT_TRUE(ws.drawing.modified());
}

TEST_F(ImportTest, ImportAfterOpenStartsANewDrawing) {
    ASSERT_TRUE(importDxf([] { return libGroups({{libPath({{0, 0}, {100, 0}})}}); }));
    ws.drawing.sourceKind = "pvn";  // as after Open
    ws.import.groupCount = 3;
    ws.import.groupNumber = 0;
    ws.import.placeX = 7;
    ASSERT_TRUE(importDxf([] { return libGroups({{libPath({{0, 0}, {10, 0}})}}); }));
    EXPECT_EQ(walkOrder(doc.groups).size(), 1u);
    EXPECT_EQ(ws.import.groupCount, 2);
    EXPECT_EQ(ws.import.placeX, 0);
    EXPECT_EQ(ws.drawing.extents.maxX, 10);
    EXPECT_EQ(doc.groups->number, 1);
}

TEST_F(ImportTest, FailedReadKeepsTheDrawing) {
    ASSERT_TRUE(importDxf([] { return libGroups({{libPath({{0, 0}, {10, 5}})}}); }));
    const std::string text = ws.drawing.docText;
    VectGroup* groups = doc.groups;
    VectGroup* importGroups = doc.importGroups;
    VectGroup* libResult = doc.graph->groups;
    const ImportState before = ws.import;
    const Extents ext = ws.drawing.extents;
    ws.drawing.sourceKind = "pvn";
    ws.drawing.sourcePath = "/x/old.pvn";

    FakeReader empty;
    empty.skipped = {{"TEXT", 2}};
    EXPECT_FALSE(importPath(doc, "/x/new.dxf", ui, empty.reader()));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "The image is empty!");
    EXPECT_EQ(ui.messages[1].text, "Skipped unsupported entities: TEXT 2");
    EXPECT_EQ(ui.status[0], "Ready");
    EXPECT_EQ(doc.groups, groups);
    EXPECT_EQ(doc.importGroups, importGroups);
    EXPECT_EQ(doc.graph->groups, libResult);
    EXPECT_EQ(ws.drawing.docText, text);
    EXPECT_EQ(ws.drawing.sourceKind, "pvn");
    EXPECT_EQ(ws.drawing.sourcePath, "/x/old.pvn");
    EXPECT_EQ(ws.import.groupCount, before.groupCount);
    EXPECT_EQ(ws.import.orderPasses, before.orderPasses);
    EXPECT_EQ(ws.drawing.extents.minX, ext.minX);
    EXPECT_EQ(ws.drawing.extents.maxY, ext.maxY);
}

// Items whose numbers are not finite, or would overflow once scaled or centred, refuse the whole
// import before anything changes: no drawing ever holds a number no output can carry.
TEST_F(ImportTest, NumbersOutOfRangeLeaveTheDrawingAsItWas) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        ImportKind kind;
        double plotUnit;
        std::function<VectGroup*()> make;
    } rows[] = {
        {"a DXF line to NaN", ImportKind::Dxf, 1016,
         [=] {
             return libGroups({{libPath({{0, 0}, {nan, 1}})}});
         }},
        {"a DXF line to infinity", ImportKind::Dxf, 1016,
         [=] {
             return libGroups({{libPath({{0, 0}, {1, 1}}), libPath({{inf, 0}, {1, 1}})}});
         }},
        {"DXF lines at 1e308 and -1e308, whose centring overflows", ImportKind::Dxf, 1016,
         [] {
             return libGroups({{libPath({{-1e308, 0}, {1e308, 0}})}});
         }},
        {"a DXF circle of infinite size", ImportKind::Dxf, 1016,
         [=] { return libGroups({{libCircle(0, 0, inf)}}); }},
        {"a DXF arc whose angle overflows in degrees", ImportKind::Dxf, 1016,
         [] {
             Vect* arc = test::libArc(0, 0, 5, 0, 90);
             arc->segs->startAngle = 1e307;
             return libGroups({{arc}});
         }},
        {"a PLT point divided by a tiny unit", ImportKind::Plt, 1e-300,
         [] {
             return libGroups({{libPath({{0, 0}, {1e6, 0}})}});
         }},
        {"an AI point at 1e308 points", ImportKind::Ai, 1016,
         [] {
             return libGroups({{libPath({{0, 0}, {1e308, 0}}, VECT_BEZIER)}});
         }},
        {"a large DXF drawing, ordered while it is checked, with NaN in its last layer",
         ImportKind::Dxf, 1016,
         [=] {
             std::vector<std::vector<Vect*>> layers(3);
             for (int i = 0; i < 9000; ++i)
                 layers[i % 3].push_back(
                     libPath({{i % 97 * 1.0, i / 97 * 1.0}, {i % 89 * 1.0, 0}}));
             layers[2].push_back(libPath({{0, 0}, {nan, 1}}));
             return libGroups({layers[0], layers[1], layers[2]});
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ws = Workspace{};
        ws.settings.chinese = false;
        ui.messages.clear();
        CDezavaduvuDoc d(ws);
        ASSERT_TRUE(importFile(d, ImportKind::Dxf, "a.dxf", ui,
                               FakeReader{[] {
                                   return libGroups({{libPath({{0, 0}, {10, 5}})}});
                               }}.reader()));
        const std::string text = ws.drawing.docText;
        const ImportState before = ws.import;
        const Extents ext = ws.drawing.extents;
        VectGroup* groups = d.groups;
        ws.settings.plotUnit = r.plotUnit;
        FakeReader bad{r.make};
        EXPECT_FALSE(importFile(d, r.kind, "b", ui, bad.reader()));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text,
                  "The drawing holds a number that is out of range or not a number!");
        EXPECT_EQ(ws.drawing.docText, text);
        EXPECT_EQ(ws.drawing.sourceKind, "dxf");
        EXPECT_EQ(d.groups, groups);
        EXPECT_EQ(ws.import.groupCount, before.groupCount);
        EXPECT_EQ(ws.import.orderPasses, before.orderPasses);
        EXPECT_EQ(ws.drawing.extents.maxX, ext.maxX);
    }
}

TEST_F(ImportTest, SkippedEntitiesAreReportedOnce) {
    FakeReader r{[] { return libGroups({{libPath({{0, 0}, {1, 0}})}, {libCircle(0, 0, 1)}}); }};
    r.skipped = {{"TEXT", 3}, {"HATCH", 1}};
    ASSERT_TRUE(importFile(doc, ImportKind::Dxf, "a.dxf", ui, r.reader()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Skipped unsupported entities: TEXT 3, HATCH 1");
    EXPECT_EQ(r.lastTolerance, 1e-6);
}

TEST_F(ImportTest, PltItemsAreDividedByThePlotUnitInFileOrder) {
    ws.settings.plotUnit = 10;
    FakeReader r{[] {
        // The group's first item decides: a stray circle is read as a polyline too.
        Vect* circle = libCircle(0, 0, 1);
        circle->segs = nullptr;
        return libGroups({{libPath({{100, 0}, {200, 0}}), libPath({{200, 0}, {200, 100}}),
                           libPath({{500, 500}, {600, 500}}), circle}});
    }};
    ASSERT_TRUE(importFile(doc, ImportKind::Plt, "a.plt", ui, r.reader()));
    EXPECT_EQ(r.lastTolerance, 1e-4);
    const auto f = figures(doc.importGroups);
    ASSERT_EQ(f.size(), 6u);
    expectJump(f[0], 0, 0, 10, 0);
    EXPECT_EQ(f[1]->segs->endX, 20);
    EXPECT_EQ(f[2]->segs->endY, 10);  // touching: no jump
    expectJump(f[3], 20, 10, 50, 50);
    EXPECT_EQ(f[4]->segs->endX, 60);
    EXPECT_EQ(f[5]->type, 0);  // no points: left unfilled
    for (const Vect* v : f) EXPECT_EQ(v->segs->number, 0);
    EXPECT_EQ(doc.importGroups->number, 0);
    EXPECT_EQ(ws.import.placeX, 60);
    EXPECT_EQ(ws.import.groupCount, 1);
    EXPECT_EQ(ws.drawing.sourceKind, "PLT");
    EXPECT_EQ(ws.drawing.extents.maxY, 50);
    EXPECT_EQ(figures(doc.groups).back()->type, VECT_UNIDENTIFIED);
}

TEST_F(ImportTest, AiCurvesAreScaledFromPoints) {
    FakeReader r{[] {
        return libGroups({{libPath({{0, 0}, {72, 0}, {72, 72}, {144, 72}}, VECT_BEZIER)},
                          {libPath({{0, 0}, {0, 36}})}});
    }};
    ASSERT_TRUE(importFile(doc, ImportKind::Ai, "a.ai", ui, r.reader()));
    const auto groups = walkOrder(doc.groups);
    ASSERT_EQ(groups.size(), 2u);
    // Centred, the curve starts away from (0, 0), where the drawing text starts: a jump leads
    // there, so the text keeps the curve's first point.
    const auto first = figures(groups[0]);
    ASSERT_EQ(first.size(), 2u);
    expectJump(first[0], 0, 0, -ws.drawing.zeroX, -ws.drawing.zeroY);
    const Vect* curve = first[1];
    EXPECT_EQ(curve->type, VECT_BEZIER);
    EXPECT_EQ(Plotvane_ItemGetListNum(curve->segs), 3);
    EXPECT_DOUBLE_EQ(ws.drawing.extents.maxX, 144 * 25.4 / 72);
    EXPECT_DOUBLE_EQ(ws.drawing.extents.maxY, 25.4);
    // The second group starts after a jump from the end of the curve.
    const auto second = figures(groups[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->pathFlag, PATH_EMPTY);
    EXPECT_EQ(second[1]->type, VECT_LINE);
    for (const VectGroup* g : groups) EXPECT_EQ(g->number, 0);
    EXPECT_EQ(ws.drawing.sourceKind, "ai");
}

TEST_F(ImportTest, ExtensionsAreComparedExactly) {
    struct Case {
        const char* path;
        bool accepted;
        bool unitDialog;
    } cases[] = {{"/d/a.dxf", true, false}, {"/d/a.DXF", false, false}, {"/d/a.PLT", true, true},
                 {"/d/a.plt", true, true},  {"/d/a.Plt", false, false}, {"/d/a.ai", true, false},
                 {"/d/a.AI", false, false}, {"/d/a", false, false},     {"/d.dxf/a", false, false}};
    for (const Case& c : cases) {
        ws = Workspace{};
        FakeUi u{ws};
        FakeReader r{[] { return libGroups({{libPath({{0, 0}, {1, 1}})}}); }};
        EXPECT_EQ(importPath(doc, c.path, u, r.reader()), c.accepted) << c.path;
        EXPECT_EQ(r.calls, c.accepted ? 1 : 0) << c.path;
        EXPECT_EQ(u.dialogNames.size(), c.unitDialog ? 1u : 0u) << c.path;
        if (!c.accepted) {
            ASSERT_EQ(u.messages.size(), 1u);
            EXPECT_EQ(u.messages[0].text, "打开文件失败");
            EXPECT_EQ(ws.drawing.sourcePath, "");
        } else {
            EXPECT_EQ(ws.drawing.sourcePath, c.path);
        }
    }
}

TEST_F(ImportTest, PlotUnitDialog) {
    FakeReader r{[] { return libGroups({{libPath({{0, 0}, {1016, 0}})}}); }};
    // Cancelled: the previous unit stays and the file is still imported.
    ASSERT_TRUE(importPath(doc, "a.plt", ui, r.reader()));
    EXPECT_EQ(ui.dialogNames, std::vector<std::string>{"SETUNIT"});
    EXPECT_EQ(ws.settings.plotUnit, 1016);
    EXPECT_EQ(ws.drawing.extents.maxX, 1);

    // Confirmed: the dialog opens on 1016 and OK sets the unit.
    std::string shown;
    ui.dialogs.push_back([&](DialogModel& m) {
        auto& unit = dynamic_cast<CSetUnit&>(m);
        shown = unit.valueText;
        unit.valueText = "40";
        return true;
    });
    ASSERT_TRUE(importPath(doc, "a.PLT", ui, r.reader()));
    EXPECT_EQ(shown, "1016");
    EXPECT_EQ(ws.settings.plotUnit, 40);

    // Zero, negative, non-finite and non-numeric units are refused in the dialog itself.
    for (const char* bad : {"0", "-5", "nan", "inf", "", "12abc"}) {
        ui.refusals.clear();
        ui.dialogs.push_back([bad](DialogModel& m) {
            dynamic_cast<CSetUnit&>(m).valueText = bad;
            return true;
        });
        ASSERT_TRUE(importPath(doc, "a.PLT", ui, r.reader()));
        EXPECT_EQ(ui.refusals.size(), 1u) << bad;
        EXPECT_EQ(ws.settings.plotUnit, 40) << bad;
    }
}

TEST_F(ImportTest, ImportCommand) {
    int viewResets = 0;
    const auto resetView = [&] { ++viewResets; };
    ws.run.simulating = true;
    ws.import.importFilter = 2;
    FakeReader r{[] { return libGroups({{libPath({{0, 0}, {1, 1}})}}); }};

    importCommand(doc, ui, resetView, r.reader());  // cancelled dialog: nothing but the resets
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].filterIndex, 3);
    EXPECT_FALSE(ui.fileDialogs[0].save);
    EXPECT_EQ(ui.fileDialogs[0].filter,
              "AutoCad Graphics Interchange File(*.dxf)|*.dxf|HPGL Plotter File(*.PLT)|*.PLT|"
              "Adobe Illustratro File(*.ai)|*.ai|Scalable Vector Graphics File(*.svg)|*.svg|"
              "All File(*.*)|*.*||");
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(ui.repaints, 0);
    EXPECT_EQ(viewResets, 1);
    EXPECT_FALSE(ws.run.simulating);
    EXPECT_TRUE(ws.run.redrawEnabled);

    ui.files.push_back("/d/a.dxf");
    importCommand(doc, ui, resetView,
                  [&](const std::string& path, double tol, cad::ImportReport& rep) {
                      EXPECT_EQ(ui.status[0], "Being loaded...Please later...");
                      return r.reader()(path, tol, rep);
                  });
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(ui.repaints, 1);
    EXPECT_EQ(ws.import.groupCount, 2);

    ws.settings.chinese = true;
    EXPECT_EQ(importFilterText(ui),
              "AutoCad图形交换文件(*.dxf)|*.dxf|HPGL Plotter文件(*.PLT)|*.PLT|Adobe "
              "Illustratro文件(*.ai)|*.ai|SVG矢量图形文件(*.svg)|*.svg|所有文件(*.*)|*.*||");
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// Every field the drawing's records hold, group by group as the writer walks them.
std::vector<double> recordFields(VectGroup* groups) {
    std::vector<double> out;
    forEachMember(groups->next, [&](VectGroup& g) {
        out.push_back(g.number);
        forEachMember(g.vects, [&](Vect& v) {
            for (double d : {double(v.type), double(v.clockwise), double(v.pathFlag), v.a, v.b,
                             v.rot, v.cx, v.cy, v.r})
                out.push_back(d);
            out.push_back(Plotvane_ItemGetListNum(v.segs));
            forEachMember(v.segs, [&](Seg& s) {
                for (double d : {double(s.type), double(s.number), s.startX, s.startY, s.startAngle,
                                 s.endX, s.endY, s.endAngle})
                    out.push_back(d);
            });
        });
    });
    return out;
}

// The drawing's text written from the order an import handed on ("(refused)" if not written).
std::string textFrom(const CDezavaduvuDoc& doc, const CDezavaduvuDoc::TextOrder& order) {
    std::string text;
    const bool ok = writePvnPieces(
        doc,
        [&](std::string_view piece) {
            text += piece;
            return true;
        },
        &order);
    return ok ? text : "(refused)";
}

// An import that is the last (the command line's last input) moves its figures instead of
// copying them and leaves the text to its caller (a DXF or SVG drawing converts them as it
// places them); the drawing comes out exactly the same, for every kind of figure, a bare item,
// a chain of Bezier points and an empty layer included.
TEST(FinalImport, MovesTheFiguresAndGivesTheSameDrawing) {
    auto items = [] {
        Vect* bare = libOfType(VECT_LINE);
        return libGroups(
            {{libPath({{0, 0}, {10, 5}, {20, 0}}), libCircle(30, 30, 4), libArc(-10, 5, 3, 30, 200),
              libEllipse(5, -20, 6, 2, 30), libEarc(40, -5, 8, 3, 10, 20, 250),
              libPath({{50, 0}, {51, 1}, {52, 1}, {53, 0}}, VECT_BEZIER), bare},
             {},
             {libPath({{7, 7}, {8, 9}}), libCircle(-30, -30, 1)}});
    };
    for (ImportKind kind : {ImportKind::Dxf, ImportKind::Svg, ImportKind::Plt, ImportKind::Ai}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Workspace ws;
        FakeUi ui{ws};
        std::vector<double> copied, moved;
        std::string copiedText, movedText;
        for (bool final : {false, true}) {
            ws = Workspace{};
            ws.settings.chinese = false;
            ws.drawing.docText = "before";
            CDezavaduvuDoc doc(ws);
            doc.finalImport = final;
            FakeReader r{items};
            ASSERT_TRUE(importFile(doc, kind, "a", ui, r.reader()));
            EXPECT_FALSE(doc.finalImport);
            const CDezavaduvuDoc::TextOrder order = doc.takeTextOrder();
            (final ? moved : copied) = recordFields(doc.groups);
            ASSERT_TRUE(writePvnText(doc, final ? movedText : copiedText));
            if (final) {
                // The order the import hands on gives the same text.
                ASSERT_TRUE(order.known);
                EXPECT_EQ(textFrom(doc, order), movedText);
            }
            if (final) {
                EXPECT_EQ(figures(doc.importGroups).size(), 0u);
                EXPECT_EQ(doc.text, "");
                EXPECT_EQ(ws.drawing.docText, "before");
            } else {
                EXPECT_EQ(doc.text, copiedText);
                EXPECT_EQ(ws.drawing.docText, copiedText);
            }
        }
        EXPECT_EQ(moved, copied);
        EXPECT_EQ(movedText, copiedText);
    }
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// A large DXF import has its nearest-neighbour order worked out on a second thread while the
// figures are placed. Layers of every kind of figure, with touching chains, shared start points
// and items that cannot be placed, come out the same as when the order is worked out in turn:
// records, text, messages and the order's state for a following import. So it does when the
// system gives fewer threads than asked for: the chooser alone, or none.
TEST(LayerOrderThread, SameDrawingAsOrderedInTurn) {
    auto items = [] {
        std::vector<std::vector<Vect*>> layers(3);
        unsigned seed = 7;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2000) / 4;
        };
        for (std::size_t k = 0; k < layers.size(); ++k) {
            double x = 0, y = 0;
            for (int i = 0; i < 1500; ++i) {
                const double a = next(), b = next();
                switch (i % 9) {
                    case 0:  // continues the previous path
                        layers[k].push_back(libPath({{x, y}, {a, b}}));
                        break;
                    case 1:  // shares its start with many others
                        layers[k].push_back(libPath({{5, 5}, {a, b}, {b, a}}));
                        break;
                    case 2:
                        layers[k].push_back(libCircle(a, b, 1 + i % 7));
                        break;
                    case 3:
                        layers[k].push_back(libArc(a, b, 3, i % 360, (i * 7) % 360));
                        break;
                    case 4:
                        layers[k].push_back(libEllipse(a, b, 6, 2, i % 180));
                        break;
                    case 5:
                        layers[k].push_back(libEarc(a, b, 8, 3, i % 90, 10, 250));
                        break;
                    case 6:
                        layers[k].push_back(
                            libPath({{a, b}, {a + 1, b + 1}, {a + 2, b}, {a + 3, b}}, VECT_BEZIER));
                        break;
                    case 7:
                        layers[k].push_back((i / 9) % 50 == 0 ? libOfType(VECT_LINE)
                                                              : libPath({{a, b}, {b, a}}));
                        break;
                    default:  // on an integer grid: ties
                        layers[k].push_back(libPath({{std::floor(a / 50), std::floor(b / 50)},
                                                     {std::floor(b / 50), std::floor(a / 50)}}));
                        break;
                }
                x = a;
                y = b;
            }
        }
        return libGroups({layers[0], layers[1], layers[2]});
    };
    struct Restore {
        std::size_t items = detail::orderHelperItems;
        ~Restore() { detail::orderHelperItems = items; }
    } restore;
    for (ImportKind kind : {ImportKind::Dxf, ImportKind::Svg}) {
        for (bool final : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (final ? " final" : ""));
            // In turn; on the helpers; with only one thread to be had; with none.
            struct Run {
                bool threaded;
                int threadsToBeHad;  // negative: as many as asked for
            } runs[] = {{false, -1}, {true, -1}, {true, 1}, {true, 0}};
            constexpr std::size_t kRuns = std::size(runs);
            std::vector<double> fields[kRuns];
            std::string text[kRuns];
            std::vector<std::string> messages[kRuns];
            std::vector<double> state[kRuns];
            for (std::size_t threaded = 0; threaded < kRuns; ++threaded) {
                const Run& run = runs[threaded];
                detail::orderHelperItems = run.threaded ? 1 : std::size_t(-1);
                std::optional<tasks::ThreadLimit> limit;
                if (run.threadsToBeHad >= 0) limit.emplace(run.threadsToBeHad);
                Workspace ws;
                ws.settings.chinese = false;
                CDezavaduvuDoc doc(ws);
                doc.finalImport = final;
                FakeUi ui{ws};
                FakeReader r{items};
                ASSERT_TRUE(importFile(doc, kind, "a", ui, r.reader()));
                const CDezavaduvuDoc::TextOrder order = doc.takeTextOrder();
                EXPECT_EQ(order.known, final);
                fields[threaded] = recordFields(doc.groups);
                ASSERT_TRUE(writePvnText(doc, text[threaded]));
                // A final import hands on the text's order: the text from it is the same.
                if (final) {
                    EXPECT_EQ(textFrom(doc, order), text[threaded]);
                }
                for (const auto& m : ui.messages) messages[threaded].push_back(m.text);
                const ImportState& st = ws.import;
                state[threaded] = {st.orderX, st.orderY, double(st.orderPasses), st.placeX,
                                   st.placeY};
            }
            EXPECT_GT(fields[0].size(), 30000u);
            EXPECT_EQ(messages[0].size(), 12u);  // four items a layer cannot be placed
            for (std::size_t i = 1; i < kRuns; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(fields[i], fields[0]);
                EXPECT_EQ(text[i], text[0]);
                EXPECT_EQ(messages[i], messages[0]);
                EXPECT_EQ(state[i], state[0]);
            }
        }
    }
}

}  // namespace
}  // namespace pv
