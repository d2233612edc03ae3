// The gallery's viewers in a running game: a click on a picture item zooms
// its picture out of the thumbnail and later clicks walk its variants; a
// character page shows the chosen character over the chosen background and
// its arrows change them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mode_words.h"
#include "core/scene_names.h"
#include "presentation/sprites.h"
#include "screens/character_viewer.h"
#include "screens/gallery.h"
#include "screens/picture_viewer.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kGrey = 0xFF404040u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

ScenarioPicture Solid(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

std::uint32_t Pixel(const Scenario& s, int x, int y) {
    int width = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width);
    return frame[static_cast<std::size_t>(y * width + x)] | 0xFF000000u;
}

TEST(GalleryViewers, PictureItemZoomsOutOfItsThumbnailAndWalksItsVariants) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}",
                             ":VIEW_1", "{", "TYPE:0", "1:100,100", "THM_SIZE:64,48", "SET:1", "}",
                             "{", "1:PA,PX,PB", "}"};
    game.scripts["_start"] = {"@GRA_ENTRY PA", "@GRA_ENTRY PB", "@VIEWER 1", "!V1=1", "@END"};
    game.pictures = {Solid("PA", 640, 480, kRed), Solid("PB", 640, 480, kBlue)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);

    s.MoveMouse(120, 120);
    s.Click(120, 120);
    s.RunFrames(3);
    const PictureViewer& v = GetPictureViewer();
    ASSERT_TRUE(IsPictureViewerOpen());
    ASSERT_GT(v.openState, 1);
    ASSERT_LT(v.openState, kPictureViewerSteps);
    const ViewerRect r = PlainViewerRect(v.openState, v.item, 640, 480);
    EXPECT_EQ(Pixel(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2), kRed);
    EXPECT_NE(Pixel(s, r.left - 1, r.top - 1), kRed);

    s.RunFrames(20);
    EXPECT_EQ(v.openState, kPictureViewerSteps);
    EXPECT_EQ(Pixel(s, 1, 1), kRed);
    // The unseen variant costs no click.
    s.Click(300, 300);
    s.RunFrames(3);
    EXPECT_EQ(Pixel(s, 1, 1), kBlue);
    s.Click(300, 300);
    s.RunFrames(3);
    EXPECT_FALSE(IsPictureViewerOpen());
    EXPECT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(s.V(1), 0);
}

TEST(GalleryViewers, ScrollPictureStartsMovingTowardsTheMouseItPlaced) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}",
                             ":VIEW_1", "{", "TYPE:0", "1:100,100", "THM_SIZE:64,48", "SET:1", "}",
                             "{", "1:TALL↓", "}"};
    game.scripts["_start"] = {"@GRA_ENTRY TALL", "@VIEWER 1", "@END"};
    ScenarioPicture tall = Solid("TALL", 640, 960, kRed);
    for (std::size_t i = tall.pixels.size() / 2; i < tall.pixels.size(); ++i) tall.pixels[i] = kBlue;
    game.pictures = {tall};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    s.MoveMouse(120, 120);
    s.Click(120, 120);
    s.RunFrames(4);
    ASSERT_TRUE(IsPictureViewerOpen());
    EXPECT_EQ(Pixel(s, 320, 470), kRed);
    // The viewer put the mouse 50 pixels below the centre (the scripted
    // click's release puts it back, so the test puts it there again): 4
    // pixels a frame down the picture until its bottom half fills the screen.
    s.MoveMouse(320, 290);
    s.RunFrames(130);
    EXPECT_EQ(GetPictureViewer().y, 480 - 960);
    EXPECT_EQ(Pixel(s, 320, 10), kBlue);
    // The second click on a scroll picture moves on: here, past the last.
    s.Click(320, 290);
    s.RunFrames(3);
    EXPECT_FALSE(IsPictureViewerOpen());
}

