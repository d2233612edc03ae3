// The demo game, built from its own sources in demo/, starts, runs its start
// script and waits for the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/configuration.h"
#include "data/set_definitions.h"
#include "engine/screen_modes.h"
#include "kit/registry.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario_testing;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

GameSources DemoSources() {
    const fs::path demo = fs::path(TSUZURI_SOURCE_DIR) / "demo";
    GameSources game;
    game.config = ReadText(demo / "config.txt");
    for (const auto& entry : fs::directory_iterator(demo / "scripts")) {
        if (entry.path().extension() != ".s") continue;
        std::vector<std::string> lines;
        std::istringstream text(ReadText(entry.path()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        game.scripts[entry.path().stem().string()] = lines;
    }
    return game;
}

TEST(DemoGame, StartsRunsItsStartScriptAndWaitsForThePlayer) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_FALSE(tsuzuri::SpriteSetList.empty());
    EXPECT_FALSE(tsuzuri::BgSetList.empty());
    s.RunFrames(30);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.MainScriptName(), "_START");  // still waiting for the click
    EXPECT_FALSE(s.Quit());
    s.Click(400, 300, 1, 4);  // held for four frames, as a player clicks
    s.RunFrames(10);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    s.Click(400, 300, 1, 4);  // held for four frames, as a player clicks
    s.RunFrames(10);
    EXPECT_EQ(s.V(2), 1);  // the title counts the clicks
    EXPECT_EQ(s.SceneMode(), 1);
}

TEST(DemoGame, ItsSettingsSurviveARestart) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    ASSERT_EQ(tsuzuri::SetScreenMode(tsuzuri::kMaximizedMode), 0);
    s.Stop();
    kit::ReloadRegistry();  // a new run knows only the file
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, tsuzuri::kMaximizedMode);
}

}  // namespace
