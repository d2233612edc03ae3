/*
 * Does the per-row pixel work for the draws: blending a source span onto a destination, nearest
 * and bilinear sampling, and bilinear stretch rows. Each job has a portable scalar form and, where
 * SSE2 is compiled in, vector forms that must give the same bytes. BlendSpan and BlendSpanAlphas
 * first run an AVX2 loop of eight pixels when g_wide is set. SSE2 then goes on four at a time from
 * where that loop stopped, and the reference loop finishes the last few pixels. Every bilinear
 * path splits its coordinates through SplitBilinearCoordinate and rounds once at the end, which is
 * why the vector and scalar forms agree. The only state is g_wide and the per-thread scratch of
 * StretchRowBilinear.
 */
#include "kit/draw_spans.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace kit::spans {

namespace {

// Scalar blend of one pixel with weight a (0..255). Brightness scales the source colour first,
// then each colour channel becomes Div255(s x a + d x (255 - a)). Example: s 200, d 100, a 128
// gives Div255(25600 + 12700) = 150. At a = 0 the destination returns untouched, which the vector
// forms match by skipping all-transparent groups.
inline std::uint32_t BlendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t a, const BlendParams& p) {
    if (a == 0) return d;
    std::uint32_t sb = s & 0xFF, sg = (s >> 8) & 0xFF, sr = (s >> 16) & 0xFF;
    if (!p.White()) {
        sb = Div255(sb * static_cast<std::uint32_t>(p.blue));
        sg = Div255(sg * static_cast<std::uint32_t>(p.green));
        sr = Div255(sr * static_cast<std::uint32_t>(p.red));
    }
    const std::uint32_t inv = 255 - a;
    const std::uint32_t db = Div255(sb * a + (d & 0xFF) * inv);
    const std::uint32_t dg = Div255(sg * a + ((d >> 8) & 0xFF) * inv);
    const std::uint32_t dr = Div255(sr * a + ((d >> 16) & 0xFF) * inv);
    return (d & 0xFF000000u) | (dr << 16) | (dg << 8) | db;
}

// The blend weight is the level alone for draws without source alpha. Otherwise it is the source
// alpha scaled by the level, so alpha 128 at level 255 gives Div255(32640) = 128.
inline std::uint32_t PixelAlpha(std::uint32_t s, const BlendParams& p) {
    return p.transparent ? Div255((s >> 24) * static_cast<std::uint32_t>(p.level))
                         : static_cast<std::uint32_t>(p.level);
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Clamps u to [0, (size - 1) << 16], then takes the integer part as the index and the top seven
// fraction bits as the weight. Example: u = 0x18000 (1.5) with size 4 gives index 1, weight 64.
// With u = 3 << 16 the index would be 3, so it becomes 2 with weight 128, which reads the same
// pixel while keeping index + 1 inside. For size 1 it stays index 0, weight 0.
void SplitBilinearCoordinate(std::int32_t u, int size, int& index, int& weight) {
    const std::int32_t maxU = (size - 1) << 16;
    u = u < 0 ? 0 : (u > maxU ? maxU : u);
    index = u >> 16;
    weight = (u >> 9) & 0x7F;
    if (index == size - 1 && size > 1) {
        index = size - 2;
        weight = 128;
    }
}

BilinearColumn MakeBilinearColumn(std::int32_t u, int sourceWidth) {
    BilinearColumn c;
    SplitBilinearCoordinate(u, sourceWidth, c.x0, c.wx);
    // Packed for _mm_madd_epi16: the low 16 bits (128 - wx) meet the left pixel's channel and the
    // high 16 bits (wx) meet the right one's. For example, wx = 64 gives 0x00400040.
    c.weights = (static_cast<std::uint32_t>(c.wx) << 16) | static_cast<std::uint32_t>(128 - c.wx);
    return c;
}

void BlendSpanReference(std::uint32_t* dst, const std::uint32_t* src, int n, const BlendParams& p) {
    // Works through the pixels in order; the vector paths hand it their last few pixels.
    for (int i = 0; i < n; ++i) dst[i] = BlendPixel(dst[i], src[i], PixelAlpha(src[i], p), p);
}

void BlendSpanAlphasReference(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas,
                              int n, const BlendParams& p) {
    // Only the brightness of p is used here; the level and the transparent flag are not consulted.
    for (int i = 0; i < n; ++i) dst[i] = BlendPixel(dst[i], src[i], alphas[i], p);
}

std::uint32_t SampleNearest(const std::uint32_t* pixels, int width, int height, int pitch,
                            std::int32_t u, std::int32_t v) {
    // Rounds to the nearest pixel by adding half a pixel before the shift, in 64 bits so u near
    // INT32_MAX cannot overflow. For example, 0x18000 (1.5) gives x = 2, and coordinates outside
    // the picture clamp to the edge pixels.
    const int x = Clamp(static_cast<int>((static_cast<std::int64_t>(u) + 0x8000) >> 16), 0, width - 1);
    const int y = Clamp(static_cast<int>((static_cast<std::int64_t>(v) + 0x8000) >> 16), 0, height - 1);
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) + static_cast<std::size_t>(x)];
}

