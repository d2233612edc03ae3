// The staff roll in a small game: how its lines rise and fade, how it paces
// the script, fast mode after the game is cleared, the cross-fade of its
// backgrounds and the 256-frame end back to the script scene.
#include "screens/staff_roll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window_menu.h"
#include "presentation/graphics_restore.h"
#include "script/variable_space.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

namespace es = engine_state;

constexpr int kInterval = 100;  // milliseconds between lines
constexpr int kLineHeight = 40;

ScenarioPicture Plain(const std::string& name, std::uint32_t colour) {
    return {name, 640, 480, std::vector<std::uint32_t>(640u * 480u, colour)};
}

// The start script is the game's main script.
GameSources RollGame(std::vector<std::string> script) {
    GameSources game;
    game.config += "cell 17 = 24\n";  // the message glyph pitch sizes the lines
    game.scripts["_start"] = std::move(script);
    game.pictures = {Plain("red", 0xFFFF0000u), Plain("blue", 0xFF0000FFu)};
    return game;
}

class StaffRollTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> script = {"!V1=1", "@END"}) {
        ASSERT_TRUE(s.Build(RollGame(std::move(script))));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
    }
    void TearDown() override {
        if (GetModeWords().sceneMode == kSceneStaffRoll) CloseStaffRoll();
    }
    // The roll opened with one line just added (slot 1), the script not
    // consulted: the steps are run by hand.
    StaffRollLine& OpenWithLine() {
        OpenStaffRoll(320, kInterval, kLineHeight);
        AddStaffRollLine("STAFF");
        return GetStaffRoll().lines[1];
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) StepStaffRoll();
    }
    Scenario s;
};

