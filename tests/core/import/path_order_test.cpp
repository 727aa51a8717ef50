// The user's path order of a layer: the dialog model's lists and moves, applying an order to the
// drawing (figures, jumps, the pvn text), the refusals, and the command around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "core/import/items.h"
#include "document/import.h"
#include "document/model.h"
#include "document/order_dialog.h"
#include "document/pvn.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::FakeUi;
using test::libCircle;
using test::libGroups;
using test::libPath;

bool isJump(const Vect& v) {
    return v.type == VECT_LINE && v.pathFlag == PATH_EMPTY;
}

std::vector<int> numbersOf(const VectGroup* g) {
    std::vector<int> out;
    forEachMember(g->vects, [&](const Vect& v) {
        if (!isJump(v)) out.push_back(v.segs->number);
    });
    return out;
}

// Every figure the text carries, in walk order: kind, start, end and every point of a path.
std::vector<std::vector<double>> shapes(CDezavaduvuDoc& doc) {
    std::vector<std::vector<double>> out;
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& v) {
            if (isJump(v)) return;
            const Point s = figureStart(v), e = figureEnd(v);
            std::vector<double> d{double(v.type), s.x, s.y, e.x, e.y};
            if (v.type == VECT_LINE)
                forEachMember(v.segs, [&](const Seg& seg) {
                    d.push_back(seg.endX);
                    d.push_back(seg.endY);
                });
            out.push_back(d);
        });
    });
    return out;
}

// Written and read back, the drawing has every figure where it was.
void expectTextKeepsGeometry(CDezavaduvuDoc& doc) {
    const auto want = shapes(doc);
    ASSERT_TRUE(writePvn(doc));
    Workspace ws;
    CDezavaduvuDoc back(ws);
    FakeUi ui{ws};
    ASSERT_TRUE(readPvn(back, doc.text, ui));
    const auto got = shapes(back);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "figure " << i;
        for (std::size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 0.0061) << "figure " << i << " value " << k;
    }
}

ImportReader handOut(VectGroup* items) {
    return [items](const std::string&, double, cad::ImportReport&) { return items; };
}

class PathOrder : public ::testing::Test {
protected:
    void SetUp() override { prepare(ws); }
    static void prepare(Workspace& w) {
        w.settings.chinese = false;
        w.settings.plotUnit = 1;
    }

    // One DXF layer of five short lines far apart on a row: numbered 1..5 left to right.
    void importRow(CDezavaduvuDoc& doc) {
        std::vector<Vect*> items;
        for (int i = 0; i < 5; ++i)
            items.push_back(libPath({{300.0 - 50 * i, 0}, {310.0 - 50 * i, 5}}));
        ASSERT_TRUE(importFile(doc, ImportKind::Dxf, "x", ui, handOut(libGroups({items}))));
        ASSERT_EQ(numbersOf(doc.groups), (std::vector<int>{1, 2, 3, 4, 5}));
    }

    Workspace ws;
    FakeUi ui{ws};
};

