/*
 * Checks GenerateBasic, which turns the groups and figures of a document into Basic motion text.
 * The fixture keeps a Workspace whose settings feed the generator through basicInputsInForce, a
 * document and builder that add figures to it, and a FakeUi that collects any messages. Most
 * expected texts are assembled from the same pieces: the header, a comment line per group, an
 * absolute MOVEABS to each path's start, then relative moves or circle and ellipse commands. B and
 * A (or the stored insert texts) switch the tool around each path. Further cases check the
 * progress callback, that cursors are restored, and that explicit inputs override the workspace.
 */
#include "generate/basic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/coords.h"
#include "base/settings.h"
#include "core/generate/basic_drawings.h"
#include "support/fakes.h"

namespace pv::test {
namespace {

// The English header with a zero origin offset: both offsets are printed with two decimals.
const std::string kHead = "'This is Basic code:\r\n'Offset: x:0.00 y:0.00\r\n";
// Written after each positioning MOVEABS, before the path's own commands, when no insertBefore
// text is stored. A closes each path the same way unless insertAfter is set (see
// InsertTextsAreWrittenExactlyAsStored).
const std::string B = "MOVE_OP (0, 1, 3)\r\n";
const std::string A = "MOVE_OP (0, 1, 0)\r\n";
// Ten tabs follow every MECLIPSE of an elliptic arc except the last one.
const std::string kTabs = "\t\t\t\t\t\t\t\t\t\t";

class BasicTest : public ::testing::Test {
protected:
    // English is chosen so kHead and the "fault" message text hold; later tests switch it back on
    // themselves.
    void SetUp() override { ws.settings.chinese = false; }

    // The inputs are read from ws on each call, so settings changed before a call take effect.
    std::string generate() { return GenerateBasic(doc, pv::basicInputsInForce(ws), ui); }

