// The whole engine on the demo game, at 1280 x 720:
//   - frame compose time at each checkpoint of the demo (the table in
//     tests/support/demo_checkpoints.h), headless;
//   - skip mode: a generated script of 10,000 text lines run headless with
//     Ctrl held, in messages per second;
//   - start-up to the first presented frame, with and without the font
//     cache, in a window of a virtual X server (Xvfb);
//   - CPU use of the engine program waiting for a click under Xvfb, read
//     from /proc, and its peak resident memory;
//   - peak resident memory of a headless run through every checkpoint.
// Every engine runs in a child process of its own, so each measure starts
// as a player's start does. Goals: idle under 1 % of one core, start-up
// under 200 ms with the font cache, skip above 2,000 messages a second,
// resident memory under 150 MB.
//
// Needs the demo game folder the build makes (BUILD/demo-game), the tools,
// and Xvfb and xdotool (scripts/setup.sh installs them):
//   build/release/bench/bench_whole_engine
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "engine/capability_registration.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "presentation/composer.h"
#include "presentation/text_choices.h"
#include "support/child_processes.h"
#include "support/demo_checkpoints.h"

using namespace tsuzuri;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSkipLines = 10000;
constexpr int kCtrlScanCode = 0x1D;

std::string Tools() { return std::string(TSUZURI_BINARY_DIR) + "/tools/"; }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The demo's configuration at 1280 x 720 (size preset 3).
std::string DemoConfigAt720() {
    std::istringstream in(ReadText(fs::path(TSUZURI_SOURCE_DIR) / "demo" / "config.txt"));
    std::string out;
    bool set = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("size_preset", 0) == 0) {
            line = "size_preset = 3";
            set = true;
        }
        out += line + "\n";
    }
    if (!set) out += "size_preset = 3\n";
    return out;
}

// The built demo game, copied into `folder` and set to 1280 x 720.
bool MakeDemoGame(const std::string& folder) {
    std::error_code ec;
    fs::copy(std::string(TSUZURI_BINARY_DIR) + "/demo-game", folder, fs::copy_options::recursive, ec);
    if (ec) return false;
    const std::string config = folder + "/config720.txt";
    std::ofstream(config) << DemoConfigAt720();
    return Run(Tools() + "tsuzuri-config write '" + config + "' '" + folder + "/_CONFIG.TRN'");
}

// A game that shows kSkipLines text lines and then sets V10. A compiled
// script holds at most 60,000 bytes of code, so the lines are spread over
// scripts of kLinesPerScript that jump on to the next.
constexpr int kLinesPerScript = 1000;

bool MakeSkipGame(const std::string& folder) {
    const std::string sources = folder + "/sources";
    fs::create_directories(sources);
    const std::string config = folder + "/config720.txt";
    std::ofstream(config) << DemoConfigAt720();
    std::ofstream(sources + "/_start.s") << "!V10=0\r\n@JMP SKIP1\r\n";
    const int scripts = (kSkipLines + kLinesPerScript - 1) / kLinesPerScript;
    for (int n = 1; n <= scripts; ++n) {
        std::ofstream script(sources + "/skip" + std::to_string(n) + ".s");
        for (int i = (n - 1) * kLinesPerScript + 1; i <= std::min(n * kLinesPerScript, kSkipLines); ++i)
            script << "これは飛ばされる" << i << "行目の文章です。読み終えたら次へ進みます。\r\n";
        if (n < scripts) script << "@JMP SKIP" << n + 1 << "\r\n";
        else script << "!V10=1\r\n:DONE\r\n@VSYNC\r\n@GO DONE\r\n";
    }
    const std::string game = folder + "/game";
    fs::create_directories(game);
    return Run(Tools() + "tsuzuri-config write '" + config + "' '" + game + "/_CONFIG.TRN'") &&
           Run(Tools() + "tsuzuri-build compile '" + sources + "' -o '" + game + "/tn_scr.trn' --utf8 --config '" + game +
               "/_CONFIG.TRN'");
}

