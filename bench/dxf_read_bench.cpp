// Timing and peak memory of the DXF reader on a generated drawing of 100,000 entities (lines,
// light-weight polylines with bulges, circles, arcs, ellipses and splines over five layers,
// written the way current CAD programs write them, about 24 MB).
//
//   cmake --build build --target dxf_read_bench && ./build/bench/dxf_read_bench [--full]
//
// Prints the file size, the best of five runs of the reader on the bytes in memory and of the
// library entry point on the file, and the peak resident memory. With --full it also times one
// whole import into the document up to the pvn text.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <iostream>

#include "base/workspace.h"
#include "cli.h"
#include "cad/import.h"
#include "document/doc.h"
#include "document/import.h"

namespace {

// Writes DXF group-code/value pairs: the code right-aligned in three columns, then the value, each
// on its own CRLF-ended line.
class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void tag(int code, const char* value) { std::fprintf(f_, "%3d\r\n%s\r\n", code, value); }
    void num(int code, double v) { std::fprintf(f_, "%3d\r\n%.6f\r\n", code, v); }
    // The common entity header: type, a handle from the counter in hex, the fixed owner handle 1F,
    // the AcDbEntity marker, the layer and the entity's own subclass marker.
    void head(const char* type, const char* layer, const char* subclass) {
        tag(0, type);
        std::fprintf(f_, "  5\r\n%X\r\n330\r\n1F\r\n", ++handle_);
        tag(100, "AcDbEntity");
        tag(8, layer);
        tag(100, subclass);
    }

private:
    std::FILE* f_;
    // Pre-incremented in head, so the first handle written is 101 hex.
    unsigned handle_ = 0x100;
};

void generate(const char* path, int entities) {
    std::FILE* f = std::fopen(path, "wb");
    Writer w(f);
    // A fixed seed, so every run writes the same drawing and timings compare.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-2000.0, 2000.0), small(0.5, 40.0),
        angle(0.0, 360.0), unit(0.0, 1.0);
    const char* layers[] = {"Outline", "Holes", "Engrave", "Pockets", "Marks"};
    w.tag(0, "SECTION");
    w.tag(2, "HEADER");
    w.tag(9, "$ACADVER");
    w.tag(1, "AC1032");
    w.tag(9, "$DWGCODEPAGE");
    w.tag(3, "ANSI_1252");
    w.tag(0, "ENDSEC");
    w.tag(0, "SECTION");
    w.tag(2, "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        const char* layer = layers[i % 5];
        double x = coord(rng), y = coord(rng);
        // kind runs 0..99, so the entities split as 25% LINE, 30% LWPOLYLINE, 15% CIRCLE, 15% ARC,
        // 7% ELLIPSE and 8% SPLINE.
        int kind = static_cast<int>(unit(rng) * 100);
        if (kind < 25) {
            w.head("LINE", layer, "AcDbLine");
            w.num(10, x), w.num(20, y), w.num(30, 0);
            w.num(11, x + small(rng)), w.num(21, y + small(rng)), w.num(31, 0);
        } else if (kind < 55) {
            w.head("LWPOLYLINE", layer, "AcDbPolyline");
            // 3 to 6 vertices with flag 70 set to 1; because k stays below 6, k % 5 == 2 holds
            // only at k = 2, so each polyline has one bulge of 0.3.
            int n = 3 + static_cast<int>(unit(rng) * 4);
            w.tag(90, std::to_string(n).c_str());
            w.tag(70, "1");
            w.num(43, 0);
            for (int k = 0; k < n; ++k) {
                w.num(10, x + small(rng)), w.num(20, y + small(rng));
                if (k % 5 == 2) w.num(42, 0.3);
            }
        } else if (kind < 70) {
            w.head("CIRCLE", layer, "AcDbCircle");
            w.num(10, x), w.num(20, y), w.num(30, 0), w.num(40, small(rng));
        } else if (kind < 85) {
            w.head("ARC", layer, "AcDbCircle");
            w.num(10, x), w.num(20, y), w.num(30, 0), w.num(40, small(rng));
            w.tag(100, "AcDbArc");
            w.num(50, angle(rng)), w.num(51, angle(rng));
        } else if (kind < 92) {
            w.head("ELLIPSE", layer, "AcDbEllipse");
            w.num(10, x), w.num(20, y), w.num(30, 0);
            w.num(11, small(rng)), w.num(21, small(rng)), w.num(31, 0);
            w.num(210, 0), w.num(220, 0), w.num(230, 1);
            // Axis ratio 0.2..0.9 and start parameter 0; an odd kind (85..91) ends at 6.283185,
            // the others at 2.5.
            w.num(40, 0.2 + 0.7 * unit(rng)), w.num(41, 0), w.num(42, kind % 2 ? 6.283185 : 2.5);
        } else {
            w.head("SPLINE", layer, "AcDbSpline");
            // 5 to 8 control points with degree 3 and n+4 knots; for n=5 the clamp gives the knots
            // 0,0,0,0,1,2,2,2,2.
            int n = 5 + static_cast<int>(unit(rng) * 4);
            w.num(210, 0), w.num(220, 0), w.num(230, 1);
            w.tag(70, "8"), w.tag(71, "3");
            w.tag(72, std::to_string(n + 4).c_str()), w.tag(73, std::to_string(n).c_str());
            w.tag(74, "0"), w.num(42, 1e-10), w.num(43, 1e-10);
            for (int k = 0; k < n + 4; ++k) w.num(40, std::clamp(k - 3, 0, n - 3));
            for (int k = 0; k < n; ++k)
                w.num(10, x + k * 3), w.num(20, y + small(rng)), w.num(30, 0);
        }
    }
    w.tag(0, "ENDSEC");
    w.tag(0, "EOF");
    std::fclose(f);
}

