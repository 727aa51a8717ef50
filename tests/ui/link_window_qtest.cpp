// The window's link against a real controller simulator on 127.0.0.1: connect through the
// search list and the address dialog, download a program, export a curve into the Table, and
// notice a killed simulator once. The simulator answers every request a quarter of a second
// late, so a link call made on the user-interface thread would stall the event loop: the loop
// must keep turning while a call runs. The longest gap is printed (on an idle machine it stays
// near 40 ms); the check allows 200 ms so that a busy test machine does not fail it, which still
// refuses a call that holds the loop for its quarter second.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <deque>
#include <functional>
#include <sstream>

#include "../controller/sim_process.h"
#include "app/application.h"
#include "base/settings.h"
#include "base/drawing_state.h"
#include "link/link.h"
#include "link_dialogs.h"
#include "link_host.h"
#include "main_window.h"
#include "output_windows.h"
#include "platform/settings_store.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

namespace {

// One straight cut from (0, 0) to (10, 5).
constexpr const char* kLineDxf =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCUT\n10\n0\n20\n0\n30\n0\n11\n10\n21\n5\n31\n0\n"
    "0\nENDSEC\n0\nEOF\n";

std::string dump(const std::string& state, const std::vector<std::string>& what) {
    std::vector<std::string> args = {pv::test::ctrlsimPath(), "dump", "--state", state};
    args.insert(args.end(), what.begin(), what.end());
    QProcess p;
    QStringList qargs;
    for (std::size_t i = 1; i < args.size(); ++i) qargs << QString::fromStdString(args[i]);
    p.start(QString::fromStdString(args[0]), qargs);
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double f;
    while (in >> f) v.push_back(f);
    return v;
}

// Watches the window while the test drives it: answers the modal dialogs in the order given,
// clicks away message boxes (keeping their texts), and measures how long the event loop went
// without a tick while a link call ran.
class Watcher : public QObject {
public:
    explicit Watcher(MainWindow& w) : w_(w) {
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        clock_.start();
        timer_.start();
    }

    std::deque<std::function<bool(QWidget*)>> answers;  // true: the modal was answered
    QStringList messages;
    qint64 longestGapMs = 0;
    int ticksWhileRunning = 0;
    QString longestGapDuring;  // status pane 0 at the end of the longest gap
    bool progressSeen = false, busyCursorSeen = false;
    QStringList busyTexts;

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        const bool running = w_.link().running();
        // Only gaps wholly inside a call count: handling its result (a message box) is the
        // window's own work.
        if (running && wasRunning_) {
            if (now - last_ > longestGapMs) {
                longestGapMs = now - last_;
                longestGapDuring = w_.statusPane(0)->text();
            }
            ++ticksWhileRunning;
        }
        last_ = now;
        wasRunning_ = running;
        if (running) {
            if (QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::BusyCursor)
                busyCursorSeen = true;
            const QString pane = w_.statusPane(0)->text();
            if (!busyTexts.contains(pane)) busyTexts << pane;
        }
        if (w_.link().progressDialog() && w_.link().progressDialog()->isVisible())
            progressSeen = true;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled_) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            handled_ = box;
            messages << box->text();
            box->buttons().front()->click();
            return;
        }
        if (qobject_cast<QProgressDialog*>(modal)) return;
        if (!answers.empty() && answers.front()(modal)) {
            handled_ = modal;
            answers.pop_front();
        }
    }

    MainWindow& w_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    bool wasRunning_ = false;
    QPointer<QWidget> handled_;
};

bool click(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    if (!b) return false;
    b->click();
    return true;
}

}  // namespace

class LinkWindowTest : public QObject {
    Q_OBJECT
private slots:
    void connectDownloadTableAndLoseTheLink() {
        QTemporaryDir work, state;
        const QString dxf = work.filePath(QStringLiteral("line.dxf"));
        {
            QFile f(dxf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kLineDxf);
        }
        pv::test::SimProcess sim;
        QVERIFY(sim.start(state.path().toStdString(), {"--fault", "slow=250"}));
        {
            SettingsStore store(settingsStorePath());
            QVERIFY(store.openForWriting());
            store.write("Plotvane_SearchList", "127.0.0.1:" + std::to_string(sim.discoveryPort));
            QVERIFY(store.commit());
        }

        MainWindow w;
        const LinkState& link = w.app().workspace().link;
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.startUp(dxf.toStdString());
        QVERIFY(QTest::qWaitFor([&] { return !w.app().busy(); }, 20000));
        w.runCommand(kCmdEnglish);
        Watcher watch(w);

        // Connect: the search's answer is offered in the list and picked there.
        QStringList offered;
        const QString address = QString::fromStdString(sim.address);
        watch.answers.push_back([&](QWidget* m) {
            auto* d = qobject_cast<ConnectDialog*>(m);
            if (!d) return false;
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("combo1029"));
            for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
            combo->setCurrentIndex(combo->findText(address));
            return click(d, "button1");
        });
        QVERIFY(w.runCommand(kCmdConnect));
        QVERIFY(QTest::qWaitFor([&] { return link.linkHandle != 0; }, 15000));
        QCOMPARE(offered, (QStringList{QStringLiteral("127.0.0.1"), address}));
        QVERIFY(w.link().pollTimerActive());
        QCOMPARE(w.link().pollInterval(), 1000);
        QVERIFY(!w.action(kCmdConnect)->isEnabled());
        QVERIFY(w.action(kCmdDisconnect)->isEnabled());
        QVERIFY(QTest::qWaitFor(
            [&] { return w.statusPane(1)->text() == QStringLiteral("Connected to ") + address; },
            5000));
        QVERIFY(watch.messages.isEmpty());