// Runs `work` in a child process and hands back the numbers it reports
// (empty when the child failed).
std::vector<double> InChild(const std::function<std::vector<double>()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(fds[0]);
        const std::vector<double> numbers = work();
        const std::size_t bytes = numbers.size() * sizeof(double);
        const bool written = write(fds[1], numbers.data(), bytes) == static_cast<ssize_t>(bytes);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<double> numbers(got.size() / sizeof(double));
    std::memcpy(numbers.data(), got.data(), numbers.size() * sizeof(double));
    return numbers;
}

// The program entry's steps up to the frame loop, in the game folder. The
// headless backend runs on the virtual clock (no pacing sleeps).
bool StartEngine(const std::string& game, bool headless) {
    if (headless) {
        ::setenv("TSUZURI_HEADLESS", "1", 1);
        kit::HeadlessReset();
    } else {
        ::unsetenv("TSUZURI_HEADLESS");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    SetScriptMessagesQuiet(true);
    RegisterCapabilityEntries();
    kit::SetCurrentFolderPath(game);
    if (LoadConfiguration()) return false;
    const ConfigurationState& state = GetConfigurationState();
    kit::SetFolderArchiveExtension("TRN");
    kit::SetDisplayResolution(state.graphicsWidth, state.graphicsHeight, 32, 60);
    kit::SelectDrawTarget(kit::BackBufferTarget);
    kit::ChangeWindowMode(1);
    kit::SetRunWhileInactive(1);
    kit::SetMainWindowTitle(GetGameConfig().windowCaption);
    if (InitializeEngine() != 0) return false;
    MeasureRefreshRate();
    return true;
}

void RunFrames(int count) {
    const FrameLoopServices services = DefaultFrameLoopServices();
    for (int i = 0; i < count && GetEngineRuntime().quitRequested == 0; ++i) RunFrameLoopPass(services);
}

void RunSteps(const std::vector<demo_checkpoints::Step>& steps) {
    using demo_checkpoints::StepKind;
    for (const demo_checkpoints::Step& step : steps) {
        switch (step.kind) {
            case StepKind::Frames:
                RunFrames(step.count);
                break;
            case StepKind::Click:
            case StepKind::Option: {
                int x = step.x, y = step.y;
                if (step.kind == StepKind::Option) {
                    // The middle of the option as the engine laid it out; an
                    // option that is not open gets an ordinary click at (0, 0).
                    const auto& menu = GetChoiceMenu();
                    const auto& r = GetChoiceRegions().regions[static_cast<std::size_t>(std::clamp(step.count - 1, 0, kChoiceRegionCount - 1))];
                    if (step.count >= 1 && step.count <= menu.optionCount) {
                        x = (r.x1 + r.x2) / 2;
                        y = (r.y1 + r.y2) / 2;
                    }
                }
                int wx = 0, wy = 0;
                kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
                kit::HeadlessPushMouseMove(wx, wy);
                if (step.kind == StepKind::Option) {
                    for (int i = 0; i < demo_checkpoints::kOptionHoverFrames; ++i) kit::HeadlessPushFrameBreak();
                    RunFrames(demo_checkpoints::kOptionHoverFrames);
                }
                kit::HeadlessPushMouseButton(wx, wy, 1, true);
                for (int i = 0; i < demo_checkpoints::kClickHoldFrames; ++i) kit::HeadlessPushFrameBreak();
                kit::HeadlessPushMouseButton(wx, wy, 1, false);
                kit::HeadlessPushFrameBreak();
                RunFrames(demo_checkpoints::kClickHoldFrames + 1);
                break;
            }
            case StepKind::Key:
                kit::HeadlessPushKey(step.scanCode, true);
                kit::HeadlessPushFrameBreak();
                kit::HeadlessPushKey(step.scanCode, false);
                kit::HeadlessPushFrameBreak();
                RunFrames(2);
                break;
        }
    }
}

// Peak resident memory of this process, in MB.
double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// ---- Headless ----

void BM_ComposeAtCheckpoint(benchmark::State& state, std::size_t index) {
    const demo_checkpoints::Checkpoint& checkpoint = demo_checkpoints::DemoCheckpoints()[index];
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    constexpr int kComposes = 200;
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        RunSteps(checkpoint.steps);
        const auto t0 = Clock::now();
        for (int i = 0; i < kComposes; ++i) {
            kit::NoteBackBufferChanged();  // composed in full, as after a change
            ComposeFrame();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return {seconds / kComposes};
    });
    if (r.empty()) return state.SkipWithError("the demo did not run to the checkpoint");
    for (auto _ : state) state.SetIterationTime(r[0]);
}