std::uint32_t SampleBilinearReference(const std::uint32_t* pixels, int width, int height, int pitch,
                                      std::int32_t u, std::int32_t v) {
    int x0, wx, y0, wy;
    SplitBilinearCoordinate(u, width, x0, wx);
    SplitBilinearCoordinate(v, height, y0, wy);
    // For a one-pixel side both taps read the same pixel, and the weight 0 from
    // SplitBilinearCoordinate puts everything on it.
    const int x1 = width > 1 ? x0 + 1 : x0;
    const int y1 = height > 1 ? y0 + 1 : y0;
    const std::uint32_t* r0 = pixels + static_cast<std::size_t>(y0) * static_cast<std::size_t>(pitch);
    const std::uint32_t* r1 = pixels + static_cast<std::size_t>(y1) * static_cast<std::size_t>(pitch);
    const std::uint32_t p00 = r0[x0], p01 = r0[x1], p10 = r1[x0], p11 = r1[x1];
    std::uint32_t out = 0;
    // Filters all four bytes, alpha included: horizontal first, then vertical, with no rounding
    // between. The weights total 128 x 128 = 16384, so adding 8192 and shifting by 14 rounds once.
    // The largest sum, 255 x 16384, fits in 32 bits.
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c00 = (p00 >> shift) & 0xFF, c01 = (p01 >> shift) & 0xFF;
        const std::uint32_t c10 = (p10 >> shift) & 0xFF, c11 = (p11 >> shift) & 0xFF;
        const std::uint32_t top = c00 * static_cast<std::uint32_t>(128 - wx) + c01 * static_cast<std::uint32_t>(wx);
        const std::uint32_t bottom = c10 * static_cast<std::uint32_t>(128 - wx) + c11 * static_cast<std::uint32_t>(wx);
        const std::uint32_t c =
            (top * static_cast<std::uint32_t>(128 - wy) + bottom * static_cast<std::uint32_t>(wy) + 8192) >> 14;
        out |= c << shift;
    }
    return out;
}

namespace {

// Does per destination column the same arithmetic as SampleBilinearReference, with the column
// split precomputed. It is used without SSE2 or when the source is one pixel wide.
void StretchRowPortable(std::uint32_t* out, const std::uint32_t* row0, const std::uint32_t* row1, int wy,
                        const BilinearColumn* columns, int n, int sourceWidth, std::uint32_t orMask) {
    for (int i = 0; i < n; ++i) {
        const int x0 = columns[i].x0, wx = columns[i].wx;
        const int x1 = sourceWidth > 1 ? x0 + 1 : x0;
        std::uint32_t pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t top = ((row0[x0] >> shift) & 0xFF) * static_cast<std::uint32_t>(128 - wx) +
                                      ((row0[x1] >> shift) & 0xFF) * static_cast<std::uint32_t>(wx);
            const std::uint32_t bottom = ((row1[x0] >> shift) & 0xFF) * static_cast<std::uint32_t>(128 - wx) +
                                         ((row1[x1] >> shift) & 0xFF) * static_cast<std::uint32_t>(wx);
            pixel |= ((top * static_cast<std::uint32_t>(128 - wy) + bottom * static_cast<std::uint32_t>(wy) + 8192) >> 14)
                     << shift;
        }
        out[i] = pixel | orMask;
    }
}

}  // namespace

