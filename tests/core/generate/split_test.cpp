/*
 * Tests the splitters that turn circles, arcs, ellipses, elliptic arcs, polylines and Bezier
 * figures into chains of straight cut pieces held in a caller's ring. Fig owns one hand-built
 * figure, runVect hands a splitter a fresh ring and copies the result out as Piece values before
 * freeing it, and expectChain checks that each piece starts where the one before ended. Refusals
 * return -1 and leave only the ring's own head item. referenceEllipse restates the ellipse's
 * greedy chord rule step by step so the program's faster search can be matched piece by piece.
 */
#include "generate/split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "cad/records.h"
#include "document/model.h"

namespace pv {
namespace {

// Start and end of one piece, taken from Vect or Seg fields.
struct Piece {
    double x0, y0, x1, y1;
};

// Owns a figure built for one test.
struct Fig {
    // The Vect is made with the Fig and its whole chain freed with it; copying is deleted so the
    // chain is freed once.
    Vect* v = Plotvane_NewVect();
    ~Fig() { Plotvane_DeleteChain(v); }
    Fig(int type) { v->type = type; }
    Fig(const Fig&) = delete;
    Fig& operator=(const Fig&) = delete;
    Seg* seg(double x0, double y0, double x1, double y1) {
        Seg* s = Plotvane_NewSeg();
        s->startX = x0, s->startY = y0, s->endX = x1, s->endY = y1;
        // The first seg becomes the head; later ones are inserted before the head, which the
        // polyline and curve tests rely on to walk the segs in the order added.
        if (!v->segs) {
            v->segs = s;
        } else {
            Plotvane_ItemInsertBefore(v->segs, s);
        }
        return s;
    }
};

using VectSplit = std::function<int(Vect*, const Vect*, SplitSettings&)>;

std::vector<Piece> vectPieces(const Vect* first) {
    std::vector<Piece> out;
    // A Vect piece keeps its start in a, b and its end in cx, cy.
    forEachMember(first, [&](const Vect& p) { out.push_back({p.a, p.b, p.cx, p.cy}); });
    return out;
}

std::vector<Piece> segPieces(const Seg* first) {
    std::vector<Piece> out;
    forEachMember(first, [&](const Seg& s) {
        out.push_back({s.startX, s.startY, s.endX, s.endY});
    });
    return out;
}

// Runs a Vect-piece split; the pieces come back as plain values and the ring is freed.
int runVect(const VectSplit& fn, const Vect* figure, SplitSettings st, std::vector<Piece>* out,
            SplitSettings* after = nullptr) {
    // The ring's head is made here; a refused split leaves it as the only item, which the refusal
    // test counts as one piece.
    Vect* ring = Plotvane_NewVect();
    const int rc = fn(ring, figure, st);
    // Only a successful split must give cut lines.
    if (rc == 0) {
        forEachMember(ring, [](const Vect& p) {
            EXPECT_EQ(p.type, VECT_LINE);
            EXPECT_EQ(p.pathFlag, PATH_CUT);
        });
    }
    if (out) *out = vectPieces(ring);
    // st goes in by value and the splitter may change it, so the copy shows what it left, as the
    // zero-precision test reads.
    if (after) *after = st;
    Plotvane_DeleteChain(ring);
    return rc;
}

// Puts SplitEllipse's figure, settings, ring order into the VectSplit shape.
int ellipseSplit(Vect* ring, const Vect* f, SplitSettings& st) {
    return SplitEllipse(f, st, ring);
}

SplitSettings with(float p, bool circle, bool ellipse) {
    SplitSettings st;
    st.precision = p;
    st.circle = circle;
    st.ellipse = ellipse;
    return st;
}

// With fewer than two pieces there is nothing to check.
void expectChain(const std::vector<Piece>& pieces, double tol = 1e-9) {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_NEAR(pieces[i].x0, pieces[i - 1].x1, tol) << i;
        EXPECT_NEAR(pieces[i].y0, pieces[i - 1].y1, tol) << i;
    }
}

// ---- refusals -----------------------------------------------------------------------------------

TEST(SplitRefusal, EachOperationRefusesWhatItDoesNotSplit) {
    Fig circle(VECT_CIRC), arc(VECT_ARC), ellipse(VECT_ELLIPSE), line(VECT_LINE);
    // Circle and arc of radius 10, the arc ending at 90; the ellipse has b = 0.5, so precisions of
    // 0.5 and above are refused.
    circle.v->r = arc.v->r = 10;
    arc.v->b = 90;
    ellipse.v->a = 10, ellipse.v->b = 0.5;
    struct Case {
        const char* what;
        VectSplit fn;
        const Vect* figure;
        SplitSettings st;
    };
    // The 2p > r test: 5.01 gives 10.02 and 6 gives 12, both above 10 and refused; 5 gives exactly
    // 10, passes it and fails later in the count search.
    const std::vector<Case> cases = {
        {"circle missing", SplitCircle, nullptr, with(0.01f, true, true)},
        {"circle wrong type", SplitCircle, arc.v, with(0.01f, true, true)},
        {"circle flag off", SplitCircle, circle.v, with(0.01f, false, true)},
        {"circle 2p > r", SplitCircle, circle.v, with(5.01f, true, true)},
        {"circle search finds no count (p = r/2)", SplitCircle, circle.v, with(5.0f, true, true)},
        {"arc wrong type", SplitArc, circle.v, with(0.01f, true, true)},
        {"arc flag off", SplitArc, arc.v, with(0.01f, false, true)},
        {"arc 2p > r", SplitArc, arc.v, with(6.0f, true, true)},
        {"ellipse wrong type", ellipseSplit, line.v, with(0.01f, true, true)},
        {"ellipse flag off", ellipseSplit, ellipse.v, with(0.01f, true, false)},
        {"ellipse p = b", ellipseSplit, ellipse.v, with(0.5f, true, true)},
        {"ellipse p > b", ellipseSplit, ellipse.v, with(0.6f, true, true)},
    };
    for (const Case& c : cases) {
        std::vector<Piece> pieces;
        EXPECT_EQ(runVect(c.fn, c.figure, c.st, &pieces), -1) << c.what;
        EXPECT_EQ(pieces.size(), 1u) << c.what;  // only the caller's untouched item
    }

    Seg* pieces = Plotvane_NewSeg();
    SplitSettings st;
    // SimplifyPolyline refuses an empty-path line and a circle; FlattenBezier refuses a line
    // figure.
    line.v->pathFlag = PATH_EMPTY;
    line.seg(0, 0, 1, 1);
    EXPECT_EQ(SimplifyPolyline(pieces, line.v, st), -1);
    EXPECT_EQ(SimplifyPolyline(pieces, circle.v, st), -1);
    EXPECT_EQ(FlattenBezier(st, line.v, pieces), -1);
    Plotvane_DeleteChain(pieces);
}

TEST(SplitRefusal, ZeroPrecisionBecomesOneHundredthAfterTheRefusalTests) {
    // A radius of 0.015 passes 2p > r with p = 0, but no count satisfies the search at 0.01.
    Fig circle(VECT_CIRC);
    circle.v->r = 0.015;
    SplitSettings after;
    EXPECT_EQ(runVect(SplitCircle, circle.v, with(0, true, false), nullptr, &after), -1);
    // The splitter wrote 0.01 back into its settings.
    EXPECT_EQ(after.precision, 0.01f);

    // The flag refusal comes first and leaves the zero alone.
    EXPECT_EQ(runVect(SplitCircle, circle.v, with(0, false, false), nullptr, &after), -1);
    EXPECT_EQ(after.precision, 0.0f);
}

// ---- circles and arcs ---------------------------------------------------------------------------

TEST(SplitCircle, PrecisionOneRadiusTenGivesSevenPiecesFromTheLeftmostPoint) {
    for (int cw : {0, 1}) {
        Fig c(VECT_CIRC);
        // Both directions, with the centre off the origin.
        c.v->cx = 3, c.v->cy = -2, c.v->r = 10, c.v->clockwise = cw;
        std::vector<Piece> p;
        // Seven pieces: six chords of 60 degrees would sag 10(1 - cos 30°), about 1.34, above 1,
        // while seven of about 51.4 degrees sag 10(1 - cos 25.7°), about 0.99.
        ASSERT_EQ(runVect(SplitCircle, c.v, with(1, true, false), &p), 0);
        ASSERT_EQ(p.size(), 7u);
        expectChain(p);
        // The first piece starts at the leftmost point, (3 - 10, -2).
        EXPECT_NEAR(p.front().x0, -7, 1e-6);
        EXPECT_NEAR(p.front().y0, -2, 1e-6);
        // Angles go through DEG2RAD (pi as 3.1415926), so a whole turn misses by r * 1e-7.
        EXPECT_NEAR(p.back().x1, -7, 1e-5);
        EXPECT_NEAR(p.back().y1, -2, 1e-5);
        // Counter-clockwise from the leftmost point runs downward first.
        EXPECT_EQ(p.front().y1 < -2, cw == 0);
        // Angle of the first piece's end about the centre, measured from the leftmost direction
        // atan2(0, -1) = pi; remainder folds it into [-pi, pi].
        const double step = std::atan2(p[0].y1 + 2, p[0].x1 - 3) - std::atan2(0.0, -1.0);
        EXPECT_NEAR(std::fabs(std::remainder(step, 2 * M_PI)), 360.0 / 7 * M_PI / 180, 1e-6);
    }
}

TEST(SplitArc, SweepFollowsTheDirectionAndWrapsOnce) {
    struct Case {
        double a, b;
        int cw;
        double sweep;
    };
    // Sweeps: 0 to 90 counter-clockwise is 90 and clockwise 270; 350 to 10 wraps through 0 for 20;
    // -400 is taken as 320, so 0 to -400 sweeps 320 once.
    for (const Case& c : std::vector<Case>{{0, 90, 0, 90},
                                           {90, 0, 0, 270},
                                           {0, 90, 1, 270},
                                           {350, 10, 0, 20},
                                           {10, 350, 1, 20},
                                           {0, -400, 0, 320}}) {
        Fig arc(VECT_ARC);
        arc.v->r = 10, arc.v->a = c.a, arc.v->b = c.b, arc.v->clockwise = c.cw;
        std::vector<Piece> p;
        ASSERT_EQ(runVect(SplitArc, arc.v, with(0.01f, true, false), &p), 0);
        expectChain(p);
        const Point s = figureStart(*arc.v), e = figureEnd(*arc.v);
        EXPECT_NEAR(p.front().x0, s.x, 1e-9);
        EXPECT_NEAR(p.front().y0, s.y, 1e-9);
        EXPECT_NEAR(p.back().x1, e.x, 1e-5);
        EXPECT_NEAR(p.back().y1, e.y, 1e-5);
        double turned = 0;
        for (const Piece& q : p) {
            // Each piece's turn about the origin, folded into [-pi, pi] and summed, gives the
            // signed sweep.
            const double d = std::atan2(q.y1, q.x1) - std::atan2(q.y0, q.x0);
            turned += std::remainder(d, 2 * M_PI);
            // Each chord's sag stays within the precision.
            const double half = std::hypot(q.x1 - q.x0, q.y1 - q.y0) / 2;
            // The sag of a chord of half-length h on radius r is r - sqrt(r*r - h*h).
            EXPECT_LE(10 - std::sqrt(100 - half * half), 0.01 + 1e-9);
        }
        EXPECT_NEAR(turned * 180 / M_PI, c.cw == 0 ? c.sweep : -c.sweep, 1e-3)
            << c.a << " " << c.b << " " << c.cw;
    }
}

// ---- ellipses -----------------------------------------------------------------------------------

// The greedy chord rule written out step by step, with running maxima over every candidate: the
// fast search of the program must pick the very same pieces.
std::vector<Piece> referenceEllipse(double a, double b, float p, double rot, int cw) {
    // count is twice 2a/p rounded up: 2a/p = 2.5 gives q = 2 and count 6, so n = 3 steps per half
    // and m = 6 samples around.
    const double t = 2 * a / p;
    const long q = static_cast<long>(t);
    const long count = t - q > 0 ? 2 * q + 2 : 2 * q;
    const long n = count / 2, m = 2 * n;
    // Samples are spaced g apart along the major axis, n steps from one end to the other.
    const double g = 2 * a / n;
    // Clamped at 0 so an x rounded just past a or -a gives 0, not NaN.
    auto y = [&](double x) { return std::sqrt(std::max(0.0, b * b * (1 - x * x / (a * a)))); };
    std::vector<Point> s(m + 1);
    // Rotations up to 90 start at -a, others at +a; the first half runs across and the second
    // back.
    const bool low = rot <= 90;
    for (long k = 0; k < m; ++k) {
        if (k == 0) {
            s[k] = {low ? -a : a, 0};
            continue;
        }
        const double x =
            low ? (k < n ? -a + k * g : 3 * a - k * g) : (k < n ? a - k * g : k * g - 3 * a);
        double sign;
        // Which half the first pass runs on depends on the direction and the starting end; any
        // clockwise value other than 0 takes the clockwise branches.
        if (cw == 0 && low)
            sign = k < n ? -1 : 1;
        else if (cw == 0)
            sign = k < n ? 1 : -1;
        else if (low)
            sign = k < n ? 1 : -1;
        else
            sign = k < n ? -1 : 1;
        s[k] = {x, sign * y(x)};
    }
    // The last sample repeats the first so the chain closes.
    s[m] = s[0];
    auto dev = [&](long i, long e, long j) {
        const float d = ChordDeviation(s[i].x, s[i].y, s[e].x, s[e].y, s[j].x, s[j].y);
        // A NaN deviation counts as infinite, so it always exceeds p.
        return std::isnan(d) ? INFINITY : d;
    };
    std::vector<std::pair<long, long>> idx;
    long S = 0;
    // From S the end E grows while chord S to E stays within p and stops as soon as S to E + 1
    // would not; T and U are never reset while E grows, so they are maxima over every candidate so
    // far.
    while (true) {
        float T = 0, U = 0;
        long E = S + 2;
        while (true) {
            for (long j = S + 1; j < E; ++j) T = std::max(T, dev(S, E, j));
            // Even the two-step chord is too far off, so the piece is the single step S to S + 1.
            if (E == S + 2 && T > p) {
                E = S + 1;
                break;
            }
            if (E == m) break;
            for (long j = S + 1; j <= E; ++j) U = std::max(U, dev(S, E + 1, j));
            if (T <= p && p < U) break;
            ++E;
        }
        idx.push_back({S, E});
        if (E == m) break;
        // A single sample left becomes its own piece.
        if (E + 1 == m) {
            idx.push_back({E, m});
            break;
        }
        S = E;
    }
    // Rotated by rot through DEG2RAD, the constant the program uses, so the results can match to
    // 1e-12.
    const double rr = rot * DEG2RAD, cr = std::cos(rr), sr = std::sin(rr);
    std::vector<Piece> out;
    for (auto [i, j] : idx) {
        out.push_back({cr * s[i].x - sr * s[i].y, sr * s[i].x + cr * s[i].y,
                       cr * s[j].x - sr * s[j].y, sr * s[j].x + cr * s[j].y});
    }
    return out;
}

TEST(SplitEllipse, FastSearchPicksTheSamePiecesAsTheRuleStepByStep) {
    struct Case {
        double a, b;
        float p;
        double rot;
        int cw;
    };
    // The last case is thin: past its sharp end a long chord passes close to that end again.
    const std::vector<Case> cases = {
        {10, 5, 0.05f, 0, 0},    {3, 2, 0.01f, 0, 1},         {5, 1, 0.02f, 120, 0},
        {4, 3.9, 0.005f, 45, 1}, {2, 0.5, 0.1f, 100, 1},      {6, 0.3, 0.05f, 0, 0},
        {1, 2, 0.05f, 0, 0},     {0.1, 0.05, 0.001f, 0, 2},   {7, 6, 0.001f, 200, 2},
        {12, 5, 0.05f, 90, 1},   {4.4, 0.066, 0.058f, 45, 2},
    };
    // The cases mix b larger than a, rotations on both sides of 90 and clockwise values 0, 1 and
    // 2.
    for (const Case& c : cases) {
        Fig e(VECT_ELLIPSE);
        e.v->a = c.a, e.v->b = c.b, e.v->rot = c.rot, e.v->clockwise = c.cw;
        std::vector<Piece> got;
        ASSERT_EQ(runVect(ellipseSplit, e.v, with(c.p, false, true), &got), 0);
        const std::vector<Piece> want = referenceEllipse(c.a, c.b, c.p, c.rot, c.cw);
        ASSERT_EQ(got.size(), want.size()) << c.a << " " << c.b << " " << c.p;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Tolerance 1e-12: the same rule must give the same numbers, not just similar chains.
            EXPECT_NEAR(got[i].x0, want[i].x0, 1e-12) << i;
            EXPECT_NEAR(got[i].y0, want[i].y0, 1e-12) << i;
            EXPECT_NEAR(got[i].x1, want[i].x1, 1e-12) << i;
            EXPECT_NEAR(got[i].y1, want[i].y1, 1e-12) << i;
        }
        expectChain(got);
        // Closed, starting where the positioning puts the tool.
        const Point s = figureStart(*e.v);
        // A full ellipse ends where it starts, at figureStart.
        EXPECT_NEAR(got.front().x0, s.x, 1e-9);
        EXPECT_NEAR(got.front().y0, s.y, 1e-9);
        EXPECT_NEAR(got.back().x1, s.x, 1e-9);
        EXPECT_NEAR(got.back().y1, s.y, 1e-9);
    }
}

