// Nodrix's window on the offscreen platform: its texts and starting values, its buttons and
// drop-downs reaching the core, the keys, the watch timer and the About box. With
// NODRIX_SHOT_DIR set it also saves a picture of the dialog in each state (run it under an X
// server to look at them).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "controller/sim_process.h"
#include "nodrix_dialog.h"
#include "scripted.h"

using namespace nodrix;
using nodrix::test::ScriptedKorvo;

namespace {

// Every title check compares this prefix followed by the text for the link state.
const QString kTitle = QStringLiteral("RVC Tools - MAC Modify-");

// Looks up a control by its id and casts it to the requested widget type. A missing control or a
// wrong type stops the whole run with qFatal, so callers never get a null pointer back.
template <class W>
W* child(NodrixDialog& d, int id) {
    auto* w = qobject_cast<W*>(d.control(id));
    if (!w) qFatal("control %d missing", id);
    return w;
}

// Runs the command and returns its output with surrounding whitespace trimmed, so a trailing
// newline does not spoil a comparison with a line edit. The exit status is read into a local and
// then dropped.
QString run(const std::vector<std::string>& args) {
    int st = 0;
    return QString::fromStdString(pv::test::runCapture(args, st)).trimmed();
}

// Answers the next `count` modal boxes with their default button (OK), noting caption and text.
// Its pending checks end with it.
struct BoxWatcher {
    // One "title|text" entry for each box answered, in the order they were answered.
    QStringList seen;
    // Owns the single-shot timers, so destroying the watcher destroys this object and drops any
    // check still queued.
    QObject context;
    // Guarded pointer to the box answered last: a box that is still active and visible after its
    // click is not counted twice, and the pointer clears itself once the box is deleted.
    QPointer<QMessageBox> last;
    void arm(int count = 1) {
        // A zero timeout fires on the next pass of whatever event loop is running, which is
        // usually the modal loop of the box that the armed click opened.
        QTimer::singleShot(0, &context, [this, count] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last || !box->isVisible()) {
                // Keeps requeueing with the same count, one check per event-loop pass, until a new
                // visible modal box appears.
                arm(count);  // not up yet
                return;
            }
            last = box;
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            // Rearms before clicking, so the next box opened from the click's handler is answered
            // too. With arm(2) for the restore button, the question is answered first, then the
            // confirmation.
            if (count > 1) arm(count - 1);
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->accept();
            }
        });
    }
};

// Does nothing unless NODRIX_SHOT_DIR is set; processEvents lets pending layout and paints finish
// before the grab.
void shot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("NODRIX_SHOT_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    w->grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name) +
                   QStringLiteral(".png"));
}

}  // namespace

class NodrixWindowTest : public QObject {
    Q_OBJECT
private:
    // Temporary directories for the simulator's state and for serial device paths; they live as
    // long as the test object and are shared by every slot.
    QTemporaryDir state_, com_;

private slots:
    // Runs before each slot: clears the global link and points the controller at com_ with a 5000
    // ms timeout.
    void init() {
        nodrixLink().reset();
        controller::setComDir(com_.path().toStdString());
        controller::setDefaultTimeout(5000);
    }
    // Runs after each slot: closes any handle the slot left open and resets the link, so the next
    // slot starts unlinked.
    void cleanup() {
        RVC_Close(nodrixLink().handle);
        nodrixLink().reset();
    }