// Reads the whole file into memory in 64 KiB chunks.
std::string slurp(const char* path) {
    std::string s;
    std::FILE* f = std::fopen(path, "rb");
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// ru_maxrss is the peak resident size since the process started, in kilobytes on Linux; it never
// falls, so later readings include every earlier peak.
long peakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Updated by every bestOf run and reset by main between the two measurements, so each printed
// figure covers its own runs only.
double bestCpu = 1e9;  // processor time of the best run, less disturbed by a busy machine

// Best of `runs` timings of read(); the result is freed outside the timing.
template <class F>
double bestOf(int runs, F read, std::size_t* items = nullptr) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::clock_t c0 = std::clock();
        VectGroup* g = read();
        double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, t);
        bestCpu = std::min(bestCpu, cpu);
        // The group list is a ring: the walk stops when next comes back to g, and only the last
        // run's count is kept.
        if (items) {
            *items = 0;
            for (VectGroup* p = g; p;) {
                *items += Plotvane_ItemGetListNum(p->vects);
                p = p->next == g ? nullptr : p->next;
            }
        }
        Plotvane_DeleteChain(g);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
    const char* path = "dxf_read_bench.dxf";
    generate(path, 100000);
    // Taken after the file is written, so the printout can tell the generator's share of the peak
    // from the readers'.
    long base = peakKb();
    double mb;
    {
        // The bytes live in this block, so they are freed before the file-based reader is timed.
        std::string bytes = slurp(path);
        mb = bytes.size() / 1e6;
        std::size_t items = 0;
        double t = bestOf(
            5,
            [&] {
                cad::ImportReport report;
                return cad::readDxf(bytes, cad::ReadOptions{}, report);
            },
            &items);
        std::printf("file: %.1f MB, 100000 entities, %zu items\n", mb, items);
        std::printf("readDxf (bytes in memory):            %.3f s wall, %.3f s processor\n", t,
                    bestCpu);
        bestCpu = 1e9;
    }
    double t2 = bestOf(5, [&] { return Plotvane_ImportVectGraph(path, 1016, 1, 1e-6); });
    std::printf("Plotvane_ImportVectGraph (from file): %.3f s wall, %.3f s processor\n", t2,
                bestCpu);
    std::printf("peak resident memory: %.1f MB (%.1f x the file; %.1f MB before reading)\n",
                peakKb() / 1024.0, peakKb() / 1024.0 / (mb * 1e6 / 1048576.0), base / 1024.0);
    if (full) {
        pv::Workspace ws;
        pv::cli::CliUi ui(std::cerr, ws);  // messages to standard error
        pv::CDezavaduvuDoc doc(ws);
        auto t0 = std::chrono::steady_clock::now();
        // One untimed-warmup-free run of the whole import, reported with the size of the document
        // text it produced.
        pv::importFile(doc, pv::ImportKind::Dxf, path, ui);
        double t3 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("whole import up to the pvn text:      %.3f s (%.1f MB of text)\n", t3,
                    ws.drawing.docText.size() / 1e6);
    }
    std::remove(path);
    return 0;
}
