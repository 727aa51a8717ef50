// The path order dialog and the three output windows as the user meets them in the window: the
// lists and buttons acting on the model, the red mark in the view, the tool windows made hidden,
// placed, refreshed, re-captioned and hidden on close, the font dialog. With
// PLOTVANE_SCREENSHOT_DIR set, the dialog and each window are saved there in both languages.
#include <QDialog>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/application.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "base/texts.h"
#include "document/order_dialog.h"
#include "base/drawing_state.h"
#include "drawing_view.h"
#include "main_window.h"
#include "order_dialog.h"
#include "output_windows.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

namespace {

// Collects the row texts of a list in display order; an empty list gives an empty list, so
// comparisons against a whole list stay exact.
QStringList items(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

}  // namespace

using namespace pv::uitest;

// Each test opens its own window through openSample, and cleanup closes whatever is left, so no
// window or import carries over from one test to the next.
class OrderWindowsTest : public QObject {
    Q_OBJECT
private:
    // Null between tests; openSample replaces it and closeWindow resets it.
    std::unique_ptr<MainWindow> window;

    // A window showing the sample drawing (a DXF: its layers can be ordered).
    MainWindow& openSample(bool chinese) {
        // Each window starts from a program that has not imported anything yet.
        window = std::make_unique<MainWindow>();
        // The fixed size fixes the drawing view's size, from which the output-window placement
        // checks below derive their expected numbers.
        window->resize(1000, 700);
        window->show();
        // QVERIFY returns from the function, which a function returning a reference cannot do, so
        // a failed exposure aborts the run instead.
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("not exposed");
        window->startUp(PLOTVANE_SOURCE_DIR "/examples/sample.dxf");
        // Polls for at most 600 × 50 ms, about 30 s, for the import to be adopted; it does not
        // fail if the program is still busy after that.
        for (int i = 0; i < 600 && window->app().busy(); ++i) QTest::qWait(50);
        // The language is switched after the import, so every caption checked later is in the
        // chosen language.
        window->runCommand(chinese ? kCmdChinese : kCmdEnglish);
        // Lets the language change reach the widgets before a test reads their texts.
        QCoreApplication::processEvents();
        return *window;
    }
    void closeWindow() {
        // Setting the saved text to the document text lets close go through without the save
        // prompt.
        DrawingState& drawing = window->app().workspace().drawing;
        drawing.savedText = drawing.docText;
        window->close();
        window.reset();
    }

private slots:
    void cleanup() {
        if (window) closeWindow();
    }

    void orderDialogActsOnItsModel() {
        MainWindow& w = openSample(false);
        const DrawingState& drawing = w.app().workspace().drawing;
        const std::string before = drawing.docText;
        QStringList shownBefore;
        // The first lambda opens the dialog; the second acts on it while it is open; the result
        // says whether the dialog was seen at all.
        const bool seen = whileModal<OrderDialog>(
            [&] { w.runCommand(kCmdPathOrder); },
            [&](OrderDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Adjust Motion Path"));
                QListWidget* b = d.beforeList();
                QListWidget* a = d.afterList();
                shownBefore = items(b);
                // At least two rows, so row 1 exists and the before list is still non-empty after
                // one row moves.
                QVERIFY(b->count() >= 2);
                // Selecting marks the figure in the view; double-clicking moves it.
                b->setCurrentRow(1);
                QVERIFY(w.app().view().orderHighlight().has_value());
                const QString second = b->item(1)->text();
                const QPoint at = b->visualItemRect(b->item(1)).center();
                // The single click lands on the item before the double click moves it.
                QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(b->viewport(), Qt::LeftButton, {}, at);
                // With five rows, for example, the after list becomes just the second row and the
                // before list keeps four.
                QCOMPARE(items(a), QStringList{second});
                QCOMPARE(b->count(), shownBefore.size() - 1);
                // After this button every row has left the before list, so the after list holds
                // the full original count.
                child<QPushButton>(d, QStringLiteral("button1019"))->click();
                QCOMPARE(a->count(), shownBefore.size());
                child<QPushButton>(d, QStringLiteral("button1008"))->click();
                // The row that was last in the original list is now first in the after list.
                QCOMPARE(a->item(0)->text(), shownBefore.back());
                a->setCurrentRow(0);
                child<QPushButton>(d, QStringLiteral("button1005"))->click();
                // This button moves the current row down one: the item at row 0 goes to row 1 and
                // stays selected.
                QCOMPARE(a->currentRow(), 1);
                QCOMPARE(a->item(1)->text(), shownBefore.back());
                // Closing with this button clears the mark in the view and changes the drawing's
                // document text.
                child<QPushButton>(d, QStringLiteral("button1"))->click();
            });
        QVERIFY(seen);
        QVERIFY(!w.app().view().orderHighlight().has_value());
        QVERIFY(drawing.docText != before);
    }

