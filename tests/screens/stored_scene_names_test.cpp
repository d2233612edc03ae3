// The scene's stored names are handed back to the functions that set them
// whenever the scene is made again: a screen-mode change, a save and load,
// the scene backlog. Names long enough to live outside the string object
// show a setter that reads its argument after replacing the stored copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "presentation/background_layer.h"
#include "presentation/graphics_restore.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "screens/backlog.h"
#include "screens/gallery_definition.h"
#include "screens/save_files.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;

constexpr const char* kBackground = "BG_GARDEN_EVENING_01";
constexpr const char* kOverlay = "OVERLAY_SUNSET_GLOW_02";
constexpr const char* kLoopSe = "SE_RAIN_ON_THE_ROOF_LOOP";

TEST(StoredSceneNames, LongNamesSurviveEveryRebuildOfTheScene) {
    GameSources game;
    game.config += "cell 127 = 2\ncell 128 = 2\n";
    // One gallery picture, so that showing a background looks its name up.
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}", ":VIEW_1", "{", "TYPE:0", "SET:1", "}",
                             "{", std::string("1:") + kBackground, "}"};
    game.scripts["_start"] = {"!V1=1", "@STOP"};
    game.pictures.push_back({kBackground, 8, 8, std::vector<std::uint32_t>(64, 0xFF336699u)});
    game.pictures.push_back({kOverlay, 8, 8, std::vector<std::uint32_t>(64, 0x80FFFFFFu)});
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(2);
    SetEngineStateWord(engine_state::kGameMode, 1);
    // The five volumes up, so that the loop sound is looked for by name.
    for (int word = 90; word <= 94; ++word) SetUserConfigurationWord(word, 255);

    SetBackground(kBackground, -1);
    SetOverlay(kOverlay, -1);
    PlayLoopSe(kLoopSe, 0);
    const auto expectNames = [] {
        const SceneNames& names = GetSceneNames();
        EXPECT_EQ(names.background, kBackground);
        EXPECT_EQ(names.overlay, kOverlay);
        EXPECT_EQ(names.loopSeChannel0, kLoopSe);
    };
    expectNames();
    EXPECT_TRUE(IsGalleryPictureSeen(kBackground));

    {
        SCOPED_TRACE("screen-mode change");
        RecreateGraphics(1);
        expectNames();
    }
    {
        SCOPED_TRACE("save and load");
        WriteSaveFile(1);
        LoadSaveFile(1);
        expectNames();
    }
    {
        SCOPED_TRACE("scene backlog look");
        GetBacklogLists() = {{"text"}, {""}, {""}, {""}, {""}};
        OpenSceneBacklog();
        CloseSceneBacklog();
        expectNames();
    }
    s.RunFrames(2);
    expectNames();
}

}  // namespace
