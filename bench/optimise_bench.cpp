// Travel optimisation against the import's own order, on a generated drawing.
//
// Usage: optimise_bench [FIGURES] [FILE]
//   FIGURES  number of figures (default 10000): short lines and small open polylines at random
//            over 1000 x 600, fixed seed, written as a DXF file of one layer
//   FILE     where to write it (default: the temporary folder)
// Prints the travel of the plain import (nearest neighbour as the import orders) and after
// "optimise order", their ratio, the time of the plain import and the time the optimisation
// adds (best of three, processor and wall), and a digest of the optimised text (the same input
// must always give the same bytes).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "base/workspace.h"
#include "cli.h"
#include "document/doc.h"
#include "document/import.h"
#include "document/optimise.h"

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string makeDxf(int figures) {
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> X(0, 1000), Y(0, 600), step(-8, 8);
    std::uniform_int_distribution<int> kind(0, 1), points(3, 6);
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    char buf[128];
    for (int i = 0; i < figures; ++i) {
        double x = X(rng), y = Y(rng);
        if (kind(rng) == 0) {
            std::snprintf(buf, sizeof buf,
                          "0\nLINE\n8\n0\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", x, y,
                          x + step(rng), y + step(rng));
            s += buf;
            continue;
        }
        const int n = points(rng);
        std::snprintf(buf, sizeof buf, "0\nLWPOLYLINE\n8\n0\n90\n%d\n70\n0\n", n);
        s += buf;
        for (int k = 0; k < n; ++k) {
            std::snprintf(buf, sizeof buf, "10\n%.4f\n20\n%.4f\n", x, y);
            s += buf;
            x += step(rng) / 2;
            y += step(rng) / 2;
        }
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

struct Timing {
    double cpu = 1e300, wall = 1e300;
};

void keepBest(Timing& t, const std::function<void()>& f) {
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    f();
    t.cpu = std::min(t.cpu, cpuSeconds() - c0);
    t.wall = std::min(t.wall, wallSeconds() - w0);
}

}  // namespace

int main(int argc, char** argv) {
    const int figures = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string file =
        argc > 2
            ? argv[2]
            : (std::filesystem::temp_directory_path() / "plotvane_optimise_bench.dxf").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << makeDxf(figures);
    }
    Timing plain, optimise;
    double before = 0, after = 0;
    std::string text;
    for (int run = 0; run < 3; ++run) {
        pv::Workspace ws;
        pv::cli::CliUi ui(std::cerr, ws);
        pv::CDezavaduvuDoc doc(ws);
        keepBest(plain, [&] { pv::importFile(doc, pv::ImportKind::Dxf, file, ui); });
        before = pv::travelLength(doc);
        keepBest(optimise, [&] { pv::optimiseOrder(doc); });
        after = pv::travelLength(doc);
        if (run > 0 && doc.text != text) {
            std::fprintf(stderr, "the optimised text differs between runs\n");
            return 1;
        }
        text = doc.text;
    }
    unsigned long long digest = 1469598103934665603ull;
    for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
    std::printf("figures: %d (%s)\n", figures, file.c_str());
    std::printf("travel, import's order: %.2f\n", before);
    std::printf("travel, optimised:      %.2f (%.3f x)\n", after, after / before);
    std::printf("plain import:        %.3f s processor, %.3f s wall (best of 3)\n", plain.cpu,
                plain.wall);
    std::printf("optimisation adds:   %.3f s processor, %.3f s wall (best of 3)\n", optimise.cpu,
                optimise.wall);
    std::printf("digest of the optimised text: %016llx\n", digest);
    return 0;
}
