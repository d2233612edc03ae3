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
// An opaque copy at level 255 with white brightness onto a target whose
// alpha is 255 (the back buffer): the source's colour with alpha 255. The
// same bytes as BlendSpan there, without reading the target.
void CopySpanOpaque(std::uint32_t* dst, const std::uint32_t* src, int n);
// The same with the alpha of each pixel given (the level is not applied).
void BlendSpanAlphas(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas, int n,
                     const BlendParams& p);

// Whether the blends may use AVX2 (on by default where the processor has
// it); tests turn it off to hold the SSE2 forms to the same bytes. Returns
// whether they now do.
bool UseWideVectors(bool on);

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
// Where a 16.16 coordinate falls in a picture side of size pixels, clamped:
// the left (or upper) pixel and the 7-bit weight of the next one. At the
// last pixel the pair steps back (weight 128), so both pixels lie inside
// whenever size is 2 or more.
void SplitBilinearCoordinate(std::int32_t u, int size, int& index, int& weight);

// One destination row of a bilinear stretch, every pixel equal to
// SampleBilinear at its column: columns[i] = (x0, wx) from
// SplitBilinearCoordinate over the source width, rows row0 and row1 (the
// same row when the source is one pixel high) with the weight wy. The
// columns come left to right (x0 never decreasing), as a stretch makes them.
struct BilinearColumn {
    int x0 = 0;
    int wx = 0;
    std::uint32_t weights = 128;  // (wx << 16) | (128 - wx), as the multiply-add takes them
};
BilinearColumn MakeBilinearColumn(std::int32_t u, int sourceWidth);
// orMask is OR-ed into every pixel written (0xFF000000 writes opaque pixels
// straight into a target).
void StretchRowBilinear(std::uint32_t* out, const std::uint32_t* row0, const std::uint32_t* row1, int wy,
                        const BilinearColumn* columns, int n, int sourceWidth, std::uint32_t orMask = 0);

// n samples along a line: pixel i samples at (u2 + i du2, v2 + i dv2),
// doubled 16.16 coordinates measured from the picture's top-left edge (so
// a pixel centre is at an odd multiple of 65536), bilinear or nearest.
void SampleLine(std::uint32_t* out, const std::uint32_t* pixels, int width, int height, int pitch, std::int64_t u2,
                std::int64_t v2, std::int64_t du2, std::int64_t dv2, int n, bool bilinear);

std::uint32_t SampleNearest(const std::uint32_t* pixels, int width, int height, int pitch,
                            std::int32_t u, std::int32_t v);

}  // namespace kit::spans
