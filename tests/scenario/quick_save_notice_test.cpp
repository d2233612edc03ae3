// The quick save's notice as the program's own loop shows it: frames that
// look unchanged may be slept through and run together unshown, yet the
// notice fades in, holds and fades out on the screen, a frame at a time.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/mode_words.h"
#include "engine/frame_loop.h"
#include "kit/headless.h"
#include "presentation/sound_channels.h"
#include "screens/confirm_panel.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

namespace dc = demo_checkpoints;
using namespace tsuzuri;

// One turn of the program's loop: a frame shown, and when it changed no
// pixel, the frames sure to change nothing run after it unshown.
void LoopTurn() {
    const FrameLoopServices services = DefaultFrameLoopServices();
    const std::uint64_t change = services.frameChangeCount();
    ASSERT_TRUE(RunFrameLoopPass(services));
    if (services.frameChangeCount() == change) {
        ASSERT_TRUE(RunQuietFrames(services));
    }
}

TEST(QuickSaveNotice, LastsItsFramesOnTheScreenAndAClickEndsItEarly) {
    scenario_testing::Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"stop 2", dc::StoryTo(2)}));
    // Shiori's line is heard out: a voice playing keeps every frame shown.
    for (int frame = 0; frame < 1200 && IsVoicePlaying(); ++frame) s.RunFrames(1);
    ASSERT_FALSE(IsVoicePlaying());
    s.Click(dc::kPopupX, dc::kPopupY, 2, dc::kClickHoldFrames);
    s.RunFrames(10);
    s.MoveMouse(dc::kPopupX + 40, dc::kPopupQuickSaveY);
    s.RunFrames(10);
    ASSERT_EQ(GetModeWords().systemMenuMode, 1) << "the right-click menu did not open";
    s.Click(dc::kPopupX + 40, dc::kPopupQuickSaveY, 1, dc::kClickHoldFrames);
    const ModeWords& modes = GetModeWords();
    for (int turn = 0; turn < 3 && modes.confirmPanelKind == kPanelNone; ++turn) LoopTurn();
    ASSERT_EQ(modes.confirmPanelKind, kPanelQuickSaved) << "the quick save's notice did not open";
    const std::uint64_t presentsAtOpen = kit::GetHeadlessWindowState().presents;

    // 32 frames: 7 in, 16 at full strength, 8 out, each of them shown.
    for (int turn = 0; turn < 24; ++turn) LoopTurn();
    EXPECT_EQ(modes.confirmPanelKind, kPanelQuickSaved) << "the notice ended before its time";
    EXPECT_EQ(static_cast<std::uint64_t>(GetConfirmPanel().noticeFrames),
              kit::GetHeadlessWindowState().presents - presentsAtOpen + 1)
        << "notice frames ran unshown";

    // A click ends it before its last frames.
    s.Click(dc::kNextClickX, dc::kNextClickY, 1, dc::kClickHoldFrames);
    LoopTurn();
    LoopTurn();
    EXPECT_EQ(modes.confirmPanelKind, kPanelNone) << "a click did not end the notice";
}

}  // namespace
