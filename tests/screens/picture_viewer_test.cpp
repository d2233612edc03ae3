// The gallery's picture viewer in a small game: the walk over an item's
// variants (seen, unseen, scroll pictures taking two clicks, LOOP), the zoom
// and scroll geometry as plain arithmetic, the wheel zoom, composites of the
// background sets and pictures that cannot be found.
#include "screens/picture_viewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "data/set_definitions.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "screens/gallery_definition.h"
#include "script/variable_space.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

ScenarioPicture Plain(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

// Each test gets a small running game whose pictures differ only in size: A and D fill the screen,
// B and C are twice its height for vertical scrolling, WIDE is twice its width for the fit-width
// zoom, and DOT is a part for the composite.
class PictureViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The viewer is a single shared object, so its cursor and graph are reset before each
        // test.
        GetPictureViewer() = PictureViewer{};
        GameSources game;
        game.scripts["_start"] = {"!V1=1", "@END"};
        game.pictures = {Plain("A", 640, 480, 0xFFFF0000u), Plain("B", 640, 960, 0xFF00FF00u),
                         Plain("C", 640, 960, 0xFF0000FFu), Plain("D", 640, 480, 0xFFFFFF00u),
                         Plain("WIDE", 1280, 480, 0xFF808080u), Plain("DOT", 4, 4, 0xFFFFFFFFu)};
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
        // GONE has no picture behind it. #SET and #NOSET are composite names looked up in
        // BgSetList.
        GetGalleryPictureRegistry().names = {"A", "B", "C", "D", "WIDE", "GONE", "#SET", "#NOSET"};
    }
    void TearDown() override {
        // Closing releases the graph a test left open.
        if (IsPictureViewerOpen()) ClosePictureViewer();
    }
    // Marks the named registered pictures seen.
    static void See(const std::vector<std::string>& names) {
        for (const std::string& name : names) SetPictureSeenFlag(FindGalleryPicture(name));
    }
    // Lines are written in UTF-8 for the marks (↓, ◎, □) and converted to CP932. The position and
    // thumbnail size are where the opening zoom starts.
    static PictureViewerItem Item(const std::string& utf8Line, bool loop = false) {
        PictureViewerItem item;
        item.line = kit::Sj(utf8Line);
        item.loop = loop;
        item.x = 100;
        item.y = 80;
        item.thumbWidth = 64;
        item.thumbHeight = 48;
        return item;
    }
    Scenario s;
};

TEST_F(PictureViewerTest, FourVariantsWithTwoScrollPicturesTakeFiveClicksOrLoopWithLoop) {
    See({"A", "B", "C", "D"});
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        PictureViewer& v = GetPictureViewer();
        // The cursor is a field index in the item's line. After a plain variant it points past
        // that variant; on a scroll variant it stays on it.
        v.cursor = 0;
        OpenPictureViewer(1, Item("A,B↓,C↓,D", loop));
        // Click 1 shows A zooming out of the thumbnail.
        EXPECT_EQ(v.openState, 1);
        EXPECT_EQ(v.viewKind, kViewPlain);
        EXPECT_EQ(v.cursor, 1);
        EXPECT_NE(v.graph, -1);
        EXPECT_EQ(v.height, 480);

        // Click 2 shows B from its top, the mouse below the centre.
        AdvancePictureViewer();
        EXPECT_EQ(v.viewKind, kViewScrollDown);
        EXPECT_EQ(v.scrollActive, 1);
        EXPECT_EQ(v.cursor, 1);
        EXPECT_EQ(v.height, 960);
        EXPECT_EQ(v.y, 0);
        // Opening a downward scroll picture moves the mouse 50 pixels below the game's centre,
        // letterbox offsets aside.
        int mx = 0;
        int my = 0;
        kit::GetMousePosition(&mx, &my);
        const EngineRuntime& rt = GetEngineRuntime();
        EXPECT_EQ(mx - rt.letterboxX, rt.gameWidth / 2);
        EXPECT_EQ(my - rt.letterboxY, rt.gameHeight / 2 + 50);
        // 50 pixels maps to speed 4, and the sign flips, so a mouse below the centre moves the
        // picture up.
        UpdatePictureViewerVelocity(rt.gameWidth / 2, rt.gameHeight / 2 + 50);
        EXPECT_EQ(v.vy, -4);
        // Stands in for a picture already scrolled 120 pixels.
        v.y = -120;

        // Click 3 shows C where B was, still moving.
        AdvancePictureViewer();
        EXPECT_EQ(v.viewKind, kViewScrollDown);
        EXPECT_EQ(v.cursor, 2);
        EXPECT_EQ(v.y, -120);
        EXPECT_EQ(v.vy, -4);
        EXPECT_EQ(v.scrollCarried, 1);

        // Click 4 shows D.
        AdvancePictureViewer();
        EXPECT_EQ(v.viewKind, kViewPlain);
        EXPECT_EQ(v.scrollActive, 0);
        // Four fields, so 4 is past the last one.
        EXPECT_EQ(v.cursor, 4);
        EXPECT_EQ(v.height, 480);

        // Click 5 closes, or with LOOP keeps D until click 6 shows A.
        AdvancePictureViewer();
        if (!loop) {
            EXPECT_FALSE(IsPictureViewerOpen());
            EXPECT_EQ(v.graph, -1);
            continue;
        }
        EXPECT_TRUE(IsPictureViewerOpen());
        EXPECT_NE(v.graph, -1);
        // LOOP wraps the cursor to the first field instead of closing.
        EXPECT_EQ(v.cursor, 0);
        AdvancePictureViewer();
        EXPECT_EQ(v.cursor, 1);
        EXPECT_EQ(v.height, 480);
        EXPECT_EQ(v.width, 640);
    }
}