#if defined(__SSE2__)

namespace {

// (x + 127) / 255 as ((x + 128) x 257) >> 16, equal for every x up to 255 x 255.
inline __m128i Div255x16(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels, 16 bits a channel: c' x a + d x (255 - a), then /255.
inline __m128i BlendTwo(__m128i s, __m128i d, __m128i a) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    // s x a + d x (255 - a) reaches at most 255 x 255 = 65025. That is past the signed 16-bit
    // range, but the 16-bit add wraps to the same bits and Div255x16 reads the lanes as unsigned.
    return Div255x16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inv)));
}

// Keeps the alpha lane of each pixel at weight 0, so the destination alpha
// stays as it was.
inline __m128i ColourLanes() { return _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1); }

inline __m128i BrightnessLanes(const BlendParams& p) {
    // Lanes from low to high are blue, green, red and alpha, the byte order of a pixel in memory.
    // The alpha lane gets 255, so Div255 hands the source alpha back unchanged.
    return _mm_set_epi16(255, static_cast<short>(p.red), static_cast<short>(p.green), static_cast<short>(p.blue),
                         255, static_cast<short>(p.red), static_cast<short>(p.green), static_cast<short>(p.blue));
}

// The bilinear sample of a picture at least 2 x 2.
inline std::uint32_t SampleBilinearWide(const std::uint32_t* pixels, int width, int height, int pitch,
                                        std::int32_t u, std::int32_t v) {
    int x0, wx, y0, wy;
    SplitBilinearCoordinate(u, width, x0, wx);
    SplitBilinearCoordinate(v, height, y0, wy);
    // Width and height of at least 2 keep x0 + 1 and y0 + 1 inside the picture, so the 8-byte
    // loads of two pixels from r0 and r0 + pitch stay in bounds.
    const std::uint32_t* r0 = pixels + static_cast<std::size_t>(y0) * static_cast<std::size_t>(pitch) + x0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pitch)), zero);
    // Vertical first (fits 16 bits), then the two columns by a multiply-add.
    const __m128i col = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(128 - wy))),
                                      _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
    // Interleaves each channel of the left column with the same channel of the right one, so each
    // 32-bit lane holds a (left, right) pair for the multiply-add. Vertical values reach at most
    // 255 x 128 = 32640, within the signed lanes _mm_madd_epi16 expects.
    const __m128i pairs = _mm_unpacklo_epi16(col, _mm_srli_si128(col, 8));
    const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(wx) << 16) |
                                                            static_cast<std::uint32_t>(128 - wx)));
    // Each lane becomes left x (128 - wx) + right x wx, then gets the reference's single rounding.
    // Both forms build the same exact sum before the shift, so their bytes agree.
    const __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(8192)), 14);
    const __m128i packed = _mm_packs_epi32(sum, zero);
    // Results are at most 255, so the two saturating packs only narrow 32 bits to 8; the low four
    // bytes are the pixel.
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, zero)));
}

// The same blend eight pixels at a time, for processors with AVX2 (chosen
// at run time; the SSE2 form stays for the rest). Each 128-bit half works as
// the SSE2 form does, so the bytes are the same.
__attribute__((target("avx2"))) inline __m256i Div255x16Wide(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i BlendTwoWide(__m256i s, __m256i d, __m256i a) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return Div255x16Wide(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, inv)));
}

