// The desktop program's LinkHost: every link call runs on a worker thread of its own, one at a
// time, while the window stays responsive and shows that it is busy (a busy cursor and the
// activity in status pane 0); a transfer that takes longer than half a second shows its progress
// in a dialog. The result is handed to the core on the user-interface thread. The poll of the
// open link is a QTimer on the same thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

#include "link/link.h"
#include "platform/tasks/tasks.h"

class QProgressDialog;
class QWidget;

namespace pv {
class Ui;
}

namespace pv::ui {

class QtLinkHost : public QObject, public LinkHost {
    Q_OBJECT
public:
    // `link` is the program state's link, closed when the host goes.
    QtLinkHost(Ui& ui, LinkState& link, QWidget* window);
    // Closes an open link (which ends a call still under way within its time-out) and waits
    // for the worker.
    ~QtLinkHost() override;

    void run(LinkActivity what, std::function<int()> work, std::function<void(int)> done) override;
    void startPollTimer(int ms) override;
    void stopPollTimer() override;
    // From the worker thread.
    void progress(std::uint64_t done, std::uint64_t total) override;

    // What a tick of the poll timer does (the application's pollLink).
    std::function<void()> poll;

    bool running() const { return running_; }
    bool pollTimerActive() const { return pollTimer_.isActive(); }
    int pollInterval() const { return pollTimer_.interval(); }
    QProgressDialog* progressDialog() const;

    // How long a transfer runs before its progress dialog shows, and how long a poll runs
    // before the window calls itself busy (a poll answers in well under a millisecond).
    int progressDelayMs = 500;
    int pollBusyDelayMs = 200;

signals:
    // On the user-interface thread: the window shows a call as busy (at once, or for a poll
    // once it is slow), and a call's result has been handled. The window asks its commands for
    // their state again.
    void started();
    void finished();

private:
    void showBusy();
    void endBusy();
    void tick();

    Ui& ui_;
    LinkState& link_;
    QPointer<QWidget> window_;
    tasks::Thread worker_;  // the call under way, or the last one
    QTimer pollTimer_;
    QTimer watch_;  // while a call runs: busy display, progress
    LinkActivity what_ = LinkActivity::Poll;
    bool running_ = false;
    bool busyShown_ = false;
    QElapsedTimer clock_;
    std::atomic<std::uint64_t> sent_{0}, total_{0};
    QPointer<QProgressDialog> progress_;
};

}  // namespace pv::ui
