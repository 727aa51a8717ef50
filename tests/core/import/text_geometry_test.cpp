// The drawing text holds the whole geometry of an import: written and read back, every figure
// starts and ends where the imported drawing has it (within the text's two decimals), whatever
// the kind of file, the layers and the imports appended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "core/import/items.h"
#include "document/import.h"
#include "document/model.h"
#include "document/pvn.h"
#include "generate/basic.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::FakeUi;

// A figure as the text can show it: its kind and the numbers that fix it. Jumps are left out
// (the reader may add its own in front of a circle), unknown figures too (the text has none).
struct Shape {
    int type = 0;
    std::vector<double> v;
    bool afterCurve = false;  // follows a circle, arc or ellipse without a jump
};

std::vector<Shape> shapesOf(CDezavaduvuDoc& doc) {
    std::vector<Shape> out;
    if (!doc.groups) return out;
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    bool curve = false;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& f) {
            Shape s{f.type, {}, curve};
            curve = f.type != VECT_LINE && f.type != VECT_BEZIER;
            switch (f.type) {
                case VECT_LINE:
                case VECT_BEZIER: {
                    if (f.type == VECT_LINE && f.pathFlag == PATH_EMPTY) return;
                    const Point p = figureStart(f);
                    s.v = {p.x, p.y};
                    forEachMember(f.segs, [&](const Seg& seg) {
                        s.v.push_back(seg.endX);
                        s.v.push_back(seg.endY);
                    });
                    break;
                }
                case VECT_CIRC:
                    s.v = {f.cx, f.cy, f.r, double(f.clockwise)};
                    break;
                case VECT_ARC:
                    s.v = {f.cx, f.cy, f.r, f.a, f.b, double(f.clockwise)};
                    break;
                case VECT_ELLIPSE:
                    s.v = {f.cx, f.cy, f.a, f.b, f.rot, double(f.clockwise)};
                    break;
                case VECT_EARC:
                    s.v = {f.cx,
                           f.cy,
                           f.a,
                           f.b,
                           f.rot,
                           double(f.clockwise),
                           f.segs->startAngle,
                           f.segs->endAngle};
                    break;
                default:
                    return;
            }
            out.push_back(std::move(s));
        });
    });
    return out;
}

// Writes the drawing's text, reads it into a second document and compares every figure. A
// polyline's first point may lie up to the jump rule's 0.001 from the end before it, besides the
// rounding to two decimals; after a curve it is that curve's end as the reader works it out from
// the rounded centre, radii and angles (the reader's own jump test allows 0.05 there).
void expectTextKeepsGeometry(CDezavaduvuDoc& doc, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<Shape> want = shapesOf(doc);
    ASSERT_TRUE(writePvn(doc));
    const std::string text = doc.text;
    Workspace ws;
    ws.settings.chinese = false;
    CDezavaduvuDoc back(ws);
    FakeUi ui{ws};
    ASSERT_TRUE(readPvn(back, text, ui)) << (ui.messages.empty() ? "" : ui.messages[0].text);
    const std::vector<Shape> got = shapesOf(back);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].type, want[i].type) << "figure " << i;
        ASSERT_EQ(got[i].v.size(), want[i].v.size()) << "figure " << i;
        for (std::size_t k = 0; k < want[i].v.size(); ++k) {
            const double tol = k < 2 && want[i].afterCurve ? 0.05 : 0.0061;
            ASSERT_NEAR(got[i].v[k], want[i].v[k], tol) << "figure " << i << " value " << k;
        }
    }
}

ImportReader handOut(VectGroup* items) {
    return [items](const std::string&, double, cad::ImportReport&) { return items; };
}

// A random layer of library items of the kinds `kind` delivers: many start exactly at (0, 0)
// or where the item before ended, as drawings made from the origin do.
std::vector<Vect*> randomLayer(std::mt19937_64& rng, ImportKind kind) {
    std::uniform_int_distribution<int> count(1, 6), pick(0, 9), coord(-40, 40), pts(2, 5);
    auto c = [&] { return coord(rng) * 0.5; };
    std::vector<Vect*> items;
    double lx = 0, ly = 0;  // end of the item before
    const bool curves = kind == ImportKind::Ai && pick(rng) < 5;
    for (int n = count(rng); n > 0; --n) {
        const int k = pick(rng);
        double sx = c(), sy = c();
        if (k < 3) sx = sy = 0;  // from the origin
        if (k >= 3 && k < 5) {   // touching the one before
            sx = lx;
            sy = ly;
        }
        if (kind == ImportKind::Dxf && k >= 7) {
            const double r = 1 + coord(rng) % 5 * 0.5 + 2.5;
            Vect* v = k == 7   ? test::libCircle(c(), c(), r)
                      : k == 8 ? test::libArc(c(), c(), r, coord(rng) * 4.5, coord(rng) * 9)
                               : (pick(rng) < 5 ? test::libEllipse(c(), c(), r + 2, r, coord(rng))
                                                : test::libEarc(c(), c(), r + 2, r, 30, 10, 200));
            items.push_back(v);
            continue;
        }
        test::Pts p{{sx, sy}};
        const int m = curves ? 4 : pts(rng);
        for (int i = 1; i < m; ++i) p.push_back({c(), c()});
        lx = p.back().first;
        ly = p.back().second;
        items.push_back(test::libPath(p, curves ? VECT_BEZIER : VECT_LINE));
        if (kind == ImportKind::Dxf && pick(rng) < 3)
            items.back()->type = VECT_BEZIER;  // a DXF curve of any point count
    }
    return items;
}

