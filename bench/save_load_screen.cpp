// The save and load screen of a 1280 x 720 game, headless, over a save
// folder holding all 200 saves (ten pages of 5 x 4 slots, 160 x 90
// thumbnails shown in the slots, captions in sized text): opening the
// screen on a page with every slot's thumbnail rendered (goal under
// 100 ms), and turning a page (goal under 30 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_font.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"

using namespace tsuzuri;

namespace {

constexpr int kW = 1280, kH = 720;

BenchDataFolder& Folder() {
    static BenchDataFolder folder;
    return folder;
}

void SetUpGame() {
    static bool done = false;
    if (done) return;
    done = true;
    StartHeadlessBench(kW, kH);
    UseStandInFontAtlas(24, 24);
    EngineRuntime& rt = GetEngineRuntime();
    rt.gameWidth = kW;
    rt.gameHeight = kH;
    GameConfig& config = GetGameConfig();
    const int cells[][2] = {
        {113, 240}, {114, 140}, {115, 20}, {116, 20}, {117, 250}, {118, 150}, {119, 8}, {120, 100},
        {121, 60},  {122, 30},  {123, 20}, {124, 640}, {125, 70}, {126, 0},   {129, 4}, {130, 4},
        {131, 1},   {164, 170}, {165, 8},  {166, 120}, {167, 8},  {168, 100}, {169, 100},
        {170, 16},  {171, 14},  {172, 14}, {176, 10},  {177, 20},
        {kCellSaveThumbWidth, 160}, {kCellSaveThumbHeight, 90}, {kCellSaveSlotColumns, 5},
        {kCellSaveSlotRows, 4}, {kCellSavePageCount, 10}};
    for (const auto& [cell, value] : cells) config.cells[cell] = value;
    SetSaveDirectory(ChooseSaveDirectory(Folder().path()));
    SetEngineStateWord(engine_state::kGameMode, 1);
    GetModeWords().sceneMode = kSceneScript;
    GetSceneTitle() = kit::Sj("書斎の午後と墨の庭");
    for (int n = 1; n <= kSaveSlotFileMax; ++n) WriteSaveFile(n);
}

void BM_OpenOnAPageOfTwentyThumbnails(benchmark::State& state) {
    SetUpGame();
    for (auto _ : state) {
        GetSaveLoadScreen().rememberedLoadPage = 3;
        OpenSaveLoadScreen(0, 1);
        state.PauseTiming();
        CloseSaveLoadScreen();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOnAPageOfTwentyThumbnails)->Unit(benchmark::kMillisecond);

void BM_TurnAPage(benchmark::State& state) {
    SetUpGame();
    OpenSaveLoadScreen(0, 1);
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % 10;
        RefreshSaveLoadPage(page);
    }
    CloseSaveLoadScreen();
}
BENCHMARK(BM_TurnAPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
