// Shared set-up of the Qt tests: the offscreen platform, a private settings folder, and the
// language files of the source tree in either language.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <string>

#include "app/settings.h"
#include "app/texts.h"

namespace pv::uitest {

// Chooses the language of `chinese` from the source tree's language files, with no language file
// in the working directory to take precedence.
inline void useLanguage(bool chinese) {
    settings().appDir.clear();
    textState().langDir = PLOTVANE_SOURCE_DIR "/lang";
    settings().chinese = chinese;
    chooseLanguageFile(chinese ? 0 : 1);
}

// The top-level modal widget Qt shows now (a message box or a dialog), or null.
inline QWidget* activeModal() {
    return QApplication::activeModalWidget();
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
