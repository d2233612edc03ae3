// The real-display check: the demo game runs with the SDL backend in a
// virtual X server (Xvfb) with SDL's dummy audio driver and is driven by
// real X input events (xdotool, through the XTEST extension) through a
// player's round of the quick buttons: a save, the load of it and the
// settings screen. Before each input and at the end the window's pixels,
// read back from the X server (xwd), must equal the frame the headless
// backend composes at the same moment. It shows that the window, present,
// input and scaling paths work outside the headless backend.
//
// Before each input the check waits until the window shows the headless
// frame of that moment and the engine has gone idle (its CPU time stands
// still), so a loaded machine only makes it slower, never wrong.
//
// Two things the headless run follows the real one in: a save shows the
// date and time it was made, which the real run takes from the system's
// clock, so once the real run has saved the headless frames are composed
// again with the moment its save carries; and a screen opened over a line
// waiting for its click keeps the click-wait icon in whichever of its
// frames the real click caught, so while the window stands still and
// differs, the headless run tries that click an icon frame later.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/configuration.h"
#include "kit/clock.h"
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
// The demo's click-wait icon: four frames, each shown for eight.
constexpr int kIconFrames = 4;
constexpr int kIconFrameSteps = 8;
// How long the window may stand still while the engine idles, or differ at
// all, from a headless frame before the icon's next frame is tried.
constexpr auto kIconTryWhenStill = std::chrono::seconds(1);
constexpr auto kIconTryAfter = std::chrono::seconds(8);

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

// Whether every thread of a process has stopped (after SIGSTOP).
bool AllThreadsStopped(pid_t pid) {
    std::error_code ec;
    bool any = false;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        std::getline(in, line);
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
        const char state = line[nameEnd + 2];
        if (state != 'T' && state != 't') return false;
        any = true;
    }
    return !ec && any;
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

// The headless frame of one moment and where the game sits in the window.
struct HeadlessFrame {
    std::vector<std::uint32_t> frame;
    int width = 0;
    int height = 0;
    int imageX = 0;  // the game's place in the window
    int imageY = 0;
    double fit = 1.0;
    std::vector<std::pair<int, int>> optionMiddles;  // of the open choice menu or click map, in order
};

struct HeadlessRun {
    std::map<std::size_t, HeadlessFrame> beforeInput;  // by the input step's index
    HeadlessFrame end;
    std::string fontCache;  // the font cache file the run wrote
    std::string mainScript;
};

HeadlessFrame CaptureFrame(const scenario_testing::Scenario& s) {
    HeadlessFrame out;
    out.frame = s.Frame(&out.width, &out.height);
    const kit::WindowLayout& layout = kit::CurrentWindowLayout();
    out.imageX = static_cast<int>(layout.imageX);
    out.imageY = static_cast<int>(layout.imageY);
    out.fit = layout.fit;
    for (int option = 1, x = 0, y = 0; OpenOptionMiddle(s, option, x, y); ++option) out.optionMiddles.emplace_back(x, y);
    return out;
}

// One headless run through the checkpoint, its saves made at `moment` and
// `delays` frames more let run before the steps they name, keeping the
// frame before every input step (by its index in the checkpoint) and the
// last one.
int g_headlessRuns = 0;

::testing::AssertionResult RunHeadless(const Checkpoint& checkpoint, const kit::LocalDateTime& moment,
                                       const std::map<std::size_t, int>& delays, HeadlessRun& out) {
    ++g_headlessRuns;
    out = HeadlessRun{};
    Checkpoint delayed{checkpoint.name, {}};
    std::vector<std::size_t> original;  // of each step of the delayed list; none for a delay
    for (std::size_t i = 0; i < checkpoint.steps.size(); ++i) {
        if (const auto d = delays.find(i); d != delays.end()) {
            delayed.steps.push_back(Frames(d->second));
            original.push_back(checkpoint.steps.size());
        }
        delayed.steps.push_back(checkpoint.steps[i]);
        original.push_back(i);
    }
    scenario_testing::Scenario s;
    auto ran = RunDemoToCheckpoint(s, delayed, &moment, [&](std::size_t k) {
        if (original[k] < checkpoint.steps.size() && delayed.steps[k].kind != StepKind::Frames)
            out.beforeInput[original[k]] = CaptureFrame(s);
    });
    if (!ran) return ran;
    out.end = CaptureFrame(s);
    out.mainScript = s.MainScriptName();
    if (s.HasGameFile("_FONTSET.TRN")) out.fontCache = s.ReadGameFile("_FONTSET.TRN");
    for (const auto& [step, frame] : out.beforeInput)
        if (frame.fit != 1.0)
            return ::testing::AssertionFailure() << "the window is scaled before input step " << step
                                                 << "; the check compares pixel for pixel";
    if (out.end.fit != 1.0) return ::testing::AssertionFailure() << "the window is scaled at the checkpoint";
    return ::testing::AssertionSuccess();
}

