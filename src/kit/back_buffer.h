// The back buffer: where every draw of the kit lands and what
// PresentBackBuffer shows. Drawing and presenting meet only here.
#pragma once

#include <cstdint>

namespace kit {

// 32-bit pixels, B, G, R, A in memory (0xAARRGGBB little-endian words), alpha
// 255. Resized (and cleared to black) by SetBackBufferSize, which
// SetDisplayResolution calls.
struct BackBufferView {
    std::uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in pixels
};

void SetBackBufferSize(int width, int height);
BackBufferView GetBackBuffer();

// Every operation that writes the back buffer calls one of these, so a
// present can skip uploading a frame that did not change, and upload only
// the part that did: the whole buffer, or the pixels (x0, y0)-(x1, y1), the
// second corner excluded.
void NoteBackBufferChanged();
void NoteBackBufferAreaChanged(int x0, int y0, int x1, int y1);
std::uint64_t GetBackBufferChangeCount();

// The part written since the last call (clipped to the buffer; empty, with
// x1 <= x0, when nothing was).
struct BackBufferArea {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
BackBufferArea TakeBackBufferChangedArea();

}  // namespace kit
