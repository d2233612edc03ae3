// Cost of PresentBackBuffer for a 1280x720 back buffer: an unchanged frame
// (no upload) and a changed one, headless and, when a display is there, on
// SDL. The virtual clock is on in both, so the refresh pacing sleeps no real
// time and only the work of presenting is measured.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/present.h"
#include "kit/window.h"

namespace {

bool StartKit(bool headless) {
    kit::ShutDownKit();
    if (headless) setenv("TSUZURI_HEADLESS", "1", 1);
    else unsetenv("TSUZURI_HEADLESS");
    kit::SetDisplayResolution(1280, 720, 32, 60);
    if (kit::InitializeKit() != 0) return false;
    kit::UseVirtualClock(true);
    return true;
}

void Touch(std::uint32_t frame) {
    kit::BackBufferView bb = kit::GetBackBuffer();
    // A changed frame: every pixel written, as a composed scene would.
    for (int y = 0; y < bb.height; ++y) {
        std::uint32_t* row = bb.pixels + static_cast<std::ptrdiff_t>(y) * bb.pitch;
        for (int x = 0; x < bb.width; ++x) row[x] = 0xFF000000u | ((static_cast<std::uint32_t>(x) + frame) & 0xFF);
    }
    kit::NoteBackBufferChanged();
}

void Present(benchmark::State& state, bool headless, bool changed) {
    if (!StartKit(headless)) {
        state.SkipWithError("no display for the SDL backend");
        return;
    }
    Touch(0);
    kit::PresentBackBuffer();
    std::uint32_t frame = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            Touch(++frame);
            state.ResumeTiming();
        }
        kit::PresentBackBuffer();
    }
    kit::ShutDownKit();
}

void BM_PresentUnchangedHeadless(benchmark::State& s) { Present(s, true, false); }
void BM_PresentChangedHeadless(benchmark::State& s) { Present(s, true, true); }
void BM_PresentUnchangedSdl(benchmark::State& s) { Present(s, false, false); }
void BM_PresentChangedSdl(benchmark::State& s) { Present(s, false, true); }

}  // namespace

BENCHMARK(BM_PresentUnchangedHeadless);
BENCHMARK(BM_PresentChangedHeadless);
BENCHMARK(BM_PresentUnchangedSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentChangedSdl)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
