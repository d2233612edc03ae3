// Millisecond clock and sleep. The test harness switches to a virtual clock
// that moves only when told (or when the engine sleeps), so frame timing in
// tests is exact and fast.
#pragma once

#include <cstdint>

namespace kit {

// Milliseconds since an arbitrary start; wraps like a 32-bit tick counter, so
// compare with MsSince/MsReached, never with < on raw values.
std::uint32_t GetNowMs();
void SleepMs(int ms);

// Wrap-safe differences of two readings.
inline std::int32_t MsBetween(std::uint32_t earlier, std::uint32_t later) {
    return static_cast<std::int32_t>(later - earlier);
}
inline bool MsReached(std::uint32_t now, std::uint32_t deadline) { return MsBetween(deadline, now) >= 0; }

// The virtual clock: when on, GetNowMs reads it and SleepMs advances it.
void UseVirtualClock(bool on);
bool IsVirtualClock();
void SetVirtualClockMs(std::uint32_t ms);
void AdvanceVirtualClock(std::uint32_t ms);

struct LocalDateTime {
    int year, month, day, hour, minute, second, milliseconds, weekday;
};
LocalDateTime GetLocalDateTime();
// Tests fix the date and time; pass nullptr to read the system's again.
void SetLocalDateTimeForTest(const LocalDateTime* fixed);

}  // namespace kit
