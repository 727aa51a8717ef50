// Timing of the pvn writer and reader on a generated drawing of one million points.
//
//   cmake --build build --target pvn_bench && ./build/bench/pvn_bench
//
// Prints the text size and the best of several runs for writing and reading, in MB/s.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <utility>

#include "base/workspace.h"
#include "cli.h"
#include "document/doc.h"
#include "document/pvn.h"

namespace {

// 100 groups of 100 polylines of 100 points, plus a circle and an arc in every group.
void buildDrawing(pv::CDezavaduvuDoc& doc) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> coord(-5000.0, 5000.0);
    VectGroup* g = doc.groups;
    for (int gi = 0; gi < 100; ++gi) {
        if (gi > 0) {
            VectGroup* ng = Plotvane_NewVectGroup();
            Plotvane_ItemInsertAfter(g, ng);
            g = ng;
        }
        Vect* cursor = nullptr;
        auto add = [&](Vect* v) {
            if (cursor) Plotvane_ItemInsertAfter(cursor, v);
            cursor = v;
            if (!g->vects) g->vects = v;
        };
        for (int vi = 0; vi < 100; ++vi) {
            Vect* v = Plotvane_NewVect();
            v->type = VECT_LINE;
            v->pathFlag = PATH_CUT;
            Seg* last = nullptr;
            for (int si = 0; si < 100; ++si) {
                Seg* s = Plotvane_NewSeg();
                s->endX = coord(rng);
                s->endY = coord(rng);
                if (last)
                    Plotvane_ItemInsertAfter(last, s);
                else
                    v->segs = s;
                last = s;
            }
            add(v);
        }
        Vect* c = Plotvane_NewVect();
        c->type = VECT_CIRC;
        c->cx = coord(rng);
        c->cy = coord(rng);
        c->r = 12.5;
        add(c);
        Vect* a = Plotvane_NewVect();
        a->type = VECT_ARC;
        a->cx = coord(rng);
        a->cy = coord(rng);
        a->r = 7.25;
        a->a = 10;
        a->b = 200;
        add(a);
    }
    doc.groups = g;  // rests on the last group, as after a read
}

// Processor time of this process: on a machine shared with other work the wall clock also
// counts the waits for a core.
double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Best of `runs`: wall seconds and processor seconds (each the best of its own).
template <class F>
std::pair<double, double> bestSeconds(int runs, F&& f) {
    double best = 1e30, bestCpu = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuNow();
        f();
        const double cpu = cpuNow() - c0;
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        if (d.count() < best) best = d.count();
        if (cpu < bestCpu) bestCpu = cpu;
    }
    return {best, bestCpu};
}

}  // namespace

int main() {
    pv::Workspace ws;
    ws.settings.chinese = false;
    pv::CDezavaduvuDoc doc(ws);
    buildDrawing(doc);

    const auto writeS = bestSeconds(5, [&] { pv::writePvn(doc); });
    const std::string text = doc.text;
    const double mb = static_cast<double>(text.size()) / 1e6;

    pv::cli::CliUi ui(std::cerr, ws);  // messages to standard error
    pv::CDezavaduvuDoc target(ws);
    bool ok = true;
    const auto readS = bestSeconds(5, [&] { ok = pv::readPvn(target, text, ui) && ok; });

    std::printf("text: %.1f MB, %d groups\n", mb, ws.import.groupCount);
    std::printf("write: %.3f s  %.0f MB/s  (processor: %.3f s  %.0f MB/s)\n", writeS.first,
                mb / writeS.first, writeS.second, mb / writeS.second);
    std::printf("read:  %.3f s  %.0f MB/s  (processor: %.3f s  %.0f MB/s)%s\n", readS.first,
                mb / readS.first, readS.second, mb / readS.second, ok ? "" : "  (READ FAILED)");
    return ok ? 0 : 1;
}
