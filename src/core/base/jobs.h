// Long work off the user-interface thread.
//
// A job receives its inputs by value when it is made (on the user-interface thread), computes on
// a worker in run() without touching the drawing model or the shared state the user-interface
// thread works on, and hands its result back in adopt(), which the runner calls on the
// user-interface thread once run() has returned. A cancelled job's result is dropped instead.
//
// How a front end runs jobs: implement JobRunner::start() by calling job->run(job->progress) on a
// worker thread (a tasks::Thread) and then, on the user-interface thread,
// job->complete(). Show job->description in status pane 0 and job->progress.percent() in a
// progress dialog when the work takes longer than half a second; its Cancel button calls
// job->progress.cancel(). While a job runs, CDezavaduvuApp::busy() is true and the command table
// refuses every command, so nothing but painting reads the model meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>


namespace pv {

class JobProgress {
public:
    void setPercent(int p) { percent_.store(p, std::memory_order_relaxed); }
    int percent() const { return percent_.load(std::memory_order_relaxed); }
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<int> percent_{0};
    std::atomic<bool> cancelled_{false};
};

class Job {
public:
    virtual ~Job() = default;
    // On the worker.
    virtual void run(JobProgress& progress) = 0;
    // On the user-interface thread, after run(): adopts the result, or drops it when cancelled,
    // then tells the one who started the job.
    void complete() {
        if (progress.cancelled())
            discard();
        else
            adopt();
        if (onFinished) onFinished(!progress.cancelled());
    }

    JobProgress progress;
    std::string description;                       // status text while it runs
    std::function<void(bool adopted)> onFinished;  // set by the starter

protected:
    virtual void adopt() = 0;
    virtual void discard() {}
};

class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual void start(std::shared_ptr<Job> job) = 0;
};

// Runs a job at once on the calling thread: the command line and the tests.
class InlineJobRunner : public JobRunner {
public:
    void start(std::shared_ptr<Job> job) override {
        job->run(job->progress);
        job->complete();
    }
};

}  // namespace pv
