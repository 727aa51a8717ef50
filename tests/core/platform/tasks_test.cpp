#include "platform/tasks/tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace pv::tasks {
namespace {

using namespace std::chrono_literals;
using ThreadId = decltype(std::this_thread::get_id());

// Holds every caller of arrive() until `count` of them are in at the same time (true), or until
// a time-out (false): proves that that many ran at once.
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}
    bool arrive() {
        std::unique_lock lock(m_);
        if (++in_ == count_) all_.notify_all();
        return all_.wait_for(lock, 5s, [&] { return in_ >= count_; });
    }

private:
    std::mutex m_;
    std::condition_variable all_;
    int in_ = 0;
    const int count_;
};

TEST(Thread, JoinHandsBackWhatTheWorkThrew) {
    Thread fails([] { throw std::runtime_error("disk on fire"); });
    try {
        fails.join();
        FAIL() << "join() did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
    EXPECT_FALSE(fails.joinable());
    EXPECT_NO_THROW(fails.join());  // taken once

    // Out of memory on the thread reaches the joiner as such.
    Thread starved;
    ASSERT_TRUE(starved.start([] { throw std::bad_alloc(); }));
    EXPECT_THROW(starved.join(), std::bad_alloc);

    int result = 0;
    Thread fine([&] { result = 42; });
    EXPECT_NO_THROW(fine.join());
    EXPECT_EQ(result, 42);
}

TEST(Thread, GoingAwayWaitsForTheWork) {
    std::atomic<bool> ended{false};
    {
        Thread t([&] {
            std::this_thread::sleep_for(50ms);
            ended = true;
        });
    }
    EXPECT_TRUE(ended);

    // So do a new start and an assignment over a running thread; an exception nobody took is
    // dropped with its thread.
    std::atomic<int> ends{0};
    Thread t([&] {
        std::this_thread::sleep_for(50ms);
        ++ends;
        throw std::runtime_error("not taken");
    });
    ASSERT_TRUE(t.start([&] {
        std::this_thread::sleep_for(50ms);
        ++ends;
    }));
    EXPECT_EQ(ends, 1);
    t = Thread([] {});
    EXPECT_EQ(ends, 2);
    EXPECT_NO_THROW(t.join());
}

TEST(Thread, NoThreadToBeHadIsReportedAndNothingRuns) {
    const ThreadLimit none(0);
    bool ran = false;
    Thread t;
    EXPECT_FALSE(t.start([&] { ran = true; }));
    EXPECT_FALSE(t.joinable());
    EXPECT_THROW(Thread([&] { ran = true; }), std::system_error);
    EXPECT_FALSE(ran);
}

TEST(Pool, EveryItemRunsOnceLoopAfterLoop) {
    Pool pool(3);
    EXPECT_EQ(pool.helpers(), 3u);
    for (std::size_t count : {0u, 1u, 2u, 7u, 1000u, 5u}) {
        std::vector<std::atomic<int>> runs(count);
        auto job = [&](std::size_t i) { ++runs[i]; };
        pool.forEach(count, job);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << count << " " << i;
    }
}

TEST(Pool, TheCallerTakesPart) {
    // One helper and two items that only end when both run at once: the caller runs one.
    Pool pool(1);
    ASSERT_EQ(pool.helpers(), 1u);
    Meeting meeting(2);
    std::mutex m;
    std::set<ThreadId> ranOn;
    bool met = true;
    auto job = [&](std::size_t) {
        const bool ok = meeting.arrive();
        const std::lock_guard lock(m);
        met = met && ok;
        ranOn.insert(std::this_thread::get_id());
    };
    pool.forEach(2, job);
    EXPECT_TRUE(met);
    EXPECT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(ranOn.count(std::this_thread::get_id()), 1u);
}

TEST(Pool, WithFewerThreadsThanAskedTheCallerDoesTheRest) {
    struct Case {
        int allowed;
        unsigned helpers;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const Case& c : cases) {
        const ThreadLimit limit(c.allowed);
        Pool pool(4);
        EXPECT_EQ(pool.helpers(), c.helpers) << c.allowed;
        std::vector<std::atomic<int>> runs(100);
        auto job = [&](std::size_t i) { ++runs[i]; };
        pool.forEach(runs.size(), job);
        for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << c.allowed;
    }
    // parallelFor with no thread at all: everything on the caller.
    const ThreadLimit none(0);
    std::set<ThreadId> ranOn;
    parallelFor(8, 4, [&](std::size_t) { ranOn.insert(std::this_thread::get_id()); });
    EXPECT_EQ(ranOn, std::set<ThreadId>{std::this_thread::get_id()});
}

TEST(Pool, AnItemThatThrowsEndsTheLoopAndIsHandedToTheCaller) {
    for (unsigned helpers : {0u, 2u}) {
        Pool pool(helpers);
        std::vector<std::atomic<int>> runs(10000);
        auto job = [&](std::size_t i) {
            ++runs[i];
            if (i == 10) throw std::runtime_error("item 10");
            if (i > 10) std::this_thread::sleep_for(20us);
        };
        try {
            pool.forEach(runs.size(), job);
            FAIL() << "forEach did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 10");
        }
        // Items after the failure are not begun (bar the few already taken), none runs twice,
        // and the pool goes on working.
        int ran = 0;
        for (auto& r : runs) {
            ASSERT_LE(r, 1);
            ran += r;
        }
        EXPECT_LT(ran, 1000) << helpers;
        auto count = [&](std::size_t i) { ++runs[i]; };
        pool.forEach(runs.size(), count);
        for (auto& r : runs) ASSERT_GE(r, 1);
    }
}

}  // namespace
}  // namespace pv::tasks
