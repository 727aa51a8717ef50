// What the import tells the user when a drawing yields nothing: the fixed text, and the reader's
// reason (naming the file) on the next line of the same box; and the skipped-entity report,
// whose list of kinds is capped.
#include <gtest/gtest.h>

#include <string>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "document/doc.h"
#include "document/import.h"
#include "support/fakes.h"

namespace pv {
namespace {

class ImportMessage : public ::testing::Test {
protected:
    Workspace ws;
    // doc and ui are both built from ws, which is declared above them.
    CDezavaduvuDoc doc{ws};
    test::FakeUi ui{ws};
    test::TempDir dir;
};

TEST_F(ImportMessage, EmptyImageGivesTheReasonOnTheNextLine) {
    struct Row {
        std::string name, bytes, reason;
    };
    // Each file yields nothing to its reader, so the message is the fixed text, a newline, the
    // path, and then the reader's reason.
    const Row rows[] = {
        {"empty.dxf", "", ": the file is empty"},
        {"noise.plt", "Dear reader, this letter is not a plot.\n",
         ": not an HPGL file (no plotter command at the start)"},
        {"text.ai", "%!PS-Adobe-3.0\n%%EndSetup\n%%Trailer\n", ": no painted paths in the drawing"},
    };
    // Both languages are checked; only the fixed first line changes.
    for (bool chinese : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            ws.settings.chinese = chinese;
            // Cleared so that messages[0] belongs to this row.
            ui.messages.clear();
            const std::string path = dir.file(r.name);
            test::writeFile(path, r.bytes);
            EXPECT_FALSE(importPath(doc, path, ui));
            ASSERT_FALSE(ui.messages.empty());
            EXPECT_EQ(ui.messages[0].text,
                      std::string(chinese ? "图像为空！" : "The image is empty!") + "\n" + path +
                          r.reason);
        }
    }
    ws.settings.chinese = false;
    ui.messages.clear();
    // This file is never written, so the reason comes from failing to read it.
    const std::string missing = dir.file("missing.dxf");
    EXPECT_FALSE(importPath(doc, missing, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The image is empty!\ncannot read " + missing + ": no such file or directory");
}

TEST_F(ImportMessage, SkippedKindsBeyondTheListAreCountedTogether) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    // Twenty-five unknown kinds, each appearing twice, then one LINE, so the import succeeds with
    // the skip report as its only message.
    for (int i = 0; i < 25; ++i)
        dxf += "0\nK" + std::to_string(i) + "\n0\nK" + std::to_string(i) + "\n";
    dxf += "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n";
    test::writeFile(dir.file("many.dxf"), dxf);
    ws.settings.chinese = false;
    ASSERT_TRUE(importPath(doc, dir.file("many.dxf"), ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    std::string want = "Skipped unsupported entities: ";
    // The first 20 kinds are listed by name with count 2, and the 5 left over are counted
    // together: 5 × 2 gives "others 10".
    for (int i = 0; i < 20; ++i) want += (i ? ", K" : "K") + std::to_string(i) + " 2";
    EXPECT_EQ(ui.messages[0].text, want + ", others 10");
}

}  // namespace
}  // namespace pv
