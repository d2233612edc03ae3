// The draw primitives on 1280x720 pictures, each beside pixman doing the
// same operation on the same inputs in the same run, and a whole scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
// Defined only when the pixman header can be included; it switches on the pixman half of each
// comparison, the ratio table and the custom reporter in main.
#define HAVE_PIXMAN 1
#endif

namespace {

// Back-buffer size; every full-frame input, destination and byte count below uses it.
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
                // Distance to the nearest border, so alpha ramps up over the outer 16 pixels: edge
                // 0 gives 0, edge 15 gives 240, and from 16 on the pixel is opaque.
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                a = edge < 16 ? static_cast<std::uint32_t>(edge * 16) : 255;
                // Tiles of 64x64 whose column and row indices sum to a multiple of 5 are fully
                // transparent, e.g. tiles (0,0), (2,3) and (4,1).
                if ((x / 64 + y / 64) % 5 == 0) a = 0;
            }
            // Alpha in the top byte over random colour, not premultiplied; the fixed seed makes
            // every run build the same picture.
            row[x] = (a << 24) | (rng() & 0x00FFFFFFu);
        }
    }
    // The soft image is deleted right after conversion; the caller owns only the returned graph
    // handle and must delete it.
    const int graph = kit::ConvertSoftImageToGraph(image);
    kit::DeleteSoftImageHandle(image);
    return graph;
}

// Constructed at the start of each drawing benchmark, so the back buffer is 1280x720 and scaled
// draws sample bilinearly whatever ran before.
struct Setup {
    Setup() {
        kit::SetBackBufferSize(kW, kH);
        kit::SetDrawSamplingMode(kit::SamplingBilinear);
    }
};

// Restores full-level alpha blending and neutral brightness; BM_Ours leaves level 200 set after
// its AlphaDrawAtLevel case, so each drawing benchmark calls this before its own setup.
void Reset() {
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::SetDrawBrightness(255, 255, 255);
}

// Credits each iteration with one full frame at 4 bytes per pixel, e.g. 1280x720 gives 921,600
// items and 3,686,400 bytes. Both sides of every comparison pass the full frame even when the
// drawn box is smaller, so their rates stay comparable.
void Pixels(benchmark::State& state, int w, int h) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w) * h * 4);
}

// --- ours -----------------------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
    // A plain frame-sized copy, as a floor for what a full-frame draw can cost.
    std::vector<std::uint32_t> a(kW * kH, 1), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // Both calls keep the compiler from dropping the copy as unused.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Pixels(state, kW, kH);
}
BENCHMARK(BM_Memcpy);

// 1 background, 3 sprites with alpha, a 1280x240 window at level 200 and 40
// glyph-sized draws.
void BM_Scene(benchmark::State& state) {
    // Setup and Reset come before any graph is made, so the back buffer and blend state are fixed
    // for the whole scene.
    Setup s;
    Reset();
    const int background = MakeGraph(kW, kH, false, 6);
    const int sprite = MakeGraph(400, 680, true, 7);
    const int window = MakeGraph(kW, 240, true, 8);
    const int glyph = MakeGraph(28, 28, true, 9);
    for (auto _ : state) {
        // Each frame starts at full level, since the window below is drawn at 200.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::ClearDrawTarget();
        // The background is drawn with last argument 0, as in the opaque copy case; the pictures
        // with alpha use 1.
        kit::DrawGraphAt(0, 0, background, 0);
        // Sprites at x 40, 460 and 880, each 400 wide, so the last ends at 1280 and none overlap.
        for (int i = 0; i < 3; ++i) kit::DrawGraphAt(40 + i * 420, 40, sprite, 1);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
        // The window covers the bottom 240 rows, y 480 to 719.
        kit::DrawGraphAt(0, kH - 240, window, 1);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        // Two rows of 20 glyphs 30 pixels apart from x 60, at y 520 and 552; e.g. i = 25 lands at
        // (210, 552).
        for (int i = 0; i < 40; ++i) kit::DrawGraphAt(60 + (i % 20) * 30, kH - 200 + (i / 20) * 32, glyph, 1);
    }
    // Every graph made above is deleted, so repeated runs of this benchmark do not pile up
    // handles.
    kit::DeleteGraphHandle(background);
    kit::DeleteGraphHandle(sprite);
    kit::DeleteGraphHandle(window);
    kit::DeleteGraphHandle(glyph);
}
BENCHMARK(BM_Scene)->Unit(benchmark::kMicrosecond);

