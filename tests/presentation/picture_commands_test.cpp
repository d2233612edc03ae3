// The picture and layer commands run from compiled script lines in a headless
// game: what each line leaves in the layers and the engine words, and which
// lines end the frame's run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/scene_names.h"
#include "core/skip_state.h"
#include "presentation/composer.h"
#include "presentation/message_window.h"
#include "presentation/sprites.h"
#include "support/scenario.h"

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

namespace {

namespace es = tsuzuri::engine_state;

ScenarioPicture Plain(const std::string& name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), colour)};
}

GameSources GameWith(std::vector<std::string> lines) {
    GameSources game;
    lines.push_back("@STOP");
    game.scripts["_start"] = std::move(lines);
    game.pictures = {Plain("ROOM", 640, 480, 0xFF204060u), Plain("A", 100, 300, 0xFFFF0000u),
                     Plain("B", 100, 300, 0xFF00FF00u)};
    return game;
}

struct LineCase {
    const char* what;
    std::vector<std::string> lines;
    int word;        // EngineState word checked
    std::int32_t expected;
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class PictureCommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(PictureCommandLines, LeaveTheirWords) {
    const LineCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith(c.lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    EXPECT_EQ(s.S(c.word), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PictureCommandLines,
    ::testing::Values(
        LineCase{"BgClearsSprites", {"@SPR A,B,0", "@BG ROOM,1"}, es::kSpriteCount, 0},
        LineCase{"BgKeepKeepsSprites", {"@SPR A,B,0", "@BGKEEP ROOM,1"}, es::kSpriteCount, 2},
        LineCase{"SetSprXFirst", {"!S74=5", "@SET_SPR X,100,,300"}, es::kSpriteLayoutX + 3, 100},
        LineCase{"SetSprEmptyKeeps", {"!S74=5", "@SET_SPR X,100,,300"}, es::kSpriteLayoutX + 4, 5},
        LineCase{"SetSprXLast", {"!S74=5", "@SET_SPR X,100,,300"}, es::kSpriteLayoutX + 5, 300},
        LineCase{"SetSprY", {"@SET_SPR Y,7,8"}, es::kSpriteLayoutY + 2, 8},
        LineCase{"ObjX", {"!V1=2", "@OBJ V1,10,20"}, 217, 10},
        LineCase{"ObjY", {"!V1=2", "@OBJ V1,10,20"}, 218, 20},
        LineCase{"ObjOutsideTableIgnored", {"@OBJ 32,10,20"}, 200 + 8 * 32 + 1, 0},
        LineCase{"BringZoomCount", {"@BRING 1,2"}, es::kBringCount, 2},
        LineCase{"ObjSetPlacesTheObject", {"@OBJ 0,10,20", "@OBJ_SET 0,A,1,2,0"}, 201, 1}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(PictureCommands, SprWithDashKeepsTheName) {
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith({"@SPR A,B,0", "@SPR -,A,0"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    EXPECT_EQ(tsuzuri::GetSceneNames().sprites[0], "A");
    EXPECT_EQ(tsuzuri::GetSceneNames().sprites[1], "A");
    EXPECT_EQ(s.S(es::kSpriteCount), 2);
}

TEST(PictureCommands, SprRemembersItsSourceLineForTheBacklog) {
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith({"!V1=1", "", "@SPR A,B,0"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    EXPECT_EQ(tsuzuri::GetLastSpriteLine(), 2);  // the third line, counted from 0 as records store it
}

// A background without an effect lets the next line run in the same frame;
// one with an effect ends the frame's run.
TEST(PictureCommands, BgYieldsOnlyWithAnEffect) {
    for (int effect : {0, 1}) {
        SCOPED_TRACE(effect);
        Scenario s;
        ASSERT_TRUE(s.Build(GameWith({"!V1=1", "@BG ROOM," + std::to_string(effect), "!V2=1"})));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        for (int i = 0; i < 20 && s.V(1) == 0; ++i) s.RunFrames(1);
        ASSERT_EQ(s.V(1), 1);
        EXPECT_EQ(s.V(2), effect == 0 ? 1 : 0);
    }
}

TEST(PictureCommands, ShakeDefaultsAreShortenedWhileSkipping) {
    for (bool skipping : {false, true}) {
        SCOPED_TRACE(skipping);
        Scenario s;
        ASSERT_TRUE(s.Build(GameWith({"@SHAKE 0,0,0", "!V3=1"})));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        tsuzuri::GetSkipState().skipMode = skipping ? 1 : 0;
        for (int i = 0; i < 300 && s.V(3) == 0; ++i) s.RunFrames(1);
        ASSERT_EQ(s.V(3), 1);
        // The shake may have run out by now; its length and amplitude stay.
        const tsuzuri::ShakeState& shake = tsuzuri::GetShakeState();
        EXPECT_EQ(shake.amplitude, 10);
        EXPECT_EQ(shake.initialSteps, skipping ? 4 : 8);
    }
}

TEST(PictureCommands, ObjectNumberOutsideTheTableIsReported) {
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith({"@OBJ_SET 40,A,1,2,0", "!V1=1"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_TRUE(s.Reported("OBJ_SET"));
}

// Every handler reads exactly the operands the compiler wrote for its line.
TEST(PictureCommands, EveryCommandReadsItsWholeRecord) {
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith({
        "@BG ROOM,0",        "@BGKEEP ROOM,0",     "@SPR A,B,0",        "@CLRS 0",
        "@SPR A,0",          "@IN_SPR 0,10,5,5",   "@OUT_SPR 0,10,5,5", "@MOV_SPR 0,10,5,5",
        "@POS_SPR 0,1,2,3",  "@CHAR 5,A,10,20",    "@TRANS_SPR 5,128",  "@ZOOM_SPR 5,100,0",
        "@DEL_CHAR 5",       "@BRING 1,2",         "@SET_SPR X,1,2",    "@SET_SPR R",
        "@OBJ_SET 0,A,1,2,0", "@OBJ_MOV 0,10,5,5,0", "@OBJ_DEL 0",      "@OBJ 0,1,2",
        "@FACE A,0",         "@OVR A,0",           "@MASK A",           "@MAKE_MASK 3",
        "@MFADE 10,A",       "@UPDATE 0",          "@MANPU A,0",        "@SHAKE 0,3,20",
        "@BGZOOM 1000,0,0,0", "@BG_ANIM X,0",      "@MEMCLR",           "!V1=1",
    })));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    for (int i = 0; i < 600 && s.V(1) == 0; ++i) s.RunFrames(1);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_FALSE(s.Reported("コマンドの長さが引数と合わない"));
    EXPECT_FALSE(s.Reported("コマンドの引数が足りない"));
}

// A movie or sequence that is not there: ANIM is reported and the script goes on.
TEST(PictureCommands, AnimIsReportedAndSkipped) {
    Scenario s;
    ASSERT_TRUE(s.Build(GameWith({"@ANIM OPENING", "!V1=1"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_TRUE(s.Reported("ANIM:OPENING"));
}

}  // namespace
