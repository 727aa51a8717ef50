#include "job_runner.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <string>

#include "base/settings.h"
#include "base/ports.h"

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
        job->description.empty() ? ui_.say("正在处理...", "Working...") : job->description));
    progress->setCancelButtonText(QString::fromUtf8(ui_.say("取消", "Cancel")));
    progress->setRange(0, 100);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->reset();
    progress->hide();
    Job* raw = job.get();
    connect(progress, &QProgressDialog::canceled, this, [this, raw, progress] {
        raw->progress.cancel();
        progress->setLabelText(QString::fromUtf8(ui_.say("正在取消...", "Cancelling...")));
    });
    // The percent goes to status pane 0 as the job reports it; after half a second of quiet the
    // dialog opens too, its bar following the same percent.
    auto* tick = new QTimer(progress);
    tick->setInterval(100);
    QElapsedTimer since;
    since.start();
    connect(tick, &QTimer::timeout, progress,
            [this, raw, progress, watcher, since, shown = -1]() mutable {
                if (watcher->isFinished() || raw->progress.cancelled()) return;
                const int percent = std::clamp(raw->progress.percent(), 0, 100);
                if (percent != shown) {
                    shown = percent;
                    const std::string what = raw->description.empty()
                                                 ? ui_.say("正在处理...", "Working...")
                                                 : raw->description;
                    ui_.setStatus(0, what + " " + std::to_string(percent) + "%");
                }
                if (since.elapsed() < progressDelayMs) return;
                if (!progress->isVisible()) progress->show();
                progress->setValue(percent);
            });
    tick->start();

    connect(watcher, &QFutureWatcher<void>::finished, this, [this, job, watcher, progress] {
        progress->hide();
        progress->deleteLater();
        watcher->deleteLater();
        // The percent goes from the status pane: a dropped job leaves the program ready, an
        // adopted one its own words.
        if (job->progress.cancelled())
            ui_.setStatus(0, ui_.say("就绪", "Ready"));
        else if (!job->description.empty())
            ui_.setStatus(0, job->description);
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
