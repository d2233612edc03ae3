// The draw primitives on 1280x720 pictures, each beside pixman doing the
// nearest equivalent operation in the same run, and a whole scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define HAVE_PIXMAN 1
#endif

namespace {

constexpr int kW = 1280, kH = 720;

// A picture with soft alpha edges and an opaque middle, as sprites have.
int MakeGraph(int w, int h, bool alpha, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const int image = kit::CreateArgbSoftImage(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 255;
            if (alpha) {
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                a = edge < 16 ? static_cast<std::uint32_t>(edge * 16) : 255;
                if ((x / 64 + y / 64) % 5 == 0) a = 0;
            }
            row[x] = (a << 24) | (rng() & 0x00FFFFFFu);
        }
    }
    const int graph = kit::ConvertSoftImageToGraph(image);
    kit::DeleteSoftImageHandle(image);
    return graph;
}

int MakeRule(int w, int h) {
    const int image = kit::CreatePaletteSoftImage(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = kit::GetSoftImageRow8(image, y);
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>((x * 255 / w + y) & 0xFF);
    }
    const int rule = kit::CreateRuleGraphFromSoftImage(image);
    kit::DeleteSoftImageHandle(image);
    return rule;
}

struct Setup {
    Setup() {
        kit::SetBackBufferSize(kW, kH);
        kit::SetDrawSamplingMode(kit::SamplingBilinear);
    }
};

void Reset() {
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::SetDrawBrightness(255, 255, 255);
}

void Pixels(benchmark::State& state, int w, int h) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w) * h * 4);
}

// --- ours -----------------------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint32_t> a(kW * kH, 1), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Pixels(state, kW, kH);
}
BENCHMARK(BM_Memcpy);

// Times one draw of a picture over the whole 1280x720 back buffer.
template <typename DrawFn>
void TimeDraw(benchmark::State& state, int graph, DrawFn draw) {
    for (auto _ : state) draw(graph);
    Pixels(state, kW, kH);
    kit::DeleteGraphHandle(graph);
}

void BM_OpaqueCopy(benchmark::State& state) {
    Setup s;
    Reset();
    TimeDraw(state, MakeGraph(kW, kH, false, 1), [](int g) { kit::DrawGraphAt(0, 0, g, 0); });
}
BENCHMARK(BM_OpaqueCopy);

void BM_AlphaDrawAtLevel(benchmark::State& state) {
    Setup s;
    Reset();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
    TimeDraw(state, MakeGraph(kW, kH, true, 2), [](int g) { kit::DrawGraphAt(0, 0, g, 1); });
}
BENCHMARK(BM_AlphaDrawAtLevel);

void BM_StretchedBilinear(benchmark::State& state) {
    Setup s;
    Reset();
    TimeDraw(state, MakeGraph(kW / 2, kH / 2, false, 3), [](int g) { kit::DrawGraphStretched(0, 0, kW, kH, g, 0); });
}
BENCHMARK(BM_StretchedBilinear);

void BM_RotatedBilinear(benchmark::State& state) {
    Setup s;
    Reset();
    TimeDraw(state, MakeGraph(kW, kH, true, 4), [](int g) { kit::DrawGraphRotatedScaled(kW / 2, kH / 2, 0.8, 0.5, g, 1); });
}
BENCHMARK(BM_RotatedBilinear);

void BM_RuleDraw(benchmark::State& state) {
    Setup s;
    Reset();
    const int rule = MakeRule(kW, kH);
    TimeDraw(state, MakeGraph(kW, kH, false, 5), [rule](int g) { kit::DrawGraphThroughRule(0, 0, g, rule, 128, 64); });
    kit::DeleteGraphHandle(rule);
}
BENCHMARK(BM_RuleDraw);

// 1 background, 3 sprites with alpha, a 1280x240 window at level 200 and 40
// glyph-sized draws.
void BM_Scene(benchmark::State& state) {
    Setup s;
    Reset();
    const int background = MakeGraph(kW, kH, false, 6);
    const int sprite = MakeGraph(400, 680, true, 7);
    const int window = MakeGraph(kW, 240, true, 8);
    const int glyph = MakeGraph(28, 28, true, 9);
    for (auto _ : state) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::ClearDrawTarget();
        kit::DrawGraphAt(0, 0, background, 0);
        for (int i = 0; i < 3; ++i) kit::DrawGraphAt(40 + i * 420, 40, sprite, 1);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
        kit::DrawGraphAt(0, kH - 240, window, 1);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        for (int i = 0; i < 40; ++i) kit::DrawGraphAt(60 + (i % 20) * 30, kH - 200 + (i / 20) * 32, glyph, 1);
    }
    kit::DeleteGraphHandle(background);
    kit::DeleteGraphHandle(sprite);
    kit::DeleteGraphHandle(window);
    kit::DeleteGraphHandle(glyph);
}
BENCHMARK(BM_Scene)->Unit(benchmark::kMicrosecond);