    void opensWithItsTextsAndStartingValues() {
        ScriptedKorvo korvo;
        // No serial ports are reported, so the starting values checked below are the dialog's own
        // defaults.
        korvo.ports = std::set<int>{};
        NodrixDialog d(korvo);
        d.show();
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("未链接"));
        QVERIFY(!d.windowIcon().isNull());
        const std::pair<int, const char*> buttons[] = {
            {kIdLinkCom, "链接"},       {kIdAutoLink, "自动链接"}, {kIdLinkIp, "链接"},
            {kIdCloseLink, "关闭链接"}, {kIdReadMac, "读取"},      {kIdWriteMac, "修改"},
            {kIdExit, "退出"},
        };
        for (auto [id, text] : buttons) {
            auto* b = child<QPushButton>(d, id);
            QCOMPARE(b->text(), QString::fromUtf8(text));
            QVERIFY(b->isVisible());
            QVERIFY(!b->autoDefault());
        }
        // These controls exist but stay hidden; the capture button is hidden yet still carries its
        // label.
        for (int id : {kIdOk, kIdRestore, kIdCapture, kIdClear, kIdOutput})
            QVERIFY2(!d.control(id)->isVisible(), qPrintable(QString::number(id)));
        QCOMPARE(child<QPushButton>(d, kIdCapture)->text(), QStringLiteral("捕获"));
        QStringList labels;
        for (auto* l : d.findChildren<QLabel*>()) labels << l->text();
        for (const char* t : {"COM", "IP", "MAC"}) QVERIFY(labels.contains(QLatin1String(t)));