TEST_F(PictureViewerTest, UnseenVariantsAreSkippedWithoutAClick) {
    See({"A", "D"});
    struct Case {
        const char* line;
        bool loop;
        bool open;    // after opening
        int cursor;
        bool shown;   // a picture is shown
    };
    const Case cases[] = {
        {"B,A", false, true, 2, true},     // the first variant unseen
        {"B,C", false, false, 2, false},   // nothing seen: closed at once
        {"B,C", true, true, 0, false},     // nothing seen with LOOP: open, showing nothing
        {"A○", false, false, 1, false},    // "○" stays in the name, never registered
        {"A↑", false, true, 0, true},      // a seen scroll picture: the cursor stays on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GetPictureViewer().cursor = 0;
        OpenPictureViewer(1, Item(c.line, c.loop));
        EXPECT_EQ(IsPictureViewerOpen(), c.open);
        EXPECT_EQ(GetPictureViewer().cursor, c.cursor);
        EXPECT_EQ(GetPictureViewer().graph != -1, c.shown);
        if (IsPictureViewerOpen()) ClosePictureViewer();
    }
    // Between seen ones, an unseen variant costs no click.
    GetPictureViewer().cursor = 0;
    OpenPictureViewer(1, Item("A,B,C,D"));
    AdvancePictureViewer();
    EXPECT_EQ(GetPictureViewer().cursor, 4);
    EXPECT_EQ(GetPictureViewer().width, 640);
    EXPECT_EQ(GetPictureViewer().height, 480);
}

TEST_F(PictureViewerTest, ThumbnailFieldIsSkippedAndRightClickRewindsALoopingItem) {
    See({"A", "D"});
    PictureViewerItem item = Item("THUMB,A,D", true);
    // Field 0 holds the thumbnail's name and is never shown, so the first variant is field 1.
    item.firstVariantField = 1;
    GetPictureViewer().cursor = 0;
    OpenPictureViewer(1, item);
    EXPECT_EQ(GetPictureViewer().cursor, 2);
    AdvancePictureViewer();
    EXPECT_EQ(GetPictureViewer().cursor, 3);
    ClosePictureViewer();
    EXPECT_FALSE(IsPictureViewerOpen());
    // Closing a looping item rewinds the cursor to firstVariantField.
    EXPECT_EQ(GetPictureViewer().cursor, 1);
    // With LOOP the opening keeps the cursor the close left.
    OpenPictureViewer(1, item);
    EXPECT_EQ(GetPictureViewer().cursor, 2);
}

