// Inside the kit: the per-row pixel work of the draws, with a portable
// reference and an SSE2 path that must give the same bytes.
#pragma once

#include <cstdint>

namespace kit::spans {

struct BlendParams {
    int level = 255;          // 0..255, already 255 for opaque draws
    bool transparent = false; // the source alpha joins the level
    int red = 255, green = 255, blue = 255;  // brightness
    bool White() const { return red == 255 && green == 255 && blue == 255; }
};

// (x + 127) / 255 for 0 <= x <= 255 x 255, without a division.
inline std::uint32_t Div255(std::uint32_t x) {
    const std::uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// d = (c' x a + d x (255 - a) + 127) / 255 over n pixels; the destination
// alpha byte stays as it was.
void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const BlendParams& p);
// The same with the alpha of each pixel given (the level is not applied).
void BlendSpanAlphas(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas, int n,
                     const BlendParams& p);

// The portable forms, which the fast ones must match.
void BlendSpanReference(std::uint32_t* dst, const std::uint32_t* src, int n, const BlendParams& p);
void BlendSpanAlphasReference(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas,
                              int n, const BlendParams& p);

// Bilinear sample of a width x height picture at (u, v), 16.16 fixed point
// where 0 is the centre of the first pixel, clamped to the picture:
// 7-bit weights wx, wy, and each channel
//   (p00 (128 - wx)(128 - wy) + p01 wx (128 - wy) + p10 (128 - wx) wy + p11 wx wy + 8192) >> 14
std::uint32_t SampleBilinear(const std::uint32_t* pixels, int width, int height, int pitch,
                             std::int32_t u, std::int32_t v);
std::uint32_t SampleBilinearReference(const std::uint32_t* pixels, int width, int height, int pitch,
                                      std::int32_t u, std::int32_t v);
std::uint32_t SampleNearest(const std::uint32_t* pixels, int width, int height, int pitch,
                            std::int32_t u, std::int32_t v);

}  // namespace kit::spans
