/*
 * Tests readPvn and writePvn. readPvn parses a drawing's text into the document's groups and
 * figures and fills motion texts, the zero point and extents in the Workspace. On failure it
 * empties the document and shows one message. writePvn writes the model back into doc.text. Most
 * checks read a text and compare the writer's output, so one expected string covers key spelling,
 * number forms, comments, and the jump lines the reader inserts between figures that do not join.
 * Failure tests check the reason and line number in the message.
 */
#include <gtest/gtest.h>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "document/model.h"
#include "document/pvn.h"
#include "support/fakes.h"

namespace pv {
namespace {

// The head the writer puts first. NUM is renumbered from 0 whatever the input says, as the first
// grammar row shows with num 3.
const std::string kHead = "[FILE]\r\n[COVERAGE]\r\n NUM 0";
const std::string kFileError = "File content error!";

class PvnReader : public ::testing::Test {
protected:
    // English is fixed so messages compare with the English texts.
    void SetUp() override { ws.settings.chinese = false; }

    // Reads `text`; on success gives the text the writer makes of the model, else "FAIL".
    std::string reread(const std::string& text) {
        // The writer runs only after a successful read, so "FAIL" can never equal written text.
        if (!readPvn(doc, text, ui)) return "FAIL";
        writePvn(doc);
        return doc.text;
    }

