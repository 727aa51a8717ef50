/*
 * Waits the given milliseconds in a nested event loop; zero or less just handles pending events
 * once.
 */
#include "qt_delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace pv::ui {

void QtDelay::wait(int ms) {
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace pv::ui
