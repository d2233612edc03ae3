/*
 * Serves time from the steady clock or from a virtual millisecond counter chosen by an atomic
 * flag. In virtual mode SleepMs advances the counter instead of blocking, so a sleep moves time
 * forward exactly. Dates come from local system time unless a test has fixed one.
 */
#include "kit/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

namespace kit {

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<std::uint32_t> g_virtualMs{0};
std::optional<LocalDateTime> g_fixedDate;
}  // namespace

std::uint32_t GetNowMs() {
    if (g_virtual) return g_virtualMs;
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Truncating to 32 bits wraps the reading every 2^32 ms, about 49.7 days; MsBetween absorbs
    // that.
    return static_cast<std::uint32_t>(ms);
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    if (g_virtual) {
        // The virtual counter also wraps modulo 2^32, like the real reading.
        g_virtualMs += static_cast<std::uint32_t>(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on) { g_virtual = on; }
bool IsVirtualClock() { return g_virtual; }
void SetVirtualClockMs(std::uint32_t ms) { g_virtualMs = ms; }
void AdvanceVirtualClock(std::uint32_t ms) { g_virtualMs += ms; }

LocalDateTime GetLocalDateTime() {
    if (g_fixedDate) return *g_fixedDate;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm {};
    localtime_r(&t, &tm);
    // Taken from the same reading as the seconds, so milliseconds and tm_sec agree.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, tm.tm_wday};
}

void SetLocalDateTimeForTest(const LocalDateTime* fixed) {
    // The fixed date is copied, so the caller's struct need not outlive the call.
    if (fixed) g_fixedDate = *fixed;
    else g_fixedDate.reset();
}

}  // namespace kit
