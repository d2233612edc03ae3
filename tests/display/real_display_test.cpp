// The real-display check: the demo game runs with the SDL backend in a
// virtual X server (Xvfb) with SDL's dummy audio driver, is driven by real X
// input events (xdotool, through the XTEST extension), and at one checkpoint
// the window's pixels, read back from the X server (xwd), must equal the
// frame the headless backend composes at the same checkpoint. It shows that
// the window, present, input and scaling paths work outside the headless
// backend.
//
// Before each input the check waits until the window shows the headless
// frame of that moment and the engine has gone idle (its CPU time stands
// still), so a loaded machine only makes it slower, never wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/configuration.h"
#include "kit/registry.h"
#include "kit/window_backend.h"
#include "support/child_processes.h"
#include "support/demo_game.h"
#include "support/frame_compare.h"
#include "support/temp_folder.h"
#include "support/xwd_picture.h"

namespace {

namespace fs = std::filesystem;
using namespace demo_checkpoints;
using namespace testing_support;
using namespace child_processes;

constexpr auto kStepTimeout = std::chrono::seconds(60);

// Nanoseconds a process's threads spent running or ready to run (on the CPU
// or waiting in a run queue). A process that waits for input sleeps and adds
// little to either; one that a loaded machine keeps from running adds to the
// second, so starvation is never taken for idleness.
long long BusyNanoseconds(pid_t pid) {
    std::error_code ec;
    long long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        long long running = 0, waiting = 0;
        if (in >> running >> waiting) total += running + waiting;
    }
    return ec ? -1 : total;
}

// X key names of the scan codes a checkpoint may press.
const std::map<int, std::string>& XKeyNames() {
    static const std::map<int, std::string> names = {
        {0x01, "Escape"},  {0x1C, "Return"}, {0x1D, "Control_L"}, {0x2A, "Shift_L"}, {0x36, "Shift_R"},
        {0x39, "space"},   {0xC8, "Up"},     {0xD0, "Down"},      {0xCB, "Left"},    {0xCD, "Right"},
        {0xC9, "Prior"},   {0xD1, "Next"},
    };
    return names;
}

struct HeadlessRun {
    std::vector<std::uint32_t> frame;
    int width = 0;
    int height = 0;
    int imageX = 0;  // the game's place in the window
    int imageY = 0;
    double fit = 1.0;
    std::string fontCache;  // the font cache file the run wrote
    std::string mainScript;
    std::vector<std::pair<int, int>> optionMiddles;  // of the open choice menu or click map, in order
};

::testing::AssertionResult RunHeadless(const Checkpoint& checkpoint, HeadlessRun& out) {
    scenario_testing::Scenario s;
    auto ran = RunDemoToCheckpoint(s, checkpoint);
    if (!ran) return ran;
    out.frame = s.Frame(&out.width, &out.height);
    const kit::WindowLayout& layout = kit::CurrentWindowLayout();
    out.imageX = static_cast<int>(layout.imageX);
    out.imageY = static_cast<int>(layout.imageY);
    out.fit = layout.fit;
    out.mainScript = s.MainScriptName();
    for (int option = 1, x = 0, y = 0; OpenOptionMiddle(s, option, x, y); ++option) out.optionMiddles.emplace_back(x, y);
    if (s.HasGameFile("_FONTSET.TRN")) out.fontCache = s.ReadGameFile("_FONTSET.TRN");
    return ::testing::AssertionSuccess();
}

const Checkpoint* FindCheckpoint(std::string_view name) {
    for (const Checkpoint& c : DemoCheckpoints())
        if (c.name == name) return &c;
    return nullptr;
}

