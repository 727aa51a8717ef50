#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "document/pvn.h"
#include "support/fakes.h"

namespace pv {
namespace {

// Builders that link records as the program's builders do: append after the cursor, then move
// the cursor on; a finished ring's cursor goes back to its first member.
Seg* segRing(std::initializer_list<std::pair<double, double>> ends) {
    Seg* first = nullptr;
    Seg* last = nullptr;
    for (auto [x, y] : ends) {
        Seg* s = Plotvane_NewSeg();
        s->endX = x;
        s->endY = y;
        if (last)
            Plotvane_ItemInsertAfter(last, s);
        else
            first = s;
        last = s;
    }
    return first;
}

void addFigure(VectGroup* g, Vect* v) {
    if (!g->vects)
        g->vects = v;
    else
        Plotvane_ItemInsertBefore(g->vects, v);  // before the first = at the end of the ring
}

Vect* figure(std::int32_t type) {
    Vect* v = Plotvane_NewVect();
    v->type = type;
    return v;
}

class PvnWriter : public ::testing::Test {
protected:
    Workspace ws;
};

TEST_F(PvnWriter, WritesEveryFigureKindByteForByte) {
    Settings& s = ws.settings;
    s.baseText = "0,1";
    s.speedText = "100";
    s.accelText = "1000";
    s.decelText = "1000 ";
    CDezavaduvuDoc doc(ws);
    VectGroup* g = doc.groups;

    Vect* jump = figure(VECT_LINE);
    jump->pathFlag = PATH_EMPTY;
    jump->segs = segRing({{1.005, -0.001}, {7, 7}});  // a jump writes its first end only
    addFigure(g, jump);
    Vect* line = figure(VECT_LINE);
    line->pathFlag = PATH_CUT;
    line->segs = segRing({{2, 0}, {2, 2.5}});
    addFigure(g, line);
    Vect* circ = figure(VECT_CIRC);
    circ->cx = 1;
    circ->cy = 2;
    circ->r = 3;
    circ->clockwise = 1;
    addFigure(g, circ);
    Vect* bez = figure(VECT_BEZIER);
    bez->segs = segRing({{1, 1}, {2, 2}});
    addFigure(g, bez);
    Vect* unknown = figure(VECT_OTHER);
    addFigure(g, unknown);
    Vect* ell = figure(VECT_ELLIPSE);
    ell->cx = -1;
    ell->a = 4;
    ell->b = 2;
    ell->rot = 30;
    addFigure(g, ell);
    Vect* arc = figure(VECT_ARC);
    arc->r = 5;
    arc->a = 10;
    arc->b = 100;
    arc->clockwise = 1;
    addFigure(g, arc);
    Vect* earc = figure(VECT_EARC);
    earc->a = 6;
    earc->b = 3;
    earc->rot = 45;
    earc->segs = Plotvane_NewSeg();
    earc->segs->startAngle = 15;
    earc->segs->endAngle = 270;
    addFigure(g, earc);
    // A second group with no figure at all.
    VectGroup* empty = Plotvane_NewVectGroup();
    Plotvane_ItemInsertAfter(g, empty);
    doc.groups = empty;  // rests on the last group: the walk starts at the first

    writePvn(doc);
    const std::string expected =
        "[FILE]\r\n BASE 0,1\r\n SPEED 100\r\n ACCEL 1000\r\n DECEL 1000 "
        "\r\n[COVERAGE]\r\n NUM 0"
        "\r\n[LINE]\r\n Empty 1\r\n Final 1.00, -0.00"
        "\r\n[LINE]\r\n Final 2.00, 0.00\r\n Final 2.00, 2.50"
        "\r\n[CIRC]\r\n CENTER 1.00, 2.00\r\n RADIUS 3.00\r\n CLOCKWISE 1"
        "\r\n[BEZIER]\r\n POINT 1.00, 1.00\r\n POINT 2.00, 2.00"
        " \xe6\x9c\xaa\xe8\xaf\x86\xe5\x88\xab\xe5\x9b\xbe\xe5\xbd\xa2\r\n"
        "\r\n[ELLIPSE]\r\n CENTER -1.00, 0.00\r\n ARADIUS 4.00\r\n BRADIUS 2.00\r\n CLOCKWISE 0"
        "\r\n ROTATE 30.00"
        "\r\n[ARC]\r\n CENTER 0.00, 0.00\r\n RADIUS 5.00\r\n STARTANGLE 10.00\r\n ENDANGLE 100.00"
        "\r\n CLOCKWISE 1"
        "\r\n[EARC]\r\n CENTER 0.00, 0.00\r\n ARADIUS 6.00\r\n BRADIUS 3.00\r\n STARTANGLE 15.00"
        "\r\n ENDANGLE 270.00\r\n CLOCKWISE 0\r\n ROTATE 45.00"
        "\r\n[COVERAGE]\r\n NUM 1";
    EXPECT_EQ(doc.text, expected);
    EXPECT_EQ(ws.drawing.docText, expected);
    EXPECT_EQ(doc.groups, empty) << "the writer leaves the group cursor where it was";
    EXPECT_EQ(g->vects, jump);
}

TEST_F(PvnWriter, MotionBlockOnlyWhenAllFourTextsAreSet) {
    ws.settings.baseText = "0,1";
    ws.settings.speedText = "100";
    ws.settings.accelText = "1000";
    CDezavaduvuDoc doc(ws);
    writePvn(doc);
    EXPECT_EQ(doc.text, "[FILE]\r\n[COVERAGE]\r\n NUM 0");
}

TEST_F(PvnWriter, WalksGroupsFromTheOneAfterTheCursor) {
    CDezavaduvuDoc doc(ws);
    VectGroup* groups[3] = {doc.groups, Plotvane_NewVectGroup(), Plotvane_NewVectGroup()};
    Plotvane_ItemInsertAfter(groups[0], groups[1]);
    Plotvane_ItemInsertAfter(groups[1], groups[2]);
    for (int i = 0; i < 3; ++i) {
        Vect* c = figure(VECT_CIRC);
        c->r = i + 1;
        addFigure(groups[i], c);
    }
    // As after an import: the cursor rests on the group converted first.
    writePvn(doc);
    const std::string t = doc.text;
    EXPECT_LT(t.find("RADIUS 2.00"), t.find("RADIUS 3.00"));
    EXPECT_LT(t.find("RADIUS 3.00"), t.find("RADIUS 1.00"));
    EXPECT_EQ(doc.groups, groups[0]);
}

// A large drawing's text is made in pieces on two threads: it must be the same text, with every
// group header (empty groups too, also at the ends) where it belongs, and a number out of range
// anywhere, or an output that takes no more, must fail the whole text.
TEST_F(PvnWriter, LargeDrawingsComeOutWholeAndInOrder) {
    const std::vector<int> sizes = {0, 9000, 0, 1, 20000, 0, 0, 7, 30001, 0};
    CDezavaduvuDoc doc(ws);
    std::vector<VectGroup*> groups = {doc.groups};
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        groups.push_back(Plotvane_NewVectGroup());
        Plotvane_ItemInsertAfter(groups[i - 1], groups[i]);
    }
    std::string expected = "[FILE]";
    char line[96];
    int n = 0;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        expected += "\r\n[COVERAGE]\r\n NUM " + std::to_string(g);
        for (int i = 0; i < sizes[g]; ++i, ++n) {
            Vect* v = figure(n % 2 ? VECT_LINE : VECT_CIRC);
            if (v->type == VECT_LINE) {
                v->pathFlag = PATH_CUT;
                v->segs = segRing({{n, 1}, {-n, 0.5}});
                std::snprintf(line, sizeof line,
                              "\r\n[LINE]\r\n Final %d.00, 1.00\r\n Final %s%d.00, 0.50", n,
                              n ? "-" : "", n);
            } else {
                v->cx = n;
                v->r = 2;
                std::snprintf(line, sizeof line,
                              "\r\n[CIRC]\r\n CENTER %d.00, 0.00\r\n RADIUS 2.00\r\n CLOCKWISE 0",
                              n);
            }
            expected += line;
            addFigure(groups[g], v);
        }
    }
    doc.groups = groups.back();  // the walk starts at the one after the cursor
    std::string text;
    ASSERT_TRUE(writePvnText(doc, text));
    EXPECT_TRUE(text == expected);  // 4 MB: no dump of the difference

    std::size_t taken = 0;
    EXPECT_FALSE(writePvnPieces(doc, [&](std::string_view piece) {
        taken += piece.size();
        return taken < expected.size() / 2;
    }));

    Vect* last = groups[8]->vects->prev;  // far into the last piece
    last->cx = std::nan("");
    if (last->segs) last->segs->endX = std::nan("");
    text = "kept";
    EXPECT_FALSE(writePvnText(doc, text));
    EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace pv
