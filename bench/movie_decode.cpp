// A movie frame's cost: decoding one 1280x720 MPEG-1 frame and converting
// it into the movie's graph, one frame per step of the clock at 30 frames a
// second. Under 4 ms per frame on one core leaves most of a 30 fps frame
// free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_folder.h"
#include "kit/clock.h"
#include "kit/graph.h"
#include "kit/movie.h"
#include "support/movie_fixture.h"

static void BM_DecodeMovieFrame1280x720(benchmark::State& state) {
    setenv("TSUZURI_HEADLESS", "1", 1);
    kit::UseVirtualClock(true);
    BenchDataFolder folder;
    const std::vector<std::uint8_t> bytes = testing_support::EncodeFixtureMovie(
        {.width = 1280, .height = 720, .frames = 90, .fps = 30, .textured = true});
    if (bytes.empty()) {
        state.SkipWithError("no MPEG-1 encoder");
        return;
    }
    const std::string path = folder.path() + "/BENCH.MPG";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    int graph = kit::OpenMovieGraph(path, 0);
    kit::PlayGraphMovie(graph, 1, 0);
    int frame = 0;
    std::uint32_t start = kit::GetNowMs();
    for (auto _ : state) {
        ++frame;
        kit::SetVirtualClockMs(start + static_cast<std::uint32_t>(frame * 1000 / 30));
        if (kit::GetGraphMovieState(graph) != 1) {
            state.PauseTiming();
            kit::DeleteGraphHandle(graph);
            graph = kit::OpenMovieGraph(path, 0);
            kit::PlayGraphMovie(graph, 1, 0);
            frame = 0;
            start = kit::GetNowMs();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(kit::GetGraphPixels(graph).pixels);
    }
    kit::DeleteGraphHandle(graph);
}
BENCHMARK(BM_DecodeMovieFrame1280x720)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