TEST(RealDisplay, TheDemoWindowShowsTheHeadlessFrameAfterRealInput) {
    const Checkpoint* checkpoint = FindCheckpoint(kRealDisplayCheckpoint);
    ASSERT_NE(checkpoint, nullptr) << "no checkpoint " << kRealDisplayCheckpoint << " in the table";

    // The headless frames: before each input, and at the checkpoint.
    std::map<std::size_t, HeadlessRun> beforeInput;
    for (std::size_t i = 0; i < checkpoint->steps.size(); ++i) {
        if (checkpoint->steps[i].kind == StepKind::Frames) continue;
        Checkpoint prefix{checkpoint->name, {checkpoint->steps.begin(), checkpoint->steps.begin() + static_cast<long>(i)}};
        ASSERT_TRUE(RunHeadless(prefix, beforeInput[i]));
    }
    HeadlessRun expected;
    ASSERT_TRUE(RunHeadless(*checkpoint, expected));
    ASSERT_EQ(expected.fit, 1.0) << "the check compares pixel for pixel, so the window must not be scaled";

    TempFolder folder;
    const std::string game = folder.path() + "/game";
    fs::copy(DemoGameFolder(), game, fs::copy_options::recursive);
    fs::create_directories(folder.path() + "/runtime");
    // The font is built once, by the headless run: the display run starts as
    // a player's second start does.
    if (!expected.fontCache.empty()) folder.write("game/_FONTSET.TRN", expected.fontCache);
    // The sequence log names every script the run entered: where the input
    // took the engine, even while frames look alike.
    kit::WriteRegistryInt(tsuzuri::kEngineSettingsKey, tsuzuri::kEngineSettingsSection, "TN_LOG_SEQ", 1);

    for (const char* tool : {"Xvfb", "xwd", "xdotool"})
        if (!child_processes::ProgramOnPath(tool))
            GTEST_SKIP() << tool << " is not installed; the real-display check needs it (scripts/setup.sh)";
    XServer x;
    std::string error;
    ASSERT_TRUE(x.Start(folder.path() + "/xvfb.log", error)) << error;
    const std::string display = "DISPLAY=" + x.display() + " ";

    Child engine;
    const std::string engineLog = folder.path() + "/engine.log";
    ASSERT_TRUE(engine.Spawn({std::string(TSUZURI_BINARY_DIR) + "/tsuzuri"},
                             Environment({{"DISPLAY", x.display()},
                                          {"SDL_AUDIODRIVER", "dummy"},
                                          {"ASAN_OPTIONS", "detect_leaks=0"},
                                          {"XDG_RUNTIME_DIR", folder.path() + "/runtime"},
                                          {"XDG_CONFIG_HOME", folder.path() + "/config"},
                                          {"XDG_CACHE_HOME", folder.path() + "/cache"},
                                          {"XDG_DATA_HOME", folder.path() + "/data"}},
                                         {"TSUZURI_HEADLESS", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                             game, engineLog));
    auto engineSaid = [&] {
        std::ifstream in(engineLog);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    bool found = false;
    const std::string ids = Output(display + "timeout 60 xdotool search --sync --onlyvisible --pid " +
                                       std::to_string(engine.pid()) + " 2>/dev/null",
                                   &found);
    ASSERT_TRUE(found && !ids.empty()) << "the engine's window did not appear within 60 s; it said:\n" << engineSaid();
    const std::string window = ids.substr(0, ids.find('\n'));

    // The window's game area as the X server shows it.
    XwdPicture shown;
    auto grab = [&] {
        bool ok = false;
        const std::string dump = Output(display + "xwd -silent -id " + window + " 2>/dev/null", &ok);
        std::string why;
        return ok && ReadXwdPicture(dump, shown, why);
    };
    auto shows = [&](const HeadlessRun& run) {
        if (!grab() || shown.width < run.imageX + run.width || shown.height < run.imageY + run.height) return false;
        for (int y = 0; y < run.height; ++y)
            for (int x2 = 0; x2 < run.width; ++x2)
                if (shown.pixels[static_cast<std::size_t>(y + run.imageY) * shown.width + x2 + run.imageX] !=
                    run.frame[static_cast<std::size_t>(y) * run.width + x2])
                    return false;
        return true;
    };
    // Idle: busy under a tenth of the time for three fifths of a second.
    auto idle = [&] {
        long long last = BusyNanoseconds(engine.pid());
        int quiet = 0;
        return WaitUntil(
            [&] {
                constexpr long long kWindowNs = 200'000'000;
                std::this_thread::sleep_for(std::chrono::nanoseconds(kWindowNs));
                const long long now = BusyNanoseconds(engine.pid());
                quiet = last >= 0 && now >= 0 && now - last < kWindowNs / 10 ? quiet + 1 : 0;
                last = now;
                return quiet >= 3;
            },
            kStepTimeout);
    };
    auto failWithPictures = [&](const std::string& what, const HeadlessRun& run) {
        std::vector<std::uint32_t> area(run.frame.size(), 0xFF000000u);
        if (shown.width >= run.imageX + run.width && shown.height >= run.imageY + run.height)
            for (int y = 0; y < run.height; ++y)
                for (int x2 = 0; x2 < run.width; ++x2)
                    area[static_cast<std::size_t>(y) * run.width + x2] =
                        shown.pixels[static_cast<std::size_t>(y + run.imageY) * shown.width + x2 + run.imageX];
        ADD_FAILURE() << what << "\n"
                      << FramesEqual("real-display-" + std::string(checkpoint->name), area.data(), run.width,
                                     run.frame.data(), run.width, run.width, run.height, GoldenOutputFolder())
                             .message()
                      << "\nthe engine said:\n"
                      << engineSaid();
    };

    for (std::size_t i = 0; i < checkpoint->steps.size(); ++i) {
        const Step& step = checkpoint->steps[i];
        if (step.kind == StepKind::Frames) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.count * 1000 / 60));
            continue;
        }
        ASSERT_TRUE(engine.Running()) << "the engine ended early; it said:\n" << engineSaid();
        const HeadlessRun& before = beforeInput[i];
        // The pointer goes to its place and the window takes the focus
        // first: the kit ignores buttons and keys while the window is
        // inactive, and SDL reports a gained focus only after a short delay,
        // which the waits below outlast.
        int gameX = 0, gameY = 0;
        if (step.kind == StepKind::Click) {
            gameX = step.x;
            gameY = step.y;
        } else if (step.kind == StepKind::Option) {
            ASSERT_GE(step.count, 1);
            ASSERT_LE(static_cast<std::size_t>(step.count), before.optionMiddles.size())
                << "no option " << step.count << " is open before input step " << i;
            gameX = before.optionMiddles[static_cast<std::size_t>(step.count - 1)].first;
            gameY = before.optionMiddles[static_cast<std::size_t>(step.count - 1)].second;
        }
        const std::string x2 = std::to_string(before.imageX + gameX);
        const std::string y2 = std::to_string(before.imageY + gameY);
        bool placed = false;
        Output(display + "xdotool mousemove --window " + window + " " + x2 + " " + y2 + " windowfocus --sync " + window +
                   " 2>&1",
               &placed);
        ASSERT_TRUE(placed) << "xdotool could not move the pointer into the window";
        if (!WaitUntil([&] { return shows(before); }, kStepTimeout))
            return failWithPictures("before input step " + std::to_string(i) + " the window never showed the headless frame",
                                    before);
        ASSERT_TRUE(idle()) << "the engine never went idle before input step " << i;
        const std::string hold = "sleep " + std::to_string(kClickHoldFrames / 60.0) + " ";
        std::string command;
        if (step.kind == StepKind::Click || step.kind == StepKind::Option) {
            command = "xdotool mousedown 1 " + hold + "mouseup 1";
        } else {
            const auto name = XKeyNames().find(step.scanCode);
            ASSERT_NE(name, XKeyNames().end()) << "no X key name for scan code " << step.scanCode;
            command = "xdotool keydown " + name->second + " " + hold + "keyup " + name->second;
        }
        bool sent = false;
        Output(display + command + " 2>&1", &sent);
        ASSERT_TRUE(sent) << command;
    }
    if (!WaitUntil([&] { return shows(expected); }, kStepTimeout))
        return failWithPictures("at checkpoint " + std::string(checkpoint->name) +
                                    " the window never showed the headless frame",
                                expected);
    // Closed as a person closes it: a normal quit, which writes the logs.
    ASSERT_EQ(engine.Stop(), 0) << engineSaid();
    std::istringstream log(folder.read("game/_LOG_SEQ.TXT"));
    std::string lastScript;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lastScript = line;
    }
    EXPECT_TRUE(lastScript.size() >= expected.mainScript.size() &&
                lastScript.compare(lastScript.size() - expected.mainScript.size(), std::string::npos,
                                   expected.mainScript) == 0)
        << "the real run ended in script \"" << lastScript << "\", the headless run in " << expected.mainScript;
}

}  // namespace
