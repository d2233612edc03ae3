// The gallery screen in a small game: what the mouse hits, how highlights
// fade, what a page keeps between openings, the music room's buttons and
// EXIT_KAISO.
#include "screens/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/game_config.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "script/variable_space.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;
namespace es = engine_state;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

ScenarioPicture Solid(const std::string& name, std::uint32_t colour) {
    return {name, 640, 480, std::vector<std::uint32_t>(640u * 480u, colour)};
}

// Page 1: pictures with two sets; page 2: one set with FADETYPE; page 3:
// music.
GameSources GalleryGame() {
    GameSources game;
    game.scripts["_view"] = {
        "#RULE_VIEWER",
        ":VIEW_0", "{", "M1:600,0,640,20", "M2:600,20,640,40", "M3:600,40,640,60", "M4:600,60,640,80", "}",
        ":VIEW_1", "{", "TYPE:0", "GRA:BASE,SEL,HOV", "1:100,100", "2:300,100", "3:500,100", "THM_SIZE:100,80",
        "NEXT:100,400,200,440", "EXIT:300,400,400,440", "P1:0,300,50,320", "P2:50,300,100,320", "MUSIC:2",
        "SET:2", "}",
        "{", "1:TH1,SEEN1", "2:TH2,UNSEEN", "}", "{", "1:TH3,SEEN1,UNSEEN", "}",
        ":VIEW_2", "{", "TYPE:0", "FADETYPE:1", "1:100,100", "NEXT:100,400,200,440", "SET:1", "}",
        "{", "GRA:BASE,SEL,HOV", "1:TH1,SEEN1", "}",
        ":VIEW_3", "{", "TYPE:3", "GRA:BASE,SEL,HOV", "1:100,100", "2:300,100", "3:500,100",
        "THM_SIZE:100,80", "NEXT:100,400,200,440", "PREV:300,400,400,440", "EXIT:500,400,600,440", "}",
        ":VIEW_5", "{", "TYPE:1", "1:100,100", "50:300,100", "CAPTION:10,440,0,0", "SET:1", "}",
        "{", "GRA:BASE,SEL,HOV", "1:0,SCENE,FIRST,", "50:0,SCENE,LAST,", "}",
    };
    game.scripts["_start"] = {"@GRA_ENTRY SEEN1", "@VIEWER 1", "@END"};
    game.pictures = {Solid("BASE", kBlack), Solid("SEL", kGrey), Solid("HOV", kWhite)};
    return game;
}

class GalleryScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Build(GalleryGame()));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(40);  // the opening cross-fade is over
        ASSERT_EQ(s.SceneMode(), kSceneGallery);
    }
    std::uint32_t Pixel(int x, int y) {
        int width = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&width);
        return frame.at(static_cast<std::size_t>(y * width + x));
    }
    // Where the pointer is, as the hover sees it.
    void Hover(int x, int y) {
        GetEngineRuntime().mouseX = x;
        GetEngineRuntime().mouseY = y;
        UpdateGalleryHover();
    }
    Scenario s;
};