    void outputWindows() {
        MainWindow& w = openSample(false);
        OutputWindowsUi& out = w.outputWindows();
        // No output window exists until one of the output commands runs; the Basic command then
        // creates the Pic window too, but keeps it hidden.
        QVERIFY(!out.window(OutputKind::Basic));
        w.runCommand(kCmdBasicWindow);
        OutputWindowWidget* basic = out.window(OutputKind::Basic);
        OutputWindowWidget* pic = out.window(OutputKind::Pic);
        QVERIFY(basic && pic);
        QVERIFY(basic->isVisible());
        QVERIFY(!pic->isVisible());
        QVERIFY(basic->windowFlags() & Qt::Tool);
        // No speed is set: the caption tells that the run time is not known.
        QCOMPARE(basic->windowTitle(), QStringLiteral("Basic Code \u2014 job time unknown"));
        const std::string& text = w.app().outputWindows().window(OutputKind::Basic).text;
        QVERIFY(!text.empty());
        QCOMPARE(basic->textBox()->toPlainText(),
                 QString::fromStdString(text).remove(QLatin1Char('\r')));
        QVERIFY(basic->textBox()->isReadOnly());
        // Placed by the view: a third across, a quarter down, a quarter wide.
        const QSize view = w.drawingView()->size();
        const QPoint at = w.drawingView()->mapToGlobal(QPoint(view.width() / 3, view.height() / 4));
        QCOMPARE(basic->geometry().topLeft(), at);
        QCOMPARE(basic->width(), std::max(view.width() / 4, 260));
        // Laid out as the window's size says.
        QCOMPARE(basic->refreshButton()->geometry(),
                 QRect(basic->width() - 81, basic->height() - 26, 80, 25));

        w.runCommand(kCmdBinWindow);
        OutputWindowWidget* bin = out.window(OutputKind::Bin);
        QVERIFY(bin && bin->isVisible());
        QCOMPARE(bin->lineCountBox()->text(),
                 QString::fromStdString(w.app().outputWindows().window(OutputKind::Bin).lineCount));
        QVERIFY(!bin->lineCountBox()->text().isEmpty());
        // The Bin window opens to the right of the Basic one.
        QVERIFY(bin->x() > basic->x());
        bin->resize(500, 420);
        // Lets the resize lay the window out again; at a height of 420 the lines label's top is
        // 397.
        QCoreApplication::processEvents();
        QCOMPARE(bin->linesLabel()->geometry(), QRect(5, 420 - 23, 65, 20));
        QCOMPARE(bin->lineCountBox()->geometry(), QRect(70, 420 - 27, 55, 23));
        QCOMPARE(bin->refreshButton()->geometry(), QRect(500 - 81, 420 - 26, 80, 25));

        // Refresh regenerates, with the run time at the speed now set; closing hides; the
        // language reaches them at once.
        const int revision = w.app().outputWindows().window(OutputKind::Basic).textRevision;
        Settings& settings = w.app().workspace().settings;
        // With a speed and ramps set, the run time can be worked out, so the caption gains a
        // number.
        settings.speedText = "100";
        settings.accelText = settings.decelText = "1000";
        basic->refreshButton()->click();
        QCOMPARE(w.app().outputWindows().window(OutputKind::Basic).textRevision, revision + 1);
        const std::optional<double> seconds =
            w.app().outputWindows().window(OutputKind::Basic).jobSeconds;
        QVERIFY(seconds && *seconds > 0);
        // Formatted with one decimal like the caption, so 12.34 s reads "12.3".
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.1f", *seconds);
        const QString number = QString::fromLatin1(digits);
        QCOMPARE(basic->windowTitle(),
                 QStringLiteral("Basic Code \u2014 job time %1 s").arg(number));
        // Switching language re-captions the open windows at once, keeping the same number.
        w.runCommand(kCmdChinese);
        QCOMPARE(basic->windowTitle(),
                 QStringLiteral("Basic代码 \u2014 加工时间 %1 秒").arg(number));
        QCOMPARE(bin->windowTitle(), QString::fromStdString(lookupText(
                                         w.app().workspace().texts, "IDD_BIN_DIALOG_TITLE")));
        QCOMPARE(bin->linesLabel()->text(), QStringLiteral("行数："));
        QCOMPARE(pic->windowTitle(), QStringLiteral("图形数据"));
        // Closing only hides the window: the same widget stays registered, its model marks it not
        // shown, and the command shows it again.
        QVERIFY(bin->close());
        QVERIFY(!bin->isVisible());
        QVERIFY(!w.app().outputWindows().window(OutputKind::Bin).shown);
        QCOMPARE(out.window(OutputKind::Bin), bin);
        w.runCommand(kCmdBinWindow);
        QVERIFY(bin->isVisible());

        // The font dialog starts on the program's font; OK sets the three text boxes.
        QString startFamily;
        const bool seen = whileModal<QFontDialog>([&] { w.runCommand(kCmdFont); },
                                                  [&](QFontDialog& d) {
                                                      startFamily = d.currentFont().family();
                                                      QFont f(QStringLiteral("DejaVu Sans Mono"));
                                                      f.setPointSize(13);
                                                      d.setCurrentFont(f);
                                                      d.accept();
                                                  });
        QVERIFY(seen);
        QVERIFY(!startFamily.isEmpty());
        for (OutputKind k : {OutputKind::Basic, OutputKind::Bin, OutputKind::Pic})
            QCOMPARE(out.window(k)->textBox()->font().pointSize(), 13);
        // The line-count box does not take the chosen font, unless the application font already
        // has that size.
        QVERIFY(bin->lineCountBox()->font().pointSize() != 13 ||
                QApplication::font().pointSize() == 13);
    }

