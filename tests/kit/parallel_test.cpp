/*
 * Checks kit::RunInParallel in two ways. For every thread limit, including zero items and a limit
 * far above the item count, each index in [0, count) must reach the callback exactly once. The
 * call must also return only after every item has finished, and it must run on more than one
 * thread when two items can only end together.
 */
#include "kit/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(RunInParallel, EveryItemRunsOnceWhateverTheThreadCount) {
    struct Case {
        std::size_t count;
        int maxThreads;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {5, 3}, {1000, 0}, {1000, 1}, {7, 64}};
    for (const Case& c : cases) {
        // Atomic counters let items on different threads bump their slots without a data race. The
        // vector is sized once and never grows, since atomics cannot be moved.
        std::vector<std::atomic<int>> calls(c.count);
        kit::RunInParallel(c.count, [&](std::size_t i) { calls[i].fetch_add(1); }, c.maxThreads);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(calls[i].load(), 1) << "item " << i << " of " << c.count << ", threads " << c.maxThreads;
    }
}

TEST(RunInParallel, ItemsRunOnSeveralThreadsAndTheCallWaitsForAll) {
    // Each item waits until a second thread has joined in (for ten seconds
    // at most), so one thread alone would not get both done in time.
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::atomic<int> done{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    kit::RunInParallel(
        2,
        [&](std::size_t) {
            {
                std::lock_guard<std::mutex> hold(lock);
                seen.insert(std::this_thread::get_id());
            }
            for (;;) {
                std::lock_guard<std::mutex> hold(lock);
                if (seen.size() >= 2) break;
                // On timeout the item returns without counting itself in done, so a single thread
                // ends with done below 2 and the test fails instead of hanging.
                if (std::chrono::steady_clock::now() > deadline) return;
            }
            done.fetch_add(1);
        },
        2);
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(seen.size(), 2u);
}
