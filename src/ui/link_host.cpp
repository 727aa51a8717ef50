#include "link_host.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>

#include "base/settings.h"
#include "controller/errors.h"
#include "base/ports.h"

namespace pv::ui {

QtLinkHost::QtLinkHost(Ui& ui, LinkState& link, QWidget* window)
    : ui_(ui), link_(link), window_(window) {
    pollTimer_.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (poll) poll();
    });
    watch_.setInterval(50);
    connect(&watch_, &QTimer::timeout, this, &QtLinkHost::tick);
}

QtLinkHost::~QtLinkHost() {
    pollTimer_.stop();
    watch_.stop();
    // Closing the link wakes a transfer or a poll at once; an open or a search ends within its
    // own time-out.
    closeLinkAtExit(link_);
    worker_.join();
    if (busyShown_) QApplication::restoreOverrideCursor();
    delete progress_;
}

void QtLinkHost::run(LinkActivity what, std::function<int()> work, std::function<void(int)> done) {
    what_ = what;
    running_ = true;
    sent_ = 0;
    total_ = 0;
    clock_.start();
    // A poll is announced only when it is slow to answer; everything else at once.
    if (what != LinkActivity::Poll) showBusy();
    watch_.start();
    // One call at a time (the library takes one request per link, and the program has one link),
    // each on a thread of its own; the result is handed back through this thread's event loop.
    // A call that throws (out of memory) ends as a failed exchange.
    auto call = [this, work = std::move(work), done = std::move(done)]() mutable {
        int r = controller::kIoError;
        try {
            r = work();
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            this,
            [this, r, done = std::move(done)] {
                running_ = false;
                watch_.stop();
                if (progress_) {
                    progress_->hide();
                    progress_->deleteLater();
                    progress_ = nullptr;
                }
                endBusy();
                done(r);
                emit finished();
            },
            Qt::QueuedConnection);
    };
    // With no thread to be had the call runs here, and its result comes back the same way.
    if (!worker_.start(call)) call();
}

QProgressDialog* QtLinkHost::progressDialog() const {
    return progress_.data();
}

void QtLinkHost::startPollTimer(int ms) {
    pollTimer_.start(ms);
}

void QtLinkHost::stopPollTimer() {
    pollTimer_.stop();
}

void QtLinkHost::progress(std::uint64_t done, std::uint64_t total) {
    total_ = total;
    sent_ = done;
}

void QtLinkHost::showBusy() {
    if (busyShown_) return;
    busyShown_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ui_.setStatus(0, linkActivityText(what_, ui_));
    emit started();
}

void QtLinkHost::endBusy() {
    if (!busyShown_) return;
    busyShown_ = false;
    QApplication::restoreOverrideCursor();
    ui_.setStatus(0, ui_.say("就绪", "Ready"));
}

void QtLinkHost::tick() {
    if (!running_) return;
    const qint64 ms = clock_.elapsed();
    if (!busyShown_ && ms >= pollBusyDelayMs) showBusy();
    if (!isTransfer(what_) || ms < progressDelayMs) return;
    if (!progress_) {
        auto* d = new QProgressDialog(window_);
        d->setWindowTitle(QStringLiteral("Plotvane"));
        d->setLabelText(QString::fromStdString(linkActivityText(what_, ui_)));
        // A transfer cannot be stopped half-way without closing the link; every exchange ends
        // within the link's time-out, so the dialog only shows how far it is.
        d->setCancelButton(nullptr);
        d->setRange(0, 1000);
        d->setWindowModality(Qt::WindowModal);
        d->setAutoClose(false);
        d->setAutoReset(false);
        d->setMinimumDuration(0);
        progress_ = d;
        d->show();
    }
    // A modal progress dialog handles events while it takes a value, so the call may end
    // meanwhile and take the dialog away.
    const std::uint64_t total = total_, sent = std::min<std::uint64_t>(sent_, total);
    if (QPointer<QProgressDialog> d = progress_)
        d->setValue(total == 0 ? 0 : int(sent * 1000 / total));
}

}  // namespace pv::ui
