/*
 * Exercises the DXF reader by composing DXF files in memory, as text or binary, reading them with
 * cad::readDxf and decoding the returned group chain into layers of sampled items whose shapes,
 * ends, directions and points are checked. ent, section, dxf and block build files from tag lists,
 * Read owns the chain and frees it, and offCurve and deBoor supply independent geometry to compare
 * with. The cases cover each entity kind, angle conventions, spline conversion, inserts and
 * arrays, layer order and skip counts, code pages, the binary form, damaged input, a two-thread
 * read matching one pass, and limits on nesting and size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cad/import.h"
#include "items_decode.h"
#include "platform/tasks/tasks.h"

namespace {

using dxftest::decode;
using dxftest::dist;
using dxftest::Layer;
using dxftest::Pt;

using Tags = std::vector<std::pair<int, std::string>>;

// One entity (or table record) in the ASCII form.
std::string ent(const std::string& name, const Tags& tags, const char* eol = "\n") {
    // eol lets one entity be written with LF, CR LF or CR line ends. The code-0 line is padded to
    // three columns while tag codes are written unpadded, so both forms are read.
    std::string s = std::string("  0") + eol + name + eol;
    for (const auto& [code, value] : tags) s += std::to_string(code) + eol + value + eol;
    return s;
}

// The section name goes under code 2 after SECTION, and the body is placed before ENDSEC
// unchanged.
std::string section(const std::string& name, const std::string& body) {
    return "  0\nSECTION\n  2\n" + name + "\n" + body + "  0\nENDSEC\n";
}

// A whole file: R12 style header, optional blocks, the entities.
std::string dxf(const std::string& entities, const std::string& blocks = "",
                const std::string& header = "  9\n$ACADVER\n  1\nAC1009\n") {
    // BLOCKS comes before ENTITIES here. The default header declares AC1009; tests pass another
    // header to reach version-dependent reading such as code pages.
    std::string s = section("HEADER", header);
    if (!blocks.empty()) s += section("BLOCKS", blocks);
    return s + section("ENTITIES", entities) + "  0\nEOF\n";
}

// The base point (bx, by) is taken off the block's entities when inserted. In
// InsertsPlaceBlockItems, B's line from (1,1) to (3,1) inserted at the origin with scale 3 comes
// out from (0,0) to (6,0).
std::string block(const std::string& name, double bx, double by, const std::string& body) {
    return ent("BLOCK", {{8, "0"},
                         {2, name},
                         {70, "0"},
                         {10, std::to_string(bx)},
                         {20, std::to_string(by)},
                         {30, "0"}}) +
           body + ent("ENDBLK", {{8, "0"}});
}

// Owns the chain the reader returns and deletes it on scope exit. Copying is deleted so two
// objects never free the same chain.
struct Read {
    VectGroup* groups = nullptr;
    cad::ImportReport report;
    std::vector<Layer> layers;
    Read() = default;
    Read(const Read&) = delete;
    ~Read() { Plotvane_DeleteChain(groups); }
};

void read(Read& r, const std::string& bytes) {
    // readDxf fills the report, and decode is then given the same report along with the chain.
    r.groups = cad::readDxf(bytes, cad::ReadOptions{}, r.report);
    r.layers = decode(r.groups, &r.report);
}

// Distance from p to the sampled curve.
double offCurve(const dxftest::Item& it, Pt p) {
    // Smallest distance from p to any piece of the sampled polyline, projecting onto each piece
    // clamped to its ends. A one-point item measures to that point, and an item with no points
    // gives 1e300, failing every check.
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < it.pts.size(); ++i) {
        Pt a = it.pts[i], b = it.pts[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, dist(p, {a.x + t * dx, a.y + t * dy}));
    }
    if (it.pts.size() == 1) best = dist(p, it.pts[0]);
    return best;
}

// Each coordinate is compared on its own within 1e-3, and the message names the failing axis.
#define EXPECT_PT(p, X, Y)                    \
    do {                                      \
        EXPECT_NEAR((p).x, (X), 1e-3) << "x"; \
        EXPECT_NEAR((p).y, (Y), 1e-3) << "y"; \
    } while (0)

// Each entity kind on its own: shape, direction and the points that pin it down.
TEST(DxfReader, EntityKinds) {
    // h is cos 45° = sin 45°, giving the midpoints of quarter arcs.
    const double h = std::sqrt(0.5);
    struct Case {
        const char* what;
        std::string entity;
        std::vector<std::string> shapes;
        Pt start, end;
        std::vector<Pt> onCurve;  // points the first item must pass through
        bool clockwise = false;
    };
    // Worked examples for these cases follow. A bulge of 1 from (0,0) to (10,0) is a
    // counter-clockwise half circle about (5,0), passing (5,-5). The arc across 0° runs from 270°
    // on radius 2, at (0,-2), through (2,0) to 45°. With extrusion (0,0,-1) the arc's x is
    // mirrored: centre (5,0) becomes (-5,0), it starts at (-10,0) and it runs clockwise. The
    // spline's midpoint is (0+3+9+4)/8 = 2 by (0+6+6+0)/8 = 1.5. In the rotated ellipse the minor
    // axis is 0.25 times (-6,-6) turned a quarter turn, (1.5,-1.5).
    std::vector<Case> cases = {
        {"line",
         ent("LINE", {{8, "L"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "5"}}),
         {"line"},
         {0, 0},
         {10, 5},
         {{5, 2.5}}},
        {"closed lwpolyline",
         ent("LWPOLYLINE", {{8, "L"},
                            {90, "4"},
                            {70, "1"},
                            {10, "0"},
                            {20, "0"},
                            {10, "10"},
                            {20, "0"},
                            {10, "10"},
                            {20, "10"},
                            {10, "0"},
                            {20, "10"}}),
         {"line"},
         {0, 0},
         {0, 0},
         {{0, 5}, {10, 5}}},
        {"lwpolyline with a bulge",
         ent("LWPOLYLINE", {{8, "L"},
                            {90, "3"},
                            {70, "0"},
                            {10, "0"},
                            {20, "0"},
                            {42, "1"},
                            {10, "10"},
                            {20, "0"},
                            {10, "10"},
                            {20, "10"}}),
         {"arc", "line"},
         {0, 0},
         {10, 10},
         {{5, -5}}},
        {"lwpolyline with a clockwise bulge at the closing piece",
         ent("LWPOLYLINE", {{8, "L"},
                            {90, "2"},
                            {70, "1"},
                            {10, "0"},
                            {20, "0"},
                            {10, "10"},
                            {20, "0"},
                            {42, "-1"}}),
         {"line", "arc"},
         {0, 0},
         {0, 0},
         {}},
        {"arc",
         ent("ARC", {{8, "L"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"}}),
         {"arc"},
         {5, 0},
         {0, 5},
         {{5 * h, 5 * h}}},
        {"arc across 0 degrees",
         ent("ARC", {{8, "L"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "270"}, {51, "45"}}),
         {"arc"},
         {0, -2},
         {2 * h, 2 * h},
         {{2, 0}}},
        {"arc seen from below (extrusion 0,0,-1)",
         ent("ARC", {{8, "L"},
                     {10, "5"},
                     {20, "0"},
                     {40, "5"},
                     {50, "0"},
                     {51, "90"},
                     {210, "0"},
                     {220, "0"},
                     {230, "-1"}}),
         {"arc"},
         {-10, 0},
         {-5, 5},
         {{-5 - 5 * h, 5 * h}},
         true},
        {"circle",
         ent("CIRCLE", {{8, "L"}, {10, "1"}, {20, "2"}, {40, "3"}}),
         {"circle"},
         {4, 2},
         {4, 2},
         {{1, 5}, {-2, 2}}},
        {"full ellipse",
         ent("ELLIPSE", {{8, "L"},
                         {10, "0"},
                         {20, "0"},
                         {11, "10"},
                         {21, "0"},
                         {40, "0.5"},
                         {41, "0"},
                         {42, "6.283185307179586"}}),
         {"ellipse"},
         {10, 0},
         {10, 0},
         {{0, 5}, {-10, 0}}},
        {"elliptic arc, major axis along y",
         ent("ELLIPSE", {{8, "L"},
                         {10, "0"},
                         {20, "0"},
                         {11, "0"},
                         {21, "10"},
                         {40, "0.5"},
                         {41, "0"},
                         {42, "1.5707963267948966"}}),
         {"earc"},
         {0, 10},
         {-5, 0},
         {{-5 * h, 10 * h}}},
        {"elliptic arc seen from below comes counter-clockwise from its end",
         ent("ELLIPSE", {{8, "L"},
                         {10, "0"},
                         {20, "0"},
                         {11, "10"},
                         {21, "0"},
                         {40, "0.5"},
                         {41, "0"},
                         {42, "1.5707963267948966"},
                         {210, "0"},
                         {220, "0"},
                         {230, "-1"}}),
         {"earc"},
         {0, -5},
         {10, 0},
         {{10 * h, -5 * h}}},
        {"elliptic arc with rotation past 180 degrees",
         ent("ELLIPSE", {{8, "L"},
                         {10, "1"},
                         {20, "1"},
                         {11, "-6"},
                         {21, "-6"},
                         {40, "0.25"},
                         {41, "0.5"},
                         {42, "2"}}),
         {"earc"},
         {1 - 6 * std::cos(0.5) + 1.5 * std::sin(0.5), 1 - 6 * std::cos(0.5) - 1.5 * std::sin(0.5)},
         {1 - 6 * std::cos(2.0) + 1.5 * std::sin(2.0), 1 - 6 * std::cos(2.0) - 1.5 * std::sin(2.0)},
         {{1 - 6 * std::cos(1.0) + 1.5 * std::sin(1.0),
           1 - 6 * std::cos(1.0) - 1.5 * std::sin(1.0)}}},
        {"cubic spline",
         ent("SPLINE",
             {{8, "L"},  {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {40, "0"}, {40, "0"},
              {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"},
              {20, "0"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "2"}, {10, "4"}, {20, "0"}}),
         {"bezier"},
         {0, 0},
         {4, 0},
         {{2, 1.5}}},
        {"polyline entity with vertices",
         ent("POLYLINE", {{8, "L"}, {66, "1"}, {70, "1"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
             ent("VERTEX", {{8, "L"}, {10, "0"}, {20, "0"}, {42, "1"}}) +
             ent("VERTEX", {{8, "L"}, {10, "4"}, {20, "0"}}) +
             ent("VERTEX", {{8, "L"}, {10, "4"}, {20, "4"}}) + ent("SEQEND", {{8, "L"}}),
         {"arc", "line"},
         {0, 0},
         {0, 0},
         {{2, -2}}},
        {"3-D polyline",
         ent("POLYLINE", {{8, "L"}, {66, "1"}, {70, "8"}}) +
             ent("VERTEX", {{8, "L"}, {10, "0"}, {20, "0"}, {30, "5"}, {70, "32"}}) +
             ent("VERTEX", {{8, "L"}, {10, "3"}, {20, "4"}, {30, "1"}, {70, "32"}}) +
             ent("SEQEND", {{8, "L"}}),
         {"line"},
         {0, 0},
         {3, 4},
         {}},
    };
    // Whole circles and ellipses are checked only by points on the curve, so their start, end and
    // direction entries are not used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r;
        read(r, dxf(c.entity));
        ASSERT_EQ(r.layers.size(), 1u);
        EXPECT_EQ(r.report.groupNames, std::vector<std::string>{"L"});
        const auto& items = r.layers[0].items;
        ASSERT_EQ(items.size(), c.shapes.size());
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].shape, c.shapes[i]);
        if (c.shapes[0] == "circle" || c.shapes[0] == "ellipse") {
            for (Pt p : c.onCurve) EXPECT_LT(offCurve(items[0], p), 1e-3);
            continue;
        }
        EXPECT_PT(items.front().start(), c.start.x, c.start.y);
        EXPECT_PT(items.back().end(), c.end.x, c.end.y);
        EXPECT_EQ(items[0].clockwise, c.clockwise);
        for (Pt p : c.onCurve) EXPECT_LT(offCurve(items[0], p), 1e-3);
        // Items from one entity must join, each ending within 1e-6 of where the next starts.
        for (std::size_t i = 1; i < items.size(); ++i)
            EXPECT_LT(dist(items[i - 1].end(), items[i].start()), 1e-6) << "pieces must join";
    }
}

// The values the program derives from the library's angles.
TEST(DxfReader, ProgramSeesTheIntendedDegrees) {
    Read r;
    // Arc angles 30 and 100. The first ellipse runs 0 to 2π with major axis (3,3), length 3√2, at
    // 45°. The second ellipse's major axis (-3,3) lies at 135° with parameters 1 to 2.
    read(
        r,
        dxf(ent("ARC", {{10, "0"}, {20, "0"}, {40, "5"}, {50, "30"}, {51, "100"}}) +
            ent("ELLIPSE", {{10, "0"},
                            {20, "0"},
                            {11, "3"},
                            {21, "3"},
                            {40, "0.5"},
                            {41, "0"},
                            {42, "6.283185307179586"}}) +
            ent("ELLIPSE",
                {{10, "0"}, {20, "0"}, {11, "-3"}, {21, "3"}, {40, "0.5"}, {41, "1"}, {42, "2"}})));
    ASSERT_EQ(r.layers.size(), 1u);
    const auto& it = r.layers[0].items;
    ASSERT_EQ(it.size(), 3u);
    EXPECT_EQ(it[0].shape, "arc");
    EXPECT_NEAR(it[0].a, 30, 1e-6);
    EXPECT_NEAR(it[0].b, 100, 1e-6);
    EXPECT_FALSE(it[0].clockwise);
    EXPECT_EQ(it[1].shape, "ellipse");  // the program's truncated degrees are 360 and -360
    // With ratio 0.5 the minor semi-axis is 1.5√2. The items follow file order, so it[1] is the
    // full ellipse and it[2] the elliptic arc.
    EXPECT_NEAR(it[1].rot, 45, 1e-6);
    EXPECT_NEAR(it[1].a, 3 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(it[1].b, 1.5 * std::sqrt(2.0), 1e-9);
    EXPECT_EQ(it[2].shape, "earc");
    EXPECT_NEAR(it[2].rot, 135, 1e-6);  // true rotation kept in [0, 180)
    // The first Seg of the full ellipse carries exactly the two truncations the program tests.
    const Seg* s = r.groups->vects->next->segs;
    // The radians are scaled with the constant 3.1415926 and truncated to int, the same test the
    // comment above describes.
    EXPECT_EQ(static_cast<int>(s->startAngle * 180 / 3.1415926), 360);
    EXPECT_EQ(static_cast<int>(s->endAngle * 180 / 3.1415926), -360);
    // The elliptic arc from 1 to 2 radians must not carry the full-ellipse pair of values.
    const Seg* e = r.groups->vects->next->next->segs;
    EXPECT_FALSE(static_cast<int>(e->startAngle * 180 / 3.1415926) == 360 &&
                 static_cast<int>(e->endAngle * 180 / 3.1415926) == -360);
}

// Plain cubic B-spline value by de Boor, to check the Bezier pieces against.
Pt deBoor(const std::vector<Pt>& c, const std::vector<double>& t, double u) {
    // Degree is fixed at 3. k becomes the span t[k] ≤ u < t[k+1], starting at p, so u must lie
    // below the last domain knot, which is why callers pass hi - 1e-12.
    int p = 3;
    int k = p;
    while (k + 1 < static_cast<int>(c.size()) && t[k + 1] <= u) ++k;
    std::vector<Pt> d(c.begin() + (k - p), c.begin() + k + 1);
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            int i = k - p + j;
            // a places u between knots t[i] and t[i+p+1-r], and each round blends neighbouring
            // points until d[p] holds the curve value.
            double a = (u - t[i]) / (t[i + p + 1 - r] - t[i]);
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y};
        }
    return d[p];
}

// Codes 72, 73 and 74 carry the knot, control and fit point counts. Weights go under 41 only when
// given, and points are written without z. Flags default to 8 unless a case passes others.
std::string splineEntity(int degree, const std::vector<double>& knots, const std::vector<Pt>& cps,
                         const std::vector<double>& weights = {}, const std::vector<Pt>& fit = {},
                         int flags = 8) {
    Tags t = {{8, "S"},
              {70, std::to_string(flags)},
              {71, std::to_string(degree)},
              {72, std::to_string(knots.size())},
              {73, std::to_string(cps.size())},
              {74, std::to_string(fit.size())}};
    for (double k : knots) t.push_back({40, std::to_string(k)});
    for (double w : weights) t.push_back({41, std::to_string(w)});
    for (Pt p : cps) t.push_back({10, std::to_string(p.x)}), t.push_back({20, std::to_string(p.y)});
    for (Pt p : fit) t.push_back({11, std::to_string(p.x)}), t.push_back({21, std::to_string(p.y)});
    return ent("SPLINE", t);
}

TEST(DxfReader, SplinesBecomeBezierChains) {
    // Cubic with interior knots, one of them double, and an unclamped (periodic style) one.
    std::vector<Pt> cps = {{0, 0}, {1, 3}, {3, 4}, {5, 1}, {7, 3}, {8, 0}, {10, 2}};
    struct Case {
        const char* what;
        std::vector<double> knots;
        int pieces;
    };
    // Expected piece counts are the distinct spans in the domain. Simple knots over [0,4] give 4
    // pieces. The double knot at 1 leaves [0,1), [1,3) and [3,4), so 3. The unclamped case covers
    // knots 3 to 7, giving 4.
    for (const Case& c :
         std::vector<Case>{{"clamped, simple knots", {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, 4},
                           {"clamped, a double knot", {0, 0, 0, 0, 1, 1, 3, 4, 4, 4, 4}, 3},
                           {"unclamped", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4}}) {
        SCOPED_TRACE(c.what);
        Read r;
        read(r, dxf(splineEntity(3, c.knots, cps)));
        ASSERT_EQ(r.layers.size(), 1u);
        ASSERT_EQ(r.layers[0].items.size(), 1u);
        const auto& it = r.layers[0].items[0];
        EXPECT_EQ(it.shape, "bezier");
        // Each cubic Bezier piece is expected to take three Segs, so the first case needs 12.
        EXPECT_EQ(Plotvane_ItemGetListNum(r.groups->vects->segs), 3 * c.pieces);
        // The domain runs from knot index p to n-1-p; for 11 knots those are indices 3 and 7.
        double lo = c.knots[3], hi = c.knots[c.knots.size() - 4];
        for (int i = 0; i <= 20; ++i) {
            double u = lo + (hi - lo) * i / 20;
            // u is held just under hi so deBoor finds a half-open span.
            EXPECT_LT(offCurve(it, deBoor(cps, c.knots, std::min(u, hi - 1e-12))), 1e-3) << u;
        }
        Pt s = deBoor(cps, c.knots, lo), e = deBoor(cps, c.knots, hi - 1e-12);
        EXPECT_PT(it.start(), s.x, s.y);
        EXPECT_PT(it.end(), e.x, e.y);
    }

    // Rational quadratic quarter circle: approximated, still on the circle.
    {
        Read r;
        // Weights 1, √0.5, 1 on these control points make the exact quarter circle of radius 10
        // from (10,0) to (0,10). Every sample must stay within 1e-4 of that radius.
        read(r, dxf(splineEntity(2, {0, 0, 0, 1, 1, 1}, {{10, 0}, {10, 10}, {0, 10}},
                                 {1, std::sqrt(0.5), 1})));
        ASSERT_EQ(r.layers.size(), 1u);
        const auto& it = r.layers[0].items[0];
        for (Pt p : it.pts) EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-4);
        EXPECT_PT(it.start(), 10, 0);
        EXPECT_PT(it.end(), 0, 10);
    }
    // Degree 5, non-rational: approximated through its own points.
    {
        Read r;
        read(r, dxf(splineEntity(5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
                                 {{0, 0}, {1, 4}, {2, -4}, {3, 4}, {4, -4}, {5, 0}})));
        ASSERT_EQ(r.layers.size(), 1u);
        const auto& it = r.layers[0].items[0];
        // Value at u = 0.5 by the Bernstein form.
        double bx = 0, by = 0;
        std::vector<Pt> c = {{0, 0}, {1, 4}, {2, -4}, {3, 4}, {4, -4}, {5, 0}};
        // One clamped span of degree 5 is a single Bezier, so its midpoint is the Bernstein sum
        // with weights C(5,i)/32. Here x = (0+5+20+30+20+5)/32 = 2.5 and y = (20-40+40-20)/32 = 0.
        int binom[] = {1, 5, 10, 10, 5, 1};
        for (int i = 0; i <= 5; ++i) {
            double w = binom[i] * std::pow(0.5, 5);
            bx += w * c[i].x, by += w * c[i].y;
        }
        EXPECT_LT(offCurve(it, {bx, by}), 1e-4);
    }
    // Only fit points: the curve passes through every one, tangents honoured at the ends.
    {
        std::vector<Pt> fit = {{0, 0}, {2, 3}, {5, 1}, {9, 4}};
        Read r;
        // With no knots or control points only codes 11/21 describe the curve; each fit point must
        // lie on the result within 1e-6.
        read(r, dxf(splineEntity(3, {}, {}, {}, fit)));
        ASSERT_EQ(r.layers.size(), 1u);
        const auto& it = r.layers[0].items[0];
        EXPECT_EQ(it.shape, "bezier");
        for (Pt p : fit) EXPECT_LT(offCurve(it, p), 1e-6);
    }
}

// Blocks: translation, rotation, uniform, non-uniform and negative scale, arrays, nesting and
// layer "0" taking the insert's layer.
TEST(DxfReader, InsertsPlaceBlockItems) {
    const double h = std::sqrt(0.5);
    // B has base (1,1), a layer-0 line from (1,1) to (3,1) and a layer-0 quarter arc of radius 1
    // about (1,1). C inserts B under the name "b", scaled 2 and turned 90°, and adds a circle on
    // layer KEEP. The nesting case expects that lower-case reference to reach B.
    std::string blocks =
        block("B", 1, 1,
              ent("LINE", {{8, "0"}, {10, "1"}, {20, "1"}, {11, "3"}, {21, "1"}}) +
                  ent("ARC", {{8, "0"}, {10, "1"}, {20, "1"}, {40, "1"}, {50, "0"}, {51, "90"}})) +
        block("C", 0, 0,
              ent("INSERT",
                  {{8, "0"}, {2, "b"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "2"}, {50, "90"}}) +
                  ent("CIRCLE", {{8, "KEEP"}, {10, "0"}, {20, "0"}, {40, "1"}}));
    struct Case {
        const char* what;
        Tags insert;
        Pt lineStart, lineEnd;
        std::string arcShape;
        Pt arcStart, arcEnd;
        Pt arcMid;
        bool clockwise = false;
    };
    // Worked case, "translated and turned": relative to the base, the line runs (0,0)→(2,0).
    // Turned 90° it becomes (0,0)→(0,2), and moved to (10,0) it becomes (10,0)→(10,2). Unequal
    // scales turn the arc into an earc. A single mirror makes it clockwise. Mirrored and stretched
    // expects an earc with its start and end swapped and direction false.
    std::vector<Case> cases = {
        {"translated and turned",
         {{2, "B"}, {10, "10"}, {20, "0"}, {50, "90"}},
         {10, 0},
         {10, 2},
         "arc",
         {10, 1},
         {9, 0},
         {10 - h, h}},
        {"uniform scale",
         {{2, "B"}, {10, "0"}, {20, "0"}, {41, "3"}, {42, "3"}},
         {0, 0},
         {6, 0},
         "arc",
         {3, 0},
         {0, 3},
         {3 * h, 3 * h}},
        {"non-uniform scale",
         {{2, "B"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "1"}},
         {0, 0},
         {4, 0},
         "earc",
         {2, 0},
         {0, 1},
         {2 * h, h}},
        {"mirrored (negative x scale)",
         {{2, "B"}, {10, "0"}, {20, "0"}, {41, "-1"}},
         {0, 0},
         {-2, 0},
         "arc",
         {-1, 0},
         {0, 1},
         {-h, h},
         true},
        {"mirrored and stretched",
         {{2, "B"}, {10, "0"}, {20, "0"}, {41, "-2"}},
         {0, 0},
         {-4, 0},
         "earc",
         {0, 1},
         {-2, 0},
         {-2 * h, h}},
        {"insert seen from below",
         {{2, "B"}, {10, "0"}, {20, "0"}, {230, "-1"}},
         {0, 0},
         {-2, 0},
         "arc",
         {-1, 0},
         {0, 1},
         {-h, h},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tags t = c.insert;
        // Every insert sits on layer INS, and the block's layer-0 entities must take it, so
        // exactly one layer named INS comes back.
        t.insert(t.begin(), {8, "INS"});
        // The case seen from below lists only 230, so codes 210 and 220 are put just before it to
        // complete the extrusion vector.
        if (c.insert.back().first == 230) t.insert(t.end() - 1, {{210, "0"}, {220, "0"}});
        Read r;
        read(r, dxf(ent("INSERT", t), blocks));
        ASSERT_EQ(r.layers.size(), 1u);
        EXPECT_EQ(r.layers[0].name, "INS");
        const auto& it = r.layers[0].items;
        ASSERT_EQ(it.size(), 2u);
        EXPECT_PT(it[0].start(), c.lineStart.x, c.lineStart.y);
        EXPECT_PT(it[0].end(), c.lineEnd.x, c.lineEnd.y);
        EXPECT_EQ(it[1].shape, c.arcShape);
        EXPECT_PT(it[1].start(), c.arcStart.x, c.arcStart.y);
        EXPECT_PT(it[1].end(), c.arcEnd.x, c.arcEnd.y);
        EXPECT_EQ(it[1].clockwise, c.clockwise);
        EXPECT_LT(offCurve(it[1], c.arcMid), 1e-3);
    }

    // Arrays: columns and rows in the insert's turned frame, spacing not scaled.
    {
        Read r;
        // A grid of 2 columns (70) by 3 rows (71) with spacing 10 (44) and 20 (45) gives 6 copies
        // of two items, 12 in all. Every second item is a line whose start sits at column·10,
        // row·20, unaffected by the scale of 2.
        read(r, dxf(ent("INSERT", {{8, "A"},
                                   {2, "B"},
                                   {10, "0"},
                                   {20, "0"},
                                   {41, "2"},
                                   {42, "2"},
                                   {70, "2"},
                                   {71, "3"},
                                   {44, "10"},
                                   {45, "20"}}),
                    blocks));
        ASSERT_EQ(r.layers.size(), 1u);
        const auto& it = r.layers[0].items;
        ASSERT_EQ(it.size(), 12u);
        std::vector<Pt> starts;
        for (std::size_t i = 0; i < it.size(); i += 2) starts.push_back(it[i].start());
        std::vector<Pt> want = {{0, 0}, {10, 0}, {0, 20}, {10, 20}, {0, 40}, {10, 40}};
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_PT(starts[i], want[i].x, want[i].y);
    }
    // Nesting: C holds B doubled and turned 90 degrees, C placed at (100, 0).
    {
        Read r;
        // B's line, (0,0)→(2,0) from the base, doubled is (0,0)→(4,0), turned 90° is (0,0)→(0,4),
        // and placed with C at (100,0) is (100,0)→(100,4). The KEEP circle keeps its own layer and
        // lands centred at x 100.
        read(r, dxf(ent("INSERT", {{8, "N"}, {2, "C"}, {10, "100"}, {20, "0"}}), blocks));
        ASSERT_EQ(r.layers.size(), 2u);
        EXPECT_EQ(r.layers[0].name, "N");
        EXPECT_EQ(r.layers[1].name, "KEEP");
        const auto& it = r.layers[0].items;
        ASSERT_EQ(it.size(), 2u);
        EXPECT_PT(it[0].start(), 100, 0);
        EXPECT_PT(it[0].end(), 100, 4);
        EXPECT_PT(it[1].start(), 100, 2);
        EXPECT_PT(it[1].end(), 98, 0);
        EXPECT_EQ(r.layers[1].items[0].shape, "circle");
        EXPECT_NEAR(r.layers[1].items[0].cx, 100, 1e-9);
    }
}

TEST(DxfReader, LayersInOrderOfFirstUseAndSkippedEntitiesCounted) {
    std::string blocks =
        block("B", 0, 0, ent("LINE", {{8, "0"}, {11, "1"}}) + ent("TEXT", {{8, "0"}, {1, "hi"}}));
    // "Walls" and "WALLS" must merge under the first spelling. The insert on Doors brings the
    // block's line to that layer at (7,0). The last line, with no code 8, lands on "0". The line
    // with 67 = 1 and the entities drawing nothing are only counted.
    std::string ents =
        ent("TEXT", {{8, "A"}, {1, "x"}}) + ent("LINE", {{8, "Walls"}, {10, "1"}, {11, "2"}}) +
        ent("LINE", {{8, "Doors"}, {10, "3"}, {11, "4"}}) + ent("HATCH", {{8, "Doors"}}) +
        ent("LINE", {{8, "WALLS"}, {10, "5"}, {11, "6"}}) +
        ent("INSERT", {{8, "Doors"}, {2, "B"}, {10, "7"}}) + ent("DIMENSION", {{8, "A"}}) +
        ent("POINT", {{8, "A"}}) + ent("SOLID", {{8, "A"}}) + ent("IMAGE", {{8, "A"}}) +
        ent("MTEXT", {{8, "A"}}) + ent("TEXT", {{8, "A"}}) + ent("ACAD_PROXY_ENTITY", {}) +
        ent("LINE", {{8, "Paper"}, {67, "1"}, {11, "1"}}) + ent("LINE", {{11, "9"}});
    Read r;
    read(r, dxf(ents, blocks));
    ASSERT_EQ(r.layers.size(), 3u);
    // Layer A is met first but only through skipped kinds, so it never appears.
    EXPECT_EQ(r.report.groupNames, (std::vector<std::string>{"Walls", "Doors", "0"}));
    EXPECT_EQ(r.layers[0].items.size(), 2u);
    ASSERT_EQ(r.layers[1].items.size(), 2u);
    EXPECT_PT(r.layers[1].items[0].start(), 3, 0);
    EXPECT_PT(r.layers[1].items[1].start(), 7, 0);  // the block's line, at the insert's place
    EXPECT_EQ(r.layers[2].items.size(), 1u);
    std::vector<std::pair<std::string, int>> skipped;
    for (const auto& s : r.report.skipped) skipped.push_back({s.kind, s.count});
    // Skips are expected in order of first appearance. TEXT is counted three times, one of them
    // from inside the inserted block, and the paper-space line is counted under its own reason.
    EXPECT_EQ(skipped, (std::vector<std::pair<std::string, int>>{{"TEXT", 3},
                                                                 {"HATCH", 1},
                                                                 {"DIMENSION", 1},
                                                                 {"POINT", 1},
                                                                 {"SOLID", 1},
                                                                 {"IMAGE", 1},
                                                                 {"MTEXT", 1},
                                                                 {"ACAD_PROXY_ENTITY", 1},
                                                                 {"paper space", 1}}));
    EXPECT_TRUE(r.report.error.empty());
}

// Every kind reads its own codes and leaves the shared ones (layer, paper space, visibility) to
// the one place that reads them for all kinds, wherever they stand among the kind's own codes.
TEST(DxfReader, SharedCodesApplyToEveryKind) {
    struct Kind {
        const char* name;
        Tags own;                // what makes the entity draw something
        std::string after = "";  // what follows the entity (a POLYLINE's vertices)
    };
    // Eight clamped knots (four 0, four 1) and four control points at y 3 make one cubic piece.
    Tags spline = {{70, "8"}, {71, "3"}};  // cubic, clamped knots, four control points
    for (int i = 0; i < 8; ++i) spline.push_back({40, i < 4 ? "0" : "1"});
    for (int x : {0, 1, 4, 5}) spline.insert(spline.end(), {{10, std::to_string(x)}, {20, "3"}});
    const std::vector<Kind> kinds = {
        {"LINE", {{10, "0"}, {20, "0"}, {11, "5"}, {21, "1"}}},
        {"CIRCLE", {{10, "0"}, {20, "0"}, {40, "2"}}},
        {"ARC", {{10, "0"}, {20, "0"}, {40, "2"}, {50, "0"}, {51, "90"}}},
        {"ELLIPSE",
         {{10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "3"}}},
        {"LWPOLYLINE", {{90, "2"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "5"}, {20, "5"}}},
        {"POLYLINE",
         {{66, "1"}, {70, "0"}},
         ent("VERTEX", {{10, "0"}, {20, "0"}}) + ent("VERTEX", {{10, "5"}, {20, "5"}}) +
             ent("SEQEND", {})},
        {"SPLINE", spline},
        {"INSERT", {{2, "B"}, {10, "3"}, {20, "3"}}},
    };
    const std::string blocks = block("B", 0, 0, ent("LINE", {{8, "0"}, {11, "1"}, {21, "1"}}));
    for (const Kind& k : kinds) {
        for (bool first : {true, false}) {
            // Puts the shared codes either before or after the kind's own codes, so each kind is
            // read with both orders.
            auto with = [&](const Tags& shared) {
                Tags t = first ? shared : k.own;
                t.insert(t.end(), (first ? k.own : shared).begin(), (first ? k.own : shared).end());
                return dxf(ent(k.name, t) + k.after, blocks);
            };
            SCOPED_TRACE(std::string(k.name) + (first ? ", shared codes first" : ", shared last"));
            {
                Read r;
                // Extrusion (0,0,1) is the default direction and must change nothing: one layer
                // "Kept", some items, no skips.
                read(r, with({{8, "Kept"}, {210, "0"}, {220, "0"}, {230, "1"}}));
                EXPECT_EQ(r.report.groupNames, (std::vector<std::string>{"Kept"}));
                ASSERT_EQ(r.layers.size(), 1u);
                EXPECT_FALSE(r.layers[0].items.empty());
                EXPECT_FALSE(r.report.anySkipped());
            }
            // Code 67 = 1 or 60 = 1 must drop the whole entity for every kind, counted once under
            // its reason, leaving no chain.
            for (const auto& [code, why] :
                 {std::pair{67, "paper space"}, std::pair{60, "invisible"}}) {
                Read r;
                read(r, with({{8, "Gone"}, {code, "1"}}));
                EXPECT_EQ(r.groups, nullptr) << why;
                ASSERT_EQ(r.report.skipped.size(), 1u) << why;
                EXPECT_EQ(r.report.skipped[0].kind, why);
                EXPECT_EQ(r.report.skipped[0].count, 1);
            }
        }
    }
}

TEST(DxfReader, LayerNamesInTheDrawingsCodePage) {
    // AC1015 with a code page. The first name is raw bytes in that page, the second a \U+ escape,
    // the third a \M+ escape followed by one left as plain text. Per the expectation both escapes
    // give the same UTF-8 bytes.
    std::string header = "  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n";
    std::string ents = ent("LINE", {{8,
                                     "\xB2\xE3"
                                     "1"},
                                    {11, "1"}}) +
                       ent("LINE", {{8, "\\U+4E2D"}, {11, "1"}}) +
                       ent("LINE", {{8, "\\M+5D6D0\\M+1"}, {11, "1"}});
    Read r;
    read(r, dxf(ents, "", header));
    EXPECT_EQ(r.report.groupNames, (std::vector<std::string>{"\xE5\xB1\x82"
                                                             "1",
                                                             "\xE4\xB8\xAD", "\xE4\xB8\xAD\\M+1"}));
    // From AC1021 on the file is UTF-8 whatever the code page says.
    Read u;
    read(u, dxf(ent("LINE", {{8, "\xE5\xB1\x82"}, {11, "1"}}), "",
                "  9\n$ACADVER\n  1\nAC1027\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"));
    EXPECT_EQ(u.report.groupNames, std::vector<std::string>{"\xE5\xB1\x82"});
}

// Binary form, both group-code widths, gives the same drawing as the ASCII one.
std::string binaryDxf(bool wide, const Tags& tags) {
    // The 22-byte sentinel ends with 0x1A and a NUL, so its length is given explicitly rather than
    // stopping at the NUL.
    std::string s("AutoCAD Binary DXF\r\n\x1a\0", 22);
    auto put = [&s](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
    // With wide set, every code takes two bytes in host byte order. Otherwise codes below 255 take
    // one byte and larger ones are 0xFF followed by two bytes.
    for (const auto& [code, value] : tags) {
        if (wide) {
            std::uint16_t c = static_cast<std::uint16_t>(code);
            put(&c, 2);
        } else if (code < 255) {
            s += static_cast<char>(code);
        } else {
            s += '\xff';
            std::uint16_t c = static_cast<std::uint16_t>(code);
            put(&c, 2);
        }
        // Value size by code range: 10–59 and 210–239 are 8-byte doubles, 60–79 16-bit, 90–99
        // 32-bit, and everything else NUL-terminated text.
        if ((code >= 10 && code <= 59) || (code >= 210 && code <= 239)) {
            double d = std::stod(value);
            put(&d, 8);
        } else if (code >= 60 && code <= 79) {
            std::int16_t v = static_cast<std::int16_t>(std::stoi(value));
            put(&v, 2);
        } else if (code >= 90 && code <= 99) {
            std::int32_t v = std::stoi(value);
            put(&v, 4);
        } else {
            s += value;
            s += '\0';
        }
    }
    return s;
}

TEST(DxfReader, BinaryFormReadsLikeAscii) {
    // No HEADER section here, so both forms must read a file that opens with ENTITIES. The ARC
    // uses extrusion -1 and the LWPOLYLINE has a bulge, so both take the mirrored and curved
    // paths.
    Tags tags = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},   {8, "A"},          {10, "1"},
                 {20, "2"},      {11, "3"},       {21, "4"},     {0, "ARC"},        {8, "B"},
                 {10, "0"},      {20, "0"},       {40, "2"},     {50, "10"},        {51, "200"},
                 {210, "0"},     {220, "0"},      {230, "-1"},   {0, "LWPOLYLINE"}, {8, "A"},
                 {90, "2"},      {70, "1"},       {10, "0"},     {20, "0"},         {42, "0.5"},
                 {10, "5"},      {20, "0"},       {0, "ENDSEC"}, {0, "EOF"}};
    std::string ascii;
    // The same tags as plain code/value lines with unpadded codes, read first as the expected
    // drawing.
    for (const auto& [code, value] : tags) ascii += std::to_string(code) + "\n" + value + "\n";
    Read a;
    read(a, ascii);
    ASSERT_EQ(a.layers.size(), 2u);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "two-byte codes" : "one-byte codes");
        Read b;
        read(b, binaryDxf(wide, tags));
        ASSERT_EQ(b.layers.size(), a.layers.size());
        EXPECT_EQ(b.report.groupNames, a.report.groupNames);
        for (std::size_t l = 0; l < a.layers.size(); ++l) {
            ASSERT_EQ(b.layers[l].items.size(), a.layers[l].items.size());
            for (std::size_t i = 0; i < a.layers[l].items.size(); ++i) {
                EXPECT_EQ(b.layers[l].items[i].shape, a.layers[l].items[i].shape);
                EXPECT_LT(dist(b.layers[l].items[i].start(), a.layers[l].items[i].start()), 1e-9);
                EXPECT_LT(dist(b.layers[l].items[i].end(), a.layers[l].items[i].end()), 1e-9);
            }
        }
    }
}

// Damaged input: either nothing with a reason, or what could be read; never a crash.
TEST(DxfReader, BrokenFiles) {
    // The reference file gives three items on layer A: a line, a circle of radius 2 and a second
    // line.
    std::string good =
        dxf(ent("LINE", {{8, "A"}, {11, "1"}}) + ent("CIRCLE", {{8, "A"}, {40, "2"}}) +
            ent("LINE", {{8, "A"}, {10, "5"}, {11, "6"}}));
    struct Case {
        const char* what;
        std::string bytes;
        int items;  // -1: nothing, with an error
    };
    // Worked cuts: "cut in the last entity" ends after the final code 11, before its value. "cut
    // after the first entity" keeps a dangling code 0. The binary cut is 28 bytes: the sentinel,
    // two NULs and "SECT". The three odd splines (decreasing knots, degree 99, zero and negative
    // weights) must give two items between them.
    std::vector<Case> cases = {
        {"empty", "", -1},
        {"garbage", "hello, this is not a drawing\n\x01\x02\x03", -1},
        {"only a header", section("HEADER", "  9\n$ACADVER\n  1\nAC1009\n"), -1},
        {"no EOF", good.substr(0, good.find("  0\nEOF")), 3},
        {"lines ended by CR alone",
         [&] {
             std::string t = good;
             std::replace(t.begin(), t.end(), '\n', '\r');
             return t;
         }(),
         3},
        {"cut in the last entity", good.substr(0, good.rfind("\n6\n") + 1), 3},
        {"cut after the first entity", good.substr(0, good.find("  0\nCIRCLE") + 4), 1},
        {"group code that is not a number", good.substr(0, good.find("  0\nCIRCLE")) + "xx\nyy\n",
         1},
        {"binary, cut short", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECT", 28), -1},
        {"numbers that are not numbers",
         dxf(ent("CIRCLE", {{10, "abc"}, {20, "1e999"}, {40, "nan"}}) +
             ent("ARC", {{40, "inf"}, {50, "1e308"}, {51, "-1e308"}})),
         -1},
        {"crazy spline",
         dxf(splineEntity(3, {5, 4, 3, 2, 1}, {{0, 0}, {1, 1}}) +
             splineEntity(99, {}, {{0, 0}, {1, 1}, {2, 0}}) +
             splineEntity(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}, {3, 3}},
                          {0, -1, 1, 1})),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r;
        read(r, c.bytes);
        // -1 demands a null chain with a non-empty error; any other count demands exactly that
        // many items and an empty error.
        if (c.items < 0) {
            EXPECT_EQ(r.groups, nullptr);
            EXPECT_FALSE(r.report.error.empty());
        } else {
            std::size_t n = 0;
            for (const auto& l : r.layers) n += l.items.size();
            EXPECT_EQ(n, static_cast<std::size_t>(c.items));
            EXPECT_TRUE(r.report.error.empty());
        }
    }
}

// Everything the reader hands over, numbers bit for bit.
std::string dump(const VectGroup* groups, const cad::ImportReport& report) {
    // Each circular list is walked once, stopping when next returns to its head. %a prints doubles
    // exactly in hex, so any bit difference shows.
    std::string out;
    char line[512];
    auto num = [&](double v) {
        std::snprintf(line, sizeof line, " %a", v);
        out += line;
    };
    const VectGroup* g = groups;
    while (g) {
        out += "group\n";
        const Vect* v = g->vects;
        while (v) {
            out += std::to_string(v->type) + " " + std::to_string(v->clockwise) + " " +
                   std::to_string(v->pathFlag);
            for (double d : {v->a, v->b, v->rot, v->cx, v->cy, v->r}) num(d);
            const Seg* s = v->segs;
            while (s) {
                out += "\n  seg";
                for (double d :
                     {s->startX, s->startY, s->startAngle, s->endX, s->endY, s->endAngle})
                    num(d);
                s = s->next == v->segs ? nullptr : s->next;
            }
            out += "\n";
            v = v->next == g->vects ? nullptr : v->next;
        }
        g = g->next == groups ? nullptr : g->next;
    }
    for (const std::string& n : report.groupNames) out += "layer " + n + "\n";
    for (const auto& k : report.skipped)
        out += "skipped " + k.kind + " " + std::to_string(k.count) + "\n";
    // The report goes in too, so two reads must also agree on layers, skip counts, other skips and
    // error text.
    out += "others " + std::to_string(report.otherSkipped) + "\nerror " + report.error + "\n";
    return out;
}

// A large file's model space is read in two halves at once; whatever the file holds, the result
// is the one a single pass gives, and a file that does not allow the cut is read in one pass.
TEST(DxfReader, ReadingInTwoHalvesGivesTheOnePassResult) {
    // B has a layer-0 line and a circle on layer Inner, so inserts add a second layer.
    const std::string blockB = block("B", 1, 1,
                                     ent("LINE", {{8, "0"}, {10, "1"}, {11, "4"}, {21, "2"}}) +
                                         ent("CIRCLE", {{8, "Inner"}, {10, "2"}, {40, "1"}}));
    // n entities cycle through nine kinds by i % 9. Layers alternate between "A" and "b" for the
    // first three quarters, then "New" and "a", so some layers are first met late. Inserts name
    // the block as "B" or "b", the TEXT is skipped and the last kind is in paper space.
    auto mixed = [](int n, const char* eol) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            const std::string x = std::to_string(i),
                              layer = i < 3 * n / 4 ? (i % 2 ? "A" : "b") : (i % 2 ? "New" : "a");
            switch (i % 9) {
                case 0:
                    s += ent("LINE", {{8, layer}, {10, x}, {11, x + ".5"}, {21, "3"}}, eol);
                    break;
                case 1:
                    s += ent("CIRCLE", {{8, layer}, {10, x}, {20, "1"}, {40, "2"}}, eol);
                    break;
                case 2:
                    s += ent("ARC", {{8, layer}, {10, x}, {40, "3"}, {50, "10"}, {51, "200"}}, eol);
                    break;
                case 3:
                    s += ent("LWPOLYLINE",
                             {{8, layer},
                              {90, "3"},
                              {70, "1"},
                              {10, x},
                              {20, "0"},
                              {42, "0.5"},
                              {10, "7"},
                              {20, "1"},
                              {10, "8"},
                              {20, "5"}},
                             eol);
                    break;
                case 4:
                    s += ent("ELLIPSE",
                             {{8, layer},
                              {10, x},
                              {11, "4"},
                              {21, "1"},
                              {40, "0.5"},
                              {41, "0"},
                              {42, "3"}},
                             eol);
                    break;
                case 5:
                    s += ent("SPLINE",
                             {{8, layer},
                              {70, "8"},
                              {71, "3"},
                              {40, "0"},
                              {40, "0"},
                              {40, "0"},
                              {40, "0"},
                              {40, "1"},
                              {40, "1"},
                              {40, "1"},
                              {40, "1"},
                              {10, x},
                              {20, "0"},
                              {10, "1"},
                              {20, "2"},
                              {10, "3"},
                              {20, "2"},
                              {10, "4"},
                              {20, "0"}},
                             eol);
                    break;
                case 6:
                    s += ent("TEXT", {{8, layer}, {1, "0"}}, eol);
                    break;
                case 7:
                    s += ent("INSERT", {{8, layer}, {2, i % 2 ? "B" : "b"}, {10, x}, {50, "30"}},
                             eol);
                    break;
                default:
                    s += ent("LINE", {{8, layer}, {67, "1"}, {11, "1"}}, eol);
                    break;
            }
        }
        return s;
    };
    std::string polylines;
    // 60 polylines, one in three with flag 8 and the rest with flag 1, each of five vertices with
    // a bulge on the third. Vertices make up most of the entity bytes, so the middle of the file
    // falls among them.
    for (int i = 0; i < 60; ++i) {
        polylines += ent("POLYLINE", {{8, "P"}, {66, "1"}, {70, i % 3 ? "1" : "8"}});
        for (int k = 0; k < 5; ++k)
            polylines += ent("VERTEX", {{8, "P"},
                                        {10, std::to_string(i + k)},
                                        {20, std::to_string(k * k)},
                                        {30, std::to_string(k)},
                                        {42, k == 2 ? "0.3" : "0"}});
        polylines += ent("SEQEND", {{8, "P"}});
    }
    const std::string plain = dxf(mixed(90, "\n"), blockB);
    std::string crlf = dxf(mixed(90, "\r\n"), blockB);
    struct Case {
        const char* what;
        std::string bytes;
        bool inTwo;  // the cut is taken
    };
    // The cut is expected to be refused when blocks come after the entities, when extra entities
    // after EOF push the byte middle past the drawing's end, and when a bad code follows the
    // middle.
    std::vector<Case> cases = {
        {"every kind, layers first met late", plain, true},
        {"CR LF lines", crlf, true},
        {"polylines cut among their vertices", dxf(polylines), true},
        {"blocks after the entities",
         section("ENTITIES", mixed(90, "\n")) + section("BLOCKS", blockB) + "  0\nEOF\n", false},
        {"the file ends before the middle", plain + mixed(200, "\n"), false},
        {"damaged after the middle",
         plain.substr(0, plain.size() * 3 / 4) + "xx\nLINE\n" + plain.substr(plain.size() * 3 / 4),
         false},
    };
    // Puts the global threshold back when the test ends, even if an assertion returns early.
    struct Restore {
        std::size_t bytes = cad::detail::dxfTwoThreadBytes;
        ~Restore() { cad::detail::dxfTwoThreadBytes = bytes; }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SIZE_MAX makes no file big enough for two threads, giving the one-pass reference. A
        // threshold of 1 then lets every file try the cut, and dxfTwoThreadReads counts reads
        // actually done in two halves.
        cad::detail::dxfTwoThreadBytes = SIZE_MAX;
        cad::ImportReport onePassReport;
        VectGroup* onePass = cad::readDxf(c.bytes, cad::ReadOptions{}, onePassReport);
        cad::detail::dxfTwoThreadBytes = 1;
        const long long before = cad::detail::dxfTwoThreadReads;
        cad::ImportReport twoReport;
        VectGroup* two = cad::readDxf(c.bytes, cad::ReadOptions{}, twoReport);
        // Exactly one more two-half read when the cut is taken and none otherwise, with a result
        // identical to one pass either way.
        EXPECT_EQ(cad::detail::dxfTwoThreadReads - before, c.inTwo ? 1 : 0);
        EXPECT_NE(onePass, nullptr);
        EXPECT_EQ(dump(two, twoReport), dump(onePass, onePassReport));
        {
            // With no second thread to be had, the file is read in one pass.
            const pv::tasks::ThreadLimit none(0);
            // The counter is read inside the limited scope and must not move while no extra thread
            // is allowed.
            const long long reads = cad::detail::dxfTwoThreadReads;
            cad::ImportReport aloneReport;
            VectGroup* alone = cad::readDxf(c.bytes, cad::ReadOptions{}, aloneReport);
            EXPECT_EQ(cad::detail::dxfTwoThreadReads, reads);
            EXPECT_EQ(dump(alone, aloneReport), dump(onePass, onePassReport));
            Plotvane_DeleteChain(alone);
        }
        Plotvane_DeleteChain(onePass);
        Plotvane_DeleteChain(two);
    }
}

// A block that inserts itself, and an array far too large, end with a report.
TEST(DxfReader, SelfInsertionAndHugeArraysAreBounded) {
    // SELF inserts itself, while OTHER and LOOP insert each other. The two top inserts must end
    // with two items and two skips recorded as nested too deep.
    std::string blocks =
        block("SELF", 0, 0, ent("LINE", {{11, "1"}}) + ent("INSERT", {{2, "SELF"}, {10, "1"}})) +
        block("OTHER", 0, 0, ent("INSERT", {{2, "LOOP"}, {10, "1"}}) + ent("LINE", {{11, "2"}})) +
        block("LOOP", 0, 0, ent("INSERT", {{2, "OTHER"}, {10, "1"}}));
    Read r;
    read(r, dxf(ent("INSERT", {{2, "SELF"}}) + ent("INSERT", {{2, "LOOP"}}), blocks));
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_EQ(r.layers[0].items.size(), 2u);
    ASSERT_FALSE(r.report.skipped.empty());
    EXPECT_EQ(r.report.skipped[0].kind, "INSERT nested too deep");
    EXPECT_EQ(r.report.skipped[0].count, 2);

    auto start = std::chrono::steady_clock::now();
    VectGroup* g = nullptr;
    cad::ImportReport rep;
    // A 30000 × 30000 array, 9e8 copies at spacing 1, must stop past 30000 items but well short of
    // the full count, with the rest reported as beyond the size limit.
    g = cad::readDxf(
        dxf(ent("INSERT", {{2, "B"}, {70, "30000"}, {71, "30000"}, {44, "1"}, {45, "1"}}),
            block("B", 0, 0, ent("LINE", {{11, "0.5"}}))),
        cad::ReadOptions{}, rep);
    ASSERT_NE(g, nullptr);
    int items = Plotvane_ItemGetListNum(g->vects);
    EXPECT_GT(items, 30000);
    EXPECT_LT(items, 30000 * 30000);
    ASSERT_FALSE(rep.skipped.empty());
    EXPECT_EQ(rep.skipped.back().kind, "entities beyond the size limit");
    Plotvane_DeleteChain(g);

    // An array of a block that draws nothing ends too (what follows it is beyond the limit).
    cad::ImportReport none;
    // The TEXT-only block draws nothing, yet its array still reaches the limit, so only the first
    // line survives and the one after the array is dropped.
    g = cad::readDxf(
        dxf(ent("LINE", {{11, "1"}}) + ent("INSERT", {{2, "T"}, {70, "30000"}, {71, "30000"}}) +
                ent("LINE", {{11, "2"}}),
            block("T", 0, 0, ent("TEXT", {{1, "x"}}))),
        cad::ReadOptions{}, none);
    EXPECT_EQ(Plotvane_ItemGetListNum(g ? g->vects : nullptr), 1);
    ASSERT_FALSE(none.skipped.empty());
    EXPECT_EQ(none.skipped.back().kind, "entities beyond the size limit");
    Plotvane_DeleteChain(g);
    // The whole test, both arrays included, must end within 60 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

}  // namespace

namespace {

// Inputs the fuzzer found troublesome (fixtures/*.fuzz): each must end quickly with items or a
// reason.
TEST(DxfReader, FuzzFindings) {
    std::filesystem::path dir =
        std::filesystem::path(PLOTVANE_SOURCE_DIR) / "tests/cad/dxf/fixtures";
    // seen must end above zero, so a directory with no .fuzz files fails rather than passing with
    // nothing checked.
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".fuzz") continue;
        SCOPED_TRACE(e.path().filename().string());
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
        auto start = std::chrono::steady_clock::now();
        cad::ImportReport report;
        VectGroup* g = cad::readDxf(bytes, cad::ReadOptions{}, report);
        // Either a chain or a reason is required; when no chain comes back, DeleteChain is given
        // null.
        EXPECT_TRUE(g || !report.error.empty());
        Plotvane_DeleteChain(g);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