        // Download a program: the kind, the local file, then the transfer on the worker with its
        // progress shown.
        const QString local = work.filePath(QStringLiteral("job.bas"));
        bool basicShownBeside = false;
        watch.answers.push_back([&](QWidget* m) {
            if (!qobject_cast<SendDialog*>(m)) return false;
            // The Basic code window shows beside the kind dialog, filled.
            OutputWindowWidget* basic = w.outputWindows().window(OutputKind::Basic);
            basicShownBeside =
                basic && basic->isVisible() &&
                w.app().outputWindows().window(OutputKind::Basic).text.find("MOVEABS") !=
                    std::string::npos;
            return click(m, "button1");
        });
        watch.answers.push_back([&](QWidget* m) {
            auto* fd = qobject_cast<QFileDialog*>(m);
            if (!fd) return false;
            fd->selectFile(local);
            static_cast<QDialog*>(fd)->accept();
            return true;
        });
        QVERIFY(QTest::qWaitFor([&] { return !link.busy; }, 5000));
        QVERIFY(w.runCommand(kCmdDownload));
        QVERIFY(QTest::qWaitFor([&] { return !watch.messages.isEmpty(); }, 20000));
        QCOMPARE(watch.messages, QStringList{QStringLiteral("Successful!")});
        QVERIFY(basicShownBeside);
        QVERIFY(!w.outputWindows().window(OutputKind::Basic)->isVisible());
        QVERIFY(watch.progressSeen);
        QVERIFY(watch.busyCursorSeen);
        QVERIFY(watch.busyTexts.contains(QStringLiteral("Downloading to the controller...")));
        QVERIFY(!QApplication::overrideCursor());
        QFile saved(local);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray program = saved.readAll();
        QVERIFY(program.contains("MOVEABS"));
        QCOMPARE(QByteArray::fromStdString(dump(state.path().toStdString(), {"file", "job.bas"})),
                 program);

        // The Table: the cut from (0, 0) to (10, 5) walked along X in 100 pieces.
        watch.messages.clear();
        watch.answers.push_back([](QWidget* m) {
            auto* d = qobject_cast<TableExportDialog*>(m);
            if (!d) return false;
            d->findChild<QLineEdit*>(QStringLiteral("edit1046"))->setText(QStringLiteral("20"));
            return click(d, "button1");
        });
        QVERIFY(QTest::qWaitFor([&] { return !link.busy; }, 5000));
        QVERIFY(w.runCommand(kCmdTableExport));
        QVERIFY(QTest::qWaitFor([&] { return !watch.messages.isEmpty(); }, 20000));
        QCOMPARE(watch.messages, QStringList{QStringLiteral("success!")});
        const std::vector<double> table =
            numbers(dump(state.path().toStdString(), {"table", "20", "100"}));
        QCOMPARE(table.size(), std::size_t(100));
        for (std::size_t i = 1; i < table.size(); ++i)
            QVERIFY2(std::fabs(std::fabs(table[i] - table[i - 1]) - 0.05) < 1e-4,
                     qPrintable(QString::number(i)));

        // A killed simulator: the poll reports the lost link once and stops.
        watch.messages.clear();
        sim.kill();
        QVERIFY(QTest::qWaitFor([&] { return !watch.messages.isEmpty(); }, 8000));
        QTest::qWait(2500);
        QCOMPARE(watch.messages, QStringList{QStringLiteral("The link is disconnected")});
        QCOMPARE(w.statusPane(1)->text(), QStringLiteral("The link is disconnected"));
        QCOMPARE(link.linkHandle, std::uintptr_t(0));
        QVERIFY(!w.link().pollTimerActive());
        QVERIFY(w.action(kCmdConnect)->isEnabled());

        qInfo("longest event-loop gap while a link call ran: %lld ms (%d ticks)",
              watch.longestGapMs, watch.ticksWhileRunning);
        // Each call waits a quarter of a second for its answer: the loop turned meanwhile.
        QVERIFY(watch.ticksWhileRunning >= 50);
        QVERIFY2(watch.longestGapMs <= 200, qPrintable(QStringLiteral("%1 ms during %2")
                                                           .arg(watch.longestGapMs)
                                                           .arg(watch.longestGapDuring)));
        QVERIFY(watch.answers.empty());
        DrawingState& drawing = w.app().workspace().drawing;
        drawing.savedText = drawing.docText;  // no save prompt at the end
    }
};

PLOTVANE_QTEST_MAIN(LinkWindowTest)
#include "link_window_qtest.moc"
