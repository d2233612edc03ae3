// The gallery in a running game: VIEWER opens a page of the compiled "_VIEW"
// definition, a scene item replays its scene and comes back to the same
// page, a right click leaves for the script after VIEWER; seen pictures
// outlive the program, and FULLOPEN keeps them at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mode_words.h"
#include "presentation/message_window.h"
#include "core/script_variables.h"
#include "screens/gallery.h"
#include "screens/save_files.h"
#include "script/script_slot.h"
#include "script/variable_space.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

ScenarioPicture Solid(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

GameSources ReplayGame() {
    GameSources game;
    game.scripts["_view"] = {
        "#RULE_VIEWER",
        ":VIEW_0", "{", "M1:600,0,640,20", "}",
        ":VIEW_1", "{", "TYPE:1", "1:100,100", "2:300,100", "3:500,100", "THM_SIZE:100,80", "SET:1", "}",
        "{", "GRA:SCN_B,SCN_S",
        "1:5,REPLAY.SECOND,二人の場面,",
        "2:6,REPLAY,まだ見ていない,",
        "3:5,NOSUCH,なくなった場面,",
        "}",
    };
    game.scripts["_start"] = {"!E5=1", "@VIEWER 1", "!V1=V1+1", "@END"};
    // The replay notes the game mode it runs in.
    game.scripts["replay"] = {"!V2=1", "@END", ":SECOND", "!V3=S1", "!V4=V4+1", "@END"};
    game.pictures = {Solid("SCN_B", 640, 480, 0xFF202020), Solid("SCN_S", 640, 480, 0xFFE0E0E0)};
    return game;
}

TEST(GalleryScenario, ASceneReplaysAndComesBackToItsPage) {
    Scenario s;
    ASSERT_TRUE(s.Build(ReplayGame()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(GetGalleryScreen().page, 1);

    // A locked scene does nothing.
    s.MoveMouse(350, 140);
    s.Click(350, 140);
    s.RunFrames(5);
    EXPECT_EQ(s.SceneMode(), kSceneGallery);

    s.MoveMouse(150, 140);
    s.Click(150, 140);
    s.RunFrames(150);  // the replay's fade from black takes 64 frames
    EXPECT_EQ(s.V(2), 0) << "the replay starts at its label";
    EXPECT_EQ(s.V(3), 2) << "in replay mode";
    EXPECT_EQ(s.V(4), 1);
    // Its END brings the same page back, with the script after VIEWER
    // waiting for it.
    EXPECT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(s.S(1), 0);
    EXPECT_EQ(GetGalleryScreen().page, 1);
    EXPECT_EQ(s.MainScriptName(), "_START");
    EXPECT_EQ(s.V(1), 0);

    // A right click leaves; the script goes on after VIEWER.
    s.MoveMouse(20, 20);
    s.Click(20, 20, 2);
    s.RunFrames(60);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.V(4), 1);
    EXPECT_NE(s.SceneMode(), kSceneGallery);
}

TEST(GalleryScenario, AReplayWhoseScriptIsMissingStaysInTheGallery) {
    Scenario s;
    ASSERT_TRUE(s.Build(ReplayGame()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    s.MoveMouse(550, 140);
    s.Click(550, 140);
    s.RunFrames(30);
    EXPECT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(s.S(1), 0);
    EXPECT_TRUE(s.Reported("NOSUCH"));
    EXPECT_EQ(s.MainScriptName(), "_START");
}

TEST(GalleryScenario, SeenPicturesOutliveTheProgram) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}", ":VIEW_1", "{", "TYPE:0", "SET:1", "}",
                             "{", "1:BG01,BG02", "2:bg03", "}"};
    game.scripts["_start"] = {"@GRA_ENTRY BG02", "@BG BG03", "@END"};
    game.pictures = {Solid("BG03", 640, 480, 0xFF336699)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    EXPECT_TRUE(IsGalleryPictureSeen("BG02"));
    EXPECT_TRUE(IsGalleryPictureSeen("BG03"));  // shown as a background
    s.Stop();

    ASSERT_TRUE(s.Start());  // the system data written at the exit is read again
    EXPECT_EQ(GetGalleryPictureRegistry().names, (std::vector<std::string>{"BG01", "BG02", "BG03"}));
    EXPECT_FALSE(IsGalleryPictureSeen("BG01"));
    EXPECT_TRUE(IsGalleryPictureSeen("bg02"));
    EXPECT_EQ(TestPictureSeenFlag(2), 1);
    EXPECT_EQ(TestPersistentFlag(kGalleryPictureSeenFlag), 1);
}

// FULLOPEN keeps what it opened at once: the system data file holds it
// straight after, not only once the program exits.
TEST(GalleryScenario, FullOpenWritesTheSystemDataAtOnce) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}",
                             ":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:BG01,BG02", "}",
                             ":VIEW_2", "{", "TYPE:1", "1:100,100", "THM_SIZE:100,80", "SET:1", "}",
                             "{", "1:6,REPLAY,場面,", "}"};
    // The flag's own write leaves a system data file from before FULLOPEN.
    game.scripts["_start"] = {"@FLAGSET E,3,3,1", "@FULLOPEN", "@END"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    ASSERT_TRUE(IsGalleryPictureSeen("BG02"));
    ASSERT_EQ(TestPersistentFlag(6), 1);  // the scene's flag

    const std::string file = s.ReadGameFile("save/save00.sav");
    ASSERT_GE(file.size(), static_cast<std::size_t>(kSystemDataPersistentFlagsOffset + kBankECount / 8));
    const ScriptVariables& v = GetScriptVariables();
    auto kept = [&](int offset, std::size_t size) { return std::string(file, static_cast<std::size_t>(offset), size); };
    EXPECT_TRUE(kept(kSystemDataPictureSeenOffset, v.pictureSeenFlags.size()) ==
                std::string(v.pictureSeenFlags.begin(), v.pictureSeenFlags.end()))
        << "the seen pictures are not in the file";
    EXPECT_TRUE(kept(kSystemDataPersistentFlagsOffset, kBankECount / 8) ==
                std::string(v.persistentFlagBits.begin(), v.persistentFlagBits.begin() + kBankECount / 8))
        << "the persistent flags are not in the file";
}