// --- pixman ---------------------------------------------------------------

// Each primitive beside pixman on identical inputs: the same source pixels
// (premultiplied for pixman, as it wants them), the same destination and the
// same region (the box our draw walks), and for the rule draw the exact
// alpha mask our draw computes. The ratio table at the end divides our time
// by pixman's (below 1: we are faster).

#ifdef HAVE_PIXMAN

// The source pixels of each case, shared by both sides.
std::vector<std::uint32_t> SourcePixels(int w, int h, bool alpha, std::uint32_t seed) {
    // Same alpha pattern and colour scheme as MakeGraph, but kept as plain pixels so one vector
    // feeds both our graph and pixman's image.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 255;
            if (alpha) {
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                a = edge < 16 ? static_cast<std::uint32_t>(edge * 16) : 255;
                if ((x / 64 + y / 64) % 5 == 0) a = 0;
            }
            out[static_cast<std::size_t>(y) * w + x] = (a << 24) | (rng() & 0x00FFFFFFu);
        }
    return out;
}

int GraphOf(const std::vector<std::uint32_t>& pixels, int w, int h) {
    const int image = kit::CreateArgbSoftImage(w, h);
    // Copies row by row through GetSoftImageRow, so only the vector is assumed to be packed at w
    // pixels per row.
    for (int y = 0; y < h; ++y)
        std::memcpy(kit::GetSoftImageRow(image, y), pixels.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w) * 4);
    const int graph = kit::ConvertSoftImageToGraph(image);
    kit::DeleteSoftImageHandle(image);
    return graph;
}

// Pixman's a8r8g8b8 expects colour already multiplied by alpha; each channel is scaled with
// rounding, e.g. channel 200 at alpha 128 gives (25600 + 127) / 255 = 100, and alpha 0 gives
// black.
std::vector<std::uint32_t> Premultiplied(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint32_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i], a = p >> 24;
        auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
        out[i] = (a << 24) | ch(16) | ch(8) | ch(0);
    }
    return out;
}

// A half-open pixel rectangle, x0..x1-1 by y0..y1-1, handed to pixman as the composite region.
struct Box {
    int x0, y0, x1, y1;
};

// The rows and columns DrawGraphRotatedScaled walks for a w x h picture.
Box RotatedBox(int x, int y, int w, int h, double scale, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Half the scaled size; ex and ey are the half extents of the turned rectangle's bounding box.
    const double hw = w * scale / 2.0, hh = h * scale / 2.0;
    const double ex = std::fabs(c) * hw + std::fabs(s) * hh, ey = std::fabs(s) * hw + std::fabs(c) * hh;
    // Centre of the picture as placed at (x, y), e.g. 640 for x 640 and w 1280.
    const double mx = (2.0 * (x - w / 2) + w) / 2.0, my = (2.0 * (y - h / 2) + h) / 2.0;
    auto clampTo = [](double v, int hi) { return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(hi))); };
    // One pixel of margin on each side, clamped to the frame; for this case (centre 640,360, scale
    // 0.8, angle 0.5) ex is about 587.4 and ey about 498.2, giving x 51 to 1229 and y 0 to 720.
    return {std::max(clampTo(std::floor(mx - ex) - 1, kW), 0), std::max(clampTo(std::floor(my - ey) - 1, kH), 0),
            clampTo(std::ceil(mx + ex) + 1, kW), clampTo(std::ceil(my + ey) + 1, kH)};
}

// A parallelogram, so that both of its triangles share one affine map and
// pixman can draw it with one transform.
constexpr int kQuad[8] = {200, 100, 1100, 160, 1000, 650, 100, 590};

// Each value is registered twice below, once for our draw and once for pixman.
enum class Primitive { OpaqueCopy, AlphaDrawAtLevel, StretchedBilinear, RotatedBilinear, QuadBilinear, RuleDraw };

