// A story that a script error stopped (a jump to a script the game lacks, an
// end with no call to return to) runs nothing more, but the way back to the
// title still leads there: the title script runs and shows its first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_words.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window_menu.h"
#include "presentation/message_window.h"
#include "screens/confirm_panel.h"
#include "support/scenario.h"

namespace {

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

ScenarioPicture Plain(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour)};
}

// The story's first line, then what stops it; the title's first line.
GameSources StoppingGame(const std::vector<std::string>& story) {
    GameSources game;
    game.scripts["_start"] = story;
    game.scripts["stitle"] = {"@JMP TITLE"};
    game.scripts["title"] = {"!V5=1", "タイトルの一行です。", "@STOP"};
    // The confirmation's panel and its buttons, so that its はい can be hit.
    game.pictures = {Plain("sys_panel", 200, 100, 0xFF404040), Plain("sys_panel_y1", 40, 20, 0xFF00A000),
                     Plain("sys_panel_y2", 40, 20, 0xFF00FF00), Plain("sys_panel_n1", 40, 20, 0xFFA00000),
                     Plain("sys_panel_n2", 40, 20, 0xFFFF0000)};
    return game;
}

std::string MessageText() {
    std::string text;
    for (const std::string& line : tsuzuri::GetMessageLines()) text += kit::Cp932ToUtf8Lossy(line);
    return text;
}

// Clicks on through the first line (the first click may only finish its
// reveal) until the script stops.
::testing::AssertionResult ClickUntilTheStoryStops(Scenario& s) {
    for (int i = 0; i < 5 && s.SceneMode() != tsuzuri::kSceneStopped; ++i) {
        s.Click(320, 240);
        s.RunFrames(30);
    }
    if (s.SceneMode() == tsuzuri::kSceneStopped) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the story did not stop: scene " << s.SceneMode() << ", wait "
                                         << s.WaitState() << ", script " << s.MainScriptName();
}


// The confirmation's はい, once its opening has run.
::testing::AssertionResult AnswerYes(Scenario& s) {
    s.RunFrames(20);
    if (tsuzuri::GetModeWords().confirmPanelKind != tsuzuri::kPanelReturnToTitle)
        return ::testing::AssertionFailure() << "no return-to-title confirmation opened";
    const tsuzuri::ConfirmPanel& panel = tsuzuri::GetConfirmPanel();
    const int x = panel.button1X + panel.buttonWidth / 2, y = panel.button1Y + panel.buttonHeight / 2;
    s.MoveMouse(x, y);
    s.RunFrames(2);
    s.Click(x, y, 1, 3);
    s.RunFrames(4);
    return ::testing::AssertionSuccess();
}

TEST(StoppedStory, EveryWayBackReachesTheTitle) {
    struct Way {
        const char* what;
        std::vector<std::string> story;
        bool confirmation;  // a はい to give; under TITLEMODE 2 the title comes at once
        const char* report; // what standard error said of the stop
    };
    const Way ways[] = {
        {"a jump to a missing script, the window menu and its confirmation",
         {"@SAVECTRL 0", "@TITLEMODE 0", "はじめの一行です。", "@JMP SCENE4"}, true, "スクリプト(SCENE4)がない"},
        {"a jump to a missing script, the window menu under TITLEMODE 2",
         {"@SAVECTRL 0", "@TITLEMODE 2", "はじめの一行です。", "@JMP SCENE4"}, false, "スクリプト(SCENE4)がない"},
        {"an end with no call to return to, the window menu and its confirmation",
         {"@SAVECTRL 0", "@TITLEMODE 0", "はじめの一行です。", "@END"}, true, "ネストエラーでリターンできない"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Scenario s;
        ASSERT_TRUE(s.Build(StoppingGame(way.story)));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunUntilScriptWaits(200);
        ASSERT_NE(MessageText().find("はじめの一行です。"), std::string::npos);
        ASSERT_TRUE(ClickUntilTheStoryStops(s));
        EXPECT_TRUE(s.Reported(way.report));

        ASSERT_TRUE(s.PickWindowMenuItem("タイトルへ戻る"));
        if (way.confirmation) {
            ASSERT_TRUE(AnswerYes(s));
        }
        // The black, then the title script's first line.
        s.RunFrames(120);
        EXPECT_EQ(s.MainScriptName(), "TITLE");
        EXPECT_EQ(s.V(5), 1) << "the title script did not run";
        EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneScript);
        EXPECT_NE(MessageText().find("タイトルの一行です。"), std::string::npos) << "the title's line is not shown";
    }
}

// The jump that failed is the whole story of the stop: the end the script
// then ran on to is no nesting error of its own.
TEST(StoppedStory, AFailedJumpIsReportedAloneAndNotAsANestingError) {
    GameSources game = StoppingGame({"はじめの一行です。", "@JMP SCENE4"});
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunUntilScriptWaits(200);
    ASSERT_TRUE(ClickUntilTheStoryStops(s));
    EXPECT_TRUE(s.Reported("スクリプト(SCENE4)がない"));
    EXPECT_FALSE(s.Reported("ネストエラー"));
}

// The mark a failed jump leaves lasts only until the next script is loaded
// into the main slot: an end with nothing to return to in the title that the
// way back led to is a nesting error of its own, and is said.
TEST(StoppedStory, AfterAFailedJumpAndTheWayBackALaterEndWithNothingToReturnToIsReported) {
    GameSources game = StoppingGame({"@SAVECTRL 0", "@TITLEMODE 0", "はじめの一行です。", "@JMP SCENE4"});
    game.scripts["title"] = {"!V5=1", "タイトルの一行です。", "@END"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunUntilScriptWaits(200);
    ASSERT_TRUE(ClickUntilTheStoryStops(s));
    ASSERT_TRUE(s.Reported("スクリプト(SCENE4)がない"));
    ASSERT_FALSE(s.Reported("ネストエラー"));

    ASSERT_TRUE(s.PickWindowMenuItem("タイトルへ戻る"));
    ASSERT_TRUE(AnswerYes(s));
    s.RunFrames(120);
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    ASSERT_NE(MessageText().find("タイトルの一行です。"), std::string::npos);
    ASSERT_TRUE(ClickUntilTheStoryStops(s));
    EXPECT_TRUE(s.Reported("ネストエラーでリターンできない"));
}

}  // namespace
