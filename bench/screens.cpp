// Every system screen of the demo game at its 1024 x 768, headless on the
// virtual clock (so only the work counts, not the frame pacing), each in a
// child process of its own started from the demo's beginning
// (bench/demo_screens.h lists the screens and how each is opened):
//   - BM_OpenScreen: from the player's input (the press of the click, the
//     wheel's notch) to the end of the frame in which the screen is open,
//     its pictures loaded and first drawn. Goal: under 50 ms; the save and
//     load screens over 200 saves: under 100 ms. Counters: the frames that
//     took, the pages first touched (page faults) in them and what one
//     costs on this machine (page_fault_us, measured just before), and the
//     slowest frame of the second after (the screen's fade-in);
//   - BM_FrameWithScreenOpen: a whole frame (input, script, compose, present)
//     with the screen open and settled, the mean of 300, the slowest and how
//     many of them took longer than the goal;
//     uploads_per_frame says how many of them sent a changed picture to the
//     window (a still screen needs none). Goal: under 1.5 ms.
// peak_rss_MB is the child's peak resident memory, start-up included.
// Each screen is opened once in a fresh process: its first opening, with
// nothing of it cached yet (the save screen also a second time, as a player
// who saves again finds it). The machine may be shared: read the figures
// with its load average.
//
// Needs the demo game folder the build makes (BUILD/demo-game) and the
// tools: build/release/bench/bench_screens
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_demo.h"
#include "bench_folder.h"
#include "demo_screens.h"
#include "kit/headless.h"
#include "screens/save_files.h"

using namespace tsuzuri;
using namespace bench_demo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kOpenFrameLimit = 600;    // ten seconds of frames: the screen did not open
constexpr int kFadeInFrames = 60;       // watched for the slowest frame after the opening
constexpr int kSettleOpenFrames = 120;  // before the frames while open are measured
constexpr int kMeasuredFrames = 300;
constexpr double kFrameGoalSeconds = 0.0015;

// Queues the input of `step` for the next frames (a click is pressed for
// one frame), without running them.
void PushInput(const demo_checkpoints::Step& step) {
    using demo_checkpoints::StepKind;
    int wx = 0, wy = 0;
    kit::HeadlessBackBufferToWindow(step.x, step.y, &wx, &wy);
    switch (step.kind) {
        case StepKind::Click:
        case StepKind::RightClick: {
            const int button = step.kind == StepKind::Click ? 1 : 2;
            kit::HeadlessPushMouseMove(wx, wy);
            kit::HeadlessPushMouseButton(wx, wy, button, true);
            kit::HeadlessPushFrameBreak();
            kit::HeadlessPushMouseButton(wx, wy, button, false);
            kit::HeadlessPushFrameBreak();
            break;
        }
        case StepKind::Wheel:
            kit::HeadlessPushWheel(step.count);
            kit::HeadlessPushFrameBreak();
            break;
        case StepKind::Move:
            kit::HeadlessPushMouseMove(wx, wy);
            kit::HeadlessPushFrameBreak();
            break;
        default:
            break;
    }
}

double FrameSeconds() {
    const auto t0 = Clock::now();
    RunFrames(1);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The child's figures, in this order.
enum Figure {
    kOpenSeconds,
    kOpenFrames,
    kOpenPageFaults,
    kPageFaultSeconds,
    kFadeInSlowest,
    kFrameMean,
    kFrameSlowest,
    kUploadsPerFrame,
    kFramesOverGoal,
    kStillOpen,
    kPeakMb,
    kFigures
};

// Pages the process touched for the first time so far: each costs the
// kernel a fault and a zeroed page, which on some virtual machines is a
// large part of a screen's opening.
double MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// What one such fault costs on this machine now: fresh pages of a mapping
// of their own, each written once.
double PageFaultSeconds() {
    constexpr std::size_t kPages = 2048;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return 0;
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < kPages; ++i) static_cast<volatile char*>(block)[i * page] = 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    munmap(block, kPages * page);
    return seconds / kPages;
}

// The demo played to stop 2 and saved into every slot, in a child of its
// own, so the measured run finds 200 save files as a player's folder would.
bool FillSaveSlots(const std::string& game, int saves) {
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        RunSteps(demo_checkpoints::StoryTo(2));
        for (int n = 1; n <= saves; ++n) WriteSaveFile(n);
        kit::ShutDownKit();
        return {1};
    });
    return !r.empty();
}