TEST(SplitEllipse, NoChordCrossesTheEllipseAndNoNumberIsNaN) {
    // 2a/p falls just short of a whole number through float rounding; before the greedy rule was
    // mended a single chord crossed half the ellipse here.
    Fig e(VECT_ELLIPSE);
    e.v->a = 10, e.v->b = 5;
    std::vector<Piece> got;
    // With a = 10 and p = 0.05f, 2a/p comes to about 399.99999 because 0.05f is slightly above
    // 0.05.
    ASSERT_EQ(runVect(ellipseSplit, e.v, with(0.05f, false, true), &got), 0);
    for (const Piece& q : got) {
        ASSERT_FALSE(std::isnan(q.x0 + q.y0 + q.x1 + q.y1));
        // Chords shorter than 4 rule out any chord across half the ellipse, whose major axis is 20
        // long.
        EXPECT_LT(std::hypot(q.x1 - q.x0, q.y1 - q.y0), 4.0);
    }
}

TEST(SplitEllipse, ElliptiArcPiecesCoverTheArcOnly) {
    struct Case {
        double rot;
        int cw;
        double start, end, sweep;
    };
    // 30 to 300 counter-clockwise is 270; 200 down to 10 clockwise is 190; 300 to 30
    // counter-clockwise wraps for 90; 45 to 44 clockwise is 1.
    for (const Case& c : std::vector<Case>{{0, 0, 30, 300, 270},
                                           {30, 1, 200, 10, 190},
                                           {120, 0, 300, 30, 90},
                                           {90, 1, 45, 44, 1}}) {
        Fig e(VECT_EARC);
        // Semi-axes 8 and 3; the arc's angles go on its one seg.
        e.v->a = 8, e.v->b = 3, e.v->rot = c.rot, e.v->clockwise = c.cw;
        Seg* s = e.seg(0, 0, 0, 0);
        s->startAngle = c.start, s->endAngle = c.end;
        std::vector<Piece> got;
        ASSERT_EQ(runVect(ellipseSplit, e.v, with(0.01f, false, true), &got), 0);
        expectChain(got);
        const Point from = figureStart(*e.v), to = figureEnd(*e.v);
        EXPECT_NEAR(got.front().x0, from.x, 1e-9);
        EXPECT_NEAR(got.front().y0, from.y, 1e-9);
        EXPECT_NEAR(got.back().x1, to.x, 1e-9);
        EXPECT_NEAR(got.back().y1, to.y, 1e-9);
        // Every vertex lies on the arc, at a growing angle along the arc's direction.
        const double rr = c.rot * DEG2RAD, dir = c.cw == 0 ? 1 : -1;
        double prev = -1;
        for (const Piece& q : got) {
            // Rotating back by rot puts the vertex in the ellipse's own frame, where it must
            // satisfy x*x/64 + y*y/9 = 1.
            const double x = std::cos(rr) * q.x1 + std::sin(rr) * q.y1;
            const double y = -std::sin(rr) * q.x1 + std::cos(rr) * q.y1;
            EXPECT_NEAR(x * x / 64 + y * y / 9, 1, 1e-6);
            // Parameter angle from atan2(y/3, x/8), measured from the start along the arc's
            // direction and brought into [0, 360).
            double along = std::fmod(dir * (std::atan2(y / 3, x / 8) * 180 / M_PI - c.start), 360);
            if (along < 0) along += 360;
            // The last vertex is the arc's end, checked above; its angle is taken as the sweep so
            // rounding cannot wrap it to near 0.
            if (&q == &got.back()) along = c.sweep;
            EXPECT_GT(along, prev);
            EXPECT_LE(along, c.sweep + 1e-6);
            prev = along;
        }
    }
}

