// The export command: the branch by extension, the file dialog, the Bin file title and the
// written files.
#include "generate/export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "base/runstate.h"
#include "core/generate/bin_drawing.h"
#include "generate/basic.h"
#include "generate/bindata.h"
#include "generate/binlisting.h"

namespace pv::test {
namespace {

// Each test starts from a reset Bin state rooted in the temporary directory, a document holding
// one polyline through (0,0), (10,0) and (10,5), and the kOrbelFormat preset saved as a Bin format
// file and selected in the settings.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetBinState(ws, dir.path());
        BinDrawing(doc).line({{0, 0}, {10, 0}, {10, 5}});
        saveBinFormatFile(ws, kOrbelFormat, orbelPreset(ws));
        ws.settings.binSet = kOrbelFormat;
    }
    // Reads a file back as 4-byte floats in the machine's byte order; trailing bytes short of a
    // whole float are dropped, so a 10-byte file gives 2 floats.
    std::vector<float> floats(const std::string& path) {
        std::string b = readFile(path);
        std::vector<float> f(b.size() / 4);
        std::memcpy(f.data(), b.data(), f.size() * 4);
        return f;
    }

    // Members are built in declaration order, so ws exists before doc and ui are constructed from
    // it.
    TempDir dir;
    Workspace ws;
    CDezavaduvuDoc doc{ws};
    FakeUi ui{ws};
};

// exportKind picks bas or bin only from an exact lowercase extension of the last path component;
// uppercase, missing or other extensions, and a .bas directory name, all fall to csv.
TEST_F(ExportTest, ExtensionChoosesTheBranch) {
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"a.bas", "bas"}, {"a.bin", "bin"},   {"a.csv", "csv"}, {"a.BAS", "csv"},
                 {"a", "csv"},     {"x.bas/a", "csv"}, {"a.txt", "csv"}};
    for (const auto& c : cases) EXPECT_EQ(exportKind(c.name), c.kind) << c.name;
    // fileTitle drops the directory, even one whose name holds a dot, and the extension.
    EXPECT_EQ(fileTitle("/tmp/dir.x/File3.bin"), "File3");
    // textFileBytes keeps CR LF, widens a lone LF to CR LF and drops a lone CR, so c CR d becomes
    // cd.
    EXPECT_EQ(textFileBytes("a\r\nb\nc\rd"), "a\r\nb\r\ncd");
}

// With no path queued the fake dialog cancels; the proposed name counts written exports (File1,
// File2, File3) and the filter index recalls the kind of the last one, 1 bas, 2 bin, 3 csv, in the
// filter string's order.
TEST_F(ExportTest, CommandAsksForTheFileAndRemembersTheKind) {
    // Cancel: nothing happens, the counter stays.
    EXPECT_EQ(exportCommand(doc, ui), ExportResult::Cancelled);
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "File1");
    EXPECT_EQ(ui.fileDialogs[0].defaultExt, "bas");
    EXPECT_TRUE(ui.fileDialogs[0].overwritePrompt);
    EXPECT_EQ(ui.fileDialogs[0].filterIndex, 1);
    EXPECT_EQ(ui.fileDialogs[0].filter,
              "Basic File(*.bas)|*.bas|Binary File(*.bin)|*.bin|Tabular Data File(*.csv)|*.csv|");

    // A queued path is what the next file dialog returns.
    ui.files.push_back(dir.file("File1.bin"));
    EXPECT_EQ(exportCommand(doc, ui), ExportResult::Written);
    ui.files.push_back(dir.file("t.csv"));
    exportCommand(doc, ui);
    EXPECT_EQ(ui.fileDialogs[2].proposedName, "File2");
    EXPECT_EQ(ui.fileDialogs[2].filterIndex, 2);  // after a Bin export
    exportCommand(doc, ui);
    // Index 3 is the csv filter, remembered from t.csv; this dialog cancels because no path is
    // left.
    EXPECT_EQ(ui.fileDialogs[3].filterIndex, 3);
    EXPECT_EQ(ui.fileDialogs[3].proposedName, "File3");
    EXPECT_TRUE(ui.messages.empty());

    // A running simulation disables the command.
    ws.run.simulating = true;
    EXPECT_EQ(exportCommand(doc, ui), ExportResult::Cancelled);
    // Still four dialogs: the command returns before opening one.
    EXPECT_EQ(ui.fileDialogs.size(), 4u);
}

