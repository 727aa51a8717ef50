// Hostile drawings that once crashed, hung or exhausted a reader, or carried numbers that are not
// numbers into a drawing: each must end with items or a reason, within the memory budget, with
// every delivered value finite and in range, and with what was passed over in the report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../src/cad/read_limits.h"
#include "cad/hostile_inputs.h"
#include "cad/import.h"

namespace {

enum class Reader { Dxf, Hpgl, Ai };

struct Outcome {
    VectGroup* groups = nullptr;
    cad::ImportReport report;
    std::size_t items = 0, segs = 0;
    bool allSane = true;
    ~Outcome() { Plotvane_DeleteChain(groups); }
};

void read(Reader reader, const std::string& bytes, Outcome& out) {
    cad::ReadOptions options;
    options.tolerance = reader == Reader::Dxf ? 1e-6 : 1e-4;
    switch (reader) {
        case Reader::Dxf:
            out.groups = cad::readDxf(bytes, options, out.report);
            break;
        case Reader::Hpgl:
            out.groups = cad::readHpgl(bytes, options, out.report);
            break;
        case Reader::Ai:
            out.groups = cad::readAi(bytes, options, out.report);
            break;
    }
    // HPGL delivers plotter units x 25.4, within 1e10 plotter units.
    const double bound = reader == Reader::Hpgl ? 1e10 * 25.4 : cad::kMaxCoordinate;
    auto ok = [&](double v) { return std::isfinite(v) && std::fabs(v) <= bound; };
    VectGroup* g = out.groups;
    if (!g) return;
    do {
        Vect* v = g->vects;
        do {
            ++out.items;
            out.allSane = out.allSane && ok(v->a) && ok(v->b) && ok(v->cx) && ok(v->cy) &&
                          std::isfinite(v->rot);
            Seg* s = v->segs;
            do {
                ++out.segs;
                out.allSane = out.allSane && ok(s->startX) && ok(s->startY) && ok(s->endX) &&
                              ok(s->endY) && std::isfinite(s->startAngle) &&
                              std::isfinite(s->endAngle);
                s = s->next;
            } while (s != v->segs);
            v = v->next;
        } while (v != g->vects);
        g = g->next;
    } while (g != out.groups);
}

std::int64_t skipped(const cad::ImportReport& r, const std::string& kind) {
    for (const auto& s : r.skipped)
        if (s.kind == kind) return s.count;
    return 0;
}

struct Case {
    const char* name;
    Reader reader;
    std::string (*make)();
    std::size_t minItems;  // items that must come back (0: a reason instead is fine)
    const char* reported;  // a kind the report must name, or null
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make();
    Outcome out;
    read(c.reader, bytes, out);
    if (!out.groups) {
        EXPECT_FALSE(out.report.error.empty());
    }
    EXPECT_GE(out.items, c.minItems) << out.report.error;
    EXPECT_TRUE(out.allSane);
    // What came back fits the memory budget of a file of this size.
    EXPECT_LE(out.items * cad::kItemCost + out.segs * cad::kSegCost, cad::itemBudget(bytes.size()));
    if (c.reported) {
        EXPECT_GT(skipped(out.report, c.reported), 0) << c.reported;
    }
}

// Reference cycles and deep chains on the PDF side of Illustrator files.
TEST(HostileInputs, Crash) {
    const Case cases[] = {
        {"layer dictionaries naming each other", Reader::Ai, hostile::ocmdCycle, 1, nullptr},
        {"layer dictionary naming itself", Reader::Ai, hostile::ocmdSelf, 1, nullptr},
        {"20,000 chained layer dictionaries", Reader::Ai, [] { return hostile::ocmdChain(20000); },
         1, nullptr},
        {"forms calling each other", Reader::Ai, hostile::formCycle, 2,
         "form nested too deeply or in itself"},
    };
    for (const Case& c : cases) check(c);
}

// Small inputs whose expansion is counted before it is done.
TEST(HostileInputs, Hang) {
    const Case cases[] = {
        {"40 blocks each inserting the next twice", Reader::Dxf,
         [] { return hostile::nestedBlocks(40); }, 1000, "entities beyond the size limit"},
        {"16 forms each calling the next 10 times", Reader::Ai,
         [] { return hostile::nestedForms(16, 10); }, 1000, nullptr},
        {"16 forms each calling the next 100 times, the last empty", Reader::Ai,
         [] { return hostile::nestedForms(16, 100, false); }, 0, "content beyond the work limit"},
    };
    for (const Case& c : cases) check(c);

    // 300,000 unknown names: the first 20 kinds are listed, the rest counted; the line after
    // them is read.
    Outcome out;
    read(Reader::Dxf, hostile::unknownNames(300000), out);
    EXPECT_EQ(out.items, 1u);
    ASSERT_EQ(out.report.skipped.size(), cad::ImportReport::kMaxKinds);
    EXPECT_EQ(out.report.skipped.front().kind, "X1");
    EXPECT_EQ(out.report.skipped.back().kind, "X20");
    EXPECT_EQ(out.report.otherSkipped, 300000 - 20);
}

// Inputs that once took gigabytes: what fits is kept and the cut reported.
TEST(HostileInputs, Memory) {
    const Case cases[] = {
        {"block as a 1,048,576 x 1,048,576 array", Reader::Dxf,
         [] { return hostile::blockArray(1 << 20, 1 << 20, 2, 523000); }, 1000,
         "entities beyond the size limit"},
        {"1,200 CI100000 circles", Reader::Hpgl, [] { return hostile::hpglCircles(1200, 100000); },
         10, "strokes beyond the size limit"},
        {"one stroke of 600,000 points", Reader::Hpgl, [] { return hostile::hpglStroke(600000); },
         1, "strokes beyond the size limit"},
        {"a path of 600,000 pieces", Reader::Ai,
         [] {
             std::string body = "0 0 m\n";
             for (int i = 0; i < 300000; ++i) body += "1 1 l 0 0 l\n";
             return hostile::psAi(body + "S\n");
         },
         1, "paths beyond the size limit"},
    };
    for (const Case& c : cases) check(c);

    // A long stroke is cut short, not dropped: it keeps the points that fit, in order.
    Outcome out;
    read(Reader::Hpgl, hostile::hpglStroke(600000), out);
    ASSERT_EQ(out.items, 1u);
    EXPECT_GT(out.segs, 100000u);
    EXPECT_EQ(skipped(out.report, "strokes beyond the size limit"), 1);
}

// Numbers that are not numbers, or whose use would overflow, are passed over and counted.
TEST(HostileInputs, NonFinite) {
    const Case cases[] = {
        {"DXF nan", Reader::Dxf, [] { return hostile::dxfBadLine("nan"); }, 2,
         "entities with numbers out of range"},
        {"DXF inf", Reader::Dxf, [] { return hostile::dxfBadLine("inf"); }, 2,
         "entities with numbers out of range"},
        {"DXF -inf", Reader::Dxf, [] { return hostile::dxfBadLine("-inf"); }, 2,
         "entities with numbers out of range"},
        {"DXF 1e308", Reader::Dxf, [] { return hostile::dxfBadLine("1e308"); }, 2,
         "entities with numbers out of range"},
        {"DXF beyond the bound", Reader::Dxf, [] { return hostile::dxfBadLine("2e9"); }, 2,
         "entities with numbers out of range"},
        {"DXF insert scaling past the bound", Reader::Dxf,
         [] {
             return std::string(
                        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n11\n1\n21\n1\n"
                        "0\nENDBLK\n0\nENDSEC\n") +
                    hostile::dxfHead() +
                    "0\nINSERT\n2\nB\n41\n1e300\n42\n1e300\n0\nLINE\n11\n1\n21\n1\n" +
                    hostile::dxfTail();
         },
         1, "entities with numbers out of range"},
        {"PostScript 1e308", Reader::Ai,
         [] { return hostile::psAi("0 0 m\n10 10 l\n1e308 1e308 l\nS\n0 0 m 5 5 l S\n"); }, 2,
         "path points with numbers out of range"},
        {"PDF matrix to 1e300", Reader::Ai,
         [] {
             return hostile::pdfPage("q 1e300 0 0 1e300 0 0 cm 0 0 m 1 1 l S Q 0 0 m 5 5 l S",
                                     "<<>>");
         },
         1, "path points with numbers out of range"},
        {"HPGL scaled past the bound", Reader::Hpgl,
         [] {
             return std::string(
                 "IN;SP1;SC0,.0000001,0,.0000001;PU0,0;PD999999999999,999999999999;PU;"
                 "SC;PU0,0;PD100,100;");
         },
         1, "points with numbers out of range"},
    };
    for (const Case& c : cases) check(c);
}

// Bytes that are no drawing get a reason naming the file.
TEST(HostileInputs, Reasons) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plotvane-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto file = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    struct Row {
        std::string path;
        std::string reason;  // after the file name
    };
    const std::string missing = (dir / "missing.dxf").string();
    const Row rows[] = {
        {missing, "cannot read " + missing + ": no such file or directory"},
        {file("empty.dxf", ""), ": the file is empty"},
        {file("text.dxf", "hello\nworld\n"), ": not a DXF file (no group code at line 1)"},
        {file("nosection.dxf", "0\nEOF\n"), ": not a DXF file (no SECTION at line 1)"},
        {file("cut.dxf", "0\nSECTION\n2\nENTITIES\n0\n"),
         ": the file is damaged at line 5 before any drawing entity"},
        {file("cut2.dxf", "0\nSECTION\n2\nENTIT"),
         ": the file is cut off before any drawing entity"},
        {file("garbled.dxf", "0\nSECTION\n2\nENTITIES\nxyz\nLINE\n"),
         ": the file is damaged at line 5 before any drawing entity"},
        {file("random.plt", hostile::randomBytes(100 * 1024, 1)),
         ": not an HPGL file (no plotter command at the start)"},
        {file("text.plt", "Dear reader, this letter is not a plot at all.\n"),
         ": not an HPGL file (no plotter command at the start)"},
        {dir.string() + "/", "cannot read " + dir.string() + "/: it is a folder"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        cad::ImportReport report;
        VectGroup* g = Plotvane_ImportVectGraphEx(r.path.c_str(), 1016, 1, 1e-4, &report);
        EXPECT_EQ(g, nullptr);
        Plotvane_DeleteChain(g);
        const std::string want = r.reason[0] == ':' ? r.path + r.reason : r.reason;
        EXPECT_EQ(report.error, want);
    }
    // A FIFO is refused without waiting for a writer.
    const std::string fifo = (dir / "fifo.plt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cad::ImportReport report;
    EXPECT_EQ(Plotvane_ImportVectGraphEx(fifo.c_str(), 1016, 1, 1e-4, &report), nullptr);
    EXPECT_EQ(report.error, "cannot read " + fifo + ": not a regular file");
    std::filesystem::remove_all(dir);
}

}  // namespace
