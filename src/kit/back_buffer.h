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

// Every operation that writes the back buffer calls this, so a present can
// skip uploading a frame that did not change.
void NoteBackBufferChanged();
std::uint64_t GetBackBufferChangeCount();

}  // namespace kit