TEST(GalleryViewers, CharacterPageShowsTheChoiceOverTheBackgroundAndItsArrowsChangeIt) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "}",
                             ":VIEW_1", "{", "TYPE:4", "GRA:ONE,VBG1,TWO,VBG2", "CHARA:CH,CH",
                             "SEL_Y:100,140,180,220,24", "SEL_X:400,430,560,24", "SET:1", "}",
                             "{", "BODY:B1,A,B2,B", "FACE:F1,1", "}"};
    game.scripts["_start"] = {"@VIEWER 1", "!V1=1", "@END"};
    game.pictures = {Solid("VBG1", 640, 480, kGrey), Solid("VBG2", 640, 480, kWhite),
                     Solid("CHA1", 100, 300, kRed), Solid("CHB1", 100, 300, kGreen),
                     Solid("charview_item", 120, 24, 0xFF808080u)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);
    ASSERT_EQ(GetSceneNames().sprites[0], "CHA1");
    const SpriteSlot& slot = GetSpriteSlots()[0];
    const int sx = slot.left + 50;
    const int sy = slot.top + 150;
    EXPECT_EQ(Pixel(s, sx, sy), kRed);
    EXPECT_EQ(Pixel(s, 5, 5), kGrey);

    // The body row's right arrow, then the background row's.
    s.MoveMouse(570, 150);
    s.Click(570, 150);
    s.RunFrames(3);
    EXPECT_EQ(GetSceneNames().sprites[0], "CHB1");
    EXPECT_EQ(Pixel(s, sx, sy), kGreen);
    s.MoveMouse(570, 230);
    s.Click(570, 230);
    s.RunFrames(3);
    EXPECT_EQ(Pixel(s, 5, 5), kWhite);
    EXPECT_EQ(GetCharacterViewer().background, 1);

    // A right click leaves: the sprites go and the script goes on.
    s.Click(5, 5, 2);
    s.RunFrames(60);
    EXPECT_NE(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(s.V(1), 1);
}

// The character page draws no tabs and, of its buttons, only Hide, Exit and
// Help: a click where a tab or another button is defined but not drawn
// changes nothing, while the drawn buttons answer.
TEST(GalleryViewers, CharacterPageAnswersOnlyWhatItDraws) {
    GameSources game;
    game.scripts["_view"] = {"#RULE_VIEWER", ":VIEW_0", "{", "M1:0,0,100,40", "M2:500,400,600,440", "}",
                             ":VIEW_1", "{", "TYPE:4", "GRA:ONE,VBG1", "CHARA:CH,CH",
                             "SEL_Y:100,140,180,220,24", "SEL_X:400,430,560,24", "NEXT:200,0,300,40",
                             "P1:0,440,100,480", "HIDE:0,300,100,340", "EXIT:200,300,300,340", "SET:1", "}",
                             "{", "BODY:B1,A", "FACE:F1,1", "}",
                             ":VIEW_2", "{", "TYPE:0", "1:100,100", "SET:1", "}", "{", "GRA:VBG1,VBG1,VBG1", "}"};
    game.scripts["_start"] = {"@VIEWER 1", "!V1=1", "@END"};
    game.pictures = {Solid("VBG1", 640, 480, kGrey), Solid("CHA1", 100, 300, kRed),
                     Solid("charview_item", 120, 24, 0xFF808080u)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);
    ASSERT_EQ(GetGalleryPage().type, kGalleryCharacters);
    struct Case {
        int x;
        int y;
        int id;
    };
    const Case cases[] = {
        {50, 20, 0},    // page tab 1
        {550, 420, 0},  // page tab 2
        {250, 20, 0},   // NEXT
        {50, 460, 0},   // set tab P1
        {50, 320, 56},  // HIDE
        {250, 320, 53}, // EXIT
        {410, 110, 120},  // the character row's left arrow
        // The body row has one entry and draws no arrows; they are still
        // hit, and stepping it changes nothing.
        {570, 150, 123},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestGallery(c.x, c.y), c.id) << c.x << "," << c.y;
    // Where page 2's tab is defined, a click leaves the page as it is.
    s.MoveMouse(550, 420);
    s.Click(550, 420);
    s.RunFrames(3);
    EXPECT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(GetGalleryPage().type, kGalleryCharacters);
}

}  // namespace
