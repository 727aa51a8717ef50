// Bin listing and Bin data for a drawing of one million straight pieces (a zigzag that the
// thinning keeps whole), in absolute and relative single-array layouts.
//
//   build/bench/bin_bench [pieces]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/workspace.h"
#include "cli.h"
#include "document/doc.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "generate/inputs.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    const int pieces = argc > 1 ? std::atoi(argv[1]) : 1000000;
    namespace fs = std::filesystem;
    // The workspace's appDir points into this temporary folder, which is removed before main
    // returns.
    const fs::path dir = fs::temp_directory_path() / "plotvane-bin-bench";
    fs::create_directories(dir);
    pv::Workspace ws;
    ws.settings.appDir = dir.string();
    ws.settings.chinese = false;

    pv::CDezavaduvuDoc doc(ws);
    Vect* v = Plotvane_NewVect();
    v->type = VECT_LINE;
    v->pathFlag = PATH_CUT;
    for (int i = 0; i < pieces; ++i) {
        Seg* s = Plotvane_NewSeg();
        // A zigzag in which each piece ends where the next starts: x advances by 0.5 and y
        // alternates between 0 and 3, so i=0 runs from (0,0) to (0.5,3) and i=1 from (0.5,3) to
        // (1,0).
        s->startX = i * 0.5;
        s->startY = (i % 2) * 3.0;
        s->endX = (i + 1) * 0.5;
        s->endY = ((i + 1) % 2) * 3.0;
        if (!v->segs)
            v->segs = s;
        else
            Plotvane_ItemInsertBefore(v->segs, s);
    }
    // The single vect goes into the document's first group, and groupCount says that one group is
    // in use.
    doc.groups->vects = v;
    ws.import.groupCount = 1;

    pv::cli::CliUi ui(std::cerr, ws);  // messages to standard error
    for (const char* move : {"Absolute motion", "Relative motion"}) {
        // The preset is reset on each pass, so the two saved "bench" formats differ only in
        // m_FileMove.
        ws.binFormat.format = pv::orbelPreset(ws);
        ws.binFormat.format[pv::BinKey::m_FileMove] = move;
        pv::SaveBinFormat(ws, "bench");
        ws.settings.binSet = "bench";
        // Three runs per layout, with the listing and the data timed separately and each handed
        // fresh inputs from binInputsInForce.
        for (int run = 0; run < 3; ++run) {
            auto t0 = std::chrono::steady_clock::now();
            pv::listBinInForce(doc, pv::binInputsInForce(ws), ui);
            auto t1 = std::chrono::steady_clock::now();
            bool ok = pv::buildBinDataInForce(doc, pv::binInputsInForce(ws), ui);
            auto t2 = std::chrono::steady_clock::now();
            auto ms = [](auto a, auto b) {
                return std::chrono::duration<double, std::milli>(b - a).count();
            };
            // "(no data)" marks a run in which buildBinDataInForce returned false.
            std::printf("%-16s records %d  listing %7.1f ms  data %7.1f ms  total %7.1f ms%s\n",
                        move, ws.binFormat.binRecordCount, ms(t0, t1), ms(t1, t2), ms(t0, t2),
                        ok ? "" : "  (no data)");
        }
    }
    fs::remove_all(dir);
    return 0;
}