    Workspace ws;
    // Declared after ws because its initializer takes ws; reordering the members would pass an
    // unconstructed workspace.
    CDezavaduvuDoc doc{ws};
    DrawingBuilder d{doc};
    FakeUi ui{ws};
};

// For (0,0) -> (10,0) -> (10,5), the start is written absolutely, then each piece as end minus
// start: (10,0) and then (0,5).
TEST_F(BasicTest, ExampleProgramOfOnePath) {
    d.line({{0, 0}, {10, 0}, {10, 5}});
    const std::string want = kHead + "\r\n'VectGroup1\r\n MOVEABS (0.00, 0.00)\r\n" + B +
                             " MOVE (10.00, 0.00)\r\n MOVE (0.00, 5.00)\r\n" + A;
    EXPECT_EQ(generate(), want);
    EXPECT_EQ(doc.basicText, want);
}

// The document has no figures, so nothing counts as loaded: the result is empty and the stored
// program is left as it was.
TEST_F(BasicTest, NothingLoadedGivesAnEmptyTextAndKeepsTheLastProgram) {
    doc.basicText = "old";
    EXPECT_EQ(generate(), "");
    EXPECT_EQ(doc.basicText, "old");
}

TEST_F(BasicTest, HeaderLinesFollowTheMotionTexts) {
    struct Case {
        bool chinese;
        std::string base, speed, accel, decel;
        std::string want;
    };
    // A BASE text adds a blank line, the BASE line and a DPOS reset. SPEED, ACCEL and DECEL each
    // add a line only when their text is non-empty, with no blank line before them. The Chinese
    // header uses its own offset label and prints 1.25 and -3 as "1.25" and "-3.00".
    const std::vector<Case> cases = {
        {false, "", "", "", "", kHead},
        {false, "0,1", "", "", "", kHead + "\r\n BASE (0,1)\r\n DPOS = 0,0\r\n"},
        {false, "", "100", "", "2000", kHead + " SPEED = 100\r\n DECEL = 2000\r\n"},
        {true, "0,1,2", "1,2", "3", "4",
         "'This is Basic code:\r\n'坐标偏移：x:1.25 y:-3.00\r\n\r\n BASE (0,1,2)\r\n DPOS = "
         "0,0\r\n SPEED = 1,2\r\n ACCEL = 3\r\n DECEL = 4\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh document with one empty group per case keeps the body fixed, so only the header
        // varies.
        CDezavaduvuDoc one(ws);
        DrawingBuilder(one).group();
        Settings& s = ws.settings;
        s.chinese = c.chinese;
        s.baseText = c.base, s.speedText = c.speed, s.accelText = c.accel, s.decelText = c.decel;
        // Offsets are nonzero only in the Chinese case, so the English cases can keep kHead.
        ws.origin.originOffsetX = c.chinese ? 1.25 : 0;
        ws.origin.originOffsetY = c.chinese ? -3 : 0;
        // An empty group adds only its comment line.
        EXPECT_EQ(GenerateBasic(one, pv::basicInputsInForce(ws), ui), c.want + "\r\n'VectGroup1");
    }
}

TEST_F(BasicTest, JumpsSwitchTheToolOffAndOnAroundTheirTravel) {
    struct Case {
        const char* what;
        std::function<void(DrawingBuilder&)> build;
        std::string body;
    };
    // A leading jump only supplies the MOVEABS target and gets no tool pair. A jump in the middle
    // closes the path with A, then writes a blank line, the MOVEABS and B. Each group after the
    // first is set off by its own blank line before its comment.
    const std::vector<Case> cases = {
        {"jump first: no separate positioning",
         [](DrawingBuilder& b) {
             b.jump({5, 5});
             b.line({{5, 5}, {6, 5}});
         },
         "\r\n'VectGroup1\r\n MOVEABS (5.00, 5.00)\r\n" + B + " MOVE (1.00, 0.00)\r\n" + A},
        {"jump in the middle",
         [](DrawingBuilder& b) {
             b.line({{0, 0}, {1, 0}});
             b.jump({5, 5});
             b.line({{5, 5}, {5, 6}});
         },
         "\r\n'VectGroup1\r\n MOVEABS (0.00, 0.00)\r\n" + B + " MOVE (1.00, 0.00)\r\n" + A +
             "\r\n MOVEABS (5.00, 5.00)\r\n" + B + " MOVE (0.00, 1.00)\r\n" + A},
        {"two groups",
         [](DrawingBuilder& b) {
             b.group().line({{0, 0}, {1, 0}});
             b.group().line({{2, 0}, {2, 1}});
         },
         "\r\n'VectGroup1\r\n MOVEABS (0.00, 0.00)\r\n" + B + " MOVE (1.00, 0.00)\r\n" + A +
             "\r\n\r\n'VectGroup2\r\n MOVEABS (2.00, 0.00)\r\n" + B + " MOVE (0.00, 1.00)\r\n" + A},
    };
    for (const Case& c : cases) {
        // Resetting ws drops the setting made in SetUp, so the language is set again on the next
        // line.
        ws = Workspace{};
        ws.settings.chinese = false;
        CDezavaduvuDoc one(ws);
        DrawingBuilder b(one);
        c.build(b);
        EXPECT_EQ(GenerateBasic(one, pv::basicInputsInForce(ws), ui), kHead + c.body) << c.what;
    }
}

// The stored texts take the place of B and A exactly as stored, each followed by CRLF; a line
// break inside a text is kept.
TEST_F(BasicTest, InsertTextsAreWrittenExactlyAsStored) {
    ws.settings.insertBefore = "OP(1)\r\nWAIT 10";
    ws.settings.insertAfter = " OP(0)";
    d.line({{0, 0}, {1, 0}});
    EXPECT_EQ(generate(), kHead +
                              "\r\n'VectGroup1\r\n MOVEABS (0.00, 0.00)\r\nOP(1)\r\nWAIT 10\r\n"
                              " MOVE (1.00, 0.00)\r\n OP(0)\r\n");
}

struct SideCase {
    std::string side;
    int clockwise;
    std::string want;
};

TEST_F(BasicTest, CircleCommandFollowsTheOrientation) {
    // Circle centre (1,1), radius 5: MOVECIRC gives the centre's offset from the start as (5,0)
    // and a direction flag last. Sides 2 and 3 (and "7" here) negate X, giving -5.00. Sides 1 and
    // 2 invert the direction.
    const std::vector<SideCase> cases = {
        {"0", 0, " MOVECIRC (0, 0, 5.00, 0, 0)\r\n"},
        {"1", 0, " MOVECIRC (0, 0, 5.00, 0, 1)\r\n"},
        {"2", 0, " MOVECIRC (0, 0, -5.00, 0, 1)\r\n"},
        {"3", 0, " MOVECIRC (0, 0, -5.00, 0, 0)\r\n"},
        {"7", 1, " MOVECIRC (0, 0, -5.00, 0, 1)\r\n"},
        {"1", 1, " MOVECIRC (0, 0, 5.00, 0, 0)\r\n"},
        // Any value but 0 counts as clockwise when it has to be inverted; otherwise it is kept.
        {"1", 2, " MOVECIRC (0, 0, 5.00, 0, 0)\r\n"},
        {"0", 2, " MOVECIRC (0, 0, 5.00, 0, 2)\r\n"},
    };
    for (const SideCase& c : cases) {
        ws.settings.originSide = c.side;
        CDezavaduvuDoc one(ws);
        DrawingBuilder(one).circle(1, 1, 5, c.clockwise);
        const std::string text = GenerateBasic(one, pv::basicInputsInForce(ws), ui);
        // Only the circle line is compared; header and group lines are covered elsewhere.
        EXPECT_NE(text.find(c.want), std::string::npos) << c.side << "\n" << text;
    }
}

// Side 2 mirrors X: the first piece's X difference 0 is negated after subtraction and prints as
// "-0.00".
TEST_F(BasicTest, MirroredZeroDifferencePrintsNegativeZero) {
    ws.settings.originSide = "2";
    d.line({{0, 0}, {0, 5}, {3, 5}});
    EXPECT_NE(generate().find(" MOVE (-0.00, 5.00)\r\n MOVE (-3.00, 0.00)\r\n"), std::string::npos);
}

// Centre (1,1), radius 10, 0 to 90 degrees: the start is (11,1). The first pair is end minus
// start, (1-11, 11-1) = (-10,10); the second is centre minus start, (-10,0).
TEST_F(BasicTest, ArcCommandMeasuresFromTheArcStart) {
    d.arc(1, 1, 10, 0, 90, 0);
    EXPECT_NE(generate().find(" MOVEABS (11.00, 1.00)\r\n" + B +
                              " MOVECIRC (-10.00, 10.00, -10.00, 0.00, 0)\r\n"),
              std::string::npos);
}

// Ellipse centre (0,0), A 10, B 5. Each MECLIPSE holds the end offset, centre offset, direction,
// then both radii. For 0 to 360 from (10,0), the first piece ends at (0,5): end (-10,5), centre
// (-10,0). Arcs are cut at each axis end inside the range, so 0-135 gives two pieces and 30-60
// one; side 1 mirrors Y and prints -0.00.
TEST_F(BasicTest, EllipticArcIsWrittenFromItsStartThroughTheAxisEndsInside) {
    struct Case {
        std::string side;
        int cw;
        double start, end;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"0",
         0,
         0,
         360,
         {"-10.00, 5.00, -10.00, 0.00, 0", "-10.00, -5.00, 0.00, -5.00, 0",
          "10.00, -5.00, 10.00, 0.00, 0", "10.00, 5.00, 0.00, 5.00, 0"}},
        {"1",
         0,
         0,
         360,
         {"-10.00, -5.00, -10.00, -0.00, 1", "-10.00, 5.00, 0.00, 5.00, 1",
          "10.00, 5.00, 10.00, -0.00, 1", "10.00, -5.00, 0.00, -5.00, 1"}},
        {"0", 0, 0, 135, {"-10.00, 5.00, -10.00, 0.00, 0", "-7.07, -1.46, 0.00, -5.00, 0"}},
        {"0", 1, 0, 200, {"-10.00, -5.00, -10.00, 0.00, 1", "-9.40, 3.29, 0.00, 5.00, 1"}},
        {"0", 0, 30, 60, {"-3.66, 1.83, -8.66, -2.50, 0"}},
    };
    for (const Case& c : cases) {
        ws.settings.originSide = c.side;
        CDezavaduvuDoc one(ws);
        DrawingBuilder(one).earc(0, 0, 10, 5, 0, c.cw, c.start, c.end);
        std::string want;
        // The tab run marks all but the last piece, so the expected text is built in the same
        // order.
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            want += " MECLIPSE (" + c.commands[i] + ", 10.00, 5.00)" +
                    (i + 1 < c.commands.size() ? kTabs : "") + "\r\n";
        }
        const std::string text = GenerateBasic(one, pv::basicInputsInForce(ws), ui);
        // The last piece is followed directly by A, which closes the path.
        EXPECT_NE(text.find(want + A), std::string::npos) << c.side << " " << c.start << "\n"
                                                          << text;
    }
}

// With segPrecision 0.5, MECLIPSE is kept only for rotations of 0, 90 or 270 with splitting off;
// at 90 and 270 the written axis end and radii swap. A B radius of 0.5, not above the precision,
// is never cut. At 30 degrees the A-axis end is written as 10*(cos 30, sin 30) = (8.66, 5.00).
TEST_F(BasicTest, EllipseCommandOnlyForQuarterTurnRotations) {
    struct Case {
        const char* what;
        double b, rot;
        bool splitFlag;
        std::string want;  // empty: cut into moves
    };
    const std::vector<Case> cases = {
        {"axis aligned", 4, 0, false, " MECLIPSE (0, 0, 10.00, 0.00, 0, 10.00, 4.00)\r\n"},
        {"A axis vertical: radii swapped", 4, 90, false,
         " MECLIPSE (0, 0, 0.00, 10.00, 0, 4.00, 10.00)\r\n"},
        {"rot 270", 4, 270, false, " MECLIPSE (0, 0, 0.00, 10.00, 0, 4.00, 10.00)\r\n"},
        {"rotated: cut even with splitting off", 4, 45, false, ""},
        {"split on", 4, 0, true, ""},
        {"B radius not above the precision: never cut", 0.5, 0, true,
         " MECLIPSE (0, 0, 10.00, 0.00, 0, 10.00, 0.50)\r\n"},
        {"rotated but B within the precision", 0.5, 30, false,
         " MECLIPSE (0, 0, 8.66, 5.00, 0, 10.00, 0.50)\r\n"},
    };
    ws.settings.segPrecision = 0.5;
    for (const Case& c : cases) {
        ws.settings.splitEllipse = c.splitFlag;
        CDezavaduvuDoc one(ws);
        DrawingBuilder(one).ellipse(0, 0, 10, c.b, c.rot, 0);
        const std::string text = GenerateBasic(one, pv::basicInputsInForce(ws), ui);
        // An empty expectation means the ellipse was cut: no MECLIPSE, only relative MOVE lines.
        if (c.want.empty()) {
            EXPECT_EQ(text.find("MECLIPSE"), std::string::npos) << c.what;
            EXPECT_NE(text.find(" MOVE ("), std::string::npos) << c.what;
        } else {
            EXPECT_NE(text.find(c.want), std::string::npos) << c.what << "\n" << text;
        }
    }
}

// With splitCircle on and precision 1, the radius-10 circle is written as moves starting at its
// leftmost point (-10,0). The expected count of seven MOVE lines pins the cut the generator makes
// for these values.
TEST_F(BasicTest, SplitCircleWritesMovesFromTheLeftmostPoint) {
    ws.settings.splitCircle = true;
    ws.settings.segPrecision = 1;
    d.circle(0, 0, 10, 0);
    const std::string text = generate();
    EXPECT_NE(text.find(" MOVEABS (-10.00, 0.00)\r\n" + B + " MOVE ("), std::string::npos);
    std::size_t moves = 0;
    // " MOVE (" matches neither MOVEABS nor MOVECIRC, so only relative moves are counted.
    for (std::size_t at = text.find(" MOVE ("); at != std::string::npos;
         at = text.find(" MOVE (", at + 1)) {
        ++moves;
    }
    EXPECT_EQ(moves, 7u);
    EXPECT_EQ(text.find("MOVECIRC"), std::string::npos);
}

// A VECT_OTHER figure raises "fault" messages with an Ok button and writes nothing of its own. The
// expected text pins what follows for the next line: its move comes straight after the group
// comment, with no MOVEABS or B before it.
TEST_F(BasicTest, UnknownFigureIsReportedAndSkipped) {
    d.raw(VECT_OTHER);
    d.line({{1, 1}, {2, 1}});
    const std::string text = generate();
    ASSERT_FALSE(ui.messages.empty());
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.text, "fault");
        EXPECT_EQ(m.buttons, Buttons::Ok);
    }
    EXPECT_EQ(text, kHead + "\r\n'VectGroup1 MOVE (1.00, 0.00)\r\n" + A);

    // The same figure under Chinese settings reports in Chinese.
    ws.settings.chinese = true;
    ui.messages.clear();
    generate();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.front().text, "错误");
}

