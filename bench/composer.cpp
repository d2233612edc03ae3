// The screen composer at 1280 x 720, headless: a typical scene (a background
// picture and three standing characters with soft edges; the message window
// and the quick buttons are not drawn yet), the same scene under a rule
// transition, and a frame in which nothing changed (composed and presented).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/sprite_layout.h"
#include "kit/back_buffer.h"
#include "kit/headless.h"
#include "kit/present.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "presentation/background_layer.h"
#include "presentation/composer.h"
#include "presentation/image_cache.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"

#include "bench_font.h"

using namespace tsuzuri;

namespace {

constexpr int kW = 1280, kH = 720;

// "BG" fills the game; every other name is a 400 x 600 character with soft
// edges and holes, as standing pictures have.
int Decode(std::string_view name) {
    const bool background = name == "BG";
    const int w = background ? kW : 400, h = background ? kH : 600;
    std::mt19937 rng(static_cast<std::uint32_t>(name.size() * 7 + name[0]));
    const int image = kit::CreateArgbSoftImage(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 255;
            if (!background) {
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                a = edge < 16 ? static_cast<std::uint32_t>(edge * 16) : 255;
                if ((x / 64 + y / 64) % 5 == 0) a = 0;
            }
            row[x] = (a << 24) | (rng() & 0x00FFFFFFu);
        }
    }
    return image;
}

void SetUpScene() {
    static bool done = false;
    if (done) return;
    done = true;
    StartHeadlessBench(kW, kH);
    EngineRuntime& rt = GetEngineRuntime();
    rt.gameWidth = kW;
    rt.gameHeight = kH;
    GetGameConfig().cells[kCellSpriteAnchorMode] = 1;
    ResetSpritePositions();
    SetImageCacheDecoder(Decode);
    GetModeWords().sceneMode = kSceneScript;
    SetBackground("BG", -1);
    PlaceCharSprite(0, "A", 300, 120);
    PlaceCharSprite(1, "B", 640, 120);
    PlaceCharSprite(2, "C", 980, 120);
}

void BM_ComposeScene(benchmark::State& state) {
    SetUpScene();
    for (int slot = 0; slot < 3; ++slot) {
        if (GetSpriteSlots()[static_cast<std::size_t>(slot)].partCount == 0) state.SkipWithError("a sprite is missing");
    }
    if (GetBackgroundLayer().graph == -1) state.SkipWithError("the background is missing");
    for (auto _ : state) {
        kit::NoteBackBufferChanged();  // as if something had moved
        ComposeFrame();
    }
}
BENCHMARK(BM_ComposeScene)->Unit(benchmark::kMicrosecond);

void BM_ComposeSceneDuringRuleTransition(benchmark::State& state) {
    SetUpScene();
    ComposeFrame();
    for (auto _ : state) {
        if (GetScreenTransition().number == 0) {
            state.PauseTiming();
            SetEngineStateWord(engine_state::kTransitionSpeed, 4);  // 256 frames
            StartTransition(15);
            state.ResumeTiming();
        }
        ComposeFrame();
    }
    CutTransitionShort();
}
BENCHMARK(BM_ComposeSceneDuringRuleTransition)->Unit(benchmark::kMicrosecond);

void BM_UnchangedFrameComposedAndPresented(benchmark::State& state) {
    SetUpScene();
    ComposeFrame();
    kit::PresentBackBuffer();
    for (auto _ : state) {
        ComposeFrame();
        kit::PresentBackBuffer();
    }
    state.counters["uploads"] = static_cast<double>(kit::GetHeadlessWindowState().uploads);
}
BENCHMARK(BM_UnchangedFrameComposedAndPresented)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
