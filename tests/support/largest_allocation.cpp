/*
 * Tracks the largest heap request through the sanitizer's malloc hook. The hooks are installed
 * once per process; OnMalloc raises a shared maximum only while the shared flag is on. A watch
 * zeroes the maximum and turns the flag on when made, and turns it off when destroyed, so only one
 * watch at a time gets a meaningful value.
 */
#include "support/largest_allocation.h"

#include <atomic>

// Declared weak, so its address is null when no sanitizer runtime is linked in, and InstallOnce
// tests for that.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace testing_support {

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void OnMalloc(const volatile void*, std::size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, and the loop retries until this size is
    // stored or another thread has stored one at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void*) {}

// The sanitizer keeps only a few hooks and cannot remove one: install once.
bool InstallOnce() {
    // A function-local static is initialised once even with concurrent callers, so the hooks are
    // never installed twice.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks != nullptr && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}

}  // namespace

LargestAllocationWatch::LargestAllocationWatch() {
    InstallOnce();
    g_largest = 0;
    g_watching = true;
}

LargestAllocationWatch::~LargestAllocationWatch() { g_watching = false; }

// Calling it also installs the hooks, so asking first costs nothing later.
bool LargestAllocationWatch::Available() { return InstallOnce(); }

std::size_t LargestAllocationWatch::Largest() const { return g_largest.load(); }

}  // namespace testing_support
