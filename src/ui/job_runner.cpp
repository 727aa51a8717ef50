#include "job_runner.h"

#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent>

#include "app/settings.h"
#include "platform/ports.h"

namespace pv::ui {

void QtJobRunner::cancelAll() {
    for (const std::weak_ptr<Job>& w : jobs_) {
        if (auto j = w.lock()) j->progress.cancel();
    }
}

void QtJobRunner::start(std::shared_ptr<Job> job) {
    ++running_;
    jobs_.push_back(job);
    if (!job->description.empty()) ui_.setStatus(0, job->description);

    auto* watcher = new QFutureWatcher<void>(this);
    auto* progress = new QProgressDialog(window_);
    progress->setWindowTitle(QStringLiteral("Plotvane"));
    progress->setLabelText(QString::fromStdString(
        job->description.empty() ? say("正在处理...", "Working...") : job->description));
    progress->setCancelButtonText(QString::fromUtf8(say("取消", "Cancel")));
    progress->setRange(0, 100);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->reset();
    progress->hide();
    Job* raw = job.get();
    connect(progress, &QProgressDialog::canceled, this, [raw, progress] {
        raw->progress.cancel();
        progress->setLabelText(QString::fromUtf8(say("正在取消...", "Cancelling...")));
    });
    // Half a second of quiet, then the dialog; its bar follows the job's percent.
    auto* tick = new QTimer(progress);
    tick->setInterval(100);
    connect(tick, &QTimer::timeout, progress, [raw, progress, watcher] {
        if (watcher->isFinished()) return;
        if (!progress->isVisible()) progress->show();
        progress->setValue(std::clamp(raw->progress.percent(), 0, 100));
    });
    QTimer::singleShot(progressDelayMs, tick, [tick] { tick->start(); });

    connect(watcher, &QFutureWatcher<void>::finished, this, [this, job, watcher, progress] {
        progress->hide();
        progress->deleteLater();
        watcher->deleteLater();
        if (adopting) adopting(true);
        job->complete();
        if (adopting) adopting(false);
        --running_;
        std::erase_if(jobs_, [](const std::weak_ptr<Job>& w) { return w.expired(); });
        emit finished();
    });
    watcher->setFuture(QtConcurrent::run([job] { job->run(job->progress); }));
}

}  // namespace pv::ui
