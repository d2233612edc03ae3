#include "kit/present.h"

#include <cstdint>

#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

bool g_uploaded = false;
std::uint64_t g_uploadedChange = 0;
PresentCounters g_counters;
OverlayPicture g_strip;
OverlayPicture g_list;

// The refresh tick grid: ticks at anchor + k * 1000 / rate milliseconds.
bool g_anchored = false;
std::uint32_t g_anchor = 0;
int g_anchorRate = 0;
std::uint32_t g_lastPresentEnd = 0;

void ShowFrame() {
    WindowBackend& backend = ActiveBackend();
    BackBufferView bb = GetBackBuffer();
    const std::uint64_t change = GetBackBufferChangeCount();
    const bool changed = !g_uploaded || change != g_uploadedChange;
    const WindowLayout& layout = CurrentWindowLayout();
    RenderWindowMenu(layout, backend.PixelRatio(), g_strip, g_list);
    PresentRequest request{bb.pixels, bb.width, bb.height, bb.pitch, changed, layout, g_strip, g_list};
    backend.Present(request);
    if (changed) {
        ++g_counters.uploads;
        g_uploaded = true;
        g_uploadedChange = change;
    }
    ++g_counters.presents;
}

void SleepToNextTick(int rate) {
    std::uint32_t now = GetNowMs();
    std::int32_t since = MsBetween(g_anchor, now);
    // A new rate, a clock that went back or a grid days old starts afresh.
    if (!g_anchored || rate != g_anchorRate || since < 0 || since > 1000000000) {
        g_anchored = true;
        g_anchor = now;
        g_anchorRate = rate;
        since = 0;
    }
    const std::uint64_t r = static_cast<std::uint64_t>(rate);
    // Tick k lies at k * 1000 / rate ms, rounded to the nearest millisecond.
    auto tickAt = [&](std::uint64_t k) { return g_anchor + static_cast<std::uint32_t>((k * 1000u + r / 2) / r); };
    std::uint64_t k = static_cast<std::uint64_t>(since) * r / 1000u + 1u;
    while (MsBetween(now, tickAt(k)) <= 0) ++k;
    SleepMs(MsBetween(now, tickAt(k)));
}

void Pace() {
    WindowBackend& backend = ActiveBackend();
    const int reported = GetDisplayRefreshRate();
    const int rate = reported > 0 ? (reported > 1000 ? 1000 : reported) : 60;
    const std::uint32_t now = GetNowMs();
    // Where vsync works, presents come at least most of a refresh apart by
    // themselves; presents that come faster show it is not honoured here.
    const bool vsynced = backend.PresentWaitsForRefresh() && g_anchored &&
                         std::int64_t{MsBetween(g_lastPresentEnd, now)} * rate * 4 >= 3 * 1000;
    if (!vsynced) SleepToNextTick(rate);
    else g_anchored = true;
    g_lastPresentEnd = GetNowMs();
}

}  // namespace

int PresentBackBuffer() {
    if (!IsKitInitialized()) return -1;
    ShowFrame();
    Pace();
    return 0;
}

void RedrawLastFrame() {
    if (IsKitInitialized()) ShowFrame();
}

void ResetPresent() {
    g_uploaded = false;
    g_anchored = false;
    g_strip = OverlayPicture{};
    g_list = OverlayPicture{};
}

PresentCounters GetPresentCounters() { return g_counters; }
void ResetPresentCounters() { g_counters = PresentCounters{}; }

}  // namespace kit
