// Saving and loading a 1280 x 720 game, headless: a save with a 256 x 144
// thumbnail of the screen (goal under 20 ms), its load with the scene made
// again (goal under 50 ms), and the system data write at exit (goal under
// 5 ms). Files go to a temporary folder (TMPDIR), so the figures include
// waiting for its disk: every file written is flushed before it replaces
// the old one.
//
// A save writes the system data file first unless it already holds the same
// bytes: BM_WriteSave saves again with nothing else changed (one file
// written), BM_WriteSaveAfterNewText after a newly read line (two files).
// BM_WriteSystemDataAtExit writes it after a newly read line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_font.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "screens/save_files.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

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
    EngineRuntime& rt = GetEngineRuntime();
    rt.gameWidth = kW;
    rt.gameHeight = kH;
    GameConfig& config = GetGameConfig();
    config.cells[kCellSaveThumbWidth] = 256;
    config.cells[kCellSaveThumbHeight] = 144;
    config.cells[kCellSaveSlotColumns] = 5;
    config.cells[kCellSaveSlotRows] = 2;
    config.cells[kCellSavePageCount] = 10;
    SetSaveDirectory(ChooseSaveDirectory(Folder().path()));
    SetEngineStateWord(engine_state::kGameMode, 1);
    GetModeWords().sceneMode = kSceneScript;
    for (int i = 0; i < kBankVCount; ++i) GetScriptVariables().bankV[i] = static_cast<std::int16_t>(i);
    // The game runs the script "GAME"; a load brings it back into the main
    // slot (an empty script stands in for the compiled one).
    SetCompiledScriptLoader([](std::string_view name, int slot) {
        ScriptSlot& s = GetScriptSlot(slot);
        s = ScriptSlot{};
        s.scriptName = std::string(name);
        return 0;
    });
    GetScriptSlot(kMainSlot).scriptName = "GAME";
}

void BM_WriteSave(benchmark::State& state) {
    SetUpGame();
    for (auto _ : state) WriteSaveFile(1);
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMillisecond);

// A line read since the last write: a read flag the file lacks.
void ReadNewLine() {
    static int line = 0;
    auto& flags = GetScriptVariables().lineReadFlags;
    flags[static_cast<std::size_t>(line / 8) % flags.size()] |= static_cast<std::uint8_t>(1u << (line % 8));
    ++line;
}

void BM_WriteSaveAfterNewText(benchmark::State& state) {
    SetUpGame();
    for (auto _ : state) {
        ReadNewLine();
        WriteSaveFile(1);
    }
}
BENCHMARK(BM_WriteSaveAfterNewText)->Unit(benchmark::kMillisecond);

void BM_LoadSave(benchmark::State& state) {
    SetUpGame();
    WriteSaveFile(2);
    for (auto _ : state) LoadSaveFile(2);
}
BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond);

void BM_WriteSystemDataAtExit(benchmark::State& state) {
    SetUpGame();
    for (auto _ : state) {
        ReadNewLine();
        WriteSaveFile(0);
    }
}
BENCHMARK(BM_WriteSystemDataAtExit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
