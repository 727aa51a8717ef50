// The picture, asserted call by call through the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "support/fakes.h"
#include "view/origin.h"
#include "view/view.h"

namespace pv {
namespace {

const Pen kTravel{PenStyle::Dash, 1, {140, 235, 140}};
const Pen kPath{PenStyle::Solid, 1, {0, 0, 255}};
const Pen kArrow{PenStyle::Solid, 1, {183, 170, 255}};
const Pen kMarker{PenStyle::Solid, 1, {255, 0, 0}};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws.settings.chinese = false;
        canvas.size = {800, 600};
        view.resize(800, 600);
    }

    void load(const std::string& text) {
        ASSERT_TRUE(readPvn(doc, text, ui));
        view.drawingChanged();
        view.resetForImport();
    }
    void paint() {
        canvas.calls.clear();
        canvas.polylines.clear();
        view.paint(canvas);
    }
    std::vector<test::RecordingCanvas::Polyline> withPen(const Pen& pen) const {
        std::vector<test::RecordingCanvas::Polyline> out;
        for (const auto& p : canvas.polylines)
            if (p.pen == pen) out.push_back(p);
        return out;
    }
    // Whether an arrowhead has its tip at (x, y) (within a pixel).
    bool arrowAt(double x, double y) const {
        for (const auto& a : withPen(kArrow)) {
            if (a.points.size() == 3 && std::abs(a.points[1].x - x) <= 1 &&
                std::abs(a.points[1].y - y) <= 1)
                return true;
        }
        return false;
    }

    Workspace ws;
    test::FakeUi ui{ws};
    test::RecordingCanvas canvas;
    CDezavaduvuDoc doc{ws};
    CDezavaduvuView view{doc, ui};
};

TEST_F(RenderTest, EmptyViewIsGreyWithTheAxisMarkerInTheNamedCorner) {
    // The marker's corner and the directions of its two arms, per orientation.
    struct Case {
        const char* side;
        int kx, ky, hx, vy;
    } cases[] = {{"0", 4, 596, 1, -1},
                 {"1", 4, 4, 1, 1},
                 {"2", 796, 596, -1, -1},
                 {"3", 796, 4, -1, 1},
                 {"7", 796, 4, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ws.settings.originSide = c.side;
        paint();
        ASSERT_FALSE(canvas.calls.empty());
        EXPECT_EQ(canvas.calls[0], "fill 0 0 800 600 240,240,240");
        const auto marker = withPen(kMarker);
        ASSERT_EQ(marker.size(), 4u);  // two arms and their arrowheads
        const ScreenPoint start{c.kx + 15 * c.hx, c.ky + 15 * c.vy};
        EXPECT_EQ(marker[0].points, (std::vector<ScreenPoint>{start, {c.kx + 70 * c.hx, start.y}}));
        EXPECT_EQ(marker[1].points, (std::vector<ScreenPoint>{start, {start.x, c.ky + 70 * c.vy}}));
        // Arrowheads open back toward the arm's start.
        EXPECT_EQ(marker[2].points[1].y, start.y);
        EXPECT_EQ((marker[2].points[0].x - marker[2].points[1].x) * c.hx < 0, true);
        EXPECT_EQ(marker[3].points[1].x, start.x);
        EXPECT_EQ((marker[3].points[0].y - marker[3].points[1].y) * c.vy < 0, true);
        // Nothing but the background and the marker.
        EXPECT_EQ(canvas.polylines.size(), 4u);
    }
}

TEST_F(RenderTest, StraightPiecesGetArrowheadsFromAboutSeventyPixelsOn) {
    // A jump to (-50, 0), then 100 units right (792 px at this fit) and 1 unit up (7.92 px).
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -50.00, 0.00\r\n"
        "[LINE]\r\n Final 50.00, 0.00\r\n Final 50.00, 1.00\r\n");
    paint();
    const auto a = view.toScreen(-50, 0), b = view.toScreen(50, 0), c = view.toScreen(50, 1);
    EXPECT_TRUE(arrowAt((a.x + b.x) / 2, (a.y + b.y) / 2));
    EXPECT_FALSE(arrowAt((b.x + c.x) / 2, (b.y + c.y) / 2));
    // One path polyline for the figure, through its three points.
    const auto path = withPen(kPath);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].points.size(), 3u);
    // Zoomed in until the short piece is longer than about 70.7 pixels, it gets its arrowhead.
    view.zoom = 10;
    view.panX = -3960;  // bring the short piece back into the window
    paint();
    const auto b2 = view.toScreen(50, 0), c2 = view.toScreen(50, 1);
    EXPECT_TRUE(arrowAt((b2.x + c2.x) / 2, (b2.y + c2.y) / 2));
}

