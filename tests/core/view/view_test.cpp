#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "support/fakes.h"
#include "view/origin.h"
#include "view/origin_dialog.h"

namespace pv {
namespace {

// A line from (-50, -25) to (50, 25): extents 100 × 50, centred on the origin of the drawing.
const char* kDiagonal =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -50.00, -25.00\r\n"
    "[LINE]\r\n Final 50.00, 25.00\r\n";

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws.settings.chinese = false;
        canvas.size = {800, 600};
        view.resize(800, 600);
    }

    void load(const char* text) {
        ASSERT_TRUE(readPvn(doc, text, ui));
        view.drawingChanged();
        view.resetForImport();
    }
    void paint() {
        canvas.calls.clear();
        canvas.polylines.clear();
        view.paint(canvas);
    }

    Workspace ws;
    test::FakeUi ui{ws};
    test::RecordingCanvas canvas;
    CDezavaduvuDoc doc{ws};
    CDezavaduvuView view{doc, ui};
};

TEST_F(ViewTest, FitAndTransform) {
    load(kDiagonal);
    paint();
    // 50·792 < 100·592: the width limits the fit, 792 pixels for 100 units.
    EXPECT_DOUBLE_EQ(view.fitScale, 7.92);
    EXPECT_DOUBLE_EQ(view.scale, 7.92);
    const auto p = view.toScreen(50, 25);
    EXPECT_DOUBLE_EQ(p.x, 400 + 396);
    EXPECT_DOUBLE_EQ(p.y, 300 - 198);
    // A drawing of zero height fits by its width.
    load(
        "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -10.00, 0.00\r\n"
        "[LINE]\r\n Final 10.00, 0.00\r\n");
    paint();
    EXPECT_DOUBLE_EQ(view.fitScale, 792.0 / 20);
}

TEST_F(ViewTest, ZoomStepsAndWheel) {
    load(kDiagonal);
    struct Case {
        double from;
        int command;  // 1 zoom in, -1 zoom out, else a wheel delta
        double to;
    } cases[] = {{900, 1, 1000}, {1, 1, 1.25},    {0.024, -1, 0.02}, {1, -1, 0.8},
                 {1, 120, 1.2},  {1.2, 120, 1.4}, {0.1, -240, 0.02}, {999.9, 120, 1000}};
    for (const Case& c : cases) {
        view.zoom = c.from;
        if (c.command == 1)
            view.zoomIn();
        else if (c.command == -1)
            view.zoomOut();
        else
            view.wheel(c.command, 400, 300);
        EXPECT_NEAR(view.zoom, c.to, 1e-9) << c.from << " " << c.command;
    }
    // The wheel pans so that the point under the mouse stays, relative to an unpanned picture.
    view.zoom = 1;
    view.wheel(120, 500, 100);
    EXPECT_EQ(view.panX, std::trunc((500 - 400) * (1 - 1.2)));
    EXPECT_EQ(view.panY, std::trunc((100 - 300) * (1 - 1.2)));
    // Fit puts everything back.
    view.fitToScreen();
    EXPECT_EQ(view.zoom, 1);
    EXPECT_EQ(view.panX, 0);
    EXPECT_EQ(view.panY, 0);
}

TEST_F(ViewTest, PanDragMovesByTheDragOnlyAndOnRelease) {
    load(kDiagonal);
    paint();
    // Without Pan armed a drag does nothing.
    view.mousePress(MouseButton::Left, 100, 100);
    view.mouseRelease(MouseButton::Left, 200, 200);
    paint();
    EXPECT_EQ(view.shiftX, 0);

    view.panCommand();
    EXPECT_EQ(view.cursor(), ViewCursor::PanArmed);
    view.mousePress(MouseButton::Left, 300, 200);
    EXPECT_EQ(view.cursor(), ViewCursor::PanDragging);
    paint();  // a repaint during the drag must not move the picture by the press position
    EXPECT_EQ(view.shiftX, 0);
    EXPECT_EQ(view.shiftY, 0);
    view.mouseRelease(MouseButton::Left, 330, 190);
    paint();
    EXPECT_EQ(view.shiftX, 30);
    EXPECT_EQ(view.shiftY, -10);
    view.mousePress(MouseButton::Left, 10, 10);
    view.mouseRelease(MouseButton::Left, 15, 10);
    paint();
    EXPECT_EQ(view.shiftX, 35);
    EXPECT_EQ(view.shiftY, -10);

    // Any character disarms the pan.
    view.charKey('a');
    EXPECT_EQ(view.cursor(), ViewCursor::Arrow);
    view.mousePress(MouseButton::Left, 10, 10);
    view.mouseRelease(MouseButton::Left, 99, 99);
    paint();
    EXPECT_EQ(view.shiftX, 35);
}

