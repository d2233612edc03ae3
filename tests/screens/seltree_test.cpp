// The scenario tree's table: nodes, layout lines, scene counts, FULL, and
// which nodes a level lists for its selections and page; then the screen in
// a small game: clicking down the levels and pages, a scene's replay and its
// way back with SELTREE CONTINUE.
#include "screens/seltree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/variable_space.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;

std::vector<std::string> Sj(const std::vector<std::string>& utf8) {
    std::vector<std::string> lines;
    for (const std::string& line : utf8) lines.push_back(kit::Sj(line));
    return lines;
}

// Two chapters; the first has three pages, the second two.
//   0 CH1  1 BR1  2 SC1  3 SC2  4 page  5 BR2  6 SC3  7 CH2  8 BR3  9 page  10 BR4
std::vector<std::string> TwoChapters() {
    return Sj({"●901,10,10,ch1,bg_a", "○902,10,60,br1,br_a", "・903,10,10,sc1,scr1",
               "・904,10,60,sc2,scr2.l1", "▲0", "○905,10,60,br2,br_b", "・906,10,10,sc3,scr3",
               "●907,10,60,ch2,bg_b", "○908,10,10,br3,br_c", "▲0", "○909,10,10,br4,br_d", "", "; a comment"});
}

void ClearFlags() {
    for (int flag = 901; flag <= 909; ++flag) ClearPersistentFlag(flag);
}

TEST(SeltreeTable, ALevelListsTheNodesOfItsSelectionAndPage) {
    ClearFlags();
    ReadSeltreeDefinition(TwoChapters(), false);
    struct Case {
        int level, chapter, branch, page;
        std::vector<int> listed;
        std::string background;
        int pageCount;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {0, 7}, "CP01", 0},
        {1, 0, 0, 0, {1}, "BG_A", 2},
        {1, 0, 0, 1, {5}, "BG_A", 2},
        // A tab beyond the chapter's pages reaches the next chapter's page break.
        {1, 0, 0, 2, {10}, "BG_A", 2},
        {1, 0, 0, 3, {}, "BG_A", 2},
        {1, 1, 0, 0, {8}, "BG_B", 2},
        {1, 2, 0, 0, {}, "", 0},
        {2, 0, 0, 0, {2, 3}, "BR_A", 0},
        {2, 0, 0, 1, {6}, "BR_B", 0},
        {2, 1, 0, 1, {}, "BR_D", 0},  // a branch without scenes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.chapter << " " << c.branch << " " << c.page);
        Seltree& tree = GetSeltree();
        tree.level = c.level;
        tree.selection = {c.chapter, c.branch, 0};
        tree.page = c.page;
        EXPECT_EQ(ListSeltreeLevel(), c.background);
        EXPECT_EQ(tree.listed, c.listed);
        EXPECT_EQ(tree.pageCount, c.pageCount);
    }
}

TEST(SeltreeTable, FullUnlocksEveryNodeAndScenesCountForTheirBranch) {
    ClearFlags();
    SetPersistentFlag(904);
    ReadSeltreeDefinition(TwoChapters(), false);
    const Seltree& tree = GetSeltree();
    ASSERT_EQ(tree.nodes.size(), 11u);
    EXPECT_FALSE(tree.nodes[2].seen);
    EXPECT_TRUE(tree.nodes[3].seen);
    EXPECT_EQ(tree.nodes[1].sceneCount, 2);
    EXPECT_EQ(tree.nodes[1].seenSceneCount, 1);
    EXPECT_EQ(tree.nodes[5].sceneCount, 1);
    EXPECT_EQ(tree.nodes[0].sceneCount, 0);
    EXPECT_EQ(tree.nodes[3].picture, "SCR2.L1");  // upper-cased, the label kept

    ReadSeltreeDefinition(TwoChapters(), true);
    for (int flag = 901; flag <= 909; ++flag) EXPECT_NE(TestPersistentFlag(flag), 0) << flag;
    EXPECT_EQ(GetSeltree().nodes[1].seenSceneCount, 2);
    ClearFlags();
}