// Blends the first n - n % 8 pixels; returns how many it did.
__attribute__((target("avx2"))) int BlendSpanWide(std::uint32_t* dst, const std::uint32_t* src, int n,
                                                  const BlendParams& p) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const short r = static_cast<short>(p.red), g = static_cast<short>(p.green), b = static_cast<short>(p.blue);
    const __m256i bright = _mm256_set_epi16(255, r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b);
    const bool white = p.White();
    const __m256i level = _mm256_set1_epi16(static_cast<short>(p.level));
    // For draws without source alpha, every colour lane weighs the level and the alpha lane weighs
    // 0.
    const __m256i fixedAlpha = _mm256_and_si256(level, colour);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (p.transparent) {
            const __m256i sa = _mm256_and_si256(s, alphaMask);
            // All eight source alphas are zero, so every weight is 0 and the destination stays as
            // it is.
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) continue;
            // All eight are fully opaque at level 255 without brightness, so the blend would give
            // the source colour exactly; the colour is copied and the destination's alpha bytes
            // are kept.
            if (white && p.level == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                    _mm256_or_si256(_mm256_andnot_si256(alphaMask, s), _mm256_and_si256(alphaMask, d)));
                continue;
            }
        }
        // The 256-bit unpacks work within each 128-bit half: sLo holds pixels 0, 1, 4 and 5, and
        // sHi holds pixels 2, 3, 6 and 7. The alpha spreading below and the final
        // _mm256_packus_epi16 follow the same split, so the pixels come back in order.
        __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
        const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
        __m256i aLo = fixedAlpha, aHi = fixedAlpha;
        if (p.transparent) {
            // Source alphas move down to the low byte and are packed to 16 bits, so each half
            // holds its four pixels' alphas followed by zeros.
            __m256i a4 = _mm256_packs_epi32(_mm256_srli_epi32(s, 24), zero);
            if (p.level != 255) a4 = Div255x16Wide(_mm256_mullo_epi16(a4, level));
            const __m256i pairs = _mm256_unpacklo_epi16(a4, a4);
            aLo = _mm256_and_si256(_mm256_unpacklo_epi32(pairs, pairs), colour);
            aHi = _mm256_and_si256(_mm256_unpackhi_epi32(pairs, pairs), colour);
        }
        if (!white) {
            sLo = Div255x16Wide(_mm256_mullo_epi16(sLo, bright));
            sHi = Div255x16Wide(_mm256_mullo_epi16(sHi, bright));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_packus_epi16(BlendTwoWide(sLo, dLo, aLo), BlendTwoWide(sHi, dHi, aHi)));
    }
    // i is a multiple of 8 no greater than n, and the caller goes on from it.
    return i;
}

// The same for per-pixel alphas: the first n - n % 8 pixels; returns how many.
__attribute__((target("avx2"))) int BlendSpanAlphasWide(std::uint32_t* dst, const std::uint32_t* src,
                                                        const std::uint8_t* alphas, int n, const BlendParams& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const short r = static_cast<short>(p.red), g = static_cast<short>(p.green), b = static_cast<short>(p.blue);
    const __m256i bright = _mm256_set_epi16(255, r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const bool white = p.White();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        // Reads the eight alpha bytes as one word with no alignment demand. All zero means nothing
        // to draw, and all 0xFF with white brightness means a straight colour copy.
        std::memcpy(&eight, alphas + i, 8);
        if (eight == 0) continue;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (eight == ~std::uint64_t{0} && white) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                _mm256_or_si256(_mm256_andnot_si256(alphaMask, s), _mm256_and_si256(alphaMask, d)));
            continue;
        }
        // Alphas 0-3 into the low half, 4-7 into the high half, as the
        // pixels lie in the two halves.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alphas + i));
        const __m128i lo = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
        const __m256i a16 = _mm256_set_m128i(_mm_srli_si128(lo, 8), lo);
        const __m256i pairs = _mm256_unpacklo_epi16(a16, a16);
        const __m256i aLo = _mm256_and_si256(_mm256_unpacklo_epi32(pairs, pairs), colour);
        const __m256i aHi = _mm256_and_si256(_mm256_unpackhi_epi32(pairs, pairs), colour);
        __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
        if (!white) {
            sLo = Div255x16Wide(_mm256_mullo_epi16(sLo, bright));
            sHi = Div255x16Wide(_mm256_mullo_epi16(sHi, bright));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_packus_epi16(BlendTwoWide(sLo, _mm256_unpacklo_epi8(d, zero), aLo),
                                                BlendTwoWide(sHi, _mm256_unpackhi_epi8(d, zero), aHi)));
    }
    return i;
}