    Workspace ws;
    CDezavaduvuDoc doc{ws};
    test::FakeUi ui{ws};
};

TEST_F(PvnReader, SampleRoundTripsWithItsModel) {
    const std::string sample =
        test::readFile(std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.pvn");
    ASSERT_TRUE(readPvn(doc, sample, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ws.settings.baseText, "0,1");
    EXPECT_EQ(ws.settings.decelText, "1000");
    EXPECT_EQ(ws.import.groupCount, 1);

    // The group's cursor is on its first figure, the jump; every segs cursor on its first Seg.
    ASSERT_EQ(Plotvane_ItemGetListNum(doc.groups), 1);
    // The sample holds one group: a jump line from (0,0) to (10,0), a four-segment square cut
    // starting where the jump ends, then a circle.
    Vect* jump = doc.groups->vects;
    ASSERT_EQ(Plotvane_ItemGetListNum(jump), 3);
    EXPECT_EQ(jump->type, VECT_LINE);
    EXPECT_EQ(jump->pathFlag, PATH_EMPTY);
    EXPECT_EQ(figureStart(*jump), (Point{0, 0}));
    EXPECT_EQ(figureEnd(*jump), (Point{10, 0}));
    Vect* square = jump->next;
    EXPECT_EQ(square->pathFlag, PATH_CUT);
    EXPECT_EQ(Plotvane_ItemGetListNum(square->segs), 4);
    EXPECT_EQ(figureStart(*square), (Point{10, 0}));
    EXPECT_EQ(square->segs->endX, 20);
    EXPECT_EQ(square->next->type, VECT_CIRC);

    // The extents cover every figure: x from 0 to 20, y from -5 to 10.
    const Extents& e = ws.drawing.extents;
    EXPECT_EQ(e.minX, 0);
    EXPECT_EQ(e.maxX, 20);
    EXPECT_EQ(e.minY, -5);
    EXPECT_EQ(e.maxY, 10);

    writePvn(doc);
    // The writer gives back the sample byte for byte, so the sample must already be in the
    // writer's own form.
    EXPECT_EQ(doc.text, sample);
}

TEST_F(PvnReader, GroupsComeBackInTheirWalkOrder) {
    // Three groups of one line each, written back in the order read with NUM 0, 1 and 2.
    const std::string text = kHead + "\r\n[LINE]\r\n Final 1.00, 0.00" +
                             "\r\n[COVERAGE]\r\n NUM 1\r\n[LINE]\r\n Final 2.00, 0.00" +
                             "\r\n[COVERAGE]\r\n NUM 2\r\n[LINE]\r\n Final 3.00, 0.00";
    EXPECT_EQ(reread(text), text);
    EXPECT_EQ(ws.import.groupCount, 3);
    // doc.groups rests on the last group, and that group's next is group 0, so the list wraps
    // round from the last group to the first.
    EXPECT_EQ(doc.groups->vects->segs->endX, 3) << "the cursor rests on the last group read";
    EXPECT_EQ(doc.groups->next->number, 0);
    // Reading the writer's own output again gives the same text.
    EXPECT_EQ(reread(doc.text), text) << "a second round trip changes nothing";
}

// `what` names the row for SCOPED_TRACE, and `input` is what reread is given.
struct Case {
    const char* what;
    std::string input;
    std::string output;  // the writer's text of the model read, or "FAIL"
};

// The written form of a circle centred at (5,0) with radius 5; each expected output appends its
// CLOCKWISE value.
const std::string kCirc = "\r\n[CIRC]\r\n CENTER 5.00, 0.00\r\n RADIUS 5.00\r\n CLOCKWISE ";

// Keys match in all caps, all lowercase or with only the first letter capital, so ClockWise is no
// key and its circle lacks CLOCKWISE. A coordinate followed by a space reads as 0: "10 , 5" gives
// x 0, and "6 /" gives y 0. CLOCKWISE takes the token right after its one space, which is empty
// with two spaces and so gives 0, while RADIUS takes the line's last token. A bare Final with
// nothing after it adds no point, unlike "Final 5". The writer drops Empty 0 and writes Point as
// POINT.
const Case kCases[] = {
    {"section and keys in their three spellings",
     "[file]\r\n[Coverage]\r\n num 3\r\n[circ]\r\n center 5, 0\r\n Radius 5\r\n Clockwise 1\r\n",
     kHead + kCirc + "1"},
    {"a key in another mixture of cases is no key",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n"
     " RADIUS 5\r\n ClockWise 1\r\n",
     "FAIL"},
    {"keys in any order", "[COVERAGE]\r\n[CIRC]\r\n CLOCKWISE 1\r\n RADIUS 5\r\n CENTER 5, 0\r\n",
     kHead + kCirc + "1"},
    {"a space before the comma gives x = 0", "[COVERAGE]\r\n[LINE]\r\n Final 10 , 5\r\n",
     kHead + "\r\n[LINE]\r\n Final 0.00, 5.00"},
    {"CLOCKWISE takes the very next token, RADIUS the one ending the line",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n RADIUS  5\r\n CLOCKWISE  1\r\n",
     kHead + kCirc + "0"},
    {"an exponent in a coordinate fails", "[COVERAGE]\r\n[LINE]\r\n Final 1e3, 0\r\n", "FAIL"},
    {"a letter in a coordinate fails", "[COVERAGE]\r\n[LINE]\r\n Final 1, 2a\r\n", "FAIL"},
    {"a coordinate without its comma fails", "[COVERAGE]\r\n[LINE]\r\n Final 5\r\n", "FAIL"},
    {"single values may use any number form",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n"
     " RADIUS 5e0\r\n CLOCKWISE +1\r\n",
     kHead + kCirc + "1"},
    {"Empty 1 stays a jump although its Final follows",
     "[COVERAGE]\r\n[LINE]\r\n Empty 1\r\n Final 3, 4\r\n",
     kHead + "\r\n[LINE]\r\n Empty 1\r\n Final 3.00, 4.00"},
    {"Empty other than 1 is a cut", "[COVERAGE]\r\n[LINE]\r\n Empty 0\r\n Final 3, 4\r\n",
     kHead + "\r\n[LINE]\r\n Final 3.00, 4.00"},
    {"a comment hides the rest of its line",
     "/ a drawing\r\n[COVERAGE]\r\n[LINE]\r\n Final 3, 4/, 7 [CIRC]\r\n Final 5, 6 /\r\n",
     kHead + "\r\n[LINE]\r\n Final 3.00, 4.00\r\n Final 5.00, 0.00"},
    {"figures before the first group are passed over with their keys",
     "[FILE]\r\n[CIRC]\r\n CENTER 9, 9\r\n[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n",
     kHead + "\r\n[LINE]\r\n Final 1.00, 1.00"},
    {"no group fails", "[FILE]\r\n BASE 0\r\n", "FAIL"},
    {"a group without a figure fails", "[COVERAGE]\r\n[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n",
     "FAIL"},
    {"a last group without a figure fails", "[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n[COVERAGE]\r\n",
     "FAIL"},
    {"a polyline without a point fails", "[COVERAGE]\r\n[LINE]\r\n[CIRC]\r\n", "FAIL"},
    {"a circle without its radius fails",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n"
     " CLOCKWISE 1\r\n",
     "FAIL"},
    {"an ellipse without ROTATE fails",
     "[COVERAGE]\r\n[ELLIPSE]\r\n CENTER 5, 0\r\n"
     " ARADIUS 5\r\n BRADIUS 2\r\n CLOCKWISE 1\r\n",
     "FAIL"},
    {"an arc without ENDANGLE fails",
     "[COVERAGE]\r\n[ARC]\r\n CENTER 5, 0\r\n RADIUS 5\r\n"
     " CLOCKWISE 1\r\n STARTANGLE 0\r\n",
     "FAIL"},
    {"an elliptic arc without STARTANGLE fails",
     "[COVERAGE]\r\n[EARC]\r\n CENTER 5, 0\r\n"
     " ARADIUS 5\r\n BRADIUS 2\r\n CLOCKWISE 1\r\n ROTATE 0\r\n ENDANGLE 9\r\n",
     "FAIL"},
    {"a key of another section is no key",
     "[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n"
     " RADIUS 5\r\n",
     kHead + "\r\n[LINE]\r\n Final 1.00, 1.00"},
    {"the unknown figure mark is passed over",
     kHead + " \xe6\x9c\xaa\xe8\xaf\x86\xe5\x88\xab\xe5\x9b\xbe\xe5\xbd\xa2\r\n\r\n[LINE]\r\n"
             " Final 1.00, 1.00",
     kHead + "\r\n[LINE]\r\n Final 1.00, 1.00"},
    // The end of the text ends its last line.
    {"a last coordinate line without a line end keeps its value",
     "[COVERAGE]\r\n[LINE]\r\n Final 1, 2", kHead + "\r\n[LINE]\r\n Final 1.00, 2.00"},
    {"a last single value without a line end is kept",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n CLOCKWISE 1\r\n RADIUS 5", kHead + kCirc + "1"},
    {"a last line ending in a comment keeps its value",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n RADIUS 5\r\n CLOCKWISE 1/ cw", kHead + kCirc + "1"},
    {"a last line ending in a comment and a lone CR keeps its value",
     "[COVERAGE]\r\n[LINE]\r\n Final 1, 2/ end\r", kHead + "\r\n[LINE]\r\n Final 1.00, 2.00"},
    {"a last coordinate line cut short still fails", "[COVERAGE]\r\n[LINE]\r\n Final 1", "FAIL"},
    {"a text ending in a line end reads as it always did",
     "[COVERAGE]\r\n[LINE]\r\n Final 1, 2\n Final\n", kHead + "\r\n[LINE]\r\n Final 1.00, 2.00"},
    // Jumps: inserted before a circle, ellipse or arc that does not start where the last ended.
    {"a start within 0.05 gets no jump",
     "[COVERAGE]\r\n[LINE]\r\n Final 10, 0\r\n[CIRC]\r\n CENTER 15, 0.05\r\n RADIUS 5\r\n"
     " CLOCKWISE 0\r\n",
     kHead + "\r\n[LINE]\r\n Final 10.00, 0.00\r\n[CIRC]\r\n CENTER 15.00, 0.05\r\n RADIUS 5.00"
             "\r\n CLOCKWISE 0"},
    {"a start 0.06 away gets a jump",
     "[COVERAGE]\r\n[LINE]\r\n Final 10, 0\r\n[CIRC]\r\n CENTER 15, -0.06\r\n RADIUS 5\r\n"
     " CLOCKWISE 0\r\n",
     kHead + "\r\n[LINE]\r\n Final 10.00, 0.00\r\n[LINE]\r\n Empty 1\r\n Final 10.00, -0.06"
             "\r\n[CIRC]\r\n CENTER 15.00, -0.06\r\n RADIUS 5.00\r\n CLOCKWISE 0"},
    {"an arc is tested at its start and continues from its end",
     "[COVERAGE]\r\n[ARC]\r\n CENTER 0, 0\r\n RADIUS 10\r\n STARTANGLE 0\r\n ENDANGLE 180\r\n"
     " CLOCKWISE 0\r\n[LINE]\r\n Final 0, 5\r\n",
     kHead + "\r\n[LINE]\r\n Empty 1\r\n Final 10.00, 0.00\r\n[ARC]\r\n CENTER 0.00, 0.00\r\n"
             " RADIUS 10.00\r\n STARTANGLE 0.00\r\n ENDANGLE 180.00\r\n CLOCKWISE 0\r\n[LINE]\r\n"
             " Final 0.00, 5.00"},
    {"an ellipse starts at the end of its A axis",
     "[COVERAGE]\r\n[ELLIPSE]\r\n CENTER 10, 0\r\n ARADIUS 10\r\n BRADIUS 5\r\n CLOCKWISE 1\r\n"
     " ROTATE 0\r\n",
     kHead + "\r\n[ELLIPSE]\r\n CENTER 10.00, 0.00\r\n ARADIUS 10.00\r\n BRADIUS 5.00\r\n"
             " CLOCKWISE 1\r\n ROTATE 0.00"},
    // An elliptic arc starts and ends at its own ends, not at the end of its A axis.
    {"an elliptic arc joins at its own ends",
     "[COVERAGE]\r\n[LINE]\r\n Final 10, 0\r\n[EARC]\r\n CENTER 0, 0\r\n ARADIUS 10\r\n"
     " BRADIUS 5\r\n CLOCKWISE 0\r\n ROTATE 0\r\n STARTANGLE 0\r\n ENDANGLE 90\r\n"
     "[CIRC]\r\n CENTER 5, 5\r\n RADIUS 5\r\n CLOCKWISE 0\r\n",
     kHead + "\r\n[LINE]\r\n Final 10.00, 0.00\r\n[EARC]\r\n CENTER 0.00, 0.00\r\n"
             " ARADIUS 10.00\r\n BRADIUS 5.00\r\n STARTANGLE 0.00\r\n ENDANGLE 90.00\r\n CLOCKWISE "
             "0\r\n"
             " ROTATE 0.00\r\n[CIRC]\r\n CENTER 5.00, 5.00\r\n RADIUS 5.00\r\n CLOCKWISE 0"},
    {"a curve follows a circle without a jump",
     "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n RADIUS 5\r\n CLOCKWISE 0\r\n[BEZIER]\r\n"
     " Point 1, 1\r\n POINT 2, 0\r\n",
     kHead + kCirc + "0\r\n[BEZIER]\r\n POINT 1.00, 1.00\r\n POINT 2.00, 0.00"},
};

TEST_F(PvnReader, Grammar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh Workspace, so one row's settings or extents cannot affect
        // the next.
        ws = Workspace{};
        ws.settings.chinese = false;
        EXPECT_EQ(reread(c.input), c.output);
    }
}

TEST_F(PvnReader, PolylineAfterCircleStartsAtItsStartPoint) {
    ASSERT_TRUE(readPvn(doc,
                        "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 1\r\n RADIUS 5\r\n CLOCKWISE 0"
                        "\r\n[LINE]\r\n Final 7, 7\r\n",
                        ui));
    // A jump from the origin to the circle's start, the circle, then the polyline.
    Vect* line = doc.groups->vects->next->next;
    // Centre (5, 1) minus radius 5 puts the circle's start and end at (0, 1), where the polyline
    // after it must start.
    EXPECT_EQ(figureStart(*line), (Point{0, 1}));
}

TEST_F(PvnReader, MotionTextsAndZero) {
    // A stale value shows that the read replaces it.
    ws.settings.baseText = "old";
    ASSERT_TRUE(readPvn(doc,
                        "[FILE]\r\n Base 0,1 2\r\n SPEED  100\r\n ACCEL 1000/x\r\n"
                        " decel 9\r\n ZERO 3.5, -2\r\n[COVERAGE]\r\n[LINE]\r\n"
                        " Final 1, 1\r\n",
                        ui));
    // Motion values are kept as text after the key and one space: "0,1 2" keeps its inner space,
    // SPEED's second space survives as " 100", and the comment after 1000 is cut. ZERO is read as
    // a point into the drawing's zero.
    EXPECT_EQ(ws.settings.baseText, "0,1 2");
    EXPECT_EQ(ws.settings.speedText, " 100");
    EXPECT_EQ(ws.settings.accelText, "1000");
    EXPECT_EQ(ws.settings.decelText, "9");
    EXPECT_EQ(ws.drawing.zeroX, 3.5);
    EXPECT_EQ(ws.drawing.zeroY, -2);

    ASSERT_TRUE(readPvn(doc, "[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n", ui));
    EXPECT_EQ(ws.settings.baseText, "") << "a file without motion lines empties them";
    EXPECT_EQ(ws.settings.decelText, "");
    EXPECT_EQ(ws.drawing.zeroX, 0);
}

TEST_F(PvnReader, FailureEmptiesTheDocumentAndTellsTheUser) {
    ws.drawing.docText = "old text";
    ws.drawing.savedText = "old text";
    doc.text = "old text";
    EXPECT_FALSE(readPvn(doc, "[COVERAGE]\r\n[COVERAGE]\r\n", ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kFileError + "\nline 2: the [COVERAGE] before holds no figure");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    // On failure every copy of the text, both counts, the status and the title are reset as for a
    // new document.
    EXPECT_EQ(doc.text, "");
    EXPECT_EQ(ws.drawing.docText, "");
    EXPECT_EQ(ws.drawing.savedText, "");
    EXPECT_EQ(ws.import.groupCount, 0);
    EXPECT_EQ(ws.import.figureCount, 0);
    EXPECT_EQ(ui.status[0], "Ready");
    EXPECT_EQ(ui.title(), "无标题");
    EXPECT_EQ(ws.drawing.extents.minX, 9999999);
    // The partial model stays walkable.
    int figures = 0;
    forEachMember(doc.groups,
                  [&](VectGroup& g) { forEachMember(g.vects, [&](Vect&) { ++figures; }); });
    EXPECT_GE(figures, 1);

    ws.settings.chinese = true;
    // Empty text fails for lack of a [COVERAGE] section, and Chinese settings switch both the
    // message and the status text.
    EXPECT_FALSE(readPvn(doc, "", ui));
    EXPECT_EQ(ui.messages.back().text, "文件内容错误!\n没有 [COVERAGE] 段");
    EXPECT_EQ(ui.status[0], "就绪");
}

// A failed read says why on the line after "File content error!". Numbers that are not finite,
// or that overflow (a coordinate of hundreds of digits, "inf", "1e999"), fail the read, so that no
// output made from the drawing can ever carry one.
TEST_F(PvnReader, FailureSaysWhyAndWhere) {
    // 400 digits overflow a double. The message echoes only the first 40 characters of the number,
    // followed by "...".
    const std::string nines(400, '9');
    const std::string big = "1" + std::string(308, '0');  // 1e308: finite, but not twice over
    const std::string circ = "[COVERAGE]\r\n[CIRC]\r\n CENTER 5, 0\r\n";
    struct Row {
        const char* what;
        std::string input;
        std::string reason;
    } rows[] = {
        {"a coordinate of 400 digits", "[COVERAGE]\r\n[LINE]\r\n Final " + nines + ", 0\r\n",
         "line 3: number out of range or not a number: " + std::string(40, '9') + "..."},
        {"an infinite radius", circ + " RADIUS inf\r\n CLOCKWISE 0\r\n",
         "line 4: number out of range or not a number: inf"},
        {"a radius that is not a number", circ + " RADIUS nan\r\n CLOCKWISE 0\r\n",
         "line 4: number out of range or not a number: nan"},
        {"an overflowing rotation",
         "[COVERAGE]\r\n[ELLIPSE]\r\n CENTER 0, 0\r\n ARADIUS 5\r\n BRADIUS 2\r\n CLOCKWISE 0\r\n"
         " ROTATE 1e999\r\n",
         "line 7: number out of range or not a number: 1e999"},
        {"an infinite start angle",
         "[COVERAGE]\r\n[ARC]\r\n CENTER 0, 0\r\n RADIUS 5\r\n STARTANGLE -inf\r\n",
         "line 5: number out of range or not a number: -inf"},
        {"an infinite ZERO", "[FILE]\r\n ZERO inf, 0\r\n[COVERAGE]\r\n[LINE]\r\n Final 1, 1\r\n",
         "line 2: number out of range or not a number: inf"},
        {"a circle whose start overflows",
         "[COVERAGE]\r\n[CIRC]\r\n CENTER -" + big + ", 0\r\n RADIUS " + big + "\r\n CLOCKWISE 0",
         "line 5: [CIRC] starts or ends out of range"},
        {"extents wider than the number range",
         "[COVERAGE]\r\n[LINE]\r\n Final " + big + ", 0\r\n Final -" + big + ", 0\r\n",
         "the drawing's extents are out of range"},
        {"a letter in a coordinate", "[COVERAGE]\r\n[LINE]\r\n Final 1, 2a\r\n",
         "line 3: a coordinate cannot hold the character 'a'"},
        {"a control character in a coordinate", "[COVERAGE]\r\n[LINE]\r\n Final 1,\t2\r\n",
         "line 3: a coordinate cannot hold the character 0x09"},
        {"a point without its comma", "[COVERAGE]\r\n[LINE]\r\n Final 5\r\n",
         "line 3: FINAL needs two numbers separated by a comma"},
        {"a circle without its radius", circ + " CLOCKWISE 1\r\n", "line 5: [CIRC] lacks RADIUS"},
        {"an elliptic arc without three keys",
         "[COVERAGE]\r\n[EARC]\r\n CENTER 5, 0\r\n ARADIUS 5\r\n BRADIUS 2\r\n ROTATE 0\r\n"
         "[LINE]\r\n Final 1, 1\r\n",
         "line 7: [EARC] lacks CLOCKWISE, STARTANGLE, ENDANGLE"},
        {"a polyline without a point", "[COVERAGE]\r\n[LINE]\r\n[CIRC]\r\n",
         "line 3: [LINE] lacks FINAL"},
    };
    // Traced: CENTER -1e308 with RADIUS 1e308 puts the start at -2e308, beyond the double range,
    // so the circle fails at its last line, 5. Lines at 1e308 and -1e308 make the width 2e308, so
    // the extents fail without a line number.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ws = Workspace{};
        ws.settings.chinese = false;
        ui.messages.clear();
        EXPECT_FALSE(readPvn(doc, r.input, ui));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, kFileError + "\n" + r.reason);
        // A failure also empties the Workspace's copy of the text.
        EXPECT_EQ(ws.drawing.docText, "");
    }
    // The largest finite numbers the writer can make read back as they were.
    ws = Workspace{};
    // One point at (1e308, -1e308) reads, and endX holds exactly the 1e308 parsed from 309 digits.
    ASSERT_TRUE(readPvn(doc, "[COVERAGE]\r\n[LINE]\r\n Final " + big + ", -" + big + "\r\n", ui));
    EXPECT_EQ(doc.groups->vects->segs->endX, 1e308);
    ws.settings.chinese = true;
    // Under Chinese settings the same reason comes in Chinese, with the same 40-character cut.
    EXPECT_FALSE(readPvn(doc, "[COVERAGE]\r\n[LINE]\r\n Final " + nines + ", 0\r\n", ui));
    EXPECT_EQ(ui.messages.back().text,
              "文件内容错误!\n第3行：数值超出范围或不是数：" + std::string(40, '9') + "...");
}

}  // namespace
}  // namespace pv
