// The whole engine on the demo game at its 1024 x 768, measured as a player
// meets it:
//   - frame compose time at each checkpoint of the demo (the table in
//     tests/support/demo_checkpoints.h), headless;
//   - the cost of a whole frame at the demo's first text line waiting with
//     the click-wait icon, alone and with a screen open over it (the
//     right-click system menu, the backlog the wheel opens), headless;
//   - skip mode: a generated script of text lines run with Ctrl held, on the
//     real clock (the frame loop's pacing included), in messages per second;
//     a click wait is released once a frame, so 60 a second is by design;
//   - start-up from exec of the engine program to the first pixels of its
//     window reaching a virtual X server (Xvfb), read back, with the font
//     cache (a later start) and without it (only the font cache removed);
//     beside it the engine's own start-up in-process, headless;
//   - the engine program waiting for a click in that window, at the logo,
//     at a text line with the animated click-wait icon, and with a screen
//     open (when the engine has one): CPU over ten seconds counting every
//     thread, resident memory now and at its peak, on a first start or a
//     later one, and the shared libraries mapped there (the movie decoder
//     and FFmpeg load only with the first movie);
//   - peak resident memory of a headless run through every checkpoint.
// Every engine runs in a child process of its own. Goals: waiting under 2 %
// of one core, start-up under 300 ms, resident memory at a text wait under
// 150 MB; scripts/compare-peers.sh puts the same figures beside the peers'.
// The machine may be shared: read the figures with its load average.
//
// Needs the demo game folder the build makes (BUILD/demo-game), the tools,
// and Xvfb, xwd and xdotool (scripts/setup.sh installs them):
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
#include <thread>
#include <vector>

#include "bench_demo.h"
#include "bench_folder.h"
#include "demo_screens.h"
#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "engine/capability_registration.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "presentation/composer.h"
#include "presentation/screen_steps.h"
#include "presentation/text_choices.h"
#include "support/child_processes.h"
#include "support/demo_checkpoints.h"

using namespace tsuzuri;
using namespace bench_demo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSkipLines = 600;  // ten seconds at one a frame
constexpr int kCtrlScanCode = 0x1D;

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
    std::ofstream(sources + "/stitle.s") << "@JMP _START\r\n";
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
        kit::ShutDownKit();
        return {seconds / kComposes};
    });
    if (r.empty()) return state.SkipWithError("the demo did not run to the checkpoint");
    for (auto _ : state) state.SetIterationTime(r[0]);
}

enum class OverTextLine { Nothing, SystemMenu, Backlog };

// A whole frame (input, script, compose, present) at the demo's first text
// line waiting with the click-wait icon, with nothing or a screen open over
// it; headless on the virtual clock, so only the work counts, not the
// pacing. The label says which screen opened; uploads_per_frame, how many
// frames had to send a changed picture.
void BM_FrameAtTextLine(benchmark::State& state, OverTextLine over) {
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    constexpr int kMeasuredFrames = 600;
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        RunSteps(demo_checkpoints::StoryTo(1));
        int wx = 0, wy = 0;
        kit::HeadlessBackBufferToWindow(640, 360, &wx, &wy);
        if (over == OverTextLine::SystemMenu) {
            kit::HeadlessPushMouseMove(wx, wy);
            kit::HeadlessPushMouseButton(wx, wy, 2, true);
            kit::HeadlessPushFrameBreak();
            kit::HeadlessPushMouseButton(wx, wy, 2, false);
            kit::HeadlessPushFrameBreak();
        } else if (over == OverTextLine::Backlog) {
            kit::HeadlessPushWheel(1.0);
            kit::HeadlessPushFrameBreak();
        }
        RunFrames(120);  // the screen's fade settles
        const ModeWords& modes = GetModeWords();
        const double menu = modes.systemMenuMode;
        const double screen = modes.systemScreenState;
        const std::uint64_t uploads = kit::GetHeadlessWindowState().uploads;
        const auto t0 = Clock::now();
        RunFrames(kMeasuredFrames);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double sent = static_cast<double>(kit::GetHeadlessWindowState().uploads - uploads);
        kit::ShutDownKit();
        return {seconds / kMeasuredFrames, sent / kMeasuredFrames, menu, screen};
    });
    if (r.size() != 4) return state.SkipWithError("the demo did not reach its first text line");
    const int menu = static_cast<int>(r[2]);
    const int screen = static_cast<int>(r[3]);
    std::string label;
    if (over == OverTextLine::Nothing) label = "text line, nothing open";
    else if (over == OverTextLine::SystemMenu && menu == 1) label = "system menu (right-click popup) open";
    else if (over == OverTextLine::Backlog && screen == 2) label = "text backlog open";
    else if (over == OverTextLine::Backlog && screen == 3) label = "scene backlog open";
    else return state.SkipWithError("the screen did not open at the text line");
    state.SetLabel(label);
    for (auto _ : state) state.SetIterationTime(r[0]);
    state.counters["uploads_per_frame"] = r[1];
}

