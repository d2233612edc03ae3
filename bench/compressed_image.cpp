// The compressed-picture codec against libpng (through the kit's PNG loader)
// on the same 1280x720 pictures: decode time side by side, and the sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/compressed_image.h"
#include "kit/image_decode.h"
#include "kit/png_writer.h"
#include "kit/soft_image.h"
#include "writers/compressed_image_writer.h"

namespace {

// The size of both samples; the compressed encoder takes its row stride in bytes (kWidth * 4), the
// PNG writer takes it in pixels (kWidth), and the bytes-processed counter reads 1280 * 720 * 4 =
// 3,686,400 bytes per iteration.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A small deterministic generator so that every run sees the same pictures.
struct Noise {
    // The fixed seed makes every run produce the same sequence, so both pictures come out
    // identical from run to run.
    std::uint32_t state = 12345;
    // A multiply-add step on 32-bit unsigned state, which wraps modulo 2^32. The result uses bits
    // 16 and up, reduced into 0..range-1, so range must be at least 1; next(5) gives 0 to 4.
    int next(int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range));
    }
};

// Saturates to 0..255, then truncates the fraction: -3 gives 0, 12.9 gives 12, 300 gives 255.
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Smooth light and shade with fine grain, like a photograph.
std::vector<std::uint32_t> Photographic() {
    // One packed pixel per entry, row-major at index y * kWidth + x. Alpha is in the top byte and
    // red, green and blue follow, as the shifts below show.
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    Noise noise;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth), v = y / double(kHeight);
            // The sine-cosine product lies in -1..1, so light stays within 0..1 and the channels
            // vary smoothly across the picture.
            const double light = 0.5 + 0.5 * std::sin(u * 7.0 + std::cos(v * 5.0)) * std::cos(v * 3.0 - u);
            const double r = 40 + 180 * light + 20 * std::sin(v * 13.0);
            const double g = 60 + 140 * light * (0.7 + 0.3 * u);
            const double b = 90 + 120 * (1 - light) * v;
            // Grain is -2 to 2, added equally to all three channels; Clamp keeps the sums within a
            // byte.
            const int grain = noise.next(5) - 2;
            pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | (Clamp(r + grain) << 16) |
                                                  (Clamp(g + grain) << 8) | Clamp(b + grain);
        }
    return pixels;
}

// Flat-coloured shapes with hard edges on a transparent ground, like a
// character sprite or a cel-drawn background.
std::vector<std::uint32_t> FlatColour() {
    // Zero-filled, so every pixel no shape covers stays fully transparent.
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight, 0);
    Noise noise;
    const std::uint32_t palette[] = {0xFFF4D8C8u, 0xFF3A2A50u, 0xFFE05060u, 0xFF80C0F0u,
                                     0xFFFFFFFFu, 0xFF202020u, 0xFFA0E090u, 0x80FFF0A0u};
    // Sixty shapes drawn in sequence, so later shapes overwrite earlier ones where they overlap.
    // Each centre falls anywhere in the picture, and each radius is 20 to 219.
    for (int shape = 0; shape < 60; ++shape) {
        const int cx = noise.next(kWidth), cy = noise.next(kHeight);
        const int rx = 20 + noise.next(200), ry = 20 + noise.next(200);
        const std::uint32_t colour = palette[noise.next(8)];
        const bool ellipse = noise.next(2) == 0;
        // Loops are clipped to the picture, so shapes near the border are cut off rather than
        // written out of range.
        for (int y = std::max(0, cy - ry); y < std::min(kHeight, cy + ry); ++y)
            for (int x = std::max(0, cx - rx); x < std::min(kWidth, cx + rx); ++x) {
                // Distances are normalised by the radii; the ellipse test keeps points with dx² +
                // dy² below 1, and a non-ellipse fills its whole bounding rectangle.
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (!ellipse || dx * dx + dy * dy < 1.0) pixels[std::size_t(y) * kWidth + x] = colour;
            }
    }
    return pixels;
}

// One test picture in three forms: the raw pixels, the compressed member encoded from them, and a
// PNG of the same pixels.
struct Sample {
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> member;
    std::vector<std::uint8_t> png;
};

// which must be 0 or 1. Each sample is built and encoded on its first request and cached in the
// static array, so the timed loops never include that work. Sizes go to stderr once per sample,
// and member[2] is printed as the flags only when the member has more than two bytes.
const Sample& GetSample(int which) {
    static Sample samples[2];
    Sample& s = samples[which];
    if (s.pixels.empty()) {
        s.pixels = which == 0 ? Photographic() : FlatColour();
        s.member = tsuzuri::writers::EncodeCompressedImage(reinterpret_cast<const std::uint8_t*>(s.pixels.data()),
                                                           kWidth, kHeight, kWidth * 4);
        kit::EncodeArgbPixelsAsPng(s.pixels.data(), kWidth, kHeight, kWidth, s.png);
        std::fprintf(stderr, "%s: raw %zu, compressed %zu (flags 0x%02X), PNG %zu, compressed / PNG = %.3f\n",
                     which == 0 ? "photographic" : "flat colour", s.pixels.size() * 4, s.member.size(),
                     s.member.size() > 2 ? s.member[2] : 0, s.png.size(), double(s.member.size()) / s.png.size());
    }
    return s;
}

// size_vs_png below 1 means the compressed member is smaller than the PNG. Bytes processed counts
// decoded raw bytes per iteration.
void SetCounters(benchmark::State& state, const Sample& s) {
    state.counters["compressed_bytes"] = double(s.member.size());
    state.counters["png_bytes"] = double(s.png.size());
    state.counters["size_vs_png"] = double(s.member.size()) / double(s.png.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_DecodeCompressedImage(benchmark::State& state) {
    // range(0) picks the sample: 0 is photographic, 1 is flat colour.
    const Sample& s = GetSample(int(state.range(0)));
    for (auto _ : state) {
        const int image = tsuzuri::DecodeCompressedImage(s.member.data(), s.member.size());
        if (image < 0) state.SkipWithError("decode failed");
        // The image is released inside the loop, so each decode starts from the same memory state
        // and the release cost is timed with it.
        kit::DeleteSoftImageHandle(image);
    }
    SetCounters(state, s);
}

void BM_DecodePngThroughKit(benchmark::State& state) {
    const Sample& s = GetSample(int(state.range(0)));
    for (auto _ : state) {
        const int image = kit::DecodeImageToSoftImage(s.png.data(), s.png.size());
        if (image < 0) state.SkipWithError("decode failed");
        kit::DeleteSoftImageHandle(image);
    }
    SetCounters(state, s);
}

// Encoding gets no counters; SetCounters is used only by the two decode benchmarks.
void BM_EncodeCompressedImage(benchmark::State& state) {
    const Sample& s = GetSample(int(state.range(0)));
    for (auto _ : state) {
        auto member = tsuzuri::writers::EncodeCompressedImage(reinterpret_cast<const std::uint8_t*>(s.pixels.data()),
                                                              kWidth, kHeight, kWidth * 4);
        benchmark::DoNotOptimize(member.data());
    }
}

}  // namespace

// Argument 0: photographic picture; 1: flat-colour picture.
BENCHMARK(BM_DecodeCompressedImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngThroughKit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Iterations(1) runs each encode exactly once per argument.
BENCHMARK(BM_EncodeCompressedImage)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
