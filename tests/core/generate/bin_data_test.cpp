// Bin listing and Bin data: the records of both, the header, the layouts and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/generate/bin_drawing.h"
#include "generate/bindata.h"
#include "generate/binlisting.h"

namespace pv::test {
namespace {

// The search restarts one character after each hit, so overlapping matches are counted too.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
    return n;
}

// SetUp points the workspace's folder at a temporary directory, so format files saved by useFormat
// stay there and each test starts from default settings.
class BinDataTest : public ::testing::Test {
protected:
    void SetUp() override { resetBinState(ws, dir.path()); }

    // Lists, then builds the data, as every Bin output does.
    std::string build() {
        // The listing pass comes first because it counts the records; the data pass needs that
        // count (see ListingAndWriterWorkFromTheirArgumentsAlone).
        std::string listing = pv::listBinInForce(doc, pv::binInputsInForce(ws), ui);
        built = pv::buildBinDataInForce(doc, pv::binInputsInForce(ws), ui);
        return listing;
    }
    // Saves a preset with the given values overridden as a format file, then selects it by name
    // for the next build.
    void useFormat(const std::string& name, const BinValues& values,
                   std::initializer_list<std::pair<BinKey, const char*>> changes = {}) {
        saveBinFormatFile(ws, name, values, changes);
        ws.settings.binSet = name;
    }
    // The three-Seg cut path of the examples: (0,0) -> (10,0) -> (10,5) -> (0,5).
    void threeSegs() { BinDrawing(doc).line({{0, 0}, {10, 0}, {10, 5}, {0, 5}}); }

