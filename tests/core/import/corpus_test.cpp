// The import through the CAD library on sample drawings written by other programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/drawing_state.h"
#include "base/settings.h"
#include "document/import.h"
#include "document/model.h"
#include "support/fakes.h"

namespace pv {
namespace {

std::string corpus(const std::string& name) {
    return std::string(PLOTVANE_CORPUS_DIR) + "/" + name;
}

class CorpusImport : public ::testing::Test {
protected:
    void SetUp() override {
        ws.settings.chinese = false;
        if (!std::filesystem::exists(PLOTVANE_CORPUS_DIR)) GTEST_SKIP() << "no sample drawings";
    }
    Workspace ws;
    CDezavaduvuDoc doc{ws};
    test::FakeUi ui{ws};
};

// Every figure of the drawing is one the writer knows, and the text holds one section per group.
void expectConvertedDrawing(CDezavaduvuDoc& doc) {
    int groups = 0, figures = 0;
    forEachMember(doc.groups, [&](VectGroup& g) {
        ++groups;
        forEachMember(g.vects, [&](Vect& v) {
            ++figures;
            EXPECT_NE(v.type, VECT_UNIDENTIFIED);
            EXPECT_NE(v.segs, nullptr);
        });
    });
    EXPECT_GT(figures, 0);
    const std::string& text = doc.ws.drawing.docText;
    size_t sections = 0;
    for (size_t p = text.find("[COVERAGE]"); p != std::string::npos;
         p = text.find("[COVERAGE]", p + 1)) {
        ++sections;
    }
    EXPECT_EQ(sections, static_cast<size_t>(groups));
    EXPECT_EQ(text, doc.text);
}

TEST_F(CorpusImport, DxfFilesOfSeveralWriters) {
    for (const char* name : {"dxf/forms.dxf", "dxf/6_closed_loop_with_arcs.dxf",
                             "dxf/multi_insert_with_attribs.dxf", "dxf/cc_dxflib.dxf"}) {
        SCOPED_TRACE(name);
        ws = Workspace{};
        ws.settings.chinese = false;
        ASSERT_TRUE(importPath(doc, corpus(name), ui));
        EXPECT_EQ(ws.drawing.sourceKind, "dxf");
        EXPECT_GE(ws.import.groupNumber, 1);
        expectConvertedDrawing(doc);
        // Centred: the middle of the extents is the drawing's origin.
        const Extents& e = ws.drawing.extents;
        EXPECT_DOUBLE_EQ(ws.drawing.zeroX, e.minX + (e.maxX - e.minX) * 0.5);
    }
}

TEST_F(CorpusImport, NothingDrawableKeepsTheDrawing) {
    ASSERT_TRUE(importPath(doc, corpus("dxf/forms.dxf"), ui));
    const std::string text = ws.drawing.docText;
    const int groupCount = ws.import.groupCount;
    // Only a hatch: the image is empty, the skipped hatch is reported, the drawing stays.
    EXPECT_FALSE(importPath(doc, corpus("dxf/clockwise_arcs_hatch.dxf"), ui));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "The image is empty!\n" +
                                       corpus("dxf/clockwise_arcs_hatch.dxf") +
                                       ": the file holds no entity that can be drawn");
    EXPECT_EQ(ui.messages[1].text, "Skipped unsupported entities: HATCH 1");
    EXPECT_EQ(ws.drawing.docText, text);
    EXPECT_EQ(ws.import.groupCount, groupCount);
}

TEST_F(CorpusImport, CapitalDxfExtensionIsRefused) {
    EXPECT_FALSE(importPath(doc, corpus("dxf/POLI-ALL210_12.DXF"), ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Failed to open file");
    EXPECT_TRUE(ws.drawing.docText.empty());
    EXPECT_EQ(ws.import.groupCount, 0);
}

TEST_F(CorpusImport, PltWithTheUnitDialogCancelled) {
    // Lower-case extension accepted; the cancelled dialog leaves 1016 plotter units per inch.
    ASSERT_TRUE(importPath(doc, corpus("plt/1152.plt"), ui));
    EXPECT_EQ(ui.dialogNames, std::vector<std::string>{"SETUNIT"});
    EXPECT_EQ(ws.settings.plotUnit, 1016);
    EXPECT_EQ(ws.drawing.sourceKind, "PLT");
    expectConvertedDrawing(doc);
    // Upper-case extension, imported on top: the groups add up.
    const int before = ws.import.groupCount;
    ASSERT_TRUE(importPath(doc, corpus("plt/test2a-Layout1.PLT"), ui));
    EXPECT_GT(ws.import.groupCount, before);
}

TEST_F(CorpusImport, AiFile) {
    ASSERT_TRUE(importPath(doc, corpus("ai/ps2ai_shapes.ai"), ui));
    EXPECT_EQ(ws.drawing.sourceKind, "ai");
    expectConvertedDrawing(doc);
}

}  // namespace
}  // namespace pv
