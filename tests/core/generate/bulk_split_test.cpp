/*
 * Checks that CurveSplitter, asked through take() for one curve at a time, returns the same status
 * and the same pieces, byte for byte, as SplitCircle, SplitArc or SplitEllipse give for that curve
 * alone. Drawing builds and owns a ring of groups, each filled with tables of circles, arcs,
 * ellipses and elliptic arcs of very different sizes in both directions. oneByOne is the reference
 * split, and expectSameAsOneByOne compares the two for each curve asked. The cases vary precision,
 * what is split, the worker count, thread limits, the order of asking, and empty input.
 */
#include "generate/bulk_split.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "cad/records.h"
#include "document/model.h"
#include "generate/split.h"
#include "platform/tasks/tasks.h"

namespace pv {
namespace {

// A drawing of several groups whose figures are a table of curves (circles, arcs, ellipses and
// elliptic arcs, tiny and huge, either direction, some left whole) repeated with lines between,
// so that the walk spans several windows and groups.
class Drawing {
public:
    // Each new group is inserted before first_, that is at the end of the ring. The seed g * 1000
    // + k makes every table different.
    explicit Drawing(int groups, int repeats) {
        for (int g = 0; g < groups; ++g) {
            VectGroup* group = Plotvane_NewVectGroup();
            if (!first_) {
                first_ = group;
            } else {
                Plotvane_ItemInsertBefore(first_, group);
            }
            for (int k = 0; k < repeats; ++k) addTable(*group, g * 1000 + k);
        }
    }
    // The ring is handed to Plotvane_DeleteChain. Copying is deleted so that only one Drawing ever
    // does this.
    ~Drawing() {
        if (first_) Plotvane_DeleteChain(first_);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    VectGroup* first() const { return first_; }
    // Every figure in walk order.
    std::vector<const Vect*> figures() const {
        std::vector<const Vect*> out;
        forEachMember(first_, [&](VectGroup& g) {
            forEachMember(g.vects, [&](const Vect& v) { out.push_back(&v); });
        });
        return out;
    }

private:
    // Inserting before the head appends v at the end of the group's ring, keeping walk order equal
    // to insertion order.
    static Vect* add(VectGroup& g, int type) {
        Vect* v = Plotvane_NewVect();
        v->type = type;
        v->pathFlag = PATH_CUT;
        if (!g.vects) {
            g.vects = v;
        } else {
            Plotvane_ItemInsertBefore(g.vects, v);
        }
        return v;
    }
    static void angles(Vect* v, double start, double end) {
        Seg* s = Plotvane_NewSeg();
        s->startAngle = start;
        s->endAngle = end;
        v->segs = s;
    }
    static void addTable(VectGroup& g, int k) {
        // Shifting the centres by 0.37 per seed keeps repeated tables from being identical.
        const double shift = k * 0.37;
        // Each radius gets a circle and an arc in both directions. The radii range from 0.004 to
        // 3000.
        for (double r : {0.004, 0.5, 7.25, 3000.0}) {
            for (int cw : {0, 1}) {
                Vect* c = add(g, VECT_CIRC);
                c->cx = shift, c->cy = -shift, c->r = r, c->clockwise = cw;
                Vect* a = add(g, VECT_ARC);
                // a and b act as the arc's start and end angles. The start angle moves with the
                // seed.
                a->cx = 1, a->cy = 2, a->r = r, a->a = 30 + k, a->b = -45, a->clockwise = cw;
            }
        }
        // The line has an empty segment and is not a curve, so the comparisons skip it.
        Vect* line = add(g, VECT_LINE);
        line->segs = Plotvane_NewSeg();
        for (double a : {0.003, 1.5, 40.0, 2500.0}) {
            for (int cw : {0, 1}) {
                Vect* e = add(g, VECT_ELLIPSE);
                e->cx = shift, e->a = a, e->b = a * 0.3, e->rot = 17 + k, e->clockwise = cw;
                Vect* arc = add(g, VECT_EARC);
                arc->a = a, arc->b = a * 0.8, arc->rot = 95, arc->clockwise = cw;
                // Clockwise arcs end at 250 and counter-clockwise ones at -30.
                angles(arc, 10 + k, cw ? 250 : -30);
            }
        }
        // An elliptic arc without its angles splits as a whole ellipse.
        Vect* whole = add(g, VECT_EARC);
        // With no segment there are no angles.
        whole->a = 5, whole->b = 2;
    }

    VectGroup* first_ = nullptr;
};

// The split of one figure through the ring-building functions, as plain pieces.
int oneByOne(const Vect& v, SplitSettings st, std::vector<SplitPiece>& out) {
    // A fresh Vect serves as the ring the split function fills. Its pieces are read in
    // SplitPiece's member order (a, b, cx, cy), so that the memcmp against take()'s output is
    // meaningful.
    Vect* ring = Plotvane_NewVect();
    int rc = -1;
    switch (v.type) {
        case VECT_CIRC:
            rc = SplitCircle(ring, &v, st);
            break;
        case VECT_ARC:
            rc = SplitArc(ring, &v, st);
            break;
        default:
            // Ellipses and elliptic arcs go to SplitEllipse, whose arguments come in a different
            // order.
            rc = SplitEllipse(&v, st, ring);
            break;
    }
    // The output is cleared even when the split fails, so a non-zero status leaves it empty.
    out.clear();
    if (rc == 0) {
        forEachMember(ring, [&](const Vect& p) { out.push_back({p.a, p.b, p.cx, p.cy}); });
    }
    // The ring is freed whatever the split returned.
    Plotvane_DeleteChain(ring);
    return rc;
}

void expectSameAsOneByOne(const Drawing& d, const SplitSettings& st, int workers,
                          const std::vector<const Vect*>& asked) {
    // The same settings are returned for every figure.
    CurveSplitter curves(
        d.first(), [&st](const Vect&) { return st; }, workers);
    std::vector<SplitPiece> expected;
    int split = 0;
    for (const Vect* v : asked) {
        if (!isCurve(*v)) continue;
        const CurveSplitter::Result r = curves.take(*v);
        const int rc = oneByOne(*v, st, expected);
        ASSERT_EQ(r.status, rc) << "figure type " << v->type;
        // For a failed split, only the status is compared.
        if (rc != 0) continue;
        ++split;
        ASSERT_EQ(static_cast<std::size_t>(r.end - r.begin), expected.size());
        // Bit for bit: the outputs are compared byte for byte.
        EXPECT_EQ(std::memcmp(r.begin, expected.data(), expected.size() * sizeof(SplitPiece)), 0)
            << "figure type " << v->type << " a " << v->a << " r " << v->r;
    }
    // Ensures that at least one comparison actually had pieces whenever splitting is on.
    if (st.circle || st.ellipse) {
        EXPECT_GT(split, 0);
    }
}

SplitSettings settings(float p, bool circle, bool ellipse) {
    SplitSettings st;
    st.precision = p;
    st.circle = circle;
    st.ellipse = ellipse;
    return st;
}

TEST(CurveSplitter, SplitAheadEqualsTheSplitOfEachFigureInTurn) {
    // 3 groups of 40 curves a repeat: 480 curves, two windows and more.
    const Drawing d(3, 4);
    const std::vector<const Vect*> walk = d.figures();
    struct Case {
        const char* what;
        SplitSettings st;
        int workers;
        // A negative value leaves the thread supply unlimited.
        int threadsToBeHad = -1;  // negative: as many as asked for
    } cases[] = {
        {"fine, two threads", settings(0.001f, true, true), 1},
        {"fine, caller alone", settings(0.001f, true, true), 0},
        {"coarse, three threads", settings(0.25f, true, true), 2},
        {"zero precision means 0.01", settings(0, true, true), 1},
        {"circles only", settings(0.01f, true, false), 1},
        {"nothing split", settings(0.01f, false, false), 1},
        {"no worker to be had", settings(0.001f, true, true), 1, 0},
        {"one worker of two to be had", settings(0.001f, true, true), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<tasks::ThreadLimit> limit;
        // The optional is destroyed at the end of each loop pass, so a limit applies only to its
        // own case.
        if (c.threadsToBeHad >= 0) limit.emplace(c.threadsToBeHad);
        expectSameAsOneByOne(d, c.st, c.workers, walk);
    }
}

TEST(CurveSplitter, FiguresAskedOutOfTheWalksOrderAreStillSplitRight) {
    const Drawing d(2, 2);
    std::vector<const Vect*> walk = d.figures();
    // Skip a curve, then ask for the rest in reverse: each answer must still be that figure's.
    std::vector<const Vect*> asked(walk.begin() + 1, walk.begin() + 5);
    asked.insert(asked.end(), walk.rbegin(), walk.rend());
    expectSameAsOneByOne(d, settings(0.001f, true, true), 1, asked);
}

TEST(CurveSplitter, AnEmptyDrawingAndAGroupWithoutFigures) {
    // lone belongs to no drawing, yet take() must still answer with its one-by-one split.
    Vect lone{};
    lone.type = VECT_CIRC;
    lone.r = 10;
    SplitSettings st = settings(0.01f, true, false);
    // A null drawing and a group with no figures both give the splitter nothing to split ahead.
    CurveSplitter none(
        nullptr, [&](const Vect&) { return st; }, 1);
    VectGroup* group = Plotvane_NewVectGroup();
    CurveSplitter empty(
        group, [&](const Vect&) { return st; }, 1);
    std::vector<SplitPiece> expected;
    ASSERT_EQ(oneByOne(lone, st, expected), 0);
    for (CurveSplitter* c : {&none, &empty}) {
        const CurveSplitter::Result r = c->take(lone);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(static_cast<std::size_t>(r.end - r.begin), expected.size());
    }
    // Only the group was allocated. lone lives on the stack.
    Plotvane_DeleteChain(group);
}

}  // namespace
}  // namespace pv
