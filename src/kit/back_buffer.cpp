/*
 * Holds the single back buffer as module state. Each change note bumps a counter and widens one
 * bounding box of written pixels, which TakeBackBufferChangedArea hands out and resets.
 */
#include "kit/back_buffer.h"

#include <algorithm>
#include <vector>

namespace kit {

namespace {
std::vector<std::uint32_t> g_pixels;
int g_width = 0;
int g_height = 0;
std::uint64_t g_changes = 0;
BackBufferArea g_changed;
}  // namespace

void SetBackBufferSize(int width, int height) {
    // Sizes outside 0..16384 are ignored, keeping the old buffer.
    if (width < 0 || height < 0 || width > 16384 || height > 16384) return;
    g_width = width;
    g_height = height;
    g_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    // Cleared first so the note below records exactly the new full area instead of merging with a
    // box from the old size.
    g_changed = BackBufferArea{};
    NoteBackBufferChanged();
}

BackBufferView GetBackBuffer() { return {g_pixels.data(), g_width, g_height, g_width}; }

void NoteBackBufferChanged() { NoteBackBufferAreaChanged(0, 0, g_width, g_height); }

void NoteBackBufferAreaChanged(int x0, int y0, int x1, int y1) {
    // Counted before clipping, so a note wholly off the buffer still raises the count but adds no
    // area.
    ++g_changes;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, g_width);
    y1 = std::min(y1, g_height);
    if (x1 <= x0 || y1 <= y0) return;
    if (g_changed.Empty()) {
        g_changed = {x0, y0, x1, y1};
        return;
    }
    g_changed = {std::min(g_changed.x0, x0), std::min(g_changed.y0, y0), std::max(g_changed.x1, x1),
                 std::max(g_changed.y1, y1)};
}

std::uint64_t GetBackBufferChangeCount() { return g_changes; }

BackBufferArea TakeBackBufferChangedArea() {
    const BackBufferArea area = g_changed;
    g_changed = BackBufferArea{};
    return area;
}

}  // namespace kit
