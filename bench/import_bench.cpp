// Import of a large DXF drawing into pvn text: time, peak memory, and a comparison with an
// independent DXF reader (python3-ezdxf) on the same file.
//
// Usage: import_bench [ENTITIES] [FILE]
//   ENTITIES  number of entities to generate (default 100000, about 24 MB)
//   FILE      where to write the generated drawing (default: the temporary folder)
// The drawing holds lines, lightweight polylines, circles, arcs, ellipses and splines spread over
// five layers. The run reports the best of five imports, split into the library's reading and
// the program's conversion (order, centring, pvn text).
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include <iostream>

#include "app/runstate.h"
#include "app/settings.h"
#include "cli.h"
#include "cad/import.h"
#include "document/doc.h"
#include "document/import.h"
#include "document/pvn.h"
#include "document/state.h"

namespace {

// CPU time of the process: on a machine shared with other work it shows what the import itself
// costs, where the wall clock also counts the waits for a core.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

long vmHwmKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Writes a drawing in the layout CAD programs write (group code and value on alternate lines).
void generate(const std::string& path, int entities) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, 10000), len(1, 60), ang(0, 360);
    std::uniform_int_distribution<int> layer(0, 4), kind(0, 99), verts(8, 14);
    unsigned handle = 0x100;

    std::fputs(
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n4\n"
        "  0\nENDSEC\n",
        f);
    std::fputs("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n5\n", f);
    for (int i = 0; i < 5; ++i) {
        std::fprintf(f,
                     "  0\nLAYER\n  5\n%X\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                     "  2\nL%d\n 70\n0\n 62\n%d\n  6\nCONTINUOUS\n",
                     handle++, i, i + 1);
    }
    std::fputs("  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n", f);
    auto head = [&](const char* name, const char* sub) {
        std::fprintf(f, "  0\n%s\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n100\n%s\n", name, handle++,
                     layer(rng), sub);
    };
    for (int i = 0; i < entities; ++i) {
        const int k = kind(rng);
        const double x = pos(rng), y = pos(rng);
        if (k < 30) {
            head("LINE", "AcDbLine");
            std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n", x,
                         y, x + len(rng), y + len(rng));
        } else if (k < 55) {
            const int n = verts(rng);
            head("LWPOLYLINE", "AcDbPolyline");
            std::fprintf(f, " 90\n%d\n 70\n%d\n 43\n0.0\n", n, k % 2);
            double px = x, py = y;
            for (int v = 0; v < n; ++v) {
                std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n", px, py);
                px += len(rng) - 30;
                py += len(rng) - 30;
            }
        } else if (k < 70) {
            head("CIRCLE", "AcDbCircle");
            std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n", x, y, len(rng));
        } else if (k < 85) {
            head("CIRCLE", "AcDbCircle");
            std::fprintf(f,
                         " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n100\nAcDbArc\n 50\n%.6f\n"
                         " 51\n%.6f\n",
                         x, y, len(rng), ang(rng), ang(rng));
        } else if (k < 90) {
            const double a = ang(rng) * 3.141592653589793 / 180, r = len(rng);
            head("ELLIPSE", "AcDbEllipse");
            std::fprintf(f,
                         " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n"
                         " 40\n%.6f\n 41\n%.6f\n 42\n%.6f\n",
                         x, y, r * std::cos(a), r * std::sin(a), 0.3 + 0.6 * (k % 3) / 2.0,
                         k % 2 ? 0.0 : 1.0, k % 2 ? 6.283185307179586 : 4.0);
        } else {
            const int n = 6;  // cubic, clamped knots
            head("SPLINE", "AcDbSpline");
            std::fprintf(f,
                         "210\n0.0\n220\n0.0\n230\n1.0\n 70\n8\n 71\n3\n 72\n%d\n 73\n%d\n"
                         " 74\n0\n",
                         n + 4, n);
            const double knots[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
            for (double kv : knots) std::fprintf(f, " 40\n%.1f\n", kv);
            double px = x, py = y;
            for (int v = 0; v < n; ++v) {
                std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n", px, py);
                px += len(rng) - 20;
                py += len(rng) - 30;
            }
        }
    }
    std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
    std::fclose(f);
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line + "\n";
}