// Set once at start-up. UseWideVectors can lower it, and can raise it only where the processor
// reports AVX2.
bool g_wide = __builtin_cpu_supports("avx2");

}  // namespace

bool UseWideVectors(bool on) {
    g_wide = on && __builtin_cpu_supports("avx2");
    return g_wide;
}

void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const BlendParams& p) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // With no source alpha and level 0 every weight is 0, so the destination cannot change.
    if (!p.transparent && p.level == 0) return;
    if (!p.transparent && p.level == 255 && p.White()) {
        // Opaque copy: the colour bytes of the source, the alpha of the destination.
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_andnot_si128(alphaMask, s), _mm_and_si128(alphaMask, d)));
        }
        for (; i < n; ++i) dst[i] = (src[i] & 0x00FFFFFFu) | (dst[i] & 0xFF000000u);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = ColourLanes();
    const __m128i bright = BrightnessLanes(p);
    const bool white = p.White();
    const __m128i level = _mm_set1_epi16(static_cast<short>(p.level));
    const __m128i fixedAlpha = _mm_and_si128(level, colour);
    // The AVX2 loop takes the largest multiple of eight, SSE2 goes on four at a time, and
    // BlendSpanReference does the last 0 to 3 pixels. Example: n = 21 with AVX2 gives 16, then 4,
    // then 1.
    int i = g_wide ? BlendSpanWide(dst, src, n, p) : 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (p.transparent) {
            const __m128i sa = _mm_and_si128(s, alphaMask);
            // Each 32-bit compare sets four mask bits, so 0xFFFF means all four alphas are zero.
            const int transparentMask = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
            if (transparentMask == 0xFFFF) continue;
            if (white && p.level == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                                 _mm_or_si128(_mm_andnot_si128(alphaMask, s), _mm_and_si128(alphaMask, d)));
                continue;
            }
        }
        __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
        __m128i aLo = fixedAlpha, aHi = fixedAlpha;
        if (p.transparent) {
            // The four alphas times the level at once, then each into its
            // pixel's colour lanes.
            __m128i a4 = _mm_packs_epi32(_mm_srli_epi32(s, 24), zero);
            // At level 255 the multiply is skipped, since Div255(a x 255) = a.
            if (p.level != 255) a4 = Div255x16(_mm_mullo_epi16(a4, level));
            const __m128i pairs = _mm_unpacklo_epi16(a4, a4);
            aLo = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colour);
            aHi = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colour);
        }
        if (!white) {
            sLo = Div255x16(_mm_mullo_epi16(sLo, bright));
            sHi = Div255x16(_mm_mullo_epi16(sHi, bright));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(BlendTwo(sLo, dLo, aLo), BlendTwo(sHi, dHi, aHi)));
    }
    if (i < n) BlendSpanReference(dst + i, src + i, n - i, p);
}

