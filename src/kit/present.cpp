#include "kit/present.h"

#include <cstdint>

#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/window.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

bool g_uploaded = false;
std::uint64_t g_uploadedChange = 0;
// Set when the window must be painted again although the frame is the same
// (uncovered, resized).
bool g_redrawAsked = false;
PresentCounters g_counters;
OverlayPicture g_strip;
OverlayPicture g_list;

// What the window showed at the last paint besides the frame itself: when
// none of it and no pixel changed, there is nothing to paint.
struct Shown {
    WindowLayout layout;
    double ratio = 0.0;
    OverlayPicture strip;
    OverlayPicture list;
};
Shown g_shown;

bool SameLayout(const WindowLayout& a, const WindowLayout& b) {
    return a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight && a.stripHeight == b.stripHeight &&
           a.imageX == b.imageX && a.imageY == b.imageY && a.fit == b.fit && a.imageWidth == b.imageWidth &&
           a.imageHeight == b.imageHeight;
}

bool SameOverlay(const OverlayPicture& a, const OverlayPicture& b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y &&
           a.pointWidth == b.pointWidth && a.pointHeight == b.pointHeight && a.version == b.version;
}

// The refresh tick grid: ticks at anchor + k * 1000 / rate milliseconds.
bool g_anchored = false;
std::uint32_t g_anchor = 0;
int g_anchorRate = 0;
std::uint32_t g_lastPresentEnd = 0;

// Paints the window when anything it shows changed (or when asked to);
// false when the window already shows this frame.
bool ShowFrame(bool force) {
    WindowBackend& backend = ActiveBackend();
    BackBufferView bb = GetBackBuffer();
    const std::uint64_t change = GetBackBufferChangeCount();
    const bool changed = !g_uploaded || change != g_uploadedChange;
    const WindowLayout& layout = CurrentWindowLayout();
    const double ratio = backend.PixelRatio();
    RenderWindowMenu(layout, ratio, g_strip, g_list);
    if (!changed && !force && !g_redrawAsked && SameLayout(layout, g_shown.layout) && ratio == g_shown.ratio &&
        SameOverlay(g_strip, g_shown.strip) && SameOverlay(g_list, g_shown.list))
        return false;
    // The part that changed since the last upload; all of it the first time.
    BackBufferArea area = TakeBackBufferChangedArea();
    if (!g_uploaded) area = {0, 0, bb.width, bb.height};
    PresentRequest request{bb.pixels, bb.width, bb.height, bb.pitch, changed, area, layout, g_strip, g_list};
    backend.Present(request);
    g_redrawAsked = false;
    g_shown = Shown{layout, ratio, g_strip, g_list};
    ++g_counters.paints;
    if (changed) {
        ++g_counters.uploads;
        if (!area.Empty())
            g_counters.uploadedPixels += static_cast<std::uint64_t>(area.x1 - area.x0) * static_cast<std::uint64_t>(area.y1 - area.y0);
        g_uploaded = true;
        g_uploadedChange = change;
    }
    return true;
}

// Tick k lies at k * 1000 / rate ms from the anchor, rounded to the
// nearest millisecond.
std::uint32_t TickAt(std::uint64_t k) {
    const std::uint64_t r = static_cast<std::uint64_t>(g_anchorRate);
    return g_anchor + static_cast<std::uint32_t>((k * 1000u + r / 2) / r);
}

// The index of the first tick after now.
std::uint64_t NextTick(int rate, std::uint32_t now) {
    std::int32_t since = MsBetween(g_anchor, now);
    // A new rate, a clock that went back or a grid days old starts afresh.
    if (!g_anchored || rate != g_anchorRate || since < 0 || since > 1000000000) {
        g_anchored = true;
        g_anchor = now;
        g_anchorRate = rate;
        since = 0;
    }
    std::uint64_t k = static_cast<std::uint64_t>(since) * static_cast<std::uint64_t>(rate) / 1000u + 1u;
    while (MsBetween(now, TickAt(k)) <= 0) ++k;
    return k;
}

void SleepToNextTick(int rate) {
    const std::uint32_t now = GetNowMs();
    SleepMs(MsBetween(now, TickAt(NextTick(rate, now))));
}

int PaceRate() {
    const int reported = GetDisplayRefreshRate();
    return reported > 0 ? (reported > 1000 ? 1000 : reported) : 60;
}

void Pace(bool painted) {
    WindowBackend& backend = ActiveBackend();
    const int rate = PaceRate();
    const std::uint32_t now = GetNowMs();
    // Where vsync works, presents come at least most of a refresh apart by
    // themselves; presents that come faster show it is not honoured here.
    // A frame that was not painted waited for nothing.
    const bool vsynced = painted && backend.PresentWaitsForRefresh() && g_anchored &&
                         std::int64_t{MsBetween(g_lastPresentEnd, now)} * rate * 4 >= 3 * 1000;
    if (!vsynced) SleepToNextTick(rate);
    else g_anchored = true;
    g_lastPresentEnd = GetNowMs();
}

}  // namespace

int PresentBackBuffer() {
    if (!IsKitInitialized()) return -1;
    ++g_counters.presents;
    Pace(ShowFrame(false));
    // A click that came while the present waited is seen by the next frame,
    // not one frame later after that frame's own pump.
    if (ActiveBackend().InputComesWhilePresentWaits()) TakeInPendingInput();
    return 0;
}

int WaitFramesOrInput(int frames) {
    if (frames <= 0 || !IsKitInitialized()) return 0;
    WindowBackend& backend = ActiveBackend();
    std::uint32_t now = GetNowMs();
    // The first of the frames is due now; frame j at tick first + j - 2.
    const std::uint64_t first = NextTick(PaceRate(), now);
    const std::uint32_t end = TickAt(first + static_cast<std::uint64_t>(frames) - 1u);
    int came = frames;
    for (;;) {
        now = GetNowMs();
        const int left = MsBetween(now, end);
        if (left <= 0) break;
        if (backend.WaitForEvent(left)) {
            now = GetNowMs();
            came = 1;
            for (std::uint64_t k = first; came < frames && MsBetween(TickAt(k), now) >= 0; ++k) ++came;
            break;
        }
    }
    // The next present's wait is measured from here, not from the last.
    g_lastPresentEnd = GetNowMs();
    return came;
}

void RedrawLastFrame() {
    if (IsKitInitialized()) ShowFrame(true);
}

void AskWindowRedraw() { g_redrawAsked = true; }

void ResetPresent() {
    g_uploaded = false;
    g_redrawAsked = false;
    g_shown = Shown{};
    g_anchored = false;
    g_strip = OverlayPicture{};
    g_list = OverlayPicture{};
}

PresentCounters GetPresentCounters() { return g_counters; }
void ResetPresentCounters() { g_counters = PresentCounters{}; }

}  // namespace kit
