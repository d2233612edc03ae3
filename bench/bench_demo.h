// The demo game in a benchmark: copied as a player has it (1024 x 768) from
// the build's game folder, started in a child process of its own (headless on the virtual
// clock, or in a window) and driven by the checkpoint table's steps.
// Header only: each benchmark program is one file.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "data/configuration.h"
#include "engine/capability_registration.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/process_memory.h"
#include "kit/window.h"
#include "presentation/text_choices.h"
#include "screens/confirm_panel.h"
#include "support/demo_checkpoints.h"

namespace bench_demo {

using namespace tsuzuri;
namespace fs = std::filesystem;

inline std::string Tools() { return std::string(TSUZURI_BINARY_DIR) + "/tools/"; }

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The demo's configuration at 1280 x 720 (size preset 3).
inline std::string DemoConfigAt720() {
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

// The built demo game, copied into `folder` as it is: the checkpoint table's
// clicks are placed for its own 1024 x 768.
inline bool MakeDemoGame(const std::string& folder) {
    std::error_code ec;
    fs::copy(std::string(TSUZURI_BINARY_DIR) + "/demo-game", folder, fs::copy_options::recursive, ec);
    return !ec;
}

// Runs `work` in a child process and hands back the numbers it reports
// (empty when the child failed).
inline std::vector<double> InChild(const std::function<std::vector<double>()>& work) {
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

// The engine's per-user folders (settings, registry, caches) in `folder`.
inline void SetQuietEnvironment(const std::string& folder) {
    // The player's own folders stay untouched.
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// The program entry's steps up to the frame loop, in the game folder. The
// headless backend runs on the virtual clock (no pacing sleeps).
inline bool StartEngine(const std::string& game, bool headless) {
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
    kit::KeepFreedPictureMemory();  // as the program's entry does first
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

inline void RunFrames(int count) {
    const FrameLoopServices services = DefaultFrameLoopServices();
    for (int i = 0; i < count && GetEngineRuntime().quitRequested == 0; ++i) RunFrameLoopPass(services);
}

inline void RunSteps(const std::vector<demo_checkpoints::Step>& steps) {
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
                } else if (GetModeWords().confirmPanelKind != kPanelNone && y == demo_checkpoints::kPanelButtonY &&
                           (x == demo_checkpoints::kPanelYesX || x == demo_checkpoints::kPanelNoX)) {
                    // The panel is centred on the screen: the click goes to
                    // the button where the engine put it, whatever the size
                    // of the game.
                    const ConfirmPanel& panel = GetConfirmPanel();
                    const bool yes = x == demo_checkpoints::kPanelYesX;
                    x = (yes ? panel.button1X : panel.button2X) + panel.buttonWidth / 2;
                    y = (yes ? panel.button1Y : panel.button2Y) + panel.buttonHeight / 2;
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
            case StepKind::Move: {
                int wx = 0, wy = 0;
                kit::HeadlessBackBufferToWindow(step.x, step.y, &wx, &wy);
                kit::HeadlessPushMouseMove(wx, wy);
                kit::HeadlessPushFrameBreak();
                RunFrames(1);
                break;
            }
            case StepKind::RightClick: {
                int wx = 0, wy = 0;
                kit::HeadlessBackBufferToWindow(step.x, step.y, &wx, &wy);
                kit::HeadlessPushMouseMove(wx, wy);
                kit::HeadlessPushMouseButton(wx, wy, 2, true);
                for (int i = 0; i < demo_checkpoints::kClickHoldFrames; ++i) kit::HeadlessPushFrameBreak();
                kit::HeadlessPushMouseButton(wx, wy, 2, false);
                kit::HeadlessPushFrameBreak();
                RunFrames(demo_checkpoints::kClickHoldFrames + 1);
                break;
            }
            case StepKind::Wheel:
                kit::HeadlessPushWheel(step.count);
                kit::HeadlessPushFrameBreak();
                RunFrames(1);
                break;
            case StepKind::Text:
                kit::HeadlessPushTextCommit(step.text);
                kit::HeadlessPushFrameBreak();
                RunFrames(1);
                break;
            case StepKind::Fonts: {
                std::vector<std::string>& fonts = GetEngineRuntime().fontNames;
                fonts.clear();
                for (std::string_view name : demo_checkpoints::FontListLines(step.text)) fonts.push_back(kit::Sj(name));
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
inline double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench_demo