// The origin is held in drawing units: F6 and F7 place it on the drawing, the origin dialog moves
// it along the program axes, and the view only shows it. Nothing about the window moves it.
class ViewOrigin : public ViewTest {
protected:
    // The program coordinates of a drawing point: offset plus the mirrored coordinate.
    double programX(double x) const {
        return ws.origin.originOffsetX + axisSigns(ws.settings.originSide).sx * x;
    }
    double programY(double y) const {
        return ws.origin.originOffsetY + axisSigns(ws.settings.originSide).sy * y;
    }
    // The origin cross stands on the drawing point (x, y), within `pixels`.
    void expectCrossOn(double x, double y, double pixels = 1e-9) const {
        const auto cross = view.originMarker(), p = view.toScreen(x, y);
        EXPECT_NEAR(cross.x, p.x, pixels);
        EXPECT_NEAR(cross.y, p.y, pixels);
    }
};

TEST_F(ViewOrigin, AtCornerAndCentreForEveryOrientation) {
    load(kDiagonal);
    // The corner each orientation names: lower left, upper left, lower right, upper right.
    const double cornerX[] = {-50, -50, 50, 50};
    const double cornerY[] = {-25, 25, -25, 25};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        ws.settings.originSide = std::to_string(side);
        paint();
        view.originAtCorner();
        paint();
        // Half the extents' size for every orientation: the drawing is centred on (0, 0).
        EXPECT_DOUBLE_EQ(ws.origin.originOffsetX, 50);
        EXPECT_DOUBLE_EQ(ws.origin.originOffsetY, 25);
        EXPECT_NEAR(programX(cornerX[side]), 0, 1e-9);
        EXPECT_NEAR(programY(cornerY[side]), 0, 1e-9);
        // The opposite corner lies at the drawing's size along the program axes.
        EXPECT_NEAR(programX(-cornerX[side]), 100, 1e-9);
        EXPECT_NEAR(programY(-cornerY[side]), 50, 1e-9);
        expectCrossOn(cornerX[side], cornerY[side]);

        // The centre of the drawing, exactly.
        view.originAtCentre();
        paint();
        EXPECT_EQ(ws.origin.originOffsetX, 0);
        EXPECT_EQ(ws.origin.originOffsetY, 0);
        expectCrossOn(0, 0);
    }
    // Zoom, pan and the window's size never change the program coordinates; the cross keeps to
    // its point of the drawing (within the half pixel of an odd size's centre).
    ws.settings.originSide = "0";
    view.originAtCorner();
    paint();
    const double ox = ws.origin.originOffsetX, oy = ws.origin.originOffsetY;
    view.zoomIn();
    view.wheel(120, 10, 10);
    paint();
    EXPECT_DOUBLE_EQ(ws.origin.originOffsetX, ox);
    EXPECT_DOUBLE_EQ(ws.origin.originOffsetY, oy);
    for (Size size : {Size{801, 577}, Size{1200, 300}, Size{8, 8}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        canvas.size = size;
        view.resize(size.width, size.height);
        view.fitToScreen();
        paint();
        EXPECT_EQ(ws.origin.originOffsetX, ox);
        EXPECT_EQ(ws.origin.originOffsetY, oy);
        if (size.width > 8) expectCrossOn(-50, -25, 0.5 + 1e-9);
    }
    // An import puts the origin back on the drawing's centre.
    load(kDiagonal);
    EXPECT_EQ(ws.origin.originOffsetX, 0);
    EXPECT_EQ(ws.origin.originOffsetY, 0);
}

