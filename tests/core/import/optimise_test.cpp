// "Optimise order": inside first, turned and rotated figures, rebuilt jumps, the same bytes for
// the same drawing, and an import after it keeping the new order.
#include "document/optimise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "document/import.h"
#include "document/model.h"
#include "document/pvn.h"
#include "items.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::libCircle;
using test::libGroups;
using test::libPath;

struct Box {
    double x0, y0, x1, y1;
};

// A figure as the test sees it after the optimisation, in walk order.
struct Placed {
    int type;
    Point start, end;
    Box box;
};

std::vector<Placed> placedFigures(CDezavaduvuDoc& doc) {
    std::vector<Placed> out;
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& v) {
            if (v.type == VECT_LINE && v.pathFlag == PATH_EMPTY) return;
            Placed p{v.type, figureStart(v), figureEnd(v), {1e300, 1e300, -1e300, -1e300}};
            auto add = [&](double x, double y) {
                p.box = {std::min(p.box.x0, x), std::min(p.box.y0, y), std::max(p.box.x1, x),
                         std::max(p.box.y1, y)};
            };
            if (v.type == VECT_CIRC) {
                add(v.cx - v.r, v.cy - v.r);
                add(v.cx + v.r, v.cy + v.r);
            } else {
                forEachMember(v.segs, [&](Seg& s) {
                    add(s.startX, s.startY);
                    add(s.endX, s.endY);
                });
            }
            out.push_back(p);
        });
    });
    return out;
}

bool strictlyInside(const Box& in, const Box& out) {
    return out.x0 < in.x0 && in.x1 < out.x1 && out.y0 < in.y0 && in.y1 < out.y1;
}

// Every figure whose box lies inside a closed figure's box comes before it (the test drawings
// are boxes and circles, whose boxes tell containment exactly).
void expectInsideFirst(CDezavaduvuDoc& doc) {
    const std::vector<Placed> f = placedFigures(doc);
    for (std::size_t c = 0; c < f.size(); ++c) {
        const bool closed = f[c].start == f[c].end && f[c].box.x1 > f[c].box.x0;
        if (!closed) continue;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (i != c && strictlyInside(f[i].box, f[c].box)) {
                EXPECT_LT(i, c) << "figure " << i << " lies inside the outline at " << c;
            }
    }
}

test::Pts square(double x, double y, double w, double h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

class Optimise : public ::testing::Test {
protected:
    void SetUp() override { ws.settings.chinese = false; }
    void importItems(std::function<VectGroup*()> make) {
        ASSERT_TRUE(
            importFile(doc, ImportKind::Dxf, "a.dxf", ui,
                       [&](const std::string&, double, cad::ImportReport&) { return make(); }));
    }
    Workspace ws;
    CDezavaduvuDoc doc{ws};
    test::FakeUi ui{ws};
};

// Three parts, outlines first in the file (so the import cuts them first): holes, an island in a
// hole with its own hole, engravings.
VectGroup* nestedParts() {
    std::vector<Vect*> layer;
    for (int k = 0; k < 3; ++k) {
        const double x = 150.0 * k;
        layer.push_back(libPath(square(x, 0, 100, 100)));
        layer.push_back(libPath(square(x + 10, 10, 20, 20)));
        layer.push_back(libCircle(x + 70, 70, 20));
        layer.push_back(libPath({{x + 40, 20}, {x + 60, 20}}));  // an engraving inside
        if (k == 1) {
            layer.push_back(libPath(square(x + 60, 60, 20, 20)));  // island in the circle
            layer.push_back(libCircle(x + 70, 70, 4));             // its hole
        }
    }
    layer.push_back(libPath({{500, 0}, {520, 30}}));  // outside everything
    return libGroups({layer});
}

TEST_F(Optimise, NestedPartsNoOutlineBeforeItsHoles) {
    importItems(nestedParts);
    const OptimiseResult r = optimiseOrder(doc);
    EXPECT_TRUE(r.changed);  // the import cut the outlines first: inside first may cost travel
    EXPECT_NEAR(r.after, travelLength(doc), 1e-9);
    EXPECT_EQ(placedFigures(doc).size(), 15u);
    expectInsideFirst(doc);
    EXPECT_EQ(ws.drawing.docText, doc.text);

    // Random sheets of nested boxes and circles: inside first, nothing lost, less travel, and the
    // same drawing always gives the same bytes.
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        auto make = [seed] {
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> u(0, 1);
            std::vector<Vect*> layer;
            for (int part = 0; part < 12; ++part) {
                const double x = 120.0 * (part % 4), y = 120.0 * (part / 4);
                double w = 100, off = 0;
                for (int depth = 0; depth < 1 + part % 4; ++depth) {
                    if (u(rng) < 0.5)
                        layer.push_back(libPath(square(x + off, y + off, w, w)));
                    else
                        layer.push_back(libCircle(x + off + w / 2, y + off + w / 2, w / 2));
                    layer.push_back(libPath({{x + off + w * 0.05, y + off + w * 0.5},
                                             {x + off + w * 0.1, y + off + w * 0.6}}));
                    off += w * 0.2;
                    w *= 0.6;
                }
            }
            std::shuffle(layer.begin(), layer.end(), rng);
            return libGroups({layer});
        };
        std::string first;
        for (int run = 0; run < 2; ++run) {
            ws = Workspace{};
            CDezavaduvuDoc d(ws);
            ASSERT_TRUE(
                importFile(d, ImportKind::Dxf, "a.dxf", ui,
                           [&](const std::string&, double, cad::ImportReport&) { return make(); }));
            const std::size_t count = placedFigures(d).size();
            const OptimiseResult res = optimiseOrder(d);
            EXPECT_LE(res.after, res.before + 1e-9);
            EXPECT_EQ(placedFigures(d).size(), count);
            expectInsideFirst(d);
            if (run == 0) {
                first = d.text;
            } else {
                EXPECT_EQ(d.text, first);
            }
        }
    }
}

