/*
 * Starts threads in two shapes. A Thread keeps its std::thread, its body and the exception the
 * body threw in a State on the heap, so the running lambda's pointer stays good when the Thread is
 * moved. join() rethrows that exception, and wait() drops it. Pool helpers sleep in loop() until
 * run() bumps round_. Then the caller and the helpers claim item indexes from next_ in work(), and
 * the last helper to finish signals done_. A global counter lets ThreadLimit make takeStart()
 * throw as a failed start would.
 */
#include "tasks.h"

#include <cerrno>
#include <system_error>
#include <thread>

namespace pv::tasks {

namespace {

// Thread starts still allowed while a ThreadLimit is alive; negative: no limit.
std::atomic<int> startsAllowed{-1};

void takeStart() {
    int allowed = startsAllowed.load(std::memory_order_relaxed);
    // When compare_exchange_weak fails it reloads `allowed`, so the loop tries again with the
    // current count.
    while (allowed >= 0) {
        if (allowed == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread to be had");
        if (startsAllowed.compare_exchange_weak(allowed, allowed - 1)) return;
    }
}

}  // namespace

unsigned processors() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() may answer 0 when the count is unknown.
    return n > 0 ? n : 1;
}

// ---- Thread ----

struct Thread::State {
    std::function<void()> body;
    std::exception_ptr error;  // written by the thread, read after it is joined
    std::thread thread;
};

Thread::Thread() noexcept = default;

Thread::Thread(std::function<void()> body) {
    launch(std::move(body));
}

Thread::~Thread() {
    wait();
}

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // Waits for its own thread before taking the other's, so a running thread is never left
        // without an owner.
        wait();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Thread::start(std::function<void()> body) {
    wait();
    try {
        launch(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::launch(std::function<void()> body) {
    wait();
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    takeStart();
    State* s = state.get();
    // The work, and what it holds, ends on the thread.
    state->thread = std::thread([s] {
        std::function<void()> work = std::move(s->body);
        try {
            work();
        } catch (...) {
            s->error = std::current_exception();
        }
    });
    state_ = std::move(state);
}

void Thread::join() {
    if (!state_) return;
    state_->thread.join();
    // Moves the error out before the reset, so the Thread is no longer joinable when the error is
    // rethrown.
    const std::exception_ptr error = std::move(state_->error);
    state_.reset();
    if (error) std::rethrow_exception(error);
}

void Thread::wait() noexcept {
    if (!state_) return;
    state_->thread.join();
    state_.reset();
}

// ---- Pool ----

Pool::Pool(unsigned helpers) {
    threads_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        Thread t;
        // Helpers capture `this`, so the Pool must outlive them. If a start fails, the pool keeps
        // the helpers it already has.
        if (!t.start([this] { loop(); })) break;
        threads_.push_back(std::move(t));
    }
}

Pool::~Pool() {
    {
        const std::lock_guard lock(mutex_);
        // stop_ is set under mutex_, so a helper between its predicate check and its wait cannot
        // miss the notify.
        stop_ = true;
    }
    wake_.notify_all();
    // Destroying each Thread joins it.
    threads_.clear();
}

void Pool::run(std::size_t count, void (*job)(void*, std::size_t), void* data) {
    // With no helpers, the items run in order on the caller, and what an item throws passes
    // straight out.
    if (threads_.empty()) {
        for (std::size_t i = 0; i < count; ++i) job(data, i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        job_ = job;
        jobData_ = data;
        // busy_ counts helpers, not items: every helper takes part in each round, even when count
        // is smaller than the number of helpers.
        busy_ = threads_.size();
        error_ = nullptr;
        ++round_;
    }
    wake_.notify_all();
    // The caller takes items too, then waits for the helpers.
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void Pool::work() noexcept {
    for (;;) {
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        // Each thread overshoots by one index. With count 3 and two threads, indexes 0 to 2 run,
        // and 3 and 4 end the two loops.
        if (i >= count_) return;
        try {
            job_(jobData_, i);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_) error_ = std::current_exception();
            // No item is begun after this one.
            next_.store(count_, std::memory_order_relaxed);
            return;
        }
    }
}

void Pool::loop() noexcept {
    // seen and round_ both start at 0, so a helper waits until the first run().
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        lock.unlock();
        work();
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

// ---- ThreadLimit ----

ThreadLimit::ThreadLimit(int allowed) {
    // A negative allowance is clamped to 0, so it blocks every start instead of meaning no limit.
    startsAllowed.store(allowed < 0 ? 0 : allowed);
}

ThreadLimit::~ThreadLimit() {
    startsAllowed.store(-1);
}

}  // namespace pv::tasks
