// Pixel tests of the draws: each formula pinned by literal values, the
// sampling draws against plain draws and index loops, and clipping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"
#include "support/frame_compare.h"

namespace {

using testing_support::BackBufferEquals;
// Gives exact quarter and half turns for the rotation cases.
constexpr double kPi = 3.14159265358979323846;

class DrawTest : public ::testing::Test {
protected:
    // Every test starts on a 16×12 buffer with alpha blending at 255, full brightness and bilinear
    // sampling, since a test's changes to this state remain for the next one.
    void SetUp() override {
        kit::SetBackBufferSize(16, 12);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::SetDrawBrightness(255, 255, 255);
        kit::SetDrawSamplingMode(kit::SamplingBilinear);
    }
    // Only handles are freed here; the draw state is reset by SetUp.
    void TearDown() override {
        kit::DeleteAllGraphHandles();
        kit::DeleteAllSoftImages();
    }
};

// Fills a soft image in row order through the callback, converts it to a graph and releases the
// image, which is no longer needed.
int MakeGraph(int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
    const int image = kit::CreateArgbSoftImage(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    }
    const int graph = kit::ConvertSoftImageToGraph(image);
    kit::DeleteSoftImageHandle(image);
    return graph;
}

// Distinct pixels, so a misplaced one shows.
std::uint32_t Distinct(int x, int y) {
    // Red rises with x, green with y and blue mixes both, with alpha 255: Distinct(0, 0) is
    // 0xFF070300.
    return 0xFF000000u | static_cast<std::uint32_t>(x * 40 + 7) << 16 | static_cast<std::uint32_t>(y * 50 + 3) << 8 |
           static_cast<std::uint32_t>((x * 13 + y * 29) & 0xFF);
}

// Copies only the width of each row, skipping any pitch padding, so the result is width × height
// words in row order, the layout the expected vectors here use.
std::vector<std::uint32_t> Snapshot() {
    const kit::BackBufferView b = kit::GetBackBuffer();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.height; ++y) out.insert(out.end(), b.pixels + y * b.pitch, b.pixels + y * b.pitch + b.width);
    return out;
}

// Writes every visible pixel straight through the view, without a draw call.
void FillBack(std::uint32_t colour) {
    const kit::BackBufferView b = kit::GetBackBuffer();
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.pixels[y * b.pitch + x] = colour;
}

// Reads with no bounds check, so callers pass coordinates inside the buffer.
std::uint32_t BackPixel(int x, int y) {
    const kit::BackBufferView b = kit::GetBackBuffer();
    return b.pixels[y * b.pitch + x];
}

// One pixel blend: the source, the back colour, the level, whether the draw uses the source alpha,
// and the pixel expected.
struct BlendCase {
    std::uint32_t src, dst;
    int level;
    bool transparent;
    std::uint32_t expected;
};

