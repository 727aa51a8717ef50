// The main window as the user drives it: menus and tool bar built from the command table, every
// accelerator, the three status panes, the language switch, tool tips, drag and drop, the help
// pages and the close prompt.
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include "app/application.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "base/texts.h"
#include "base/drawing_state.h"
#include "drawing_view.h"
#include "job_runner.h"
#include "main_window.h"
#include "ui_env.h"
#include "view/view.h"

using namespace pv;
using namespace pv::ui;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString fixture(const char* name) {
    return QStringLiteral(PLOTVANE_SOURCE_DIR "/examples/") + name;
}

// Waits until the work started by a command has been adopted.
bool settled(MainWindow& w) {
    for (int i = 0; i < 600 && w.app().busy(); ++i) QTest::qWait(50);
    return !w.app().busy();
}

// A DXF of `count` short lines in a row, enough for a picture that takes a while to draw.
QString manyLines(const QTemporaryDir& dir, int count) {
    const QString path = dir.filePath(QStringLiteral("lines.dxf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i) {
        const int x = (i * 37) % 2000, y = (i * 53) % 2000;
        text += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) +
                "\n11\n" + QByteArray::number(x + 5) + "\n21\n" + QByteArray::number(y + 3) + "\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    f.write(text);
    return path;
}

// Answers the next message box with `button`, recording its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text = nullptr) {
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(uitest::activeModal());
        QVERIFY(box);
        if (text) *text = box->text();
        box->button(button)->click();
    });
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
public slots:
    void openUrl(const QUrl& url) { openedUrls << url; }

