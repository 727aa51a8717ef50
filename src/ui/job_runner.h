// Runs the program's long work (a large import, an export) on a worker thread: the job computes
// on its copies there and is adopted on the user-interface thread. After half a second a progress
// dialog shows how far it is, with Cancel.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <list>
#include <memory>

#include "base/jobs.h"
#include "platform/tasks/tasks.h"

class QWidget;

namespace pv {
class Ui;
}

namespace pv::ui {

class QtJobRunner : public QObject, public JobRunner {
    Q_OBJECT
public:
    QtJobRunner(Ui& ui, QWidget* window) : ui_(ui), window_(window) {}
    // Cancels the running jobs and waits for their threads.
    ~QtJobRunner() override;
    void start(std::shared_ptr<Job> job) override;
    bool running() const { return running_ > 0; }
    // Asks the running jobs to stop; their results are dropped.
    void cancelAll();

    int progressDelayMs = 500;
    // Called with true just before a finished job's result is taken over (its messages may
    // open boxes meanwhile) and with false once the program has it: the window holds its picture
    // still in between.
    std::function<void(bool adopting)> adopting;

signals:
    // After a job has been adopted or dropped, on the user-interface thread.
    void finished();

private:
    Ui& ui_;
    QPointer<QWidget> window_;
    int running_ = 0;
    std::vector<std::weak_ptr<Job>> jobs_;
    std::list<tasks::Thread> threads_;  // one a running job, waited for once its end is handled
};

}  // namespace pv::ui