// Size and alpha flag of a case's source picture, with its straight-alpha pixels.
struct Inputs {
    int w, h;
    bool alpha;
    std::vector<std::uint32_t> pixels;
};

Inputs InputsFor(Primitive which) {
    switch (which) {
    case Primitive::OpaqueCopy: return {kW, kH, false, SourcePixels(kW, kH, false, 1)};
    case Primitive::AlphaDrawAtLevel: return {kW, kH, true, SourcePixels(kW, kH, true, 2)};
    // Half-size source, stretched twice over to fill the frame.
    case Primitive::StretchedBilinear: return {kW / 2, kH / 2, false, SourcePixels(kW / 2, kH / 2, false, 3)};
    case Primitive::RotatedBilinear: return {kW, kH, true, SourcePixels(kW, kH, true, 4)};
    case Primitive::QuadBilinear: return {kW, kH, true, SourcePixels(kW, kH, true, 5)};
    case Primitive::RuleDraw: return {kW, kH, false, SourcePixels(kW, kH, false, 6)};
    }
    return {};
}

// Passed to DrawGraphThroughRule and also used by RuleAlpha to rebuild the same mask for pixman.
constexpr int kRuleBorder = 128, kRuleRange = 64;

// The rule's grey levels, and the alpha our draw gives each level.
std::vector<std::uint8_t> RuleLevels() {
    // Levels rise from 0 to 254 across each row and by one per row down, wrapping modulo 256; e.g.
    // x 1279, y 10 gives 254 + 10 = 264, stored as 8.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) out[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint8_t>((x * 255 / kW + y) & 0xFF);
    return out;
}

std::uint8_t RuleAlpha(int m) {
    // Threshold t moves with the border: border 0 gives t = -64, so every level is fully shown;
    // border 255 gives t = 255, so none is; border 128 gives 40832 / 255 - 64 = 96.
    const std::int64_t R = kRuleRange, t = kRuleBorder * (255 + R) / 255 - R;
    // A linear ramp over 64 levels above t: level 96 or less gives 0, 128 gives 127, and 160 or
    // more gives 255.
    const std::int64_t a = std::clamp<std::int64_t>((m - t) * 255 / R, 0, 255);
    // Scaling by level 255 with rounding leaves a unchanged.
    return static_cast<std::uint8_t>((a * 255 + 127) / 255);  // at level 255
}

void BM_Ours(benchmark::State& state, Primitive which) {
    Setup s;
    Reset();
    Inputs in = InputsFor(which);
    const int graph = GraphOf(in.pixels, in.w, in.h);
    // -1 marks that no rule graph was made, so only the RuleDraw case deletes one at the end.
    int rule = -1;
    if (which == Primitive::RuleDraw) {
        const std::vector<std::uint8_t> levels = RuleLevels();
        // The rule is built from an 8-bit palette image holding the same levels that RuleAlpha
        // maps for pixman.
        const int image = kit::CreatePaletteSoftImage(kW, kH);
        for (int y = 0; y < kH; ++y) std::memcpy(kit::GetSoftImageRow8(image, y), levels.data() + static_cast<std::size_t>(y) * kW, kW);
        rule = kit::CreateRuleGraphFromSoftImage(image);
        kit::DeleteSoftImageHandle(image);
    }
    // Set once before timing and left in place through the loop; Reset at the next drawing
    // benchmark restores level 255.
    if (which == Primitive::AlphaDrawAtLevel) kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
    for (auto _ : state) {
        switch (which) {
        case Primitive::OpaqueCopy: kit::DrawGraphAt(0, 0, graph, 0); break;
        case Primitive::AlphaDrawAtLevel: kit::DrawGraphAt(0, 0, graph, 1); break;
        case Primitive::StretchedBilinear: kit::DrawGraphStretched(0, 0, kW, kH, graph, 0); break;
        // Centre, scale 0.8 and angle 0.5 match RotatedBox and the pixman transform for this case.
        case Primitive::RotatedBilinear: kit::DrawGraphRotatedScaled(kW / 2, kH / 2, 0.8, 0.5, graph, 1); break;
        case Primitive::QuadBilinear:
            kit::DrawGraphOnQuad(kQuad[0], kQuad[1], kQuad[2], kQuad[3], kQuad[4], kQuad[5], kQuad[6], kQuad[7], graph, 1);
            break;
        case Primitive::RuleDraw: kit::DrawGraphThroughRule(0, 0, graph, rule, kRuleBorder, kRuleRange); break;
        }
    }
    Pixels(state, kW, kH);
    kit::DeleteGraphHandle(graph);
    if (rule >= 0) kit::DeleteGraphHandle(rule);
}

