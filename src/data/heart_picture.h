// The heart glyph's picture: the message font draws it in place of "◆" when
// the configuration switches the heart on. It is the engine's own picture,
// drawn here rather than loaded, so no game has to ship it.
#pragma once

#include <cstdint>
#include <vector>

namespace tsuzuri {

// 24 bits per pixel, B, G, R in memory, rows from the top, pitch width x 3.
// A white heart on black; every channel carries the coverage.
struct HeartPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;

    // Blue byte of a pixel, with coordinates clamped to the picture (the
    // glyph resampler reads one pixel beyond the 64 x 64 it scales).
    std::uint8_t BlueAt(int x, int y) const;
};

constexpr int kHeartPictureSize = 64;

// The picture, made on first use.
const HeartPicture& GetHeartPicture();

}  // namespace tsuzuri
