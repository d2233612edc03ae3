// The mixer's cost: 16 sounds playing at once, mixed one second (48000
// frames) at a time. Under 2 % of one core means under 20 ms per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/sound.h"

static void BM_MixSixteenSounds(benchmark::State& state) {
    setenv("TSUZURI_HEADLESS", "1", 1);
    std::vector<std::int16_t> pcm(48000 * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
    std::vector<int> sounds;
    for (int i = 0; i < 16; ++i) {
        const int sound = kit::CreateSoundFromPcm(pcm.data(), 48000, kit::kMixRate, 2);
        kit::SetSoundHandleVolume(sound, 100 + i * 9);
        kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
        sounds.push_back(sound);
    }
    for (auto _ : state) {
        std::vector<std::int16_t> out = kit::HeadlessMixAudio(kit::kMixRate);
        benchmark::DoNotOptimize(out.data());
    }
    // Share of one core: seconds of mixing per second of sound.
    state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (int sound : sounds) kit::DeleteSoundHandle(sound);
}
BENCHMARK(BM_MixSixteenSounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