// Runs the case in a child: the figures, or empty with `error` set.
std::vector<double> MeasureScreen(const ScreenCase& screen, std::string& error) {
    BenchDataFolder folder;
    SetQuietEnvironment(folder.path());
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) {
        error = "the demo game could not be made (build it first)";
        return {};
    }
    if (screen.saves > 0 && !FillSaveSlots(game, screen.saves)) {
        error = "the save files could not be written";
        return {};
    }
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        RunSteps(screen.before);
        if (screen.isOpen()) return {-1};  // open already: nothing to measure
        std::vector<double> figures(kFigures, 0.0);
        figures[kPageFaultSeconds] = PageFaultSeconds();
        for (const demo_checkpoints::Step& step : screen.open) PushInput(step);
        int frames = 0;
        double opening = 0;
        const double faults = MinorFaults();
        while (frames < kOpenFrameLimit && !screen.isOpen()) {
            opening += FrameSeconds();
            ++frames;
        }
        if (!screen.isOpen()) {
            const ModeWords& m = GetModeWords();
            return {-2, double(m.sceneMode), double(m.systemScreenState), double(m.confirmPanelKind)};
        }
        figures[kOpenSeconds] = opening;
        figures[kOpenFrames] = frames;
        figures[kOpenPageFaults] = MinorFaults() - faults;
        for (int i = 0; i < kSettleOpenFrames; ++i) {
            const double s = FrameSeconds();
            if (i < kFadeInFrames) figures[kFadeInSlowest] = std::max(figures[kFadeInSlowest], s);
        }
        double total = 0;
        const std::uint64_t uploads = kit::GetHeadlessWindowState().uploads;
        for (int i = 0; i < kMeasuredFrames; ++i) {
            const double s = FrameSeconds();
            total += s;
            figures[kFrameSlowest] = std::max(figures[kFrameSlowest], s);
            if (s > kFrameGoalSeconds) ++figures[kFramesOverGoal];
        }
        figures[kFrameMean] = total / kMeasuredFrames;
        figures[kUploadsPerFrame] =
            static_cast<double>(kit::GetHeadlessWindowState().uploads - uploads) / kMeasuredFrames;
        figures[kStillOpen] = screen.isOpen() ? 1 : 0;
        figures[kPeakMb] = PeakResidentMb();
        kit::ShutDownKit();
        return figures;
    });
    if (r.size() == 1 && r[0] == -1) error = "the screen was open before its input";
    else if (r.size() == 4)
        error = "the screen did not open from its input (scene mode " + std::to_string(int(r[1])) +
                ", system screen " + std::to_string(int(r[2])) + ", panel " + std::to_string(int(r[3])) + ")";
    else if (r.size() != kFigures) error = "the demo did not run to the screen";
    if (r.size() != kFigures) return {};
    return r;
}

void BM_OpenScreen(benchmark::State& state, const ScreenCase* screen) {
    std::string error;
    const std::vector<double> r = MeasureScreen(*screen, error);
    if (r.empty()) return state.SkipWithError(error.c_str());
    for (auto _ : state) state.SetIterationTime(r[kOpenSeconds]);
    state.SetLabel(std::string(screen->label) + ": opening");
    state.counters["frames"] = r[kOpenFrames];
    state.counters["page_faults"] = r[kOpenPageFaults];
    state.counters["page_fault_us"] = r[kPageFaultSeconds] * 1e6;
    state.counters["slowest_fade_in_frame_ms"] = r[kFadeInSlowest] * 1000.0;
    state.counters["peak_rss_MB"] = r[kPeakMb];
}

void BM_FrameWithScreenOpen(benchmark::State& state, const ScreenCase* screen) {
    std::string error;
    const std::vector<double> r = MeasureScreen(*screen, error);
    if (r.empty()) return state.SkipWithError(error.c_str());
    if (r[kStillOpen] == 0) return state.SkipWithError("the screen closed by itself before its frames were measured");
    for (auto _ : state) state.SetIterationTime(r[kFrameMean]);
    state.SetLabel(std::string(screen->label) + ": a frame while open");
    state.counters["slowest_frame_ms"] = r[kFrameSlowest] * 1000.0;
    state.counters["uploads_per_frame"] = r[kUploadsPerFrame];
    state.counters["frames_over_1.5ms"] = r[kFramesOverGoal];
    state.counters["peak_rss_MB"] = r[kPeakMb];
}

void RegisterAll() {
    for (const ScreenCase& screen : DemoScreens()) {
        const std::string name(screen.name);
        benchmark::RegisterBenchmark(("BM_OpenScreen/" + name).c_str(), BM_OpenScreen, &screen)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FrameWithScreenOpen/" + name).c_str(), BM_FrameWithScreenOpen, &screen)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
