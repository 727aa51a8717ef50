// An SVG drawing and the DXF of the same shapes (made with ezdxf, see the fixtures' script)
// become the same drawing, and .svg is read wherever drawings are read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli.h"
#include "document/formats.h"
#include "support/fakes.h"

namespace pv {
namespace {

const std::string kFixtures = std::string(PLOTVANE_SOURCE_DIR) + "/tests/cad/svg/fixtures/";

std::string convert(const std::string& input, std::string& err) {
    const char* argv[] = {"plotvane-cli", "convert", input.c_str(), "-o", "-", "--kind", "pvn"};
    std::ostringstream out, errs;
    const int status = cli::run(7, argv, out, errs);
    err = errs.str();
    EXPECT_EQ(status, 0) << err;
    return out.str();
}

// Splits a pvn text into its words; numbers are compared within `tol`, the rest exactly.
void expectSameDrawing(const std::string& a, const std::string& b, double tol) {
    std::istringstream sa(a), sb(b);
    std::string wa, wb;
    int n = 0;
    while (true) {
        const bool ga = static_cast<bool>(sa >> wa), gb = static_cast<bool>(sb >> wb);
        ASSERT_EQ(ga, gb) << "one text ends at word " << n;
        if (!ga) break;
        ++n;
        char* ea = nullptr;
        char* eb = nullptr;
        const double va = std::strtod(wa.c_str(), &ea), vb = std::strtod(wb.c_str(), &eb);
        if (ea != wa.c_str() && eb != wb.c_str())
            EXPECT_NEAR(va, vb, tol) << "word " << n;
        else
            EXPECT_EQ(wa, wb) << "word " << n;
    }
    EXPECT_GT(n, 100);
}

TEST(SvgImport, SameDrawingAsTheDxfOfTheSameShapes) {
    std::string err;
    const std::string fromSvg = convert(kFixtures + "shapes.svg", err);
    EXPECT_EQ(err, "");
    const std::string fromDxf = convert(kFixtures + "shapes.dxf", err);
    expectSameDrawing(fromSvg, fromDxf, 0.01);
}

TEST(SvgImport, RegisteredAsADrawingFormat) {
    const FileFormat* f = formatOfPath("/a/b.svg");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, FileFormat::Kind::Import);
    EXPECT_EQ(f->import, ImportKind::Svg);
    EXPECT_STREQ(f->sourceKind, "svg");
    EXPECT_EQ(formatOfPath("/a/b.SVG"), nullptr);  // extensions compare exactly, as for dxf

    // What was passed over is reported once, and a file with nothing to draw is refused.
    test::TempDir dir;
    test::writeFile(dir.file("a.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 h1\"/>"
                    "<text>x</text><path d=\"M0 0 h1\" fill=\"none\"/></svg>");
    std::string err;
    convert(dir.file("a.svg"), err);
    EXPECT_EQ(err, "Skipped unsupported entities: unpainted 1, text 1\n");
    test::writeFile(dir.file("b.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const std::string path = dir.file("b.svg"), output = dir.file("b.pvn");
    const char* argv[] = {"plotvane-cli", "convert", path.c_str(), "-o", output.c_str()};
    std::ostringstream out, errs;
    EXPECT_EQ(cli::run(5, argv, out, errs), 2);
    EXPECT_EQ(errs.str(), "The image is empty!\n" + path + ": no drawable element\n");
}

}  // namespace
}  // namespace pv
