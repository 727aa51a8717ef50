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
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "cad/import.h"
#include "cli.h"
#include "document/doc.h"
#include "document/import.h"
#include "document/pvn.h"
#include "sample_dxf.h"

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
    generateSampleDxf(path, entities);
    const double mb = std::filesystem::file_size(path) / 1e6;
    std::printf("file: %s, %d entities, %.1f MB\n", path.c_str(), entities, mb);
    const long baseKb = vmHwmKb();

    using clock = std::chrono::steady_clock;
    constexpr int kRuns = 5;
    double bestTotal = 1e9, bestRead = 1e9, bestConvert = 1e9, bestCpu = 1e9;
    size_t textBytes = 0;
    std::unique_ptr<pv::Workspace> lastWs;  // the program state of `last`
    std::unique_ptr<pv::CDezavaduvuDoc> last;
    long firstPeakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        last.reset();
        lastWs = std::make_unique<pv::Workspace>();
        pv::Workspace& ws = *lastWs;
        ws.settings.chinese = false;
        pv::cli::CliUi ui(std::cerr, ws);  // messages to standard error
        last = std::make_unique<pv::CDezavaduvuDoc>(ws);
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
        textBytes = ws.drawing.docText.size();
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