void BM_SkipModeMessages(benchmark::State& state) {
    BenchDataFolder folder;
    if (!MakeSkipGame(folder.path())) return state.SkipWithError("the skip game could not be built");
    const std::string game = folder.path() + "/game";
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        kit::HeadlessPushKey(kCtrlScanCode, true);  // held throughout
        const auto t0 = Clock::now();
        int frames = 0;
        while (GetScriptVariables().bankV[10] == 0 && frames < 10 * kSkipLines && GetEngineRuntime().quitRequested == 0) {
            RunFrames(1);
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return {seconds, static_cast<double>(frames), static_cast<double>(GetScriptVariables().bankV[10])};
    });
    if (r.size() != 3) return state.SkipWithError("the skip game did not run");
    if (r[2] != 1) return state.SkipWithError("the skip game did not reach its end within 10 frames a line");
    for (auto _ : state) state.SetIterationTime(r[0]);
    state.counters["messages_per_s"] = kSkipLines / r[0];
    state.counters["frames"] = r[1];
}

void BM_PeakResidentThroughCheckpoints(benchmark::State& state) {
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        // One run through every checkpoint's steps, one after another.
        for (const auto& checkpoint : demo_checkpoints::DemoCheckpoints()) RunSteps(checkpoint.steps);
        return {PeakResidentMb()};
    });
    if (r.empty()) return state.SkipWithError("the demo did not run");
    for (auto _ : state) state.SetIterationTime(0);
    state.counters["peak_rss_MB"] = r[0];
}

// ---- Under Xvfb ----

struct Display {
    child_processes::XServer server;
    std::string error;
    bool ready = false;
};

Display& VirtualDisplay(const std::string& logFolder) {
    static Display display;
    static bool tried = false;
    if (!tried) {
        tried = true;
        display.ready = display.server.Start(logFolder + "/xvfb.log", display.error);
    }
    return display;
}

// SDL's renderer under Xvfb ("headless" runs the headless backend instead,
// on the virtual clock, to tell the engine's own start-up from the window
// system's): "" lets SDL choose (OpenGL, which a virtual X
// server emulates on the CPU with llvmpipe, far slower than any graphics
// card), "software" draws through the X server directly.
void UseRenderer(const std::string& renderer) {
    if (renderer.empty() || renderer == "headless") ::unsetenv("SDL_RENDER_DRIVER");
    else ::setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
}