TEST_F(DrawTest, LevelAndTransparencyFollowTheFormula) {
    // Worked opaque case at level 128: red 200 over 100 gives about 100 + 100 × 128 / 255 ≈ 150 =
    // 0x96. Transparent case: alpha 0x80 over white at level 255 leaves 255 − 128 = 127 = 0x7F in
    // each channel the source lacks, and at level 128 the alpha falls to about 64, leaving 191 =
    // 0xBF.
    const BlendCase cases[] = {
        // Opaque draws at level L.
        {0xFFC86432, 0xFF64C8FA, 0, false, 0xFF64C8FA},
        {0xFFC86432, 0xFF64C8FA, 1, false, 0xFF64C8F9},
        {0xFFC86432, 0xFF64C8FA, 64, false, 0xFF7DAFC8},
        {0xFFC86432, 0xFF64C8FA, 128, false, 0xFF969696},
        {0xFFC86432, 0xFF64C8FA, 200, false, 0xFFB27A5D},
        {0xFFC86432, 0xFF64C8FA, 254, false, 0xFFC86433},
        {0xFFC86432, 0xFF64C8FA, 255, false, 0xFFC86432},
        // An opaque draw ignores the source alpha; the back buffer keeps alpha 255.
        {0x80FF0000, 0xFFFFFFFF, 255, false, 0xFFFF0000},
        // Transparent draws: the source alpha times the level.
        {0x80FF0000, 0xFFFFFFFF, 255, true, 0xFFFF7F7F},
        {0x80FF0000, 0xFFFFFFFF, 128, true, 0xFFFFBFBF},
        {0x00123456, 0xFF654321, 255, true, 0xFF654321},
        {0x01FFFFFF, 0xFF000000, 255, true, 0xFF010101},
        {0xFE102030, 0xFFF0E0D0, 77, true, 0xFFACA6A0},
    };
    // Without alpha blending a draw is opaque whatever the level.
    {
        // The source alpha is only 0x10 and the level only 10, yet the pixel must be fully
        // replaced.
        const int graph = MakeGraph(2, 1, [](int, int) { return 0x10C86432u; });
        FillBack(0xFF64C8FA);
        kit::SetBlendModeAndLevel(kit::BlendModeNone, 10);
        kit::DrawGraphAt(0, 0, graph, 0);
        EXPECT_EQ(BackPixel(1, 0), 0xFFC86432u);
        // Mode 7 is no known blend mode and is refused with -1.
        EXPECT_EQ(kit::SetBlendModeAndLevel(7, 10), -1);
    }
    for (const BlendCase& c : cases) {
        // Five pixels wide, so both the four-pixel and the single-pixel paths run.
        const int graph = MakeGraph(5, 1, [&](int, int) { return c.src; });
        FillBack(c.dst);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, c.level);
        // The graph covers x from 2 to 6 on row 3; the untouched neighbours at x = 1 and x = 7
        // show the draw stops at its edges.
        ASSERT_EQ(kit::DrawGraphAt(2, 3, graph, c.transparent ? 1 : 0), 0);
        for (int x = 2; x < 7; ++x)
            EXPECT_EQ(BackPixel(x, 3), c.expected) << std::hex << "src " << c.src << " level " << std::dec << c.level
                                                   << " transparent " << c.transparent << " x " << x;
        EXPECT_EQ(BackPixel(1, 3), c.dst);
        EXPECT_EQ(BackPixel(7, 3), c.dst);
    }
}

TEST_F(DrawTest, BrightnessScalesTheSourceColour) {
    // Brightness per channel; 128 on red 200 gives about 200 × 128 / 255 ≈ 100 = 0x64.
    struct Case {
        int r, g, b;
        std::uint32_t opaque;       // 0xFFC86432 over 0xFF64C8FA at 255
        std::uint32_t transparent;  // 0x80FFFFFF over black at 200
    } cases[] = {
        {255, 255, 255, 0xFFC86432, 0xFF646464},
        {128, 255, 0, 0xFF646400, 0xFF326400},
        {0, 0, 0, 0xFF000000, 0xFF000000},
        {255, 128, 64, 0xFFC8320D, 0xFF643219},
        {1, 2, 3, 0xFF010101, 0xFF000101},
    };
    // Both graphs are 6×2, so pixel (5, 1) lies inside either draw.
    const int solid = MakeGraph(6, 2, [](int, int) { return 0xFFC86432u; });
    const int half = MakeGraph(6, 2, [](int, int) { return 0x80FFFFFFu; });
    for (const Case& c : cases) {
        kit::SetDrawBrightness(c.r, c.g, c.b);
        FillBack(0xFF64C8FA);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::DrawGraphAt(0, 0, solid, 0);
        EXPECT_EQ(BackPixel(5, 1), c.opaque) << c.r << "," << c.g << "," << c.b;
        FillBack(0xFF000000);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
        kit::DrawGraphAt(0, 0, half, 1);
        EXPECT_EQ(BackPixel(5, 1), c.transparent) << c.r << "," << c.g << "," << c.b;
    }
    // Out-of-range values clamp.
    kit::SetDrawBrightness(300, -5, 255);
    FillBack(0xFF000000);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::DrawGraphAt(0, 0, solid, 0);
    // 300 clamps to 255 and keeps red 0xC8, while -5 clamps to 0 and clears green.
    EXPECT_EQ(BackPixel(0, 0), 0xFFC80032u);
}

