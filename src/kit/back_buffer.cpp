#include "kit/back_buffer.h"

#include <vector>

namespace kit {

namespace {
std::vector<std::uint32_t> g_pixels;
int g_width = 0;
int g_height = 0;
std::uint64_t g_changes = 0;
}  // namespace

void SetBackBufferSize(int width, int height) {
    if (width < 0 || height < 0 || width > 16384 || height > 16384) return;
    g_width = width;
    g_height = height;
    g_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    ++g_changes;
}

BackBufferView GetBackBuffer() { return {g_pixels.data(), g_width, g_height, g_width}; }

void NoteBackBufferChanged() { ++g_changes; }
std::uint64_t GetBackBufferChangeCount() { return g_changes; }

}  // namespace kit
