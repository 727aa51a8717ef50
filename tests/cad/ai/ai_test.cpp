/*
 * Tests cad::readAi on three kinds of input: PostScript-style AI bodies wrapped by ps(), small
 * PDFs built by pdf() and page() with exact cross-reference tables, and corpus files when they are
 * present. read() flattens the returned circular chains of groups, items and segments into
 * vectors. While doing so it checks that segments join end to start and that each item's stored
 * box matches its points. It also checks that cubic items hold 3n+1 points and that every group
 * number is 0, then frees the chain. The tests compare the flattened groups, or a null result with
 * its error text and its skipped counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/import.h"

namespace {

struct P {
    double x, y;
};
// Holds n+1 points for n segments, because each segment adds only its end.
struct Item {
    int type = 0;
    std::vector<P> points;  // first Seg's start, then every Seg's end
};
using Group = std::vector<Item>;

// null stays true when the reader returns no chain; the report is filled in either way.
struct Result {
    std::vector<Group> groups;
    cad::ImportReport report;
    bool null = true;

    // Gives the count of the first entry of that kind, or 0 when the reader reported none.
    int skipped(const std::string& kind) const {
        for (const auto& s : report.skipped)
            if (s.kind == kind) return s.count;
        return 0;
    }
};

Result read(std::string_view bytes) {
    Result r;
    VectGroup* first = cad::readAi(bytes, cad::ReadOptions{}, r.report);
    r.null = first == nullptr;
    if (!first) return r;
    const VectGroup* g = first;
    // Groups, items and segments are circular lists, each walked until it returns to its first
    // element. This assumes every group has an item and every item a segment.
    do {
        EXPECT_EQ(g->number, 0);
        Group group;
        const Vect* v = g->vects;
        do {
            Item item;
            item.type = v->type;
            const Seg* s = v->segs;
            item.points.push_back({s->startX, s->startY});
            double minX = s->startX, maxX = s->startX, minY = s->startY, maxY = s->startY;
            do {
                // Each segment must start where the previous one ended; the first segment's start
                // was pushed just above.
                EXPECT_DOUBLE_EQ(s->startX, item.points.back().x);
                EXPECT_DOUBLE_EQ(s->startY, item.points.back().y);
                item.points.push_back({s->endX, s->endY});
                minX = std::min(minX, s->endX);
                maxX = std::max(maxX, s->endX);
                minY = std::min(minY, s->endY);
                maxY = std::max(maxY, s->endY);
                s = s->next;
            } while (s != v->segs);
            // a and b must be the smallest x and y over all points, cx and cy the largest, with
            // the first start point included.
            EXPECT_DOUBLE_EQ(v->a, minX);
            EXPECT_DOUBLE_EQ(v->b, minY);
            EXPECT_DOUBLE_EQ(v->cx, maxX);
            EXPECT_DOUBLE_EQ(v->cy, maxY);
            if (item.type == VECT_BEZIER) {
                // A cubic adds three points per curve after the start: four curves give 13 points,
                // and (13 - 1) % 3 is 0.
                EXPECT_EQ((item.points.size() - 1) % 3, 0u);
            }
            group.push_back(item);
            v = v->next;
        } while (v != g->vects);
        r.groups.push_back(group);
        g = g->next;
    } while (g != first);
    // Everything needed has been copied into r, so the chain can be freed here.
    Plotvane_DeleteChain(first);
    return r;
}

void expectItem(const Item& item, int type, const std::vector<P>& points) {
    EXPECT_EQ(item.type, type);
    // ASSERT_EQ returns from this helper on a size mismatch, so the indexing below never goes past
    // either vector.
    ASSERT_EQ(item.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The tolerance allows for derived values such as the 14/3 and 7/3 thirds.
        EXPECT_NEAR(item.points[i].x, points[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(item.points[i].y, points[i].y, 1e-9) << "point " << i;
    }
}

// The trailer carries a painted path. Since every case expects only its own items, this also
// checks that nothing after %%Trailer is read.
std::string ps(const std::string& body) {
    return "%!PS-Adobe-3.0\n%%BeginProlog\n/m {moveto} def\n%%EndProlog\n%%BeginSetup\n"
           "%%EndSetup\n" +
           body + "\n%%Trailer\n0 0 m 99 99 l S\n%%EOF\n";
}

TEST(AiPostScript, PathAndPaintingOperators) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<Item> items;
    };
    // In "line in a curve group" the line from (0,0) to (9,0) becomes a cubic with control points
    // at its thirds, (3,0) and (6,0). "v" repeats the start as the first control point, and "y"
    // repeats the end as the second.
    const Case cases[] = {
        {"lines", "0 0 m 10 0 l 10 10 L S", {{VECT_LINE, {{0, 0}, {10, 0}, {10, 10}}}}},
        {"close by painting", "0 0 m 10 0 l 10 10 l s",
         {{VECT_LINE, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}},
        {"h closes, F fills", "0 0 m 10 0 l 10 10 l h F",
         {{VECT_LINE, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}},
        {"already closed", "0 0 m 10 0 l 0 0 l b", {{VECT_LINE, {{0, 0}, {10, 0}, {0, 0}}}}},
        {"c", "0 0 m 1 2 3 4 5 6 c S", {{VECT_BEZIER, {{0, 0}, {1, 2}, {3, 4}, {5, 6}}}}},
        {"v", "0 0 m 3 4 5 6 v S", {{VECT_BEZIER, {{0, 0}, {0, 0}, {3, 4}, {5, 6}}}}},
        {"y", "0 0 m 1 2 5 6 Y B", {{VECT_BEZIER, {{0, 0}, {1, 2}, {5, 6}, {5, 6}}}}},
        // A group with a curve delivers every item as cubics; lines get 1/3 and 2/3 points.
        {"line in a curve group", "0 0 m 1 2 3 4 5 6 C S 0 0 m 9 0 l F",
         {{VECT_BEZIER, {{0, 0}, {1, 2}, {3, 4}, {5, 6}}},
          {VECT_BEZIER, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}}}},
        {"zero-length line dropped", "0 0 m 0 0 l 6 0 l 6 0 l S",
         {{VECT_LINE, {{0, 0}, {6, 0}}}}},
        {"two subpaths", "0 0 m 1 0 l 5 5 m 6 5 l S",
         {{VECT_LINE, {{0, 0}, {1, 0}}}, {VECT_LINE, {{5, 5}, {6, 5}}}}},
        {"compound painted at its end", "*u 0 0 m 1 0 l N 5 5 m 6 5 l 6 6 l f *U",
         {{VECT_LINE, {{0, 0}, {1, 0}}}, {VECT_LINE, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}}},
        {"procedures are not drawing", "/x { 0 0 m 9 9 l S } def 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"text object skipped", "0 To 1 0 0 1 0 0 Tp 0 0 m 7 7 l S TP (abc) Tx TO 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"strings and arrays as operands", "(a) (b\\)c) [1 2] <414243> pop 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"placed document with its own trailer",
         "%%BeginDocument: x.eps\n%!PS\n0 0 m 9 9 l S\n%%Trailer\n%%EndDocument\n1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"raster data skipped",
         "%AI5_BeginRaster\n0 0 m 9 9 l S\n%AI5_EndRaster\n%%BeginData: 1 Hex Lines\n0 0 m 8 8 l "
         "S\n1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name, since all the cases share one test.
        SCOPED_TRACE(c.name);
        Result r = read(ps(c.body));
        ASSERT_EQ(r.groups.size(), 1u);
        ASSERT_EQ(r.groups[0].size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i)
            expectItem(r.groups[0][i], c.items[i].type, c.items[i].points);
    }
}

TEST(AiPostScript, LayersBecomeGroups) {
    Result r = read(ps("0 0 m 1 0 l S\n"
                       "%AI5_BeginLayer\n1 1 1 1 0 0 -1 0 0 0 Lb\n(One) Ln\n0 0 m 2 0 l S\nLB\n"
                       "%AI5_EndLayer--\n"
                       "%AI5_BeginLayer\n(Empty) Ln\nLB\n%AI5_EndLayer--\n"
                       "%AI5_BeginLayer\n(Two) Ln\n0 0 m 1 2 3 4 5 6 c S\n%AI5_EndLayer--\n"
                       "%AI5_BeginLayer\n(One) Ln\n0 0 m 3 0 l S\n%AI5_EndLayer--\n"));
    // The "Empty" layer yields no group, and both "One" blocks merge into one group in order of
    // first appearance.
    ASSERT_EQ(r.groups.size(), 3u);  // outside any layer, One (both blocks), Two
    EXPECT_EQ(r.groups[0].size(), 1u);
    ASSERT_EQ(r.groups[1].size(), 2u);
    // The second item of "One" comes from the fourth layer block, whose line ends at x = 3.
    EXPECT_EQ(r.groups[1][1].points.back().x, 3);
    EXPECT_EQ(r.groups[2][0].type, VECT_BEZIER);
    EXPECT_EQ(r.groups[1][0].type, VECT_LINE);
}

TEST(AiPostScript, WhatIsNotDrawingIsReported) {
    // N and n each leave one path unpainted, which makes 2; the To ... TO block counts once as
    // text.
    Result r = read(ps("0 0 m 1 0 l N 0 0 m 9 9 l n 0 To TO 0 0 m 1 1 l S"));
    EXPECT_EQ(r.skipped("unpainted path"), 2);
    EXPECT_EQ(r.skipped("text"), 1);
    // Body limits: the prolog and the trailer draw nothing, and without %%EndSetup the body
    // starts after the prolog.
    r = read("%!PS-Adobe-2.0\n%%EndProlog\n1 1 m 2 2 l S\n%%Trailer\n3 3 m 4 4 l S\n");
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].size(), 1u);
    // The inputs are: empty, a body with nothing in it, bytes that are not PostScript, a body with
    // only an unpainted path, and malformed operands with an unterminated string. Each must give
    // no chain and a non-empty error.
    for (const char* bytes : {"", "%!PS-Adobe-3.0\n%%EndSetup\n%%Trailer\n", "\x01\x02garbage",
                              "%!PS\n0 0 m 1 1 l N\n", "%!PS\n0 m 1 1 l 2 S (unterminated"}) {
        Result e = read(bytes);
        EXPECT_TRUE(e.null) << bytes;
        EXPECT_FALSE(e.report.error.empty()) << bytes;
    }
}

// A small PDF with correct cross-references: objects 1.. are given without "obj" lines.
std::string pdf(const std::vector<std::string>& objects) {
    // Each offset is taken just before "N 0 obj", which is where its xref entry must point.
    std::string out = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    // Entry 0 is the free-list head with generation 65535; the count includes it.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        // Each entry is a 10-digit offset, a 5-digit generation and "n", as fixed-width fields.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    // /Size counts object 0 too, so four objects give /Size 5. startxref holds the offset of the
    // "xref" keyword.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string stream(const std::string& dict, const std::string& data) {
    // /Length is the byte count of the data alone; the newline before "endstream" is not part of
    // it.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Catalog, pages, one page whose resources and content are given; further objects from 5 on.
std::string page(const std::string& resources, const std::string& content,
                 const std::vector<std::string>& more = {}) {
    // The objects stay in this order so that the references 2 0 R, 3 0 R and 4 0 R hold; extra
    // objects get numbers from 5 on.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources " + resources +
            " /Contents 4 0 R >>",
        stream("", content),
    };
    objs.insert(objs.end(), more.begin(), more.end());
    return pdf(objs);
}

TEST(AiPdf, PathsInPageSpace) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<Item> items;
    };
    // In "cm and q/Q", scale 2 and offset 10 take (5,0) to (20,10), and Q restores the plain
    // state. In "c v y and closing", h adds the line from (7,0) back to (0,0) as a cubic with
    // thirds at 14/3 and 7/3. In the overflow case, 1e10 times 1e300 overflows a double, so that
    // path is dropped.
    const Case cases[] = {
        {"m l S", "10 20 m 30 20 l S", {{VECT_LINE, {{10, 20}, {30, 20}}}}},
        {"re", "1 2 3 4 re f", {{VECT_LINE, {{1, 2}, {4, 2}, {4, 6}, {1, 6}, {1, 2}}}}},
        {"cm and q/Q", "q 2 0 0 2 10 10 cm 0 0 m 5 0 l S Q 0 0 m 1 0 l S",
         {{VECT_LINE, {{10, 10}, {20, 10}}}, {VECT_LINE, {{0, 0}, {1, 0}}}}},
        {"c v y and closing", "0 0 m 1 1 2 1 3 0 c 4 1 5 0 v 6 1 7 0 y h b",
         {{VECT_BEZIER, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 0},
                         {7, 0}, {14 / 3.0, 0}, {7 / 3.0, 0}, {0, 0}}}}},
        {"clip and unpainted paths are not drawing", "0 0 600 600 re W n 0 0 m 5 5 l n 1 1 m 2 2 l s",
         {{VECT_LINE, {{1, 1}, {2, 2}, {1, 1}}}}},
        {"inline image data skipped",
         "BI /W 4 /H 1 /BPC 8 /CS /G ID\n0 0 m 9 9 l S\nEI 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"text skipped", "BT /F1 12 Tf (0 0 m 9 9 l S) Tj ET 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
        {"overflowing points passed over",
         "q 1e300 0 0 1e300 0 0 cm 1e10 0 m 2e10 0 l S Q 1 1 m 2 2 l S",
         {{VECT_LINE, {{1, 1}, {2, 2}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = read(page("<< >>", c.content));
        ASSERT_EQ(r.groups.size(), 1u) << r.report.error;
        ASSERT_EQ(r.groups[0].size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i)
            expectItem(r.groups[0][i], c.items[i].type, c.items[i].points);
    }
}

TEST(AiPdf, OptionalContentLayersBecomeGroups) {
    // MC0 and MC2 name the same group object; MC1 a second one. Content outside any layer gets
    // its own group, in order of first use.
    Result r = read(page("<< /Properties << /MC0 5 0 R /MC1 6 0 R /MC2 5 0 R >> >>",
                         "/OC /MC0 BDC 0 0 m 1 0 l S EMC "
                         "/OC /MC1 BDC /Span << /ActualText (x) >> BDC 0 0 m 2 0 l S EMC EMC "
                         "0 0 m 3 0 l S "
                         "/OC /MC2 BDC 0 0 m 1 1 2 2 4 0 c S EMC",
                         {"<< /Type /OCG /Name (Layer 1) >>", "<< /Type /OCG /Name (Layer 2) >>"}));
    // Group 0 comes from MC0 and MC2, which share object 5, group 1 from MC1 with its nested Span,
    // and group 2 from the content outside any layer.
    ASSERT_EQ(r.groups.size(), 3u);
    ASSERT_EQ(r.groups[0].size(), 2u);
    EXPECT_EQ(r.groups[0][0].type, VECT_BEZIER);  // the group holds a curve
    EXPECT_EQ(r.groups[1][0].points.back().x, 2);
    EXPECT_EQ(r.groups[2][0].points.back().x, 3);
}

TEST(AiPdf, FormXObjects) {
    // Fm0 is drawn through its /Matrix inside a scaled state; Fm1 (inside Fm0) draws itself, which
    // must stop; Img is an image.
    const std::string fm0 = stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 5 0] "
        "/Resources << /XObject << /Fm1 6 0 R >> >>",
        "0 0 m 10 0 l S /Fm1 Do");
    const std::string fm1 = stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /OC 8 0 R "
        "/Resources << /XObject << /Fm1 6 0 R >> >>",
        "0 0 m 0 10 l S /Fm1 Do");
    const std::string img = stream("/Type /XObject /Subtype /Image /Width 1 /Height 1", "x");
    Result r = read(page("<< /XObject << /Fm0 5 0 R /Img 7 0 R >> >>",
                         "q 2 0 0 2 0 0 cm /Fm0 Do Q /Img Do /Missing Do 1 1 m 2 2 l S",
                         {fm0, fm1, img, "<< /Type /OCG /Name (Inner) >>"}));
    // Fm0's line is translated by its /Matrix and then scaled by 2: (0,0) goes to (5,0) and then
    // (10,0), and (10,0) goes to (30,0). Fm1 has its own /OC, so it opens the second group. Its
    // line (0,10) goes to (5,10) and then (10,20). /Missing Do draws nothing.
    ASSERT_EQ(r.groups.size(), 2u);
    ASSERT_EQ(r.groups[0].size(), 2u);
    expectItem(r.groups[0][0], VECT_LINE, {{10, 0}, {30, 0}});
    expectItem(r.groups[0][1], VECT_LINE, {{1, 1}, {2, 2}});
    expectItem(r.groups[1][0], VECT_LINE, {{10, 0}, {10, 20}});  // the form's own layer
    EXPECT_EQ(r.skipped("image"), 1);
    // Fm1 calling itself inside its own content is the one form that is reported.
    EXPECT_EQ(r.skipped("form nested too deeply or in itself"), 1);

    // A chain of forms deeper than the limit ends without harm.
    std::vector<std::string> chain;
    // Form i is object i + 5 and calls object i + 6. The last form calls object 45, which does not
    // exist.
    for (int i = 0; i < 40; ++i)
        chain.push_back(stream("/Subtype /Form /Resources << /XObject << /F " +
                                   std::to_string(i + 6) + " 0 R >> >>",
                               "0 0 m 1 0 l S /F Do"));
    r = read(page("<< /XObject << /F 5 0 R >> >>", "/F Do", chain));
    ASSERT_EQ(r.groups.size(), 1u);
    // Sixteen items means that only the first sixteen forms of the chain are drawn.
    EXPECT_EQ(r.groups[0].size(), 16u);
}

TEST(AiPdf, DamagedFilesGiveAnErrorNotAnException) {
    const std::string good = page("<< >>", "0 0 m 1 0 l S");
    // The inputs are: a header alone, garbage after the header, a file cut in half, a page with
    // only an unpainted path, and a document with no pages.
    for (const std::string& bytes :
         {std::string("%PDF-1.4\n"), std::string("%PDF-1.4\ngarbage\x01\x02"),
          good.substr(0, good.size() / 2), page("<< >>", "0 0 m 1 0 l n"),
          pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})}) {
        Result r = read(bytes);
        EXPECT_TRUE(r.null);
        EXPECT_FALSE(r.report.error.empty());
    }
    // Content whose filter cannot be undone is not read as if it were plain content.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        stream("/Filter /JBIG2Decode", "0 0 m 10 10 l S")};
    // The page's stream uses JBIG2Decode. It must be counted as skipped rather than parsed as
    // plain drawing operators, so the file yields nothing.
    Result r = read(pdf(objs));
    EXPECT_TRUE(r.null);
    EXPECT_EQ(r.skipped("content in an unsupported encoding"), 1);
}

std::string corpus(const std::string& name) {
    // A missing file leaves the stream empty, and CorpusFiles takes an empty string to mean the
    // corpus is absent.
    std::ifstream f(std::string(PLOTVANE_CORPUS_DIR) + "/ai/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(AiReader, CorpusFiles) {
    std::string probe = corpus("probe.ai");
    if (probe.empty()) GTEST_SKIP() << "corpus not available";
    // One painted rectangle on layer 1; the second layer is empty.
    Result r = read(probe);
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].size(), 1u);
    expectItem(r.groups[0][0], VECT_LINE,
               {{48.0456, 528.924}, {446.331, 528.924}, {446.331, 284.643}, {48.0456, 284.643},
                {48.0456, 528.924}});

    // Rectangle, a two-cubic curve, a circle of four cubics (its trailing zero-length line
    // dropped) and an open polyline: one group with curves, so every item is cubic.
    r = read(corpus("ps2ai_shapes.ai"));
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].size(), 4u);
    // The rectangle's 4 lines become 4 cubics, 12 segments. The curve is 2 cubics, 6 segments. The
    // circle is 4 cubics, 12 segments. The polyline becomes 2 cubics, 6 segments.
    const std::size_t segs[] = {12, 6, 12, 6};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.groups[0][i].type, VECT_BEZIER);
        EXPECT_EQ(r.groups[0][i].points.size() - 1, segs[i]) << "item " << i;
    }
    expectItem(r.groups[0][1], VECT_BEZIER,
               {{200, 50}, {230, 120}, {280, -10}, {320, 60}, {340, 100}, {360, 80}, {380, 120}});
    const std::vector<P>& circle = r.groups[0][2].points;
    // Every third point is an on-curve point, and each must lie at radius 40 from (100,200).
    for (std::size_t i = 0; i < circle.size(); i += 3)
        EXPECT_NEAR(std::hypot(circle[i].x - 100, circle[i].y - 200), 40, 1e-9);

    // The PDF-based sample is cut off after 41 KB and its binary bytes were replaced by
    // U+FFFD: the page's content stream cannot be decoded, so nothing can be read from it.
    r = read(corpus("fixture.ai"));
    EXPECT_TRUE(r.null);
    EXPECT_FALSE(r.report.error.empty());
}

}  // namespace
