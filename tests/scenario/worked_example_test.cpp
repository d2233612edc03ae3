// The worked example of the author's guide (tools/example): its build script,
// run with this build's tools, must make a game that starts without a
// complaint on its title menu, begins the story from はじめから, asks its
// choice, follows each option to its own lines in both scenes and comes
// back to the title menu at the end. Every screen it offers has its
// pictures, and its music and sounds start at levels that are heard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/mode_words.h"
#include "core/script_variables.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "presentation/message_window.h"
#include "presentation/text_choices.h"
#include "screens/save_files.h"
#include "screens/screen_pictures.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using scenario_testing::Scenario;

constexpr int kHold = 4;  // frames a player's click lasts

std::string MessageText() {
    std::string text;
    for (const std::string& line : tsuzuri::GetMessageLines()) text += kit::Cp932ToUtf8Lossy(line) + "\n";
    return text;
}

bool Shows(const std::string& fragment) { return MessageText().find(fragment) != std::string::npos; }

// Clicks on the scene (above the message window, clear of every button)
// until `done` holds; false when it still does not after `clicks` clicks.
bool ClickUntil(Scenario& s, const std::function<bool()>& done, int clicks = 20) {
    for (int i = 0; i < clicks && !done(); ++i) {
        s.Click(400, 200, 1, kHold);
        s.RunFrames(40);
        s.RunUntilScriptWaits(200);
    }
    return done();
}

// Builds the example with tools/example/build.sh into the test's folder
// (its working pictures too: they go to TMPDIR).
void BuildExample(const testing_support::TempFolder& dir) {
    const std::string run = "TMPDIR='" + dir.path() + "' TSUZURI_BUILD='" + std::string(TSUZURI_BINARY_DIR) + "' '" +
                            TSUZURI_SOURCE_DIR +
                            "/tools/example/build.sh' '" + dir.file("game") + "' >'" + dir.file("out.txt") +
                            "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << dir.read("out.txt");
}

// Plays from the title through the choice, picking option `pick`, to the
// title again; `pickedLine` and `letterLine` are what that option leads to
// in the first scene and in the second.
void PlayThrough(const std::string& game, int pick, const std::string& pickedLine, const std::string& letterLine) {
    Scenario s;
    ASSERT_TRUE(s.CopyGame(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    s.RunUntilScriptWaits(200);
    EXPECT_EQ(s.Reports(), std::vector<std::string>{}) << "the start complained";
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    ASSERT_EQ(s.SceneMode(), tsuzuri::kSceneClickMap) << "the title menu is not open";
    for (const tsuzuri::MissingScreenPictures& m : tsuzuri::FindMissingScreenPictures())
        ADD_FAILURE() << "the " << m.screen << " opens drawing nothing: it lacks " << m.pictures.front();
    // Master, music and sound-effect volumes.
    for (int word : {90, 91, 93}) EXPECT_GT(tsuzuri::GetUserConfigurationWord(word), 0) << "volume word " << word;

    // はじめから, the menu's first item (scripts/_map.s).
    s.Click(400, 355, 1, kHold);
    s.RunFrames(60);
    s.RunUntilScriptWaits(200);
    EXPECT_EQ(s.MainScriptName(), "SCENE1") << "はじめから did not start the story";
    EXPECT_TRUE(Shows("港町の小さな郵便局。")) << MessageText();

    ASSERT_TRUE(ClickUntil(s, [&] { return s.SceneMode() == tsuzuri::kSceneChoices; })) << "no choice came";
    EXPECT_TRUE(Shows("どうしよう？")) << MessageText();
    // The automatic save at the choice: the first slot of page 4.
    EXPECT_TRUE(kit::FileExists(tsuzuri::SaveFilePath(19)));

    const tsuzuri::ChoiceRegion& option = tsuzuri::GetChoiceRegions().regions[static_cast<std::size_t>(pick - 1)];
    s.Click((option.x1 + option.x2) / 2, (option.y1 + option.y2) / 2, 1, kHold);
    s.RunFrames(60);
    s.RunUntilScriptWaits(200);
    EXPECT_EQ(s.V(11), pick);
    EXPECT_TRUE(Shows(pickedLine)) << MessageText();

    // The second scene remembers the pick.
    ASSERT_TRUE(ClickUntil(s, [&] { return Shows(letterLine); })) << "the second scene's line for the pick never came";
    EXPECT_EQ(s.MainScriptName(), "SCENE2");

    // The ending goes back to the title menu.
    ASSERT_TRUE(ClickUntil(s, [&] {
        return s.MainScriptName() == "TITLE" && s.SceneMode() == tsuzuri::kSceneClickMap;
    })) << "the ending did not come back to the title menu";
    EXPECT_FALSE(s.Quit());
    EXPECT_EQ(s.Reports(), std::vector<std::string>{});
}

TEST(WorkedExample, ReadingTheLetterLeadsToItsOwnLinesAndBackToTheTitle) {
    testing_support::TempFolder dir;
    BuildExample(dir);
    if (HasFatalFailure()) return;
    PlayThrough(dir.file("game"), 1, "だめだめ、人の手紙を読むなんて。", "読まずに届けてくれて");
}

TEST(WorkedExample, DeliveringTheLetterLeadsToItsOwnLinesAndBackToTheTitle) {
    testing_support::TempFolder dir;
    BuildExample(dir);
    if (HasFatalFailure()) return;
    PlayThrough(dir.file("game"), 2, "よし、灯台まで届けに行こう！", "まっすぐ届けてくれて");
}

}  // namespace
