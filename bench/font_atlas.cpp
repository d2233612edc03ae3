// The font atlas of a 24-point IPA Gothic message font: every cell rendered
// on one thread and on every core (goal: under 1.5 s on one core), and the
// atlas read back from its cache file (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "core/game_config.h"
#include "data/configuration.h"
#include "kit/files.h"
#include "kit/system.h"
#include "presentation/font_atlas.h"

namespace {

// A data folder holding the cache file, made once per run and removed at
// exit; the registry and the user cache stay inside it too.
class BenchFolder {
public:
    BenchFolder() {
        const std::string& path = folder_.path();
        ::setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path + "/cache").c_str(), 1);
        folder_.Enter();
        tsuzuri::GetGameConfig().registryKeyName = "FontBench";
        tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
        font.faceName = "IPAGothic";
        tsuzuri::SetFontSize(font, 24);
    }

private:
    BenchDataFolder folder_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void BM_RenderAtlasCells(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        tsuzuri::RenderFontAtlasCells(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(tsuzuri::GetFontAtlas().cells.data());
    }
}
// 1: one core; 0: one thread per core.
BENCHMARK(BM_RenderAtlasCells)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildFontAtlasWithCacheFile(benchmark::State& state) {
    Folder();
    for (auto _ : state) tsuzuri::BuildFontAtlas();
}
BENCHMARK(BM_BuildFontAtlasWithCacheFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFontAtlasCache(benchmark::State& state) {
    Folder();
    tsuzuri::BuildFontAtlas();
    for (auto _ : state) {
        tsuzuri::GetFontAtlas() = tsuzuri::FontAtlas{};
        if (!tsuzuri::ReadFontAtlasCache()) state.SkipWithError("the cache file was not read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(tsuzuri::GetFontAtlas().cells.size()));
}
BENCHMARK(BM_ReadFontAtlasCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
