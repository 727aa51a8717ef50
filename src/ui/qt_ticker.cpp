#include "qt_ticker.h"

#include <utility>

namespace pv::ui {

QtTicker::QtTicker() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &QtTicker::fire);
}

void QtTicker::start(std::function<void(int elapsedMs)> tick) {
    tick_ = std::move(tick);  // a tick under way runs on from its own copy
    since_.start();
    timer_.start();
}

void QtTicker::stop() {
    timer_.stop();
}

void QtTicker::fire() {
    if (!tick_ || inTick_) return;
    const int ms = static_cast<int>(since_.restart());
    inTick_ = true;
    auto tick = tick_;  // stop() or start() inside the tick leave this copy alone
    tick(ms);
    inTick_ = false;
}

}  // namespace pv::ui