TEST(SeltreeTable, LayoutLinesAndLimits) {
    std::vector<std::string> lines = {"exit:1,2,3,4", "PAGE:5,6,7,8,10,11,12,13", "DESC2:1,2,3,4,5,6",
                                      "DESCX:9,9,9", "DESC4:7,7,7", "DESC0:8,8,8"};
    for (int n = 0; n < 60; ++n) lines.push_back(kit::Sj("●0,0,0,c,p"));
    for (int n = 0; n < kSeltreeMaxNodes; ++n) lines.push_back(kit::Sj("・0,0,0,s,p"));
    ReadSeltreeDefinition(lines, false);
    const Seltree& tree = GetSeltree();
    EXPECT_EQ(tree.layout.exit, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(tree.layout.rightArrowY, 8);
    EXPECT_EQ(tree.layout.tabX[1], 12);
    EXPECT_EQ(tree.layout.tabY[2], 0);
    EXPECT_EQ(tree.layout.desc[1][1].dx, 4);
    EXPECT_EQ(tree.layout.desc[1][1].size, 6);
    EXPECT_EQ(tree.layout.desc[0][0].dx, 9);  // not a digit: the first level
    // Levels 0 and 4 do not exist: their lines are left alone.
    for (const auto& level : tree.layout.desc)
        for (const SeltreeTextPlace& place : level) {
            EXPECT_NE(place.dx, 7);
            EXPECT_NE(place.dx, 8);
        }
    EXPECT_EQ(static_cast<int>(tree.nodes.size()), kSeltreeMaxNodes);
    GetSeltree().level = 0;
    ListSeltreeLevel();
    EXPECT_EQ(static_cast<int>(GetSeltree().listed.size()), kSeltreeMaxListed);
}

// ---- the screen in a game ----

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;
namespace es = engine_state;

constexpr std::uint32_t kBackground = 0xFF202020u;
constexpr std::uint32_t kHovered = 0xFF00FF00u;
constexpr std::uint32_t kMask = 0xFFFF0000u;
constexpr std::uint32_t kExit = 0xFF0000FFu;
constexpr std::uint32_t kExitLit = 0xFF00FFFFu;

ScenarioPicture Plain(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

// A level's background with its hovered look and its 100 x 40 cell cover.
void AddLevelPictures(GameSources& game, const std::string& name) {
    game.pictures.push_back(Plain(name, 640, 480, kBackground));
    game.pictures.push_back(Plain(name + "_ONM", 100, 40, kHovered));
    game.pictures.push_back(Plain(name + "_MASK", 100, 40, kMask));
}

// Chapter 1 has two pages (branch 1 on the first, branch 2 on the second);
// chapter 2 is locked. Scene 2 jumps back with SELTREE CONTINUE, scene 1
// ends as a gallery replay does.
GameSources TreeGame(std::vector<std::string> start) {
    GameSources game;
    game.config += "cell 17 = 24\n";
    game.scripts["_start"] = std::move(start);
    game.scripts["seltree"] = {
        "#RULE_ETC",
        "EXIT:600,440,640,480",
        "PAGE:10,440,60,440,110,440,150,440,190,440",
        "DESC1:4,4,0",
        "DESC2:4,4,16,4,22,16",
        "●901,10,10,ch1,BG_A",
        "○902,10,60,br1,BR_A",
        "・903,10,10,sc1\\nsecond line,SCENE1",
        "▲0",
        "○904,10,110,br2,BR_B",
        "・905,10,10,sc2,SCENE2.PART2",
        "●906,10,60,ch2,BG_B",
    };
    game.scripts["scene1"] = {"!V2=V2+1", "@END", "!V3=1"};
    game.scripts["scene2"] = {"!V3=1", ":PART2", "!V2=V2+10", "@SELTREE CONTINUE", "!V3=1"};
    for (const char* name : {"CP01", "BG_A", "BG_B", "BR_A", "BR_B"}) AddLevelPictures(game, name);
    game.pictures.push_back(Plain("ST_EXIT", 40, 40, kExit));
    game.pictures.push_back(Plain("ST_EXIT_ONM", 40, 40, kExitLit));
    for (const char* name : {"PG_L", "PG_L_ONM", "PG_R", "PG_R_ONM"}) game.pictures.push_back(Plain(name, 40, 30, kExit));
    for (int n = 1; n <= 10; ++n) {
        game.pictures.push_back(Plain("PG_P" + std::to_string(n), 30, 30, kExit));
        game.pictures.push_back(Plain("PG_P" + std::to_string(n) + "_ONM", 30, 30, kExitLit));
    }
    return game;
}

class SeltreeScreen : public ::testing::Test {
protected:
    void SetUp() override {
        for (int flag = 901; flag <= 906; ++flag) ClearPersistentFlag(flag);
    }
    void TearDown() override {
        if (GetSeltree().open) CloseSeltree();
        for (int flag = 901; flag <= 906; ++flag) ClearPersistentFlag(flag);
    }
    void Start(std::vector<std::string> start) {
        ASSERT_TRUE(s.Build(TreeGame(std::move(start))));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(40);  // past the opening transition, which holds clicks
    }
    void ClickAt(int x, int y, int button = 1) {
        s.Click(x, y, button);
        s.RunFrames(3);
    }
    std::uint32_t Pixel(int x, int y) const {
        int w = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&w);
        return frame.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) |
               0xFF000000u;
    }
    Scenario s;
};