double ezdxfSeconds(const std::string& path) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import ezdxf,time,sys; t=time.time(); ezdxf.readfile(sys.argv[1]); "
        "print(time.time()-t)\" '" +
        path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(line);
}

}  // namespace

int main(int argc, char** argv) {
    const int entities = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string path =
        argc > 2 ? argv[2]
                 : (std::filesystem::temp_directory_path() / "plotvane_import_bench.dxf").string();
    generate(path, entities);
    const double mb = std::filesystem::file_size(path) / 1e6;
    std::printf("file: %s, %d entities, %.1f MB\n", path.c_str(), entities, mb);
    const long baseKb = vmHwmKb();

    using clock = std::chrono::steady_clock;
    constexpr int kRuns = 5;
    double bestTotal = 1e9, bestRead = 1e9, bestConvert = 1e9, bestCpu = 1e9;
    size_t textBytes = 0;
    std::unique_ptr<pv::CDezavaduvuDoc> last;
    long firstPeakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        pv::settings().reset();
        pv::drawing().reset();
        pv::importState().reset();
        pv::settings().chinese = false;
        pv::cli::CliUi ui(std::cerr);  // messages to standard error
        last.reset();
        last = std::make_unique<pv::CDezavaduvuDoc>();
        pv::CDezavaduvuDoc& doc = *last;
        cad::ImportReport report;
        const double c0 = cpuSeconds();
        const auto t0 = clock::now();
        VectGroup* items =
            pv::readWithLibrary(path, pv::importTolerance(pv::ImportKind::Dxf), report);
        const auto t1 = clock::now();
        const bool ok = pv::importItems(doc, pv::ImportKind::Dxf, items, report, ui);
        const auto t2 = clock::now();
        bestCpu = std::min(bestCpu, cpuSeconds() - c0);
        if (!ok) {
            std::printf("import failed: %s\n", report.error.c_str());
            return 1;
        }
        textBytes = pv::drawing().docText.size();
        if (run == 0) firstPeakKb = vmHwmKb();
        bestRead = std::min(bestRead, seconds(t0, t1));
        bestConvert = std::min(bestConvert, seconds(t1, t2));
        bestTotal = std::min(bestTotal, seconds(t0, t2));
    }
    const long peakKb = vmHwmKb();
    // The pvn writer alone, on the drawing of the last run.
    double bestWriter = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto w0 = clock::now();
        pv::writePvn(*last);
        bestWriter = std::min(bestWriter, seconds(w0, clock::now()));
    }
    last.reset();
    std::printf(
        "import to pvn text (best of %d): %.3f s  = library read %.3f s + conversion, "
        "order and text %.3f s; text %.1f MB\n",
        kRuns, bestTotal, bestRead, bestConvert, textBytes / 1e6);
    std::printf("of which the pvn writer alone: %.3f s\n", bestWriter);
    std::printf("CPU time of the import (best of %d): %.3f s; load average now: %s", kRuns, bestCpu,
                loadAverage().c_str());
    // The first import is the program's case (one import into a fresh process); the later runs
    // also count what the allocator kept from the earlier ones.
    std::printf(
        "peak memory (VmHWM) after the first import: %.1f MB = %.1f x file size; after "
        "all runs %.1f MB (%.1f MB before the import)\n",
        firstPeakKb / 1e3, firstPeakKb / 1e3 / mb, peakKb / 1e3, baseKb / 1e3);
    const double ez = ezdxfSeconds(path);
    if (ez > 0) {
        std::printf("ezdxf.readfile: %.3f s, %.1f x the import\n", ez, ez / bestTotal);
    } else {
        std::printf("ezdxf.readfile: not available\n");
    }
    return 0;
}