    // Each screenshot is taken once per language.
    void screenshots_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }
    void screenshots() {
        QFETCH(bool, chinese);
        const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        MainWindow& w = openSample(chinese);
        const bool seen =
            whileModal<OrderDialog>([&] { w.runCommand(kCmdPathOrder); },
                                    [&](OrderDialog& d) {
                                        d.beforeList()->setCurrentRow(0);
                                        checkWidths(d);
                                        saveScreenshot(d, QStringLiteral("order-") + lang);
                                        // The main window is grabbed while the dialog is open, so
                                        // the mark for row 0 shows in the view.
                                        saveScreenshot(w, QStringLiteral("order-mark-") + lang);
                                        // Rejecting leaves the drawing as imported for the output
                                        // windows that follow.
                                        d.reject();
                                    });
        QVERIFY(seen);
        Settings& settings = w.app().workspace().settings;
        settings.speedText = "100";
        settings.accelText = settings.decelText = "1000";
        w.runCommand(kCmdBasicWindow);
        w.runCommand(kCmdBinWindow);
        w.runCommand(kCmdPicWindow);
        for (OutputKind k : {OutputKind::Basic, OutputKind::Bin, OutputKind::Pic}) {
            OutputWindowWidget* o = w.outputWindows().window(k);
            QVERIFY(o && o->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(o));
            checkWidths(*o);
            // Each file name carries the output kind's number and the language code.
            saveScreenshot(*o, QStringLiteral("output-%1-").arg(int(k)) + lang);
        }
    }
};

PLOTVANE_QTEST_MAIN(OrderWindowsTest)
#include "order_windows_qtest.moc"