private:
    QList<QUrl> openedUrls;
    std::unique_ptr<MainWindow> w;

    // The program state of the window under test.
    Workspace& ws() { return w->app().workspace(); }

    void start(bool chinese, const std::string& file = {}) {
        // A stored language decides the start-up language.
        w = std::make_unique<MainWindow>();
        w->resize(900, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->startUp(file);
        QVERIFY(settled(*w));
        w->runCommand(chinese ? kCmdChinese : kCmdEnglish);
        w->activateWindow();
    }

private slots:
    void initTestCase() {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void cleanup() {
        if (w) {
            // Leave without prompts: nothing a test does is to be kept.
            ws().drawing.savedText = ws().drawing.docText;
            w->close();
            w.reset();
        }
    }

    // Every row of the command table with a menu place has its action in that menu, with the
    // caption of the language file and the row's key; the tool bar follows the table's order.
    void menusAndToolBarFromTheTable() {
        start(false);
        const QList<QMenu*> menus = w->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        for (const CommandRow& r : w->app().commands().rows()) {
            QAction* a = w->action(r.id);
            QVERIFY2(a, qPrintable(QString::number(r.id)));
            QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
            if (r.menu < 0) continue;
            auto* menu = w->findChild<QMenu*>(QStringLiteral("menu%1").arg(r.menu));
            QVERIFY(menu && menu->actions().contains(a));
            QCOMPARE(a->text(), qs(r.caption(ws().texts)));
            // The recent-file entries after the first show only while files are listed.
            if (r.isVisible())
                QVERIFY2(a->text() != QStringLiteral("Not found"),
                         qPrintable(a->text() + QString::number(r.id)));
        }
        QCOMPARE(w->findChild<QMenu*>(QStringLiteral("menu0"))->title(), QStringLiteral("&File"));
        QStringList bar;
        for (QAction* a : w->toolBar()->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : QString::number(a->data().toInt()));
        QCOMPARE(bar.join(QLatin1Char(' ')),
                 QStringLiteral("57600 57601 57603 | 32820 32821 32822 | 32800 32813 32814 "
                                "32818 32819 32847 32817 32815 32816 32811"));
        for (QAction* a : w->toolBar()->actions()) QVERIFY(a->isSeparator() || !a->icon().isNull());
    }

    // The keys reach their commands through the window.
    void accelerators() {
        start(true, fixture("sample.pvn").toStdString());
        CDezavaduvuView& v = w->app().view();
        QCOMPARE(v.zoom, 1.0);
        QTest::keyClick(w.get(), Qt::Key_F3);
        QCOMPARE(v.zoom, 1.25);
        QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(v.zoom, 1.0);
        QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(ws().run.locked);
        QTest::keyClick(w.get(), Qt::Key_F4);
        QCOMPARE(v.zoom, 1.0);  // refused while locked
        QCOMPARE(w->statusPane(0)->text(), QString::fromUtf8("图像已锁定，不能进行此操作！"));
        QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
        QVERIFY(!ws().run.locked);
        QTest::keyClick(w.get(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(!v.showAll);
        QVERIFY(w->action(kCmdNextLayer)->isEnabled());
        QTest::keyClick(w.get(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(v.showAll);
        QVERIFY(!w->action(kCmdNextLayer)->isEnabled());
        // Esc in the view unlocks.
        w->runCommand(kCmdLock);
        w->drawingView()->setFocus();
        QTest::keyClick(w->drawingView(), Qt::Key_Escape);
        QVERIFY(!ws().run.locked);
    }

    void statusPanesAndLanguageSwitch() {
        start(true);
        QCOMPARE(w->statusPane(0)->text(), QString::fromUtf8("就绪"));
        QCOMPARE(w->statusPane(1)->text(), qs(lookupText(ws().texts, "IDD_CON_601")));
        QCOMPARE(w->windowTitle(), QString::fromUtf8("无标题 - Plotvane"));
        QVERIFY(w->action(kCmdChinese)->isChecked());
        QTest::mouseMove(w->drawingView(), QPoint(10, 20));
        QVERIFY(w->statusPane(2)->text().startsWith(QStringLiteral("X = ")));

        w->runCommand(kCmdEnglish);
        QCOMPARE(w->statusPane(0)->text(), QStringLiteral("Ready"));
        QCOMPARE(w->statusPane(1)->text(), QStringLiteral("Not connected"));
        QCOMPARE(w->findChild<QMenu*>(QStringLiteral("menu8"))->title(),
                 QStringLiteral("&Language"));
        QCOMPARE(w->action(kCmdImport)->text(), QStringLiteral("&Import..."));
        QVERIFY(w->action(kCmdEnglish)->isChecked());
        QVERIFY(!w->action(kCmdChinese)->isChecked());
        QCOMPARE(w->action(kCmdImport)->statusTip(), qs(commandPrompt(ws().texts, kCmdImport)));

        // A tool tip is asked for when it shows, in the language in force.
        auto* button =
            qobject_cast<QToolButton*>(w->toolBar()->widgetForAction(w->action(kCmdFit)));
        QVERIFY(button);
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &tip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Fit to screen"));

        // The tool bar and status bar toggles.
        w->runCommand(kCmdToolBar);
        QVERIFY(!w->toolBar()->isVisible());
        QVERIFY(!w->action(kCmdToolBar)->isChecked());
        w->runCommand(kCmdToolBar);
        QVERIFY(w->toolBar()->isVisible());
        w->runCommand(kCmdStatusBar);
        QVERIFY(!w->statusPane(0)->isVisible());
        w->runCommand(kCmdStatusBar);
    }

    // A pvn file dropped on the window opens; a drawing imports and adds to the recent files only
    // when opened.
    void dragAndDrop() {
        start(false);
        uitest::dropFile(*w, fixture("sample.dxf"));
        QVERIFY(settled(*w));
        DrawingState& drawing = ws().drawing;
        QVERIFY(ws().import.groupCount > 0);
        QCOMPARE(drawing.sourceKind, std::string("dxf"));
        QVERIFY(drawing.modified());
        drawing.savedText = drawing.docText;

        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("drop.pvn"));
        QVERIFY(QFile::copy(fixture("sample.pvn"), copy));
        uitest::dropFile(*w, copy);
        QCOMPARE(drawing.sourceKind, std::string("pvn"));
        QCOMPARE(w->windowTitle(), QStringLiteral("drop.pvn - Plotvane"));
        QVERIFY(w->action(kCmdRecentFirst)->text().contains(QStringLiteral("drop.pvn")));

        // A file the program does not read is not taken.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void helpPagesOpenWithTheDesktop() {
        start(false);
        openedUrls.clear();
        QTest::keyClick(w.get(), Qt::Key_F1);
        w->runCommand(kCmdPvnHelp);
        QCOMPARE(openedUrls.size(), 2);
        QVERIFY(openedUrls[0].toLocalFile().endsWith(QStringLiteral("/user-guide.html")));
        QVERIFY(openedUrls[1].toLocalFile().endsWith(QStringLiteral("/pvn-format.html")));
        for (const QUrl& u : openedUrls) QVERIFY(QFileInfo::exists(u.toLocalFile()));
    }

    // An imported drawing's first picture is drawn on a worker. Until it shows, the view stays
    // frozen and the window refuses every command and leaves the view alone; the picture it then
    // shows is the one a repaint on the user-interface thread draws; and the window may go away
    // while the worker draws.
    void firstPictureOfAnImportOnAWorker() {
        QTemporaryDir dir;
        const QString file = manyLines(dir, 30000);
        QVERIFY(!file.isEmpty());
        for (const bool closeEarly : {false, true}) {
            start(false);
            DrawingView* view = w->drawingView();
            const QImage before = view->grab().toImage();
            bool checked = false;
            // Runs right after the job is adopted, before the loop can deliver the picture.
            QMetaObject::Connection c = connect(&w->jobs(), &QtJobRunner::finished, this, [&] {
                checked = true;
                QVERIFY(view->rendering());
                QVERIFY(view->frozen());
                QVERIFY(w->app().busy());
                QVERIFY(!w->runCommand(kCmdFit));
                QVERIFY(!w->action(kCmdZoomIn)->isEnabled());
                QTest::keyClick(w.get(), Qt::Key_Escape);
            });
            QVERIFY(w->openOrImport(file));
            QVERIFY(QTest::qWaitFor([&] { return checked; }, 30000));
            disconnect(c);
            if (closeEarly) {
                // Gone while the worker may still draw: it waits for it.
                ws().drawing.savedText = ws().drawing.docText;
                w.reset();
                continue;
            }
            QVERIFY(settled(*w));
            QVERIFY(!view->rendering());
            QVERIFY(!view->frozen());
            QVERIFY(w->action(kCmdZoomIn)->isEnabled());
            QCOMPARE(w->statusPane(0)->text(), QStringLiteral("Ready"));
            const QImage shown = view->grab().toImage();
            QVERIFY(shown != before);
            view->invalidatePicture();
            QCOMPARE(view->grab().toImage(), shown);
        }
    }

    // Closing a modified drawing asks first; Cancel keeps the window and the drawing.
    void closeAsksToSave() {
        start(true, fixture("sample.dxf").toStdString());
        const DrawingState& drawing = ws().drawing;
        QVERIFY(drawing.modified());
        const std::string text = drawing.docText;
        QString asked;
        answerNextBox(QMessageBox::Cancel, &asked);
        QVERIFY(!w->close());
        QCOMPARE(asked, QString::fromUtf8("是否保存？"));
        QVERIFY(w->isVisible());
        QCOMPARE(drawing.docText, text);
        answerNextBox(QMessageBox::No);
        QVERIFY(w->close());
    }
};

PLOTVANE_QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