TEST_F(SeltreeScreen, FullUnlocksEveryNodeAndOpensNothing) {
    Start({"@SELTREE FULL", "!V1=1", "@END"});
    for (int flag = 901; flag <= 906; ++flag) EXPECT_NE(TestPersistentFlag(flag), 0) << flag;
    EXPECT_NE(s.SceneMode(), kSceneScenarioTree);
    EXPECT_FALSE(GetSeltree().open);
    EXPECT_EQ(s.V(1), 1);
}

TEST_F(SeltreeScreen, ClicksWalkTheLevelsAndPagesAndLockedNodesStayCovered) {
    // The flags are set while the first line waits: start-up reads them
    // from the system data.
    Start({"READY", "@SELTREE", "!V1=1", "@END"});
    SetPersistentFlag(901);
    SetPersistentFlag(902);
    SetPersistentFlag(904);
    ClickAt(300, 300);
    s.RunFrames(40);
    const Seltree& tree = GetSeltree();
    ASSERT_EQ(s.SceneMode(), kSceneScenarioTree);
    EXPECT_EQ(s.V(1), 0);  // the script waits while the tree is open
    EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 1);
    EXPECT_EQ(tree.listed, (std::vector<int>{0, 6}));
    EXPECT_EQ(tree.cellWidth, 100);
    // The locked second chapter is covered; a click on it does nothing.
    EXPECT_EQ(Pixel(50, 80), kMask);
    ClickAt(50, 80);
    EXPECT_EQ(tree.level, 0);
    // Hovering the first chapter lights it.
    s.MoveMouse(50, 20);
    s.RunFrames(2);
    EXPECT_EQ(tree.hover, 1);
    EXPECT_EQ(Pixel(50, 20), kHovered);

    struct Step {
        const char* what;
        int x, y, button;
        int level, page, pageCount;
        std::vector<int> listed;
    };
    const Step steps[] = {
        {"the chapter opens its branches", 50, 20, 1, 1, 0, 2, {1}},
        // The mouse still on the same place finds no branch there.
        {"a second click at once takes nothing", 50, 20, 1, 1, 0, 2, {1}},
        {"the right arrow: page 2", 80, 450, 1, 1, 1, 2, {4}},
        {"past the last page back to the first", 80, 450, 1, 1, 0, 2, {1}},
        {"the left arrow below the first: the last", 20, 450, 1, 1, 1, 2, {4}},
        {"tab 1", 115, 450, 1, 1, 0, 2, {1}},
        {"a tab beyond the chapter's pages is not clickable", 195, 450, 1, 1, 0, 2, {1}},
        {"tab 2", 155, 450, 1, 1, 1, 2, {4}},
        {"the branch opens its scenes", 50, 120, 1, 2, 1, 0, {5}},
        {"a locked scene does nothing", 50, 20, 1, 2, 1, 0, {5}},
        {"the exit goes up a level, the page kept", 620, 460, 1, 1, 1, 2, {4}},
        {"and a right click another", 300, 300, 2, 0, 0, 0, {0, 6}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ClickAt(step.x, step.y, step.button);
        EXPECT_EQ(tree.level, step.level);
        EXPECT_EQ(tree.page, step.page);
        EXPECT_EQ(tree.pageCount, step.pageCount);
        EXPECT_EQ(tree.listed, step.listed);
    }
    // The exit (or a right click) on level 0 closes the tree; the script goes on.
    ClickAt(620, 460);
    EXPECT_FALSE(tree.open);
    s.RunFrames(30);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_NE(s.SceneMode(), kSceneScenarioTree);
}

