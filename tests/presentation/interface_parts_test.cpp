// Interface parts: frames built from the window parts, pixel for pixel; the
// window fade's frame counts and levels; which quick buttons the mouse may
// hover, their zoom and drawing; the button actions; the text-window modes;
// the panic picture. Pictures come from a table of plain colours.
#include "presentation/interface_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/picture_lookup.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/sound.h"
#include "presentation/sound_channels.h"
#include "support/entry_defaults.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

// The interface parts are tested on a 160 x 120 headless kit, with pictures supplied by
// LoadPicture from a table of sizes and plain colours. SetUp resets every global the module reads:
// script variables, mode words, skip state, the mouse position, config cells, the quick buttons
// and their style, the auto-speed table, the interface pictures and the window fade. It then sets
// the script scene, game mode 1 and a shown text window. PlaceButton gives a button its size and
// an absolute position through config cells, and MouseAt moves the mouse. Tests then call the
// hover, draw, click or action functions and read back the globals or the back buffer.
struct Picture {
    int width, height;
    std::uint32_t colour;
};

// A function-local static, made on first use and emptied in SetUp.
std::map<std::string, Picture>& Pictures() {
    static std::map<std::string, Picture> pictures;
    return pictures;
}

int LoadPicture(std::string_view name) {
    // Names are upper-cased before lookup, so the table keys are upper case and a request in any
    // case finds them.
    const auto it = Pictures().find(kit::UpperSjis(name));
    if (it == Pictures().end()) return -1;
    const Picture& p = it->second;
    const int image = kit::CreateArgbSoftImage(p.width, p.height);
    kit::FillSoftImageColor(image, p.colour);
    return image;
}

std::uint32_t PixelOf(int image, int x, int y) { return kit::GetSoftImageRow(image, y)[x]; }

std::uint32_t ScreenPixel(int x, int y) {
    const kit::BackBufferView view = kit::GetBackBuffer();
    // Rows are pitch pixels apart, which may exceed the width.
    return view.pixels[y * view.pitch + x];
}

class InterfaceParts : public testing_support::HeadlessKitTest<160, 120> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
        Pictures().clear();
        SetInterfaceImageLoader(LoadPicture);
        GetScriptVariables() = ScriptVariables{};
        GetModeWords() = ModeWords{};
        GetSkipState() = SkipState{};
        GetEngineRuntime() = EngineRuntime{};
        GetGameConfig() = GameConfig{};
        GetSceneNames() = SceneNames{};
        GetQuickButtons() = QuickButtonRow{};
        GetQuickButtonStyle() = QuickButtonStyle{};
        GetAutoSpeedTable() = SpeedTable{};
        GetInterfacePictures() = InterfacePictures{};
        GetTextWindowFade() = TextWindowFade{};
        GetCustomTextWindowName().clear();
        // The script scene with the window shown is where quick buttons take clicks; tests change
        // one part of this state at a time.
        GetModeWords().sceneMode = kSceneScript;
        SetEngineStateWord(es::kGameMode, 1);
        SetEngineStateWord(es::kTextWindowShown, 1);
    }
    void TearDown() override {
        // Deleted before the kit goes, so a panic picture made by a test does not outlive it.
        DeletePanicPicture();
        SetInterfaceImageLoader(nullptr);
        testing_support::RestoreEntryDefaults();
        HeadlessKitTest::TearDown();
    }

    // Button n, w x h, present, at (x, y) of the game area.
    static QuickButton& PlaceButton(int n, int x, int y, int w = 20, int h = 20) {
        // Buttons are numbered from 1 but stored from index 0.
        QuickButton& b = GetQuickButtons().buttons[static_cast<std::size_t>(n - 1)];
        // State 0 marks a present button; loading leaves absent ones at -1.
        b.state = 0;
        b.width = w;
        b.height = h;
        GetGameConfig().cells[52] = 1;  // absolute positions
        // X positions start at cell 53 and Y positions at cell 69, one cell per button, so button
        // 9 uses cells 61 and 77.
        GetGameConfig().cells[static_cast<std::size_t>(53 + n - 1)] = x;
        GetGameConfig().cells[static_cast<std::size_t>(69 + n - 1)] = y;
        return b;
    }
    static void MouseAt(int x, int y) {
        GetEngineRuntime().mouseX = x;
        GetEngineRuntime().mouseY = y;
    }
};

// ---- Frames of any size ----

// A parts picture whose nine pieces each have their own red byte, and whose
// pixels carry their place inside the piece in green and blue.
int NumberedParts(int pw, int ph) {
    const int image = kit::CreateArgbSoftImage(pw, ph);
    // Thirds round down, so for pw 25 the pieces are 8, 8 and 9 wide.
    const int a = pw / 3, a2 = 2 * pw / 3, b = ph / 3, b2 = 2 * ph / 3;
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            const int col = x < a ? 0 : x < a2 ? 1 : 2;
            const int row = y < b ? 0 : y < b2 ? 1 : 2;
            const int lx = x - (col == 0 ? 0 : col == 1 ? a : a2);
            const int ly = y - (row == 0 ? 0 : row == 1 ? b : b2);
            // Red numbers the piece from 1 to 9 as col * 3 + row + 1; in a 24 x 24 picture, pixel
            // (20, 5) is in piece 7 at (4, 5), so it is 0xFF070405.
            kit::GetSoftImageRow(image, y)[x] = 0xFF000000u | static_cast<std::uint32_t>(col * 3 + row + 1) << 16 |
                                                 static_cast<std::uint32_t>(lx) << 8 | static_cast<std::uint32_t>(ly);
        }
    }
    return image;
}