bool SameMoment(const kit::LocalDateTime& a, const kit::LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

// The moment the saves in a save folder were made, from their captions
// ("YYYY/MM/DD HH:MM:SS" at byte 2 of the file); none before the first
// save. The check saves once: saves of different moments are reported, as
// one headless run cannot make them all.
std::optional<kit::LocalDateTime> SavedMoment(const std::string& saveFolder, std::string& why) {
    std::optional<kit::LocalDateTime> found;
    for (int number = 1; number <= 99; ++number) {
        const std::string name = (number < 10 ? "save0" : "save") + std::to_string(number) + ".sav";
        std::ifstream in(saveFolder + "/" + name, std::ios::binary);
        if (!in) continue;
        char head[24] = {};
        in.read(head, sizeof head - 1);
        kit::LocalDateTime m{};
        if (in.gcount() < 21 || std::sscanf(head + 2, "%4d/%2d/%2d %2d:%2d:%2d", &m.year, &m.month, &m.day, &m.hour,
                                            &m.minute, &m.second) != 6) {
            why = name + " has no caption with its date and time";
            continue;
        }
        const std::chrono::year_month_day date{std::chrono::year(m.year), std::chrono::month(static_cast<unsigned>(m.month)),
                                               std::chrono::day(static_cast<unsigned>(m.day))};
        m.weekday = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());
        if (found && !SameMoment(*found, m)) why = "the saves were made at different moments";
        if (!found) found = m;
    }
    return found;
}

const Checkpoint* FindCheckpoint(std::string_view name) {
    for (const Checkpoint& c : DemoCheckpoints())
        if (c.name == name) return &c;
    return nullptr;
}