TEST(PictureViewerArithmetic, MarksAreRemovedOnceEachAndTheLastScrollMarkWins) {
    struct Case {
        const char* field;
        const char* name;
        int viewKind;
        int zoomKind;
    };
    // Each mark is removed once, so the second ↑ of "A↑↑" stays in the name. "○" is no mark at
    // all. A mark in front of the name outranks one after it: "←A↓" is a left scroll.
    const Case cases[] = {
        {"A", "A", kViewPlain, kZoomNone},
        {"A↑", "A", kViewScrollUp, kZoomNone},
        {"←A↓", "A", kViewScrollLeft, kZoomNone},
        {"A□", "A", kViewPlain, kZoomActual},
        {"A◎", "A", kViewPlain, kZoomFitWidth},
        {"A○", "A○", kViewPlain, kZoomNone},
        {"A↑↑", "A↑", kViewScrollUp, kZoomNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ViewerField field = ReadViewerField(kit::Sj(c.field));
        EXPECT_EQ(field.name, kit::Sj(c.name));
        EXPECT_EQ(field.viewKind, c.viewKind);
        EXPECT_EQ(field.zoomKind, c.zoomKind);
    }
}

TEST(PictureViewerArithmetic, OpeningZoomGrowsFromTheThumbnailToTheScreen) {
    PictureViewerItem item;
    item.x = 160;
    item.y = 96;
    item.thumbWidth = 64;
    item.thumbHeight = 48;
    struct Case {
        int step;
        ViewerRect rect;
    };
    // Grows linearly over 16 steps from the thumbnail to the screen. At step 8: left 160 * 8 / 16
    // = 80, right 224 + (640 - 224) * 8 / 16 = 432, top 96 / 2 = 48, bottom 144 + 336 / 2 = 312.
    const Case cases[] = {
        {0, {160, 96, 224, 144}},
        {2, {140, 84, 276, 186}},
        {8, {80, 48, 432, 312}},
        {16, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(PlainViewerRect(c.step, item, 640, 480), c.rect);
    }
}

TEST(PictureViewerArithmetic, ZoomedPictureCentreIsCorrectedUntilItCoversTheScreen) {
    struct Case {
        int centreX;
        int centreY;
        int zoom;
        int width;
        int height;
        int endX;  // the corrected centre
        int endY;
        ViewerRect rect;
    };
    // Zoom is in thousandths, and the centre is in picture pixels. The rect's left edge is 320
    // minus centreX * zoom / 1000, moved until the picture covers the screen. At 1000 and centre
    // 100, left would be 220, so the centre goes to 320.
    const Case cases[] = {
        // Twice the screen's width at 500: the whole picture fits exactly.
        {640, 480, 500, 1280, 960, 640, 480, {0, 0, 640, 480}},
        // A centre near the left edge moves right until the left edge is 0.
        {100, 480, 1000, 1280, 960, 320, 480, {0, -240, 1280, 720}},
        // Near the bottom-right corner it moves back up and left.
        {1200, 900, 1000, 1280, 960, 960, 720, {-640, -480, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreX);
        PictureViewer v;
        v.centreX = c.centreX;
        v.centreY = c.centreY;
        v.zoom = c.zoom;
        v.width = c.width;
        v.height = c.height;
        EXPECT_EQ(CorrectViewerCentre(v, 640, 480), c.rect);
        EXPECT_EQ(v.centreX, c.endX);
        EXPECT_EQ(v.centreY, c.endY);
    }
}

TEST(PictureViewerArithmetic, ScrollSpeedFollowsTheMouseAndThePictureStaysOnScreen) {
    struct Speed {
        int distance;
        int velocity;
    };
    // Distances under 30 give no speed. Each further band of 20 doubles it from 2, and from 110 it
    // stays at 32. The sign follows the distance.
    const Speed speeds[] = {{0, 0},  {29, 0},   {30, 2},   {-49, -2}, {50, 4},   {69, 4},
                            {70, 8}, {-89, -8}, {90, 16},  {109, 16}, {110, 32}, {-400, -32}};
    for (const Speed& c : speeds) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(ScrollVelocityForDistance(c.distance), c.velocity);
    }
    struct Step {
        int position;
        int velocity;
        int size;
        int result;
    };
    // The position moves by the velocity and is held in [480 - size, 0]: -470 - 32 = -502 ends at
    // -480, and -10 + 32 = 22 ends at 0.
    const Step steps[] = {
        {0, -4, 960, -4},      {-10, 32, 960, 0},      {-470, -32, 960, -480},
        // Smaller than the screen: pinned to the far edge (the lower clamp wins).
        {0, 0, 400, 80},       {0, -32, 400, 80},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(StepScrollPosition(c.position, c.velocity, 480, c.size), c.result);
    }
}

TEST_F(PictureViewerTest, FitWidthZoomStartsAtTheScreenWidthAndTheWheelStaysWithinIt) {
    See({"WIDE"});
    GetPictureViewer().cursor = 0;
    OpenPictureViewer(1, Item("WIDE◎"));
    PictureViewer& v = GetPictureViewer();
    ASSERT_EQ(v.viewKind, kViewZoomed);
    // 1280 pixels fitted to a width of 640 gives 500. The centre starts at the picture's own
    // centre.
    EXPECT_EQ(v.zoom, 500);
    EXPECT_EQ(v.centreX, 640);
    EXPECT_EQ(v.centreY, 240);
    // A negative wheel step zooms in. Five notches carry 500 to 1000, and 1000 is the ceiling.
    for (int notch = 0; notch < 5; ++notch) ZoomPictureViewerByWheel(-1);
    EXPECT_EQ(v.zoom, 1000);
    ZoomPictureViewerByWheel(-1);
    EXPECT_EQ(v.zoom, 1000);
    // Eight notches out stop at 500, the fit-width zoom, not below it.
    for (int notch = 0; notch < 8; ++notch) ZoomPictureViewerByWheel(1);
    EXPECT_EQ(v.zoom, 500);
    ClosePictureViewer();
    // "□" shows the picture at 100 %.
    OpenPictureViewer(1, Item("WIDE□"));
    EXPECT_EQ(v.zoom, 1000);
}

TEST_F(PictureViewerTest, PictureThatCannotBeFoundKeepsNoSizeAndDrawsNothing) {
    See({"GONE"});
    GetPictureViewer().cursor = 0;
    // The three views of a missing picture (fit-width zoom, scroll, plain) must each open without
    // a size or zoom.
    for (const char* line : {"GONE◎", "GONE↓", "GONE"}) {
        SCOPED_TRACE(line);
        OpenPictureViewer(1, Item(line));
        PictureViewer& v = GetPictureViewer();
        EXPECT_TRUE(IsPictureViewerOpen());
        EXPECT_EQ(v.graph, -1);
        EXPECT_EQ(v.width, 0);
        EXPECT_EQ(v.zoom, 0);
        ZoomPictureViewerByWheel(1);
        EXPECT_EQ(v.zoom, 0);
        // Drawing with no graph must go through for a few frames.
        for (int frame = 0; frame < 3; ++frame) DrawPictureViewer();
        ClosePictureViewer();
    }
}

TEST_F(PictureViewerTest, CompositeOfTheBackgroundSetsIsBuiltFromItsBaseAndParts) {
    See({"#SET", "#NOSET"});
    // A set runs from its "#SET" line to "#END": the base picture A, then DOT placed at (10, 20).
    // The composite takes the base's size.
    BgSetList = {"#SET", "A", "", "DOT,10,20", "#END"};
    // 0 means a picture is loaded. 1 means skip, as for an unseen variant, and is given for a name
    // missing from the list and for an empty name.
    EXPECT_EQ(LoadPictureViewerImage("#SET"), 0);
    EXPECT_NE(GetPictureViewer().graph, -1);
    EXPECT_EQ(GetPictureViewer().width, 640);
    EXPECT_EQ(GetPictureViewer().height, 480);
    // Not in the list: skipped like an unseen picture.
    EXPECT_EQ(LoadPictureViewerImage("#NOSET"), 1);
    EXPECT_EQ(GetPictureViewer().graph, -1);
    EXPECT_EQ(LoadPictureViewerImage(""), 1);
}

}  // namespace