// Where a frame pixel comes from: the right and bottom pieces win over the
// rest, the middle pieces repeat from the first third on.
std::uint32_t ExpectedFramePixel(int pw, int ph, int w, int h, int x, int y) {
    const int a = pw / 3, b = ph / 3;
    int col, lx, row, ly;
    // Tested before x < a, so the right piece wins where the frame is narrower than two corners:
    // at 10 wide with a = 8, columns 2 to 9 come from the right piece and only 0 and 1 from the
    // left.
    if (x >= w - a) {
        col = 2;
        // The right piece is taken only a wide, so with pw 25 its ninth column never shows.
        lx = x - (w - a);
    } else if (x < a) {
        col = 0;
        lx = x;
    } else {
        col = 1;
        // The middle repeats every a pixels: in a 500-wide frame with a = 8, x = 100 takes lx =
        // (100 - 8) % 8 = 4.
        lx = (x - a) % a;
    }
    if (y >= h - b) {
        row = 2;
        ly = y - (h - b);
    } else if (y < b) {
        row = 0;
        ly = y;
    } else {
        row = 1;
        ly = (y - b) % b;
    }
    return 0xFF000000u | static_cast<std::uint32_t>(col * 3 + row + 1) << 16 | static_cast<std::uint32_t>(lx) << 8 |
           static_cast<std::uint32_t>(ly);
}

TEST_F(InterfaceParts, AFrameOfAnySizeIsCutFromTheNinePieces) {
    struct Case {
        int pw, ph, w, h;
    };
    const Case cases[] = {
        {24, 24, 500, 40},  // 8-pixel corners and edges, a tiled centre
        {25, 26, 50, 30},   // pieces of unequal thirds, sizes not a multiple of a piece
        {24, 24, 10, 12},   // smaller than two corners: the right and bottom ones win
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph) + " -> " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        GetInterfacePictures().windowParts = NumberedParts(c.pw, c.ph);
        // The frame is cut from whatever soft image windowParts holds.
        const int frame = BuildNineSliceImage(c.w, c.h);
        ASSERT_NE(frame, -1);
        int w = 0, h = 0;
        kit::GetSoftImageDimensions(frame, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        int wrong = 0;
        // Every wrong pixel is counted, but only the first five are reported.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (PixelOf(frame, x, y) != ExpectedFramePixel(c.pw, c.ph, c.w, c.h, x, y) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        EXPECT_EQ(wrong, 0);
    }
    // A zero width builds nothing.
    EXPECT_EQ(BuildNineSliceImage(0, 40), -1);
}

TEST_F(InterfaceParts, APartsPictureTooSmallToSliceIsTreatedAsMissing) {
    constexpr std::uint32_t kGrey = 0x80404040u;
    // Side 0 means no parts picture; widths 1 and 2 give thirds of 0 pixels, which cannot be
    // sliced.
    for (const int side : {0, 1, 2}) {
        SCOPED_TRACE(side);
        Pictures().clear();
        if (side > 0) Pictures()["WIN_PARTS"] = {side, 24, 0xFFFF0000u};
        LoadSystemImages();  // builds the missing "sys_sel" from the parts
        const InterfacePictures& p = GetInterfacePictures();
        int w = 0, h = 0;
        kit::GetSoftImageDimensions(p.windowParts, &w, &h);
        EXPECT_EQ(w, 48);
        EXPECT_EQ(h, 48);
        // Grey 48 x 48 parts take the place of the missing or unusable picture.
        EXPECT_EQ(PixelOf(p.windowParts, 0, 0), kGrey);
        kit::GetSoftImageDimensions(p.choiceFrame, &w, &h);
        EXPECT_EQ(w, 500);
        EXPECT_EQ(h, 40);
        // The 500 x 40 choice frame is then cut from the grey parts.
        EXPECT_EQ(PixelOf(p.choiceFrame, 250, 20), kGrey);
    }
    // Handed one directly, the builder stands in the grey parts too.
    GetInterfacePictures().windowParts = kit::CreateArgbSoftImage(2, 2);
    // A 2 x 2 picture gives thirds of 0, so the builder uses the grey parts.
    const int frame = BuildNineSliceImage(30, 30);
    ASSERT_NE(frame, -1);
    EXPECT_EQ(PixelOf(frame, 15, 15), kGrey);
}

// ---- Window fades ----

