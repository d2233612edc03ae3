// Enter taps shorter than a frame, as a player's quick key presses, move the
// demo's story one stop each: whether the tap comes while the frame loop
// sleeps at a still stop or between two frames that run, with its press and
// release in one frame's input or a frame apart. No tap is lost, acts twice
// or waits to act at a later stop; a tap that cuts a blocking move short is
// used up there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "engine/frame_loop.h"
#include "engine/input_routing.h"
#include "kit/headless.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "presentation/message_window.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

namespace dc = demo_checkpoints;
using scenario_testing::kKeyEnter;
using scenario_testing::Scenario;

// A phrase of each stop's line, from stop 1 on.
const std::vector<std::string> kStopLines = {
    "書斎には", "最初の一文字", "息をととのえる", "提灯", "墨の精", "硯の中から", "雨の音",
};

// The stop whose line the message window shows (from 1); 0 for none.
int ShownStop() {
    std::string text;
    for (const std::string& line : tsuzuri::GetMessageLines()) text += kit::Cp932ToUtf8Lossy(line);
    for (std::size_t k = 0; k < kStopLines.size(); ++k)
        if (text.find(kStopLines[k]) != std::string::npos) return static_cast<int>(k) + 1;
    return 0;
}

// At least `frames` frames as the program's frame loop runs them: a still
// frame lets the loop sleep until input comes or the frames it slept are due.
void RunLoop(int frames) {
    const tsuzuri::FrameLoopServices services = tsuzuri::DefaultFrameLoopServices();
    const std::int32_t until = tsuzuri::GetEngineRuntime().frameCounter + frames;
    while (tsuzuri::GetEngineRuntime().frameCounter < until && tsuzuri::GetEngineRuntime().quitRequested == 0) {
        const std::uint64_t change = services.frameChangeCount();
        if (!tsuzuri::RunFrameLoopPass(services)) break;
        if (services.frameChangeCount() == change && !tsuzuri::RunQuietFrames(services)) break;
    }
}

// Nothing of a tap is left for a later frame: no press in the kit, no key
// the routing still counts as held.
bool NoTapLeft() {
    return !kit::IsAnyInputPending() && tsuzuri::HandledKeyStates()[kKeyEnter] == 0;
}

TEST(DemoEnterTaps, EachTapMovesTheStoryOneStop) {
    struct Case {
        const char* what;
        void (*tap)(Scenario&);
    };
    const Case cases[] = {
        {"press and release in one frame's input, the loop asleep at the stop",
         [](Scenario&) {
             kit::HeadlessPushKey(kKeyEnter, true);
             kit::HeadlessPushKey(kKeyEnter, false);
             kit::HeadlessPushFrameBreak();
             RunLoop(1);
         }},
        {"press and release in one frame's input, between two frames that run",
         [](Scenario& s) {
             kit::HeadlessPushKey(kKeyEnter, true);
             kit::HeadlessPushKey(kKeyEnter, false);
             kit::HeadlessPushFrameBreak();
             s.RunFrames(1);
         }},
        {"press and release a frame apart", [](Scenario& s) {
             s.PressKey(kKeyEnter);
             s.RunFrames(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"stop 1", dc::StoryTo(1)}));
        ASSERT_EQ(ShownStop(), 1);
        for (int stop = 1; stop < static_cast<int>(kStopLines.size()); ++stop) {
            SCOPED_TRACE("the tap at stop " + std::to_string(stop));
            c.tap(s);
            RunLoop(dc::kStopSettleFrames[static_cast<std::size_t>(stop + 1)]);
            EXPECT_EQ(ShownStop(), stop + 1);
            EXPECT_TRUE(NoTapLeft());
            // Waiting here, nothing moves the story on by itself.
            RunLoop(120);
            EXPECT_EQ(ShownStop(), stop + 1);
        }
    }
}

TEST(DemoEnterTaps, ATapThatCutsTheLanternsSlideShortIsUsedUpThere) {
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"stop 3", dc::StoryTo(3)}));
    ASSERT_EQ(ShownStop(), 3);
    // The tap that leaves stop 3 starts the chime and the lantern's slide,
    // which runs frames of its own; ten frames into its 480 ms, a tap
    // within a frame cuts it short.
    s.PressKey(kKeyEnter);
    for (int frame = 0; frame < 10; ++frame) kit::HeadlessPushFrameBreak();
    kit::HeadlessPushKey(kKeyEnter, true);
    kit::HeadlessPushKey(kKeyEnter, false);
    kit::HeadlessPushFrameBreak();
    RunLoop(dc::kStopSettleFrames[4] + 120);
    EXPECT_EQ(ShownStop(), 4);
    EXPECT_TRUE(NoTapLeft());
}

}  // namespace
