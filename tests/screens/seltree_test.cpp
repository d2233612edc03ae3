// The scenario tree's table: nodes, layout lines, scene counts, FULL, and
// which nodes a level lists for its selections and page.
#include "screens/seltree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/sjis.h"
#include "script/variable_space.h"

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

}  // namespace
