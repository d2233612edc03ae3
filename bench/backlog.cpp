// The text backlog with 300 read messages on a 1280 x 720 game: opening it
// (building every row and rendering the first page) and scrolling it one row
// (goal: under 5 ms each). The base is a dimmed full-screen fill.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "screens/backlog.h"
#include "screens/system_definitions.h"

#include "bench_font.h"

using namespace tsuzuri;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kCellW = 26, kCellH = 30;

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    StartHeadlessBench(kW, kH);
    UseStandInFontAtlas(kCellW, kCellH);

    GetEngineRuntime().gameWidth = kW;
    GetEngineRuntime().gameHeight = kH;
    GameConfig& config = GetGameConfig();
    config.cells[kCellGlyphPitch] = kCellW;
    config.cells[98] = 1200;  // scroll bar
    config.cells[99] = 40;
    config.cells[101] = 600;
    config.cells[106] = 1000;  // page 1000 x 640 at (100, 40): 15 rows of 40
    config.cells[107] = 640;
    config.cells[108] = 100;
    config.cells[109] = 40;
    config.cells[110] = 40;
    config.cells[111] = 40;
    config.cells[112] = 1;
    GetInterfacePictures().backlogPitchX = kCellW;
    GetSystemLayout().backlogDark = {0, 0, 0, 160};  // a dimmed base, as most games use

    // Two lines of 30 characters with a speaker and two voices each.
    const std::string line = kit::Sj("今日はとても良い天気ですね散歩に行きましょうか家で本を読みます");
    BacklogLists& lists = GetBacklogLists();
    for (int i = 0; i < 300; ++i) {
        lists.text.push_back(line + "\n" + line);
        lists.scene.push_back("ROOM");
        lists.sprites.push_back("");
        lists.voice.push_back(kit::Sj("話者") + ",V" + std::to_string(i) + ",W" + std::to_string(i));
    }
}

void BM_OpenTextBacklog(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        OpenTextBacklog();
        benchmark::DoNotOptimize(GetTextBacklog().backlogLines.size());
        state.PauseTiming();
        CloseTextBacklog();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTextBacklog)->Unit(benchmark::kMillisecond);

void BM_ScrollTextBacklogOneRow(benchmark::State& state) {
    SetUp();
    OpenTextBacklog();
    int delta = 1;
    for (auto _ : state) {
        // Back and forth around the middle, so every step moves the page.
        GetEngineRuntime().wheelDelta = delta;
        ScrollTextBacklogByWheel();
        if (GetTextBacklog().backlogPosition >= 40 || GetTextBacklog().backlogPosition <= 1) delta = -delta;
    }
    CloseTextBacklog();
}
BENCHMARK(BM_ScrollTextBacklogOneRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