TEST_F(Optimise, TurnsOpenPathsRotatesClosedOnesKeepsArcs) {
    // From (0, 0): a line drawn towards the origin, a box entered at its far corner, an arc that
    // ends where the tool is.
    const std::string text =
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n"
        "[LINE]\r\n Empty 1\r\n Final 10.00, 0.00\r\n[LINE]\r\n Final 0.00, 0.00\r\n"
        "[LINE]\r\n Empty 1\r\n Final 40.00, 10.00\r\n"
        "[LINE]\r\n Final 30.00, 10.00\r\n Final 30.00, 0.00\r\n Final 40.00, 0.00\r\n"
        " Final 40.00, 10.00\r\n"
        "[LINE]\r\n Empty 1\r\n Final 100.00, 0.00\r\n"
        "[ARC]\r\n CENTER 90.00, 0.00\r\n RADIUS 10.00\r\n STARTANGLE 0.00\r\n"
        " ENDANGLE 180.00\r\n CLOCKWISE 0\r\n";
    ASSERT_TRUE(readPvn(doc, text, ui));
    ws.drawing.sourceKind = "pvn";
    const OptimiseResult r = optimiseOrder(doc);
    EXPECT_NEAR(r.before, 10 + std::hypot(40, 10) + std::hypot(60, 10), 1e-9);
    // The line runs from the origin, the box starts at its nearest corner (30, 0), the arc keeps
    // its start and direction.
    EXPECT_EQ(doc.text,
              "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n"
              "[LINE]\r\n Final 10.00, 0.00\r\n"
              "[LINE]\r\n Empty 1\r\n Final 30.00, 0.00\r\n"
              "[LINE]\r\n Final 40.00, 0.00\r\n Final 40.00, 10.00\r\n Final 30.00, 10.00\r\n"
              " Final 30.00, 0.00\r\n"
              "[LINE]\r\n Empty 1\r\n Final 100.00, 0.00\r\n"
              "[ARC]\r\n CENTER 90.00, 0.00\r\n RADIUS 10.00\r\n STARTANGLE 0.00\r\n"
              " ENDANGLE 180.00\r\n CLOCKWISE 0");
    EXPECT_NEAR(r.after, 20 + 70, 1e-9);

    // The command shows the travel before and after; an empty drawing is left alone.
    test::FakeUi fresh{ws};
    optimiseCommand(doc, fresh);
    EXPECT_EQ(fresh.status[0], "Travel 90.00 → 90.00");
    EXPECT_EQ(fresh.repaints, 1);
    CDezavaduvuDoc empty(ws);
    test::FakeUi none{ws};
    optimiseCommand(empty, none);
    EXPECT_EQ(none.repaints, 0);
}

TEST_F(Optimise, ALaterImportKeepsTheNewOrderAndNumbers) {
    importItems([] {
        return libGroups({{libPath({{100, 0}, {90, 0}}), libPath({{0, 0}, {10, 0}}),
                           libPath({{50, 0}, {40, 0}})}});
    });
    optimiseOrder(doc);
    std::vector<Placed> before = placedFigures(doc);
    // Renumbered 1, 2, 3 in the new order for the path-order dialog.
    std::vector<int> numbers;
    VectGroup* g = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(g->vects, [&](Vect& v) {
        if (!(v.type == VECT_LINE && v.pathFlag == PATH_EMPTY)) numbers.push_back(v.segs->number);
    });
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    importItems([] { return libGroups({{libPath({{0, 50}, {10, 50}})}}); });
    std::vector<Placed> after = placedFigures(doc);
    ASSERT_EQ(after.size(), 4u);
    // The drawing is centred again on the grown extents: compare shapes relative to the first.
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        const double dx = after[0].start.x - before[0].start.x;
        const double dy = after[0].start.y - before[0].start.y;
        EXPECT_NEAR(after[i].start.x - dx, before[i].start.x, 1e-9);
        EXPECT_NEAR(after[i].start.y - dy, before[i].start.y, 1e-9);
        EXPECT_NEAR(after[i].end.x - dx, before[i].end.x, 1e-9);
    }
}

}  // namespace
}  // namespace pv
