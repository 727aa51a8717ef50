// The SVG reader: units, every path command, shapes, transforms, layers, what is passed over and
// counted, broken and hostile input.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../dxf/items_decode.h"
#include "cad/import.h"

namespace {

using dxftest::dist;
using dxftest::Layer;
using dxftest::Pt;

struct Read {
    cad::ImportReport report;
    std::vector<Layer> layers;
    bool ok = false;

    explicit Read(const std::string& text) {
        VectGroup* g = cad::readSvg(text, cad::ReadOptions{}, report);
        ok = g != nullptr;
        layers = dxftest::decode(g, &report);
        Plotvane_DeleteChain(g);
    }
    long long skipped(const std::string& kind) const {
        for (const auto& s : report.skipped)
            if (s.kind == kind) return s.count;
        return 0;
    }
    std::size_t items() const {
        std::size_t n = 0;
        for (const Layer& l : layers) n += l.items.size();
        return n;
    }
    const dxftest::Item& item(std::size_t i) const {
        for (const Layer& l : layers) {
            if (i < l.items.size()) return l.items[i];
            i -= l.items.size();
        }
        static dxftest::Item none;
        ADD_FAILURE() << "no item " << i;
        return none;
    }
};

std::string svg(const std::string& attrs, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attrs + ">" + body + "</svg>";
}

void expectNear(Pt got, Pt want, const std::string& what) {
    EXPECT_LT(dist(got, want), 1e-6) << what << ": got (" << got.x << ", " << got.y << ") want ("
                                     << want.x << ", " << want.y << ")";
}

// The first and last point of a 10-unit line along x, in millimetres (y up, so y is negated).
TEST(SvgReader, UnitsToMillimetres) {
    struct Case {
        const char* what;
        std::string attrs;
        double mmPerUnit;
    } cases[] = {
        {"no size: 96 user units per inch", "", 25.4 / 96},
        {"viewBox alone is the page", "viewBox=\"0 0 50 50\"", 25.4 / 96},
        {"width in mm with a viewBox", "width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\"", 1},
        {"width in cm, viewBox of 10", "width=\"10cm\" height=\"10cm\" viewBox=\"0 0 10 10\"", 10},
        {"width in inches", "width=\"1in\" height=\"1in\" viewBox=\"0 0 254 254\"", 0.1},
        {"width in points", "width=\"72pt\" height=\"72pt\" viewBox=\"0 0 25.4 25.4\"", 1},
        {"width in px", "width=\"96px\" height=\"96px\" viewBox=\"0 0 96 96\"", 25.4 / 96},
        {"width without viewBox scales nothing", "width=\"200mm\" height=\"100mm\"", 25.4 / 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r(svg(c.attrs, "<path d=\"M 0 0 L 10 0\" stroke=\"#000\"/>"));
        ASSERT_TRUE(r.ok) << r.report.error;
        ASSERT_EQ(r.items(), 1u);
        const auto& it = r.item(0);
        EXPECT_EQ(it.type, VECT_LINE);
        EXPECT_NEAR(dist(it.start(), it.end()), 10 * c.mmPerUnit, 1e-9);
    }
    // A viewBox with an offset moves the drawing, y up.
    Read r(svg("width=\"10mm\" height=\"10mm\" viewBox=\"5 5 10 10\"",
               "<path d=\"M 5 5 L 5 15\" stroke=\"#000\"/>"));
    ASSERT_EQ(r.items(), 1u);
    expectNear(r.item(0).start(), {0, 0}, "start");
    expectNear(r.item(0).end(), {0, -10}, "end");

    // A nested viewport sits at its x, y and maps its own viewBox onto its size.
    Read nested(svg("width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"",
                    "<svg x=\"10\" y=\"20\" width=\"20\" height=\"20\" viewBox=\"0 0 2 2\">"
                    "<path d=\"M 0 0 L 1 0\" stroke=\"#000\"/></svg>"));
    ASSERT_EQ(nested.items(), 1u);
    expectNear(nested.item(0).start(), {10, -20}, "nested start");
    expectNear(nested.item(0).end(), {20, -20}, "nested end");
}

TEST(SvgReader, EveryPathCommand) {
    // One unit is one millimetre; y is negated.
    const std::string attrs = "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"";
    struct Case {
        const char* d;
        std::vector<int> types;  // library codes of the items, in order
        Pt start, end;           // of the whole path
    } cases[] = {
        {"M 1 2 L 3 4 H 10 V 20", {VECT_LINE}, {1, -2}, {10, -20}},
        {"m 1 2 l 2 2 h 7 v 16", {VECT_LINE}, {1, -2}, {10, -20}},
        {"M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0", {VECT_BEZIER}, {0, 0}, {6, 0}},
        {"m 0 0 c 1 1 2 1 3 0 s 2 -1 3 0", {VECT_BEZIER}, {0, 0}, {6, 0}},
        {"M 0 0 Q 1 2 2 0 T 4 0", {VECT_BEZIER}, {0, 0}, {4, 0}},
        {"m 0 0 q 1 2 2 0 t 2 0", {VECT_BEZIER}, {0, 0}, {4, 0}},
        {"M 0 0 A 5 5 0 0 1 10 0", {VECT_ELLIPTIC}, {0, 0}, {10, 0}},
        {"M 0 0 a 5 5 0 0 1 10 0", {VECT_ELLIPTIC}, {0, 0}, {10, 0}},
        // A closed path goes back to its start: straight pieces, a curve, then the closing line.
        {"M 0 0 L 10 0 C 10 5 5 10 0 10 Z", {VECT_LINE, VECT_BEZIER, VECT_LINE}, {0, 0}, {0, 0}},
        {"M 0 0 h 5 z m 10 0 h 5 z", {VECT_LINE, VECT_LINE}, {0, 0}, {10, 0}},
        // Radii too small for the chord are scaled up to a half ellipse.
        {"M 0 0 A 1 1 0 0 0 10 0", {VECT_ELLIPTIC}, {0, 0}, {10, 0}},
        // A zero radius makes a straight piece.
        {"M 0 0 A 0 5 0 0 0 10 0", {VECT_LINE}, {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Read r(svg(attrs, std::string("<path fill=\"none\" stroke=\"#000\" d=\"") + c.d + "\"/>"));
        ASSERT_TRUE(r.ok) << r.report.error;
        ASSERT_EQ(r.items(), c.types.size());
        for (std::size_t i = 0; i < c.types.size(); ++i) EXPECT_EQ(r.item(i).type, c.types[i]);
        // The library delivers elliptic arcs counter-clockwise, so an arc may come reversed.
        const auto& first = r.item(0);
        const auto& last = r.item(c.types.size() - 1);
        const bool reversed = dist(first.start(), c.start) > 1e-6;
        expectNear(reversed ? first.end() : first.start(), c.start, "start");
        if (c.types.size() > 1) {
            expectNear(last.end(), c.end, "end");
        } else {
            expectNear(reversed ? first.start() : first.end(), c.end, "end");
        }
    }
    // The arc of radius 5 over (5, 0) is a half circle through (5, 5) of the page, (5, -5) here.
    Read arc(svg(attrs, "<path stroke=\"#000\" d=\"M 0 0 A 5 5 0 0 0 10 0\"/>"));
    ASSERT_EQ(arc.items(), 1u);
    EXPECT_EQ(arc.item(0).shape, "arc");
    EXPECT_NEAR(arc.item(0).r, 5, 1e-9);
    const auto& pts = arc.item(0).pts;
    EXPECT_NEAR(pts[pts.size() / 2].y, -5, 1e-3);
}

TEST(SvgReader, ShapesAndTransforms) {
    const std::string attrs = "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"";
    Read r(svg(attrs,
               "<g transform=\"translate(10 20)\" stroke=\"#000\" fill=\"none\">"
               "  <rect x=\"0\" y=\"0\" width=\"4\" height=\"2\"/>"
               "  <g transform=\"scale(2)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></g>"
               "  <polyline points=\"0,0 1,0 1,1\"/>"
               "  <polygon points=\"0,0 1,0 1,1\"/>"
               "  <circle cx=\"5\" cy=\"5\" r=\"2\"/>"
               "  <circle cx=\"5\" cy=\"5\" r=\"2\" transform=\"scale(2 1)\"/>"
               "  <ellipse cx=\"0\" cy=\"0\" rx=\"4\" ry=\"2\" transform=\"rotate(90)\"/>"
               "  <rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" rx=\"2\"/>"
               "  <path d=\"M 0 0 L 1 0\" transform=\"matrix(0 1 -1 0 0 0) skewX(45)\"/>"
               "</g>"));
    ASSERT_TRUE(r.ok) << r.report.error;
    std::vector<std::string> shapes;
    for (std::size_t i = 0; i < r.items(); ++i) shapes.push_back(r.item(i).shape);
    const std::vector<std::string> want = {"line",   "line",    "line",   "line",
                                           "circle", "ellipse", "ellipse"};
    ASSERT_GE(shapes.size(), want.size() + 1);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(shapes[i], want[i]) << i;
    // rect: closed, from (10, -20) round to it.
    EXPECT_EQ(r.item(0).pts.size(), 5u);
    expectNear(r.item(0).start(), {10, -20}, "rect start");
    expectNear(r.item(0).pts[2], {14, -22}, "rect corner");
    expectNear(r.item(1).end(), {12, -20}, "scaled line");
    EXPECT_EQ(r.item(2).pts.size(), 3u);
    EXPECT_EQ(r.item(3).pts.size(), 4u);  // polygon closes
    EXPECT_NEAR(r.item(4).r, 2, 1e-9);
    EXPECT_NEAR(r.item(4).cx, 15, 1e-9);
    EXPECT_NEAR(r.item(4).cy, -25, 1e-9);
    // A circle scaled 2 by 1 is an ellipse with A = 4 along x.
    EXPECT_NEAR(r.item(5).a, 4, 1e-9);
    EXPECT_NEAR(r.item(5).b, 2, 1e-9);
    EXPECT_NEAR(r.item(5).cx, 20, 1e-9);
    // An ellipse turned by 90 degrees has its long axis along y.
    EXPECT_NEAR(r.item(6).a, 4, 1e-9);
    EXPECT_NEAR(std::fmod(r.item(6).rot + 360, 180), 90, 1e-6);
    // The rounded rectangle: straight sides and quarter arcs, all joined.
    const auto& last = r.layers[0].items;
    int arcs = 0;
    for (std::size_t i = 8; i + 1 < last.size(); ++i) arcs += last[i].type == VECT_ELLIPTIC;
    EXPECT_EQ(arcs, 4);
    // matrix(0 1 -1 0) after skewX(45) maps (1, 0) to (0, 1) of the page.
    expectNear(last.back().end(), {10, -21}, "matrix and skew");
}

TEST(SvgReader, LayersAreGroups) {
    Read r(
        svg("xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
            "width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\"",
            "<path d=\"M0 0 h1\" stroke=\"#000\"/>"
            "<g inkscape:groupmode=\"layer\" inkscape:label=\"Cut\">"
            "  <g><path d=\"M0 1 h1\" stroke=\"#000\"/></g></g>"
            "<g data-name=\"Engrave\"><path d=\"M0 2 h1\" stroke=\"#000\"/></g>"
            "<g inkscape:groupmode=\"layer\" inkscape:label=\"cut\">"
            "  <path d=\"M0 3 h1\" stroke=\"#000\"/></g>"
            "<g><path d=\"M0 4 h1\" stroke=\"#000\"/></g>"));
    ASSERT_TRUE(r.ok) << r.report.error;
    ASSERT_EQ(r.layers.size(), 3u);
    EXPECT_EQ(r.layers[0].name, "0");
    EXPECT_EQ(r.layers[0].items.size(), 2u);  // outside any layer, an unlabelled group too
    EXPECT_EQ(r.layers[1].name, "Cut");
    EXPECT_EQ(r.layers[1].items.size(), 2u);  // a second layer of the same name shares it
    EXPECT_EQ(r.layers[2].name, "Engrave");
}

TEST(SvgReader, WhatIsNotDrawnIsCounted) {
    Read r(svg("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\"",
               "<path d=\"M0 0 h1\" stroke=\"#000\"/>"  // drawn
               "<path d=\"M0 0 h1\"/>"                  // black fill: drawn
               "<path d=\"M0 0 h1\" fill=\"none\"/>"    // unpainted
               "<path d=\"M0 0 h1\" style=\"fill:none;stroke:none\"/>"
               "<path d=\"M0 0 h1\" fill=\"none\" style=\"stroke:#f00\"/>"  // drawn
               "<g display=\"none\"><path d=\"M0 0 h1\"/><circle r=\"1\"/></g>"
               "<g style=\"visibility:hidden\"><path d=\"M0 0 h1\"/>"
               "  <path d=\"M0 0 h1\" visibility=\"visible\"/></g>"  // drawn
               "<path d=\"M0 0 h1\" opacity=\"0\"/>"
               "<defs><path id=\"p\" d=\"M0 0 h1\"/></defs>"
               "<use href=\"#p\"/><text x=\"0\" y=\"0\">Hi</text><text>again</text>"
               "<image href=\"a.png\" width=\"1\" height=\"1\"/>"
               "<circle cx=\"1\" cy=\"1\" r=\"-1\" stroke=\"#000\"/>"  // broken
               "<path d=\"M 0 0 L 1 1 L 2 x\" stroke=\"#000\"/>"));    // keeps what reads
    ASSERT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.items(), 5u);
    EXPECT_EQ(r.skipped("unpainted"), 2);
    EXPECT_EQ(r.skipped("invisible"), 4);
    EXPECT_EQ(r.skipped("use"), 1);
    EXPECT_EQ(r.skipped("text"), 2);
    EXPECT_EQ(r.skipped("image"), 1);
    EXPECT_GE(r.skipped("elements with broken geometry"), 1);
}

TEST(SvgReader, BrokenAndHostileInput) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        const char* error;  // part of the reason when nothing was read
    } cases[] = {
        {"not XML", "this is no drawing", false, "not an SVG file"},
        {"another XML document", "<html><body/></html>", false, "no svg element"},
        {"nothing drawable", svg("", "<text>x</text>"), false, "no drawable element"},
        {"cut off mid-element",
         svg("", "<path d=\"M0 0 L1 1\" stroke=\"#000\"/><path d=\"M0 0 L1 1\" stroke=\"#000\"/>")
             .substr(0, 100),
         true, ""},
        {"numbers out of range", svg("", "<path d=\"M0 0 L1e300 1\" stroke=\"#000\"/>"), false,
         "no drawable element"},
        {"not a number", svg("", "<path d=\"M0 0 L nan 1\" stroke=\"#000\"/>"), false,
         "no drawable element"},
        {"a transform that overflows",
         svg("", "<path d=\"M0 0 L1 1\" stroke=\"#000\" transform=\"scale(1e308)\"/>"), false,
         "no drawable element"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
             svg("", "<text>&x;</text><path d=\"M0 0 L1 1\" stroke=\"#000\"/>"),
         true, ""},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
             svg("", "<path d=\"M0 0 L1 1\" stroke=\"#000\"/><text>&c;</text>"),
         true, ""},
        {"damaged before anything drawable",
         svg("", "<!-- not closed <path d=\"M0 0 L1 1\" stroke=\"#000\"/>"), false,
         "the file is damaged at line 1"},
        {"a huge arc flag", svg("", "<path d=\"M0 0 A 1 1 0 7 1 2 2\" stroke=\"#000\"/>"), false,
         "no drawable element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r(c.text);
        EXPECT_EQ(r.ok, c.ok) << r.report.error;
        if (!c.ok) {
            EXPECT_NE(r.report.error.find(c.error), std::string::npos) << r.report.error;
        }
    }
    // Groups nested far deeper than any drawing: refused or read, never a crash.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    deep += "<path d=\"M0 0 L1 1\" stroke=\"#000\"/>";
    for (int i = 0; i < 5000; ++i) deep += "</g>";
    Read nested(svg("", deep));
    EXPECT_TRUE(nested.ok || !nested.report.error.empty());
}

// Damaged copies of a real drawing (bytes changed, cut, repeated): read or refused with a
// reason, never a crash (the sanitizer build runs this).
TEST(SvgReader, DamagedCopiesOfADrawing) {
    std::ifstream in(std::string(PLOTVANE_SOURCE_DIR) + "/tests/cad/svg/fixtures/shapes.svg");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string good = ss.str();
    ASSERT_GT(good.size(), 500u);
    std::mt19937 rng(7);
    const char kBytes[] = "<>/=\"' -.0123456789eEAaCcMmZzLlQqSsTtHhVv,;:#&x\0\xff";
    for (int i = 0; i < 400; ++i) {
        std::string t = good;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % t.size();
            switch (rng() % 4) {
                case 0:
                    t[at] = kBytes[rng() % (sizeof kBytes - 1)];
                    break;
                case 1:
                    t.erase(at, rng() % 16);
                    break;
                case 2:
                    t.insert(at, t.substr(rng() % t.size(), rng() % 64));
                    break;
                default:
                    t.resize(at + 1);
                    break;
            }
            if (t.empty()) t = "<";
        }
        Read r(t);
        EXPECT_TRUE(r.ok || !r.report.error.empty()) << i;
    }
}

TEST(SvgReader, SizeLimits) {
    // A path of 600,000 pieces in 1.2 MB passes the memory bound: it is cut and reported.
    std::string d = "M0 0";
    for (int i = 0; i < 300'000; ++i) d += "h1v1";
    Read cut(svg("", "<path stroke=\"#000\" d=\"" + d + "\"/>"));
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.skipped("elements beyond the size limit"), 1);
    ASSERT_EQ(cut.items(), 1u);
    EXPECT_GT(cut.item(0).pts.size(), 100'000u);
    EXPECT_LT(cut.item(0).pts.size(), 600'001u);

    // So many elements that their tree alone would pass it: refused before the tree is built.
    std::string many;
    for (int i = 0; i < 300'000; ++i) many += "<g/>";
    Read refused(svg("", many));
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.report.error.find("too many elements"), std::string::npos);
}

}  // namespace