TEST_F(SeltreeScreen, ATabWithNoPageIsDrawnAtHalfStrength) {
    Start({"@SELTREE FULL", "@SELTREE", "!V1=1", "@END"});
    ClickAt(50, 20);  // chapter 1: two pages
    ASSERT_EQ(GetSeltree().pageCount, 2);
    // Half strength over the background, channel by channel, rounded.
    const auto half = [](std::uint32_t over, std::uint32_t under) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const std::uint32_t o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
            out |= ((o * 128 + u * 127 + 127) / 255) << shift;
        }
        return out;
    };
    struct Case {
        const char* what;
        int x, y;
        std::uint32_t colour;
    } cases[] = {
        {"tab 1, the page shown", 125, 455, kExitLit},
        {"tab 2, a page", 165, 455, kExit},
        {"tab 3, no page", 205, 455, half(kExit, kBackground)},
    };
    for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.colour) << c.what;
    // Under the mouse it stays dimmed: it leads nowhere.
    s.MoveMouse(205, 455);
    s.RunFrames(2);
    EXPECT_EQ(Pixel(205, 455), half(kExit, kBackground));
}

TEST_F(SeltreeScreen, ASceneReplaysAndContinueRestoresTheTreeAndTheScript) {
    Start({"@SELTREE FULL", "@SELTREE", "!V1=V1+1", "@END"});
    ASSERT_EQ(s.SceneMode(), kSceneScenarioTree);
    const int after = GetScriptSlot(kMainSlot).programCounter;
    const Seltree& tree = GetSeltree();
    ClickAt(50, 20);    // chapter 1
    ClickAt(155, 450);  // its second page
    ClickAt(50, 120);   // branch 2
    ASSERT_EQ(tree.level, 2);
    s.MoveMouse(50, 20);
    s.RunFrames(2);
    ClickAt(50, 20);    // its scene: SCENE2 from the label PART2
    EXPECT_FALSE(tree.open);
    EXPECT_EQ(s.MainScriptName(), "SCENE2");
    EXPECT_EQ(GetEngineStateWord(es::kGameMode), 2);
    EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 2);
    s.RunFrames(100);  // the replay starts after its 64-frame fade from black
    EXPECT_EQ(s.V(2), 10);
    EXPECT_EQ(s.V(3), 0);  // started at the label; CONTINUE never falls through
    ASSERT_TRUE(tree.open);
    EXPECT_EQ(s.SceneMode(), kSceneScenarioTree);
    EXPECT_EQ(tree.level, 2);
    EXPECT_EQ(tree.selection[0], 0);
    EXPECT_EQ(tree.selection[1], 0);
    EXPECT_EQ(tree.page, 1);
    EXPECT_EQ(tree.listed, (std::vector<int>{5}));
    EXPECT_EQ(s.MainScriptName(), "_START");
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, after);
    EXPECT_EQ(GetCallStack().depth, 0);
    // The replay is over.
    EXPECT_EQ(GetEngineStateWord(es::kGameMode), 0);
    ClickAt(300, 300, 2);
    ClickAt(300, 300, 2);
    ClickAt(300, 300, 2);
    s.RunFrames(30);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.V(3), 0);
}

TEST_F(SeltreeScreen, AReplayEndedWithoutAGalleryToReturnToReopensTheTree) {
    Start({"@SELTREE FULL", "@SELTREE", "!V1=V1+1", "@END"});
    // The gallery's return path finds no page of its own to go back to, and
    // hands the replay's end to the tree.
    const int after = GetScriptSlot(kMainSlot).programCounter;
    ClickAt(50, 20);  // chapter 1
    ClickAt(50, 70);  // branch 1
    ClickAt(50, 20);  // scene 1, which ends with END instead of CONTINUE
    s.RunFrames(100);  // the replay starts after its 64-frame fade from black
    EXPECT_EQ(s.V(2), 1);
    const Seltree& tree = GetSeltree();
    EXPECT_TRUE(tree.open);
    EXPECT_EQ(tree.level, 2);
    EXPECT_EQ(tree.listed, (std::vector<int>{2}));
    EXPECT_EQ(s.MainScriptName(), "_START");
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, after);
    EXPECT_EQ(GetEngineStateWord(es::kGameMode), 0);
    EXPECT_EQ(s.V(3), 0);
}

TEST_F(SeltreeScreen, WithNoTreeOpenedEitherTheReturnGoesToTheTitle) {
    GameSources game = TreeGame({"READY", "!V1=1", "@END"});
    game.scripts["stitle"] = {"!V5=1", "@END"};
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    GetSeltree().returnPoint = SeltreeReturnPoint{};
    SetEngineStateWord(es::kGameMode, 2);
    ReturnToSeltree();
    s.RunFrames(10);
    EXPECT_EQ(s.MainScriptName(), "STITLE");
    EXPECT_EQ(s.V(5), 1);
    EXPECT_EQ(GetEngineStateWord(es::kGameMode), 0);
    EXPECT_FALSE(GetSeltree().open);
}

}  // namespace