// The same-size stretch, the identity quad and the zero turn must all give
// the plain draw's pixels, at any level, brightness and sampling.
TEST_F(DrawTest, SameSizeSamplingDrawsEqualThePlainDraw) {
    // Random pixels, alpha included, so transparency and level both show.
    std::mt19937 rng(7);
    const int w = 7, h = 5;
    const int graph = MakeGraph(w, h, [&](int, int) { return static_cast<std::uint32_t>(rng()); });
    // The 7×5 picture covers x 3 to 9 and y 4 to 8, all inside the 16×12 buffer.
    const int x = 3, y = 4;
    for (int sampling : {kit::SamplingNearest, kit::SamplingBilinear}) {
        for (int transparent : {0, 1}) {
            kit::SetDrawSamplingMode(sampling);
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 128);
            kit::SetDrawBrightness(200, 100, 50);
            FillBack(0xFF336699);
            kit::DrawGraphAt(x, y, graph, transparent);
            const std::vector<std::uint32_t> plain = Snapshot();
            const std::string what = " sampling " + std::to_string(sampling) + " transparent " + std::to_string(transparent);

            FillBack(0xFF336699);
            kit::DrawGraphStretched(x, y, x + w, y + h, graph, transparent);
            EXPECT_TRUE(BackBufferEquals("stretch" + what, plain));

            // A drawn-twice diagonal would show at level 128.
            FillBack(0xFF336699);
            kit::DrawGraphOnQuad(x, y, x + w, y, x + w, y + h, x, y + h, graph, transparent);
            EXPECT_TRUE(BackBufferEquals("quad" + what, plain));

            FillBack(0xFF336699);
            // The centre x + w / 2, y + h / 2 is (6, 6), with the halves of the odd sizes
            // truncated.
            kit::DrawGraphRotatedScaled(x + w / 2, y + h / 2, 1.0, 0.0, graph, transparent);
            EXPECT_TRUE(BackBufferEquals("turn0" + what, plain));
        }
    }
}

TEST_F(DrawTest, QuarterAndHalfTurnsEqualThePictureTurnedByIndex) {
    struct Case {
        int w, h;
        double angle;
        int turns;  // clockwise quarter turns
    } cases[] = {
        {6, 4, kPi / 2, 1}, {5, 3, kPi / 2, 1}, {6, 4, -kPi / 2, 3}, {5, 3, kPi, 2}, {4, 6, 3 * kPi / 2, 3},
    };
    // Large enough that each turned picture lies fully inside.
    kit::SetBackBufferSize(24, 24);
    for (const Case& c : cases) {
        for (int sampling : {kit::SamplingNearest, kit::SamplingBilinear}) {
            kit::SetDrawSamplingMode(sampling);
            const int graph = MakeGraph(c.w, c.h, Distinct);
            const int x = 11, y = 12;
            FillBack(0xFF000000);
            ASSERT_EQ(kit::DrawGraphRotatedScaled(x, y, 1.0, c.angle, graph, 0), 0);
            // The turned picture, by a plain index loop, around the same centre.
            const bool sideways = c.turns % 2 == 1;
            // Width and height after the turn; an odd number of quarter turns swaps them.
            const int tw = sideways ? c.h : c.w, th = sideways ? c.w : c.h;
            // The picture sits around the same centre: for 5×3 turned once, tw = 3 and th = 5, so
            // left = 11 − 2 + 1 = 10 and top = 12 − 1 + (−2 / 2) = 10.
            const int left = x - c.w / 2 + (c.w - tw) / 2, top = y - c.h / 2 + (c.h - th) / 2;
            std::vector<std::uint32_t> expected(24 * 24, 0xFF000000u);
            for (int j = 0; j < th; ++j) {
                for (int i = 0; i < tw; ++i) {
                    int sx, sy;
                    // A clockwise quarter turn takes column i of row j from source (j, h − 1 − i),
                    // so the source's bottom-left pixel ends up at the top left.
                    if (c.turns == 1) { sx = j; sy = c.h - 1 - i; }
                    else if (c.turns == 2) { sx = c.w - 1 - i; sy = c.h - 1 - j; }
                    else { sx = c.w - 1 - j; sy = i; }
                    expected[(top + j) * 24 + left + i] = Distinct(sx, sy);
                }
            }
            EXPECT_TRUE(BackBufferEquals("turn_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_" +
                                             std::to_string(c.turns) + "_sampling" + std::to_string(sampling),
                                         expected));
        }
    }
}

