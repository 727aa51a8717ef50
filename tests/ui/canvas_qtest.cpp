// The canvas draws a large picture in bands of the image on several threads: the picture must be
// the one a single pass gives, whatever the band count, with lines crossing the bands' borders,
// lines partly outside the image, dashes running on across corners, outlines, filled boxes, pen
// changes and the painter's own drawing (wide and dotted pens) in between.
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>
#include <optional>
#include <random>
#include <vector>

#include "platform/tasks/tasks.h"
#include "qt_canvas.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

namespace {

constexpr QSize kSize(640, 480);

// A fixed random scene; `clip` adds a clip rectangle to the painter first.
QImage draw(int bands, bool clip, QPoint origin) {
    QtCanvas::setBands(bands);
    QImage image(kSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(origin);
        if (clip) painter.setClipRect(QRect(37, 23, 501, 389).translated(-origin));
        QtCanvas canvas(painter, kSize);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> x(-200, kSize.width() + 200),
            y(-200, kSize.height() + 200), small(0, 60), kind(0, 9), colour(0, 255);
        canvas.fillRect(10, 10, 300, 200, {230, 230, 230});
        // A long run of work the canvas holds (enough for several blocks, so that drawing starts
        // while the work is still given), then work mixed with what the painter draws itself.
        for (int i = 0; i < 9000; ++i) {
            const Color c{static_cast<std::uint8_t>(colour(rng)),
                          static_cast<std::uint8_t>(colour(rng)), 0};
            const int k = i < 8000 ? kind(rng) % 7 : kind(rng);
            const PenStyle style = k < 4   ? PenStyle::Solid
                                   : k < 7 ? PenStyle::Dash
                                   : k < 8 ? PenStyle::Dot
                                           : PenStyle::Solid;
            canvas.setPen({style, k == 9 ? 2 : 1, c});
            std::vector<ScreenPoint> pts;
            const int n = 2 + small(rng) % 6;
            // Mostly short pieces, as in a drawing, and a long one now and then.
            const int cx = x(rng), cy = y(rng), reach = i % 50 == 0 ? 800 : 60;
            std::uniform_int_distribution<int> d(-reach, reach);
            for (int j = 0; j < n; ++j) pts.push_back({cx + d(rng), cy + d(rng)});
            canvas.polyline(pts.data(), pts.size());
            if (k == 3) {
                canvas.moveTo(x(rng), y(rng));
                canvas.lineTo(x(rng), y(rng));
            }
            if (k % 3 == 0 && (style == PenStyle::Solid || i >= 8000)) {
                const int l = x(rng), t = y(rng);
                canvas.ellipse(l, t, l + small(rng), t + small(rng));
            }
            if (i % 97 == 0) canvas.fillRect(x(rng), y(rng), x(rng), y(rng), c);
        }
    }
    QtCanvas::setBands(0);
    return image;
}

}  // namespace

class CanvasTest : public QObject {
    Q_OBJECT
private slots:
    void bandsDrawTheSinglePassPicture_data() {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("whole image") << false << QPoint(0, 0);
        QTest::newRow("clipped and moved") << true << QPoint(13, -7);
    }
    void bandsDrawTheSinglePassPicture() {
        QFETCH(bool, clip);
        QFETCH(QPoint, origin);
        const QImage one = draw(1, clip, origin);
        // Also when the system gives fewer threads than there are bands (none at all: the
        // drawing thread and every band on this one).
        struct Run {
            int bands;
            int threadsToBeHad;  // negative: as many as asked for
        } runs[] = {{2, -1}, {3, -1}, {7, -1}, {7, 2}, {3, 0}};
        for (const Run& run : runs) {
            const int bands = run.bands;
            std::optional<tasks::ThreadLimit> limit;
            if (run.threadsToBeHad >= 0) limit.emplace(run.threadsToBeHad);
            const QImage many = draw(bands, clip, origin);
            int differing = 0;
            for (int y = 0; y < kSize.height(); ++y)
                for (int x = 0; x < kSize.width(); ++x) {
                    if (one.pixel(x, y) != many.pixel(x, y) && differing < 8)
                        fprintf(stderr, "%d,%d: %08x vs %08x\n", x, y, one.pixel(x, y),
                                many.pixel(x, y));
                    differing += one.pixel(x, y) != many.pixel(x, y);
                }
            QVERIFY2(differing == 0,
                     qPrintable(QStringLiteral("%1 bands, %2 threads: %3 pixels differ")
                                    .arg(bands)
                                    .arg(run.threadsToBeHad)
                                    .arg(differing)));
        }
    }

    // A painter clipped to nothing inside the image draws nothing, in bands or not, and nothing
    // complains.
    void emptyClipDrawsNothing() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        for (int bands : {1, 2}) {
            QtCanvas::setBands(bands);
            QImage image(kSize, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setClipRect(QRect(2000, 2000, 10, 10));  // wholly outside the image
                QtCanvas canvas(painter, kSize);
                canvas.setPen({PenStyle::Solid, 1, {255, 0, 0}});
                const ScreenPoint pts[] = {{0, 0}, {600, 470}, {10, 400}};
                for (int i = 0; i < 20000; ++i) canvas.polyline(pts, 3);
                canvas.ellipse(10, 10, 300, 200);
                canvas.fillRect(0, 0, 100, 100, {0, 0, 0});
            }
            QtCanvas::setBands(0);
            QImage white(kSize, QImage::Format_RGB32);
            white.fill(Qt::white);
            QCOMPARE(image, white);
        }
    }

    // A line wholly inside the image has both its ends drawn and keeps to its rows; a dash leaves
    // its gaps in every band.
    void linesKeepTheirEndsAcrossBands() {
        for (int bands : {1, 4}) {
            QtCanvas::setBands(bands);
            QImage image(kSize, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                QtCanvas canvas(painter, kSize);
                canvas.setPen({PenStyle::Solid, 1, {255, 0, 0}});
                const ScreenPoint solid[] = {{5, 3}, {600, 470}};
                canvas.polyline(solid, 2);
                canvas.setPen({PenStyle::Dash, 1, {0, 0, 255}});
                const ScreenPoint dashed[] = {{10, 0}, {10, 479}};
                canvas.polyline(dashed, 2);
            }
            QtCanvas::setBands(0);
            QCOMPARE(image.pixel(5, 3), qRgb(255, 0, 0));
            QCOMPARE(image.pixel(600, 470), qRgb(255, 0, 0));
            int blue = 0;
            for (int y = 0; y < kSize.height(); ++y) blue += image.pixel(10, y) == qRgb(0, 0, 255);
            QCOMPARE(blue, 480 / 9 * 6 + std::min(480 % 9, 6));
        }
    }
};

PLOTVANE_QTEST_MAIN(CanvasTest)
#include "canvas_qtest.moc"
