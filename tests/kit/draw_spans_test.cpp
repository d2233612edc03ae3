// The SSE2 rows must give exactly the bytes of the portable rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/draw_spans.h"

namespace {

using kit::spans::BlendParams;

TEST(DrawSpans, DivisionBy255RoundsAsTheFormulaSays) {
    // Covers every product of two bytes, 0 to 65025, with rounding to the nearest: 127 gives (127
    // + 127) / 255 = 0 and 128 gives 1.
    for (std::uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(kit::spans::Div255(x), (x + 127) / 255) << x;
}

// Both vector widths where the processor has AVX2; SSE2 alone elsewhere.
class DrawSpansWidth : public ::testing::TestWithParam<bool> {
protected:
    // The check compares what UseWideVectors returns with the width asked for; a mismatch when
    // asking for true means the processor has no AVX2, so the case is skipped.
    void SetUp() override {
        if (kit::spans::UseWideVectors(GetParam()) != GetParam()) GTEST_SKIP() << "no AVX2 here";
    }
    // Asks for wide vectors again, so the following tests run as if no width had been forced.
    void TearDown() override { kit::spans::UseWideVectors(true); }
};
// false runs SSE2 alone; true runs the AVX2 width.
INSTANTIATE_TEST_SUITE_P(Widths, DrawSpansWidth, ::testing::Values(false, true));

TEST_P(DrawSpansWidth, FastRowsMatchTheReference) {
    std::mt19937 rng(1234);
    // Alpha values that take the shortcuts (0, 255) mixed with others.
    auto pixel = [&] {
        // Alpha 0, 255, 128 or a random top byte, each with a random colour.
        const std::uint32_t kinds[] = {0x00000000u, 0xFF000000u, 0x80000000u, static_cast<std::uint32_t>(rng()) & 0xFF000000u};
        return (rng() & 0x00FFFFFFu) | kinds[rng() % 4];
    };
    for (int round = 0; round < 400; ++round) {
        // Lengths 0 to 69 include empty spans and tails shorter than either vector width.
        const int n = static_cast<int>(rng() % 70);
        BlendParams p;
        // The ends 0, 1, 254 and 255 and the middle 127 and 128, plus one random level.
        const int levels[] = {0, 1, 127, 128, 254, 255, static_cast<int>(rng() % 256)};
        p.level = levels[rng() % 7];
        p.transparent = rng() % 2;
        // Half the rounds also tint; the rest keep the BlendParams defaults.
        if (rng() % 2) {
            p.red = static_cast<int>(rng() % 256);
            p.green = static_cast<int>(rng() % 256);
            p.blue = static_cast<int>(rng() % 256);
        }
        std::vector<std::uint32_t> src(n), dst(n), alphas32(n);
        std::vector<std::uint8_t> alphas(n);
        for (int i = 0; i < n; ++i) {
            src[i] = pixel();
            dst[i] = rng();
            // Runs of 0 and 255 take the shortcuts; the rest are any level.
            // Runs of four and of eight, so both widths' shortcuts are taken.
            const std::uint32_t kind = (i / (round % 2 ? 8 : 4) + round) % 3;
            alphas[i] = static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : rng());
        }
        // Both sides start from the same copy of dst.
        std::vector<std::uint32_t> fast = dst, slow = dst;
        kit::spans::BlendSpan(fast.data(), src.data(), n, p);
        kit::spans::BlendSpanReference(slow.data(), src.data(), n, p);
        ASSERT_EQ(fast, slow) << "round " << round << " level " << p.level << " transparent " << p.transparent;
        // Both sides are reset to dst before the masked pass.
        fast = dst;
        slow = dst;
        kit::spans::BlendSpanAlphas(fast.data(), src.data(), alphas.data(), n, p);
        kit::spans::BlendSpanAlphasReference(slow.data(), src.data(), alphas.data(), n, p);
        ASSERT_EQ(fast, slow) << "alphas round " << round;
    }
}

// Onto an opaque target the copy that skips reading it gives the blend's bytes.
TEST(DrawSpans, OpaqueCopyMatchesTheBlendOnAnOpaqueTarget) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(rng() % 70);
        std::vector<std::uint32_t> src(n), dst(n);
        for (int i = 0; i < n; ++i) {
            src[i] = rng();
            // Forced opaque, the case the copy is meant for.
            dst[i] = rng() | 0xFF000000u;
        }
        std::vector<std::uint32_t> fast = dst, slow = dst;
        kit::spans::CopySpanOpaque(fast.data(), src.data(), n);
        // The plain blend with default parameters is the reference.
        kit::spans::BlendSpanReference(slow.data(), src.data(), n, BlendParams{});
        ASSERT_EQ(fast, slow) << "round " << round;
    }
}