// Converts the float transform to pixman's fixed point and installs it with bilinear filtering on
// the source image.
void Bilinear(pixman_image_t* image, const pixman_f_transform_t& f) {
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(image, &t);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);  // coordinates clamped to the source, as ours
}

void BM_Pixman(benchmark::State& state, Primitive which) {
    Inputs in = InputsFor(which);
    // The destination starts opaque black in x8r8g8b8, whose top byte pixman ignores.
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(kW) * kH, 0xFF000000u);
    // Only pictures with alpha are premultiplied; opaque ones are passed as they are.
    std::vector<std::uint32_t> src = in.alpha ? Premultiplied(in.pixels) : in.pixels;
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
    pixman_image_t* s = pixman_image_create_bits(in.alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, in.w, in.h, src.data(), in.w * 4);
    pixman_image_t* mask = nullptr;
    std::vector<std::uint8_t> maskBytes;
    // Opaque sources are copied with SRC and alpha ones blended with OVER; RuleDraw switches to
    // OVER for its mask.
    pixman_op_t op = in.alpha ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    // The whole frame by default; the rotated and quad cases narrow it to the box our draw walks.
    Box box{0, 0, kW, kH};
    switch (which) {
    case Primitive::OpaqueCopy: break;
    case Primitive::AlphaDrawAtLevel: {
        // Level 200 scaled to 16 bits by 257, giving 51400 (255 would give 65535): a solid mask
        // that weights every source pixel by 200/255.
        pixman_color_t level = {0, 0, 0, static_cast<std::uint16_t>(200 * 257)};
        mask = pixman_image_create_solid_fill(&level);
        break;
    }
    case Primitive::StretchedBilinear: {
        // Destination pixel centres to source: (x + 1/2) / 2 - 1/2, as ours.
        pixman_f_transform_t f;
        // Pixman samples at pixel centres, so destination x 3 maps to 3.5 / 2 = 1.75, a quarter of
        // the way from source pixel 1's centre to pixel 2's.
        pixman_f_transform_init_scale(&f, 0.5, 0.5);
        Bilinear(s, f);
        break;
    }
    case Primitive::RotatedBilinear: {
        box = RotatedBox(kW / 2, kH / 2, kW, kH, 0.8, 0.5);
        pixman_f_transform_t f;
        // Move the frame centre to the origin, turn back by 0.5, divide by the 0.8 scale, then
        // move back: this maps destination points to source points, the inverse of our draw.
        pixman_f_transform_init_translate(&f, -kW / 2.0, -kH / 2.0);
        pixman_f_transform_rotate(&f, nullptr, std::cos(-0.5), std::sin(-0.5));
        pixman_f_transform_scale(&f, nullptr, 1 / 0.8, 1 / 0.8);
        pixman_f_transform_translate(&f, nullptr, kW / 2.0, kH / 2.0);
        Bilinear(s, f);
        pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);  // outside the picture nothing is drawn
        break;
    }
    case Primitive::QuadBilinear: {
        // Source to destination: the picture's corners onto the quad's.
        pixman_f_transform_t forward{}, back;
        // Column 0 is the step along the top edge per source pixel, e.g. 900 / 1280 in x and 60 /
        // 1280 in y; column 1 the step down the left edge, -100 / 720 and 490 / 720; column 2 the
        // first corner.
        forward.m[0][0] = (kQuad[2] - kQuad[0]) / static_cast<double>(kW);
        forward.m[0][1] = (kQuad[6] - kQuad[0]) / static_cast<double>(kH);
        forward.m[0][2] = kQuad[0];
        forward.m[1][0] = (kQuad[3] - kQuad[1]) / static_cast<double>(kW);
        forward.m[1][1] = (kQuad[7] - kQuad[1]) / static_cast<double>(kH);
        forward.m[1][2] = kQuad[1];
        forward.m[2][2] = 1;
        // Pixman wants the destination-to-source map, so the forward map is inverted.
        pixman_f_transform_invert(&back, &forward);
        Bilinear(s, back);
        pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);
        // Bounding box of the four corners, widened by one pixel before and two after: x 99 to
        // 1102 and y 99 to 652, so 1003 by 553 pixels.
        box = {std::min({kQuad[0], kQuad[6]}) - 1, std::min({kQuad[1], kQuad[3]}) - 1, std::max({kQuad[2], kQuad[4]}) + 2,
               std::max({kQuad[5], kQuad[7]}) + 2};
        break;
    }
    case Primitive::RuleDraw: {
        // The exact alpha our rule draw computes per pixel, as an a8 mask.
        const std::vector<std::uint8_t> levels = RuleLevels();
        maskBytes.resize(levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i) maskBytes[i] = RuleAlpha(levels[i]);
        // A stride of kW bytes gives one alpha byte per pixel, and 1280 is a multiple of 4, as
        // pixman requires of a row stride.
        mask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<std::uint32_t*>(maskBytes.data()), kW);
        // The mask carries the rule's alpha, so the opaque source is blended with OVER instead of
        // copied.
        op = PIXMAN_OP_OVER;
        break;
    }
    }
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    // Source, mask and destination share one coordinate space, so all three origins are the box
    // corner.
    for (auto _ : state)
        pixman_image_composite32(op, s, mask, d, box.x0, box.y0, box.x0, box.y0, box.x0, box.y0, bw, bh);
    Pixels(state, kW, kH);
    // mask stays null in cases without one and is skipped.
    for (pixman_image_t* i : {d, s, mask})
        if (i) pixman_image_unref(i);
}

