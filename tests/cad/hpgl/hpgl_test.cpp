/*
 * Tests for the HPGL reader. Each test passes bytes through read(), which calls cad::readHpgl,
 * walks the returned ring of groups, items and segments, and checks the layout on the way: group
 * number 0, line items, joined segments, and a bounding box in a, b, cx and cy. It then converts
 * the points back to plotter units by dividing by 25.4 and frees the chain. Tests compare point
 * lists with expectPoints, build PE data with enc, and check corpus files by item counts per group
 * and by the bounding box from boxOf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/import.h"

namespace {

// A point in plotter units, that is, the delivered coordinate divided by 25.4.
struct P {
    double x, y;
};
using Item = std::vector<P>;  // the polyline's points, plotter units
using Group = std::vector<Item>;

// Groups keep the ring's order. `null` records a nullptr return from the reader; in that case
// groups stays empty and report carries the reason.
struct Result {
    std::vector<Group> groups;
    cad::ImportReport report;
    bool null = true;

    // Returns the count of the first report entry of this kind, or 0 when the kind is never
    // reported.
    int skipped(const std::string& kind) const {
        for (const auto& s : report.skipped)
            if (s.kind == kind) return s.count;
        return 0;
    }
};

// Reads the bytes and turns the ring back into plain vectors, checking the ring layout on the way.
Result read(std::string_view bytes, double tolerance = 1e-4) {
    Result r;
    cad::ReadOptions options;
    options.tolerance = tolerance;
    VectGroup* first = cad::readHpgl(bytes, options, r.report);
    // On a null return there is nothing to walk or free, so the function returns at once.
    r.null = first == nullptr;
    if (!first) return r;
    // Every level is a circular list, so each do-while starts at the head and stops when `next`
    // comes back to it.
    const VectGroup* g = first;
    do {
        EXPECT_EQ(g->number, 0);
        Group group;
        const Vect* v = g->vects;
        EXPECT_NE(v, nullptr);
        do {
            EXPECT_EQ(v->type, VECT_LINE);
            Item item;
            const Seg* s = v->segs;
            // The sentinels are replaced by the first segment's coordinates. The box is kept in
            // delivered units so it compares directly with v->a and the other box fields.
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            do {
                // Only the first segment adds its start point. Each later segment must start where
                // the previous one ended. For example, an end at 100 plotter units requires startX
                // to be 2540.
                if (!item.empty()) {
                    EXPECT_DOUBLE_EQ(s->startX, item.back().x * 25.4);
                    EXPECT_DOUBLE_EQ(s->startY, item.back().y * 25.4);
                } else {
                    item.push_back({s->startX / 25.4, s->startY / 25.4});
                }
                item.push_back({s->endX / 25.4, s->endY / 25.4});
                minX = std::min({minX, s->startX, s->endX});
                maxX = std::max({maxX, s->startX, s->endX});
                minY = std::min({minY, s->startY, s->endY});
                maxY = std::max({maxY, s->startY, s->endY});
                s = s->next;
            } while (s != v->segs);
            // a and b must hold the item's minimum corner, and cx and cy its maximum corner.
            EXPECT_DOUBLE_EQ(v->a, minX);
            EXPECT_DOUBLE_EQ(v->b, minY);
            EXPECT_DOUBLE_EQ(v->cx, maxX);
            EXPECT_DOUBLE_EQ(v->cy, maxY);
            group.push_back(item);
            v = v->next;
        } while (v != g->vects);
        r.groups.push_back(group);
        g = g->next;
    } while (g != first);
    // The chain is freed only after everything has been copied into plain vectors.
    Plotvane_DeleteChain(first);
    return r;
}

void expectPoints(const Item& item, const std::vector<P>& want) {
    // A failed size assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(item.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(item[i].x, want[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(item[i].y, want[i].y, 1e-9) << "point " << i;
    }
}

// PE value encoding: sign in the lowest bit, least significant digit first, the last digit in
// the terminal range.
std::string enc(long v, bool sevenBit = false) {
    // The value is doubled and the low bit is set for negatives. For example, 100 becomes u = 200
    // = 3·64 + 8, which is written as byte 63+8, then the terminal byte 191+3.
    unsigned long u =
        v < 0 ? (static_cast<unsigned long>(-v) << 1) | 1 : static_cast<unsigned long>(v) << 1;
    // Base 32 keeps every byte below 128: ordinary digits use 63..94 and terminal digits use
    // 95..126. In base 64 these ranges are 63..126 and 191..254.
    int base = sevenBit ? 32 : 64;
    std::string out;
    do {
        unsigned long d = u % base;
        u /= base;
        if (u == 0) {
            out += static_cast<char>((sevenBit ? 95 : 191) + d);
        } else {
            out += static_cast<char>(63 + d);
        }
    } while (u != 0);
    return out;
}

// Every case uses only the default pen, so it must yield exactly one group holding the listed
// items. Drawing before any move starts at (0,0).
TEST(HpglReader, PlotCommands) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<P>> items;
    };
    const Case cases[] = {
        {"absolute", "IN;PU0,0;PD100,0,100,100;PU;", {{{0, 0}, {100, 0}, {100, 100}}}},
        {"relative", "IN;PU10,10;PR;PD100,0,0,100;", {{{10, 10}, {110, 10}, {110, 110}}}},
        {"blanks, no semicolons", "IN PU 0 0 PD 5 0 5 5\r\n PU", {{{0, 0}, {5, 0}, {5, 5}}}},
        {"lower case, PA after PR", "in;pr;pu5,5;pa;pd10,10;", {{{5, 5}, {10, 10}}}},
        {"pen up splits", "PD10,0PU20,0PD30,0", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}},
        {"PA keeps pen state", "PU0,0PD;PA10,0,10,10", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"repeated point dropped", "PD0,0,10,0,10,0", {{{0, 0}, {10, 0}}}},
        {"odd coordinate ignored", "PD10,0,7", {{{0, 0}, {10, 0}}}},
        {"signs and decimals", "PU-1.5,+2PD.5,-2.25", {{{-1.5, 2}, {0.5, -2.25}}}},
        {"a stray sign is no number", "PU5,5;PU-;PD10,5", {{{5, 5}, {10, 5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = read(c.bytes);
        ASSERT_EQ(r.groups.size(), 1u);
        ASSERT_EQ(r.groups[0].size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) expectPoints(r.groups[0][i], c.items[i]);
    }
}

TEST(HpglReader, OneGroupPerPenInOrderOfFirstDrawing) {
    // Pen 2 draws first, making (0,0)-(0,10) and later (0,0)-(5,5), so it forms group 0 with two
    // items. Pen 1 forms group 1 with one item.
    Result r = read("SP3;SP2;PD0,10;PU;SP1;PD10,0;PU;SP2;PD0,0,5,5;SP0;");
    ASSERT_EQ(r.groups.size(), 2u);  // pen 3 never drew
    EXPECT_EQ(r.groups[0].size(), 2u);
    EXPECT_EQ(r.groups[1].size(), 1u);
    // A pen change while the pen is down ends the item; the new pen goes on from the same point.
    r = read("PD10,0;SP2;PD20,0;");
    ASSERT_EQ(r.groups.size(), 2u);
    expectPoints(r.groups[1][0], {{10, 0}, {20, 0}});
}

TEST(HpglReader, EncodedPolylines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> itemsPerGroup;
        std::vector<P> firstItem;
    };
    const std::string up = "<=" + enc(100) + enc(200);  // pen-up absolute move to (100, 200)
    // In "fractional bits", enc(2) after '>' divides every value by 4. The move (100,200) becomes
    // (25,50), and the step (6,-2) becomes (1.5,-0.5). In "pen change inside", ':' with enc(2)
    // switches pens, so each pen's group holds one item.
    const Case cases[] = {
        {"base 64 relative",
         "PE" + up + enc(10) + enc(0) + enc(0) + enc(-20) + ";",
         {1},
         {{100, 200}, {110, 200}, {110, 180}}},
        {"7-bit base 32",
         "PE7" + std::string("<=") + enc(100, true) + enc(200, true) + enc(-1000, true) +
             enc(5, true) + ";",
         {1},
         {{100, 200}, {-900, 205}}},
        {"fractional bits",
         "PE>" + enc(2) + up + enc(6) + enc(-2) + ";",
         {1},
         {{25, 50}, {26.5, 49.5}}},
        {"pen up inside",
         "PE" + up + enc(10) + enc(0) + "<" + enc(10) + enc(0) + enc(10) + enc(0) + ";",
         {2},
         {{100, 200}, {110, 200}}},
        {"pen change inside",
         "PE" + up + enc(10) + enc(0) + ":" + enc(2) + enc(0) + enc(10) + ";",
         {1, 1},
         {{100, 200}, {110, 200}}},
        {"absolute pen-down pair",
         "PE" + up + "=" + enc(0) + enc(0) + ";",
         {1},
         {{100, 200}, {0, 0}}},
        {"blanks and line breaks inside",
         "PE" + up + "\r\n" + enc(10) + " " + enc(0) + ";",
         {1},
         {{100, 200}, {110, 200}}},
        // Without ';' the data ends where the bytes stop forming numbers: PU is a command.
        {"missing terminator",
         "PE" + up + enc(10) + enc(0) + "PU0,0PD1,0",
         {1, 0},
         {{100, 200}, {110, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = read(c.bytes);
        std::size_t total = 0;
        for (const Group& g : r.groups) total += g.size();
        std::size_t want = 0;
        for (std::size_t n : c.itemsPerGroup) want += n;
        // The listed item counts don't apply to this case. Both items belong to the same pen, so
        // the second, PU0,0 PD1,0, is looked for in group 0.
        if (std::string(c.name) == "missing terminator") want = 2;
        ASSERT_EQ(total, want);
        if (std::string(c.name) != "missing terminator") {
            ASSERT_EQ(r.groups.size(), c.itemsPerGroup.size());
            for (std::size_t i = 0; i < c.itemsPerGroup.size(); ++i)
                EXPECT_EQ(r.groups[i].size(), c.itemsPerGroup[i]);
        } else {
            expectPoints(r.groups[0][1], {{0, 0}, {1, 0}});
        }
        expectPoints(r.groups[0][0], c.firstItem);
    }
}

// The chord distance stays within the tolerance, the shape closes, the pen comes back to the
// centre, and huge radii or tiny tolerances stay bounded.
TEST(HpglReader, CirclesAndArcs) {
    // The circle starts at the centre plus the radius along x. The midpoint of each chord must lie
    // within the tolerance of the radius.
    Result r = read("PU1000,1000;CI400;PD1000,0;", 0.01);  // 0.01 mm = 0.4 plotter units
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].size(), 2u);
    const Item& circle = r.groups[0][0];
    EXPECT_NEAR(circle.front().x, 1400, 1e-9);
    EXPECT_NEAR(circle.front().y, 1000, 1e-9);
    EXPECT_DOUBLE_EQ(circle.back().x, circle.front().x);
    EXPECT_DOUBLE_EQ(circle.back().y, circle.front().y);
    for (std::size_t i = 1; i < circle.size(); ++i) {
        const P& a = circle[i - 1];
        const P& b = circle[i];
        EXPECT_NEAR(std::hypot(b.x - 1000, b.y - 1000), 400, 1e-9);
        double mid = std::hypot((a.x + b.x) / 2 - 1000, (a.y + b.y) / 2 - 1000);
        EXPECT_LE(400 - mid, 0.4 + 1e-9);
    }
    expectPoints(r.groups[0][1], {{1000, 1000}, {1000, 0}});

    // With a tolerance of 1e-12, a radius of 9,999,999,999 or 5,000,000,000 still comes back with
    // at most 3601 points.
    for (const char* huge : {"CI9999999999;", "PD;AA5000000000,0,360;"}) {
        Result big = read(huge, 1e-12);
        ASSERT_EQ(big.groups.size(), 1u) << huge;
        EXPECT_LE(big.groups[0][0].size(), 3601u) << huge;
    }

    // AA/AR continue a pen-down run; counter-clockwise for a positive sweep.
    r = read("PU100,0;PD;AA0,0,90;PD0,200;");
    ASSERT_EQ(r.groups[0].size(), 1u);
    const Item& arc = r.groups[0][0];
    // The first point after (100,0) lies on the radius with y above 0, so the sweep runs
    // counter-clockwise. The point before last is (0,100), and PD0,200 extends the same item.
    EXPECT_NEAR(arc[1].y, 100 * std::sin(std::acos(arc[1].x / 100)), 1e-9);
    EXPECT_GT(arc[1].y, 0);
    EXPECT_NEAR(arc[arc.size() - 2].x, 0, 1e-9);
    EXPECT_NEAR(arc[arc.size() - 2].y, 100, 1e-9);
    expectPoints({arc.back()}, {{0, 200}});
    // The relative centre (-100,0) from (100,0) puts the centre at the origin. A sweep of -90 runs
    // clockwise and ends at (0,-100).
    r = read("PU100,0;PD;AR-100,0,-90;");
    EXPECT_NEAR(r.groups[0][0].back().y, -100, 1e-9);
    // With the pen up an arc only moves the pen.
    r = read("PU100,0;AA0,0,180;PD-100,50;");
    // The 180° arc with the pen up moves the pen to (-100,0), where the only item begins.
    expectPoints(r.groups[0][0], {{-100, 0}, {-100, 50}});
    // Three-point arc through (0,100) from (100,0) to (-100,0).
    r = read("PU100,0;PD;AT0,100,-100,0;");
    const Item& a3 = r.groups[0][0];
    EXPECT_NEAR(a3.back().x, -100, 1e-9);
    // The tolerance is wider here than elsewhere because the centre of the circle is derived from
    // three points.
    for (const P& p : a3) EXPECT_NEAR(std::hypot(p.x, p.y), 100, 1e-6);
    EXPECT_GT(a3[a3.size() / 2].y, 99);
}

TEST(HpglReader, ScalingMapsUserUnitsOntoP1P2) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<P> points;
    };
    // "point factor": SC0,2,0,3,2 makes a user unit 2 plotter units in x and 3 in y from P1
    // (100,100), so (10,10) maps to (120,130). "isotropic centred": a scale of 100 fills the 1000
    // height, and the spare 1000 in x is split evenly, giving an offset of 500. "overflowing":
    // 1e12 over 1e-290 gives a scale of 1e302, so x = 1e12 overflows and only that point is passed
    // over.
    const Case cases[] = {
        {"anisotropic", "IP0,0,1000,2000;SC0,10,0,10;PU5,5;PD10,0;", {{500, 1000}, {1000, 0}}},
        {"mirrored y", "IP0,0,1016,-1016;SC0,300,0,300;PU0,0;PD300,300;", {{0, 0}, {1016, -1016}}},
        {"relative in user units",
         "IP0,0,1000,1000;SC0,10,0,10;PU1,1;PR;PD2,0;",
         {{100, 100}, {300, 100}}},
        {"point factor",
         "IP100,100,2000,2000;SC0,2,0,3,2;PU0,0;PD10,10;",
         {{100, 100}, {120, 130}}},
        {"isotropic centred",
         "IP0,0,2000,1000;SC0,10,0,10,1;PU0,0;PD10,10;",
         {{500, 0}, {1500, 1000}}},
        {"IP after SC rescales", "SC0,10,0,10;IP0,0,100,100;PU0,0;PD10,10;", {{0, 0}, {100, 100}}},
        {"SC off", "IP0,0,1000,1000;SC0,10,0,10;SC;PU5,5;PD10,10;", {{5, 5}, {10, 10}}},
        {"degenerate SC ignored", "SC5,5,0,10;PU5,5;PD10,10;", {{5, 5}, {10, 10}}},
        {"overflowing point passed over",
         "IP0,0,1000000000000,1000;SC0,0." + std::string(289, '0') +
             "1,0,1000;PU0,0;PD1000000000000,1,0,5;",
         {{0, 0}, {0, 5}}},
    };
    // Each case draws one item with the default pen, so one group is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = read(c.bytes);
        ASSERT_EQ(r.groups.size(), 1u);
        expectPoints(r.groups[0][0], c.points);
    }
}

TEST(HpglReader, LabelsEscapesAndUnknownCommands) {
    // Label text is skipped up to its terminator, even when it reads like commands.
    Result r = read("PU0,0;LBPD99,99;\x03PD10,0;DT@;LBxyz PD@PD10,10;");
    ASSERT_EQ(r.groups.size(), 1u);
    expectPoints(r.groups[0][0], {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(r.skipped("LB"), 2);

    // LT and VS are accepted without being reported. The unknown ZZ and QX are counted per name.
    r = read("ZZ1;LT2;VS10;ZZ;QX;PD10,0;");
    EXPECT_EQ(r.skipped("ZZ"), 2);
    EXPECT_EQ(r.skipped("QX"), 1);
    EXPECT_EQ(r.skipped("LT"), 0);
    EXPECT_EQ(r.skipped("VS"), 0);

    // PCL around HP-GL/2: raster bytes and PCL text never reach the HP-GL parser.
    const std::string pcl = std::string("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\n") +
                            "\x1b"
                            "E\x1b*b8WPD99,99;\x1b*c10A" +
                            "PD50,50;" + "\x1b%0B" + "IN;PU0,0;PD10,0;" + "\x1b%0A" + "PD77,77;" +
                            "\x1b.@;1:" +
                            "\x1b%1BPD10,10;\x1b"
                            "E";
    r = read(pcl);
    ASSERT_EQ(r.groups.size(), 1u);
    expectPoints(r.groups[0][0], {{0, 0}, {10, 0}, {10, 10}});
}

TEST(HpglReader, ClosedShapes) {
    // EA and ER draw rectangles from the current point (10,10) and leave the pen there. PM0..PM2
    // builds two closed outlines. PD50,50 then draws from the last polygon point, (30,30).
    Result r = read(
        "PU10,10;EA20,30;ER-5,-5;PU0,0;PM0;PD10,0,10,10;PM1;PD20,20,30,20,30,30;PM2;EP;PD50,50;");
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].size(), 5u);
    expectPoints(r.groups[0][0], {{10, 10}, {20, 10}, {20, 30}, {10, 30}, {10, 10}});
    expectPoints(r.groups[0][1], {{10, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 10}});
    // Polygon-mode outlines are closed; the point after PM1 starts the next one without an edge.
    expectPoints(r.groups[0][2], {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    expectPoints(r.groups[0][3], {{20, 20}, {30, 20}, {30, 30}, {20, 20}});
    expectPoints(r.groups[0][4], {{30, 30}, {50, 50}});
    // The wedge goes from the centre out to the radius at 0°, follows the arc to 90°, and returns
    // to the centre.
    r = read("WG100,0,90;");
    ASSERT_EQ(r.groups[0].size(), 1u);
    const Item& w = r.groups[0][0];
    EXPECT_NEAR(w[1].x, 100, 1e-9);
    EXPECT_NEAR(w[w.size() - 2].y, 100, 1e-9);
    expectPoints({w.back()}, {{0, 0}});
}

TEST(HpglReader, NothingDrawnIsAnError) {
    // The PD after ESC%0A sits in PCL, so, like the other inputs, it draws nothing.
    for (const char* bytes :
         {"", "IN;", "PU10,10;PU20,20;", "PD;PD;", "\x1b%0A PD10,10;", "garbage"}) {
        Result r = read(bytes);
        EXPECT_TRUE(r.null) << bytes;
        EXPECT_FALSE(r.report.error.empty()) << bytes;
    }
}

// A file that can't be opened yields empty bytes, which CorpusFiles treats as the corpus being
// unavailable.
std::string corpus(const std::string& name) {
    std::ifstream f(std::string(PLOTVANE_CORPUS_DIR) + "/plt/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The sentinels are overwritten by the first point. With no points at all the box stays inverted.
struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// The box covers every point of every group, in plotter units.
Box boxOf(const Result& r) {
    Box b;
    for (const Group& g : r.groups)
        for (const Item& it : g) {
            for (const P& p : it) {
                b.minX = std::min(b.minX, p.x);
                b.maxX = std::max(b.maxX, p.x);
                b.minY = std::min(b.minY, p.y);
                b.maxY = std::max(b.maxY, p.y);
            }
        }
    return b;
}

// Facts checked by hand and against an independent decoding of each file.
TEST(HpglReader, CorpusFiles) {
    struct Case {
        const char* name;
        std::vector<std::size_t> itemsPerGroup;
        double minX, maxX, minY, maxY;
    };
    // For test1-Model, 909·1016/300 ≈ 3078.5 plotter units gives minX, and y is mirrored about
    // 7977.
    const Case cases[] = {
        {"1152.plt", {1152}, -13844, 15830, -8013, 11455},
        // PE polylines inside polygon mode; pen 0 is the light fill, pen 2 the drawing.
        {"HSG_ISO.plt", {165, 9, 5766, 19}, 2, 59992, 0, 33634},
        // Pens 0 to 5; pen 4 draws only the circle CI2785.
        {"PLOTFILE.plt", {1, 801, 156, 4, 1, 3}, 1, 23753, 0, 16794},
        // IR/IP/SC with a mirrored y axis: user (2077,2210)-(909,1042) at 1016/300 per unit.
        {"test1-Model.plt",
         {1},
         909 * 1016 / 300.0,
         2077 * 1016 / 300.0,
         7977 - 2210 * 1016 / 300.0,
         7977 - 1042 * 1016 / 300.0},
        {"test2a-Layout1.PLT", {3}, 602.8, 7118.8, -1312.6, 7977},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = corpus(c.name);
        // GTEST_SKIP returns from the whole test, so one missing file also skips the cases after
        // it.
        if (bytes.empty()) GTEST_SKIP() << "corpus not available";
        Result r = read(bytes);
        EXPECT_TRUE(r.report.error.empty());
        ASSERT_EQ(r.groups.size(), c.itemsPerGroup.size());
        for (std::size_t i = 0; i < r.groups.size(); ++i)
            EXPECT_EQ(r.groups[i].size(), c.itemsPerGroup[i]) << "group " << i;
        Box b = boxOf(r);
        // A margin of 0.1 plotter units allows for rounding in the listed bounds.
        EXPECT_NEAR(b.minX, c.minX, 0.1);
        EXPECT_NEAR(b.maxX, c.maxX, 0.1);
        EXPECT_NEAR(b.minY, c.minY, 0.1);
        EXPECT_NEAR(b.maxY, c.maxY, 0.1);
    }
}

}  // namespace
