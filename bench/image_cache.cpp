// The image cache over a picture archive holding one 1280x720 compressed
// picture: a hit against the plain decode through the picture lookup, and a
// load under each colour filter (decoded and filtered at every request)
// against the same plain decode. The counter decodes_per_load shows that a
// hit decodes nothing.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "core/engine_state.h"
#include "core/script_variables.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "kit/files.h"
#include "kit/process_memory.h"
#include "kit/soft_image.h"
#include "kit/system.h"
#include "presentation/image_cache.h"
#include "writers/compressed_image_writer.h"
#include "writers/data_archive_writer.h"

namespace {

namespace es = tsuzuri::engine_state;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Smooth light and shade with fine grain, like a photograph.
std::vector<std::uint32_t> Photographic() {
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    std::uint32_t noise = 12345;
    auto clamp = [](double v) { return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth), v = y / double(kHeight);
            const double light = 0.5 + 0.5 * std::sin(u * 7.0 + std::cos(v * 5.0)) * std::cos(v * 3.0 - u);
            noise = noise * 1664525u + 1013904223u;
            const int grain = int((noise >> 16) % 5) - 2;
            pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | (clamp(40 + 180 * light + grain) << 16) |
                                                  (clamp(60 + 140 * light * (0.7 + 0.3 * u) + grain) << 8) |
                                                  clamp(90 + 120 * (1 - light) * v + grain);
        }
    return pixels;
}

// A data folder with the script archive and one picture archive, made once
// per run and removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        // The heap as the engine sets it up before its first picture.
        kit::KeepFreedPictureMemory();
        const std::string& path = folder_.path();
        using tsuzuri::writers::DataArchiveWriteKind;
        const std::vector<std::uint32_t> pixels = Photographic();
        std::string error;
        tsuzuri::writers::WriteDataArchive(path + "/tn_scr.trn", DataArchiveWriteKind::ScriptPlain,
                                           {{"_START", {0}, 0, 0}}, error);
        tsuzuri::writers::WriteDataArchive(
            path + "/tn_gra.trn", DataArchiveWriteKind::Picture,
            {{"BG01",
              tsuzuri::writers::EncodeCompressedImage(reinterpret_cast<const std::uint8_t*>(pixels.data()), kWidth,
                                                      kHeight, kWidth * 4),
              0, 0}},
            error);
        folder_.Enter();
        if (tsuzuri::LoadArchiveIndexes() != 0) std::abort();
    }

private:
    BenchDataFolder folder_;
};

void Folder() { static BenchFolder folder; }

int g_decodes = 0;
int CountingDecoder(std::string_view name) {
    ++g_decodes;
    return tsuzuri::LoadArchiveImage(name);
}

void SetFilters(std::int32_t tone, std::int32_t negative) {
    tsuzuri::SetEngineStateWord(es::kColorTone, tone);
    tsuzuri::SetEngineStateWord(es::kNegativeImage, negative);
    tsuzuri::LoadImageCached("", nullptr, nullptr);
}

// The plain decode: the picture lookup and the codec, nothing kept.
void BM_PlainDecode(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        const int image = tsuzuri::LoadArchiveImage("BG01");
        if (image < 0) state.SkipWithError("no picture");
        kit::DeleteSoftImageHandle(image);
    }
}

void BM_CacheHit(benchmark::State& state) {
    Folder();
    tsuzuri::SetImageCacheDecoder(CountingDecoder);
    SetFilters(0, 0);
    int w = 0, h = 0;
    tsuzuri::LoadImageCached("BG01", &w, &h);
    g_decodes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tsuzuri::LoadImageCached("BG01", &w, &h));
    state.counters["decodes_per_load"] = double(g_decodes) / double(state.iterations());
    tsuzuri::LoadImageCached("", nullptr, nullptr);
    tsuzuri::SetImageCacheDecoder(nullptr);
}

// Argument: 0 grey and tint, 1 multiply, 2 negative.
void BM_FilteredLoad(benchmark::State& state) {
    Folder();
    tsuzuri::SetImageCacheDecoder(CountingDecoder);
    const std::int32_t tones[] = {0x00C08040, 0x01FF8040, 0};
    SetFilters(tones[state.range(0)], state.range(0) == 2 ? 1 : 0);
    g_decodes = 0;
    for (auto _ : state) {
        if (tsuzuri::LoadImageCached("BG01", nullptr, nullptr) < 0) state.SkipWithError("no picture");
    }
    state.counters["decodes_per_load"] = double(g_decodes) / double(state.iterations());
    SetFilters(0, 0);
    tsuzuri::SetImageCacheDecoder(nullptr);
}

}  // namespace

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FilteredLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
