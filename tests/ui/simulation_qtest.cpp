// The machining simulation in a real window: the program's main window runs under an X server of
// its own, a small drawing is simulated to its end with the red trace on the screen during the
// run, and the frame takes back a change of its state meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "base/runstate.h"
#include "drawing_view.h"
#include "main_window.h"
#include "ui_env.h"
#include "view/view.h"

using namespace pv;
using namespace pv::ui;

namespace {

// A circle of radius 0.05: fitted to the window it is large, yet its simulation has three chords;
// with the origin at the centre the whole run takes about a second and a half.
const char* kFixture =
    "[FILE]\r\n[COVERAGE]\r\n NUM 0\r\n[CIRC]\r\n CENTER 0.00, 0.00\r\n RADIUS 0.05\r\n"
    " CLOCKWISE 0\r\n";

int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0)) ++n;
    return n;
}

// What the X server shows of a widget.
QImage onScreen(QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return w->screen()
        ->grabWindow(0, at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class SimulationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void simulationRunsToItsEndWithTheTraceOnScreen_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }

    void simulationRunsToItsEndWithTheTraceOnScreen() {
        QFETCH(bool, chinese);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no X server of our own (Xvfb is missing)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("circle.pvn"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kFixture);
        }

        MainWindow w;
        w.resize(520, 440);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.startUp({});
        QVERIFY(w.runCommand(chinese ? kCmdChinese : kCmdEnglish));
        QVERIFY(w.openOrImport(file));
        QVERIFY(w.runCommand(kCmdOriginCentre));
        QTest::qWait(300);
        DrawingView* view = w.drawingView();
        const QImage before = onScreen(view);
        const int redBefore = redPixels(before);
        const QSize size = w.size();

        int redDuring = -1;
        QString refusal;
        Qt::WindowStates stateAfter = Qt::WindowMaximized;
        QSize sizeDuring;
        bool inProgress = false;
        QTimer::singleShot(1000, &w, [&] {
            inProgress = w.app().simulationInProgress();
            const QImage during = onScreen(view);
            redDuring = redPixels(during);
            const QByteArray shots = qgetenv("PLOTVANE_SHOTS");
            if (!shots.isEmpty()) {
                onScreen(&w).save(QString::fromLocal8Bit(shots) +
                                  (chinese ? QStringLiteral("/simulation-zh.png")
                                           : QStringLiteral("/simulation-en.png")));
            }
            w.setWindowState(Qt::WindowMaximized);
            refusal = w.statusPane(0)->text();
            w.resize(size.width() + 100, size.height() + 50);
        });
        QTimer::singleShot(1300, &w, [&] {
            stateAfter = w.windowState();
            sizeDuring = w.size();
        });

        QElapsedTimer clock;
        clock.start();
        // The command starts the run; the window's timer moves it on to its end.
        QVERIFY(w.runCommand(kCmdSimulate));
        QVERIFY(QTest::qWaitFor([&] { return !w.app().simulationInProgress(); }, 10000));
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < 3000, qPrintable(QStringLiteral("the run took %1 ms").arg(ms)));
        QVERIFY(ms >= 1300);  // the pauses were waited for
        QTRY_VERIFY(stateAfter != Qt::WindowMaximized);

        QVERIFY(inProgress);
        QVERIFY2(
            redDuring > redBefore + 50,
            qPrintable(
                QStringLiteral("red pixels before %1, during %2").arg(redBefore).arg(redDuring)));
        QVERIFY(!(stateAfter & Qt::WindowMaximized));
        QCOMPARE(sizeDuring, size);
        QCOMPARE(refusal, chinese
                              ? QString::fromUtf8("模拟加工过程中不能进行该操作，可按ESC键退出...")
                              : QStringLiteral("The operation can not be carried out in the "
                                               "simulation process, and the ESC key can exit..."));
        QVERIFY(!w.app().simulationInProgress());
        const RunState& run = w.app().workspace().run;
        QVERIFY(!run.simulating && !run.locked);
        QCOMPARE(w.statusPane(0)->text(),
                 chinese ? QString::fromUtf8("就绪") : QStringLiteral("Ready"));
        // The trace stays until the next repaint; the frame may be resized again.
        QVERIFY(!w.app().view().overlay().empty());
        QVERIFY(w.action(kCmdSimulate)->isEnabled());
        w.resize(size.width() + 40, size.height());
        QTRY_COMPARE(w.size().width(), size.width() + 40);
        QTRY_VERIFY(w.app().view().overlay().empty());
    }

    // A close during the run asks as usual, then ends the run and the window at once.
    void closeDuringTheRunEndsItAndTheWindow() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no X server of our own (Xvfb is missing)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("circle.pvn"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kFixture);
        }
        MainWindow w;
        w.resize(520, 440);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.startUp({});
        QVERIFY(w.openOrImport(file));
        bool closed = false, inProgressAtClose = false, visibleAfterClose = true,
             inProgressAfterClose = true;
        QTimer::singleShot(120, &w, [&] {
            inProgressAtClose = w.app().simulationInProgress();
            w.close();
            visibleAfterClose = w.isVisible();
            inProgressAfterClose = w.app().simulationInProgress();
            closed = true;
        });
        QVERIFY(w.runCommand(kCmdSimulate));
        QVERIFY(QTest::qWaitFor([&] { return closed; }, 5000));
        QVERIFY(inProgressAtClose);  // the close came during the run
        QVERIFY(!visibleAfterClose);
        QVERIFY(!inProgressAfterClose);
        QVERIFY(w.app().workspace().run.exiting);
    }
};

// Starts an X server on a display nobody uses, runs the tests on it and stops it. Without Xvfb the
// tests skip.
int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8());
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    pid_t server = -1;
    if (!xvfb.isEmpty()) {
        int display = -1;
        for (int n = 191; n < 290 && display < 0; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                display = n;
        }
        const std::string name = ":" + std::to_string(display);
        const std::string path = xvfb.toStdString();
        server = fork();
        if (server == 0) {
            execl(path.c_str(), path.c_str(), name.c_str(), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i) usleep(100000);
        if (QFile::exists(socket)) {
            qputenv("DISPLAY", QByteArray::fromStdString(name));
            qputenv("QT_QPA_PLATFORM", "xcb");
            qunsetenv("WAYLAND_DISPLAY");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        // The window closed by the close test must not end the test program.
        QApplication::setQuitOnLastWindowClosed(false);
        SimulationWindowTest test;
        rc = QTest::qExec(&test, argc, argv);
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return rc;
}

#include "simulation_qtest.moc"