TEST(RealDisplay, TheDemoWindowShowsTheHeadlessFrameAfterRealInput) {
    const Checkpoint* checkpoint = FindCheckpoint(kRealDisplayCheckpoint);
    ASSERT_NE(checkpoint, nullptr) << "no checkpoint " << kRealDisplayCheckpoint << " in the table";

    // The headless frames: before each input, and at the checkpoint; until
    // the real run saves, with the demo's fixed moment.
    kit::LocalDateTime moment{2026, 4, 1, 10, 30, 0, 0, 3};
    HeadlessRun headless;
    std::map<std::size_t, int> delays;
    ASSERT_TRUE(RunHeadless(*checkpoint, moment, delays, headless));

    TempFolder folder;
    const std::string game = folder.path() + "/game";
    fs::copy(DemoGameFolder(), game, fs::copy_options::recursive);
    fs::create_directories(folder.path() + "/runtime");
    // The font is built once, by the headless run: the display run starts as
    // a player's second start does.
    if (!headless.fontCache.empty()) folder.write("game/_FONTSET.TRN", headless.fontCache);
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
    ASSERT_TRUE(SpawnOnDisplay(engine, std::string(TSUZURI_BINARY_DIR) + "/tsuzuri", folder.path(), game, x.display(),
                               engineLog));
    auto engineSaid = [&] { return LogText(engineLog); };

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
    auto shows = [&](const HeadlessFrame& run) {
        if (!grab() || shown.width < run.imageX + run.width || shown.height < run.imageY + run.height) return false;
        for (int y = 0; y < run.height; ++y)
            for (int x2 = 0; x2 < run.width; ++x2)
                if (shown.pixels[static_cast<std::size_t>(y + run.imageY) * shown.width + x2 + run.imageX] !=
                    run.frame[static_cast<std::size_t>(y) * run.width + x2])
                    return false;
        return true;
    };
    // Idle: busy under half the time for three fifths of a second. A
    // waiting screen is redrawn every frame, which in the test build takes
    // about a fifth of a core while music plays; work between frames (a
    // load, a screen being built) keeps the engine busy nearly throughout.
    auto idle = [&] {
        long long last = BusyNanoseconds(engine.pid());
        int quiet = 0;
        return WaitUntil(
            [&] {
                constexpr long long kWindowNs = 200'000'000;
                std::this_thread::sleep_for(std::chrono::nanoseconds(kWindowNs));
                const long long now = BusyNanoseconds(engine.pid());
                quiet = last >= 0 && now >= 0 && now - last < kWindowNs / 2 ? quiet + 1 : 0;
                last = now;
                return quiet >= 3;
            },
            kStepTimeout);
    };
    auto failWithPictures = [&](const std::string& what, const HeadlessFrame& run) {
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

    // Once the real run has saved, the headless frames are made again with
    // the moment of its save.
    const std::string saveFolder = game + "/save";
    auto followSaves = [&]() -> ::testing::AssertionResult {
        std::string why;
        const std::optional<kit::LocalDateTime> saved = SavedMoment(saveFolder, why);
        if (!why.empty()) return ::testing::AssertionFailure() << why;
        if (!saved || SameMoment(*saved, moment)) return ::testing::AssertionSuccess();
        moment = *saved;
        return RunHeadless(*checkpoint, moment, delays, headless);
    };
    // A screen opened over a line waiting for its click keeps the scene as
    // it was, the click-wait icon in whichever of its frames the real click
    // caught. While the window does not show the headless frame, the last
    // input before it is tried a frame of the icon later in the headless
    // run, round the icon's frames. An opaque screen hides the icon it
    // keeps, so the frame a click caught may show only later, in a save's
    // thumbnail: once the last input has gone round its frames, each
    // earlier click, key or option goes round its own in turn.
    std::size_t retriesFor = SIZE_MAX;  // the step the retries below serve
    std::size_t retryInput = 0;         // 1 + the input step being tried
    int retryTurns = 0;                 // icon frames it has been tried at
    auto tryNextIconFrame = [&](std::size_t step) -> ::testing::AssertionResult {
        if (retriesFor != step) {
            retriesFor = step;
            retryInput = step;
            while (retryInput > 0 && checkpoint->steps[retryInput - 1].kind == StepKind::Frames) --retryInput;
            retryTurns = 0;
        } else if (retryTurns == kIconFrames) {
            // Back at the frame it started from: the next earlier input.
            do {
                --retryInput;
            } while (retryInput > 0 && checkpoint->steps[retryInput - 1].kind != StepKind::Click &&
                     checkpoint->steps[retryInput - 1].kind != StepKind::Option &&
                     checkpoint->steps[retryInput - 1].kind != StepKind::Key);
            retryTurns = 0;
        }
        if (retryInput == 0) return ::testing::AssertionSuccess();
        int& delay = delays[retryInput - 1];
        delay = (delay + kIconFrameSteps) % (kIconFrameSteps * kIconFrames);
        ++retryTurns;
        return RunHeadless(*checkpoint, moment, delays, headless);
    };
    // Until the window shows the frame before input `step` (the end after
    // the last); the time a new headless run takes is not counted.
    auto waitToShow = [&](std::size_t step, const std::function<const HeadlessFrame&()>& frame)
        -> ::testing::AssertionResult {
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + kStepTimeout;
        auto nextTry = Clock::now() + kIconTryAfter;
        std::vector<std::uint32_t> still;  // the window as it last changed
        auto stillSince = Clock::now();
        long long busyThen = BusyNanoseconds(engine.pid());
        // Still, and the engine busy under half the time since.
        auto settled = [&] {
            const auto lasted = Clock::now() - stillSince;
            if (lasted < kIconTryWhenStill) return false;
            const long long busy = BusyNanoseconds(engine.pid()) - busyThen;
            return busy >= 0 && busy < std::chrono::duration_cast<std::chrono::nanoseconds>(lasted).count() / 2;
        };
        for (;;) {
            const auto ranAt = Clock::now();
            const kit::LocalDateTime was = moment;
            if (auto followed = followSaves(); !followed) return followed;
            if (!SameMoment(was, moment)) deadline += Clock::now() - ranAt;
            if (shows(frame())) return ::testing::AssertionSuccess();
            if (Clock::now() >= deadline) return ::testing::AssertionFailure();
            if (shown.pixels != still) {
                still = shown.pixels;
                stillSince = Clock::now();
                busyThen = BusyNanoseconds(engine.pid());
            }
            if (Clock::now() >= nextTry || settled()) {
                const auto triedAt = Clock::now();
                if (auto tried = tryNextIconFrame(step); !tried) return tried;
                deadline += Clock::now() - triedAt;
                nextTry = Clock::now() + kIconTryAfter;
                stillSince = Clock::now();
                busyThen = BusyNanoseconds(engine.pid());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    };
    auto xdotool = [&](const std::string& arguments) {
        bool ok = false;
        Output(display + "xdotool " + arguments + " 2>&1", &ok);
        return ok;
    };

    for (std::size_t i = 0; i < checkpoint->steps.size(); ++i) {
        const Step& step = checkpoint->steps[i];
        if (step.kind == StepKind::Frames) {
            // The waits below follow the engine; this only spares the X
            // server grabs while a long transition runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(step.count, 30) * 1000 / 60));
            continue;
        }
        ASSERT_TRUE(engine.Running()) << "the engine ended early; it said:\n" << engineSaid();
        // A copy: a new headless run below replaces the frames.
        const HeadlessFrame place = headless.beforeInput[i];
        // A click's pointer goes to its place and the window takes the
        // focus first: the kit ignores buttons and keys while the window is
        // inactive, and SDL reports a gained focus only after a short delay,
        // which the waits below outlast. A move is the input itself: the
        // pointer stays where the last input left it until the window shows
        // the frame before it.
        int gameX = step.x, gameY = step.y;
        if (step.kind == StepKind::Option) {
            ASSERT_GE(step.count, 1);
            ASSERT_LE(static_cast<std::size_t>(step.count), place.optionMiddles.size())
                << "no option " << step.count << " is open before input step " << i;
            gameX = place.optionMiddles[static_cast<std::size_t>(step.count - 1)].first;
            gameY = place.optionMiddles[static_cast<std::size_t>(step.count - 1)].second;
        }
        const std::string pointAt =
            std::to_string(place.imageX + gameX) + " " + std::to_string(place.imageY + gameY);
        const bool clicks = step.kind == StepKind::Click || step.kind == StepKind::Option;
        ASSERT_TRUE(xdotool(clicks ? "mousemove --window " + window + " " + pointAt + " windowfocus --sync " + window
                                   : "windowfocus --sync " + window))
            << "xdotool could not focus the window or place the pointer before input step " << i;
        auto before = [&]() -> const HeadlessFrame& { return headless.beforeInput[i]; };
        if (auto showed = waitToShow(i, before); !showed)
            return failWithPictures("before input step " + std::to_string(i) +
                                        " the window never showed the headless frame " + showed.message(),
                                    before());
        ASSERT_TRUE(idle()) << "the engine never went idle before input step " << i;
        if (step.kind == StepKind::Move) {
            ASSERT_TRUE(xdotool("mousemove --window " + window + " " + pointAt)) << "the pointer did not move";
            continue;
        }
        std::string press, release;
        if (clicks) {
            press = "mousedown 1";
            release = "mouseup 1";
        } else if (step.kind == StepKind::Key) {
            const auto name = XKeyNames().find(step.scanCode);
            ASSERT_NE(name, XKeyNames().end()) << "no X key name for scan code " << step.scanCode;
            press = "keydown " + name->second;
            release = "keyup " + name->second;
        } else {
            FAIL() << "input step " << i << " is of a kind the check does not send";
        }
        // The input lands on the frame the window shows: the engine is held
        // while the window is read and the button or key goes down, so that
        // it takes the input within a frame or two of the one shown, as the
        // headless run does; the icon frame a screen keeps is then nearly
        // always the headless one or the next.
        bool matched = false, sent = false;
        const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
        do {
            if (::kill(engine.pid(), SIGSTOP) != 0) break;
            if (WaitUntil([&] { return AllThreadsStopped(engine.pid()); }, std::chrono::seconds(5))) {
                matched = shows(before());
                if (matched) sent = xdotool(press);
            }
            ::kill(engine.pid(), SIGCONT);
            if (!matched) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (!matched && std::chrono::steady_clock::now() < deadline);
        if (!matched)
            return failWithPictures("before input step " + std::to_string(i) +
                                        " the held engine's window never showed the headless frame",
                                    before());
        ASSERT_TRUE(sent) << press;
        std::this_thread::sleep_for(std::chrono::milliseconds(kClickHoldFrames * 1000 / 60));
        ASSERT_TRUE(xdotool(release)) << release;
    }
    auto atEnd = [&]() -> const HeadlessFrame& { return headless.end; };
    if (auto showed = waitToShow(checkpoint->steps.size(), atEnd); !showed)
        return failWithPictures("at checkpoint " + std::string(checkpoint->name) +
                                    " the window never showed the headless frame " + showed.message(),
                                atEnd());
    std::string why;
    EXPECT_NE(SavedMoment(saveFolder, why), std::nullopt) << "the real run made no save";
    ::testing::Test::RecordProperty("headless_runs", g_headlessRuns);
    // Closed as a person closes it: a normal quit, which writes the logs.
    ASSERT_EQ(engine.Stop(), 0) << engineSaid();
    std::istringstream log(folder.read("game/_LOG_SEQ.TXT"));
    std::string lastScript;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lastScript = line;
    }
    EXPECT_TRUE(lastScript.size() >= headless.mainScript.size() &&
                lastScript.compare(lastScript.size() - headless.mainScript.size(), std::string::npos,
                                   headless.mainScript) == 0)
        << "the real run ended in script \"" << lastScript << "\", the headless run in " << headless.mainScript;
}

}  // namespace
