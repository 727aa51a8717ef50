// Import of a large DXF drawing from the window, against the same import as the command line
// runs it.
//
//   ./build/bench/gui_import_qbench [ENTITIES]
//
// Generates the import benchmark's drawing (default 100000 entities, about 24 MB). The command
// line's import runs on the calling thread; the window's runs on its worker while a 5 ms timer
// ticks on the user-interface thread. Reports the best of three of each (the window's until the
// drawing is adopted), the ratio, when the new drawing's first picture showed, and the longest
// gap between two ticks while the window imported and then showed the new drawing for the first
// time (how long the window did not answer). With GAPS set in the environment it also prints
// every gap over 40 ms, the status text as it changes, and when each import was adopted.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/application.h"
#include "base/workspace.h"
#include "cli.h"
#include "document/doc.h"
#include "document/import.h"
#include "job_runner.h"
#include "main_window.h"
#include "sample_dxf.h"

namespace {

// Processor time of the whole process (every thread), user and system, in seconds.
double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const int entities = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string path = config.filePath(QStringLiteral("large.dxf")).toStdString();
    generateSampleDxf(path, entities);
    std::printf("file: %d entities\n", entities);

    constexpr int kRuns = 3;
    double bestCli = 1e9, cpuCli = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        pv::Workspace ws;
        ws.settings.chinese = false;
        std::ostringstream quiet;
        pv::cli::CliUi ui(quiet, ws);
        pv::CDezavaduvuDoc doc(ws);
        QElapsedTimer t;
        const double cpu0 = processorSeconds();
        t.start();
        const bool ok = pv::importPath(doc, path, ui);
        bestCli = std::min(bestCli, t.nsecsElapsed() / 1e9);
        cpuCli = std::min(cpuCli, processorSeconds() - cpu0);
        if (!ok) {
            std::cerr << quiet.str() << "import failed\n";
            return 2;
        }
    }

    double bestWindow = 1e9, bestShown = 1e9, cpuWindow = 1e9;
    qint64 worstGap = 0;
    for (int run = 0; run < kRuns; ++run) {
        pv::ui::MainWindow w;
        w.resize(1280, 800);
        w.show();
        w.startUp({});
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, gap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            gap = std::max(gap, now - last);
            if (getenv("GAPS") && now - last > 40)
                std::printf("gap %lld ms ending at %lld ms\n", now - last, now);
            static QString status;
            if (getenv("GAPS") && w.statusPane(0) && w.statusPane(0)->text() != status) {
                status = w.statusPane(0)->text();
                std::printf("%lld ms: %s\n", now, status.toLocal8Bit().constData());
            }
            last = now;
        });
        QElapsedTimer t;
        double adopted = 0, cpuAdopted = 0, cpu0 = 0;
        QObject::connect(&w.jobs(), &pv::ui::QtJobRunner::finished, [&] {
            adopted = t.nsecsElapsed() / 1e9;
            cpuAdopted = processorSeconds() - cpu0;
            if (getenv("GAPS")) std::printf("adopted at %lld ms\n", clock.elapsed());
        });
        tick.start(5);
        cpu0 = processorSeconds();
        t.start();
        last = clock.elapsed();
        bool ok = w.openOrImport(QString::fromStdString(path));
        // The import runs on the worker; the window's loop runs until it is adopted and its first
        // picture has been drawn (the program is busy until then).
        // Blocking until something happens, as the window's own loop does (the tick wakes it):
        // the overload with a time limit never blocks and would spin a core the import needs.
        while (w.app().busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ok = ok && w.app().workspace().import.groupCount > 0 && adopted > 0;
        const double seconds = adopted;
        const double shown = t.nsecsElapsed() / 1e9;
        if (getenv("GAPS")) std::printf("first picture shown at %lld ms\n", clock.elapsed());
        // The window goes on answering while it shows the new drawing for the first time.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        gap = std::max(gap, clock.elapsed() - last);
        if (!ok) {
            std::cerr << "window import failed\n";
            return 2;
        }
        bestWindow = std::min(bestWindow, seconds);
        bestShown = std::min(bestShown, shown);
        cpuWindow = std::min(cpuWindow, cpuAdopted);
        worstGap = std::max(worstGap, gap);
        pv::DrawingState& drawing = w.app().workspace().drawing;
        drawing.savedText = drawing.docText;  // leave without a prompt
    }
    std::printf("command-line import: best %.3f s (processor %.3f s)\n", bestCli, cpuCli);
    std::printf("window import (worker): best %.3f s, ratio %.2f (processor %.3f s, ratio %.2f)\n",
                bestWindow, bestWindow / bestCli, cpuWindow, cpuWindow / cpuCli);
    std::printf("window import until its first picture shows: best %.3f s\n", bestShown);
    std::printf("longest gap between 5 ms ticks during the window's imports: %lld ms\n",
                static_cast<long long>(worstGap));
    return 0;
}
