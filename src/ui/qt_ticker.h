// The window's timer that moves the simulation on: a repeating timer of the event loop, so that
// paints, keys and commands are handled between two ticks as at any other time.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "base/ports.h"

namespace pv::ui {

class QtTicker : public QObject, public Ticker {
    Q_OBJECT
public:
    // A tick about every frame of a 60 Hz screen: the trace grows smoothly at every speed.
    static constexpr int kIntervalMs = 15;

    QtTicker();
    void start(std::function<void(int elapsedMs)> tick) override;
    void stop() override;
    bool running() const { return timer_.isActive(); }

private:
    void fire();

    QTimer timer_;
    QElapsedTimer since_;
    std::function<void(int)> tick_;
    bool inTick_ = false;
};

}  // namespace pv::ui