    TempDir dir;
    Workspace ws;
    CDezavaduvuDoc doc{ws};
    FakeUi ui{ws};
    // Holds the outcome of the most recent data build, so refusals can be checked after build().
    bool built = false;
};

// The image is 140 header floats, then 20 per record, then one trailing 0. The six records are
// positioning, switch on, three moves and switch off. d[1] adds the mode and speed entries. d[120]
// is the absolute-mode code (relative gives 36), and d[102] to d[104] are start speed, high speed
// and time.
TEST_F(BinDataTest, OrbelPresetListsAndWritesOneCutPath) {
    useFormat(kOrbelFormat, orbelPreset(ws));
    threeSegs();
    EXPECT_EQ(build(),
              "M50 Initial speed:0.000  High speed:0.000  Time:1.000\r\nG90"
              "\r\nG01 X:0.000  Y:0.000\r\nM80 Open"
              "\r\nG01 X:10.000  Y:0.000\r\nG01 X:10.000  Y:5.000\r\nG01 X:0.000  Y:5.000"
              "\r\nM81 Close");
    ASSERT_TRUE(built);
    const int n = 6;
    EXPECT_EQ(ws.binFormat.binRecordCount, n);
    const std::vector<float>& d = doc.binData;
    ASSERT_EQ(d.size(), 140u + 20u * n + 1u);
    EXPECT_EQ(d[0], 20123);
    EXPECT_EQ(d[1], n + 2);  // the mode and speed entries count as records
    EXPECT_EQ(d[120], 35);
    EXPECT_EQ(d[100], 88);
    EXPECT_EQ(d[102], 0);
    EXPECT_EQ(d[103], 0);
    EXPECT_EQ(d[104], 1);
    // Record k's field p; field 19 rises by one per record, from 3 at record 0 to 8 at record 5.
    auto rec = [&](int k, int p) { return d[140 + 20 * k + p]; };
    // positioning: code, flag bits X|Y, coordinates, number after the two entries
    EXPECT_EQ(rec(0, 0), 31);
    EXPECT_EQ(rec(0, 1), 3);
    EXPECT_EQ(rec(0, 19), 3);
    // switch on: outputs 0 and 1 as the mask 3, state 1
    EXPECT_EQ(rec(1, 0), 42);
    EXPECT_EQ(rec(1, 2), 3);
    EXPECT_EQ(rec(1, 3), 1);
    EXPECT_EQ(rec(1, 19), 4);
    // Record 3, the second move, holds the absolute end (10,5).
    EXPECT_EQ(rec(3, 2), 10);
    EXPECT_EQ(rec(3, 3), 5);
    // switch off
    EXPECT_EQ(rec(5, 0), 43);
    EXPECT_EQ(rec(5, 2), 0);
    EXPECT_EQ(rec(5, 19), 8);
    EXPECT_EQ(d.back(), 0);
}

// Every field has its own array of 100 entries after a 10-float header. d[10+k] is record k's
// code, d[110+k] its X or output, d[210+k] its Y or state, and d[510+k] its start speed, taken
// from the first SPEED value 40. Two outputs double the switch records, giving 8.
TEST_F(BinDataTest, FourAxisPresetUsesOneArrayPerField) {
    ws.settings.speedText = "40,2";
    useFormat(kFourAxisFormat, fourAxisPreset(ws));
    threeSegs();
    std::string listing = build();
    EXPECT_NE(listing.find("\r\nM80 Output0 Open\r\nM80 Output1 Open\r\nG01"), std::string::npos);
    EXPECT_NE(listing.find("\r\nM81 Output0 Close\r\nM81 Output1 Close"), std::string::npos);
    ASSERT_TRUE(built);
    const int n = 8;  // positioning, two switch-on, three moves, two switch-off
    EXPECT_EQ(ws.binFormat.binRecordCount, n);
    const std::vector<float>& d = doc.binData;
    ASSERT_EQ(d.size(), 10u + 6u * 100u + 1u);
    EXPECT_EQ(d[0], 561211);
    EXPECT_EQ(d[1], n);  // no mode or speed entry: both codes are "-1"
    EXPECT_EQ(d[10 + 0], 2);
    EXPECT_EQ(d[510 + 0], 40);  // start speed of the record
    EXPECT_EQ(d[10 + 1], 9);    // switch-on records name their output and state
    EXPECT_EQ(d[110 + 1], 0);
    EXPECT_EQ(d[210 + 1], 1);
    EXPECT_EQ(d[110 + 2], 1);
    EXPECT_EQ(d[10 + 4], 2);
    EXPECT_EQ(d[110 + 4], 10);
    EXPECT_EQ(d[210 + 4], 5);
    EXPECT_EQ(d[510 + 4], 40);
    EXPECT_EQ(d[110 + 7], 1);  // the last switch-off: output 1, state 0
    EXPECT_EQ(d[210 + 7], 0);
}

// With no drawing, the listing is empty and the build fails with one message. An array length of 7
// is below the 8 records, and a 2e9 header length is also refused. Each of these refusals reports
// "too much data".
TEST_F(BinDataTest, RefusalsLeaveNoImage) {
    // Nothing loaded.
    useFormat(kOrbelFormat, orbelPreset(ws));
    EXPECT_EQ(pv::listBinInForce(doc, pv::binInputsInForce(ws), ui), "");
    EXPECT_FALSE(pv::buildBinDataInForce(doc, pv::binInputsInForce(ws), ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Please do this again after open or import file!");

    // More records than one array holds.
    useFormat(kFourAxisFormat, fourAxisPreset(ws), {{BinKey::m_FileArrayLen, "7"}});
    threeSegs();
    // The image is filled first so the refusal's clearing of it can be seen.
    doc.binData.assign(3, 1.0f);
    build();
    EXPECT_FALSE(built);
    EXPECT_TRUE(doc.binData.empty());
    EXPECT_EQ(ui.messages.back().text, "Failure!too much data");

    // A header length no memory can hold is refused the same way.
    useFormat(kOrbelFormat, orbelPreset(ws), {{BinKey::m_FileLen, "2000000000"}});
    build();
    EXPECT_FALSE(built);
    EXPECT_EQ(ui.messages.back().text, "Failure!too much data");
}

// G91 selects relative output. The positioning record stays absolute and includes the origin
// offset (5,7); each move after it is end minus start: (10,0), (0,5), (-10,0).
TEST_F(BinDataTest, RelativeModeWritesOffsetsAfterTheAbsolutePositioning) {
    useFormat("rel", orbelPreset(ws), {{BinKey::m_FileMove, "Relative motion"}});
    ws.origin.originOffsetX = 5;
    ws.origin.originOffsetY = 7;
    threeSegs();
    std::string listing = build();
    EXPECT_NE(listing.find("\r\nG91\r\nG01 X:5.000  Y:7.000\r\nM80 Open\r\nG01 X:10.000  Y:0.000"
                           "\r\nG01 X:0.000  Y:5.000\r\nG01 X:-10.000  Y:0.000"),
              std::string::npos)
        << listing;
    ASSERT_TRUE(built);
    EXPECT_EQ(doc.binData[120], 36);  // relative mode code
    EXPECT_EQ(doc.binData[140 + 2], 5);
    EXPECT_EQ(doc.binData[140 + 20 * 3 + 2], 0);
    EXPECT_EQ(doc.binData[140 + 20 * 3 + 3], 5);
}

// Side 1 mirrors Y; the level piece's Y difference 0 is negated after subtraction and stored as -0
// in record 2, field 3.
TEST_F(BinDataTest, MirroredZeroOffsetKeepsItsSign) {
    // The difference first, then the sign: a level piece under a mirrored Y reads -0.
    useFormat("rel", orbelPreset(ws), {{BinKey::m_FileMove, "Relative motion"}});
    ws.settings.originSide = "1";
    BinDrawing(doc).line({{0, 0}, {10, 0}, {10, 5}});
    std::string listing = build();
    EXPECT_NE(listing.find("G01 X:10.000  Y:-0.000\r\nG01 X:0.000  Y:-5.000"), std::string::npos)
        << listing;
    ASSERT_TRUE(built);
    EXPECT_TRUE(std::signbit(doc.binData[140 + 20 * 2 + 3]));
}

// One case: origin side, clockwise flag, the expected listing name and data code, and the centre
// as written.
struct CircleCase {
    const char* side;
    int clockwise;
    const char* name;
    int code;
    double x, y;  // centre as written, absolute, offsets 0
};

// Centre (3,4), radius 2, as record 2 after positioning and switch on. Each mirrored axis negates
// its centre coordinate and flips the written direction once: side 1 turns clockwise 1 into G03,
// while side 3 flips twice and keeps G02. Side "9" acts like side 3, and clockwise 2 acts like 1.
TEST_F(BinDataTest, UnsplitCircleCodeFollowsTheWrittenDirection) {
    const CircleCase cases[] = {
        {"0", 1, "G02", 32, 3, 4},   {"1", 1, "G03", 33, 3, -4}, {"2", 1, "G03", 33, -3, 4},
        {"3", 1, "G02", 32, -3, -4}, {"0", 0, "G03", 33, 3, 4},  {"1", 0, "G02", 32, 3, -4},
        {"9", 0, "G03", 33, -3, -4}, {"1", 2, "G03", 33, 3, -4},
    };
    useFormat(kOrbelFormat, orbelPreset(ws));
    BinDrawing(doc).circle(3, 4, 2, 0);
    // The one circle is reused; only its clockwise flag and the side change between builds.
    Vect* c = doc.groups->vects;
    for (const CircleCase& k : cases) {
        SCOPED_TRACE(std::string(k.side) + " cw " + std::to_string(k.clockwise));
        ws.settings.originSide = k.side;
        c->clockwise = k.clockwise;
        std::string listing = build();
        char line[128];
        // The expected line is formatted with %.3lf so it matches the listing's rounding exactly.
        std::snprintf(line, sizeof line, "\r\n%s X:%.3lf  Y:%.3lf  R:2.000\r\n", k.name, k.x, k.y);
        EXPECT_NE(listing.find(line), std::string::npos) << listing;
        ASSERT_TRUE(built);
        const float* rec = &doc.binData[140 + 20 * 2];
        EXPECT_EQ(rec[0], k.code);
        EXPECT_EQ(rec[2], k.x);
        EXPECT_EQ(rec[3], k.y);
        EXPECT_EQ(rec[17], 2);
        EXPECT_EQ(rec[1], 1 + 2 + 131072);  // centre X, centre Y and the radius at position 17
    }
}

// Side 3, clockwise 1: the start (1,4) is the leftmost point, so the centre offset is (2,0). X is
// mirrored to -2, and Y prints as a plain 0.000.
TEST_F(BinDataTest, UnsplitCircleInOtherLayouts) {
    // Relative single-array: the centre's offset from the start, Y a plain 0.
    useFormat("rel", orbelPreset(ws), {{BinKey::m_FileMove, "Relative motion"}});
    ws.settings.originSide = "3";
    BinDrawing(doc).circle(3, 4, 2, 1);
    std::string listing = build();
    EXPECT_NE(listing.find("\r\nG02 X:-2.000  Y:0.000  R:2.000"), std::string::npos) << listing;

    // Multi-array: through point and end point, counted as two records.
    useFormat(kFourAxisFormat, fourAxisPreset(ws));
    ws.settings.originSide = "0";
    listing = build();
    EXPECT_NE(listing.find("\r\nG05 X:3.000  Y:6.000\r\nG03 X:5.000  Y:4.000"), std::string::npos)
        << listing;
    EXPECT_EQ(ws.binFormat.binRecordCount, 1 + 2 + 2 + 2);
    ASSERT_TRUE(built);
    EXPECT_EQ(doc.binData[10 + 3], 3);  // through point: centre code
    EXPECT_EQ(doc.binData[10 + 4], 5);  // end point: the clockwise circle code
    EXPECT_EQ(doc.binData[110 + 4], 5);
    EXPECT_EQ(doc.binData[210 + 4], 4);

    // Relative multi-array under a mirrored Y: the end's Y offset is the level difference with
    // the mirror's sign (-0 in the data), while the listing shows a plain 0.
    useFormat("rel4", fourAxisPreset(ws), {{BinKey::m_FileMove, "Relative motion"}});
    ws.settings.originSide = "1";
    listing = build();
    EXPECT_NE(listing.find("\r\nG05 X:2.000  Y:-2.000\r\nG03 X:4.000  Y:0.000"), std::string::npos)
        << listing;
    ASSERT_TRUE(built);
    EXPECT_EQ(doc.binData[110 + 4], 4);
    EXPECT_EQ(doc.binData[210 + 4], 0);
    EXPECT_TRUE(std::signbit(doc.binData[210 + 4]));
}

// Each group's positioning goes to its first figure's start. For the ellipse that is (10-4, 20) =
// (6,20); the elliptic arc from 90 degrees starts at (0,2). The arc from 30 to 120 degrees, radius
// 10, starts at (8.660,5.000), passes (2.588,9.659) at 75 degrees and ends at (-5,8.660); the
// clockwise one runs the other way. The leading jump only positions, so five groups give five
// switch pairs.
TEST_F(BinDataTest, GroupsStartWhereTheirFirstFigureStarts) {
    useFormat(kOrbelFormat, orbelPreset(ws));
    BinDrawing b(doc);
    b.group().ellipse(10, 20, 4, 2, 0);
    b.group().earc(0, 0, 4, 2, 0, 90, 180);
    b.group().arc(0, 0, 10, 30, 120);
    b.group().arc(0, 0, 10, 120, 30, 1);
    b.group().jump(1, 1, 7, 8).line({{7, 8}, {9, 8}});
    std::string listing = build();
    const char* expected[] = {
        "\r\nG90\r\nG01 X:6.000  Y:20.000\r\nM80 Open\r\nG01",       // A axis end of the ellipse
        "\r\nM81 Close\r\nG01 X:0.000  Y:2.000\r\nM80 Open\r\nG01",  // the elliptic arc's start
        "\r\nG01 X:8.660  Y:5.000\r\nM80 Open\r\nG05 X:2.588  Y:9.659\r\nG06 X:-5.000  Y:8.660",
        "\r\nG01 X:-5.000  Y:8.660\r\nM80 Open\r\nG05 X:2.588  Y:9.659\r\nG06 X:8.660  Y:5.000",
        "\r\nG01 X:7.000  Y:8.000\r\nM80 Open\r\nG01 X:9.000  Y:8.000\r\nM81 Close",
    };
    for (const char* e : expected) EXPECT_NE(listing.find(e), std::string::npos) << e;
    EXPECT_EQ(count(listing, "M80 Open"), 5);
    EXPECT_EQ(count(listing, "M81 Close"), 5);
    ASSERT_TRUE(built);
}

// A jump inside a group switches off, travels by the relative offset (5-1, 5-0) = (4,5), then
// switches on again.
TEST_F(BinDataTest, JumpInsideAGroupSwitchesOffAndOn) {
    useFormat(kOrbelFormat, orbelPreset(ws), {{BinKey::m_FileMove, "Relative motion"}});
    BinDrawing(doc).line({{0, 0}, {1, 0}}).jump(1, 0, 5, 5).line({{5, 5}, {5, 6}});
    std::string listing = build();
    EXPECT_NE(listing.find("\r\nG01 X:1.000  Y:0.000\r\nM81 Close\r\nG01 X:4.000  Y:5.000"
                           "\r\nM80 Open\r\nG01 X:0.000  Y:1.000\r\nM81 Close"),
              std::string::npos)
        << listing;
}

// With a speed name set, the listing opens with an M50 line: empty SPEED gives 30 and 130, "100"
// gives 0 and 100, "25,3" gives 25 and 125. "默认" counts as "Default", and an empty name still
// writes M50. "-1" drops the line and leaves binStartSpeed at 77.
TEST_F(BinDataTest, ListingSpeedLineAndNames) {
    struct Case {
        const char* speed;
        const char* sspeed;
        const char* speedName;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Default", "M50", "M50 Initial speed:30.000  High speed:130.000  Time:1.000\r\nG90"},
        {"100", "Default", "M50", "M50 Initial speed:0.000  High speed:100.000  Time:1.000\r\n"},
        {"25,3", "默认", "", "M50 Initial speed:25.000  High speed:125.000  Time:1.000\r\n"},
        {"25,3", "", "M50", "M50 Initial speed:25.000  High speed:125.000  Time:1.000\r\n"},
        {"", "-1", "-1", "\r\nG90\r\nG01"},
    };
    BinDrawing(doc).line({{0, 0}, {1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ws.settings.speedText = c.speed;
        ws.binFormat.binStartSpeed = 77;
        useFormat("f", newFormatValues(ws.settings.chinese),
                  {{BinKey::m_FileSSpeed, c.sspeed},
                   {BinKey::m_FileSpeedName, c.speedName},
                   {BinKey::m_FileAbsName, ""}});
        // rfind from position 0 tests whether the listing begins with the expected text.
        EXPECT_EQ(build().rfind(c.expected, 0), 0u);
        if (std::string(c.speedName) == "-1") {
            EXPECT_EQ(ws.binFormat.binStartSpeed, 77);
        }
    }
    // Relative definitions show the relative name; empty names take their defaults.
    useFormat("f", newFormatValues(ws.settings.chinese),
              {{BinKey::m_FileMove, "相对运动"},
               {BinKey::m_FileMoveName, "-1"},
               {BinKey::m_LineName, ""}});
    EXPECT_NE(build().find("\r\nG91\r\nG01 X:"), std::string::npos);
    // A new definition has record length 0: the image is the header only.
    EXPECT_TRUE(built);
    // New values have record length 0, so the image holds only the trailing entry.
    EXPECT_EQ(doc.binData.size(), 1u);
}

// Each coordinate in the listing must equal printf's %.3lf output, including halfway rounding,
// huge values, a subnormal and negatives.
TEST_F(BinDataTest, ListingNumbersMatchPrintf) {
    const double values[] = {0.0005,      1.0005, 2.0625,      -2.0625, 0.0015, -0.0004, 999.9995,
                             1e12 + 0.25, 1e20,   123.4564999, 5e-320,  -7.0,   0.125,   4.0015};
    useFormat(kOrbelFormat, orbelPreset(ws));
    BinDrawing b(doc);
    for (double v : values) b.jump(0, 0, v, -v);
    std::string listing = build();
    for (double v : values) {
        char line[256];
        std::snprintf(line, sizeof line, "\r\nG01 X:%.3lf  Y:%.3lf\r\n", v, -v);
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    }
}

// Each pass reports the unknown figure once, the listing first, and skips it. The record count 4
// is positioning, switch on, one move and switch off.
TEST_F(BinDataTest, UnknownFigureIsReportedByBothAndSkipped) {
    useFormat(kOrbelFormat, orbelPreset(ws));
    BinDrawing(doc).line({{0, 0}, {1, 0}}).figure(VECT_OTHER);
    build();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Error");
    EXPECT_EQ(ui.messages[1].text, "fault");
    EXPECT_EQ(ws.binFormat.binRecordCount, 4);
}

// "-1" takes speeds from SPEED: start 50, high 150; with no SPEED the start is 30 and high 0.
// "Default" texts count as 0. Explicit values are used as given, except that the case with -5
// expects a high speed of 0.
TEST_F(BinDataTest, HeaderSpeedsFollowTheDefinitionOrTheSpeedSetting) {
    struct Case {
        const char* speed;
        const char* s;
        const char* e;
        const char* t;
        float start, high, time;
    };
    const Case cases[] = {
        {"50,1", "-1", "-1", "-1", 50, 150, 1},  // from SPEED
        {"", "-1", "-1", "-1", 30, 0, 1},        // neither: 30, and no derived high speed
        {"50,1", "Default", "Default", "Default", 0, 0, 0},  // texts count as 0
        {"50,1", "12", "-5", "2.5", 12, 0, 2.5f},
    };
    BinDrawing(doc).line({{0, 0}, {1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ws.settings.speedText = c.speed;
        useFormat(kOrbelFormat, orbelPreset(ws),
                  {{BinKey::m_FileSSpeed, c.s},
                   {BinKey::m_FileESpeed, c.e},
                   {BinKey::m_FileTime, c.t},
                   {BinKey::m_FileSpeedName, "-1"}});
        build();
        ASSERT_TRUE(built);
        EXPECT_EQ(doc.binData[102], c.start);
        EXPECT_EQ(doc.binData[103], c.high);
        EXPECT_EQ(doc.binData[104], c.time);
    }
}

// The format is copied out of the workspace, and the workspace values are changed afterwards, so
// only the arguments can produce the offset X 100, the count of 6 and the unchanged 99.
TEST_F(BinDataTest, ListingAndWriterWorkFromTheirArgumentsAlone) {
    useFormat(kOrbelFormat, orbelPreset(ws));
    threeSegs();
    ASSERT_TRUE(LoadBinFormat(ws, kOrbelFormat));
    BinValues format = ws.binFormat.format;
    // What the program state holds must not reach either output.
    ws.binFormat.binRecordCount = 99;
    ws.origin.originOffsetX = 55;
    BinInputs in;
    in.loaded = true;
    in.chinese = false;
    in.coords = {100, 0, axisSigns("0")};
    in.split = {0.01f, false, false};
    BinCounts counts;
    const std::string listing = BuildBinListing(doc, format, in, counts, ui);
    EXPECT_NE(listing.find("G01 X:100.000  Y:0.000"), std::string::npos);
    EXPECT_EQ(counts.recordCount, 6);
    EXPECT_EQ(ws.binFormat.binRecordCount, 99);
    ASSERT_TRUE(BuildBinData(doc, format, in, counts, ui));
    ASSERT_EQ(doc.binData.size(), 140u + 20u * 6 + 1u);
    EXPECT_EQ(doc.binData[1], 6 + 2);
    EXPECT_EQ(doc.binData[140 + 2], 100);  // the positioning record's X
    // A writer given fewer records than the drawing holds leaves the rest out.
    counts.recordCount = 2;
    ASSERT_TRUE(BuildBinData(doc, format, in, counts, ui));
    EXPECT_EQ(doc.binData.size(), 140u + 20u * 2 + 1u);
}

}  // namespace
}  // namespace pv::test
