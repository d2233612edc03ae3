// Arbitrary bytes as a movie, opened through the file layer (the reader's
// I/O bridge) and played on the virtual clock: frames are taken as they fall
// due, paused and resumed, and the sound queue is drained by the mixer, to
// the end of the movie or a bounded time.
#include <cstdint>
#include <cstdlib>

#include "kit/clock.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/movie.h"
#include "kit/sound.h"
#include "kit/window.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        setenv("TSUZURI_HEADLESS", "1", 0);
        kit::HeadlessReset();
        kit::SetDisplayResolution(64, 48, 32, 60);
        kit::InitializeKit();
        return true;
    }();
    (void)ready;
    memory_file::Serve(data, size);
    const int graph = kit::OpenMovieGraph(memory_file::kPath, 0);
    if (graph == -1) return 0;
    if (kit::PlayGraphMovie(graph, 1, 0) != 0) __builtin_trap();
    for (int frame = 0; frame < 150 && kit::GetGraphMovieState(graph) == 1; ++frame) {
        kit::AdvanceVirtualClock(frame % 7 == 3 ? 250 : 33);  // now and then a late frame
        const kit::GraphPixelsView view = kit::GetGraphPixels(graph);
        if (!view.pixels) __builtin_trap();
        kit::HeadlessMixAudio(1600);
        if (frame == 20) {
            kit::PauseGraphMovie(graph);
            kit::AdvanceVirtualClock(500);
            kit::PlayGraphMovie(graph, 1, 0);
        }
        if (kit::TellGraphMovieMs(graph) < 0) __builtin_trap();
    }
    kit::DeleteGraphHandle(graph);
    return 0;
}