TEST_F(StaffRollTest, LinesRiseFadeInAndFadeOutNearTheTop) {
    Start();
    struct Case {
        int steps;
        int y;
        int alpha;
        bool present;
    };
    // A line starts at y 600 with alpha 1, gains 2 a step up to 255 and, below
    // y 128, follows 2 y until it leaves at y 0.
    const Case cases[] = {
        {0, 600, 1, true},    {1, 599, 3, true},   {127, 473, 255, true},
        {473, 127, 254, true}, {599, 1, 2, true},   {600, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        OpenWithLine();
        Steps(c.steps);
        const StaffRollLine& line = GetStaffRoll().lines[1];
        EXPECT_EQ(line.image != -1, c.present);
        EXPECT_EQ(line.graph != -1, c.present);
        if (c.present) {
            EXPECT_EQ(line.y, c.y);
            EXPECT_EQ(line.alpha, c.alpha);
        }
        CloseStaffRoll();
    }
}

TEST_F(StaffRollTest, OpeningSizesTheRingAndRejectsALineHeightOfZero) {
    Start();
    const int height = GetEngineRuntime().gameHeight;
    struct Case {
        int lineHeight;
        int ringSize;
        int sceneMode;
    };
    const Case cases[] = {
        {kLineHeight, height / kLineHeight + 10, kSceneStaffRoll},
        {1, kStaffRollMaxSlots, kSceneStaffRoll},  // the arrays bound the ring
        {0, 0, kSceneScript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineHeight);
        GetStaffRoll().ringSize = 0;
        GetModeWords().sceneMode = kSceneScript;
        OpenStaffRoll(320, kInterval, c.lineHeight);
        EXPECT_EQ(GetStaffRoll().ringSize, c.ringSize);
        EXPECT_EQ(GetModeWords().sceneMode, c.sceneMode);
        if (c.sceneMode == kSceneStaffRoll) {
            EXPECT_EQ(GetEngineStateWord(es::kBgmPlayOnce), 1);
            CloseStaffRoll();
        }
    }
    EXPECT_TRUE(s.Reported("ROLLMODE"));
}

TEST_F(StaffRollTest, ABlankLineAdvancesTheRingAndACaughtUpSlotIsReused) {
    Start();
    OpenWithLine();
    AddStaffRollLine("");
    EXPECT_EQ(GetStaffRoll().cursor, 2);
    EXPECT_EQ(GetStaffRoll().lines[2].image, -1);
    // Going round the whole ring frees the first line early, still rising.
    for (int n = 0; n < GetStaffRoll().ringSize - 1; ++n) AddStaffRollLine("X");
    EXPECT_EQ(GetStaffRoll().cursor, 1);
    EXPECT_EQ(GetStaffRoll().lines[1].y, kStaffRollLineStartY);
    EXPECT_EQ(GetStaffRoll().lines[1].alpha, 1);
}

TEST_F(StaffRollTest, TheNextRecordIsAskedForOncePerInterval) {
    Start();
    struct Case {
        int interval;
        int stepsUntilAsked;  // 166 tenths of a millisecond a step
    };
    const Case cases[] = {{kInterval, 7}, {16, 1}, {17, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        OpenStaffRoll(320, c.interval, kLineHeight);
        AddStaffRollLine("A");
        EXPECT_EQ(GetEngineRuntime().rollStepsScript, 0);
        Steps(c.stepsUntilAsked - 1);
        EXPECT_EQ(GetEngineRuntime().rollStepsScript, 0);
        Steps(1);
        EXPECT_EQ(GetEngineRuntime().rollStepsScript, 1);
        CloseStaffRoll();
    }
}

TEST_F(StaffRollTest, TheScriptFeedsTheRollAndGoesOnAfterItsEnd) {
    // Start() has run two frames: the roll opened and took its first line.
    Start({"@ROLLMODE 1,320,100,40", "ONE", "", "TWO", "@BG red", "THREE", "@ROLLMODE 0", "!V1=5", "@END"});
    EXPECT_EQ(GetModeWords().sceneMode, kSceneStaffRoll);
    EXPECT_EQ(GetStaffRoll().cursor, 1);
    s.RunFrames(40);
    const StaffRoll& roll = GetStaffRoll();
    EXPECT_EQ(roll.cursor, 4);  // ONE, the blank, TWO, THREE
    EXPECT_EQ(roll.lines[2].image, -1);
    EXPECT_EQ(roll.backgrounds[1].name, "RED");
    EXPECT_NE(roll.endCounter, 0);
    EXPECT_EQ(s.V(1), 0);  // no records while the roll ends
    s.RunFrames(kStaffRollEndFrames + 2);
    EXPECT_EQ(s.V(1), 5);
}

TEST_F(StaffRollTest, AClickSpeedsTheRollUpOnlyOnceTheGameIsCleared) {
    Start();
    StaffRollLine& line = OpenWithLine();
    HandleStaffRollClick(1);
    Steps(1);
    EXPECT_EQ(line.y, 599);
    SetPersistentFlag(999);
    HandleStaffRollClick(1);
    Steps(1);
    EXPECT_EQ(line.y, 599 - kStaffRollFastSteps);
    // Caught-up steps do not add to fast mode.
    GetEngineRuntime().catchUpSteps = 5;
    Steps(1);
    EXPECT_EQ(line.y, 599 - 2 * kStaffRollFastSteps);
    ClearPersistentFlag(999);
}

TEST_F(StaffRollTest, SleepStopsTheLinesButNotTheirFade) {
    Start();
    StaffRollLine& line = OpenWithLine();
    Steps(3);
    PauseStaffRoll();
    Steps(10);
    EXPECT_EQ(line.y, 597);
    EXPECT_EQ(line.alpha, 1 + 13 * 2);
}

TEST_F(StaffRollTest, ANewBackgroundFadesInOverTheOneBefore) {
    Start();
    OpenStaffRoll(320, kInterval, kLineHeight);
    SetStaffRollBackground("red");
    Steps(10);
    StaffRoll& roll = GetStaffRoll();
    EXPECT_EQ(roll.backgrounds[1].fade, 10);
    SetStaffRollBackground("blue");
    EXPECT_EQ(roll.current, 0);
    EXPECT_EQ(roll.backgrounds[0].fade, 0);
    ASSERT_NE(roll.backgrounds[0].graph, -1);
    ASSERT_NE(roll.backgrounds[1].graph, -1);
    // Red, only partly faded in, is now drawn whole underneath blue, which
    // the frame's own step has brought to 1 of 255.
    // (The finished start script is kept from running again.)
    GetEngineRuntime().rollStepsScript = 0;
    s.RunFrames(1);
    int w = 0;
    std::vector<std::uint32_t> frame = s.Frame(&w);
    EXPECT_EQ(frame.at(10u * static_cast<std::size_t>(w) + 10u) & 0xFFFFFFu, 0xFE0001u);
    Steps(300);
    EXPECT_EQ(roll.backgrounds[0].fade, 255);
    GetEngineRuntime().rollStepsScript = 0;
    s.RunFrames(1);
    frame = s.Frame(&w);
    EXPECT_EQ(frame.at(10u * static_cast<std::size_t>(w) + 10u) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(StaffRollTest, TheEndFadesForTwoHundredFiftySixFramesThenReturnsToTheScript) {
    Start();
    StaffRollLine& line = OpenWithLine();
    SetStaffRollBackground("red");
    s.RunFrames(5);
    const int y = line.y;
    const int graph = line.graph;
    EndStaffRoll();
    EXPECT_EQ(line.image, -1);
    EXPECT_EQ(line.graph, graph);  // drawn through the fade
    s.RunFrames(kStaffRollEndFrames);
    EXPECT_EQ(line.y, y);  // the lines stand still
    EXPECT_EQ(GetEngineRuntime().rollStepsScript, 0);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneStaffRoll);
    // The memory clearing waits for the frame after the last draw.
    s.RunFrames(1);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetEngineStateWord(es::kBgmPlayOnce), 0);
    EXPECT_EQ(GetStaffRoll().endCounter, 0);
    EXPECT_EQ(line.graph, -1);
    EXPECT_EQ(GetStaffRoll().backgrounds[1].graph, -1);
}

TEST_F(StaffRollTest, LostGraphsAreMadeAgainAndStandingLinesForgotten) {
    Start();
    StaffRollLine& rising = OpenWithLine();
    SetStaffRollBackground("red");
    RecreateGraphics(1);
    EXPECT_NE(rising.graph, -1);
    EXPECT_NE(GetStaffRoll().backgrounds[1].graph, -1);
    EndStaffRoll();
    RecreateGraphics(1);
    // The standing line has no image to be made from: its old handle is gone.
    EXPECT_EQ(rising.graph, -1);
    EXPECT_NE(GetStaffRoll().backgrounds[1].graph, -1);
}

// The end fade scales every level by (256 - frames into the end) / 256:
// the background, faded in whole, goes from just below full to nothing.
TEST_F(StaffRollTest, TheEndFadeDimsTheBackgroundFrameByFrame) {
    Start();
    OpenStaffRoll(320, kInterval, kLineHeight);
    SetStaffRollBackground("red");
    Steps(300);
    EXPECT_EQ(GetStaffRoll().backgrounds[1].fade, 255);
    EndStaffRoll();
    GetEngineRuntime().rollStepsScript = 0;  // the finished start script stays finished
    struct Case {
        int framesInto;
        std::uint32_t red;
    };
    // Red drawn over black at level f x 255 / 256, f = 256 - frames.
    const Case cases[] = {{1, 254}, {2, 253}, {128, 127}, {255, 0}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesInto);
        s.RunFrames(c.framesInto - run);
        run = c.framesInto;
        int w = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&w);
        EXPECT_EQ(frame.at(10u * static_cast<std::size_t>(w) + 10u) & 0xFFFFFFu, c.red << 16);
    }
}