        auto* port = child<QComboBox>(d, kIdPort);
        QVERIFY(port->isEditable());
        QCOMPARE(port->currentText(), QStringLiteral("1"));
        auto* baud = child<QComboBox>(d, kIdBaud);
        QCOMPARE(baud->currentText(), QStringLiteral("38400"));
        QCOMPARE(baud->count(), 10);
        QCOMPARE(baud->itemText(9), QStringLiteral("256000"));
        auto* parity = child<QComboBox>(d, kIdParity);
        QVERIFY(!parity->isEditable());
        QCOMPARE(parity->count(), 3);
        QCOMPARE(parity->currentText(), QStringLiteral("No Parity"));
        auto* address = child<QComboBox>(d, kIdAddress);
        QCOMPARE(address->currentText(), QString::fromUtf8(kPresetAddress));
        QCOMPARE(address->count(), 2);
        QCOMPARE(address->itemText(1), QStringLiteral("127.0.0.1"));
        QCOMPARE(child<QLineEdit>(d, kIdMac)->text(), QString());
        // The link watch runs from the start, every 500 ms.
        QVERIFY(d.watchTimer()->isActive());
        QCOMPARE(d.watchTimer()->interval(), 500);
        shot(&d, "1-not-linked");
    }

    void buttonsReachTheCore() {
        pv::test::SimProcess sim;
        QVERIFY(sim.start(state_.path().toStdString()));
        // Reads the MAC straight from the simulator's state through the dump command,
        // independently of what the dialog shows.
        auto mac = [&] {
            return run(
                {pv::test::ctrlsimPath(), "dump", "--state", state_.path().toStdString(), "mac"});
        };
        ScriptedKorvo korvo;
        korvo.ports = std::set<int>{};
        NodrixDialog d(korvo);
        d.show();
        BoxWatcher boxes;

        auto* address = child<QComboBox>(d, kIdAddress);
        // Port 1 on the loopback address has no simulator behind it, so the link fails and one box
        // reports it.
        address->setEditText(QStringLiteral("127.0.0.1:1"));
        // Armed before the click, because the click does not return until the modal box is
        // answered.
        boxes.arm();
        QTest::mouseClick(child<QPushButton>(d, kIdLinkIp), Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Nodrix|链接失败")});
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("链接失败"));
        shot(&d, "3-link-failed");

        address->setEditText(QString::fromStdString(sim.address));
        QTest::mouseClick(child<QPushButton>(d, kIdLinkIp), Qt::LeftButton);
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("链接成功"));
        auto* macEdit = child<QLineEdit>(d, kIdMac);
        QCOMPARE(macEdit->text(), mac());
        // After the successful link the list holds three entries, against two at start.
        QCOMPARE(address->count(), 3);
        shot(&d, "2-linked");

        macEdit->setText(QStringLiteral("0a:1b:2c:3d:4e:5f"));
        boxes.seen.clear();
        boxes.arm();
        QTest::mouseClick(child<QPushButton>(d, kIdWriteMac), Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Nodrix|修改成功")});
        // Written in lowercase, stored in uppercase; reading it back shows the stored form.
        QCOMPARE(mac(), QStringLiteral("0A:1B:2C:3D:4E:5F"));
        macEdit->clear();
        QTest::mouseClick(child<QPushButton>(d, kIdReadMac), Qt::LeftButton);
        QCOMPARE(macEdit->text(), QStringLiteral("0A:1B:2C:3D:4E:5F"));

        // The watch notices a lost link within its period, without a box.
        sim.kill();
        // Polls for up to 3000 ms; with the 500 ms watch period the lost link must show within a
        // few ticks.
        QTRY_COMPARE_WITH_TIMEOUT(d.windowTitle(), kTitle + QStringLiteral("链接出错"), 3000);
        // A lost link is reported only in the title; no modal box is left open.
        QVERIFY(!QApplication::activeModalWidget());
        shot(&d, "4-link-lost");

        QVERIFY(sim.start(state_.path().toStdString()));
        address->setEditText(QString::fromStdString(sim.address));
        QTest::mouseClick(child<QPushButton>(d, kIdLinkIp), Qt::LeftButton);
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("链接成功"));
        QTest::mouseClick(child<QPushButton>(d, kIdCloseLink), Qt::LeftButton);
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("未链接"));
        // Closing the link also resets the global handle to 0.
        QCOMPARE(nodrixLink().handle, LinkHandle(0));

        // The serial side: the port text and rates reach the library as typed.
        child<QComboBox>(d, kIdPort)->setEditText(QStringLiteral("7"));
        child<QComboBox>(d, kIdBaud)->setEditText(QStringLiteral("57600"));
        child<QComboBox>(d, kIdParity)->setCurrentIndex(1);
        korvo.calls.clear();
        boxes.seen.clear();
        boxes.arm();
        QTest::mouseClick(child<QPushButton>(d, kIdLinkCom), Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Nodrix|链接失败")});
        // Parity index 1 and the typed rate reach the recorded baud call exactly as shown.
        QCOMPARE(korvo.callsOf("baud"), std::vector<std::string>{"baud 57600 8 1 0"});
        QCOMPARE(korvo.callsOf("openCom"), std::vector<std::string>{"openCom 7"});
        korvo.calls.clear();
        boxes.seen.clear();
        boxes.arm();
        QTest::mouseClick(child<QPushButton>(d, kIdAutoLink), Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Nodrix|链接失败")});
        // With no ports present, auto link probes 19 times before it reports failure.
        QCOMPARE(korvo.callsOf("peakCom").size(), std::size_t(19));
    }

    void serialLinkThroughTheWindow() {
        pv::test::SimProcess sim;
        const QString com = com_.path() + QStringLiteral("/COM2");
        // The simulator serves a serial link at COM2 inside com_, which is why the dialog starts
        // with port text 2.
        QVERIFY(sim.start(state_.path().toStdString(), {"--serial-link", com.toStdString()}));
        // Uses the library-backed implementation rather than the scripted one, so the link goes
        // through to the simulator.
        LibraryKorvo korvo;
        NodrixDialog d(korvo);
        d.show();
        QCOMPARE(child<QComboBox>(d, kIdPort)->currentText(), QStringLiteral("2"));
        child<QComboBox>(d, kIdParity)->setCurrentIndex(2);
        QTest::mouseClick(child<QPushButton>(d, kIdAutoLink), Qt::LeftButton);
        QCOMPARE(d.windowTitle(), kTitle + QStringLiteral("链接成功"));
        // Six bytes as two hex digits each with five separators: 12 + 5 = 17 characters.
        QCOMPARE(child<QLineEdit>(d, kIdMac)->text().size(), 17);
        shot(&d, "6-serial-linked");
        // The hidden restore button still reaches the core: asked, then done.
        BoxWatcher boxes;
        boxes.arm(2);
        // A hidden button cannot be clicked with the mouse, so click() is called on it directly.
        static_cast<QPushButton*>(d.control(kIdRestore))->click();
        QCOMPARE(boxes.seen,
                 (QStringList{QStringLiteral("Nodrix|Do you really want to default controller !"),
                              QStringLiteral("Nodrix|Operate seccuss!")}));
        sim.kill();
        QTRY_COMPARE_WITH_TIMEOUT(d.windowTitle(), kTitle + QStringLiteral("链接出错"), 3000);
    }

    void dropDownsFillTheLists() {
        ScriptedKorvo korvo;
        korvo.ports = std::set<int>{};
        NodrixDialog d(korvo);
        d.show();
        // The port list is set after construction; opening the popup refreshes the list, and the
        // first port found, 4, becomes current.
        korvo.ports = std::set<int>{4, 12};
        auto* port = child<QComboBox>(d, kIdPort);
        port->showPopup();
        port->hidePopup();
        QCOMPARE(port->count(), 2);
        QCOMPARE(port->currentText(), QStringLiteral("4"));
        korvo.results["searchEth"] = {3002};
        auto* address = child<QComboBox>(d, kIdAddress);
        address->showPopup();
        address->hidePopup();
        QCOMPARE(korvo.callsOf("searchEth"), std::vector<std::string>{"searchEth 10230 100"});
        // The search result does not grow the address list past its two entries.
        QCOMPARE(address->count(), 2);
    }

    void enterDoesNothingAndEscapeCloses() {
        ScriptedKorvo korvo;
        korvo.ports = std::set<int>{};
        NodrixDialog d(korvo);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        korvo.calls.clear();
        // Return and Enter on each control must trigger nothing; no button is autoDefault, as
        // checked on opening.
        for (int id : {kIdMac, kIdAddress, kIdPort, kIdLinkIp}) {
            d.control(id)->setFocus();
            QTest::keyClick(d.control(id), Qt::Key_Return);
            QTest::keyClick(d.control(id), Qt::Key_Enter);
        }
        QVERIFY(d.isVisible());
        // No open call was made, so no key started a link.
        QVERIFY(korvo.callsOf("open").empty());
        QCOMPARE(child<QComboBox>(d, kIdAddress)->count(), 2);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void aboutSitsInTheContextMenu() {
        ScriptedKorvo korvo;
        korvo.ports = std::set<int>{};
        NodrixDialog d(korvo);
        d.show();
        QString title, text;
        // Queued before the context menu event, it fires inside the menu's own event loop. The
        // inner timer is queued before trigger(), so it fires inside the About box's modal loop
        // and accepts the box.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().front()->text(), QStringLiteral("关于 Nodrix(&A)..."));
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                title = box->windowTitle();
                for (auto* l : box->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) text = l->text();
                shot(box, "5-about");
                box->accept();
            });
            menu->actions().front()->trigger();
            menu->close();
        });
        // sendEvent is synchronous; it returns only after the menu and the About box have closed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), d.mapToGlobal(QPoint()));
        QApplication::sendEvent(&d, &event);
        QTRY_COMPARE(title, QStringLiteral("关于 Nodrix"));
        QCOMPARE(text, QStringLiteral("Nodrix 1.0 版"));
    }

    void startFailureShowsString103() {
        ScriptedKorvo korvo;
        // A startup result of 3007 makes runNodrix return 1 after showing one box.
        korvo.results["startup"] = {3007};
        BoxWatcher boxes;
        boxes.arm();
        QCOMPARE(runNodrix(korvo), 1);
        QCOMPARE(boxes.seen, QStringList{QStringLiteral("Nodrix|Windows 通信端口初始化失败。")});
    }
};

int main(int argc, char** argv) {
    // Falls back to the offscreen platform unless QT_QPA_PLATFORM is already set, so setting it to
    // an X server shows the windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NodrixWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nodrix_qtest.moc"
