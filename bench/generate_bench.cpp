// Timing of the program generators on large drawings.
//
//   build/bench/generate_bench
//
// 1. Basic program for one million straight pieces (1000 zigzag paths of 1000 pieces, nothing
//    merges), 2. splitting 10,000 circles and 10,000 ellipses at precision 0.001: the ellipses
//    one by one and split ahead of a walk on two threads, as the generators split them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "cad/records.h"
#include "cli.h"
#include "document/doc.h"
#include "document/model.h"
#include "generate/basic.h"
#include "generate/bulk_split.h"
#include "generate/inputs.h"
#include "generate/split.h"

namespace {

// Wall time, and the processor time of this process: other jobs on a shared machine inflate the
// first, not the second.
struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    }
    double cpuSeconds() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

void buildZigzags(pv::CDezavaduvuDoc& doc, int paths, int pieces) {
    VectGroup* g = doc.groups;
    for (int p = 0; p < paths; ++p) {
        Vect* v = Plotvane_NewVect();
        v->type = VECT_LINE;
        v->pathFlag = PATH_CUT;
        for (int i = 0; i < pieces; ++i) {
            Seg* s = Plotvane_NewSeg();
            s->startX = i * 0.5, s->startY = (i % 2) * 1.0 + p * 3;
            s->endX = (i + 1) * 0.5, s->endY = ((i + 1) % 2) * 1.0 + p * 3;
            if (!v->segs) {
                v->segs = s;
            } else {
                Plotvane_ItemInsertBefore(v->segs, s);
            }
        }
        if (!g->vects) {
            g->vects = v;
        } else {
            Plotvane_ItemInsertBefore(g->vects, v);
        }
    }
    doc.ws.import.groupCount = 1;
}

}  // namespace

int main(int argc, char** argv) {
    // --ellipses: only the ellipse splitting, one by one best of 3 and split ahead best of 15.
    const bool onlyEllipses = argc > 1 && std::string(argv[1]) == "--ellipses";
    pv::Workspace ws;
    ws.settings.chinese = false;
    ws.settings.segPrecision = 0.01;
    if (!onlyEllipses) {
        pv::CDezavaduvuDoc doc(ws);
        buildZigzags(doc, 1000, 1000);
        pv::cli::CliUi ui(std::cerr, ws);  // messages to standard error
        const Timer t;
        const std::string text = pv::GenerateBasic(doc, pv::basicInputsInForce(ws), ui);
        std::printf("Basic, 1,000,000 straight pieces: %.3f s wall, %.3f s cpu (%zu bytes)\n",
                    t.seconds(), t.cpuSeconds(), text.size());
    }

    pv::SplitSettings st;
    st.precision = 0.001f;
    st.circle = st.ellipse = true;
    if (!onlyEllipses) {
        long pieces = 0;
        const Timer t;
        for (int i = 0; i < 10000; ++i) {
            Vect c{};
            c.type = VECT_CIRC;
            c.r = 1 + (i % 50);  // radii 1 .. 50
            c.clockwise = i % 2;
            Vect* ring = Plotvane_NewVect();
            if (pv::SplitCircle(ring, &c, st) == 0) pieces += Plotvane_ItemGetListNum(ring);
            Plotvane_DeleteChain(ring);
        }
        std::printf("10,000 circles (r 1..50) at 0.001: %.3f s wall, %.3f s cpu, %ld pieces\n",
                    t.seconds(), t.cpuSeconds(), pieces);
    }
    // The ellipses as a drawing: one group of 10,000 figures, split ahead of a walk the way the
    // generators split them (two threads), and one by one for comparison.
    VectGroup group{};
    std::vector<Seg> arcSegs(10000);
    for (int i = 0; i < 10000; ++i) {
        Vect* e = Plotvane_NewVect();
        e->type = i % 4 == 3 ? VECT_EARC : VECT_ELLIPSE;
        e->a = 1 + (i % 50);                   // A radii 1 .. 50
        e->b = e->a * (0.2 + 0.15 * (i % 5));  // B from a/5 to 4a/5
        e->rot = (i * 7) % 180;
        e->clockwise = i % 2;
        Seg& arcSeg = arcSegs[i];
        arcSeg.startAngle = 10;
        arcSeg.endAngle = 250;
        arcSeg.prev = arcSeg.next = &arcSeg;
        e->segs = &arcSeg;
        if (!group.vects) {
            group.vects = e;
        } else {
            Plotvane_ItemInsertBefore(group.vects, e);
        }
    }
    group.prev = group.next = &group;
    // A digest of every piece, to see that a faster split cuts the same pieces.
    auto digestOf = [](std::uint64_t& digest, double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        digest = (digest ^ u) * 1099511628211ULL;
    };
    for (const bool bulk : {false, true}) {
        double best = 1e9, bestCpu = 1e9;
        long pieces = 0;
        std::uint64_t digest = 14695981039346656037ULL;
        const int runs = onlyEllipses ? (bulk ? 15 : 3) : 1;
        for (int run = 0; run < runs; ++run) {
            pieces = 0;
            digest = 14695981039346656037ULL;
            const Timer t;
            if (bulk) {
                pv::CurveSplitter curves(&group, [&st](const Vect&) { return st; });
                pv::forEachMember(group.vects, [&](const Vect& e) {
                    const pv::CurveSplitter::Result r = curves.take(e);
                    if (r.status != 0) return;
                    pieces += r.end - r.begin;
                    for (const pv::SplitPiece* p = r.begin; p != r.end; ++p) {
                        for (double d : {p->sx, p->sy, p->ex, p->ey}) digestOf(digest, d);
                    }
                });
            } else {
                pv::forEachMember(group.vects, [&](const Vect& e) {
                    pv::SplitSettings one = st;
                    Vect* ring = Plotvane_NewVect();
                    if (pv::SplitEllipse(&e, one, ring) == 0) {
                        pieces += Plotvane_ItemGetListNum(ring);
                        pv::forEachMember(ring, [&](const Vect& v) {
                            for (double d : {v.a, v.b, v.cx, v.cy}) digestOf(digest, d);
                        });
                    }
                    Plotvane_DeleteChain(ring);
                });
            }
            best = std::min(best, t.seconds());
            bestCpu = std::min(bestCpu, t.cpuSeconds());
        }
        std::printf(
            "10,000 ellipses and elliptic arcs (a 1..50) at 0.001, %s: best of %d %.3f s wall, "
            "%.3f s cpu, %ld pieces, digest %016llx\n",
            bulk ? "split ahead on two threads" : "one by one", runs, best, bestCpu, pieces,
            static_cast<unsigned long long>(digest));
    }
    return 0;
}