// The builder leaves the group cursor on the last group, so groups->next is the first group.
// Generation must restore both the group and the figure cursors; otherwise the second run would
// start elsewhere and its text would differ.
TEST_F(BasicTest, WalkLeavesEveryCursorWhereItWas) {
    d.group().line({{0, 0}, {1, 0}});
    d.circle(0, 0, 1, 0);
    d.group().line({{2, 0}, {3, 0}});
    VectGroup* const groups = doc.groups;
    Vect* const firstVects = groups->next->vects;
    const std::string once = generate();
    EXPECT_EQ(doc.groups, groups);
    EXPECT_EQ(groups->next->vects, firstVects);
    EXPECT_EQ(generate(), once);
}

// Every workspace value here differs from the explicit inputs, and none may appear in the output.
// Side "2" mirrors X, so each (0,0)->(10,0) line writes MOVE (-10.00, 0.00), and offsets (1,2)
// place the first MOVEABS. insertBefore is left empty, so B still opens the path, while "OFF"
// replaces A at the end.
TEST_F(BasicTest, WorksFromItsInputsAloneAndTellsItsProgress) {
    // The program state says otherwise everywhere: none of it may reach the program.
    ws.origin.originOffsetX = 50;
    ws.origin.originOffsetY = 60;
    ws.settings.originSide = "3";
    ws.settings.speedText = "999";
    ws.settings.insertBefore = "SHARED";
    // Five thousand figures are enough for the progress callback to be called at least once.
    for (int i = 0; i < 5000; ++i) d.line({{0, 0}, {10, 0}});
    BasicInputs in;
    in.loaded = true;
    in.chinese = true;
    // Origin offsets X 1 and Y 2, with the axis signs of side "2".
    in.coords = {1, 2, axisSigns("2")};
    in.speedText = "7";
    in.insertAfter = "OFF";
    std::vector<double> told;
    in.progress = [&](double f) { told.push_back(f); };
    const std::string text = GenerateBasic(doc, in, ui);
    const std::string move = " MOVE (-10.00, 0.00)\r\n";
    const std::string head =
        "'This is Basic code:\r\n'坐标偏移：x:1.00 y:2.00\r\n SPEED = 7\r\n"
        "\r\n'VectGroup1\r\n MOVEABS (1.00, 2.00)\r\n" +
        B + move + move;
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = move + "OFF\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("999"), std::string::npos);
    EXPECT_EQ(text.find("SHARED"), std::string::npos);
    // Every few thousand figures, growing, never past the whole.
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0);
    EXPECT_LE(told.back(), 1);
    // Nothing loaded: nothing, whatever the drawing holds.
    in.loaded = false;
    EXPECT_EQ(GenerateBasic(doc, in, ui), "");
}

}  // namespace
}  // namespace pv::test