// Registers BM_Ours/<name> and BM_Pixman/<name>; RatioReporter pairs results by these prefixes.
#define PRIMITIVE(name)                                              \
    BENCHMARK_CAPTURE(BM_Ours, name, Primitive::name);               \
    BENCHMARK_CAPTURE(BM_Pixman, name, Primitive::name);
PRIMITIVE(OpaqueCopy)
PRIMITIVE(AlphaDrawAtLevel)
PRIMITIVE(StretchedBilinear)
PRIMITIVE(RotatedBilinear)
PRIMITIVE(QuadBilinear)
PRIMITIVE(RuleDraw)
#undef PRIMITIVE

// Prints the usual table, then our time over pixman's for each primitive
// (the medians when run with --benchmark_repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the medians; else the single runs.
            const std::string name = run.run_name.str();
            if (run.error_occurred) continue;
            // Aggregates other than the median are dropped; a later run under the same name
            // overwrites the earlier one in the maps.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double t = run.GetAdjustedCPUTime();
            // Strips the 8-character BM_Ours/ or 10-character BM_Pixman/ prefix, so both maps are
            // keyed by the bare primitive name, e.g. OpaqueCopy.
            if (name.rfind("BM_Ours/", 0) == 0) ours_[name.substr(8)] = t;
            if (name.rfind("BM_Pixman/", 0) == 0) pixman_[name.substr(10)] = t;
        }
        // The usual console lines still come out for every run.
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // There is nothing to tabulate when no BM_Ours run was recorded, e.g. under a filter that
        // excludes them.
        if (ours_.empty()) return;
        std::printf("\n%-20s %12s\n", "primitive", "ours/pixman");
        // Primitives without a pixman time, or with a zero one, are left out, so the division
        // never sees zero.
        for (const auto& [name, t] : ours_)
            if (auto p = pixman_.find(name); p != pixman_.end() && p->second > 0)
                std::printf("%-20s %12.2f\n", name.c_str(), t / p->second);
    }

private:
    // CPU time per iteration, keyed by primitive name.
    std::map<std::string, double> ours_, pixman_;
};

#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
#ifdef HAVE_PIXMAN
    // With pixman, results go through RatioReporter, so the ratio table follows the usual output.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#else
    benchmark::RunSpecifiedBenchmarks();
#endif
    benchmark::Shutdown();
    return 0;
}