TEST_F(DrawTest, BilinearAndNearestStretchPinTheirWeights) {
    // A 2×1 black and white picture stretched over four pixels.
    kit::SetBackBufferSize(4, 1);
    const int graph = MakeGraph(2, 1, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    const struct {
        int sampling;
        std::uint32_t levels[4];
    } cases[] = {
        {kit::SamplingBilinear, {0, 64, 191, 255}},
        {kit::SamplingNearest, {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        kit::SetDrawSamplingMode(c.sampling);
        kit::DrawGraphStretched(0, 0, 4, 1, graph, 0);
        // The bilinear levels match the four pixel centres mapped to source positions −0.25, 0.25,
        // 0.75 and 1.25, held at the ends: 255 × 0.25 ≈ 64 and 255 × 0.75 ≈ 191.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(BackPixel(x, 0), 0xFF000000u | c.levels[x] * 0x010101u) << x;
    }
}

// The border splits the mask levels and the range softens the split: at border 128 with range 1,
// levels below 128 stay dark and those from 128 up are fully drawn.
TEST_F(DrawTest, RuleDrawUncoversDarkLevelsFirst) {
    struct Case {
        int border, range;
        int alpha[10];
    } cases[] = {
        {0, 1, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {0, 64, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {128, 1, {0, 0, 0, 0, 0, 255, 255, 255, 255, 255}},
        {128, 64, {0, 0, 3, 15, 123, 127, 251, 255, 255, 255}},
        {255, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {255, 64, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {64, 64, {0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {200, 32, {0, 0, 0, 0, 0, 0, 0, 0, 55, 255}},
        {128, 0, {0, 0, 0, 0, 0, 255, 255, 255, 255, 255}},  // a range below 1 counts as 1
        // Ranges far beyond the grey levels soften the edge to about half at every level.
        {128, 100000000, {126, 126, 126, 126, 126, 127, 127, 127, 127, 127}},
        {128, INT_MAX, {126, 126, 126, 126, 126, 127, 127, 127, 127, 127}},
        {0, INT_MAX, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {255, INT_MAX, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Mask levels around the border of 128 and across its soft edge, plus the ends 0 and 255.
    const int levels[10] = {0, 96, 97, 100, 127, 128, 159, 160, 200, 255};
    kit::SetBackBufferSize(256, 2);
    // The mask's level runs along x: an 8-bit mask and the blue byte of a 32-bit one.
    const int mask8 = kit::CreatePaletteSoftImage(256, 2);
    const int mask32 = kit::CreateArgbSoftImage(256, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x) {
            kit::GetSoftImageRow8(mask8, y)[x] = static_cast<std::uint8_t>(x);
            // The other bytes of the 32-bit mask hold 0x123456, so only its blue byte can decide
            // the level.
            kit::GetSoftImageRow(mask32, y)[x] = 0x12345600u | static_cast<std::uint32_t>(x);
        }
    // Both rules must give the same alphas for every case.
    const int rules[2] = {kit::CreateRuleGraphFromSoftImage(mask8), kit::CreateRuleGraphFromSoftImage(mask32)};
    const int white = MakeGraph(256, 2, [](int, int) { return 0x00FFFFFFu; });  // its own alpha plays no part
    for (int rule : rules) {
        for (const Case& c : cases) {
            FillBack(0xFF000000);
            // Drawn at the level of 255 set in SetUp, so only the mask decides the alpha.
            ASSERT_EQ(kit::DrawGraphThroughRule(0, 0, white, rule, c.border, c.range), 0);
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(BackPixel(levels[i], 1), 0xFF000000u | static_cast<std::uint32_t>(c.alpha[i]) * 0x010101u)
                    << "border " << c.border << " range " << c.range << " level " << levels[i];
        }
    }
    // A mask of another size is stretched over the picture (nearest).
    const int halfMask = kit::CreatePaletteSoftImage(128, 1);
    // Columns 0 to 63 are 0 and 64 to 127 are 255; stretched over the 256-wide picture, columns 0
    // to 127 read 0 and 128 to 255 read 255.
    for (int x = 0; x < 128; ++x) kit::GetSoftImageRow8(halfMask, 0)[x] = static_cast<std::uint8_t>(x < 64 ? 0 : 255);
    const int halfRule = kit::CreateRuleGraphFromSoftImage(halfMask);
    FillBack(0xFF000000);
    kit::DrawGraphThroughRule(0, 0, white, halfRule, 128, 1);
    EXPECT_EQ(BackPixel(127, 1), 0xFF000000u);
    EXPECT_EQ(BackPixel(128, 1), 0xFFFFFFFFu);
    // The blend level joins the mask's alpha.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 128);
    FillBack(0xFF000000);
    kit::DrawGraphThroughRule(0, 0, white, rules[0], 128, 64);
    EXPECT_EQ(BackPixel(100, 0), 0xFF080808u);  // (15 x 128 + 127) / 255 = 8
    // A full mask alpha at level 128 gives 128 = 0x80.
    EXPECT_EQ(BackPixel(255, 0), 0xFF808080u);
}

// Every draw near every edge gives, inside the small target, exactly the
// pixels the same draw gives in the middle of a large one.
TEST_F(DrawTest, DrawsClipAtEveryEdge) {
    // The draws below cover from 5 to 9 pixels across, so each can cross an edge of the 10×8
    // target.
    const int graph = MakeGraph(5, 4, Distinct);
    using Draw = std::function<void(int, int)>;
    const struct {
        const char* name;
        Draw draw;
    } draws[] = {
        {"at", [&](int x, int y) { kit::DrawGraphAt(x, y, graph, 0); }},
        {"rect", [&](int x, int y) { kit::DrawGraphRect(x, y, 1, 1, 3, 3, graph, 0); }},
        {"rect_outside_graph", [&](int x, int y) { kit::DrawGraphRect(x, y, -1, -2, 9, 9, graph, 0); }},
        {"stretched", [&](int x, int y) { kit::DrawGraphStretched(x, y, x + 9, y + 7, graph, 0); }},
        {"turned", [&](int x, int y) { kit::DrawGraphRotatedScaled(x + 2, y + 2, 1.5, 0.7, graph, 0); }},
        {"quad", [&](int x, int y) { kit::DrawGraphOnQuad(x + 1, y, x + 8, y + 2, x + 6, y + 7, x, y + 5, graph, 0); }},
        {"box", [&](int x, int y) { kit::DrawRectBox(x, y, x + 6, y + 5, 0x00ABCDEF, 0); }},
        {"filled_box", [&](int x, int y) { kit::DrawRectBox(x, y, x + 6, y + 5, 0x00ABCDEF, 1); }},
    };
    // The small target is W × H; the margin of 16 puts the same draw in the middle of a large
    // target, where nothing clips.
    const int W = 10, H = 8, margin = 16;
    // Positions that cross each edge and corner, plus some that lie wholly outside.
    const int positions[][2] = {{-3, 2}, {7, 2}, {3, -2}, {3, 6}, {-4, -3}, {8, 6}, {-12, 0}, {12, 0}, {0, -9}, {0, 10}};
    for (const auto& d : draws) {
        for (const auto& p : positions) {
            kit::SetBackBufferSize(W + 2 * margin, H + 2 * margin);
            FillBack(0xFF101010);
            // Shifted by the margin, so the draw sits at the same place relative to the W × H
            // window.
            d.draw(p[0] + margin, p[1] + margin);
            std::vector<std::uint32_t> expected;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) expected.push_back(BackPixel(x + margin, y + margin));
            kit::SetBackBufferSize(W, H);
            FillBack(0xFF101010);
            d.draw(p[0], p[1]);
            EXPECT_TRUE(BackBufferEquals(std::string("clip_") + d.name + "_" + std::to_string(p[0]) + "_" +
                                             std::to_string(p[1]),
                                         expected));
        }
    }
}

TEST_F(DrawTest, RectBoxDrawsFilledAndOutlined) {
    // Each case is read back as a 7×5 picture of '#' for the box colour and '.' for the black
    // background.
    kit::SetBackBufferSize(7, 5);
    const struct {
        int x1, y1, x2, y2, filled;
        const char* picture;
    } cases[] = {
        {1, 1, 5, 4, 1, ".......\n.####..\n.####..\n.####..\n.......\n"},
        {1, 1, 5, 4, 0, ".......\n.####..\n.#..#..\n.####..\n.......\n"},
        {5, 4, 1, 1, 0, ".......\n.####..\n.#..#..\n.####..\n.......\n"},  // corners swapped
        {2, 0, 3, 5, 0, "..#....\n..#....\n..#....\n..#....\n..#....\n"},
        {3, 3, 3, 5, 1, ".......\n.......\n.......\n.......\n.......\n"},  // empty
    };
    for (const auto& c : cases) {
        FillBack(0xFF000000);
        // Only the colour's low 24 bits appear, since the pixels read 0xFF808080: from 1, 1 to 5,
        // 4 the box covers columns 1 to 4 and rows 1 to 3, while a zero width draws nothing.
        kit::DrawRectBox(c.x1, c.y1, c.x2, c.y2, 0x12808080, c.filled);
        std::string picture;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) picture += BackPixel(x, y) == 0xFF808080u ? '#' : '.';
            picture += '\n';
        }
        EXPECT_EQ(picture, c.picture) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawTest, ScreenCopiesReadTheBackBufferAndBlackOutside) {
    // Each pixel is set directly to Distinct, so every copied pixel shows where it came from.
    kit::SetBackBufferSize(6, 4);
    const kit::BackBufferView b = kit::GetBackBuffer();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) b.pixels[y * b.pitch + x] = Distinct(x, y);
    const int image = kit::CreateArgbSoftImage(4, 3);
    const int graph = kit::CreateEmptyGraph(4, 3, 1);
    // A 4×3 area starting at (−1, 2): screen column −1 and row 4 lie outside and must come back
    // opaque black.
    ASSERT_EQ(kit::CopyScreenAreaToSoftImage(-1, 2, 4, 3, image), 0);
    ASSERT_EQ(kit::CopyScreenAreaToGraph(-1, 2, 4, 3, graph), 0);
    const kit::GraphPixelsView g = kit::GetGraphPixels(graph);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sx = x - 1, sy = y + 2;
            const std::uint32_t want = (sx >= 0 && sy < 4) ? Distinct(sx, sy) : 0xFF000000u;
            EXPECT_EQ(kit::GetSoftImageRow(image, y)[x], want) << x << "," << y;
            EXPECT_EQ(g.pixels[y * g.pitch + x], want) << x << "," << y;
        }
    // The graph draws what was copied.
    FillBack(0xFF000000);
    kit::DrawGraphAt(2, 1, graph, 0);
    // The graph's pixel (1, 0) lands at (3, 1) and holds screen pixel (0, 2).
    EXPECT_EQ(BackPixel(3, 1), Distinct(0, 2));
}

TEST_F(DrawTest, BadAndStaleHandlesDrawNothing) {
    const int graph = MakeGraph(3, 3, Distinct);
    const int image = kit::CreateArgbSoftImage(3, 3);
    const int rule = kit::CreateRuleGraphFromSoftImage(image);
    // Deleted at once, so graph is a stale handle for every call below.
    ASSERT_EQ(kit::DeleteGraphHandle(graph), 0);
    FillBack(0xFF000000);
    const std::vector<std::uint32_t> before = Snapshot();
    // Every call must refuse with -1 and leave the buffer as it was.
    const std::function<int()> calls[] = {
        [&] { return kit::DrawGraphAt(0, 0, graph, 0); },
        [&] { return kit::DrawGraphRect(0, 0, 0, 0, 2, 2, graph, 0); },
        [&] { return kit::DrawGraphStretched(0, 0, 5, 5, graph, 0); },
        [&] { return kit::DrawGraphRotatedScaled(5, 5, 1.0, 1.0, graph, 0); },
        [&] { return kit::DrawGraphOnQuad(0, 0, 5, 0, 5, 5, 0, 5, graph, 0); },
        [&] { return kit::DrawGraphThroughRule(0, 0, graph, rule, 0, 1); },
        [&] { return kit::DrawGraphAt(0, 0, -1, 0); },
        [&] { return kit::DrawGraphAt(0, 0, rule, 0); },  // a rule graph is no picture
        [&] { return kit::DrawGraphThroughRule(0, 0, rule, rule, 0, 1); },
        [&] { return kit::CopyScreenAreaToGraph(0, 0, 2, 2, graph); },
        [&] { return kit::CopyScreenAreaToSoftImage(0, 0, 2, 2, 12345); },
        [&] { return kit::DeleteGraphHandle(graph); },
        [&] { return kit::SelectDrawTarget(graph); },
    };
    for (const auto& call : calls) EXPECT_EQ(call(), -1);
    EXPECT_TRUE(BackBufferEquals("stale", before));

    // Deleting everything makes every old handle stale; new handles are new.
    const int again = MakeGraph(3, 3, Distinct);
    // Invalidates again, one of which had already been deleted.
    kit::DeleteAllGraphHandles();
    EXPECT_EQ(kit::DrawGraphAt(0, 0, again, 0), -1);
    EXPECT_EQ(kit::GetGraphSize(again, nullptr, nullptr), -1);
    const int fresh = MakeGraph(3, 3, Distinct);
    // A new handle must differ from both deleted ones, so no old handle can name the new graph.
    EXPECT_NE(fresh, again);
    EXPECT_NE(fresh, graph);
}

// Draws with absurd arguments stay inside the target (the sanitizers watch).
TEST_F(DrawTest, AbsurdArgumentsNeverWriteOutside) {
    kit::SetBackBufferSize(32, 24);
    const int graph = MakeGraph(9, 7, Distinct);
    std::mt19937 rng(99);
    // Values at and near the int limits, where coordinate arithmetic could overflow.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -70000, -33, -1, 0, 1, 15, 31, 32, 33, 70000, INT_MAX - 1, INT_MAX};
    auto pick = [&] {
        return (rng() % 3 == 0) ? extremes[rng() % std::size(extremes)] : static_cast<int>(rng() % 80) - 24;
    };
    // Scales of zero, negative, tiny, huge, NaN and infinity.
    const double scales[] = {0.0, -1.0, 1e-12, 1e-5, 0.3, 1.0, 2.5, 1e4, 1e9, std::nan(""), HUGE_VAL};
    for (int i = 0; i < 3000; ++i) {
        kit::SetDrawSamplingMode(static_cast<int>(rng() % 2));
        // Levels from -20 to 279, beyond the 0 to 255 range.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, static_cast<int>(rng() % 300) - 20);
        switch (rng() % 7) {
        // Every draw must still report success.
        case 0: EXPECT_EQ(kit::DrawGraphAt(pick(), pick(), graph, 1), 0); break;
        case 1: EXPECT_EQ(kit::DrawGraphRect(pick(), pick(), pick(), pick(), pick(), pick(), graph, 1), 0); break;
        case 2: EXPECT_EQ(kit::DrawGraphStretched(pick(), pick(), pick(), pick(), graph, 1), 0); break;
        case 3:
            EXPECT_EQ(kit::DrawGraphRotatedScaled(pick(), pick(), scales[rng() % std::size(scales)],
                                                  static_cast<double>(pick()) / 7.0, graph, 1),
                      0);
            break;
        case 4:
            EXPECT_EQ(kit::DrawGraphOnQuad(pick(), pick(), pick(), pick(), pick(), pick(), pick(), pick(), graph, 1), 0);
            break;
        case 5: EXPECT_EQ(kit::DrawRectBox(pick(), pick(), pick(), pick(), 0xFFFFFF, static_cast<int>(rng() % 2)), 0); break;
        case 6: EXPECT_EQ(kit::CopyScreenAreaToGraph(pick(), pick(), pick(), pick(), graph), 0); break;
        }
    }
    // The back buffer's alpha stays 255 whatever was drawn.
    for (std::uint32_t p : Snapshot()) ASSERT_EQ(p >> 24, 0xFFu);
}

// A present skips painting when the change count stands still, so no draw
// may change a pixel without moving it.
TEST_F(DrawTest, EveryDrawThatChangesAPixelMovesTheChangeCount) {
    kit::SetBackBufferSize(24, 18);
    // The alpha varies per pixel, so transparent draws blend at many different levels.
    const int graph = MakeGraph(9, 7, [](int x, int y) {
        return (Distinct(x, y) & 0x00FFFFFFu) | static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 24;
    });
    const int mask = kit::CreatePaletteSoftImage(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) kit::GetSoftImageRow8(mask, y)[x] = static_cast<std::uint8_t>(x * 29 + y * 7);
    const int rule = kit::CreateRuleGraphFromSoftImage(mask);
    std::mt19937 rng(7);
    // Coordinates from -8 to 31, inside and past the 24×18 buffer.
    auto pick = [&] { return static_cast<int>(rng() % 40) - 8; };
    for (int i = 0; i < 2000; ++i) {
        kit::SetDrawSamplingMode(static_cast<int>(rng() % 2));
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, static_cast<int>(rng() % 256));
        kit::SetDrawBrightness(static_cast<int>(rng() % 256), 255, static_cast<int>(rng() % 256));
        const std::vector<std::uint32_t> before = Snapshot();
        const std::uint64_t changes = kit::GetBackBufferChangeCount();
        const int transparent = static_cast<int>(rng() % 2);
        const int kind = static_cast<int>(rng() % 8);
        switch (kind) {
        case 0: kit::DrawGraphAt(pick(), pick(), graph, transparent); break;
        case 1: kit::DrawGraphRect(pick(), pick(), pick(), pick(), pick(), pick(), graph, transparent); break;
        case 2: kit::DrawGraphStretched(pick(), pick(), pick(), pick(), graph, transparent); break;
        case 3: kit::DrawGraphRotatedScaled(pick(), pick(), 0.5 + (rng() % 4), pick() / 5.0, graph, transparent); break;
        case 4: kit::DrawGraphOnQuad(pick(), pick(), pick(), pick(), pick(), pick(), pick(), pick(), graph, transparent); break;
        case 5: kit::DrawGraphThroughRule(pick(), pick(), graph, rule, static_cast<int>(rng() % 256), pick()); break;
        case 6: kit::DrawRectBox(pick(), pick(), pick(), pick(), rng() & 0xFFFFFFu, static_cast<int>(rng() % 2)); break;
        // Clears only in one step in sixteen of this kind, so the buffer keeps content for later
        // draws to change.
        case 7: if (rng() % 16 == 0) kit::ClearDrawTarget(); break;
        }
        // The count only has to move when a pixel really changed; a draw that changes nothing may
        // leave it alone.
        if (Snapshot() != before) {
            ASSERT_GT(kit::GetBackBufferChangeCount(), changes) << "draw kind " << kind << ", step " << i;
        }
    }
}

TEST_F(DrawTest, ClearFillsOpaqueBlack) {
    // Neither black nor opaque, so the clear must rewrite every pixel, alpha included.
    FillBack(0x12345678);
    const std::uint64_t changes = kit::GetBackBufferChangeCount();
    EXPECT_EQ(kit::ClearDrawTarget(), 0);
    // A clear changes pixels, so it must move the count too.
    EXPECT_GT(kit::GetBackBufferChangeCount(), changes);
    EXPECT_TRUE(BackBufferEquals("clear", std::vector<std::uint32_t>(16 * 12, 0xFF000000u)));
}

}  // namespace
