// Program coordinates: the orientation's mirror signs, the fit, and where the origin commands put
// the program origin. The origin is held in drawing units, so the program made from it is the same
// whatever the size of the window it was placed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/coords.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "generate/basic.h"
#include "support/fakes.h"
#include "view/origin.h"
#include "view/origin_dialog.h"
#include "view/view.h"

namespace pv {
namespace {

// Builds extents by widening an empty Extents once, so the box spans exactly minX..maxX and
// minY..maxY.
Extents box(double minX, double maxX, double minY, double maxY) {
    Extents e;
    e.extend(minX, maxX, minY, maxY);
    return e;
}

// Orientation "0" keeps both signs, while "1" and "2" flip one axis each and so count as mirrored.
// "3", the empty text and an unlisted text like "01" all flip both axes and are not mirrored.
TEST(AxisSigns, FourOrientationsAndAnyOtherValueActsAsThree) {
    struct Case {
        std::string side;
        int sx, sy;
        bool mirrored;
    };
    for (const Case& c : std::vector<Case>{{"0", 1, 1, false},
                                           {"1", 1, -1, true},
                                           {"2", -1, 1, true},
                                           {"3", -1, -1, false},
                                           {"", -1, -1, false},
                                           {"01", -1, -1, false}}) {
        const AxisSigns s = axisSigns(c.side);
        EXPECT_EQ(s.sx, c.sx) << c.side;
        EXPECT_EQ(s.sy, c.sy) << c.side;
        EXPECT_EQ(s.mirrored(), c.mirrored) << c.side;
    }
}

// The scale is set by the tighter axis. An axis of zero size is left out of the choice, and a
// single point or extents with nothing counted fall back to a scale of 1.
TEST(FitScale, LimitingAxisAndFallbacks) {
    EXPECT_DOUBLE_EQ(fitScale(808, 608, box(-20, 20, -10, 10)), 20);  // both fit exactly
    EXPECT_DOUBLE_EQ(fitScale(808, 208, box(-20, 20, -10, 10)), 10);  // height limits
    EXPECT_DOUBLE_EQ(fitScale(408, 608, box(0, 40, 5, 5)), 10);       // zero height: by width
    EXPECT_DOUBLE_EQ(fitScale(800, 600, box(3, 3, 4, 4)), 1);         // a single point
    EXPECT_DOUBLE_EQ(fitScale(800, 600, Extents{}), 1);               // nothing counted
}

// The offsets are taken as they stand from the origin state, and the signs come from the
// orientation text, so "2" flips only x.
TEST(ProgramCoords, OffsetsAndSignsOfTheOriginInForce) {
    OriginState o;
    o.originOffsetX = 3;
    o.originOffsetY = -4;
    const ProgramCoords c = programCoords(o, "2");
    EXPECT_EQ(c.offsetX, 3);
    EXPECT_EQ(c.offsetY, -4);
    EXPECT_EQ(c.signs.sx, -1);
    EXPECT_EQ(c.signs.sy, 1);
}

// One cut from (-20, -10) to (20, 10) after a jump from (0, 0): extents 40 x 20 centred on the
// drawing's (0, 0), as an import leaves a drawing.
const char* kDrawing =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -20.00, -10.00\r\n"
    "[LINE]\r\n Final 20.00, 10.00\r\n";

// The origin dialog answered with the typed displacement and the orientation chosen.
std::function<bool(DialogModel&)> originAnswer(const char* x, const char* y, int side) {
    // Fills the origin dialog's fields and returns true to accept it. The reference dynamic_cast
    // throws std::bad_cast if the dialog shown is not a COrgin.
    return [=](DialogModel& m) {
        auto& d = dynamic_cast<COrgin&>(m);
        d.xText = x;
        d.yText = y;
        d.side = side;
        return true;
    };
}

// In every row the expected start is sign × drawing point + offset on each axis. For example,
// orientation 1 with offsets 20, 10 maps (-20, -10) to (1×-20+20, -1×-10+10) = (0, 20). The cut is
// the relative move (40, 20) times the signs.
TEST(ProgramOrigin, CommandsSetTheOffsetsAndNoWindowSizeChangesTheProgram) {
    struct Row {
        const char* what;
        std::string side;  // the orientation before
        std::function<void(CDezavaduvuView&, test::FakeUi&)> place;
        double offsetX, offsetY;
        std::string sideAfter;
        std::string start, cut;  // the program's positioning and its one move
    };
    using View = CDezavaduvuView;
    using Fake = test::FakeUi;
    const Row rows[] = {
        {"import: the drawing's centre", "0", [](View&, Fake&) {}, 0, 0, "0", "-20.00, -10.00",
         "40.00, 20.00"},
        {"F6 with orientation 0", "0", [](View& v, Fake&) { v.originAtCorner(); }, 20, 10, "0",
         "0.00, 0.00", "40.00, 20.00"},
        {"F6 with orientation 1", "1", [](View& v, Fake&) { v.originAtCorner(); }, 20, 10, "1",
         "0.00, 20.00", "40.00, -20.00"},
        {"F6 with orientation 2", "2", [](View& v, Fake&) { v.originAtCorner(); }, 20, 10, "2",
         "40.00, 0.00", "-40.00, 20.00"},
        {"F6 with orientation 3", "3", [](View& v, Fake&) { v.originAtCorner(); }, 20, 10, "3",
         "40.00, 20.00", "-40.00, -20.00"},
        {"F6, then F7", "1",
         [](View& v, Fake&) {
             v.originAtCorner();
             v.originAtCentre();
         },
         0, 0, "1", "-20.00, 10.00", "40.00, -20.00"},
        {"F6, then a new import", "0",
         [](View& v, Fake&) {
             v.originAtCorner();
             v.resetForImport();
         },
         0, 0, "0", "-20.00, -10.00", "40.00, 20.00"},
        {"the dialog moves the origin along the program axes", "0",
         [](View& v, Fake& ui) {
             // The typed displacement is subtracted from the offsets, so "5", "-3" turns 0, 0 into
             // -5, 3.
             ui.dialogs.push_back(originAnswer("5", "-3", 0));
             v.originDialog();
         },
         -5, 3, "0", "-25.00, -7.00", "40.00, 20.00"},
        {"the dialog after F6, under mirrored axes", "3",
         [](View& v, Fake& ui) {
             v.originAtCorner();
             // After F6 the offsets are 20, 10, and subtracting 1.5, 2 gives 18.5, 8 under the
             // mirrored axes.
             ui.dialogs.push_back(originAnswer("1.5", "2", 3));
             v.originDialog();
         },
         18.5, 8, "3", "38.50, 18.00", "-40.00, -20.00"},
        {"a new orientation keeps the offsets: the origin goes to the mirrored corner", "0",
         [](View& v, Fake& ui) {
             v.originAtCorner();
             ui.dialogs.push_back(originAnswer("0", "0", 2));
             v.originDialog();
         },
         20, 10, "2", "40.00, 0.00", "-40.00, 20.00"},
        {"a displacement and a new orientation at once", "0",
         [](View& v, Fake& ui) {
             ui.dialogs.push_back(originAnswer("2.5", "1", 3));
             v.originDialog();
         },
         -2.5, -1, "3", "17.50, 9.00", "-40.00, -20.00"},
        {"a cancelled dialog changes nothing", "0",
         [](View& v, Fake& ui) {
             v.originAtCorner();
             // The dialog fields are changed but false is returned, so neither the offsets nor the
             // orientation may move.
             ui.dialogs.push_back([](DialogModel& m) {
                 auto& d = dynamic_cast<COrgin&>(m);
                 d.xText = "7";
                 d.side = 1;
                 return false;
             });
             v.originDialog();
         },
         20, 10, "0", "0.00, 0.00", "40.00, 20.00"},
    };
    // Wide, tall and tiny windows must all give the same offsets and program, because the origin
    // is held in drawing units.
    const std::pair<int, int> sizes[] = {{800, 600}, {1001, 333}, {333, 1001}, {120, 90}};
    char offsetLine[64];
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The header line prints both offsets with two decimals, so 18.5 becomes "18.50".
        std::snprintf(offsetLine, sizeof offsetLine, "'Offset: x:%.2f y:%.2f\r\n", r.offsetX,
                      r.offsetY);
        // The whole expected program is a header, the offset line, one group label, an absolute
        // move to the start and one relative cut, each between MOVE_OP lines.
        const std::string want =
            std::string("'This is Basic code:\r\n") + offsetLine + "\r\n'VectGroup1\r\n MOVEABS (" +
            r.start + ")\r\nMOVE_OP (0, 1, 3)\r\n MOVE (" + r.cut + ")\r\nMOVE_OP (0, 1, 0)\r\n";
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            // A fresh workspace for each size keeps the origin and orientation from carrying over
            // between runs.
            Workspace ws;
            ws.settings.chinese = false;
            ws.settings.originSide = r.side;
            CDezavaduvuDoc doc(ws);
            test::FakeUi ui{ws};
            CDezavaduvuView view(doc, ui);
            test::RecordingCanvas canvas;
            canvas.size = {w, h};
            // The view is sized before the drawing is read and is painted once after the import
            // reset, so the placing below starts from a view fitted to that window.
            view.resize(w, h);
            ASSERT_TRUE(readPvn(doc, kDrawing, ui));
            view.drawingChanged();
            view.resetForImport();
            view.paint(canvas);

            r.place(view, ui);
            view.paint(canvas);
            // The window changes after the placing: the origin stays where it was put.
            canvas.size = {640, 480};
            view.resize(640, 480);
            view.paint(canvas);

            // The offsets are compared with a tolerance because values such as 18.5 come out of
            // double arithmetic.
            EXPECT_NEAR(ws.origin.originOffsetX, r.offsetX, 1e-9);
            EXPECT_NEAR(ws.origin.originOffsetY, r.offsetY, 1e-9);
            EXPECT_EQ(ws.settings.originSide, r.sideAfter);
            // None of the commands may show a message, not even the cancelled dialog.
            EXPECT_TRUE(ui.messages.empty());
            // The program is generated from the inputs in force after the last resize, so any
            // dependence on window size would show up here.
            EXPECT_EQ(GenerateBasic(doc, basicInputsInForce(ws), ui), want);
        }
    }
}

}  // namespace
}  // namespace pv