TEST_F(GalleryScreenTest, HitTestFindsItemsButtonsAndTabs) {
    struct Case {
        int x;
        int y;
        int id;
    };
    const Case cases[] = {
        {100, 100, 1},    // an item's corner
        {199, 179, 1},    // right and bottom are outside
        {200, 100, 0},
        {350, 140, 0},    // item 2 is locked: not hit
        {550, 140, 0},    // item 3 has a position, no line
        {150, 420, 51},   // NEXT
        {350, 420, 53},   // EXIT
        {620, 10, 71},    // page tab 1
        {620, 70, 74},    // page tab 4
        {25, 310, 80},    // set tab P1
        {75, 310, 81},    // set tab P2
        {10, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestGallery(c.x, c.y), c.id) << c.x << "," << c.y;
    // In the second set item 1 (one of two seen) is hit too.
    GetGalleryScreen().currentSet = 1;
    EXPECT_EQ(HitTestGallery(150, 140), 1);
}

TEST_F(GalleryScreenTest, HighlightsFadeItemsInSixteenFramesButtonsInEight) {
    // The hover sheet is white over a black page: a pixel's red is the level.
    struct Case {
        const char* what;
        int page;
        int x;
        int y;
        std::vector<int> levels;  // after the pointer leaves, frame by frame
    };
    const Case cases[] = {
        {"item", 1, 150, 140, {255, 240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0}},
        {"button", 1, 150, 420, {255, 224, 192, 160, 128, 96, 64, 32, 0}},
        {"item with FADETYPE", 2, 150, 140, {255, 0}},
        {"button with FADETYPE", 2, 150, 420, {255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseGallery();
        OpenGallery(c.page);
        s.RunFrames(40);
        // A move takes effect at the frame after the next.
        s.MoveMouse(c.x, c.y);
        s.RunFrames(2);
        EXPECT_EQ(Pixel(c.x + 5, c.y + 5) & 0xFF, 255u) << "hovered";
        s.MoveMouse(10, 470);
        s.RunFrames(1);
        std::vector<int> levels;
        for (std::size_t n = 0; n < c.levels.size(); ++n) {
            s.RunFrames(1);
            levels.push_back(static_cast<int>((Pixel(c.x + 5, c.y + 5) >> 16) & 0xFF));
        }
        // The kit's blend may round a level by one.
        ASSERT_EQ(levels.size(), c.levels.size());
        for (std::size_t n = 0; n < levels.size(); ++n) EXPECT_NEAR(levels[n], c.levels[n], 1) << "frame " << n;
    }
}

TEST_F(GalleryScreenTest, APageReopensOnItsLastSetAndKeepsItsMusic) {
    EXPECT_EQ(s.S(es::kMusicRequested), 2);
    Hover(75, 310);
    HandleGalleryClick(1);  // set tab 2
    EXPECT_EQ(GetGalleryScreen().currentSet, 1);
    Hover(350, 420);
    HandleGalleryClick(1);  // EXIT
    EXPECT_EQ(s.SceneMode(), kSceneScript);
    EXPECT_EQ(s.S(es::kSaveLockLevel), 2);

    OpenGallery(2);  // no MUSIC of its own: the music goes on
    EXPECT_EQ(s.S(es::kMusicRequested), 2);
    EXPECT_EQ(GetGalleryPage().thumbWidth, 100);  // kept from page 1
    EXPECT_EQ(GetGalleryPage().fadeType, 1);
    CloseGallery();
    OpenGallery(1);
    EXPECT_EQ(GetGalleryScreen().currentSet, 1);
    CloseGallery();
    OpenGallery(0);  // the last page, on the set it showed last
    EXPECT_EQ(GetGalleryScreen().page, 1);
    EXPECT_EQ(GetGalleryScreen().currentSet, 1);
    // Next after the last set comes back to the first.
    Hover(150, 420);
    HandleGalleryClick(1);
    EXPECT_EQ(GetGalleryScreen().currentSet, 0);
}

TEST_F(GalleryScreenTest, TheMusicRoomPlaysItsItemsAndStepsAround) {
    CloseGallery();
    OpenGallery(3);
    EXPECT_EQ(GetGalleryPage().sets[0].items[2].status, GalleryItemStatus::kPartial);
    Hover(350, 140);
    HandleGalleryClick(1);
    EXPECT_EQ(GetGalleryScreen().currentTrack, 2);
    EXPECT_EQ(s.S(es::kMusicRequested), 2);
    struct Step {
        int x;
        int track;
    };
    for (const Step& step : {Step{150, 3}, Step{150, 1}, Step{350, 3}}) {  // Next, Next (wraps), Prev (wraps)
        Hover(step.x, 420);
        HandleGalleryClick(1);
        EXPECT_EQ(GetGalleryScreen().currentTrack, step.track);
        EXPECT_EQ(s.S(es::kMusicRequested), step.track);
    }
    // Its exit button stops the music at once.
    Hover(550, 420);
    HandleGalleryClick(1);
    EXPECT_EQ(s.S(es::kMusicRequested), 0);
    EXPECT_EQ(s.SceneMode(), kSceneScript);
}

TEST_F(GalleryScreenTest, TrackSteppingEndsWhenEveryTrackIsLocked) {
    const std::vector<std::string> lines = {":VIEW_0", "{", "TRACKS:0,0,T1,T2,T3", "TR_LIMITED:1,50",
                                            "TR_LIMITED:2,50", "TR_LIMITED:3,50", "TR_NEXT:100,400,200,440", "}",
                                            ":VIEW_4", "{", "TYPE:2", "}"};
    ASSERT_TRUE(ReadGalleryPage(lines, 4, GetGalleryPage()));
    GetGalleryScreen().currentTrack = 0;
    Hover(150, 420);
    ASSERT_EQ(GetGalleryScreen().hoverId, kGalleryHoverButton + kGalleryTrackNext);
    HandleGalleryClick(1);
    EXPECT_EQ(GetGalleryScreen().currentTrack, 0);
    // With track 2 open, both directions find it.
    ASSERT_TRUE(ReadGalleryPage({":VIEW_0", "{", "TRACKS:0,0,T1,T2,T3", "TR_LIMITED:1,50", "TR_LIMITED:3,50",
                                 "TR_NEXT:100,400,200,440", "TR_PREV:300,400,400,440", "}", ":VIEW_4", "{", "}"},
                                4, GetGalleryPage()));
    HandleGalleryClick(1);
    EXPECT_EQ(GetGalleryScreen().currentTrack, 2);
    Hover(350, 420);
    HandleGalleryClick(1);
    EXPECT_EQ(GetGalleryScreen().currentTrack, 2);
}

TEST_F(GalleryScreenTest, ARightClickFadesTheMusicOutAndLeaves) {
    HandleGalleryClick(2);
    EXPECT_EQ(s.SceneMode(), kSceneScript);
    EXPECT_FALSE(GetGalleryScreen().open);
    EXPECT_EQ(s.S(es::kGameMode), 0);
}

// Pixels of the caption picture that are not transparent, in rows `from`
// to the picture's bottom.
int CaptionInk(int from = 0) {
    int ink = 0;
    const int image = GetGalleryScreen().caption.image;
    int width = 0, height = 0;
    kit::GetSoftImageDimensions(image, &width, &height);
    for (int y = std::max(from, 0); y < height; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < width; ++x) ink += (row[x] >> 24) != 0 ? 1 : 0;
    }
    return ink;
}

// The lowest row of `image` that holds ink, or -1.
int LowestInkRow(int image) {
    int width = 0, height = 0;
    kit::GetSoftImageDimensions(image, &width, &height);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < width; ++x)
            if ((row[x] >> 24) != 0) return y;
    }
    return -1;
}

