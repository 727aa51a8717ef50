// Cross-check of the DXF reader against an independent reader (python3-ezdxf): for every sample
// drawing and fixture, the same layers in the same order, every entity's points on our items and
// our items' points on its entities, and the entities' start points in file order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/import.h"
#include "items_decode.h"

namespace {

namespace fs = std::filesystem;
using dxftest::Pt;

// Distance in drawing units within which a point counts as lying on the other reader's geometry.
// It is used in both directions and for matching start points.
constexpr double kTol = 0.01;
const char* kPython = "/usr/bin/python3";

// One entity as the reference script prints it. An "E" line gives the kind, the closed and
// fit-only flags and the layer. Each "P" line after it adds to pts, and any other line adds to
// fit.
struct RefEntity {
    std::string kind, layer;
    bool closed = false, fitOnly = false;
    std::vector<Pt> pts, fit;
};

// Upper-cases ASCII letters only; other bytes, including multi-byte UTF-8, pass unchanged, so
// layer names compare without case only in their ASCII part.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The probe runs once per process: state stays -1 until tested, then holds 1 or 0, so later tests
// do not start the interpreter again.
bool havePythonWithEzdxf() {
    static int state = -1;
    if (state < 0) {
        struct stat st;
        state = stat(kPython, &st) == 0 &&
                std::system((std::string(kPython) + " -c 'import ezdxf' 2>/dev/null").c_str()) == 0;
    }
    return state == 1;
}

// Runs the reference script; false when it could not read the file.
bool reference(const std::string& file, std::vector<RefEntity>& out) {
    std::string script = std::string(PLOTVANE_SOURCE_DIR) + "/tests/cad/dxf/ezdxf_points.py";
    std::string cmd = std::string(kPython) + " '" + script + "' '" + file + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int rc = pclose(p);
    // An abnormal or nonzero exit is reported as false, which crossCheck turns into a failure
    // saying the reference could not read the file.
    if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        // The record letter sits in column 0 and its fields start at column 2, past the separator.
        std::istringstream ls(line.substr(2));
        if (line[0] == 'E') {
            RefEntity e;
            int closed = 0, fit = 0;
            ls >> e.kind >> closed >> fit;
            // Drops the one separator after the flags so getline keeps the layer name whole, inner
            // spaces included.
            ls.get();
            std::getline(ls, e.layer);
            e.closed = closed, e.fitOnly = fit;
            out.push_back(std::move(e));
        } else if (!out.empty()) {
            Pt q;
            // Point lines belong to the latest "E" record; any that come before the first record
            // are dropped by the empty check.
            auto& dst = line[0] == 'P' ? out.back().pts : out.back().fit;
            while (ls >> q.x >> q.y) dst.push_back(q);
        }
    }
    return true;
}

