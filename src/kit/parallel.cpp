/*
 * Runs independent items across a few threads: the caller and up to seven workers pull indices
 * from one shared atomic counter until it passes count, and the call returns after the caller has
 * joined every worker.
 */
#include "kit/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kit {

namespace {

constexpr int kMaxThreads = 8;

}  // namespace

void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work, int maxThreads) {
    if (count == 0) return;
    int threads = maxThreads > 0 ? maxThreads : static_cast<int>(std::thread::hardware_concurrency());
    // Examples: hardware_concurrency reporting 0 (unknown) gives 1 thread, 16 cores give 8, and
    // with count 3 no more than 3 threads start.
    threads = std::clamp(threads, 1, kMaxThreads);
    threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), count));
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        // fetch_add gives each index to exactly one thread, and each thread stops at its first
        // index at or past count.
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the rest
        }
    }
    // The caller works too, so if no worker could start it does every item alone.
    run();
    for (std::thread& worker : workers) worker.join();
}

}  // namespace kit