VectGroup* randomItems(std::mt19937_64& rng, ImportKind kind) {
    std::uniform_int_distribution<int> layers(1, 3);
    VectGroup* first = nullptr;
    for (int n = layers(rng); n > 0; --n) {
        VectGroup* g = test::libGroups({randomLayer(rng, kind)});
        if (first) {
            Plotvane_ItemInsertBefore(first, g);
        } else {
            first = g;
        }
    }
    return first;
}

class TextGeometry : public ::testing::Test {
protected:
    void SetUp() override { ws.settings.chinese = false; }
    Workspace ws;
};

TEST_F(TextGeometry, RandomDrawingsOfEveryKindAndAppendedImports) {
    std::mt19937_64 rng(77);
    const ImportKind kinds[] = {ImportKind::Dxf, ImportKind::Plt, ImportKind::Ai};
    for (int round = 0; round < 150; ++round) {
        for (ImportKind kind : kinds) {
            ws = Workspace{};
            ws.settings.chinese = false;
            ws.settings.plotUnit = 1;
            CDezavaduvuDoc doc(ws);
            FakeUi ui{ws};
            const int imports = 1 + round % 3;  // later imports add to the drawing
            for (int i = 0; i < imports; ++i) {
                ASSERT_TRUE(importFile(doc, kind, "x", ui, handOut(randomItems(rng, kind))));
                expectTextKeepsGeometry(doc, "round " + std::to_string(round) + " kind " +
                                                 std::to_string(int(kind)) + " import " +
                                                 std::to_string(i));
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST_F(TextGeometry, EveryCorpusFile) {
    if (!std::filesystem::exists(PLOTVANE_CORPUS_DIR)) GTEST_SKIP() << "no sample drawings";
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(PLOTVANE_CORPUS_DIR)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        ImportKind kind;
        if (ext == ".dxf") {
            kind = ImportKind::Dxf;
        } else if (ext == ".plt") {
            kind = ImportKind::Plt;
        } else if (ext == ".ai") {
            kind = ImportKind::Ai;
        } else {
            continue;
        }
        ws = Workspace{};
        ws.settings.chinese = false;
        CDezavaduvuDoc doc(ws);
        FakeUi ui{ws};
        if (!importFile(doc, kind, e.path().string(), ui)) continue;  // nothing drawable
        ++files;
        expectTextKeepsGeometry(doc, e.path().filename().string());
    }
    EXPECT_GE(files, 15);
}

// Two lines from the origin: the first placed ends at (5, 5), and after centring nothing but a
// jump from (0, 0) says that it starts at (-2.5, -2.5). The program made from the drawing's text
// begins as the one made from the import.
TEST_F(TextGeometry, ProgramOfTheTextBeginsAsTheProgramOfTheImport) {
    CDezavaduvuDoc doc(ws);
    FakeUi ui{ws};
    ASSERT_TRUE(importFile(doc, ImportKind::Dxf, "x", ui,
                           handOut(test::libGroups({{test::libPath({{0, 0}, {1, 1}}),
                                                     test::libPath({{0, 0}, {5, 5}})}}))));
    const std::string fromImport = GenerateBasic(doc, pv::basicInputsInForce(ws), ui);
    EXPECT_NE(
        fromImport.find("\r\n MOVEABS (-2.50, -2.50)\r\nMOVE_OP (0, 1, 3)\r\n MOVE (5.00, 5.00)"),
        std::string::npos)
        << fromImport;
    const std::string text = ws.drawing.docText;
    CDezavaduvuDoc back(ws);
    ASSERT_TRUE(readPvn(back, text, ui));
    EXPECT_EQ(GenerateBasic(back, pv::basicInputsInForce(ws), ui), fromImport);
}

}  // namespace
}  // namespace pv
