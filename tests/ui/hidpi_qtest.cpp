// High-density screens: the view painted at a device pixel ratio of 2 is the 1x picture scaled,
// with every pen twice as wide in device pixels (one logical pixel), both through the canvas on
// an image of ratio 2 and through the view widget on a screen scaled by 2 (QT_SCALE_FACTOR).
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "cli.h"
#include "drawing_view.h"
#include "image_export.h"
#include "qt_canvas.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

namespace {

// Lines, a circle, an ellipse and an arc in two layers, with travel lines between them.
const char* kDrawing =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[LINE]\r\n Empty 1\r\n Final -40.00, -30.00\r\n"
    "[LINE]\r\n Final 40.00, -30.00\r\n Final 40.00, 30.00\r\n"
    "[CIRC]\r\n CENTER 0.00, 0.00\r\n RADIUS 12.00\r\n CLOCKWISE 0\r\n"
    "[COVERAGE]\r\n NUM 1\r\n[LINE]\r\n Empty 1\r\n Final -32.00, 10.00\r\n"
    "[ELLIPSE]\r\n CENTER -20.00, 10.00\r\n ARADIUS 12.00\r\n BRADIUS 6.00\r\n CLOCKWISE 0\r\n"
    " ROTATE 30.00\r\n[LINE]\r\n Empty 1\r\n Final 33.00, 0.00\r\n"
    "[ARC]\r\n CENTER 25.00, 0.00\r\n RADIUS 8.00\r\n STARTANGLE 0.00\r\n ENDANGLE 200.00\r\n"
    " CLOCKWISE 0\r\n";

constexpr QSize kSize(480, 360);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kPath = qRgb(0, 0, 255);

// Pixels of `a` (not white) with no pixel of the same colour within `reach` device pixels at the
// same place of `b` (whose size is `scale` times that of `a`).
int unmatched(const QImage& a, const QImage& b, int scale, int reach) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            if (c == kWhite) continue;
            bool found = false;
            const int bx = x * scale, by = y * scale;
            for (int dy = -reach; dy <= reach + scale - 1 && !found; ++dy)
                for (int dx = -reach; dx <= reach + scale - 1 && !found; ++dx) {
                    const int px = bx + dx, py = by + dy;
                    if (px >= 0 && py >= 0 && px < b.width() && py < b.height() &&
                        b.pixel(px, py) == c)
                        found = true;
                }
            if (!found) ++n;
        }
    }
    return n;
}

int nonWhite(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kWhite) ++n;
    return n;
}

// The 1x picture, every pixel made a 2x2 block.
QImage doubled(const QImage& img) {
    return img.scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Device pixels of the path colour in column `x`, in the run that contains row `y` (or the
// nearest run below it).
int runAt(const QImage& img, int x, int y) {
    while (y < img.height() && img.pixel(x, y) != kPath) ++y;
    int n = 0;
    while (y < img.height() && img.pixel(x, y) == kPath) ++n, ++y;
    return n;
}

}  // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        std::ofstream(dir.filePath(QStringLiteral("d.pvn")).toStdString(), std::ios::binary)
            << kDrawing;
    }

    void picturesMatchScaled() {
        std::ostringstream quiet;
        cli::CliUi ui(quiet);
        CDezavaduvuApp app(ui);
        app.view().resize(kSize.width(), kSize.height());
        QVERIFY(app.startUp(dir.filePath(QStringLiteral("d.pvn")).toStdString()));
        // Shown once (the fit), then the origin on the drawing's corner: the travel line from the
        // origin to the first figure stays short (dashes are where the two pictures differ most).
        renderView(app, kSize);
        QVERIFY(app.run(kCmdOriginCorner));
        const QImage one = renderView(app, kSize);

        QImage two(kSize * 2, QImage::Format_RGB32);
        two.setDevicePixelRatio(2);
        two.fill(Qt::white);
        {
            QPainter p(&two);
            QtCanvas canvas(p, kSize);
            app.view().paint(canvas);
        }
        // The view widget on the scaled screen, as the window shows it.
        DrawingView widget;
        widget.resize(kSize);
        widget.setView(&app.view());
        QCOMPARE(widget.devicePixelRatioF(), 2.0);
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), kSize * 2);

        const QImage* const pictures[] = {&two, &shown};
        for (const QImage* hi : pictures) {
            // Same picture: every coloured pixel of one has its colour close by in the other.
            const int lo = nonWhite(one), hiCount = nonWhite(*hi);
            QVERIFY(lo > 1000);
            const int missing = unmatched(one, *hi, 2, 1);
            QVERIFY2(missing <= lo / 100, qPrintable(QString::number(missing)));
            const int extra = unmatched(*hi, doubled(one), 1, 2);
            QVERIFY2(extra <= hiCount / 100,
                     qPrintable(QStringLiteral("%1 of %2 (%3)")
                                    .arg(extra)
                                    .arg(hiCount)
                                    .arg(hi == &two ? "canvas" : "widget")));
            // Pens are one logical pixel: twice the device pixels of the 1x picture. The bottom
            // edge of the first path is horizontal.
            const auto p = app.view().toScreen(-20, -30);  // clear of the arrowhead
            const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
            QCOMPARE(runAt(one, x, y - 2), 1);
            QCOMPARE(runAt(*hi, 2 * x, 2 * y - 4), 2);
        }
    }

private:
    QTemporaryDir dir;
};

int main(int argc, char** argv) {
    // Every screen twice as dense: set before the application starts.
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "hidpi_qtest.moc"