// Polylines in a grid of cells, to answer "how far is the nearest piece" quickly.
class Near {
public:
    // Only pieces indexed in the 3×3 cells around a point are looked at, so the cell size bounds
    // how far distance can see; with nothing there it returns 1e300, which fails any tolerance.
    explicit Near(double cell) : cell_(cell) {}
    void add(const std::vector<Pt>& pts) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) addPiece(pts[i], pts[i + 1]);
        // A lone point becomes a zero-length piece so it is still indexed and measurable.
        if (pts.size() == 1) addPiece(pts[0], pts[0]);
    }
    double distance(Pt p) const {
        double best = 1e300;
        long cx = key(p.x), cy = key(p.y);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(pack(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (int idx : it->second) best = std::min(best, pieceDistance(pieces_[idx], p));
            }
        return best;
    }

private:
    struct Piece {
        Pt a, b;
    };
    long key(double v) const { return static_cast<long>(std::floor(v / cell_)); }
    // One hash key from two cell indices: x goes to the high 32 bits and y is masked to the low
    // 32, so a negative y cannot flip bits of x.
    static long long pack(long x, long y) {
        return (static_cast<long long>(x) << 32) ^ (static_cast<long long>(y) & 0xffffffffLL);
    }
    void addPiece(Pt a, Pt b) {
        int idx = static_cast<int>(pieces_.size());
        pieces_.push_back({a, b});
        double len = dxftest::dist(a, b);
        // Samples the piece every half cell to register it in the cells along its path. For
        // example, length 0.2 with cell 0.05 gives 8 steps and 9 samples.
        int steps = std::max(1, static_cast<int>(len / (cell_ * 0.5)));
        long long last = 0;
        for (int i = 0; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps;
            long long k = pack(key(a.x + (b.x - a.x) * t), key(a.y + (b.y - a.y) * t));
            if (i > 0 && k == last) continue;
            auto& v = cells_[k];
            // Repeated samples in one cell are skipped, and a cell whose list already ends with
            // this piece does not get it twice.
            if (v.empty() || v.back() != idx) v.push_back(idx);
            last = k;
        }
    }
    static double pieceDistance(const Piece& s, Pt p) {
        double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
        // Projects p onto the piece and clamps t to [0, 1], so points beyond an end measure to
        // that end. A zero-length piece measures to its first point.
        double t = l2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / l2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        return dxftest::dist(p, {s.a.x + t * dx, s.a.y + t * dy});
    }
    double cell_;
    std::vector<Piece> pieces_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

void crossCheck(const std::string& file) {
    SCOPED_TRACE(file);
    std::vector<RefEntity> ref;
    ASSERT_TRUE(reference(file, ref)) << "the reference reader cannot read the file";
    cad::ImportReport report;
    VectGroup* groups = Plotvane_ImportVectGraphEx(file.c_str(), 1016, 1, 1e-6, &report);
    // Files as we read them (the program refuses upper-case extensions, the reader does not).
    if (upper(fs::path(file).extension().string()) == ".DXF" && !groups) {
        // A file the reference draws nothing from must come back empty, with a reason.
        EXPECT_TRUE(ref.empty()) << "reader refused it: " << report.error;
        // A refused file may pass only when it carries a reason.
        EXPECT_FALSE(report.error.empty());
        return;
    }
    std::vector<dxftest::Layer> layers = dxftest::decode(groups, &report);
    Plotvane_DeleteChain(groups);

    // Reference layers in order of first appearance, keyed upper-case so names differing only in
    // letter case merge, matching how our layer names are compared.
    std::vector<std::string> refOrder;
    std::map<std::string, std::vector<const RefEntity*>> byLayer;
    for (const RefEntity& e : ref) {
        std::string k = upper(e.layer);
        if (byLayer[k].empty()) refOrder.push_back(k);
        byLayer[k].push_back(&e);
    }
    std::vector<std::string> ourOrder;
    for (const auto& l : layers) ourOrder.push_back(upper(l.name));
    ASSERT_EQ(ourOrder, refOrder) << "layers in order of first use";

    for (const auto& layer : layers) {
        std::string key = upper(layer.name);
        SCOPED_TRACE("layer " + layer.name);
        // Checks both ways: every reference point must lie near our items, then every item point
        // near the reference. The shared counter bad limits the messages to five for the first
        // pass and ten in all.
        Near ours(0.05), theirs(0.05);
        for (const auto& it : layer.items) ours.add(it.pts);
        for (const RefEntity* e : byLayer[key]) theirs.add(e->pts);
        int bad = 0;
        for (const RefEntity* e : byLayer[key]) {
            std::vector<Pt> all = e->pts;
            // Fit points are checked against our items too, so splines given by fit points must
            // pass through them.
            all.insert(all.end(), e->fit.begin(), e->fit.end());
            for (Pt p : all) {
                double d = ours.distance(p);
                if (d > kTol && bad++ < 5)
                    ADD_FAILURE() << e->kind << " point (" << p.x << ", " << p.y << ") is " << d
                                  << " from our items";
            }
        }
        for (const auto& it : layer.items) {
            for (Pt p : it.pts) {
                double d = theirs.distance(p);
                if (d > kTol && bad++ < 10)
                    ADD_FAILURE() << it.shape << " point (" << p.x << ", " << p.y << ") is " << d
                                  << " from the reference";
            }
        }
        // Every entity with a start point starts one of our items, in file order (an elliptic
        // arc that runs clockwise comes reversed, so its end counts too).
        std::size_t next = 0;
        for (const RefEntity* e : byLayer[key]) {
            // Closed entities and entities without points have no start to match.
            if (e->closed || e->pts.empty()) continue;
            Pt s = e->pts.front(), f = e->pts.back();
            // The search starts after the last matched item, so matches must rise in file order;
            // unmatched items between them are allowed.
            std::size_t k = next;
            while (k < layer.items.size() && !(dxftest::dist(layer.items[k].start(), s) <= kTol ||
                                               (layer.items[k].shape == "earc" &&
                                                dxftest::dist(layer.items[k].start(), f) <= kTol)))
                ++k;
            if (k == layer.items.size()) {
                ADD_FAILURE() << e->kind << " starting at (" << s.x << ", " << s.y
                              << ") has no item starting there after item " << next;
                // Stops at the first miss, since each later entity would be searched from the same
                // place.
                break;
            }
            next = k + 1;
        }
    }
}

// A missing directory leaves the list empty through ec rather than throwing, and the tests turn
// that into a skip. The list is sorted so files run in a stable order.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (upper(e.path().extension().string()) == ".DXF") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Skipped rather than failed when the interpreter, the library or the sample drawings are absent.
TEST(DxfCrossCheck, SampleDrawings) {
    if (!havePythonWithEzdxf()) GTEST_SKIP() << "needs /usr/bin/python3 with ezdxf";
    auto files = filesIn(fs::path(PLOTVANE_CORPUS_DIR) / "dxf");
    if (files.empty()) GTEST_SKIP() << "no sample drawings";
    for (const auto& f : files) crossCheck(f);
}

TEST(DxfCrossCheck, Fixtures) {
    if (!havePythonWithEzdxf()) GTEST_SKIP() << "needs /usr/bin/python3 with ezdxf";
    auto files = filesIn(fs::path(PLOTVANE_SOURCE_DIR) / "tests/cad/dxf/fixtures");
    if (files.empty()) GTEST_SKIP() << "no fixtures";
    for (const auto& f : files) crossCheck(f);
}

}  // namespace
