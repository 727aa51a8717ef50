// Full repaint of a large drawing, as the view widget paints it.
//
//   ./build/bench/render_qbench [FIGURES] [view]
//
// With "view" it only repaints the view, over and over (for a profiler); "view1" does the same on
// one thread.
// Generates a drawing of FIGURES figures (default 100000; fixed seed): one sixth each of lines
// 5×3, closed 4×4 polylines, circles of radius 2.5, arcs of radius 3 over 190°, ellipses 4×2 and
// cubic Béziers about 8 long, placed at random over 2000×2000 in five layers, each reached by a
// travel move. It opens the drawing as the program does and repaints the view (travel lines and
// arrowheads on) into a 1920×1080 image, then draws the same pieces with a bare QPainter: one
// polyline per call the view made, with one pen. Prints the best and the median of 15 runs each.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "cli.h"
#include "base/workspace.h"
#include "image_export.h"
#include "qt_canvas.h"
#include "view/view.h"

namespace {

std::string drawingText(int figures) {
    std::mt19937 rng(20260);
    std::uniform_real_distribution<double> pos(-1000, 1000), turn(0, 360), rot(0, 180);
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(2);
    o << "[FILE]";
    const int layers = 5;
    for (int g = 0; g < layers; ++g) {
        o << "\r\n[COVERAGE]\r\n NUM " << g;
        const int from = figures * g / layers, to = figures * (g + 1) / layers;
        for (int i = from; i < to; ++i) {
            const double x = pos(rng), y = pos(rng);
            auto jump = [&](double sx, double sy) {
                o << "\r\n[LINE]\r\n Empty 1\r\n Final " << sx << ", " << sy;
            };
            switch (i % 6) {
                case 0:
                    jump(x, y);
                    o << "\r\n[LINE]\r\n Final " << x + 5 << ", " << y + 3;
                    break;
                case 1:
                    jump(x, y);
                    o << "\r\n[LINE]\r\n Final " << x + 4 << ", " << y << "\r\n Final " << x + 4
                      << ", " << y + 4 << "\r\n Final " << x << ", " << y + 4 << "\r\n Final " << x
                      << ", " << y;
                    break;
                case 2:
                    jump(x - 2.5, y);
                    o << "\r\n[CIRC]\r\n CENTER " << x << ", " << y
                      << "\r\n RADIUS 2.50\r\n CLOCKWISE 0";
                    break;
                case 3: {
                    const double a = std::round(turn(rng));
                    const double r = a * 3.1415926 / 180;
                    jump(x + 3 * std::cos(r), y + 3 * std::sin(r));
                    o << "\r\n[ARC]\r\n CENTER " << x << ", " << y
                      << "\r\n RADIUS 3.00\r\n STARTANGLE " << a << "\r\n ENDANGLE " << a + 190
                      << "\r\n CLOCKWISE 0";
                    break;
                }
                case 4: {
                    const double rdeg = std::round(rot(rng));
                    const double t = rdeg * 0.017453292222222222;
                    const double s = rdeg > 90 ? 1 : -1;
                    jump(x + s * 2 * std::cos(t), y + s * 2 * std::sin(t));
                    o << "\r\n[ELLIPSE]\r\n CENTER " << x << ", " << y
                      << "\r\n ARADIUS 2.00\r\n BRADIUS 1.00\r\n CLOCKWISE 0\r\n ROTATE " << rdeg;
                    break;
                }
                default:
                    jump(x, y);
                    o << "\r\n[BEZIER]\r\n POINT " << x + 2 << ", " << y + 3 << "\r\n POINT "
                      << x + 6 << ", " << y - 3 << "\r\n POINT " << x + 8 << ", " << y;
                    break;
            }
        }
    }
    return o.str() + "\r\n";
}

// Keeps what the view draws, call by call, with the pen of each call.
class Capture : public pv::Canvas {
public:
    std::vector<std::vector<QPoint>> lines;
    std::vector<pv::Pen> linePens;
    std::vector<QRect> ellipses;
    std::vector<std::array<int, 4>> ellipseBoxes;
    QPoint cur;
    pv::Pen pen;
    void setPen(const pv::Pen& p) override { pen = p; }
    void moveTo(int x, int y) override { cur = QPoint(x, y); }
    void lineTo(int x, int y) override {
        lines.push_back({cur, QPoint(x, y)});
        linePens.push_back(pen);
        cur = QPoint(x, y);
    }
    void polyline(const pv::ScreenPoint* p, std::size_t n) override {
        std::vector<QPoint> v;
        v.reserve(n);
        for (std::size_t i = 0; i < n; ++i) v.emplace_back(p[i].x, p[i].y);
        lines.push_back(std::move(v));
        linePens.push_back(pen);
    }
    void ellipse(int l, int t, int r, int b) override {
        ellipses.push_back(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
        ellipseBoxes.push_back({l, t, r, b});
    }
    void fillRect(int, int, int, int, pv::Color) override {}
    pv::Size clientSize() const override { return {1920, 1080}; }
};

struct Stats {
    double best = 0, median = 0;  // wall clock
    double cpuBest = 0;           // processor time of the process, every thread counted
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

template <class F>
Stats timeRuns(F&& f, int runs) {
    std::vector<double> ms;
    double cpu = 1e18;
    f();  // warm-up
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = threadCpuMs();
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu = std::min(cpu, threadCpuMs() - c0);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], cpu};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    const int figures = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("large.pvn")).toStdString();
    {
        std::ofstream f(path, std::ios::binary);
        f << drawingText(figures);
    }
    std::ostringstream quiet;
    pv::cli::CliUi ui(quiet);
    pv::CDezavaduvuApp app(ui);
    const QSize size(1920, 1080);
    app.view().resize(size.width(), size.height());
    if (!app.openOrImport(path)) {
        std::cerr << quiet.str() << "cannot open the generated drawing\n";
        return 2;
    }
    std::printf("drawing: %d figures in %d layers, %.1f MB of pvn text\n", figures,
                app.workspace().import.groupCount, app.workspace().drawing.docText.size() / 1e6);

