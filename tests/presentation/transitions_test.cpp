// Screen transitions drawn onto the headless back buffer: how many composed
// frames each effect lasts, and the old screen's pixels over the new scene
// (a fade at a level, blind widths, the iris, a rule draw through a mask).
// The game area sits at the letterbox offset (8, 6) of an 80 x 60 buffer.
#include "presentation/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/crt_random.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/soft_image.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

constexpr int kBufferW = 80, kBufferH = 60;
constexpr int kLx = 8, kLy = 6;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kOld = 0xFF2050C0u;
constexpr std::uint32_t kNew = 0xFFE0A010u;

class Transitions : public testing_support::HeadlessKitTest<kBufferW, kBufferH> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetScriptVariables() = ScriptVariables{};
        GetModeWords() = ModeWords{};
        GetSkipState() = SkipState{};
        GetSceneNames() = SceneNames{};
        SetGame(64, 48);
    }
    void TearDown() override {
        CutTransitionShort();
        GetEngineRuntime() = EngineRuntime{};
        GetModeWords() = ModeWords{};
        HeadlessKitTest::TearDown();
    }
    static void SetGame(int w, int h) {
        EngineRuntime& rt = GetEngineRuntime();
        rt = EngineRuntime{};
        rt.gameWidth = w;
        rt.gameHeight = h;
        rt.letterboxX = kLx;
        rt.letterboxY = kLy;
    }
    // The game area in one colour, black around it.
    static void Scene(std::uint32_t colour) {
        const EngineRuntime& rt = GetEngineRuntime();
        kit::ClearDrawTarget();
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::DrawRectBox(kLx, kLy, kLx + rt.gameWidth, kLy + rt.gameHeight, colour, 1);
    }
    // Starts n over the old scene and draws the new one under its first
    // `frames` steps.
    static void Run(int n, int frames) {
        Scene(kOld);
        StartTransition(n);
        for (int i = 0; i < frames; ++i) {
            Scene(kNew);
            StepTransition();
        }
    }
    // Steps until the transition ends; the composed frames it lasted.
    static int FramesToEnd(int catchUpSteps = 0) {
        int frames = 0;
        while (GetScreenTransition().number != 0 && frames < 100000) {
            GetEngineRuntime().catchUpSteps = catchUpSteps;
            StepTransition();
            ++frames;
        }
        return frames;
    }
};

std::uint32_t Pixel(int x, int y) {
    const kit::BackBufferView b = kit::GetBackBuffer();
    return b.pixels[y * b.pitch + x];
}

// The expected frame: each game pixel chosen by `at`, black around.
template <typename At>
std::vector<std::uint32_t> Expected(At at) {
    const EngineRuntime& rt = GetEngineRuntime();
    std::vector<std::uint32_t> pixels(kBufferW * kBufferH, kBlack);
    for (int y = 0; y < rt.gameHeight; ++y)
        for (int x = 0; x < rt.gameWidth; ++x) pixels[(kLy + y) * kBufferW + kLx + x] = at(x, y);
    return pixels;
}

