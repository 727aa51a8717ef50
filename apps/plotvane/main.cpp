// plotvane: the desktop program. `plotvane [FILE]` opens the main window (with FILE opened or
// imported); `plotvane --export-image OUT.png [--size WxH] [--side 0-3] FILE` renders the view of
// FILE into an image without a display.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "image_export.h"
#include "main_window.h"

namespace {

// The folder of the running program: /proc/self/exe, which also holds when the program was
// started through PATH (argv[0] is then a bare name and says nothing of where it lies).
QString programDir(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute())
        return QFileInfo(QString::fromStdString(self.string())).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// Installed language files and help pages, for a program started outside the build tree.
void useInstalledData(const char* argv0) {
    const QString exeDir = programDir(argv0);
    const QString share = QDir(exeDir).absoluteFilePath(QStringLiteral("../share"));
    const QString lang = share + QStringLiteral("/plotvane/lang");
    const QString help = share + QStringLiteral("/plotvane/help");
    if (!std::getenv("PLOTVANE_LANG_DIR") && QFileInfo(lang).isDir())
        setenv("PLOTVANE_LANG_DIR", QDir::cleanPath(lang).toLocal8Bit().constData(), 1);
    if (!std::getenv("PLOTVANE_DOC_DIR") && QFileInfo(help).isDir())
        setenv("PLOTVANE_DOC_DIR", QDir::cleanPath(help).toLocal8Bit().constData(), 1);
}

bool hasDisplay() {
    auto set = [](const char* n) {
        const char* v = std::getenv(n);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    useInstalledData(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);

    if (pv::ui::wantsImageExport(args)) {
        // No display needed, whatever the environment says.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        return pv::ui::runImageExport(args, std::cerr);
    }

    std::string file;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << "usage: plotvane [FILE]\n       " << pv::ui::kImageExportUsage << "\n";
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::cerr << "usage: plotvane [FILE]\n       " << pv::ui::kImageExportUsage
                      << "\nunknown option " << a << "\n";
            return 1;
        }
        if (!file.empty()) {
            std::cerr << "usage: plotvane [FILE]\nonly one drawing, not " << a << "\n";
            return 1;
        }
        file = a;
    }
    if (!hasDisplay()) {
        std::cerr << "plotvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "plotvane-cli works without one\n";
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plotvane"));
    QApplication::setDesktopFileName(QStringLiteral("plotvane"));
    pv::ui::MainWindow window;
    // The whole screen from the start, also where no window manager acts on "maximised".
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // The view gets its final size before a drawing is placed in it.
    for (int i = 0; i < 50 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    window.startUp(file);
    return app.exec();
}
