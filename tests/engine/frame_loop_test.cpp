// The paced frame loop: what one pass calls and the catch-up steps it
// leaves, per pacing class, against a clock that moves only as the fake
// frame, present and sleep say; and the refresh rate's pacing classes.
#include "engine/frame_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/script_variables.h"
#include "kit/clock.h"
#include "kit/headless.h"

using namespace tsuzuri;

namespace {

// State shared by every fake service through the global g_loop, since the service lambdas capture
// nothing; each test resets it before use.
struct FakeLoop {
    std::deque<int> frameCosts;  // ms each RunFrame takes, in turn (then 0)
    int presentCost = 0;
    int pumpResult = 0;
    int quitAtFrame = -1;        // RunFrame call that sets quitRequested
    // Log of every service call in order, compared with an expected string after joining with
    // single spaces.
    std::vector<std::string> calls;
    // Counts run calls; it is compared after incrementing, so quitAtFrame 3 sets quitRequested
    // inside the third run call.
    int frames = 0;
    // The quiet-frame services: frames the fake reports quiet after each
    // pass (then 0), how many of them the wait says came (-1: all), and
    // whether each pass changes a pixel.
    std::deque<int> quietAhead;
    int came = -1;
    bool passChangesPixels = false;
    // Grows by one per run when passChangesPixels is set; the loop reads it through
    // frameChangeCount, so a change between reads marks a pass that touched pixels.
    std::uint64_t changeCount = 0;
};
// Reset in SetUp, and by hand in the quiet-frame test, so no case sees calls or queued costs from
// an earlier one.
FakeLoop g_loop;

FrameLoopServices FakeServices() {
    return FrameLoopServices{
        [] {
            // Records catchUpSteps as the run sees it: the first run of a pass shows the value
            // left before, here 7, while later runs of the same pass show 0.
            g_loop.calls.push_back("run(" + std::to_string(GetEngineRuntime().catchUpSteps) + ")");
            int cost = 0;
            if (!g_loop.frameCosts.empty()) {
                cost = g_loop.frameCosts.front();
                g_loop.frameCosts.pop_front();
            }
            // The virtual clock moves only here, in present and in sleep, so the time a pass
            // measures is the sum of these costs.
            kit::AdvanceVirtualClock(cost);
            // The quit flag is raised inside the run call, so the loop can only notice it after
            // the run returns.
            if (++g_loop.frames == g_loop.quitAtFrame) GetEngineRuntime().quitRequested = 1;
        },
        [] {
            g_loop.calls.push_back("pump");
            // A negative result, as set in the closed-window test, makes the pass return false
            // before present or any sleep.
            return g_loop.pumpResult;
        },
        [] {
            g_loop.calls.push_back("present");
            kit::AdvanceVirtualClock(g_loop.presentCost);
            return 0;
        },
        [](int ms) {
            g_loop.calls.push_back("sleep(" + std::to_string(ms) + ")");
            kit::AdvanceVirtualClock(ms);
        },
    };
}

// The fake services with the quiet-frame ones: the wait moves the clock by
// whole 16 ms frames.
FrameLoopServices QuietServices() {
    FrameLoopServices services = FakeServices();
    // Unlike the plain fake, this run leaves the clock alone and logs a bare "run", so only waits
    // and sleeps move time.
    services.runFrame = [] {
        g_loop.calls.push_back("run");
        if (g_loop.passChangesPixels) ++g_loop.changeCount;
        if (++g_loop.frames == g_loop.quitAtFrame) GetEngineRuntime().quitRequested = 1;
    };
    services.quietFramesAhead = [] {
        int quiet = 0;
        if (!g_loop.quietAhead.empty()) {
            quiet = g_loop.quietAhead.front();
            g_loop.quietAhead.pop_front();
        }
        return quiet;
    };
    services.waitFramesOrInput = [](int frames) {
        // A negative came means every requested frame came; otherwise the fixed count stands for
        // input arriving after that many frames.
        const int came = g_loop.came < 0 ? frames : g_loop.came;
        g_loop.calls.push_back("wait(" + std::to_string(frames) + ")=" + std::to_string(came));
        // Each frame that came costs 16 ms, so wait(3)=3 moves the clock by 48 ms.
        kit::AdvanceVirtualClock(static_cast<std::uint32_t>(16 * came));
        return came;
    };
    services.frameChangeCount = [] { return g_loop.changeCount; };
    return services;
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string text;
    // The empty check puts a space before every entry but the first, so {"run", "pump"} joins to
    // "run pump".
    for (const std::string& call : calls) text += (text.empty() ? "" : " ") + call;
    return text;
}

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        g_loop = FakeLoop{};
        GetEngineRuntime() = EngineRuntime{};
        // Lets the tests move the clock by exact milliseconds instead of waiting on real time.
        kit::UseVirtualClock(true);
        // Close to the counter's wrap, so every pass measures across it.
        kit::SetVirtualClockMs(0xFFFFFFF8u);
    }
    // Switches back to the real clock so later tests do not inherit the virtual one.
    void TearDown() override { kit::UseVirtualClock(false); }
};

}  // namespace