    QImage image(size, QImage::Format_RGB32);
    // One repaint of the view into the image, as the view widget makes it.
    const auto repaint = [&] {
        QPainter p(&image);
        pv::ui::QtCanvas canvas(p, size);
        app.view().paint(canvas);
    };
    if (argc > 2 && std::string(argv[2]) == "view1") pv::ui::QtCanvas::setBands(1);
    if (argc > 2 && std::string(argv[2]).rfind("view", 0) == 0) {
        const Stats only = timeRuns(repaint, 40);
        std::printf("view repaint 1920x1080: best %.1f ms (processor %.1f ms)\n", only.best,
                    only.cpuBest);
        return 0;
    }
    const Stats view = timeRuns(repaint, 15);
    const QImage banded = image.copy();
    // The same on one thread: the picture must not change, and the time shows what the bands
    // gain.
    pv::ui::QtCanvas::setBands(1);
    const Stats single = timeRuns(repaint, 15);
    long differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) differing += banded.pixel(x, y) != image.pixel(x, y);

    Capture cap;
    app.view().paint(cap);
    // The view's own work, with a canvas that only counts.
    struct Null : pv::Canvas {
        void setPen(const pv::Pen&) override {}
        void moveTo(int, int) override {}
        void lineTo(int, int) override {}
        void polyline(const pv::ScreenPoint*, std::size_t) override {}
        void ellipse(int, int, int, int) override {}
        void fillRect(int, int, int, int, pv::Color) override {}
        pv::Size clientSize() const override { return {1920, 1080}; }
    } null;
    const Stats compute = timeRuns([&] { app.view().paint(null); }, 5);
    std::printf("the view's own work (no drawing): best %.1f ms (processor %.1f ms)\n",
                compute.best, compute.cpuBest);
    std::size_t points = 0;
    for (const auto& l : cap.lines) points += l.size();
    QPen pen(QColor(0, 0, 255), 1);
    pen.setCosmetic(true);
    const Stats bare = timeRuns(
        [&] {
            QPainter p(&image);
            p.fillRect(image.rect(), Qt::white);
            p.setPen(pen);
            for (const auto& l : cap.lines) p.drawPolyline(l.data(), static_cast<int>(l.size()));
            for (const QRect& r : cap.ellipses) p.drawEllipse(r);
        },
        15);

    // Where the canvas spends its time: the captured calls replayed through it, one kind of
    // pen at a time.
    auto replay = [&](auto keep, bool ellipsesToo) {
        return timeRuns(
                   [&] {
                       QPainter p(&image);
                       pv::ui::QtCanvas canvas(p, size);
                       pv::Pen last{pv::PenStyle::Null, 0, {0, 0, 0}};
                       for (std::size_t i = 0; i < cap.lines.size(); ++i) {
                           if (!keep(cap.linePens[i])) continue;
                           if (!(cap.linePens[i] == last)) canvas.setPen(last = cap.linePens[i]);
                           canvas.polyline(
                               reinterpret_cast<const pv::ScreenPoint*>(cap.lines[i].data()),
                               cap.lines[i].size());
                       }
                       if (ellipsesToo) {
                           canvas.setPen({pv::PenStyle::Solid, 1, {0, 0, 255}});
                           for (const auto& e : cap.ellipseBoxes)
                               canvas.ellipse(e[0], e[1], e[2], e[3]);
                       }
                   },
                   5)
            .cpuBest;
    };
    std::printf("canvas processor time by kind: dashed %.1f ms, solid %.1f ms, circles %.1f ms\n",
                replay([](const pv::Pen& p) { return p.style == pv::PenStyle::Dash; }, false),
                replay([](const pv::Pen& p) { return p.style != pv::PenStyle::Dash; }, false),
                replay([](const pv::Pen&) { return false; }, true));

    std::printf("view repaint 1920x1080: best %.1f ms, median %.1f ms (processor: best %.1f ms)\n",
                view.best, view.median, view.cpuBest);
    std::printf(
        "view repaint on one thread: best %.1f ms, median %.1f ms (processor: best %.1f ms); "
        "pixels differing from the banded picture: %ld\n",
        single.best, single.median, single.cpuBest, differing);
    std::printf(
        "bare QPainter, same %zu polylines (%zu points) and %zu ellipses: best %.1f ms, "
        "median %.1f ms\n",
        cap.lines.size(), points, cap.ellipses.size(), bare.best, bare.median);
    std::printf("ratio view/bare: medians %.2f, processor %.2f\n", view.median / bare.median,
                view.cpuBest / bare.cpuBest);
    return 0;
}