void BM_SkipModeMessages(benchmark::State& state) {
    BenchDataFolder folder;
    if (!MakeSkipGame(folder.path())) return state.SkipWithError("the skip game could not be built");
    const std::string game = folder.path() + "/game";
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        if (!StartEngine(game, true)) return {};
        kit::UseVirtualClock(false);  // paced as a player's frames are
        kit::HeadlessPushKey(kCtrlScanCode, true);  // held throughout
        const auto t0 = Clock::now();
        int frames = 0;
        while (GetScriptVariables().bankV[10] == 0 && frames < 10 * kSkipLines && GetEngineRuntime().quitRequested == 0) {
            RunFrames(1);
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double reached = GetScriptVariables().bankV[10];
        kit::ShutDownKit();
        return {seconds, static_cast<double>(frames), reached};
    });
    if (r.size() != 3) return state.SkipWithError("the skip game did not run");
    if (r[2] != 1) return state.SkipWithError("the skip game did not reach its end within 10 frames a line");
    for (auto _ : state) state.SetIterationTime(r[0]);
    state.counters["messages_per_s"] = kSkipLines / r[0];
    state.counters["frames"] = r[1];
}

double StatusMb(pid_t pid, const std::string& field);

// Peak resident memory of a headless evening with the demo: the story read
// to its end through every checkpoint's moment, every screen opened and
// closed on the way, then the title's screens (bench/demo_screens.h). The
// walk stops with an error at a screen that did not open.
void BM_PeakResidentThroughCheckpoints(benchmark::State& state) {
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    const std::vector<WalkStage>& walk = EveningWalk();
    const std::vector<double> r = InChild([&]() -> std::vector<double> {
        SetQuietEnvironment(folder.path());  // the walk saves and names the reader
        if (!StartEngine(game, true)) return {};
        double opened = 0;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            RunSteps(walk[i].steps);
            if (walk[i].isOpen != nullptr && !walk[i].isOpen()) {
                const ModeWords& m = GetModeWords();
                return {static_cast<double>(i), double(m.sceneMode), double(m.systemScreenState),
                        double(m.systemMenuMode), double(m.confirmPanelKind)};
            }
            if (walk[i].isOpen != nullptr && walk[i].isOpen != NothingOpen && walk[i].isOpen != AtTheTitle) ++opened;
        }
        const double peak = PeakResidentMb();
        const double now = StatusMb(getpid(), "VmRSS");
        kit::ShutDownKit();
        return {peak, now, opened};
    });
    if (r.size() == 5) {
        const std::string where(walk[static_cast<std::size_t>(r[0])].screen);
        return state.SkipWithError(("the walk lost its way at: " + where + " (scene mode " + std::to_string(int(r[1])) +
                                    ", system screen " + std::to_string(int(r[2])) + ", system menu " +
                                    std::to_string(int(r[3])) + ", panel " + std::to_string(int(r[4])) + ")")
                                       .c_str());
    }
    if (r.size() != 3) return state.SkipWithError("the demo did not run");
    for (auto _ : state) state.SetIterationTime(0);
    state.counters["peak_rss_MB"] = r[0];
    state.counters["rss_at_the_end_MB"] = r[1];
    state.counters["screens_opened"] = r[2];
    state.SetLabel("the story to its end and every screen, headless");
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

