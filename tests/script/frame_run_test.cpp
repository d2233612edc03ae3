// The engine's frame function running real compiled scripts through the
// interpreter: a timed wait and a script started by a dropped file.
#include <gtest/gtest.h>

#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "engine/frame_function.h"
#include "engine/input_routing.h"
#include "interpreter_harness.h"
#include "kit/clock.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "script/interpreter.h"

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;

// Each test starts from a fresh engine runtime with the frame counter at 1, the headless kit reset
// and the kit's virtual clock switched on. TearDown turns the virtual clock off before the base
// teardown, so later tests read the real clock again.
class FrameRun : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        kit::HeadlessReset();
        GetEngineRuntime() = EngineRuntime{};
        GetEngineRuntime().frameCounter = 1;
        kit::UseVirtualClock(true);
    }
    void TearDown() override {
        kit::UseVirtualClock(false);
        kit::HeadlessReset();
        InterpreterTest::TearDown();
    }
    // Stamps frameStartTime from the kit clock, narrowed to 32 bits, before every engine frame, so
    // the frame function has a start time to measure its timed waits against.
    static void Frame() {
        GetEngineRuntime().frameStartTime = static_cast<std::int32_t>(kit::GetNowMs());
        tsuzuri::RunFrame();
    }
};

// The SLEEP frame sets the 100 ms wait. At 16 ms a frame, six more frames give 96 ms, still short
// of 100, and the seventh reaches 112 ms. So V2 stays 0 through those seven frames, the wait reads
// 0 after them, and the next frame runs V2=2.
TEST_F(FrameRun, ASleepHoldsTheScriptForSevenFramesOf16Ms) {
    AddScript("MAIN", {"!V1=1", "@SLEEP 100", "!V2=2"});
    Start("MAIN");
    Frame();
    EXPECT_EQ(V(1), 1);
    EXPECT_EQ(GetModeWords().timedWaitMs, 100);
    for (int frame = 0; frame < 7; ++frame) {
        Frame();
        EXPECT_EQ(V(2), 0) << frame;
    }
    EXPECT_EQ(GetModeWords().timedWaitMs, 0);
    Frame();
    EXPECT_EQ(V(2), 2);
}

TEST_F(FrameRun, AScriptDroppedOnTheWindowStartsAtItsTop) {
    AddScript("MAIN", {"!V1=1", "@SLEEP 1000"});
    AddScript("SCENE2", {"!V3=3"});
    Start("MAIN");
    Frame();
    // The kit is initialised only after the first frame, so the file drop reaches the engine
    // through the window message pump.
    ASSERT_EQ(kit::InitializeKit(), 0);
    kit::HeadlessPushFileDrop("/home/dev/scene2.txt");
    kit::PumpWindowMessages();
    Frame();  // the drop is taken; the frame does nothing more
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "SCENE2");
    // The slot has already switched to SCENE2, but MAIN's 1000 ms wait is still pending, so
    // SCENE2's first line waits until the test clears it.
    EXPECT_EQ(V(3), 0);
    GetModeWords().timedWaitMs = 0;
    Frame();
    EXPECT_EQ(V(3), 3);
}

}  // namespace