TEST_F(RenderTest, CurveSampleCountsAndTheirArrowhead) {
    struct Case {
        const char* figures;  // a jump to the curve's start, then the curve
        std::size_t samples;
        bool arrow;
    } cases[] = {
        // Control legs 1 + 1 + 1.5 + 1.5 = 5: 8 samples, no arrowhead.
        {" Final -1.50, -0.75\r\n[BEZIER]\r\n POINT -0.50, 0.75\r\n POINT 0.50, 0.75\r\n"
         " POINT 1.50, -0.75\r\n",
         8, false},
        // Legs 100 + 100: 50 samples, the arrowhead on samples 25 to 26.
        {" Final -50.00, -50.00\r\n[BEZIER]\r\n POINT -50.00, 50.00\r\n POINT 50.00, 50.00\r\n"
         " POINT 50.00, -50.00\r\n",
         50, true},
        // Legs of 20 units: 20 samples, the arrowhead on samples 10 to 11.
        {" Final -25.00, -5.00\r\n[BEZIER]\r\n POINT -25.00, 5.00\r\n POINT 25.00, 5.00\r\n"
         " POINT 25.00, -5.00\r\n",
         20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        load(std::string("[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n") + c.figures);
        paint();
        const auto path = withPen(kPath);
        ASSERT_EQ(path.size(), 1u);
        ASSERT_EQ(path[0].points.size(), c.samples);
        const auto& s = path[0].points;
        const std::size_t mid = c.samples / 2;
        if (c.arrow) {
            EXPECT_TRUE(arrowAt((s[mid].x + s[mid + 1].x) / 2.0, (s[mid].y + s[mid + 1].y) / 2.0));
        } else {
            // Only the travel line's arrowhead, if any: none on the curve itself.
            for (std::size_t i = 0; i + 1 < s.size(); ++i)
                EXPECT_FALSE(arrowAt((s[i].x + s[i + 1].x) / 2.0, (s[i].y + s[i + 1].y) / 2.0));
        }
    }
    // A curve of 4 pieces is drawn as a polyline with arrowheads like a line.
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -50.00, -50.00\r\n"
        "[BEZIER]\r\n POINT 50.00, -50.00\r\n POINT 50.00, 50.00\r\n POINT -50.00, 50.00\r\n"
        " POINT -50.00, -50.00\r\n");
    paint();
    const auto path = withPen(kPath);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].points.size(), 5u);
    const auto p = view.toScreen(50, -50), q = view.toScreen(50, 50);
    EXPECT_TRUE(arrowAt((p.x + q.x) / 2, (p.y + q.y) / 2));
}

TEST_F(RenderTest, CircleEllipseAndArc) {
    // A counterclockwise circle: the ellipse call in its box, the arrowhead on its rightmost
    // point pointing up.
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 0.00, 0.00\r\n RADIUS 10.00\r\n"
        " CLOCKWISE 0\r\n");
    paint();
    const auto tl = view.toScreen(-10, 10), br = view.toScreen(10, -10);
    const std::string box = "ellipse " + std::to_string(int(tl.x)) + " " +
                            std::to_string(int(tl.y)) + " " + std::to_string(int(br.x)) + " " +
                            std::to_string(int(br.y));
    EXPECT_NE(std::find(canvas.calls.begin(), canvas.calls.end(), box), canvas.calls.end());
    const int r = int(br.x), t = int(tl.y), b = int(br.y);
    ASSERT_TRUE(arrowAt(r, (t + b) / 2.0));
    for (const auto& a : withPen(kArrow)) {
        if (std::abs(a.points[1].x - r) <= 1 && std::abs(a.points[1].y - (t + b) / 2) <= 1) {
            EXPECT_GT(a.points[0].y, a.points[1].y);  // the wings trail below: pointing up
        }
    }

    // A tiny ellipse still gets four finite samples around its centre, and rot 90 starts on
    // the minus side, 90.01 on the plus side.
    for (double rot : {90.0, 90.01}) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -50.00, "
            "-50.00\r\n[LINE]\r\n Final 50.00, 50.00\r\n[ELLIPSE]\r\n CENTER 0.00, "
            "0.00\r\n ARADIUS 20.00\r\n BRADIUS 10.00\r\n CLOCKWISE 0\r\n ROTATE %.2f\r\n",
            rot);
        load(text);
        paint();
        const auto path = withPen(kPath);
        ASSERT_EQ(path.size(), 2u);
        const auto start = view.toScreen(0, rot > 90 ? 20 : -20);
        EXPECT_NEAR(path[1].points.front().y, start.y, 1.5) << rot;
    }
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -5.00, -5.00\r\n"
        "[LINE]\r\n Final 5.00, 5.00\r\n[ELLIPSE]\r\n CENTER 0.00, 0.00\r\n ARADIUS 0.001\r\n"
        " BRADIUS 0.001\r\n CLOCKWISE 0\r\n ROTATE 0.00\r\n");
    paint();
    const auto centre = view.toScreen(0, 0);
    const auto path = withPen(kPath);
    ASSERT_EQ(path.size(), 2u);
    for (ScreenPoint p : path[1].points) {
        EXPECT_NEAR(p.x, centre.x, 2);
        EXPECT_NEAR(p.y, centre.y, 2);
    }

    // A flat arc (radius 10, sweep 8 degrees... of chords of at most 0.02 sagitta): its chord
    // count and its arrowhead after the middle chord.
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[ARC]\r\n CENTER 0.00, 0.00\r\n RADIUS 10.00\r\n"
        " STARTANGLE 0.00\r\n ENDANGLE 90.00\r\n CLOCKWISE 0\r\n");
    paint();
    const long n = arcChordCount(10, 90, 0.02);
    const auto arcPath = withPen(kPath);
    ASSERT_EQ(arcPath.size(), 1u);
    EXPECT_LE(arcPath[0].points.size(), static_cast<std::size_t>(n + 1));
    const double a1 = (n / 2) * 90.0 / n * 0.017453292222222222;
    const double a2 = (n / 2 + 1) * 90.0 / n * 0.017453292222222222;
    const auto p1 = view.toScreen(10 * std::cos(a1), 10 * std::sin(a1));
    const auto p2 = view.toScreen(10 * std::cos(a2), 10 * std::sin(a2));
    EXPECT_TRUE(arrowAt((p1.x + p2.x) / 2, (p1.y + p2.y) / 2));
}