// ---- polylines and curves ----------------------------------------------------------------------

TEST(SimplifyPolyline, MergesWithinThePrecisionAndKeepsTheBoundaries) {
    struct Case {
        const char* what;
        std::vector<Point> pts;
        float p;
        std::vector<Point> want;  // vertices of the pieces
    };
    // Chord (0,0)-(4,3) lies on 3x - 4y = 0, so (1,0) is 3/5 = 0.6 off and (2,0) is 6/5 = 1.2 off:
    // p = 1.2 merges all, 1.19 stops at (2,0). The apex (1,1) is exactly 1 off chord (0,0)-(2,0)
    // and is kept at p = 1.
    const std::vector<Case> cases = {
        {"single seg copied", {{0, 0}, {3, 4}}, 0.01f, {{0, 0}, {3, 4}}},
        {"collinear merged", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.01f, {{0, 0}, {3, 0}}},
        {"first test uses >=: deviation equal to p is kept",
         {{0, 0}, {1, 1}, {2, 0}},
         1.0f,
         {{0, 0}, {1, 1}, {2, 0}}},
        {"extension accepts a deviation equal to p",
         {{0, 0}, {1, 0}, {2, 0}, {4, 3}},
         1.2f,
         {{0, 0}, {4, 3}}},
        {"extension stops above p",
         {{0, 0}, {1, 0}, {2, 0}, {4, 3}},
         1.19f,
         {{0, 0}, {2, 0}, {4, 3}}},
        {"out and back is not lost to a zero-length chord",
         {{0, 0}, {10, 0}, {0, 0}},
         0.01f,
         {{0, 0}, {10, 0}, {0, 0}}},
        {"closing back along a line keeps its turn",
         {{0, 0}, {5, 0}, {10, 0}, {0, 0}},
         0.01f,
         {{0, 0}, {10, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Fig f(VECT_LINE);
        f.v->pathFlag = PATH_CUT;
        for (std::size_t i = 1; i < c.pts.size(); ++i) {
            f.seg(c.pts[i - 1].x, c.pts[i - 1].y, c.pts[i].x, c.pts[i].y);
        }
        // The figure's head seg must be where it was after the split.
        Seg* const cursor = f.v->segs;
        Seg* ring = Plotvane_NewSeg();
        SplitSettings st = with(c.p, false, false);
        ASSERT_EQ(SimplifyPolyline(ring, f.v, st), 0) << c.what;
        const std::vector<Piece> got = segPieces(ring);
        Plotvane_DeleteChain(ring);
        EXPECT_EQ(f.v->segs, cursor);
        // n pieces have n + 1 vertices.
        ASSERT_EQ(got.size() + 1, c.want.size()) << c.what;
        expectChain(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Exact equality: kept vertices are copied, not recomputed.
            EXPECT_EQ(got[i].x0, c.want[i].x) << c.what;
            EXPECT_EQ(got[i].y0, c.want[i].y) << c.what;
        }
        EXPECT_EQ(got.back().x1, c.want.back().x) << c.what;
        EXPECT_EQ(got.back().y1, c.want.back().y) << c.what;
    }
}

TEST(FlattenBezier, SampleCountAndPolylineFallback) {
    struct Case {
        const char* what;
        std::vector<Point> pts;
        std::size_t pieces;
    };
    // Four segs fall back to a polyline of four pieces; three segs make a curve sampled 8 to 50
    // times, giving one piece fewer than samples.
    const std::vector<Case> cases = {
        {"four segs are a polyline", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, 4},
        {"short legs still get 8 samples", {{0, 0}, {0.1, 0.2}, {0.3, 0.2}, {0.4, 0}}, 7},
        {"long legs get at most 50 samples", {{0, 0}, {0, 90}, {90, 90}, {90, 0}}, 49},
    };
    for (const Case& c : cases) {
        Fig f(VECT_BEZIER);
        for (std::size_t i = 1; i < c.pts.size(); ++i) {
            f.seg(c.pts[i - 1].x, c.pts[i - 1].y, c.pts[i].x, c.pts[i].y);
        }
        Seg* ring = Plotvane_NewSeg();
        SplitSettings st = with(1e-7f, false, false);
        ASSERT_EQ(FlattenBezier(st, f.v, ring), 0) << c.what;
        const std::vector<Piece> got = segPieces(ring);
        Plotvane_DeleteChain(ring);
        EXPECT_EQ(got.size(), c.pieces) << c.what;
        expectChain(got, 1e-5);
        EXPECT_NEAR(got.front().x0, c.pts.front().x, 1e-5) << c.what;
        EXPECT_NEAR(got.back().x1, c.pts.back().x, 1e-5) << c.what;
        EXPECT_NEAR(got.back().y1, c.pts.back().y, 1e-5) << c.what;
    }
}

TEST(EllipseRotation, OnlyQuarterTurnsAreAxisAligned) {
    struct Case {
        double rot;
        bool aligned, swapped;
    };
    // Quarter turns, including -90 and 450, are aligned; 1e-10 off still counts and 1e-8 off does
    // not. The axes are swapped only at odd quarter turns: 90, 270, -90, 450.
    for (const Case& c : std::vector<Case>{{0, true, false},
                                           {90, true, true},
                                           {180, true, false},
                                           {270, true, true},
                                           {-90, true, true},
                                           {450, true, true},
                                           {90 + 1e-10, true, true},
                                           {90 + 1e-8, false, false},
                                           {45, false, false}}) {
        EXPECT_EQ(ellipseAxisAligned(c.rot), c.aligned) << c.rot;
        EXPECT_EQ(ellipseAxesSwapped(c.rot), c.swapped) << c.rot;
    }
}

}  // namespace
}  // namespace pv
