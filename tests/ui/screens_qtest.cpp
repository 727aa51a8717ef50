// How the dialogs and the main window look in both languages: no caption cut short, no glyph
// missing from the fonts. With PLOTVANE_SCREENSHOT_DIR set, each picture is also saved there
// (the user guide's pictures come from it).
#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/application.h"
#include "base/dialogs.h"
#include "base/settings.h"
#include "dialogs.h"
#include "document/import.h"
#include "base/drawing_state.h"
#include "generate/settings_dialog.h"
#include "main_window.h"
#include "ui_env.h"
#include "view/origin_dialog.h"

using namespace pv;
using namespace pv::ui;

namespace {

// Every character of `text` (mnemonic marks aside) has a glyph in the widget's font or one that
// the font system falls back to.
bool glyphsPresent(const QWidget& w, QString text) {
    text.remove(QLatin1Char('&'));
    const QFontMetrics fm(w.font());
    for (const QChar c : text) {
        if (c.isSpace() || c.isPunct() || c.isDigit() || c.unicode() < 128) continue;
        if (!fm.inFontUcs4(c.unicode())) {
            // The font system may still draw it with a fallback font: render and look for ink.
            QImage img(40, 40, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setFont(w.font());
            p.setPen(Qt::black);
            p.drawText(img.rect(), Qt::AlignCenter, QString(c));
            p.end();
            bool ink = false;
            for (int y = 0; y < 40 && !ink; ++y)
                for (int x = 0; x < 40 && !ink; ++x) ink = img.pixel(x, y) != qRgb(255, 255, 255);
            if (!ink) return false;
        }
    }
    return true;
}

// Labels and buttons are wide enough for their texts and their glyphs exist.
void checkTexts(QWidget& top) {
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    for (QLabel* l : top.findChildren<QLabel*>()) {
        if (l->text().isEmpty() || !l->isVisible() || !l->pixmap().isNull()) continue;
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        QVERIFY2(glyphsPresent(*l, l->text()), qPrintable(l->text()));
    }
    for (QAbstractButton* b : top.findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisible()) continue;
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        QVERIFY2(glyphsPresent(*b, b->text()), qPrintable(b->text()));
    }
}

}  // namespace

class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void dialogs_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }
    void dialogs() {
        QFETCH(bool, chinese);
        uitest::Speaker sp(chinese);
        const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        {
            CSet m(sp.ws.settings);
            SettingsDialog d(m, sp.ui, nullptr);
            checkTexts(d);
            uitest::saveScreenshot(d, QStringLiteral("settings-") + lang);
        }
        {
            COrgin m(sp.ws.settings.originSide);
            OriginDialog d(m, sp.ui, nullptr);
            checkTexts(d);
            uitest::saveScreenshot(d, QStringLiteral("origin-") + lang);
        }
        {
            CSetUnit m;
            PlotUnitDialog d(m, sp.ui, nullptr);
            checkTexts(d);
            uitest::saveScreenshot(d, QStringLiteral("plot-unit-") + lang);
        }
        {
            CAboutDlg m;
            AboutDialog d(m, sp.ui, nullptr);
            checkTexts(d);
            uitest::saveScreenshot(d, QStringLiteral("about-") + lang);
        }
    }

    void mainWindow_data() { dialogs_data(); }
    void mainWindow() {
        QFETCH(bool, chinese);
        MainWindow w;
        w.resize(1000, 680);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.startUp(PLOTVANE_SOURCE_DIR "/examples/sample.dxf");
        for (int i = 0; i < 600 && w.app().busy(); ++i) QTest::qWait(50);
        QVERIFY(!w.app().busy());
        w.runCommand(chinese ? kCmdChinese : kCmdEnglish);
        QCoreApplication::processEvents();
        for (QMenu* m : w.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(glyphsPresent(*m, m->title()), qPrintable(m->title()));
            for (QAction* a : m->actions())
                QVERIFY2(a->isSeparator() || glyphsPresent(*m, a->text()), qPrintable(a->text()));
        }
        for (int i = 0; i < 3; ++i)
            QVERIFY(glyphsPresent(*w.statusPane(i), w.statusPane(i)->text()));
        uitest::saveScreenshot(w, QStringLiteral("main-window-") +
                                      (chinese ? QStringLiteral("zh") : QStringLiteral("en")));
        DrawingState& drawing = w.app().workspace().drawing;
        drawing.savedText = drawing.docText;
        w.close();
    }
};

PLOTVANE_QTEST_MAIN(ScreensTest)
#include "screens_qtest.moc"