TEST_F(InterfaceParts, TheWindowFadesOverItsTimeInSixtiethsOfAMillisecond) {
    struct Case {
        const char* what;
        bool open;
        int ms;
        bool skipping;
        int frames;  // until the fade is over; 0 at once
    };
    // The frame count is ms / 60, and a count of 1 shows or hides the window at once: 100 / 60 and
    // 119 / 60 are 1, 600 / 60 is 10, and 1000 / 60 is 16.
    const Case cases[] = {
        {"a 100 ms open is one frame: shown at once", true, 100, false, 0},
        {"a 600 ms open fades in over 10 frames", true, 600, false, 10},
        {"while skipping the window shows at once", true, 600, true, 0},
        {"a 1000 ms close fades out over 16 frames", false, 1000, false, 16},
        {"a 119 ms close is one frame", false, 119, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetTextWindowFade() = TextWindowFade{};
        // The window word starts opposite to where the fade goes.
        SetEngineStateWord(es::kTextWindowShown, c.open ? 0 : 1);
        GetSkipState().skipMode = c.skipping ? 1 : 0;
        if (c.open)
            OpenTextWindow(c.ms);
        else
            CloseTextWindow(c.ms);
        // A close hides the window at once; an open shows it when done.
        const int shownAtEnd = c.open ? 1 : 0;
        for (int frame = 0; frame < c.frames; ++frame) {
            EXPECT_TRUE(IsTextWindowFading()) << frame;
            // The shown word is 0 during a fade in either direction.
            EXPECT_EQ(GetEngineStateWord(es::kTextWindowShown), 0) << frame;
            StepTextWindowFade();
        }
        EXPECT_FALSE(IsTextWindowFading());
        EXPECT_EQ(GetEngineStateWord(es::kTextWindowShown), shownAtEnd);
        // The level ends at 0xFFFF after an open and at 0 after a close.
        EXPECT_EQ(GetTextWindowFade().level, c.open ? 0xFFFF : 0);
    }
}

TEST_F(InterfaceParts, AFadingWindowIsDrawnAtItsLevel) {
    SetUserConfigurationWord(67, 200);  // the window alpha setting
    SetEngineStateWord(es::kTextWindowShown, 0);
    OpenTextWindow(600);
    for (int i = 0; i < 5; ++i) StepTextWindowFade();
    // Each of the 10 steps adds 0xFFFF / 10 = 6553, so after 5 the level is 32765; the window
    // alpha is then 32765 * 200 >> 16 = 99 and the text alpha 32765 >> 8 = 127.
    const int level = 5 * (0xFFFF / 10);
    EXPECT_EQ(GetTextWindowLevels().window, level * 200 >> 16);
    EXPECT_EQ(GetTextWindowLevels().text, level >> 8);
    for (int i = 0; i < 5; ++i) StepTextWindowFade();
    // At the end, the levels are exactly the setting and 255, not 0xFFFF * 200 >> 16, which would
    // be 199.
    EXPECT_EQ(GetTextWindowLevels().window, 200);
    EXPECT_EQ(GetTextWindowLevels().text, 255);
}

TEST_F(InterfaceParts, AWindowShownWithoutAFadeClosesFromFull) {
    // The message showed the window by its word alone.
    SetEngineStateWord(es::kTextWindowShown, 1);
    // The fade level was still 0, yet the close starts from 0xFFFF, with a step of -6553, reaching
    // 58982 after one step.
    CloseTextWindow(600);
    EXPECT_EQ(GetTextWindowFade().step, -(0xFFFF / 10));
    StepTextWindowFade();
    EXPECT_EQ(GetTextWindowFade().level, 0xFFFF - 0xFFFF / 10);
}

// ---- Quick buttons ----

TEST_F(InterfaceParts, OnlyAvailableButtonsAreHovered) {
    struct Case {
        const char* what;
        int button;
        int skipStyle;
        int lineRead;
        int saveLock;
        int gameMode;
        int ignoreClicks;
        bool hovered;
    };
    // The buttons used are 1 skip, 5 quick save, 6 quick load, 7 save screen, 8 load screen, 9
    // settings and 11 exit. Save lock 1 stops saving, 2 also the load screen, and 3 leaves
    // settings free. Game mode 0 is the title and 2 a recollection.
    const Case cases[] = {
        {"skip on read text", 1, 0, 1, 0, 1, 0, true},
        {"skip style 0 on unread text", 1, 0, 0, 0, 1, 0, false},
        {"skip style 1 on unread text", 1, 1, 0, 0, 1, 0, true},
        {"quick save", 5, 0, 0, 0, 1, 0, true},
        {"quick save with saving locked", 5, 0, 0, 1, 1, 0, false},
        {"save screen on the title", 7, 0, 0, 0, 0, 0, false},
        {"quick load with saving locked", 6, 0, 0, 1, 1, 0, true},
        {"load screen with loading locked", 8, 0, 0, 2, 1, 0, false},
        {"quick load in a recollection", 6, 0, 0, 0, 2, 0, false},
        {"settings", 9, 0, 0, 3, 1, 0, true},
        {"any button while the script ignores clicks", 9, 0, 0, 0, 1, 1, false},
        {"exit on the title", 11, 0, 0, 0, 0, 0, true},
        {"exit, never drawn in a normal game", 11, 0, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetQuickButtons() = QuickButtonRow{};
        PlaceButton(c.button, 40, 40);
        // (45, 45) lies inside the 20 x 20 button at (40, 40).
        MouseAt(45, 45);
        SetUserConfigurationWord(65, c.skipStyle);
        SetEngineStateWord(es::kCurrentLineRead, c.lineRead);
        SetEngineStateWord(es::kSaveLockLevel, c.saveLock);
        SetEngineStateWord(es::kGameMode, c.gameMode);
        SetEngineStateWord(es::kIgnoreClicks, c.ignoreClicks);
        UpdateQuickButtonHover();
        EXPECT_EQ(GetQuickButtons().hovered, c.hovered ? c.button : 0);
        // A hovered button's state is 1, any other 0.
        EXPECT_EQ(GetQuickButtons().buttons[static_cast<std::size_t>(c.button - 1)].state, c.hovered ? 1 : 0);
    }
}

TEST_F(InterfaceParts, TheHoverStaysWhileTheSceneCannotTakeButtons) {
    PlaceButton(9, 40, 40);
    PlaceButton(10, 80, 40);
    MouseAt(45, 45);
    UpdateQuickButtonHover();
    ASSERT_EQ(GetQuickButtons().hovered, 9);
    MouseAt(85, 45);
    // During a transition the hover stays where it was, though the mouse is now over button 10.
    GetModeWords().effectBusy = kEffectTransition;
    UpdateQuickButtonHover();
    EXPECT_EQ(GetQuickButtons().hovered, 9);
    GetModeWords().effectBusy = kEffectNone;
    UpdateQuickButtonHover();
    EXPECT_EQ(GetQuickButtons().hovered, 10);
    // A hidden window leaves everything as it is.
    SetEngineStateWord(es::kTextWindowShown, 0);
    MouseAt(45, 45);
    UpdateQuickButtonHover();
    EXPECT_EQ(GetQuickButtons().hovered, 10);
}

TEST_F(InterfaceParts, TheSkipButtonStaysLitWhileThePlayersRequestStands) {
    // (0, 0) is outside the button, so the lit state comes from the request, not the mouse.
    QuickButton& skip = PlaceButton(1, 40, 40);
    MouseAt(0, 0);
    SetUserConfigurationWord(65, 1);
    SetEngineStateWord(es::kCurrentLineRead, 0);  // skipping pauses on unread text
    GetSkipState().skipRequest = 1;
    UpdateQuickButtonHover();
    // State 2 marks the button lit; drawing does not reset it.
    EXPECT_EQ(skip.state, 2);
    DrawQuickButtons(0);
    EXPECT_EQ(skip.state, 2);
}

TEST_F(InterfaceParts, AHoveredButtonZoomsInOverFiveFramesAndOutOverTen) {
    GetGameConfig().quickButtonZoomMax = 50;
    PlaceButton(9, 40, 40);
    MouseAt(45, 45);
    UpdateQuickButtonHover();
    const QuickButton& b = GetQuickButtons().buttons[8];
    std::vector<int> zooms;
    for (int i = 0; i < 5; ++i) {
        DrawQuickButtons(0);
        zooms.push_back(b.zoom);
    }
    // Zoom max 50 is reached in 5 steps of 10; zooming out then takes 10 draws.
    EXPECT_EQ(zooms, (std::vector<int>{10, 20, 30, 40, 50}));
    DrawQuickButtons(0);
    EXPECT_EQ(b.zoom, 50);
    MouseAt(0, 0);
    UpdateQuickButtonHover();
    int frames = 0;
    while (b.zoom > 0 && frames < 100) {
        DrawQuickButtons(0);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
}

TEST_F(InterfaceParts, AZoomedButtonIsDrawnScaledAboutItsCentre) {
    GetGameConfig().quickButtonZoomMax = 50;
    QuickButton& b = PlaceButton(9, 40, 40);
    b.images[0] = kit::CreateArgbSoftImage(20, 20);
    kit::FillSoftImageColor(b.images[0], 0xFFFF0000u);
    // Makes a graph from images[0]; without it the button has nothing to draw.
    CreateQuickButtonGraphs();
    MouseAt(45, 45);
    UpdateQuickButtonHover();
    for (int i = 0; i < 5; ++i) {
        kit::ClearDrawTarget();
        DrawQuickButtons(0);
    }
    // 1.5 times 20 x 20 about (50, 50): from 35 to 65.
    EXPECT_EQ(ScreenPixel(35, 35), 0xFFFF0000u);
    EXPECT_EQ(ScreenPixel(64, 64), 0xFFFF0000u);
    EXPECT_NE(ScreenPixel(34, 50), 0xFFFF0000u);
    EXPECT_NE(ScreenPixel(65, 50), 0xFFFF0000u);
}

int FilledImage(int w, int h, std::uint32_t colour) {
    const int image = kit::CreateArgbSoftImage(w, h);
    kit::FillSoftImageColor(image, colour);
    return image;
}

TEST_F(InterfaceParts, TheHoverPictureOrThePopUpIsDrawnAtTheOffset) {
    constexpr std::uint32_t kA = 0xFFFFFFFFu, kB = 0xFFFF0000u, kC = 0xFF0000FFu, kOn = 0xFF00FF00u,
                            kOn2 = 0xFFFFFF00u, kBlack = 0xFF000000u;
    struct Case {
        const char* what;
        int style;
        int button;
        // Pixels at the button's corner (+1, +1) and inside the offset
        // picture (+5, +6).
        std::uint32_t atCorner, atOffset;
    };
    const Case cases[] = {
        {"style 0 draws only the hover picture, moved", 0, 9, kBlack, kB},
        {"style 1 keeps picture A and adds the pop-up", 1, 9, kA, kOn},
        {"style 1 gives the hide button its own pop-up", 1, 2, kA, kOn2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two style values place the offset picture so that (45, 46) falls inside it and
        // the corner (41, 41) outside it.
        GetQuickButtonStyle() = {c.style, 3, 4};
        GetQuickButtons() = QuickButtonRow{};
        QuickButtonRow& row = GetQuickButtons();
        QuickButton& b = PlaceButton(c.button, 40, 40);
        // Picture A, hover picture B only for style 0, and C, the pressed picture, which never
        // shows here.
        b.images = {FilledImage(20, 20, kA), c.style == 0 ? FilledImage(20, 20, kB) : -1, FilledImage(20, 20, kC)};
        // Two pop-ups: the first for ordinary buttons, the second for button 2, the hide button.
        row.popupImages = {FilledImage(10, 10, kOn), FilledImage(10, 10, kOn2)};
        CreateQuickButtonGraphs();
        MouseAt(45, 45);
        UpdateQuickButtonHover();
        ASSERT_EQ(row.hovered, c.button);
        kit::ClearDrawTarget();
        DrawQuickButtons(0);
        // Style 0 leaves the corner black because A is not drawn; style 1 keeps A there.
        EXPECT_EQ(ScreenPixel(41, 41), c.atCorner);
        EXPECT_EQ(ScreenPixel(45, 46), c.atOffset);
    }
}

TEST_F(InterfaceParts, RecollectionStyleHidesOrDimsTheSaveAndLoadButtons) {
    struct Case {
        int style;
        std::uint32_t pixel;  // button 5 drawn over black
    };
    // Recollection style 0 draws the button white, 1 hides it, and 2 dims it to grey 0x80.
    const Case cases[] = {{0, 0xFFFFFFFFu}, {1, 0xFF000000u}, {2, 0xFF808080u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        GetQuickButtons() = QuickButtonRow{};
        SetEngineStateWord(es::kGameMode, 2);
        GetGameConfig().cells[455] = c.style;
        QuickButton& b = PlaceButton(5, 40, 40);
        b.images[0] = kit::CreateArgbSoftImage(20, 20);
        kit::FillSoftImageColor(b.images[0], 0xFFFFFFFFu);
        CreateQuickButtonGraphs();
        MouseAt(45, 45);
        UpdateQuickButtonHover();
        EXPECT_EQ(GetQuickButtons().hovered, 0);  // never in a recollection
        kit::ClearDrawTarget();
        DrawQuickButtons(0);
        const std::uint32_t got = ScreenPixel(50, 50);
        // Only the blue byte is compared, within 1, to allow for rounding in the dimming.
        EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(c.pixel & 0xFF), 1);
    }
}

TEST_F(InterfaceParts, AClickOnAButtonRunsItsActionOnlyWhereTheSceneTakesIt) {
    struct Case {
        const char* what;
        int scene;
        int effect;
        int shown;
        bool taken;
    };
    // A taken click on the auto button runs its action, which turns autoMode on, so autoMode shows
    // whether the action ran.
    const Case cases[] = {
        {"the script scene", kSceneScript, kEffectNone, 1, true},
        // A transition keeps the hover where it was: no button.
        {"a transition a click may end", kSceneScript, kEffectTransition, 1, false},
        {"a blocking effect", kSceneScript, kEffectBlocking, 1, false},
        {"a hidden window", kSceneScript, kEffectNone, 0, false},
        {"the gallery", kSceneGallery, kEffectNone, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetQuickButtons() = QuickButtonRow{};
        GetModeWords().autoMode = 0;
        PlaceButton(kQuickAuto, 40, 40);
        MouseAt(45, 45);
        GetModeWords().sceneMode = c.scene;
        GetModeWords().effectBusy = c.effect;
        SetEngineStateWord(es::kTextWindowShown, c.shown);
        EXPECT_EQ(ClickQuickButton(1), c.taken);
        EXPECT_EQ(GetModeWords().autoMode != 0, c.taken);
    }
}

// A button drawn where the player can see it but may not use now (dimmed in
// a recollection, or saving locked) takes the click and does nothing, so the
// click does not go on to the scene; a hidden one leaves the click alone.
TEST_F(InterfaceParts, AClickOnAButtonThePlayerSeesButMayNotUseIsTakenAndDoesNothing) {
    struct Case {
        const char* what;
        int button;
        int gameMode;
        int recollectionStyle;
        int saveLock;
        int mouseX;
        bool taken;
    };
    const Case cases[] = {
        {"load screen dimmed in a recollection", kQuickLoadScreen, 2, 2, 0, 45, true},
        {"quick save dimmed in a recollection", kQuickSave, 2, 2, 0, 45, true},
        {"load screen drawn whole in a recollection", kQuickLoadScreen, 2, 0, 0, 45, true},
        {"load screen hidden in a recollection", kQuickLoadScreen, 2, 1, 0, 45, false},
        {"quick save with saving locked", kQuickSave, 1, 0, 1, 45, true},
        {"beside a dimmed button", kQuickLoadScreen, 2, 2, 0, 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetQuickButtons() = QuickButtonRow{};
        QuickButton& b = PlaceButton(c.button, 40, 40);
        b.images[2] = kit::CreateArgbSoftImage(20, 20);  // a pressed picture a run action would show
        SetEngineStateWord(es::kGameMode, c.gameMode);
        GetGameConfig().cells[455] = c.recollectionStyle;
        SetEngineStateWord(es::kSaveLockLevel, c.saveLock);
        // x 75 is past the button's span of 40 to 59, so the click lands beside it.
        MouseAt(c.mouseX, 45);
        GetModeWords().sceneMode = kSceneScript;
        EXPECT_EQ(ClickQuickButton(1), c.taken);
        // Taken or not, the click hovers nothing, presses nothing and opens no system screen.
        EXPECT_EQ(GetQuickButtons().hovered, 0);
        EXPECT_EQ(b.state, 0) << "the button was pressed";
        EXPECT_EQ(GetModeWords().systemScreenState, 0);
        kit::DeleteSoftImageHandle(b.images[2]);
        b.images[2] = -1;
    }
}

// ---- Actions ----

TEST_F(InterfaceParts, TheSkipButtonFollowsTheSkipStyle) {
    struct Case {
        int style;
        int lineRead;
        int skipMode, skipRequest;
        int skipModeAfter, skipRequestAfter;
    };
    // Style 0 toggles skipping on read text and turns it off when it is on. Style 1 on read text
    // sets mode and request together, on unread text sets only the request, and when skipping is
    // on clears both. Style 2 turns a standing request into skipping even on unread text.
    const Case cases[] = {
        {0, 1, 0, 0, 1, 0}, {0, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0},
        {1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 0, 0}, {1, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0},
        {2, 0, 0, 1, 1, 0}, {2, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " read " << c.lineRead << " mode " << c.skipMode
                                        << " request " << c.skipRequest);
        SetUserConfigurationWord(65, c.style);
        SetEngineStateWord(es::kCurrentLineRead, c.lineRead);
        GetSkipState().skipMode = c.skipMode;
        GetSkipState().skipRequest = c.skipRequest;
        GetModeWords().autoMode = 3;
        ExecuteQuickButton(kQuickSkip);
        EXPECT_EQ(GetSkipState().skipMode, c.skipModeAfter);
        EXPECT_EQ(GetSkipState().skipRequest, c.skipRequestAfter);
        // The skip mirror word follows the mode.
        EXPECT_EQ(GetEngineStateWord(es::kSkipMirror), c.skipModeAfter);
        // Any press of skip turns auto off.
        EXPECT_EQ(GetModeWords().autoMode, 0);
    }
}

TEST_F(InterfaceParts, TheAutoButtonSetsTheFactorFromTheSpeed) {
    struct Case {
        int tableCount;  // 0: no table
        int speed;
        int factor;
    };
    // Without a table the factor is (255 - speed) / 16 + 1, so 255 gives 1, 0 gives 16 and 127
    // gives 8 + 1 = 9. With a table the speed indexes it: index 1 is 64, giving 191 / 16 + 1 = 12,
    // and index 4 is 255, giving 1.
    const Case cases[] = {
        {0, 255, 1}, {0, 0, 16}, {0, 127, 9},
        {5, 1, (255 - 64) / 16 + 1}, {5, 4, 1},
        {5, 9, 1},                        // past the table: its last entry
        {3, 4, (255 - 128) / 16 + 1},     // past a short table: its last entry, not an unset one
        {0, 400, 1},                      // a speed out of range still leaves auto on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tableCount << " " << c.speed);
        // The count comes first and limits which of the five entries are used.
        GetAutoSpeedTable() = SpeedTable{c.tableCount, {0, 64, 128, 192, 255}};
        SetUserConfigurationWord(69, c.speed);
        GetModeWords().autoMode = 0;
        // Skip is on, to show that auto turns it off.
        GetSkipState().skipMode = 1;
        ExecuteQuickButton(kQuickAuto);
        EXPECT_EQ(GetModeWords().autoMode, c.factor);
        EXPECT_EQ(GetSkipState().skipMode, 0);
    }
    // Pressed again: off, and a reveal in progress notes that the player
    // stopped it.
    GetModeWords().messageRevealState = 1;
    GetModeWords().autoWaitFrames = 30;
    ExecuteQuickButton(kQuickAuto);
    EXPECT_EQ(GetModeWords().autoMode, 0);
    EXPECT_EQ(GetModeWords().autoWaitFrames, 0);
    EXPECT_EQ(GetModeWords().messageRevealState, 2);
}

// Global, so captureless entry lambdas can record into it.
std::vector<std::string> g_calls;

TEST_F(InterfaceParts, ActionsWaitForOpenScreensPanelsAndMovies) {
    struct Case {
        const char* what;
        void (*prepare)();
    };
    const Case cases[] = {
        {"a system screen", [] { GetModeWords().systemScreenState = 4; }},
        {"the stopped scene", [] { GetModeWords().sceneMode = kSceneStopped; }},
        {"the gallery", [] { GetModeWords().sceneMode = kSceneGallery; }},
        {"a manga-symbol wait", [] { GetModeWords().manpuWaitMode = 1; }},
        {"a confirmation panel", [] { GetModeWords().confirmPanelKind = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case, so each starts from the defaults with only its own
        // change.
        SetUp();
        c.prepare();
        ExecuteQuickButton(kQuickAuto);
        // autoMode staying 0 shows that the action did not run.
        EXPECT_EQ(GetModeWords().autoMode, 0);
    }
}

TEST_F(InterfaceParts, SaveAndScreenActionsCallUpIntoTheScreens) {
    GetSaveEntries().writeQuickSave = [] {
        g_calls.push_back("writeQuickSave");
        return 0;
    };
    GetSaveEntries().loadQuickSave = [] { g_calls.push_back("loadQuickSave"); };
    GetScreenEntries().openConfirmPanel = [](std::string_view text, int kind) {
        g_calls.push_back("panel(" + std::string(text) + "," + std::to_string(kind) + ")");
    };
    // The confirm text is its own key, so the recorded panels name the key.
    GetScreenEntries().getConfirmText = [](std::string_view key) { return std::string(key); };
    struct Case {
        int action;
        int gameMode;
        int saveLock;
        std::vector<std::string> calls;
    };
    // Quick save is refused under lock 1 and in a recollection, and a save is followed by a panel
    // of kind 6. Quick load runs under lock 1 but not under lock 2. The two exit buttons open
    // panels of kinds 2 and 8.
    const Case cases[] = {
        {kQuickSave, 1, 0, {"writeQuickSave", "panel(CONFIRM_QS,6)"}},
        {kQuickSave, 1, 1, {}},
        {kQuickSave, 2, 0, {}},
        {kQuickLoad, 1, 1, {"loadQuickSave"}},
        {kQuickLoad, 1, 2, {}},
        {kQuickExit, 1, 0, {"panel(CONFIRM_EXIT,2)"}},
        {kQuickExit2, 2, 0, {"panel(CONFIRM_KAISO,8)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " mode " << c.gameMode << " lock " << c.saveLock);
        g_calls.clear();
        SetEngineStateWord(es::kGameMode, c.gameMode);
        SetEngineStateWord(es::kSaveLockLevel, c.saveLock);
        ExecuteQuickButton(c.action);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(InterfaceParts, HidingTheWindowFadesItOutAndWaitsForAClick) {
    int restriction = -1;
    // A static pointer lets the captureless lambda write into the local.
    static int* seen = nullptr;
    seen = &restriction;
    GetSystemMenuEntries().updateWindowMenuEnable = [](int mode) { *seen = mode; };
    ExecuteQuickButton(kQuickHideWindow);
    // Hiding sets menu restriction 3 and system screen state 1, hides the window, and starts a
    // 1000 ms close of 16 frames.
    EXPECT_EQ(restriction, 3);
    EXPECT_EQ(GetModeWords().systemScreenState, 1);
    EXPECT_EQ(GetEngineStateWord(es::kTextWindowShown), 0);
    EXPECT_EQ(GetTextWindowFade().framesLeft, 1000 / 60);
}

// ---- The panic picture ----

TEST_F(InterfaceParts, ThePanicPictureCoversTheScreenUntilDeleted) {
    testing_support::TempFolder folder;
    // The current folder becomes a new temporary one, so the PANIC.BMP written next is the only
    // one found.
    folder.enter();
    const int image = kit::CreateArgbSoftImage(160, 120);
    kit::FillSoftImageColor(image, 0xFF00FF00u);
    ASSERT_TRUE(SaveSoftImageAsBitmap("PANIC.BMP", image));
    ExecuteQuickButton(kQuickPanic);
    // System screen state 7 marks the panic picture as shown.
    EXPECT_EQ(GetModeWords().systemScreenState, 7);
    ASSERT_NE(GetPanicPictureGraph(), -1);
    kit::ClearDrawTarget();
    DrawPanicPicture();
    EXPECT_EQ(ScreenPixel(80, 60), 0xFF00FF00u);
    DeletePanicPicture();
    EXPECT_EQ(GetPanicPictureGraph(), -1);
}

TEST_F(InterfaceParts, AMissingPanicPictureCancelsThePanicAndTheSoundComesBack) {
    testing_support::TempFolder folder;
    // Nothing is written to the fresh folder, so the panic has no picture.
    folder.enter();
    SetUserConfigurationWord(90, 255);  // master
    SetUserConfigurationWord(92, 255);  // voice
    GetSoundChannels().windowActive = 1;
    const std::vector<std::int16_t> pcm(4800 * 2, 8000);
    const int voice = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    GetSoundChannels().voice = voice;
    // A voice loops with master and voice volume at 255.
    kit::PlaySoundHandle(voice, kit::kSoundPlayLoop);
    ExecuteQuickButton(kQuickPanic);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    EXPECT_EQ(GetPanicPictureGraph(), -1);
    const std::vector<std::int16_t> mixed = kit::HeadlessMixAudio(480);
    bool heard = false;
    // Any nonzero sample in 480 mixed frames shows the voice is not left silent after the cancel.
    for (const std::int16_t s : mixed) heard = heard || s != 0;
    EXPECT_TRUE(heard);
    // Channels and sounds are cleared so that no handle outlives the test.
    GetSoundChannels() = SoundChannels{};
    kit::DeleteAllSoundHandles();
}

// ---- Text-window modes ----

TEST_F(InterfaceParts, EachModeTakesItsLayout) {
    GameConfig& config = GetGameConfig();
    for (int i = 0; i < 12; ++i) {
        // Each cell holds 100 or 200 plus its offset, so the expected words show which cell each
        // one came from.
        config.cells[static_cast<std::size_t>(17 + i)] = 100 + i;  // normal layout
        config.cells[static_cast<std::size_t>(29 + i)] = 200 + i;  // full-screen layout
    }
    config.cells[45] = 7;
    config.cells[46] = 8;
    Pictures()["SYS_TW"] = {30, 20, 0xFF112233u};
    // Starting from -1 makes mode 0 differ from the current mode.
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);
    // Words 2 and 3 take cells 23 and 24, 4 and 5 take 27 and 28, 6 and 7 take 25 and 26, 8 and 9
    // take 19 and 20, 10 and 11 take 17 and 18, and 12 and 13 take cells 45 and 46.
    const int normal[14] = {0, 0, 106, 107, 110, 111, 108, 109, 102, 103, 100, 101, 7, 8};
    for (int i = 2; i < 14; ++i) EXPECT_EQ(GetEngineStateWord(es::kTextLayout + i), normal[i]) << i;
    EXPECT_EQ(GetInterfacePictures().windowWidth, 30);
    EXPECT_NE(GetInterfacePictures().windowGraph, -1);

    SetTextWindowMode(1);
    // In full-screen mode words 2 and 3 are 0, and the rest come from the same offsets counted
    // from cell 29.
    const int full[14] = {0, 0, 0, 0, 210, 211, 208, 209, 202, 203, 200, 201, 7, 8};
    for (int i = 2; i < 14; ++i) EXPECT_EQ(GetEngineStateWord(es::kTextLayout + i), full[i]) << i;
    // In full-screen mode the backlog pitches come from cells 29 and 30.
    EXPECT_EQ(GetInterfacePictures().backlogPitchX, 200);
    EXPECT_EQ(GetInterfacePictures().backlogLinePitch, 201);
}

TEST_F(InterfaceParts, TheTextGridFollowsTheAreaAndAZeroPitchLeavesIt) {
    GameConfig& config = GetGameConfig();
    config.cells[92] = 1;
    config.cells[17] = 20;   // pitch
    config.cells[18] = 30;   // line pitch
    config.cells[25] = 400;  // area
    config.cells[26] = 130;
    config.cells[31] = 9;    // full-screen grid, kept: its pitch is 0
    config.cells[32] = 9;
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);
    // 400 / 20 - 1 = 19 characters and (130 - 10) / 30 = 4 lines.
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), 400 / 20 - 1);
    EXPECT_EQ(GetEngineStateWord(es::kMaximumLines), (130 - 10) / 30);
    SetTextWindowMode(1);
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), 9);
    EXPECT_EQ(GetEngineStateWord(es::kMaximumLines), 9);
}

TEST_F(InterfaceParts, ASecondCustomWindowShowsItsNewPicture) {
    Pictures()["TW_A"] = {40, 10, 0xFF0000FFu};
    Pictures()["TW_B"] = {50, 12, 0xFF00FF00u};
    SetEngineStateWord(es::kTextWindowMode, 0);
    GetCustomTextWindowName() = "TW_A";
    SetTextWindowMode(2);
    EXPECT_EQ(GetInterfacePictures().windowWidth, 40);
    GetCustomTextWindowName() = "TW_B";
    // The mode stays 2, yet the new name is loaded.
    SetTextWindowMode(2);
    EXPECT_EQ(GetInterfacePictures().windowWidth, 50);
    EXPECT_EQ(PixelOf(GetInterfacePictures().window, 0, 0), 0xFF00FF00u);
}

TEST_F(InterfaceParts, TheTintColoursTheNormalWindowAndLeavesACustomOne) {
    Pictures()["SYS_TW"] = {4, 4, 0x80FFFFFFu};
    Pictures()["TW_A"] = {4, 4, 0xFF0000FFu};
    SetUserConfigurationWord(49, 1);
    SetUserConfigurationWord(48, 0x12);  // red
    SetUserConfigurationWord(47, 0x34);  // green
    SetUserConfigurationWord(46, 0x56);  // blue
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);
    // The white window takes the tint colour and keeps its 0x80 alpha.
    EXPECT_EQ(PixelOf(GetInterfacePictures().window, 1, 1), 0x80123456u);
    GetCustomTextWindowName() = "TW_A";
    SetTextWindowMode(2);
    LoadTextWindowImage(1);  // the settings changed the tint
    // Reloading the custom window keeps its own blue.
    EXPECT_EQ(PixelOf(GetInterfacePictures().window, 1, 1), 0xFF0000FFu);
}

TEST_F(InterfaceParts, LoadingFindsPresentButtonsAndTheClickWaitStrip) {
    Pictures()["SYS_QB03A"] = {30, 16, 0xFFFFFFFFu};
    Pictures()["SYS_QB03B"] = {30, 16, 0xFFFFFFFFu};
    Pictures()["SYS_QB03C"] = {30, 16, 0xFFFFFFFFu};
    Pictures()["SYS_CLICKW"] = {64, 16, 0xFFFFFFFFu};
    // With cell 86 at 4, the 64-wide strip gives frames 64 / 4 = 16 wide.
    GetGameConfig().cells[86] = 4;
    LoadSystemImages();
    CreateQuickButtonGraphs();
    CreateClickWaitGraph();
    const QuickButtonRow& row = GetQuickButtons();
    // Only button 3 has pictures, so it alone is present (state 0), and the rest stay -1.
    for (int n = 1; n <= kQuickButtonCount; ++n) EXPECT_EQ(row.buttons[static_cast<std::size_t>(n - 1)].state, n == 3 ? 0 : -1) << n;
    EXPECT_EQ(row.buttons[2].width, 30);
    EXPECT_NE(row.buttons[2].graphs[1], -1);
    const ClickWaitStrip strip = GetClickWaitStrip();
    EXPECT_NE(strip.graph, -1);
    EXPECT_EQ(strip.frameWidth, 16);
    EXPECT_EQ(strip.frameHeight, 16);
    // Loading also sets the text window mode to 0.
    EXPECT_EQ(GetEngineStateWord(es::kTextWindowMode), 0);
}

}  // namespace