void BlendSpanAlphas(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas, int n,
                     const BlendParams& p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = ColourLanes();
    const __m128i bright = BrightnessLanes(p);
    const bool white = p.White();
    int i = g_wide ? BlendSpanAlphasWide(dst, src, alphas, n, p) : 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t four;
        // Four alpha bytes read as one word: zero skips the group, and 0xFFFFFFFF with white
        // brightness copies the colour.
        std::memcpy(&four, alphas + i, 4);
        if (four == 0) continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (four == 0xFFFFFFFFu && white) {
            const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_andnot_si128(alphaMask, s), _mm_and_si128(alphaMask, d)));
            continue;
        }
        // Widens the four alphas to 16 bits, then doubles each twice so it fills its pixel's four
        // lanes; ColourLanes clears the alpha lane.
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
        const __m128i aLo = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colour);
        const __m128i aHi = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colour);
        __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        if (!white) {
            sLo = Div255x16(_mm_mullo_epi16(sLo, bright));
            sHi = Div255x16(_mm_mullo_epi16(sHi, bright));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(BlendTwo(sLo, _mm_unpacklo_epi8(d, zero), aLo),
                                          BlendTwo(sHi, _mm_unpackhi_epi8(d, zero), aHi)));
    }
    if (i < n) BlendSpanAlphasReference(dst + i, src + i, alphas + i, n - i, p);
}

std::uint32_t SampleBilinear(const std::uint32_t* pixels, int width, int height, int pitch,
                             std::int32_t u, std::int32_t v) {
    // The vector form loads two pixels from each of two rows, so pictures narrower or shorter than
    // 2 go to the reference.
    if (width < 2 || height < 2) return SampleBilinearReference(pixels, width, height, pitch, u, v);
    return SampleBilinearWide(pixels, width, height, pitch, u, v);
}

void StretchRowBilinear(std::uint32_t* out, const std::uint32_t* row0, const std::uint32_t* row1, int wy,
                        const BilinearColumn* columns, int n, int sourceWidth, std::uint32_t orMask) {
    if (n <= 0) return;
    if (sourceWidth < 2) {
        StretchRowPortable(out, row0, row1, wy, columns, n, sourceWidth, orMask);
        return;
    }
    // Vertical pass once per source column the row uses, 16 bits a channel
    // (at most 255 x 128), then the horizontal pass per destination pixel.
    const int lo = columns[0].x0;
    const int hi = columns[n - 1].x0 + 1;  // the right-hand pixel of the last pair
    // 16-byte blocks of scratch, each two pixels of four 16-bit channels.
    struct Block {
        alignas(16) std::uint16_t lanes[8];
    };
    // Per-thread scratch, grown when a row needs more and kept between calls, so threads never
    // share it.
    static thread_local std::vector<Block> mixed;
    // Holds two columns per block for columns lo..hi: hi - lo = 3 (four columns) needs 2 blocks.
    // The resize keeps one block more than that.
    const std::size_t pairs = static_cast<std::size_t>((hi - lo) / 2 + 1);
    if (mixed.size() < pairs + 1) mixed.resize(pairs + 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_set1_epi16(static_cast<short>(128 - wy)), w1 = _mm_set1_epi16(static_cast<short>(wy));
    std::uint16_t* col = reinterpret_cast<std::uint16_t*>(mixed.data());
    int x = lo;
    // Two source columns per step go into one 16-byte block. x stays lo plus an even number, so
    // each store starts a block. The x + 1 <= hi test keeps the 8-byte loads in the row, since
    // SplitBilinearCoordinate keeps hi at most sourceWidth - 1.
    for (; x + 1 <= hi; x += 2) {
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(col + 4 * (x - lo)),
                         _mm_add_epi16(_mm_mullo_epi16(a, w0), _mm_mullo_epi16(b, w1)));
    }
    // When hi - lo is even, one column is left over and fills half a block.
    for (; x <= hi; ++x) {
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row0[x])), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row1[x])), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(col + 4 * (x - lo)),
                         _mm_add_epi16(_mm_mullo_epi16(a, w0), _mm_mullo_epi16(b, w1)));
    }
    const __m128i round = _mm_set1_epi32(8192);
    const __m128i orBits = _mm_set1_epi32(static_cast<int>(orMask));
    auto one = [&](int i) {
        // Reads columns x0 and x0 + 1 from the scratch, four lanes per column. It uses the same
        // interleave and multiply-add as SampleBilinearWide, so each result equals SampleBilinear
        // for that column.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 4 * (columns[i].x0 - lo)));
        const __m128i pairsOf = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
        const __m128i weights = _mm_set1_epi32(static_cast<int>(columns[i].weights));
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairsOf, weights), round), 14);
    };
    int i = 0;
    // Two destination pixels go out per store; an odd n leaves one for the last line.
    for (; i + 2 <= n; i += 2) {
        const __m128i two = _mm_packs_epi32(one(i), one(i + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(two, zero), orBits));
    }
    if (i < n) out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(one(i), zero), zero))) | orMask;
}