TEST_F(PathOrder, ListOperationsBuildTheOrderText) {
    CDezavaduvuDoc doc(ws);
    importRow(doc);
    struct Case {
        const char* what;
        std::function<void(COrder&)> act;
        std::vector<int> after;
        const char* text;
    };
    const Case cases[] = {
        {"double-click 3", [](COrder& o) { o.doubleClickBefore(2); }, {3}, "3 ,1 ,2 ,4 ,5 ,"},
        {">> then reverse",
         [](COrder& o) {
             o.allToAfter();
             o.reverse();
         },
         {5, 4, 3, 2, 1},
         "5 ,4 ,3 ,2 ,1 ,"},
        {"up with the first selected changes nothing",
         [](COrder& o) {
             o.allToAfter();
             o.selectAfter(0);
             o.moveUp();
             o.moveTop();
         },
         {1, 2, 3, 4, 5},
         "1 ,2 ,3 ,4 ,5 ,"},
        {"down and bottom at the end change nothing",
         [](COrder& o) {
             o.allToAfter();
             o.selectAfter(4);
             o.moveDown();
             o.moveBottom();
         },
         {1, 2, 3, 4, 5},
         "1 ,2 ,3 ,4 ,5 ,"},
        {"moves keep the moved entry selected",
         [](COrder& o) {
             o.allToAfter();
             o.selectAfter(1);
             o.moveDown();
             o.moveDown();
             o.moveTop();
             o.selectAfter(4);
             o.moveUp();
         },
         {2, 1, 3, 5, 4},
         "2 ,1 ,3 ,5 ,4 ,"},
        {"moves without a selection do nothing",
         [](COrder& o) {
             o.doubleClickBefore(4);
             o.doubleClickBefore(0);
             o.moveUp();
             o.moveBottom();
         },
         {5, 1},
         "5 ,1 ,2 ,3 ,4 ,"},
        {"reset",
         [](COrder& o) {
             o.allToAfter();
             o.reset();
         },
         {},
         "1 ,2 ,3 ,4 ,5 ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COrder o(doc);
        EXPECT_EQ(o.groupNumber, 1);
        EXPECT_EQ(o.itemCount, 5);
        EXPECT_EQ(o.before, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(o.orderText.empty());
        c.act(o);
        EXPECT_EQ(o.after, c.after);
        EXPECT_EQ(o.orderText, c.text);
    }
    EXPECT_EQ(COrder::entryText(12), "12 ");
}

TEST_F(PathOrder, ApplyingPlacesTheFiguresInTheNewOrderWithTheirJumps) {
    CDezavaduvuDoc doc(ws);
    importRow(doc);
    const auto before = shapes(doc);
    const std::string oldText = ws.drawing.docText;

    COrder o(doc);
    o.doubleClickBefore(2);
    ASSERT_TRUE(ApplyOrder(doc, o.orderText, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(numbersOf(doc.groups), (std::vector<int>{3, 1, 2, 4, 5}));
    // The same figures, moved; each one far from the last has its jump, the first one too.
    const auto after = shapes(doc);
    ASSERT_EQ(after.size(), 5u);
    for (auto [i, j] : {std::pair{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4}})
        EXPECT_EQ(after[i], before[j]);
    EXPECT_EQ(Plotvane_ItemGetListNum(doc.groups->vects), 10);
    EXPECT_NE(ws.drawing.docText, oldText);
    EXPECT_EQ(ws.drawing.docText, doc.text);
    expectTextKeepsGeometry(doc);

    // The import's ring holds the new order too, so a later import keeps it.
    EXPECT_EQ(numbersOf(doc.importGroups), (std::vector<int>{3, 1, 2, 4, 5}));
    ASSERT_TRUE(importFile(doc, ImportKind::Dxf, "y", ui,
                           handOut(libGroups({{libPath({{0, 400}, {5, 400}})}}))));
    VectGroup* first = doc.groups->next;
    EXPECT_EQ(numbersOf(first), (std::vector<int>{3, 1, 2, 4, 5}));
}

TEST_F(PathOrder, ReversingAndTouchingFiguresGetJumpsOnlyWhereNeeded) {
    CDezavaduvuDoc doc(ws);
    // A chain of three touching lines: imported without jumps between them.
    ASSERT_TRUE(
        importFile(doc, ImportKind::Dxf, "x", ui,
                   handOut(libGroups({{libPath({{100, 0}, {110, 0}}), libPath({{110, 0}, {120, 0}}),
                                       libPath({{120, 0}, {130, 0}})}}))));
    const std::vector<int> chain = numbersOf(doc.groups);
    ASSERT_EQ(chain.size(), 3u);
    auto jumps = [&] { return Plotvane_ItemGetListNum(doc.groups->vects) - 3; };
    EXPECT_EQ(jumps(), 1);

    COrder o(doc);
    o.allToAfter();
    o.reverse();
    ASSERT_TRUE(ApplyOrder(doc, o.orderText, ui));
    EXPECT_EQ(numbersOf(doc.groups), (std::vector<int>{chain[2], chain[1], chain[0]}));
    EXPECT_EQ(jumps(), 3);  // reversed, no figure starts where the one before ends
    expectTextKeepsGeometry(doc);

    COrder again(doc);
    again.allToAfter();  // ascending: the chain as it was
    ASSERT_TRUE(ApplyOrder(doc, again.orderText, ui));
    EXPECT_EQ(numbersOf(doc.groups), chain);
    EXPECT_EQ(jumps(), 1);
    expectTextKeepsGeometry(doc);
}

// Layer B's first figure starts where layer A ends, so it was imported without a jump (and, as
// the import numbers figures, as number 0). Reordering A moves A's end: B's figure must still
// start where it did after saving and reading back.
TEST_F(PathOrder, TheNextLayerKeepsItsStartAndEveryFigureIsListed) {
    CDezavaduvuDoc doc(ws);
    ASSERT_TRUE(importFile(
        doc, ImportKind::Dxf, "x", ui,
        handOut(libGroups({{libPath({{0, 50}, {10, 50}}), libPath({{30, 50}, {40, 50}})},
                           {libPath({{10, 50}, {10, 80}}), libPath({{100, 100}, {110, 100}})}}))));
    // The cursor rests on layer B; walks begin with A.
    COrder b(doc);
    EXPECT_EQ(b.before, (std::vector<int>{0, 1}));
    b.nextLayer();
    EXPECT_EQ(b.before, (std::vector<int>{1, 2}));
    b.allToAfter();
    b.reverse();
    const auto before = shapes(doc);
    ASSERT_TRUE(ApplyOrder(doc, b.orderText, ui));
    expectTextKeepsGeometry(doc);
    // Every figure is still there, each once.
    auto sorted = [](std::vector<std::vector<double>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(shapes(doc)), sorted(before));

    // B itself, with its unnumbered first figure, can be ordered too.
    COrder o(doc);
    o.previousLayer();
    ASSERT_EQ(o.before, (std::vector<int>{0, 1}));
    o.doubleClickBefore(1);
    ASSERT_TRUE(ApplyOrder(doc, o.orderText, ui));
    EXPECT_EQ(numbersOf(doc.groups), (std::vector<int>{1, 0}));
    expectTextKeepsGeometry(doc);
}

// A layer of many figures reversed as a whole: every figure placed once, in the new order.
TEST_F(PathOrder, ALargeLayerIsReorderedWhole) {
    CDezavaduvuDoc doc(ws);
    std::vector<Vect*> items;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
        items.push_back(libPath({{x, y}, {x + 3, y + 1}}));
    }
    ASSERT_TRUE(importFile(doc, ImportKind::Dxf, "x", ui, handOut(libGroups({items}))));
    COrder o(doc);
    ASSERT_EQ(o.itemCount, n);
    o.allToAfter();
    o.reverse();
    ASSERT_TRUE(ApplyOrder(doc, o.orderText, ui));
    const std::vector<int> got = numbersOf(doc.groups);
    ASSERT_EQ(got.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(got[std::size_t(i)], n - i);
}

TEST_F(PathOrder, AnOrderThatDoesNotPlaceEveryFigureOnceChangesNothing) {
    CDezavaduvuDoc doc(ws);
    importRow(doc);
    const std::string text = ws.drawing.docText;
    const char* bad[] = {"",
                         "1 ,2 ,3 ,4 ,",
                         "1 ,2 ,3 ,4 ,5 ,6 ,",
                         "1 ,2 ,3 ,3 ,5 ,",
                         "1 ,2 ,x ,4 ,5 ,",
                         "1 ,2 ,3 ,4 ,9 ,",
                         "1 ,,2 ,3 ,4 ,5 ,"};
    for (const char* order : bad) {
        SCOPED_TRACE(order);
        FakeUi failing{ws};
        EXPECT_FALSE(ApplyOrder(doc, order, failing));
        ASSERT_EQ(failing.messages.size(), 1u);
        EXPECT_EQ(failing.messages[0].text, "The custom path fails");
        EXPECT_EQ(ws.drawing.docText, text);
        EXPECT_EQ(numbersOf(doc.groups), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(Plotvane_ItemGetListNum(doc.importGroups), 1);
        EXPECT_EQ(numbersOf(doc.importGroups), (std::vector<int>{1, 2, 3, 4, 5}));
    }
    // A layer numbered 0 (PLT, AI, pvn) cannot be ordered: empty lists, and a refusal.
    ws.settings.chinese = true;
    CDezavaduvuDoc plt(ws);
    ASSERT_TRUE(
        importFile(plt, ImportKind::Plt, "x", ui,
                   handOut(libGroups({{libPath({{0, 0}, {5, 5}}), libPath({{9, 9}, {5, 0}})}}))));
    COrder o(plt);
    EXPECT_TRUE(o.before.empty());
    EXPECT_EQ(o.itemCount, 0);
    o.allToAfter();
    EXPECT_TRUE(o.orderText.empty());
    FakeUi failing{ws};
    EXPECT_FALSE(ApplyOrder(plt, "1 ,", failing));
    ASSERT_EQ(failing.messages.size(), 1u);
    EXPECT_EQ(failing.messages[0].text, "自定义轨迹失败");
}

TEST_F(PathOrder, SwitchingTheLayerDropsTheOrderBuiltForThePreviousOne) {
    CDezavaduvuDoc doc(ws);
    ASSERT_TRUE(
        importFile(doc, ImportKind::Dxf, "x", ui,
                   handOut(libGroups({{libPath({{0, 0}, {1, 1}}), libPath({{5, 5}, {9, 9}})},
                                      {libCircle(50, 50, 3)}}))));
    COrder o(doc);
    VectGroup* start = doc.groups;
    o.selectBefore(0);
    ASSERT_TRUE(o.highlighted());
    int changes = 0;
    o.viewChanged = [&] { ++changes; };
    o.allToAfter();
    EXPECT_FALSE(o.orderText.empty());
    o.nextLayer();
    EXPECT_NE(doc.groups, start);  // for good, as the dialog's layer buttons do
    EXPECT_TRUE(o.orderText.empty());
    EXPECT_TRUE(o.after.empty());
    EXPECT_FALSE(o.highlighted());
    EXPECT_EQ(changes, 1);
}

// ---- The command ----

// The application holds its own program state and has the Ui speak with it.
class PathOrderCommand : public PathOrder {
protected:
    void SetUp() override { prepare(ws); }
    CDezavaduvuApp app{ui};
    Workspace& ws = app.workspace();
    CDezavaduvuDoc& doc() { return app.session().viewDoc; }
};

TEST_F(PathOrderCommand, OkAppliesCancelAndEmptyChangeNothingLockRefuses) {
    EXPECT_FALSE(app.commands().find(kCmdPathOrder)->isEnabled());  // no drawing
    importRow(doc());
    ASSERT_TRUE(app.commands().find(kCmdPathOrder)->isEnabled());
    const std::string text = ws.drawing.docText;

    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<COrder&>(m).doubleClickBefore(4);
        return false;  // Cancel
    });
    ui.dialogs.push_back([](DialogModel&) { return true; });  // OK with nothing done
    ASSERT_TRUE(app.run(kCmdPathOrder));
    ASSERT_TRUE(app.run(kCmdPathOrder));
    EXPECT_EQ(ws.drawing.docText, text);
    EXPECT_EQ(ui.dialogNames, (std::vector<std::string>{"ORDER", "ORDER"}));

    ws.run.simulating = true;
    ui.dialogs.push_back([](DialogModel& m) {
        static_cast<COrder&>(m).doubleClickBefore(4);
        return true;
    });
    ASSERT_TRUE(app.run(kCmdPathOrder));
    EXPECT_FALSE(ws.run.simulating);
    EXPECT_EQ(numbersOf(doc().groups), (std::vector<int>{5, 1, 2, 3, 4}));
    EXPECT_TRUE(ws.drawing.modified());

    ws.run.locked = true;
    ASSERT_TRUE(app.run(kCmdPathOrder));
    EXPECT_EQ(ui.dialogNames.size(), 3u);
    EXPECT_EQ(ui.status[0], "The image has been locked, can't do this!");
}

TEST_F(PathOrderCommand, TheSelectedFigureIsOutlinedInRedWhileTheDialogRuns) {
    importRow(doc());
    test::RecordingCanvas canvas;
    app.view().resize(800, 600);
    app.view().fitToScreen();
    auto redPolylines = [&] {
        canvas.polylines.clear();
        app.view().paint(canvas);
        std::vector<std::vector<ScreenPoint>> red;
        for (const auto& p : canvas.polylines)
            if (p.pen == Pen{PenStyle::Solid, 2, {255, 0, 0}}) red.push_back(p.points);
        return red;
    };
    EXPECT_TRUE(redPolylines().empty());
    std::vector<std::vector<ScreenPoint>> marked;
    ui.dialogs.push_back([&](DialogModel& m) {
        auto& o = static_cast<COrder&>(m);
        o.selectBefore(1);  // figure 2
        marked = redPolylines();
        return false;
    });
    const int repaints = ui.repaints;
    ASSERT_TRUE(app.run(kCmdPathOrder));
    EXPECT_GT(ui.repaints, repaints);
    // One outline: the two points of figure 2, nothing else in red (no travel, no arrow).
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_EQ(marked[0].size(), 2u);
    const Vect* two = nullptr;
    forEachMember(doc().groups->vects, [&](const Vect& v) {
        if (!isJump(v) && v.segs->number == 2) two = &v;
    });
    ASSERT_NE(two, nullptr);
    const auto s = app.view().toScreen(two->segs->startX, two->segs->startY);
    EXPECT_EQ(marked[0][0], (ScreenPoint{int(s.x), int(s.y)}));
    // The mark goes with the dialog.
    EXPECT_TRUE(redPolylines().empty());
}

}  // namespace
}  // namespace pv
