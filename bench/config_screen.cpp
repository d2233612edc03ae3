// The settings screen on the demo game (800 x 600), headless, at stop 2 of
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

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "data/configuration.h"
#include "engine/capability_registration.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "screens/config_screen.h"
#include "screens/font_chooser.h"
#include "support/demo_checkpoints.h"

using namespace tsuzuri;
namespace fs = std::filesystem;

namespace {

void RunFrames(int count) {
    const FrameLoopServices services = DefaultFrameLoopServices();
    for (int i = 0; i < count && GetEngineRuntime().quitRequested == 0; ++i) RunFrameLoopPass(services);
}

void ClickAt(int x, int y) {
    int wx = 0, wy = 0;
    kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
    kit::HeadlessPushMouseMove(wx, wy);
    kit::HeadlessPushMouseButton(wx, wy, 1, true);
    for (int i = 0; i < demo_checkpoints::kClickHoldFrames; ++i) kit::HeadlessPushFrameBreak();
    kit::HeadlessPushMouseButton(wx, wy, 1, false);
    kit::HeadlessPushFrameBreak();
    RunFrames(demo_checkpoints::kClickHoldFrames + 1);
}

// The demo started in a copy of its folder and played to stop 2.
bool SetUp() {
    static BenchDataFolder folder;
    static int started = -1;
    if (started != -1) return started == 1;
    started = 0;
    std::error_code ec;
    fs::copy(std::string(TSUZURI_BINARY_DIR) + "/demo-game", folder.path(), fs::copy_options::recursive, ec);
    if (ec) return false;
    ::setenv("TSUZURI_HEADLESS", "1", 1);
    kit::HeadlessReset();
    SetScriptMessagesQuiet(true);
    RegisterCapabilityEntries();
    folder.Enter();
    if (LoadConfiguration()) return false;
    const ConfigurationState& state = GetConfigurationState();
    kit::SetFolderArchiveExtension("TRN");
    kit::SetDisplayResolution(state.graphicsWidth, state.graphicsHeight, 32, 60);
    kit::SelectDrawTarget(kit::BackBufferTarget);
    kit::ChangeWindowMode(1);
    if (InitializeEngine() != 0) return false;
    RunFrames(30);
    ClickAt(400, 300);
    RunFrames(60);
    for (int s = 0; s < 2; ++s) {
        ClickAt(s == 0 ? 400 : demo_checkpoints::kNextClickX, s == 0 ? 300 : demo_checkpoints::kNextClickY);
        RunFrames(demo_checkpoints::kStopSettleFrames[static_cast<std::size_t>(s + 1)]);
    }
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