TEST_F(FrameLoop, OnePassPerPacingClass) {
    struct Case {
        const char* what;
        int pacingClass;
        std::vector<int> frameCosts;
        int presentCost;
        int frameCounter;
        const char* calls;
        int catchUpSteps;
    };
    const Case cases[] = {
        {"60 Hz, a 40 ms frame makes up 2 steps", 2, {40}, 0, 0, "run(7) pump present", 2},
        {"60 Hz, a 200 ms stall is not replayed", 2, {200}, 0, 0, "run(7) pump present", 0},
        {"60 Hz, 176 ms is 11 steps: more than 10", 2, {176}, 0, 0, "run(7) pump present", 0},
        {"60 Hz, 160 ms is 10 steps", 2, {160}, 0, 0, "run(7) pump present", 10},
        {"90 Hz presents only", 1, {10}, 5, 0, "run(7) pump present", 0},
        {"144 Hz sleeps out the 16 ms step", 0, {10}, 0, 0, "run(7) pump present sleep(6)", 0},
        {"144 Hz counts the present in", 0, {4}, 3, 0, "run(7) pump present sleep(9)", 0},
        {"144 Hz, an idle frame sleeps the whole step", 0, {0}, 0, 0, "run(7) pump present sleep(16)", 0},
        {"144 Hz, exactly 16 ms neither sleeps nor adds", 0, {16}, 0, 0, "run(7) pump present", 1},
        {"144 Hz, 50 ms adds 3 to the 3 before the present", 0, {50}, 0, 0, "run(7) pump present", 6},
        {"144 Hz, a sum above 20 becomes 0", 0, {160}, 16, 0, "run(7) pump present", 0},
        {"144 Hz, a sum of 20 stays", 0, {160}, 0, 0, "run(7) pump present", 20},
        {"20 Hz paces as 144 Hz", 5, {5}, 0, 0, "run(7) pump present sleep(11)", 0},
        {"30 Hz, two frames of 25 ms leave 3 less 1", 3, {25, 25}, 0, 0, "run(7) pump run(0) present", 2},
        {"30 Hz, two frames under 32 ms leave 0", 3, {15, 15}, 0, 0, "run(7) pump run(0) present", 0},
        {"30 Hz, a long pass above 20 steps leaves 0", 3, {200, 200}, 0, 0, "run(7) pump run(0) present", 0},
        {"25 Hz, the fourth pass runs three frames", 4, {10, 10, 12}, 0, 3, "run(7) pump run(0) run(0) present", 1},
        {"25 Hz, other passes run two", 4, {10, 10}, 0, 2, "run(7) pump run(0) present", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture runs SetUp once per test, so each case calls it again to reset g_loop, the
        // runtime and the clock.
        SetUp();
        EngineRuntime& runtime = GetEngineRuntime();
        runtime.pacingClass = c.pacingClass;
        runtime.catchUpSteps = 7;  // left by the pass before
        runtime.frameCounter = c.frameCounter;
        g_loop.frameCosts.assign(c.frameCosts.begin(), c.frameCosts.end());
        g_loop.presentCost = c.presentCost;
        // Each case starts with catchUpSteps at 7. At 60 Hz, 40 ms gives 40/16 = 2 steps; 176 ms
        // gives 11, which is above 10 and drops to 0. At 144 Hz, the sleep fills out the 16 ms
        // step: a 10 ms frame sleeps 6, and 4 ms plus a 3 ms present sleeps 9. At 30 Hz, two 25 ms
        // frames take 50 ms: 50/16 = 3, less 1, leaves 2.
        EXPECT_TRUE(RunFrameLoopPass(FakeServices()));
        EXPECT_EQ(Joined(g_loop.calls), c.calls);
        EXPECT_EQ(runtime.catchUpSteps, c.catchUpSteps);
        // Every case is one completed pass, so the counter rises by exactly one.
        EXPECT_EQ(runtime.frameCounter, c.frameCounter + 1);
    }
}

TEST_F(FrameLoop, SlowDisplaysRunNineLogicFramesPerFourPresents) {
    GetEngineRuntime().pacingClass = kPacingDoubleTriple;
    // The counter starts at 0, so passes 0 to 2 run two frames each and the pass with counter 3
    // runs three: 2 + 2 + 2 + 3 = 9.
    for (int pass = 0; pass < 4; ++pass) RunFrameLoopPass(FakeServices());
    EXPECT_EQ(g_loop.frames, 9);
}

TEST_F(FrameLoop, ClosedWindowEndsThePassUnpacedAndUncounted) {
    GetEngineRuntime().pacingClass = kPacingSleep;
    g_loop.pumpResult = -1;
    g_loop.frameCosts = {3};
    // A pump result of -1 ends the pass with false: nothing is presented or slept, and the frame
    // counter stays at 0.
    EXPECT_FALSE(RunFrameLoopPass(FakeServices()));
    EXPECT_EQ(Joined(g_loop.calls), "run(0) pump");
    EXPECT_EQ(GetEngineRuntime().frameCounter, 0);
}

TEST_F(FrameLoop, QuitDuringAPassEndsTheLoopAfterThatPassIsPacedAndCounted) {
    GetEngineRuntime().pacingClass = kPacingExact;
    g_loop.quitAtFrame = 3;
    // The third run raises quit, yet that pass still pumps, presents and counts, so the counter
    // ends at 3.
    RunFrameLoop(FakeServices());
    EXPECT_EQ(g_loop.frames, 3);
    EXPECT_EQ(GetEngineRuntime().frameCounter, 3);
    EXPECT_EQ(Joined(g_loop.calls), "run(0) pump present run(0) pump present run(0) pump present");

    // A quit already set when the loop starts runs no pass at all.
    g_loop.calls.clear();
    // quitRequested is still set from the run above, so this loop returns before calling any
    // service.
    RunFrameLoop(FakeServices());
    EXPECT_TRUE(g_loop.calls.empty());
}

// Frames sure to change nothing are waited through in one sleep and then
// run, each with its pump and count, none presented; input cuts the wait
// and is pumped at once; a pass that changed pixels, or a display that runs
// frames in twos, gets no quiet frames.
TEST_F(FrameLoop, QuietFramesAreSleptThroughAndRunLateInOrder) {
    struct Case {
        const char* name;
        int pacingClass;
        std::deque<int> quietAhead;
        int came;
        bool passChangesPixels;
        int quitAtFrame;
        const char* calls;
        int frameCounter;
    };
    const Case cases[] = {
        {"three quiet frames", kPacingExact, {3}, -1, false, 5,
         "run pump present wait(3)=3 run pump run pump run pump run pump present", 5},
        {"input after one frame", kPacingExact, {3}, 1, false, 3,
         "run pump present wait(3)=1 run pump pump run pump present", 3},
        {"input at once", kPacingExact, {2}, 0, false, 2, "run pump present wait(2)=0 pump run pump present", 2},
        {"nothing quiet", kPacingExact, {0}, -1, false, 2, "run pump present run pump present", 2},
        {"a fast display", kPacingFast, {1}, -1, false, 2, "run pump present wait(1)=1 run pump", 2},
        {"pixels changed", kPacingExact, {3}, -1, true, 2, "run pump present run pump present", 2},
        {"a 30 Hz display", kPacingDouble, {3}, -1, false, 2, "run pump run present", 1},
        {"a 120 Hz display", kPacingSleep, {3}, -1, false, 1, "run pump present sleep(16)", 1},
    };
    for (const Case& c : cases) {
        // Reset by hand because these cases share one fixture SetUp, which runs only once for the
        // test.
        g_loop = FakeLoop{};
        GetEngineRuntime() = EngineRuntime{};
        GetEngineRuntime().pacingClass = c.pacingClass;
        g_loop.quietAhead = c.quietAhead;
        g_loop.came = c.came;
        g_loop.passChangesPixels = c.passChangesPixels;
        g_loop.quitAtFrame = c.quitAtFrame;
        // Each case ends when the quitAtFrame-th run raises quit. Under input after one frame,
        // wait(3)=1 runs one late frame with its pump, then pumps once more for the input. Under a
        // 30 Hz display, two frames run per pass, and the quit comes on the second run of the
        // first pass, so the counter stops at 1.
        RunFrameLoop(QuietServices());
        EXPECT_EQ(Joined(g_loop.calls), c.calls) << c.name;
        EXPECT_EQ(GetEngineRuntime().frameCounter, c.frameCounter) << c.name;
    }
}

TEST(RefreshRate, PacingClassByRate) {
    const std::pair<int, int> cases[] = {
        {0, 5},   {19, 5},  {20, 5},  {23, 5},  {24, 4},  {28, 4},  {29, 3},  {50, 3},
        {58, 3},  {59, 2},  {60, 2},  {61, 1},  {75, 1},  {119, 1}, {120, 0}, {240, 0},
    };
    // The table fixes the class boundaries: 20 Hz and below give 5, 24 to 28 give 4, 29 to 58 give
    // 3, 59 and 60 give 2, 61 to 119 give 1, and 120 and above give 0.
    for (auto [rate, pacing] : cases) EXPECT_EQ(PacingClassForRate(rate), pacing) << rate << " Hz";
}

TEST(RefreshRate, MeasureKeepsTheReportedRateForScriptsAndPacesFromAtLeast20) {
    struct Case {
        int reported;
        int refreshRate;
        int pacingClass;
    };
    // A reported 10 Hz is kept as 10 for scripts, while the runtime paces from 20 Hz, which gives
    // class 5.
    const Case cases[] = {{144, 144, 0}, {60, 60, 2}, {50, 50, 3}, {10, 20, 5}};
    for (const Case& c : cases) {
        // Clears the headless display before each case and again after the last, so no reported
        // rate carries over.
        kit::HeadlessReset();
        kit::HeadlessDisplay display;
        display.refreshRate = c.reported;
        kit::HeadlessSetDisplay(display);
        MeasureRefreshRate();
        EXPECT_EQ(GetEngineStateWord(engine_state::kRefreshRate), c.reported);
        EXPECT_EQ(GetEngineRuntime().refreshRate, c.refreshRate);
        EXPECT_EQ(GetEngineRuntime().pacingClass, c.pacingClass);
    }
    kit::HeadlessReset();
}
