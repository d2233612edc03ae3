// The demo, as the build makes it, left for its title by every way a player
// has: the window menu's strip in the story and in the staff roll, and the
// top bar of a maximised window in the story and over the settings screen
// (the staff roll offers no top bar). Each way ends on the title menu, the
// very frame the title shows after the logo, and a new game starts from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window_menu.h"
#include "screens/system_menu.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/frame_compare.h"
#include "support/scenario.h"

namespace {

namespace dc = demo_checkpoints;
namespace es = tsuzuri::engine_state;
using scenario_testing::Scenario;

constexpr int kMaximiseKey = 0x11;  // W switches between the window and maximised
// The top bar's second item, "タイトルへ".
constexpr int kTopBarTitleX = tsuzuri::kTopBarItemWidth + tsuzuri::kTopBarItemWidth / 2;
constexpr int kTopBarY = 8;


// Maximised, the mouse at the top edge drops the bar in; its "タイトルへ".
::testing::AssertionResult PickTopBarItem(Scenario& s) {
    s.PressKey(kMaximiseKey);
    s.RunFrames(10);
    // The bar spans the game's width, beside the bars the maximised window
    // leaves on either side of the game.
    const int x = tsuzuri::GetEngineRuntime().letterboxX + kTopBarTitleX;
    s.MoveMouse(x, kTopBarY);
    s.RunFrames(10);
    if (tsuzuri::GetModeWords().systemMenuMode != tsuzuri::kSystemMenuTopBar)
        return ::testing::AssertionFailure() << "the top bar did not drop in";
    s.Click(x, kTopBarY, 1, dc::kClickHoldFrames);
    s.RunFrames(dc::kClickHoldFrames + 1);
    return ::testing::AssertionSuccess();
}

// The confirmation's はい, once its opening has run.
::testing::AssertionResult AnswerYes(Scenario& s) {
    s.RunFrames(20);
    if (tsuzuri::GetModeWords().confirmPanelKind != 3)
        return ::testing::AssertionFailure() << "no return-to-title confirmation opened";
    const int x = tsuzuri::GetEngineRuntime().letterboxX + dc::kPanelYesX;
    const int y = tsuzuri::GetEngineRuntime().letterboxY + dc::kPanelButtonY;
    s.MoveMouse(x, y);
    s.RunFrames(2);
    s.Click(x, y, 1, dc::kClickHoldFrames);
    s.RunFrames(dc::kClickHoldFrames + 1);
    return ::testing::AssertionSuccess();
}

TEST(ReturnToTitle, EveryWayBackEndsOnTheTitleMenu) {
    struct Way {
        const char* what;
        std::vector<dc::Step> steps;  // from the start to where the way is taken
        std::int32_t scene;           // the scene mode the way is taken in
        std::int32_t systemScreen;    // and the system screen open over it
        bool topBar;                  // else the strip
        bool confirmation;            // a はい to give
    };
    const Way ways[] = {
        {"the strip's タイトルへ戻る in the story", dc::StoryTo(2), tsuzuri::kSceneScript, 0, false, true},
        {"the top bar's タイトルへ in the story", dc::StoryTo(2), tsuzuri::kSceneScript, 0, true, true},
        {"the top bar's タイトルへ over the settings", dc::SettingsFromStop2({}), tsuzuri::kSceneScript, 4, true,
         true},
        {"the staff roll's タイトルへ戻る on the strip", dc::StaffRollAt(240), tsuzuri::kSceneStaffRoll, 0, false,
         false},
    };
    testing_support::Picture title;
    ASSERT_TRUE(testing_support::ReadPicture(testing_support::GoldenPath("title"), title));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Scenario s;
        ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"on the way", way.steps}));
        ASSERT_EQ(s.SceneMode(), way.scene);
        ASSERT_EQ(tsuzuri::GetModeWords().systemScreenState, way.systemScreen);
        ASSERT_NE(s.S(es::kGameMode), 0);
        ASSERT_TRUE(way.topBar ? PickTopBarItem(s) : s.PickWindowMenuItem("タイトルへ戻る"));
        if (way.confirmation) {
            ASSERT_TRUE(AnswerYes(s));
        }
        // The black, then the title's 600 ms fade.
        s.RunFrames(120);
        // Back in the window the title's frame was stored in (the settings,
        // closed on the way, put back the mode they were opened in).
        if (tsuzuri::GetConfigurationState().screenMode != 0) {
            s.PressKey(kMaximiseKey);
            s.RunFrames(10);
        }
        EXPECT_EQ(s.MainScriptName(), "TITLE");
        EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneClickMap) << "the title menu is not open";
        EXPECT_EQ(s.S(es::kGameMode), 0) << "a game still runs on the title";
        EXPECT_EQ(s.S(es::kTextWindowShown), 0) << "the story's message window is still shown";
        EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 0) << "a system screen is still open";
        for (const std::string& report : s.Reports())
            EXPECT_EQ(report.find("STITLE"), std::string::npos) << report;
        // The pointer where the golden title frame has it, on the circle.
        s.MoveMouse(512, 384);
        s.RunFrames(60);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
        ASSERT_EQ(width, title.width);
        ASSERT_EQ(height, title.height);
        EXPECT_TRUE(testing_support::FramesEqual("return-to-title", frame.data(), width, title.pixels.data(),
                                                 title.width, width, height))
            << "the screen is not the title menu";

        // The title works on: its circle starts a new game, which may save.
        s.Click(512, 384, 1, dc::kClickHoldFrames);
        s.RunFrames(dc::kStopSettleFrames[1]);
        EXPECT_EQ(s.MainScriptName(), "SCENE") << "the title's circle did not start the story again";
        EXPECT_EQ(s.S(es::kGameMode), 1);
        EXPECT_EQ(s.S(es::kSaveLockLevel), 0) << "saving stays locked in the new game";
    }
}

}  // namespace