TEST_F(Transitions, FramesPerEffect) {
    struct Case {
        const char* what;
        int number;
        int speed;
        int width, height;
        int catchUp;
        int frames;
    };
    const Case cases[] = {
        {"fade 1 at 60 fps", 1, 0, 64, 48, 0, 8},
        {"fade 1 with a catch-up step every frame", 1, 0, 64, 48, 1, 4},
        {"fade 2", 2, 0, 64, 48, 0, 16},
        {"fade 3", 3, 0, 64, 48, 0, 64},
        {"soft wipe 5", 5, 0, 64, 48, 0, 16},
        {"hard wipe 9", 9, 0, 64, 48, 0, 32},
        {"wipe 10 uses the catch-up steps twice", 10, 0, 64, 48, 1, 22},
        {"crossfade 128 lasts 100 ms", 128, 0, 64, 48, 0, 6},
        {"crossfade 200 lasts 7300 ms", 200, 0, 64, 48, 0, 430},
        {"blinds 11 on an 800-wide game", 11, 0, 800, 600, 0, 58},
        {"blinds 13 at speed 1", 13, 1, 800, 600, 0, 20},
        {"row blinds 12 run down the height", 12, 0, 800, 600, 0, 50},
        {"mask 15 at speed 0", 15, 0, 64, 48, 0, 32},
        {"mask 24 at speed 4", 24, 4, 64, 48, 0, 256},
        {"iris 17 on 800 x 600", 17, 0, 800, 600, 0, 25},
        {"iris 18 at speed 2", 18, 2, 800, 600, 0, 49},
        {"a speed outside 0-4 runs as 0", 11, 9, 800, 600, 0, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGame(c.width, c.height);
        SetEngineStateWord(es::kTransitionSpeed, c.speed);
        Scene(kOld);
        StartTransition(c.number);
        EXPECT_EQ(GetModeWords().effectBusy, kEffectTransition);
        EXPECT_EQ(FramesToEnd(c.catchUp), c.frames);
        EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
        EXPECT_EQ(GetEngineStateWord(es::kTransitionSpeed), 0);
        EXPECT_EQ(GetScreenTransition().previousScreen, -1);
        EXPECT_EQ(GetTransitionMask().softImage, -1);
    }
}

TEST_F(Transitions, MaskFadeCountsSeventeenMsAFrame) {
    Scene(kOld);
    StartMaskFade(170, "NOMASK");
    EXPECT_EQ(GetSceneNames().mask, "NOMASK");
    EXPECT_EQ(FramesToEnd(5), 10);  // catch-up steps do not count
}

TEST_F(Transitions, EffectsWithoutTimeOrDrawingFinishAtOnce) {
    for (int n : {25, 100, 126, 127}) {
        SCOPED_TRACE(n);
        GetModeWords().yieldRequest = 0;
        StartTransition(n);
        EXPECT_EQ(GetScreenTransition().number, 0);
        EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
        EXPECT_EQ(GetModeWords().yieldRequest, 1);
    }
    StartMaskFade(0, "NOMASK");
    EXPECT_EQ(GetScreenTransition().number, 0);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
}

TEST_F(Transitions, StartRules) {
    StartTransition(0);
    EXPECT_EQ(GetModeWords().runOnCount, 1);
    StartTransition(4);
    EXPECT_EQ(GetModeWords().yieldRequest, 1);
    // Skipping changes the picture without capturing the screen.
    GetSkipState().skipMode = 1;
    StartTransition(2);
    EXPECT_EQ(GetScreenTransition().number, 0);
    // ... unless the script says its waits may not be skipped; then a click
    // may not end it either.
    SetEngineStateWord(es::kWaitsNotSkippable, 1);
    SetEngineStateWord(es::kTransitionClickSkipped, 1);
    StartTransition(2);
    EXPECT_EQ(GetScreenTransition().number, 2);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectBlocking);
    EXPECT_EQ(GetEngineStateWord(es::kTransitionClickSkipped), 0);
    // Any other non-zero value of the word holds the same way (not as a
    // busy word of 0, which would let the script run under the transition).
    SetEngineStateWord(es::kWaitsNotSkippable, 2);
    StartTransition(2);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectBlocking);
}

TEST_F(Transitions, FadeDrawsTheOldScreenAtItsLevel) {
    // Level 255 - 3 x 32 = 159: each channel (old x 159 + new x 96) / 255,
    // rounded: red (0x20, 0xE0) 0x68, green (0x50, 0xA0) 0x6E, blue (0xC0,
    // 0x10) 0x7E.
    Run(1, 3);
    EXPECT_TRUE(testing_support::BackBufferEquals("fade", Expected([](int, int) { return 0xFF686E7Eu; })));
    // A crossfade of 1000 ms after two frames: 966 ms left of 1000, level
    // 246 (of 255).
    Run(137, 2);
    EXPECT_TRUE(testing_support::BackBufferEquals("crossfade", Expected([](int, int) { return 0xFF2753BAu; })));
}

