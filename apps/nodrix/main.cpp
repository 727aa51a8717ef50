// nodrix: the service program that links to a controller over a serial port or Ethernet, reads
// and rewrites its MAC address and watches the link.
#include <QApplication>

#include "nodrix_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nodrix"));
    QApplication::setDesktopFileName(QStringLiteral("nodrix"));
    nodrix::LibraryKorvo korvo;
    return nodrix::runNodrix(korvo);
}