// The demo's title offers the gallery; its scene page replays the story in
// replay mode.
TEST(GalleryScenario, TheDemosScenePageReplaysTheStory) {
    const demo_checkpoints::Checkpoint* scenes = nullptr;
    for (const demo_checkpoints::Checkpoint& c : demo_checkpoints::DemoCheckpoints())
        if (c.name == "gallery_scenes") scenes = &c;
    ASSERT_NE(scenes, nullptr);
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, *scenes));
    ASSERT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(GetGalleryScreen().page, 2);
    EXPECT_EQ(GetGalleryPage().sets[0].items[0].status, GalleryItemStatus::kComplete);
    EXPECT_EQ(GetGalleryPage().sets[0].items[1].status, GalleryItemStatus::kLocked);
    EXPECT_TRUE(IsGalleryPictureSeen("LOGO"));
    EXPECT_FALSE(IsGalleryPictureSeen("BG_GARDEN"));
    s.MoveMouse(demo_checkpoints::kGalleryFirstSceneX, demo_checkpoints::kGalleryFirstSceneY);
    s.Click(demo_checkpoints::kGalleryFirstSceneX, demo_checkpoints::kGalleryFirstSceneY, 1, 4);
    s.RunFrames(120);
    EXPECT_EQ(s.MainScriptName(), "SCENE");
    EXPECT_EQ(s.S(1), 2);
    EXPECT_EQ(s.SceneMode(), kSceneScript);
    EXPECT_TRUE(IsGalleryPictureSeen("#STUDYRD"));  // the replay shows the study
}

// In the replay the SAVE and LOAD buttons are drawn dimmed (the golden frame
// scene_replay shows them); a click on one opens nothing and is not a click
// on the scene, so the line stays.
TEST(GalleryScenario, ADimmedButtonInTheReplayTakesTheClickAndDoesNothing) {
    const demo_checkpoints::Checkpoint* replay = nullptr;
    for (const demo_checkpoints::Checkpoint& c : demo_checkpoints::DemoCheckpoints())
        if (c.name == "scene_replay") replay = &c;
    ASSERT_NE(replay, nullptr);
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, *replay));
    ASSERT_EQ(s.S(1), 2) << "not in replay mode";
    const std::vector<std::string> line = GetMessageLines();
    ASSERT_FALSE(line.empty());
    for (const int x : {demo_checkpoints::kSaveButtonX, demo_checkpoints::kLoadButtonX}) {
        SCOPED_TRACE(x);
        s.MoveMouse(x, demo_checkpoints::kSaveButtonY);
        s.Click(x, demo_checkpoints::kSaveButtonY, 1, 4);
        s.RunFrames(60);
        EXPECT_EQ(GetModeWords().systemScreenState, 0) << "a screen opened";
        EXPECT_EQ(GetMessageLines(), line) << "the click went on with the text";
    }
    // Beside the buttons the click still goes on.
    s.Click(512, 300, 1, 4);
    s.RunFrames(60);
    EXPECT_NE(GetMessageLines(), line);
}

}  // namespace
