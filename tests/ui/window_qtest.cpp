// A real window: the program runs under an X server of its own, shows a drawing, and the view
// on the screen matches the image export of the same drawing at the same size.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "ui_env.h"

namespace {

// The grey of the view's frame; frameBox compares pixels with it exactly, so a shade off by one
// step on screen or in an export counts as no frame at all.
const QRgb kFrame = qRgb(165, 165, 165);

// The box of the view's grey frame: the first and last rows and columns that hold a long run of
// its colour. Empty when there is none.
QRect frameBox(const QImage& image) {
    // -1 means nothing found yet; rows are scanned first for top and bottom, then columns for left
    // and right.
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Any other colour resets the run, so best is the longest unbroken stretch of frame
            // grey in this row.
            run = image.pixel(x, y) == kFrame ? run + 1 : 0;
            best = std::max(best, run);
        }
        // Only a stretch of at least 60 pixels counts, so short bits of the same grey elsewhere on
        // the screen do not stretch the box.
        if (best >= 60) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    for (int x = 0; x < image.width(); ++x) {
        int run = 0, best = 0;
        for (int y = 0; y < image.height(); ++y) {
            run = image.pixel(x, y) == kFrame ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= 60) {
            if (left < 0) left = x;
            right = x;
        }
    }
    // A null image runs no loop and also ends here. The corners are inclusive: left 10 and right
    // 409 give a width of 400.
    if (top < 0 || left < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QString plotvane() {
    return QStringLiteral(PLOTVANE_BINARY_DIR "/plotvane");
}

// Renders `file` with the image export at `size`.
QImage exportImage(const QString& file, QSize size, const QString& dir) {
    // The size is in the file name so the probe export and the full-size export do not overwrite
    // each other in the same folder.
    const QString out =
        dir + QStringLiteral("/export-%1x%2.png").arg(size.width()).arg(size.height());
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(plotvane(), {QStringLiteral("--export-image"), out, QStringLiteral("--size"),
                         QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), file});
    // A timeout of 30 s or a non-zero exit gives a null image, which callers catch through isNull
    // or an empty frameBox.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowMatchesTheImageExport() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString grab = QStandardPaths::findExecutable(QStringLiteral("import"));
        if (xvfb.isEmpty() || grab.isEmpty()) QSKIP("Xvfb or ImageMagick's import is missing");
        QTemporaryDir dir;
        const QString fixture = QStringLiteral(PLOTVANE_SOURCE_DIR "/examples/sample.pvn");

        // A display number nobody uses.
        int display = -1;
        // display stays -1 when every number from 91 to 189 has a lock file or socket, and the
        // next check then fails.
        for (int n = 91; n < 190 && display < 0; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                display = n;
        }
        QVERIFY(display > 0);
        const QString name = QStringLiteral(":%1").arg(display);
        QProcess server;
        server.start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted());
        // The server counts as ready once its socket exists, waiting up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)),
                                 10000);

        // The program gets the temporary folder for its settings and data so nothing reaches the
        // user's. Without WAYLAND_DISPLAY, Qt takes the X display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(plotvane(), {fixture});
        QVERIFY(program.waitForStarted());

        // Grab the screen until the view shows its frame and two grabs agree.
        const QString shot = dir.filePath(QStringLiteral("screen.png"));
        QImage screen, previous;
        QRect frame;
        // Up to 60 grabs 250 ms apart, about 15 s. A failed grab is skipped. The loop stops once a
        // frame shows and the screen equals the grab before, i.e. the drawing has settled.
        for (int i = 0; i < 60; ++i) {
            QTest::qWait(250);
            QProcess g;
            g.setProcessEnvironment(env);
            g.start(grab, {QStringLiteral("-window"), QStringLiteral("root"), shot});
            if (!g.waitForFinished(10000) || g.exitCode() != 0) continue;
            screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
            frame = frameBox(screen);
            if (!frame.isEmpty() && screen == previous) break;
            previous = screen;
        }
        // Both processes stop before the frame check, so a failure there leaves neither running.
        program.terminate();
        program.waitForFinished(10000);
        server.terminate();
        server.waitForFinished(10000);
        QVERIFY2(!frame.isEmpty(), "no view frame on the screen");

        // The frame keeps a fixed distance from the view's edges; learn it from one export.
        const QSize probe(400, 300);
        const QRect probeFrame = frameBox(exportImage(fixture, probe, dir.path()));
        QVERIFY(!probeFrame.isEmpty());
        // Example: probe 400x300 with a 380x270 frame gives margins of 20 and 30; a 600x450 frame
        // on screen then gives a 620x480 view.
        const QSize viewSize(frame.width() + probe.width() - probeFrame.width(),
                             frame.height() + probe.height() - probeFrame.height());
        const QImage expected = exportImage(fixture, viewSize, dir.path());
        QVERIFY(!expected.isNull());
        const QRect expectedFrame = frameBox(expected);
        // The screen frame's corner less the frame's offset inside the export is where the view
        // starts on the screen.
        const QPoint viewAt = frame.topLeft() - expectedFrame.topLeft();
        const QImage onScreen = screen.copy(QRect(viewAt, viewSize));

        long differing = 0;
        for (int y = 0; y < viewSize.height(); ++y) {
            for (int x = 0; x < viewSize.width(); ++x) {
                const QRgb a = onScreen.pixel(x, y), b = expected.pixel(x, y);
                // A pixel differs only when its three channel differences add up to more than 24,
                // which absorbs small rendering differences.
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) >
                    24)
                    ++differing;
            }
        }
        const long total = long(viewSize.width()) * viewSize.height();
        // At most one pixel in a thousand may differ: 620x480 = 297600 pixels allow 297. Past
        // that, the screen crop is saved and the folder is kept with the exports.
        if (differing * 1000 > total) {
            onScreen.save(dir.filePath(QStringLiteral("on-screen.png")));
            dir.setAutoRemove(false);
        }
        QVERIFY2(differing * 1000 <= total,
                 qPrintable(QStringLiteral("%1 of %2 pixels differ; images kept in %3")
                                .arg(differing)
                                .arg(total)
                                .arg(dir.path())));
    }
};

// The test process itself runs offscreen; only the launched program uses the X server through its
// own environment.
PLOTVANE_QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