// Three groups, centred on the drawing's origin as an import leaves them (only the extents' size
// places the picture).
const char* kThreeLayers =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -5.00, -5.50\r\n"
    "[LINE]\r\n Final 5.00, -5.50\r\n[COVERAGE]\r\n NUM 1\r\n[LINE]\r\n Empty 1\r\n"
    " Final -5.00, -0.50\r\n[LINE]\r\n Final 5.00, -0.50\r\n Final 5.00, 0.50\r\n"
    "[COVERAGE]\r\n NUM 2\r\n[LINE]\r\n Empty 1\r\n Final -5.00, 4.50\r\n[LINE]\r\n"
    " Final 5.00, 4.50\r\n Final 5.00, 5.50\r\n Final 4.00, 5.50\r\n";

TEST_F(RenderTest, LayersAndTravelLines) {
    load(kThreeLayers);
    paint();
    // All layers: one path per group, each group's first figure reached by a travel line.
    auto path = withPen(kPath);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(withPen(kTravel).size(), 3u);
    EXPECT_EQ(withPen(kMarker).size(), 4u);

    // Alt+D shows the cursor group (the last one walked), Alt+N goes round to the first, Alt+L
    // back.
    auto shownPoints = [&] {
        paint();
        auto p = withPen(kPath);
        return p.size() == 1 ? p[0].points.size() : 0u;
    };
    view.showCurrentLayer();
    EXPECT_EQ(shownPoints(), 4u);
    EXPECT_TRUE(withPen(kMarker).empty());  // no axis marker for a single layer
    view.showNextLayer();
    EXPECT_EQ(shownPoints(), 2u);
    view.showPreviousLayer();
    view.showPreviousLayer();
    EXPECT_EQ(view.layerIndex(), 1);
    EXPECT_EQ(shownPoints(), 3u);
    view.showAllLayers();
    paint();
    EXPECT_EQ(withPen(kPath).size(), 3u);

    // After a rebuild the shown layer is found again by its place; when that place is gone, the
    // view shows all layers (and never reads a freed group).
    view.showCurrentLayer();
    load(kThreeLayers);
    EXPECT_FALSE(view.showAll);
    EXPECT_EQ(shownPoints(), 4u);
    load("[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Final 10.00, 0.00\r\n");
    EXPECT_TRUE(view.showAll);
    paint();
    EXPECT_EQ(withPen(kPath).size(), 1u);
}

TEST_F(RenderTest, UnknownFiguresAreReportedOncePerChangeNeverWhilePainting) {
    load(kThreeLayers);
    // A figure no routine draws, as an import of an unsupported item leaves it.
    Vect* odd = Plotvane_NewVect();
    odd->type = VECT_UNIDENTIFIED;
    odd->segs = Plotvane_NewSeg();
    Plotvane_ItemInsertAfter(doc.groups->vects, odd);
    ui.messages.clear();
    paint();
    paint();
    EXPECT_TRUE(ui.messages.empty());
    view.drawingChanged();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Did not identify the graphics");
    paint();
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(RenderTest, FiguresOutsideTheWindowAreSkipped) {
    load(kThreeLayers);
    view.zoom = 50;
    view.panX = 100000;  // everything far off to the right
    paint();
    EXPECT_TRUE(withPen(kPath).empty());
    EXPECT_TRUE(withPen(kArrow).empty());
}

}  // namespace
}  // namespace pv