// Removes only the font cache (in the game folder, and the user cache
// folder's copy), as a first start finds things; every other cache stays.
void DropFontCache(const std::string& game, const std::string& cacheHome) {
    std::error_code ec;
    fs::remove(game + "/_FONTSET.TRN", ec);
    for (const auto& entry : fs::directory_iterator(cacheHome + "/tsuzuri", ec))
        if (entry.path().filename().string().rfind("_FONTSET", 0) == 0) fs::remove(entry.path(), ec);
}

// The engine's own start-up in this process (after fork, libraries loaded):
// headless, on the virtual clock, to tell the engine's work from the
// window system's and the loader's.
void BM_EngineStartUpHeadless(benchmark::State& state, bool fontCache) {
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    if (!MakeDemoGame(game)) return state.SkipWithError("the demo game could not be made (build it first)");
    ::setenv("XDG_CACHE_HOME", (folder.path() + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
    auto start = [&]() -> std::vector<double> {
        const auto t0 = Clock::now();
        if (!StartEngine(game, true)) return {};
        RunFrames(1);  // the first frame: composed and presented
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        kit::ShutDownKit();
        return {seconds};
    };
    if (InChild(start).empty()) return state.SkipWithError("the demo did not start");  // writes the cache
    for (auto _ : state) {
        if (!fontCache) DropFontCache(game, folder.path() + "/cache");
        const std::vector<double> r = InChild(start);
        if (r.empty()) return state.SkipWithError("the demo did not start");
        state.SetIterationTime(r[0]);
    }
}

// CPU time of a process in seconds, from /proc/PID/stat, which counts every
// thread of the process (the renderer's and the mixer's too).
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

// Shared libraries a process has mapped (each file once).
double SharedLibraries(pid_t pid) {
    std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/maps"));
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash);
        if (file.find(".so") != std::string::npos) files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    return static_cast<double>(std::unique(files.begin(), files.end()) - files.begin());
}

// A field of /proc/PID/status in MB (VmRSS now, VmHWM at the peak).
double StatusMb(pid_t pid, const std::string& field) {
    std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

// The X server's whole screen, read back, as a digest.
std::string ScreenDigest(const std::string& display) {
    return child_processes::Output("xwd -root -silent -display " + display + " | md5sum");
}

// The engine program started by exec in a window of the virtual display.
struct EngineInWindow {
    child_processes::Child engine;
    double firstPixelsSeconds = -1;  // exec to the first pixels on the X server
};

bool ExecEngine(EngineInWindow& run, const std::string& display, const std::string& folder, const std::string& game,
                const std::string& renderer) {
    std::map<std::string, std::string> set = {{"DISPLAY", display},
                                              {"SDL_AUDIODRIVER", "dummy"},
                                              {"XDG_RUNTIME_DIR", folder},
                                              {"XDG_CONFIG_HOME", folder + "/config"},
                                              {"XDG_CACHE_HOME", folder + "/cache"}};
    if (!renderer.empty()) set["SDL_RENDER_DRIVER"] = renderer;
    const auto env = child_processes::Environment(set, {"TSUZURI_HEADLESS", "WAYLAND_DISPLAY", "SDL_RENDER_DRIVER"});
    const std::string blank = ScreenDigest(display);
    const auto t0 = Clock::now();
    if (!run.engine.Spawn({std::string(TSUZURI_BINARY_DIR) + "/tsuzuri"}, env, game, folder + "/engine.log"))
        return false;
    const auto end = t0 + std::chrono::seconds(30);
    while (Clock::now() < end && run.engine.Running()) {
        if (ScreenDigest(display) != blank) {
            run.firstPixelsSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            return true;
        }
    }
    return false;
}

// One click (button 1 left, 3 right) in the middle of the engine's window.
bool ClickEngineWindow(const std::string& display, pid_t pid, int button = 1) {
    bool ok = false;
    const std::string b = std::to_string(button);
    child_processes::Output("DISPLAY=" + display + " sh -c 'id=$(xdotool search --onlyvisible --pid " +
                                std::to_string(pid) +
                                " | head -1); [ -n \"$id\" ] && eval $(xdotool getwindowgeometry --shell $id) && "
                                "xdotool mousemove --window $id $((WIDTH / 2)) $((HEIGHT / 2)) mousedown " + b +
                                " sleep 0.1 mouseup " + b + "'",
                            &ok);
    return ok;
}

// The virtual display, and the demo made in `game`; null, with the
// benchmark skipped for the reason, when either is missing.
Display* DisplayAndDemo(benchmark::State& state, const std::string& game) {
    static BenchDataFolder logs;
    Display& display = VirtualDisplay(logs.path());
    if (!display.ready) {
        state.SkipWithError(display.error.c_str());
        return nullptr;
    }
    if (!MakeDemoGame(game)) {
        state.SkipWithError("the demo game could not be made (build it first)");
        return nullptr;
    }
    return &display;
}

// A start that runs until it has written the font cache, as a player's
// first start does.
bool WriteFontCacheInWindow(const std::string& display, const std::string& folder, const std::string& game,
                            const std::string& renderer) {
    EngineInWindow first;
    if (!ExecEngine(first, display, folder, game, renderer)) return false;
    child_processes::WaitUntil([&] { return fs::exists(game + "/_FONTSET.TRN"); }, std::chrono::seconds(60));
    first.engine.Stop();
    return true;
}

// Exec of the engine program to the first pixels of its window reaching the
// X server (read back), as a player sees the start. Without the font cache
// only the font cache is removed (a first start).
void BM_StartUpToFirstPixels(benchmark::State& state, bool fontCache, std::string renderer) {
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    Display* started = DisplayAndDemo(state, game);
    if (!started) return;
    Display& display = *started;
    if (!WriteFontCacheInWindow(display.server.display(), folder.path(), game, renderer))
        return state.SkipWithError("the engine showed nothing in its window");
    for (auto _ : state) {
        if (!fontCache) DropFontCache(game, folder.path() + "/cache");
        EngineInWindow run;
        const bool shown = ExecEngine(run, display.server.display(), folder.path(), game, renderer);
        run.engine.Stop();
        if (!shown) return state.SkipWithError("the engine showed nothing in its window");
        state.SetIterationTime(run.firstPixelsSeconds);
    }
}

enum class WaitPlace { Logo, TextLine, Screen };

// The engine program waiting for a click: at the logo, or at the demo's
// first text line with the animated click-wait icon; its CPU over ten
// seconds (every thread) and its resident memory there, now and at its
// peak, on a first start (no font cache) or a later one.
void BM_WaitingInAWindow(benchmark::State& state, WaitPlace place, bool firstStart, std::string renderer) {
    // The screen a right click at a text line opens: the system menu.
    if (place == WaitPlace::Screen) {
        RegisterCapabilityEntries();
        if (GetScreenSteps(ScreenSlot::kSystemMenu).draw == nullptr)
            return state.SkipWithError("the engine has no screen to open yet");
    }
    BenchDataFolder folder;
    const std::string game = folder.path() + "/game";
    Display* shown = DisplayAndDemo(state, game);
    if (!shown) return;
    Display& display = *shown;
    if (!firstStart && !WriteFontCacheInWindow(display.server.display(), folder.path(), game, renderer))
        return state.SkipWithError("the engine showed nothing in its window");
    const double seconds = 10.0;
    for (auto _ : state) {
        EngineInWindow run;
        if (!ExecEngine(run, display.server.display(), folder.path(), game, renderer))
            return state.SkipWithError("the engine showed nothing in its window");
        const pid_t pid = run.engine.pid();
        std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up is not idle time
        if (place != WaitPlace::Logo) {
            // The logo's click, then the title's: the study fades in and its
            // first line waits.
            if (!ClickEngineWindow(display.server.display(), pid)) return state.SkipWithError("no window to click");
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ClickEngineWindow(display.server.display(), pid);
            std::this_thread::sleep_for(std::chrono::seconds(4));
        }
        if (place == WaitPlace::Screen) {
            ClickEngineWindow(display.server.display(), pid, 3);
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        const double cpu0 = CpuSeconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu1 = CpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double now = StatusMb(pid, "VmRSS");
        const double peak = StatusMb(pid, "VmHWM");
        const double libraries = SharedLibraries(pid);
        if (!run.engine.Running() || cpu0 < 0 || cpu1 < 0) return state.SkipWithError("the engine ended while waiting");
        run.engine.Stop();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = 100.0 * (cpu1 - cpu0) / wall;
        state.counters["rss_MB"] = now;
        state.counters["peak_rss_MB"] = peak;
        state.counters["shared_libraries"] = libraries;
        state.SetLabel(place == WaitPlace::Logo       ? "at the logo"
                       : place == WaitPlace::TextLine ? "text line with the click-wait icon"
                                                      : "system menu opened by a right click at the text line");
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
    const struct {
        const char* name;
        OverTextLine over;
    } overs[] = {{"nothing", OverTextLine::Nothing},
                 {"system_menu", OverTextLine::SystemMenu},
                 {"backlog", OverTextLine::Backlog}};
    for (const auto& o : overs)
        benchmark::RegisterBenchmark(("BM_FrameAtTextLine/" + std::string(o.name)).c_str(), BM_FrameAtTextLine, o.over)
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
    for (const bool cache : {true, false}) {
        const std::string name = cache ? "font_cache" : "no_font_cache";
        benchmark::RegisterBenchmark(("BM_EngineStartUpHeadless/" + name).c_str(), BM_EngineStartUpHeadless, cache)
            ->UseManualTime()
            ->Iterations(cache ? 5 : 3)
            ->Unit(benchmark::kMillisecond);
    }
    // "" lets the engine choose (the window surface where the only OpenGL is
    // a software one, as under Xvfb); "opengl" forces SDL's OpenGL renderer.
    for (const std::string renderer : {"", "opengl"}) {
        const std::string suffix = renderer.empty() ? "" : "/" + renderer;
        for (const bool cache : {true, false})
            benchmark::RegisterBenchmark(
                ("BM_StartUpToFirstPixels/" + std::string(cache ? "font_cache" : "no_font_cache") + suffix).c_str(),
                BM_StartUpToFirstPixels, cache, renderer)
                ->UseManualTime()
                ->Iterations(cache ? 5 : 3)
                ->Unit(benchmark::kMillisecond);
        const struct {
            const char* name;
            WaitPlace place;
        } places[] = {{"logo", WaitPlace::Logo}, {"text_line", WaitPlace::TextLine}, {"screen", WaitPlace::Screen}};
        for (const auto& p : places)
            for (const bool firstStart : {false, true}) {
                if (firstStart && p.place != WaitPlace::TextLine) continue;
                benchmark::RegisterBenchmark(("BM_WaitingInAWindow/" + std::string(p.name) +
                                              (firstStart ? "/first_start" : "/later_start") + suffix)
                                                 .c_str(),
                                             BM_WaitingInAWindow, p.place, firstStart, renderer)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond);
            }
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
