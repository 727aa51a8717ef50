// Shared set-up of the Qt tests: the offscreen platform, a private settings folder, and the
// language files of the source tree in either language.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/settings.h"
#include "base/texts.h"
#include "base/workspace.h"
#include "drawing_view.h"
#include "main_window.h"
#include "qt_ui.h"

namespace pv::uitest {

// Chooses the language of `chinese` for the program state `ws` from the source tree's language
// files, with no language file in the working directory to take precedence.
inline void useLanguage(Workspace& ws, bool chinese) {
    ws.settings.appDir.clear();
    ws.texts.langDir = PLOTVANE_SOURCE_DIR "/lang";
    ws.settings.chinese = chinese;
    chooseLanguageFile(ws.texts, ws.settings.appDir, chinese ? 0 : 1);
}

// A program state of the test's own and a Qt Ui without a window that speaks its language: what
// a dialog shown on its own is handed.
struct Speaker {
    explicit Speaker(bool chinese) {
        useLanguage(ws, chinese);
        ui.speakWith(&ws.settings, &ws.texts);
    }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    Workspace ws;
    ui::QtUi ui{nullptr, nullptr};
};

// The top-level modal widget Qt shows now (a message box or a dialog), or null.
inline QWidget* activeModal() {
    return QApplication::activeModalWidget();
}

// The child of `w` with this object name; the test ends at once without it.
template <class T>
T* child(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no child %s", qPrintable(name));
    return c;
}

// The caption a label, button or group box shows.
inline QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return {};
}

// The dialog's title and every listed control ("label1063", "button1", "radio1089",
// "group1070") show their texts from the language file `texts`, and none is missing. The About
// box keeps its texts under keys of its own.
inline void checkCaptions(const TextState& texts, QWidget& dialog, const char* family,
                          std::initializer_list<int> controls) {
    const bool about = std::string(family) == "ABOUTBOX";
    const std::string title =
        about ? lookupText(texts, "IDD_ABOUTBOX_TITLE") : dialogTitle(texts, family);
    QVERIFY2(title != "Not found", family);
    QCOMPARE(dialog.windowTitle(), QString::fromStdString(title));
    for (int c : controls) {
        const std::string want = about ? lookupText(texts, "IDD_ABOUTBOX_%d", c)
                                       : dialogText(texts, family, c);
        QVERIFY2(want != "Not found", qPrintable(QStringLiteral("%1 %2").arg(family).arg(c)));
        QWidget* w = nullptr;
        for (const char* kind : {"label", "button", "radio", "group"}) {
            if (!w) w = dialog.findChild<QWidget*>(QStringLiteral("%1%2").arg(kind).arg(c));
        }
        QVERIFY2(w, qPrintable(QStringLiteral("%1 control %2").arg(family).arg(c)));
        QCOMPARE(textOf(w), QString::fromStdString(want));
    }
}

// Every visible label and button with a text is wide enough for it.
inline void checkWidths(QWidget& top) {
    for (QLabel* l : top.findChildren<QLabel*>()) {
        if (l->text().isEmpty() || !l->isVisible()) continue;
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
    }
    for (QAbstractButton* b : top.findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisible()) continue;
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    }
}

// Saves a picture of `w` as NAME.png in $PLOTVANE_SCREENSHOT_DIR when that is set.
inline void saveScreenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("PLOTVANE_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Shown, every text fits its control, and saved when asked.
inline void showAndSave(QWidget& d, const QString& name) {
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    checkWidths(d);
    saveScreenshot(d, name);
}

// Runs `inside` on the modal widget of type T once it shows, while `start` opens it. True when
// it showed.
template <class T>
bool whileModal(const std::function<void()>& start, const std::function<void(T&)>& inside) {
    bool seen = false;
    std::function<void()> poll;
    poll = [&] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            seen = true;
            inside(*d);
            // A failed check returns early: the dialog must not stay open behind it.
            if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                still->reject();
            return;
        }
        QTimer::singleShot(20, poll);
    };
    QTimer::singleShot(20, poll);
    start();
    return seen;
}

// Drops `path` on the window as a file manager does.
inline void dropFile(ui::MainWindow& w, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = w.drawingView()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    QVERIFY(drop.isAccepted());
    QCoreApplication::processEvents();  // the open runs once the drop is over
}

}  // namespace pv::uitest

// A main() for a Qt test: offscreen unless told otherwise, and a settings folder of its own so
// that nothing a test does reaches the user's settings.
#define PLOTVANE_QTEST_MAIN(TestClass)                                                \
    int main(int argc, char** argv) {                                                 \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                           \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                  \
        QTemporaryDir config;                                                         \
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());                           \
        qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8()); \
        QApplication app(argc, argv);                                                 \
        TestClass test;                                                               \
        return QTest::qExec(&test, argc, argv);                                       \
    }