TEST_F(ViewOrigin, DialogMovesAlongTheProgramAxesAndChangesTheOrientation) {
    load(kDiagonal);
    ws.settings.originSide = "2";
    paint();
    view.originAtCentre();
    paint();
    const double before = ws.origin.originOffsetX;
    ui.dialogs.push_back([](DialogModel& m) {
        auto& d = dynamic_cast<COrgin&>(m);
        EXPECT_EQ(d.side, 2);
        d.xText = "5";
        return true;
    });
    view.originDialog();
    paint();
    // Program X grows to the left here: the origin moved 5 units to the left on screen, so the
    // point 5 units left of the old origin now has program X 0.
    EXPECT_NEAR(ws.origin.originOffsetX - before, -5, 1e-9);
    EXPECT_NEAR(programX(-5), 0, 1e-9);
    expectCrossOn(-5, 0);
    // A value that is no number is refused and changes nothing.
    ui.dialogs.push_back([](DialogModel& m) {
        auto& d = dynamic_cast<COrgin&>(m);
        d.xText = "abc";
        d.side = 1;
        return true;
    });
    view.originDialog();
    EXPECT_EQ(ui.refusals, std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(ws.settings.originSide, "2");
    EXPECT_NEAR(ws.origin.originOffsetX - before, -5, 1e-9);
    // The orientation is taken on OK; the offsets stay, so the origin goes to the mirrored place.
    ui.dialogs.push_back([](DialogModel& m) {
        dynamic_cast<COrgin&>(m).side = 1;
        return true;
    });
    view.originDialog();
    paint();
    EXPECT_EQ(ws.settings.originSide, "1");
    EXPECT_NEAR(ws.origin.originOffsetX - before, -5, 1e-9);
    EXPECT_NEAR(programX(5), 0, 1e-9);
    expectCrossOn(5, 0);
}

TEST_F(ViewTest, NoDivisionByZeroBeforeTheFirstFitOrInATinyWindow) {
    ASSERT_TRUE(readPvn(doc, kDiagonal, ui));
    // zoom is 0 until an import, Redraw or Fit: F6 and Ctrl+J do nothing.
    ws.origin.originOffsetX = 12;
    view.originAtCorner();
    view.originDialog();
    EXPECT_EQ(ws.origin.originOffsetX, 12);
    EXPECT_TRUE(ui.dialogNames.empty());
    // A client area of 8 pixels or less skips the fit: the cross stays finite, the offsets as
    // they were.
    view.fitToScreen();
    for (Size s : {Size{8, 600}, Size{800, 8}, Size{0, 0}}) {
        canvas.size = s;
        paint();
        EXPECT_TRUE(std::isfinite(view.originScreenX));
        EXPECT_TRUE(std::isfinite(view.originScreenY));
        EXPECT_EQ(ws.origin.originOffsetX, 12);
        EXPECT_EQ(ws.origin.originOffsetY, 0);
    }
    // The read-out of the ruler stays finite at zoom 0 too.
    view.zoom = 0;
    EXPECT_EQ(view.cursorReadout(10, 10).find("nan"), std::string::npos);
}

TEST_F(ViewTest, LockedImageRefusesTheViewCommands) {
    load(kDiagonal);
    view.lockImage();
    view.zoomIn();
    view.fitToScreen();
    view.showCurrentLayer();
    view.wheel(120, 0, 0);
    EXPECT_EQ(view.zoom, 1);
    EXPECT_TRUE(view.showAll);
    EXPECT_FALSE(view.toggleToolBar());
    EXPECT_EQ(ui.status[0], "The image has been locked, can't do this!");
    view.unlockImage();
    EXPECT_EQ(ui.status[0], "Ready");
    view.zoomIn();
    EXPECT_EQ(view.zoom, 1.25);
    // Esc unlocks and stops a simulation.
    view.lockImage();
    ws.run.simulating = true;
    view.charKey(27);
    EXPECT_FALSE(ws.run.locked);
    EXPECT_FALSE(ws.run.simulating);
}

TEST_F(ViewTest, CursorReadoutCountsPixelsFromTheNamedCorner) {
    struct Case {
        const char* side;
        const char* empty;   // no drawing: from the window corner
        const char* loaded;  // a drawing at zoom 1: from the frame corner
    } cases[] = {{"0", "X = 10.00, Y = 580.00", "X = 6.00, Y = 576.00"},
                 {"1", "X = 10.00, Y = 20.00", "X = 6.00, Y = 16.00"},
                 {"2", "X = 790.00, Y = 580.00", "X = 786.00, Y = 576.00"},
                 {"3", "X = 790.00, Y = 20.00", "X = 786.00, Y = 16.00"}};
    for (const Case& c : cases) {
        ws.settings.originSide = c.side;
        ws.import.groupCount = 0;
        EXPECT_EQ(view.cursorReadout(10, 20), c.empty) << c.side;
    }
    load(kDiagonal);
    for (const Case& c : cases) {
        ws.settings.originSide = c.side;
        view.mouseMove(10, 20);
        EXPECT_EQ(ui.status[2], c.loaded) << c.side;
    }
}

TEST(ViewSampling, CountsStayUsable) {
    struct {
        double a;
        long n;
    } ellipses[] = {{0.001, 4}, {0.005, 4},  {0.01, 4},
                    {0, 4},     {-3, 4},     {NAN, 4},
                    {1, 400},   {2.5, 1000}, {1e9, kMaxCurveSamples}};
    for (auto c : ellipses) EXPECT_EQ(ellipseSampleCount(c.a, 400), c.n) << c.a;
    // Arc chords: the smallest count whose sagitta fits, checked against a plain search.
    for (double r : {0.01, 1.0, 10.0, 123.4, 5000.0}) {
        for (double sweep : {1.0, 8.0, 90.0, 190.0, 360.0}) {
            long k = 1;
            while (r * (1 - std::cos(sweep / (2.0 * k) * 0.017453292222222222)) > 0.02) ++k;
            EXPECT_EQ(arcChordCount(r, sweep, 0.02), k) << r << " " << sweep;
        }
    }
    EXPECT_EQ(arcChordCount(NAN, 90, 0.02), 1);
    EXPECT_EQ(arcChordCount(1e12, 360, 0.02), kMaxCurveSamples);
    EXPECT_EQ(bezierSampleCount(5), 8);
    EXPECT_EQ(bezierSampleCount(30.7f), 30);
    EXPECT_EQ(bezierSampleCount(200), 50);
    EXPECT_EQ(bezierSampleCount(NAN), 8);
}

}  // namespace
}  // namespace pv