#else

// Without SSE2 there is no vector form, so the request is always refused.
bool UseWideVectors(bool) { return false; }

void StretchRowBilinear(std::uint32_t* out, const std::uint32_t* row0, const std::uint32_t* row1, int wy,
                        const BilinearColumn* columns, int n, int sourceWidth, std::uint32_t orMask) {
    StretchRowPortable(out, row0, row1, wy, columns, n, sourceWidth, orMask);
}

void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const BlendParams& p) {
    // The same level-0 shortcut as the SSE2 form; the reference loop would give the same bytes,
    // since every weight is 0.
    if (!p.transparent && p.level == 0) return;
    BlendSpanReference(dst, src, n, p);
}
void BlendSpanAlphas(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* alphas, int n,
                     const BlendParams& p) {
    BlendSpanAlphasReference(dst, src, alphas, n, p);
}
std::uint32_t SampleBilinear(const std::uint32_t* pixels, int width, int height, int pitch,
                             std::int32_t u, std::int32_t v) {
    return SampleBilinearReference(pixels, width, height, pitch, u, v);
}

#endif

void CopySpanOpaque(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Sixteen pixels per step in four independent loads and stores. OR-ing 0xFF000000 sets the
    // alpha byte to 255 without reading the destination.
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(a, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_or_si128(b, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_or_si128(c, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), _mm_or_si128(d, alpha));
    }
#endif
    // The remaining pixels, or all of them without SSE2.
    for (; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
}

void SampleLine(std::uint32_t* out, const std::uint32_t* pixels, int width, int height, int pitch, std::int64_t u2,
                std::int64_t v2, std::int64_t du2, std::int64_t dv2, int n, bool bilinear) {
    // From the doubled edge-based coordinate to the pixel-centre one; far
    // values clamp (the sample clamps to the picture anyway).
    auto centre = [](std::int64_t twice) {
        // Example: u2 = 3 x 65536, the doubled coordinate of pixel 1's centre, halves to 98304
        // (1.5 from the left edge). Taking away half a pixel gives 65536, pixel 1 in centre terms.
        const std::int64_t c = (twice >> 1) - 0x8000;
        return static_cast<std::int32_t>(c < INT32_MIN ? INT32_MIN : (c > INT32_MAX ? INT32_MAX : c));
    };
    if (!bilinear) {
        // Coordinates step in 64 bits so long lines do not wrap; only the per-pixel value is
        // clamped to 32 bits.
        for (int i = 0; i < n; ++i, u2 += du2, v2 += dv2)
            out[i] = SampleNearest(pixels, width, height, pitch, centre(u2), centre(v2));
        return;
    }
#if defined(__SSE2__)
    // Pictures at least 2 x 2 take the SSE2 sample and the others take the reference; both give
    // the same bytes.
    if (width >= 2 && height >= 2) {
        for (int i = 0; i < n; ++i, u2 += du2, v2 += dv2)
            out[i] = SampleBilinearWide(pixels, width, height, pitch, centre(u2), centre(v2));
        return;
    }
#endif
    for (int i = 0; i < n; ++i, u2 += du2, v2 += dv2)
        out[i] = SampleBilinearReference(pixels, width, height, pitch, centre(u2), centre(v2));
}

}  // namespace kit::spans
