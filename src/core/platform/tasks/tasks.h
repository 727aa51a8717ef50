// The program's threads. Every thread the program starts is started here, in one of two shapes:
//
//  - Thread: a thread of its own for long-lived work (a stage of a pipeline, a connection, a
//    job). It is waited for when it goes, and what its work threw is handed to whoever waits for
//    it with join().
//  - Pool: helper threads that run the items of a loop together with the calling thread, each
//    taking the next item not yet taken; kept for many loops. parallelFor() is a pool for one
//    loop.
//
// A thread the system will not give (std::thread's std::system_error) is reported, not thrown:
// Thread::start() answers false, a Pool has fewer helpers (the caller then does their share).
// Every user has a way of working on alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pv::tasks {

// How many threads the machine runs at once (at least 1).
unsigned processors();

class Thread {
public:
    Thread() noexcept;
    // Starts `body` at once; throws std::system_error when no thread can be had.
    explicit Thread(std::function<void()> body);
    // Waits for the thread. What its work threw and nobody took with join() is dropped.
    ~Thread();
    Thread(Thread&& other) noexcept;
    // Waits for the thread this one held first.
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread; false, with nothing run, when none can be had. The thread
    // held before (if any) is waited for first.
    bool start(std::function<void()> body);
    // Started and not yet waited for.
    bool joinable() const noexcept { return state_ != nullptr; }
    // Waits until the work has ended; throws here what it threw. Nothing when not joinable.
    void join();

private:
    struct State;
    void launch(std::function<void()> body);
    void wait() noexcept;
    std::unique_ptr<State> state_;
};

class Pool {
public:
    // Starts up to `helpers` threads; fewer when the system gives no more (see helpers()).
    explicit Pool(unsigned helpers);
    // Stops and waits for the helpers.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Helper threads running (0: every loop runs on the caller alone).
    unsigned helpers() const { return static_cast<unsigned>(threads_.size()); }

    // Runs job(i) for every i below `count`, on the helpers and on the calling thread; returns
    // when every item has run. When an item throws, no further item is begun, the ones under
    // way end, and the first exception is thrown here. One loop at a time.
    template <class Job>
    void forEach(std::size_t count, Job& job) {
        run(
            count, [](void* j, std::size_t i) { (*static_cast<Job*>(j))(i); }, &job);
    }

private:
    void run(std::size_t count, void (*job)(void*, std::size_t), void* data);
    void work() noexcept;
    void loop() noexcept;

    std::vector<Thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stop_ = false;
    std::uint64_t round_ = 0;
    std::size_t busy_ = 0;  // helpers still in the current loop
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    void (*job_)(void*, std::size_t) = nullptr;
    void* jobData_ = nullptr;
    std::exception_ptr error_;  // the first item that threw (guarded by mutex_)
};

// Runs job(i) for every i below `count` on at most `threads` threads, the caller's among them
// (a pool for this one loop); as Pool::forEach.
template <class Job>
void parallelFor(std::size_t count, unsigned threads, Job&& job) {
    const std::size_t wanted = count < threads ? count : threads;
    Pool pool(wanted > 1 ? static_cast<unsigned>(wanted - 1) : 0);
    pool.forEach(count, job);
}

// For tests: while one is alive, only `allowed` more threads start; every start after those
// fails as it does when the system has no thread to give.
class ThreadLimit {
public:
    explicit ThreadLimit(int allowed);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;
};

}  // namespace pv::tasks