// --- pixman ---------------------------------------------------------------

#ifdef HAVE_PIXMAN

struct PixmanPictures {
    std::vector<std::uint32_t> dst, src, small;
    std::vector<std::uint8_t> mask;
    pixman_image_t *d, *s, *sx, *sa, *sm, *m;
    PixmanPictures() : dst(kW * kH, 0xFF000000u), src(kW * kH), small(kW / 2 * kH / 2), mask(kW * kH) {
        std::mt19937 rng(11);
        for (auto& p : src) p = rng() | 0xFF000000u;
        for (auto& p : small) p = rng() | 0xFF000000u;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) mask[y * kW + x] = static_cast<std::uint8_t>(x * 255 / kW);
        d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
        s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, src.data(), kW * 4);
        sa = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
        sx = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW / 2, kH / 2, small.data(), kW / 2 * 4);
        m = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<std::uint32_t*>(mask.data()), kW);
        pixman_color_t level = {0, 0, 0, 200 * 257};
        sm = pixman_image_create_solid_fill(&level);
    }
    ~PixmanPictures() {
        for (pixman_image_t* i : {d, s, sx, sa, sm, m}) pixman_image_unref(i);
    }
};

void Composite(benchmark::State& state, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst) {
    for (auto _ : state) pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    Pixels(state, kW, kH);
}

void Bilinear(pixman_image_t* image, const pixman_transform_t& t) {
    pixman_image_set_transform(image, &t);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(image, PIXMAN_REPEAT_NONE);
}

enum class PixmanCase { OpaqueCopy, AlphaDrawAtLevel, StretchedBilinear, RotatedBilinear, RuleDraw };

// pixman's nearest equivalent of each primitive: a plain SRC copy; OVER with
// a solid mask for per-pixel alpha at a level; a scaled and a turned
// bilinear transform; OVER through an a8 mask for the rule draw.
void BM_Pixman(benchmark::State& state, PixmanCase which) {
    PixmanPictures p;
    pixman_transform_t t;
    switch (which) {
    case PixmanCase::OpaqueCopy: Composite(state, PIXMAN_OP_SRC, p.s, nullptr, p.d); break;
    case PixmanCase::AlphaDrawAtLevel: Composite(state, PIXMAN_OP_OVER, p.sa, p.sm, p.d); break;
    case PixmanCase::StretchedBilinear:
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        Bilinear(p.sx, t);
        Composite(state, PIXMAN_OP_SRC, p.sx, nullptr, p.d);
        break;
    case PixmanCase::RotatedBilinear: {
        // Destination to source: about the centre, turned back and scaled up.
        pixman_f_transform_t f;
        pixman_f_transform_init_translate(&f, -kW / 2.0, -kH / 2.0);
        pixman_f_transform_rotate(&f, nullptr, std::cos(-0.5), std::sin(-0.5));
        pixman_f_transform_scale(&f, nullptr, 1 / 0.8, 1 / 0.8);
        pixman_f_transform_translate(&f, nullptr, kW / 2.0, kH / 2.0);
        pixman_transform_from_pixman_f_transform(&t, &f);
        Bilinear(p.sa, t);
        Composite(state, PIXMAN_OP_OVER, p.sa, nullptr, p.d);
        break;
    }
    case PixmanCase::RuleDraw: Composite(state, PIXMAN_OP_OVER, p.s, p.m, p.d); break;
    }
}
BENCHMARK_CAPTURE(BM_Pixman, OpaqueCopy, PixmanCase::OpaqueCopy);
BENCHMARK_CAPTURE(BM_Pixman, AlphaDrawAtLevel, PixmanCase::AlphaDrawAtLevel);
BENCHMARK_CAPTURE(BM_Pixman, StretchedBilinear, PixmanCase::StretchedBilinear);
BENCHMARK_CAPTURE(BM_Pixman, RotatedBilinear, PixmanCase::RotatedBilinear);
BENCHMARK_CAPTURE(BM_Pixman, RuleDraw, PixmanCase::RuleDraw);

#endif

}  // namespace

BENCHMARK_MAIN();