TEST_F(ExportTest, BinFileCarriesTheTitleInsideItsRange) {
    ASSERT_EQ(exportToFile(doc, dir.file("AB.bin"), pv::exportInputsInForce(ws), ui),
              ExportResult::Written);
    // The file is exactly the in-memory image, one float per 4 bytes; the title of AB.bin is
    // written as character codes, A = 65 and B = 66, followed by zero padding.
    std::vector<float> f = floats(dir.file("AB.bin"));
    ASSERT_EQ(f.size(), doc.binData.size());
    EXPECT_EQ(f[0], 20123);
    EXPECT_EQ(std::vector<float>(f.begin() + 2, f.begin() + 11),
              (std::vector<float>{65, 66, 0, 0, 0, 0, 0, 0, 0}));

    // The title is cut at the range's end; bytes above 127 are negative.
    std::vector<float> d(12, 7.0f);
    // Ranges are zero-based and inclusive: 2-9 covers indices 2 to 9, eight floats, so only
    // ABCDEFGH fits.
    putBinTitle(d, "2-9", "ABCDEFGHIJKL");
    EXPECT_EQ(d, (std::vector<float>{7, 7, 65, 66, 67, 68, 69, 70, 71, 72, 7, 7}));
    d.assign(4, 7.0f);
    // Byte 0xE4 is 228 unsigned and -28 as a signed char; the rest of the range, index 2, is
    // padded with 0.
    putBinTitle(d, "1-2", "\xE4");
    EXPECT_EQ(d, (std::vector<float>{7, -28, 0, 7}));
    // Ranges reaching outside the image are clipped to it; empty and disabled ranges write
    // nothing.
    const struct {
        const char* range;
        std::vector<float> after;
    } cases[] = {
        {"2-29", {7, 7, 65, 66}}, {"5", {65, 66, 0, 0}}, {"-1", {7, 7, 7, 7}},
        {"3-1", {7, 7, 7, 7}},    {"6-9", {7, 7, 7, 7}}, {"-3", {65, 66, 0, 0}},
    };
    // 2-29 is clipped to indices 2 and 3; 3-1 runs backwards and 6-9 starts past the four floats,
    // so both leave the 7s; 5 and -3 both fill from index 0 with zeros after AB.
    for (const auto& c : cases) {
        d.assign(4, 7.0f);
        putBinTitle(d, c.range, "AB");
        EXPECT_EQ(d, c.after) << c.range;
    }
}

TEST_F(ExportTest, TextBranchesWriteCrLfFiles) {
    // Besides the Basic file, p.txt below goes down the csv branch.
    ws.settings.insertBefore = "A\nB";
    ASSERT_EQ(exportToFile(doc, dir.file("p.bas"), pv::exportInputsInForce(ws), ui),
              ExportResult::Written);
    const std::string bas = readFile(dir.file("p.bas"));
    // rfind at position 0 tests that the file begins with the header line.
    EXPECT_EQ(bas.rfind("'This is Basic code:\r\n", 0), 0u);
    // insertBefore's LF-separated lines come out as CR LF lines ahead of the first move, which is
    // relative: (10,0) minus (0,0).
    EXPECT_NE(bas.find("\r\nA\r\nB\r\n MOVE (10.00, 0.00)"), std::string::npos) << bas;
    // The written file is doc.basicText passed through textFileBytes.
    EXPECT_EQ(bas, textFileBytes(doc.basicText));
    ASSERT_EQ(exportToFile(doc, dir.file("p.txt"), pv::exportInputsInForce(ws), ui),
              ExportResult::Written);
    // Each point gives three lines, a flag then x and y as differences from the previous point, so
    // (10,0) after (0,0) gives 10.00, 0.00 and (10,5) after (10,0) gives 0.00, 5.00.
    EXPECT_EQ(readFile(dir.file("p.txt")),
              "1\r\n0.00\r\n0.00\r\n0\r\n10.00\r\n0.00\r\n0\r\n0.00\r\n5.00\r\n");

    // Failures are told, not taken for success, and leave no file.
    EXPECT_EQ(exportToFile(doc, dir.file("none/p.bas"), pv::exportInputsInForce(ws), ui),
              ExportResult::Failed);
    // The message names the path and the system's error text for the missing none directory.
    EXPECT_EQ(ui.messages.back().text,
              "Export file failed!\n" + dir.file("none/p.bas") + ": No such file or directory");
    EXPECT_EQ(exportToFile(doc, dir.file("none/p.bin"), pv::exportInputsInForce(ws), ui),
              ExportResult::Failed);
    EXPECT_EQ(ui.messages.back().text,
              "Export bin failed!\n" + dir.file("none/p.bin") + ": No such file or directory");
    // A four-axis format with array length 2 is reported as Refused rather than Failed, and no
    // file is created.
    saveBinFormatFile(ws, kOrbelFormat, fourAxisPreset(ws), {{BinKey::m_FileArrayLen, "2"}});
    EXPECT_EQ(exportToFile(doc, dir.file("q.bin"), pv::exportInputsInForce(ws), ui),
              ExportResult::Refused);
    EXPECT_FALSE(fileExists(dir.file("q.bin")));

    // A definition without its keys is refused by name instead of giving a header-only image.
    writeFile(dir.file("BinFormat/" + std::string(kOrbelFormat) + ".ini"), "garbage\n");
    EXPECT_EQ(exportToFile(doc, dir.file("q.bin"), pv::exportInputsInForce(ws), ui),
              ExportResult::Refused);
    EXPECT_NE(ui.messages.back().text.find("is unusable"), std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("q.bin")));
}