int CaptionHeightNow() {
    int width = 0, height = 0;
    kit::GetSoftImageDimensions(GetGalleryScreen().caption.image, &width, &height);
    return height;
}

TEST_F(GalleryScreenTest, TheCaptionShowsTheHoveredItemsTextUpToItemFifty) {
    SetPersistentFlag(0);
    CloseGallery();
    OpenGallery(5);
    ASSERT_NE(GetGalleryScreen().caption.image, -1);
    EXPECT_EQ(CaptionInk(), 0);
    Hover(150, 140);
    const int first = CaptionInk();
    EXPECT_GT(first, 0);
    Hover(350, 140);
    EXPECT_EQ(GetGalleryScreen().hoverId, 50);
    EXPECT_GT(CaptionInk(), 0);
    EXPECT_NE(GetGalleryScreen().caption.graph, -1);
    Hover(10, 10);
    EXPECT_EQ(CaptionInk(), 0);
}

// A caption holds its line whole however large its glyphs: the line drawn
// the caption's way on a picture tall enough for any glyph has its lowest
// ink inside the caption picture, and the caption has no ink on its bottom
// row. A 30-pixel message font in either face, and a caption font size of
// its own.
TEST(GalleryCaption, HoldsItsLineWholeInALargeFont) {
    struct Case {
        const char* name;
        const char* config;
        const char* captionSize;
    };
    const Case cases[] = {
        {"gothic message font", "cell 14 = 1\ncell 16 = 30\ncell 17 = 30\n", "CAP_FONTSIZE:0"},
        {"mincho message font", "cell 14 = 0\ncell 16 = 30\ncell 17 = 30\n", "CAP_FONTSIZE:0"},
        {"caption font size", "", "CAP_FONTSIZE:36"},
        // Glyphs are drawn at four fifths of the caption size: at 25 the
        // box of a glyph is 44 rows, 4 more than the standard caption.
        {"smaller caption font size", "", "CAP_FONTSIZE:25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSources game;
        game.config += c.config;
        game.scripts["_view"] = {
            "#RULE_VIEWER", ":VIEW_0", "{", "M1:600,0,640,20", "}",
            ":VIEW_1", "{", "TYPE:1", "1:100,100", "THM_SIZE:100,80", "CAPTION:10,400,0,0", c.captionSize,
            "SET:1", "}", "{", "GRA:BASE,SEL,HOV", "1:0,SCENE,はじまり ― 春の午後の書斎,", "}",
        };
        game.scripts["_start"] = {"@VIEWER 1", "@END"};
        game.pictures = {Solid("BASE", kBlack), Solid("SEL", kGrey), Solid("HOV", kWhite)};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(40);
        SetPersistentFlag(0);
        CloseGallery();
        OpenGallery(1);
        GetEngineRuntime().mouseX = 150;
        GetEngineRuntime().mouseY = 140;
        UpdateGalleryHover();
        ASSERT_EQ(GetGalleryScreen().hoverId, 1);
        EXPECT_GT(CaptionInk(), 0);
        const int height = CaptionHeightNow();
        EXPECT_GE(height, kGalleryCaptionHeight);
        EXPECT_EQ(CaptionInk(height - 1), 0) << "the caption is cut along its bottom (" << height << " high)";

        const int captionSize = GetGalleryPage().captionFontSize;
        const int tall = kit::CreateArgbSoftImage(kGalleryCaptionWidth, 4 * kGalleryCaptionHeight + kMaxGlyphSize);
        ASSERT_NE(tall, -1);
        kit::FillSoftImageColor(tall, 0);
        const std::string line = kit::Sj("はじまり ― 春の午後の書斎");
        if (captionSize != 0)
            DrawSizedTextToSoftImage(line, 0, 4, tall, 0xFFFFFFFF, captionSize, captionSize);
        else
            DrawTextToSoftImage(line, 0, 0, tall, GetGameConfig().Cell(kCellGlyphPitch));
        const int lowest = LowestInkRow(tall);
        kit::DeleteSoftImageHandle(tall);
        EXPECT_GT(lowest, 0);
        EXPECT_LT(lowest, height) << "the line's lowest ink lies below the caption picture";
        // The installed faces leave the lowest rows of a glyph's box blank,
        // so the ink alone would not see a caption a few rows short of the
        // box; a face that inks its whole box would be cut.
        const int box = captionSize != 0 ? 4 + GetEnlargedGlyph().height : GetFontAtlas().cellHeight;
        EXPECT_GE(height, box) << "the box a glyph of the line is drawn in reaches below the caption picture";
    }
}

// EXIT_KAISO ends a replay at once and brings its gallery page back; in the
// game itself it does nothing and the script runs on.
TEST(ExitKaisoCommand, EndsAReplayAndIsIgnoredOutsideOne) {
    GameSources game;
    game.scripts["_view"] = {
        "#RULE_VIEWER",
        ":VIEW_0", "{", "M1:600,0,640,20", "}",
        ":VIEW_1", "{", "TYPE:1", "1:100,100", "THM_SIZE:100,80", "SET:1", "}",
        "{", "GRA:BASE,SEL", "1:5,REPLAY,SCENE,", "}",
    };
    game.scripts["_start"] = {"!E5=1", "@EXIT_KAISO", "!V1=1", "@VIEWER 1", "@END"};
    game.scripts["replay"] = {"!V2=S1", "@EXIT_KAISO", "!V3=1", "@END"};
    game.pictures = {Solid("BASE", kBlack), Solid("SEL", kGrey)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(60);
    EXPECT_EQ(s.V(1), 1);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);

    s.MoveMouse(150, 140);
    s.Click(150, 140);
    s.RunFrames(150);  // the replay's fade from black, then the return
    EXPECT_EQ(s.V(2), 2) << "the replay ran";
    EXPECT_EQ(s.V(3), 0) << "and ended at EXIT_KAISO";
    EXPECT_EQ(s.SceneMode(), kSceneGallery);
    EXPECT_EQ(s.S(es::kGameMode), 0);
    EXPECT_EQ(GetGalleryScreen().page, 1);
    EXPECT_EQ(s.MainScriptName(), "_START");
}

}  // namespace
