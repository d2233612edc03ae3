// Choices and click maps in a running game, decided by the player's clicks:
// a menu or map opened by a CALL2 sub-script goes on in the sub-script at
// the chosen option and then back in the main script, a closed map stays as
// the background, and a map the table lacks opens nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scenario.h"

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

namespace {

constexpr std::uint32_t kBase = 0xFF204060u;
constexpr std::uint32_t kHover = 0xFFE0C0A0u;

ScenarioPicture Plain(const std::string& name, std::uint32_t colour) {
    return {name, 640, 480, std::vector<std::uint32_t>(640u * 480u, colour)};
}

GameSources Game(std::vector<std::string> sub) {
    GameSources game;
    game.scripts["_start"] = {"@CALL2 SUB", "!V3=1", "@STOP"};
    game.scripts["sub"] = std::move(sub);
    game.scripts["_MAP"] = {"#RULE_MAP_OLD", ":M", "TYPE:0", "GRA:BASE,HOV,0", "0,0,0,320,480", "0,320,0,640,480"};
    game.pictures = {Plain("BASE", kBase), Plain("HOV", kHover)};
    return game;
}

std::uint32_t Pixel(const Scenario& s, int x, int y) {
    int width = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width);
    return frame[static_cast<std::size_t>(y * width + x)] | 0xFF000000u;
}

TEST(ChoicesInAGame, AMenuOfASubScriptGoesOnInTheSubScriptAtTheChosenOption) {
    Scenario s;
    ASSERT_TRUE(s.Build(Game({"@SELECT", "{", "<First", "!V1=1", "<Second", "!V1=2", "}", "!V2=1", "@END"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(40);  // the menu is open and its transition over
    ASSERT_EQ(s.SceneMode(), 2);
    // Two buttons of 500 x 40 centred in 640 x 480: the first at y 180.
    s.Click(320, 190);
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);  // the first option's body, not the last one's
    EXPECT_EQ(s.V(2), 1);  // after the block, still in the sub-script
    EXPECT_EQ(s.V(3), 1);  // and back in the main script after its CALL2
}

TEST(ChoicesInAGame, AMapOfASubScriptLeavesTheSubScriptRunningAndStaysAsTheBackground) {
    Scenario s;
    ASSERT_TRUE(s.Build(Game({"@CLICKMAP M", "{", "<Left", "!V1=1", "<Right", "!V1=2", "}", "!V2=1", "@END"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(40);
    ASSERT_EQ(s.SceneMode(), 3);
    s.Click(100, 100);
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.V(2), 1);
    EXPECT_EQ(s.V(3), 1);
    EXPECT_EQ(Pixel(s, 100, 100), kHover);  // the decided region as it was hovered
    EXPECT_EQ(Pixel(s, 500, 100), kBase);
}

TEST(ChoicesInAGame, AMapTheTableLacksOpensNothingAndTheScriptGoesOnAfterTheBlock) {
    Scenario s;
    ASSERT_TRUE(s.Build(Game({"@CLICKMAP NOPE", "{", "<Left", "!V1=1", "<Right", "!V1=2", "}", "!V2=1", "@END"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 0);  // no option was taken
    EXPECT_EQ(s.V(2), 1);
    EXPECT_EQ(s.V(3), 1);
    EXPECT_TRUE(s.Reported("CMAP NOPE"));
}

}  // namespace