// No output ever carries a number that is not finite: a drawing holding one (or one that
// overflows on the way, in the program's differences or in the Bin image's 32-bit floats) is
// refused by every generator with one message, and no file is written.
TEST_F(ExportTest, NumbersOutOfRangeAreRefusedByEveryOutput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::function<void(BinDrawing&)> draw;
        bool basic, listing, data;  // refused by the Basic program, the listing, the Bin data
    } rows[] = {
        {"a line to infinity",
         [&](BinDrawing& d) {
             // An infinite endpoint is refused by all three outputs.
             d.line({{0, 0}, {inf, 0}});
         },
         true, true, true},
        {"a radius that is not a number", [&](BinDrawing& d) { d.circle(0, 0, nan); }, true, true,
         true},
        {"a difference that overflows",
         [](BinDrawing& d) {
             // Both endpoints are finite but their difference, 2e308, overflows to infinity; the
             // listing takes it, while the Basic program and the Bin data refuse it.
             d.line({{-1e308, 0}, {1e308, 0}});
         },
         true, false, true},
        {"a coordinate beyond the float range",
         [](BinDrawing& d) {
             // 1e39 is finite as a double but above the float maximum of about 3.4e38, so only the
             // 32-bit Bin image refuses it.
             d.line({{0, 0}, {1e39, 0}});
         },
         false, false, true},
        // Once made millions of commands out of one arc, and hung.
        {"an elliptic arc of 1e300 degrees",
         [](BinDrawing& d) {
             // The elliptic arc is built by hand: semi-axes 10 and 5 in a and b, the angles on its
             // first seg.
             d.figure(VECT_EARC);
             Vect* v = d.last();
             v->a = 10;
             v->b = 5;
             v->segs->startAngle = 0;
             v->segs->endAngle = 1e300;
         },
         true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh state, format file and document, so no row sees another's
        // drawing or generated text.
        resetBinState(ws, dir.path());
        saveBinFormatFile(ws, kOrbelFormat, orbelPreset(ws));
        ws.settings.binSet = kOrbelFormat;
        CDezavaduvuDoc d(ws);
        BinDrawing drawing(d);
        r.draw(drawing);
        // Cleared so the message checks below see only this row's output.
        ui.messages.clear();
        const std::string refused =
            "The drawing holds a number that is out of range or not a number!";

        EXPECT_EQ(GenerateBasic(d, pv::basicInputsInForce(ws), ui).empty(), r.basic);
        EXPECT_EQ(exportToFile(d, dir.file("o.bas"), pv::exportInputsInForce(ws), ui) ==
                      ExportResult::Refused,
                  r.basic);
        EXPECT_EQ(exportToFile(d, dir.file("o.csv"), pv::exportInputsInForce(ws), ui) ==
                      ExportResult::Refused,
                  r.basic);
        // A refused text export leaves no file at all.
        EXPECT_EQ(fileExists(dir.file("o.bas")), !r.basic);
        EXPECT_EQ(fileExists(dir.file("o.csv")), !r.basic);
        if (r.basic) {
            EXPECT_EQ(ui.messages.back().text, refused);
        } else {
            // When the program is accepted it must hold no spelled-out infinity or NaN either.
            EXPECT_EQ(d.basicText.find("inf"), std::string::npos);
            EXPECT_EQ(d.basicText.find("nan"), std::string::npos);
        }

        EXPECT_EQ(pv::listBinInForce(d, pv::binInputsInForce(ws), ui).empty(), r.listing);
        // The Bin data follows the listing's records; after a refused listing there are none.
        const bool dataOk = pv::buildBinDataInForce(d, pv::binInputsInForce(ws), ui);
        // Only checked when the listing succeeds; after a refused listing the test fixes nothing
        // about what the data build returns.
        if (!r.listing) {
            EXPECT_EQ(dataOk, !r.data);
        }
        if (r.listing || r.data) {
            EXPECT_EQ(ui.messages.back().text, refused);
        }
        // Whatever happened, the image never keeps a non-finite float.
        for (float f : d.binData) EXPECT_TRUE(std::isfinite(f));
        EXPECT_EQ(exportToFile(d, dir.file("o.bin"), pv::exportInputsInForce(ws), ui) ==
                      ExportResult::Refused,
                  r.listing || r.data);
        EXPECT_EQ(fileExists(dir.file("o.bin")), !r.listing && !r.data);
        // Removed so the next row's fileExists checks see only what that row writes.
        std::remove(dir.file("o.bas").c_str());
        std::remove(dir.file("o.csv").c_str());
        std::remove(dir.file("o.bin").c_str());
    }
}

}  // namespace
}  // namespace pv::test