// A game saved while the roll fades out could not resume it: to the end of
// the fade the window menu offers only the way back to the title, as while
// the lines rise, and the game's menu comes back with the script scene.
TEST_F(StaffRollTest, TheWindowMenuStaysTheRollsUntilItsEndFadeIsOver) {
    Start();
    ASSERT_EQ(GetConfigurationState().screenMode, 0);
    const auto shown = [](const char* name) {
        kit::WindowMenuBox box{};
        return kit::GetWindowMenuItemBox(kit::Sj(name), &box) == 0;
    };
    OpenWithLine();
    EXPECT_TRUE(shown("タイトルへ戻る"));
    EXPECT_FALSE(shown("セーブ"));
    EndStaffRoll();
    GetEngineRuntime().rollStepsScript = 0;  // the finished start script stays finished
    s.RunFrames(10);
    for (const char* name : {"セーブ", "ロード", "設定"}) EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("タイトルへ戻る"));
    kit::HeadlessPushMenuPick(kit::Sj("セーブ"));
    s.RunFrames(2);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);  // no save screen over the fade
    s.RunFrames(kStaffRollEndFrames);
    ASSERT_NE(GetModeWords().sceneMode, kSceneStaffRoll);
    for (const char* name : {"セーブ", "ロード", "設定", "タイトルへ戻る"}) EXPECT_TRUE(shown(name)) << name;
}

}  // namespace