void BM_StartUpToFirstFrame(benchmark::State& state, bool fontCache, std::string renderer) {
    UseRenderer(renderer);
    static BenchDataFolder logs;
    Display& display = VirtualDisplay(logs.path());
    if (!display.ready) return state.SkipWithError(display.error.c_str());
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    ::setenv("DISPLAY", display.server.display().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder.path() + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    auto start = [&]() -> std::vector<double> {
        const auto t0 = Clock::now();
        if (!StartEngine(game, renderer == "headless")) return {};
        RunFrames(1);  // the first frame: composed and presented
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        kit::ShutDownKit();
        return {seconds};
    };
    if (InChild(start).empty()) return state.SkipWithError("the demo did not start in the window");  // writes the cache
    for (auto _ : state) {
        if (!fontCache) {
            std::error_code ec;
            fs::remove(game + "/_FONTSET.TRN", ec);
            fs::remove_all(folder.path() + "/cache", ec);
        }
        const std::vector<double> r = InChild(start);
        if (r.empty()) return state.SkipWithError("the demo did not start in the window");
        state.SetIterationTime(r[0]);
    }
}

// CPU time of a process (all threads) in seconds, from /proc.
double CpuSeconds(pid_t pid) {
    const std::string text = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::stod(f);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double PeakResidentMbOf(pid_t pid) {
    std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// The engine program, waiting for the first click of the demo.
void BM_IdleWaitingForAClick(benchmark::State& state, std::string renderer) {
    static BenchDataFolder logs;
    Display& display = VirtualDisplay(logs.path());
    if (!display.ready) return state.SkipWithError(display.error.c_str());
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    const double seconds = 10.0;
    for (auto _ : state) {
        child_processes::Child engine;
        std::map<std::string, std::string> set = {{"DISPLAY", display.server.display()},
                                                  {"SDL_AUDIODRIVER", "dummy"},
                                                  {"XDG_RUNTIME_DIR", folder.path()},
                                                  {"XDG_CONFIG_HOME", folder.path() + "/config"},
                                                  {"XDG_CACHE_HOME", folder.path() + "/cache"}};
        if (!renderer.empty()) set["SDL_RENDER_DRIVER"] = renderer;
        const auto env = child_processes::Environment(set, {"TSUZURI_HEADLESS", "WAYLAND_DISPLAY", "SDL_RENDER_DRIVER"});
        if (!engine.Spawn({std::string(TSUZURI_BINARY_DIR) + "/tsuzuri"}, env, game, folder.path() + "/engine.log"))
            return state.SkipWithError("the engine could not be started");
        bool found = false;
        child_processes::Output("DISPLAY=" + display.server.display() + " timeout 60 xdotool search --sync --onlyvisible --pid " +
                                    std::to_string(engine.pid()) + " 2>/dev/null",
                                &found);
        if (!found) return state.SkipWithError("the engine's window did not appear");
        std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not idle time
        const double cpu0 = CpuSeconds(engine.pid());
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu1 = CpuSeconds(engine.pid());
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double peak = PeakResidentMbOf(engine.pid());
        if (!engine.Running() || cpu0 < 0 || cpu1 < 0) return state.SkipWithError("the engine ended while waiting");
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = 100.0 * (cpu1 - cpu0) / wall;
        state.counters["peak_rss_MB"] = peak;
    }
}

void RegisterAll() {
    const auto& checkpoints = demo_checkpoints::DemoCheckpoints();
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        benchmark::RegisterBenchmark(("BM_ComposeAtCheckpoint/" + std::string(checkpoints[i].name)).c_str(),
                                     BM_ComposeAtCheckpoint, i)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SkipModeMessages", BM_SkipModeMessages)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PeakResidentThroughCheckpoints", BM_PeakResidentThroughCheckpoints)
        ->UseManualTime()
        ->Iterations(1);
    for (const std::string renderer : {"headless"}) {
        benchmark::RegisterBenchmark("BM_StartUpToFirstFrame/font_cache/headless", BM_StartUpToFirstFrame, true, renderer)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_StartUpToFirstFrame/no_font_cache/headless", BM_StartUpToFirstFrame, false,
                                     renderer)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::string renderer : {"", "software"}) {
        const std::string suffix = renderer.empty() ? "" : "/" + renderer;
        benchmark::RegisterBenchmark(("BM_StartUpToFirstFrame/font_cache" + suffix).c_str(), BM_StartUpToFirstFrame, true,
                                     renderer)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_StartUpToFirstFrame/no_font_cache" + suffix).c_str(), BM_StartUpToFirstFrame,
                                     false, renderer)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_IdleWaitingForAClick" + suffix).c_str(), BM_IdleWaitingForAClick, renderer)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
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
