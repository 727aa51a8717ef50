// The readers tell how far they have come while they read, and stop when asked: a stopped
// reading gives no drawing at all, never a part of one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cad/import.h"
#include "support/fakes.h"

namespace {

// Records what it hears; answers false from the `stopAt`-th report on (0: never).
class Listener : public cad::ReadProgress {
public:
    explicit Listener(int stopAt = 0) : stopAt_(stopAt) {}
    bool reached(std::size_t done, std::size_t total) override {
        reports.push_back({done, total});
        return stopAt_ == 0 || static_cast<int>(reports.size()) < stopAt_;
    }
    struct Report {
        std::size_t done, total;
    };
    std::vector<Report> reports;

private:
    int stopAt_;
};

struct Format {
    const char* name;
    std::string bytes;
};

// Drawings of each format with some thousands of items, enough for several reports.
std::vector<Format> largeDrawings() {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    std::string plt = "IN;SP1;";
    std::string ai = "%!PS-Adobe-3.0\n%%EndSetup\n";
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\">\n";
    for (int i = 0; i < 6000; ++i) {
        const std::string x = std::to_string(i % 997), y = std::to_string(i / 997);
        dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + "\n";
        plt += "PU" + x + "," + y + ";PD" + x + "5," + y + ";";
        ai += x + " " + y + " m " + x + ".5 " + y + " l S\n";
        svg += "<line x1=\"" + x + "\" y1=\"" + y + "\" x2=\"" + x + ".5\" y2=\"" + y +
               "\" stroke=\"black\"/>\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    ai += "%%Trailer\n%%EOF\n";
    svg += "</svg>\n";
    return {{"dxf", dxf}, {"plt", plt}, {"ai", ai}, {"svg", svg}};
}

int itemCount(VectGroup* first) {
    int n = 0;
    if (!first) return 0;
    VectGroup* g = first;
    do {
        n += Plotvane_ItemGetListNum(g->vects);
        g = g->next;
    } while (g != first);
    return n;
}

TEST(ReadProgress, ReadersReportAsTheyGoAndStopWhenAsked) {
    pv::test::TempDir dir;
    for (const Format& f : largeDrawings()) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(std::string("large.") + f.name);
        pv::test::writeFile(path, f.bytes);

        // Heard: several reports, each within its total, never going back; the drawing is the
        // one read without a listener.
        cad::ImportReport quiet;
        VectGroup* plain = Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &quiet);
        ASSERT_NE(plain, nullptr) << quiet.error;
        Listener all;
        cad::ImportReport heard;
        heard.progress = &all;
        VectGroup* listened = Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &heard);
        ASSERT_NE(listened, nullptr) << heard.error;
        EXPECT_EQ(itemCount(listened), itemCount(plain));
        EXPECT_FALSE(heard.stopped);
        ASSERT_GE(all.reports.size(), 2u);
        for (std::size_t i = 0; i < all.reports.size(); ++i) {
            EXPECT_LE(all.reports[i].done, all.reports[i].total);
            if (i > 0) {
                EXPECT_GE(all.reports[i].done, all.reports[i - 1].done);
            }
        }
        Plotvane_DeleteChain(plain);
        Plotvane_DeleteChain(listened);

        // Asked to stop at the second report: nothing is delivered, nothing more is heard, and
        // the reason says so.
        Listener stopper(2);
        cad::ImportReport stopped;
        stopped.progress = &stopper;
        EXPECT_EQ(Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &stopped), nullptr);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(stopper.reports.size(), 2u);
        EXPECT_NE(stopped.error.find("reading stopped"), std::string::npos) << stopped.error;
    }
}

// A large DXF is read in two halves on two threads: only the first half's thread reports, and a
// stop asked for there ends the reading at once, without a second reading in one pass.
TEST(ReadProgress, ADxfReadInTwoHalvesReportsFromOneThreadAndStopsOnce) {
    struct Restore {
        std::size_t bytes = cad::detail::dxfTwoThreadBytes;
        ~Restore() { cad::detail::dxfTwoThreadBytes = bytes; }
    } restore;
    cad::detail::dxfTwoThreadBytes = 1;
    pv::test::TempDir dir;
    const std::string path = dir.file("large.dxf");
    pv::test::writeFile(path, largeDrawings().front().bytes);

    const long long before = cad::detail::dxfTwoThreadReads;
    Listener all;
    cad::ImportReport heard;
    heard.progress = &all;
    VectGroup* first = Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &heard);
    ASSERT_NE(first, nullptr) << heard.error;
    EXPECT_EQ(cad::detail::dxfTwoThreadReads - before, 1);
    cad::detail::dxfTwoThreadBytes = SIZE_MAX;
    cad::ImportReport quiet;
    VectGroup* plain = Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &quiet);
    cad::detail::dxfTwoThreadBytes = 1;
    EXPECT_EQ(itemCount(first), itemCount(plain));
    Plotvane_DeleteChain(plain);
    EXPECT_GE(all.reports.size(), 2u);
    Plotvane_DeleteChain(first);

    Listener stopper(2);
    cad::ImportReport stopped;
    stopped.progress = &stopper;
    EXPECT_EQ(Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &stopped), nullptr);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopper.reports.size(), 2u);
}

}  // namespace
