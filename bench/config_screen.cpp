// The settings screen on the demo game (1024 x 768), headless, at stop 2 of
// the story:
//   - opening the screen: its sheets read from the picture archives, the
//     graphs made, the words backed up (goal: under 50 ms);
//   - a font applied in the font chooser: the glyph atlas rebuilt with the
//     other face, the hiragana glyphs, the message laid out again and one
//     frame composed with it (goal: under 300 ms on 8 cores). The two
//     first Japanese faces of the machine take turns.
//
// Needs the demo game folder the build makes (BUILD/demo-game):
//   build/release/bench/bench_config_screen
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_demo.h"
#include "bench_folder.h"
#include "core/engine_runtime.h"
#include "screens/config_screen.h"
#include "screens/font_chooser.h"

using namespace tsuzuri;
using namespace bench_demo;
namespace fs = std::filesystem;

namespace {

// The demo started in a copy of its folder and played to stop 2.
bool SetUp() {
    static BenchDataFolder folder;
    static int started = -1;
    if (started != -1) return started == 1;
    started = 0;
    std::error_code ec;
    fs::copy(std::string(TSUZURI_BINARY_DIR) + "/demo-game", folder.path(), fs::copy_options::recursive, ec);
    if (ec || !StartEngine(folder.path(), true)) return false;
    RunSteps(demo_checkpoints::StoryTo(2));
    started = 1;
    return true;
}

void BM_OpenConfigScreen(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("the demo game did not start");
        return;
    }
    for (auto _ : state) {
        OpenConfigScreen(1);
        benchmark::DoNotOptimize(GetConfigScreen().base.graph);
        state.PauseTiming();
        CloseConfigScreen(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenConfigScreen)->Unit(benchmark::kMillisecond);

void BM_ApplyFontInChooser(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("the demo game did not start");
        return;
    }
    if (GetEngineRuntime().fontNames.size() < 2) {
        state.SkipWithError("two Japanese faces are needed");
        return;
    }
    OpenConfigScreen(1);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenFontChooser();
        GetFontChooser().selected = next + 1;
        GetFontChooser().hover = kFontChooserHoverApply;
        next = 1 - next;
        state.ResumeTiming();
        HandleFontChooserClick(1);
        RunFrames(1);
    }
    CloseConfigScreen(1);
}
BENCHMARK(BM_ApplyFontInChooser)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
