// Time to fill the Basic window (and the graphic data window made from the same text) for a
// drawing of one million figures, as its command does when the window is empty.
//
//   build/bench/output_window_bench [figures]
//
// The drawing: figures of three points each (two straight pieces), on a grid, so that no two join.
// Prints the best of three fills (wall and processor time), with the time of the Basic program
// alone, and the sizes of both texts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "app/output_windows.h"
#include "base/workspace.h"
#include "cad/records.h"
#include "cli.h"
#include "document/doc.h"
#include "generate/basic.h"
#include "generate/inputs.h"

namespace {

struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    }
    double cpuSeconds() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

void buildFigures(pv::CDezavaduvuDoc& doc, int figures) {
    VectGroup* g = doc.groups;
    const int side = 1000;
    for (int f = 0; f < figures; ++f) {
        const double x = (f % side) * 3.0, y = (f / side) * 3.0;
        Vect* v = Plotvane_NewVect();
        v->type = VECT_LINE;
        v->pathFlag = PATH_CUT;
        const double px[3] = {x, x + 1, x + 1}, py[3] = {y, y, y + 1};
        for (int i = 0; i < 2; ++i) {
            Seg* s = Plotvane_NewSeg();
            s->startX = px[i], s->startY = py[i];
            s->endX = px[i + 1], s->endY = py[i + 1];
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
    const int figures = argc > 1 ? std::atoi(argv[1]) : 1000000;
    pv::Workspace ws;
    ws.settings.chinese = false;
    pv::CDezavaduvuDoc doc(ws);
    buildFigures(doc, figures);
    pv::cli::CliUi ui(std::cerr, ws);

    double bestCpu = 1e30, wallOfBest = 0, basicCpu = 1e30;
    std::size_t basicSize = 0, picSize = 0;
    for (int run = 0; run < 3; ++run) {
        {
            const Timer t;
            const std::string text = pv::GenerateBasic(doc, pv::basicInputsInForce(ws), ui);
            if (t.cpuSeconds() < basicCpu) basicCpu = t.cpuSeconds();
        }
        pv::OutputWindows windows(doc, ui, [] { return pv::Size{1200, 900}; });
        const Timer t;
        windows.basicCommand();  // the window is empty: the command fills it
        const double cpu = t.cpuSeconds(), wall = t.seconds();
        if (cpu < bestCpu) {
            bestCpu = cpu;
            wallOfBest = wall;
        }
        basicSize = windows.window(pv::OutputKind::Basic).text.size();
        picSize = windows.window(pv::OutputKind::Pic).text.size();
    }
    std::printf(
        "Basic window, %d figures: %.3f s wall, %.3f s cpu (Basic program alone %.3f s cpu); "
        "Basic text %zu bytes, graphic data %zu bytes\n",
        figures, wallOfBest, bestCpu, basicCpu, basicSize, picSize);
    return 0;
}