TEST(DrawSpans, FastBilinearSampleMatchesTheReference) {
    std::mt19937 rng(77);
    // Sizes down to one pixel wide or tall, where a sample has no second neighbour in that
    // direction.
    for (int w = 1; w <= 5; ++w) {
        for (int h = 1; h <= 4; ++h) {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
            for (std::uint32_t& p : pixels) p = rng();
            for (int i = 0; i < 300; ++i) {
                // Coordinates inside, on the edges and beyond them.
                const std::int32_t u = static_cast<std::int32_t>(rng() % ((w + 2) << 16)) - (1 << 16);
                const std::int32_t v = static_cast<std::int32_t>(rng() % ((h + 2) << 16)) - (1 << 16);
                ASSERT_EQ(kit::spans::SampleBilinear(pixels.data(), w, h, w, u, v),
                          kit::spans::SampleBilinearReference(pixels.data(), w, h, w, u, v))
                    << w << "x" << h << " at " << u << "," << v;
            }
        }
    }
}

// A stretched row, made with its vertical pass shared, gives each pixel as
// the single-pixel sample does.
TEST(DrawSpans, StretchedRowMatchesSingleSamples) {
    std::mt19937 rng(31);
    for (int w = 1; w <= 9; ++w) {
        for (int h = 1; h <= 3; ++h) {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
            for (std::uint32_t& p : pixels) p = rng();
            for (int round = 0; round < 20; ++round) {
                // One to thirteen output pixels per row.
                const int n = 1 + static_cast<int>(rng() % 13);
                std::vector<std::int32_t> us(n);
                std::vector<kit::spans::BilinearColumn> columns(n);
                for (int i = 0; i < n; ++i) us[i] = static_cast<std::int32_t>(rng() % ((w + 2) << 16)) - (1 << 16);
                std::sort(us.begin(), us.end());  // left to right, as a stretch gives them
                // Each column's position and weight is worked out once and reused for the whole
                // row.
                for (int i = 0; i < n; ++i) columns[i] = kit::spans::MakeBilinearColumn(us[i], w);
                const std::int32_t v = static_cast<std::int32_t>(rng() % ((h + 2) << 16)) - (1 << 16);
                int y0, wy;
                // Splits v into the top row index y0 and the vertical weight wy.
                kit::spans::SplitBilinearCoordinate(v, h, y0, wy);
                const std::uint32_t* r0 = pixels.data() + y0 * w;
                // A one-row picture blends its single row with itself.
                const std::uint32_t* r1 = h > 1 ? r0 + w : r0;
                std::vector<std::uint32_t> row(n);
                // Each pixel of the row is checked against the reference sampler, not against the
                // fast one.
                kit::spans::StretchRowBilinear(row.data(), r0, r1, wy, columns.data(), n, w);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(row[i], kit::spans::SampleBilinearReference(pixels.data(), w, h, w, us[i], v))
                        << w << "x" << h << " column " << i;
            }
        }
    }
}

TEST(DrawSpans, BilinearAtPixelCentresGivesThePixels) {
    const std::uint32_t pixels[6] = {0x01020304u, 0xFFFEFDFCu, 0x80808080u, 0x00000000u, 0x7F7F7F7Fu, 0xFFFFFFFFu};
    // x << 16 lands exactly on a pixel, where the neighbour's weight is zero, so every byte, alpha
    // included, must come back unchanged.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(kit::spans::SampleBilinear(pixels, 3, 2, 3, x << 16, y << 16), pixels[y * 3 + x]);
    // Half-way between two pixels, with the 7-bit weights.
    const std::uint32_t pair[2] = {0x00000000u, 0xFFFFFFFFu};
    EXPECT_EQ(kit::spans::SampleBilinear(pair, 2, 1, 2, 1 << 15, 0), 0x80808080u);  // (255 x 64 x 128 + 8192) >> 14 = 128
}

}  // namespace