TEST_F(Transitions, BlindWidths) {
    // After 5 frames the first column keeps 27 pixels of the old screen, the
    // second 28; rows of 24 from the bottom likewise.
    Run(11, 5);
    EXPECT_TRUE(testing_support::BackBufferEquals(
        "columns", Expected([](int x, int) { return (x < 27 || (x >= 32 && x < 60)) ? kOld : kNew; })));
    Run(14, 5);
    EXPECT_TRUE(testing_support::BackBufferEquals("rows from the bottom", Expected([](int, int y) {
        // strip 0 is the bottom 24 rows (24..47), strip 1 rows 0..23
        return (y >= 48 - 19 || (y >= 24 - 20 && y < 24)) ? kOld : kNew;
    })));
}

TEST_F(Transitions, IrisInsideAndOutside) {
    // Speed 0, one frame: f = 20 on a 64 x 48 game, centre (32, 24).
    Run(17, 1);  // opening: the old screen outside a circle of radius 20
    EXPECT_EQ(Pixel(kLx + 32, kLy + 24), kNew);
    EXPECT_EQ(Pixel(kLx + 0, kLy + 0), kOld);
    EXPECT_EQ(Pixel(kLx + 32, kLy + 2), kOld);   // the band above the circle
    EXPECT_EQ(Pixel(kLx + 32, kLy + 46), kOld);  // and below it
    EXPECT_EQ(Pixel(kLx + 50, kLy + 24), kNew);  // inside on the middle row
    EXPECT_EQ(Pixel(kLx + 60, kLy + 24), kOld);  // outside on it
    Run(18, 1);  // closing: the old screen inside a circle of radius 38 - 20
    EXPECT_EQ(Pixel(kLx + 32, kLy + 24), kOld);
    EXPECT_EQ(Pixel(kLx + 0, kLy + 0), kNew);
    EXPECT_EQ(Pixel(kLx + 49, kLy + 24), kOld);
    EXPECT_EQ(Pixel(kLx + 51, kLy + 24), kNew);
}

TEST_F(Transitions, RuleDrawThroughATwoLevelMask) {
    // Transition 20 builds 4 x 4 blocks of random levels: an 8 x 4 game has
    // two of them.
    SetGame(8, 4);
    SetEngineStateWord(es::kTransitionSpeed, 0);
    SetCrtRandomState(12345);
    const int left = CrtRandom() & 0xFF;
    const int right = CrtRandom() & 0xFF;
    ASSERT_EQ(left, 197);
    ASSERT_EQ(right, 164);
    SetCrtRandomState(12345);
    // Level 255 - 12 x 8 = 159, border 96, range 64: the threshold is
    // 96 x 319 / 255 - 64 = 56, and both blocks (197 and 164, more than 64
    // above it) keep the old screen whole.
    Run(20, 12);
    EXPECT_TRUE(testing_support::BackBufferEquals("rule", Expected([](int, int) { return kOld; })));
}

TEST_F(Transitions, ClickCutAndLostGraphs) {
    Run(2, 1);
    CutTransitionShort();
    EXPECT_EQ(GetScreenTransition().number, 0);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
    // Transitions 1 and 3 end at the next frame once a graphics restore
    // dropped the old screen.
    Run(3, 1);
    ForgetTransitionGraphs();
    StepTransition();
    EXPECT_EQ(GetScreenTransition().number, 0);
}

TEST_F(Transitions, PatternNineOnANarrowGameStillFills) {
    SetGame(100, 4);  // narrower than 255: strips one pixel wide
    MakeTransitionMask(9);
    ASSERT_NE(GetTransitionMask().softImage, -1);
    EXPECT_NE(GetTransitionMask().ruleGraph, -1);
    const std::uint8_t* row = kit::GetSoftImageRow8(GetTransitionMask().softImage, 3);
    // Strip x of 100 at level x x 255 / 100, rounded down.
    EXPECT_EQ(row[99], 252);
    EXPECT_EQ(row[50], 127);
}

}  // namespace
