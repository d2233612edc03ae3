// The example scenario: a start script that sets variables, jumps to
// another script and ends there.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace {

using scenario_testing::GameSources;
using scenario_testing::Scenario;

TEST(ExampleScenario, StartScriptSetsVariablesJumpsAndEnds) {
    GameSources game;
    game.scripts["_start"] = {"!V1=5", "!V2=V1*3", "@JMP NEXT", "!V9=99"};
    game.scripts["next"] = {"!V3=V2+1", "@END", "!V9=98"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(s.SceneMode(), 1);
    s.RunFrames(5);
    EXPECT_FALSE(s.Quit());
    EXPECT_EQ(s.V(1), 5);
    EXPECT_EQ(s.V(2), 15);
    EXPECT_EQ(s.V(3), 16);
    EXPECT_EQ(s.V(9), 0);  // neither line after the jump nor after END ran
    EXPECT_EQ(s.MainScriptName(), "NEXT");
    EXPECT_EQ(s.SceneMode(), 0);  // END stops the script
    int width = 0, height = 0;
    EXPECT_EQ(s.Frame(&width, &height).size(), 640u * 480u);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

}  // namespace
