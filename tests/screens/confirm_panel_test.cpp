// The confirmation panel run in a small game with plain-coloured panel
// pictures: where its buttons land, how it opens, fades, blinks and closes,
// and what each kind's buttons do.
#include "screens/confirm_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "kit/input.h"
#include "screens/system_definitions.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

// Each picture is one solid colour, and each hovered variant differs from its plain one, so a
// single pixel read tells which picture the frame shows there and in which state.
constexpr std::uint32_t kPanelColour = 0xFFFFFFFFu;
constexpr std::uint32_t kNo = 0xFF0000FFu, kNoHovered = 0xFF000080u;
constexpr std::uint32_t kYes = 0xFFFF0000u, kYesHovered = 0xFF800000u;
constexpr std::uint32_t kOk = 0xFF00FF00u, kOkHovered = 0xFF008000u;
constexpr std::uint32_t kMark = 0xFFFFFF00u;

// On the 640 x 480 game: the 200 x 100 panel at (220, 190), 40 x 20
// buttons; button 1 at (250, 254), button 2 at (350, 254).
constexpr int kPanelX = 220, kPanelY = 190, kPanelW = 200, kPanelH = 100;
// These places follow from the panel sitting in the screen's middle, (640 - 200) / 2 = 220 and
// (480 - 100) / 2 = 190, with the buttons 30 and 130 across and 64 down inside it.
constexpr int kB1X = 250, kB2X = 350, kBY = 254;

// Builds a row-major list of w * h copies of one colour; a 40 x 20 button gives 800 entries.
ScenarioPicture Plain(const std::string& name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), colour)};
}

// The pictures give the panel, a plain (suffix 1) and hovered (suffix 2) picture for each button
// kind, and a 10 x 6 mark used as a picture message.
GameSources PanelGame() {
    GameSources game;
    // The two scripts set different variables, so a test can read V1 and V2 to tell which script
    // ran.
    game.scripts["_start"] = {"!V1=1", "@END"};
    game.scripts["stitle"] = {"!V2=7", "@END"};
    game.pictures = {Plain("sys_panel", kPanelW, kPanelH, kPanelColour),
                     Plain("sys_panel_n1", 40, 20, kNo),  Plain("sys_panel_n2", 40, 20, kNoHovered),
                     Plain("sys_panel_y1", 40, 20, kYes), Plain("sys_panel_y2", 40, 20, kYesHovered),
                     Plain("sys_panel_o1", 40, 20, kOk),  Plain("sys_panel_o2", 40, 20, kOkHovered),
                     Plain("mark", 10, 6, kMark)};
    return game;
}

// Builds and starts a fresh game for each test; panel state is reached through global accessors,
// so it outlives a single test unless closed.
class ConfirmPanelGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Build(PanelGame()));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        // Two frames let the start script run to its @END before any panel opens.
        s.RunFrames(2);  // the start script has ended
    }
    void TearDown() override {
        // Closing here keeps a panel left open by a failing expectation from carrying into the
        // next test.
        if (GetModeWords().confirmPanelKind != 0) CloseConfirmPanel();
    }
    // Reads the composed frame at index y * w + x, so (225, 195) on the 640-wide frame is entry
    // 195 * 640 + 225 = 125025; .at throws rather than read past the end.
    std::uint32_t Pixel(int x, int y) const {
        int w = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&w);
        return frame.at(static_cast<std::size_t>(y * w + x));
    }
    // Opens the panel and lets its opening run out.
    void OpenOpened(int kind) {
        // Eight frames cover the seven-frame unfold plus the frame in which the buttons first
        // appear, as the unfold test shows.
        OpenConfirmPanel("", kind);
        s.RunFrames(8);
    }
    Scenario s;
};

TEST_F(ConfirmPanelGame, ButtonsSitOnThePanelShiftedByTheConfiguredOffsets) {
    struct Case {
        const char* what;
        int kind;
        // As the offsets case shows, cell 197 moves button 1 across, 198 button 2 across, 199
        // button 1 down and 200 button 2 down: {10, -6, 4, 2} gives (260, 258) and (344, 256).
        int offsets[4];  // cells 197 to 200
        int b1x, b1y, b2x, b2y;
        // Single-button kinds leave button 1's place bare: kind 10 draws OK midway, (250 + 350) /
        // 2 = 300, and kind 1 draws it at the second place.
        std::uint32_t atB1, atB2;  // what the composed frame shows there
    } cases[] = {
        {"yes and no", 2, {0, 0, 0, 0}, kB1X, kBY, kB2X, kBY, kYes, kNo},
        {"offsets", 4, {10, -6, 4, 2}, kB1X + 10, kBY + 4, kB2X - 6, kBY + 2, kYes, kNo},
        {"one OK button between the places", 10, {0, 0, 0, 0}, kB1X, kBY, (kB1X + kB2X) / 2, kBY, kPanelColour,
         kOk},
        {"the name entry's OK", 1, {0, 0, 0, 0}, kB1X, kBY, kB2X, kBY, kPanelColour, kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The config cells persist across cases, so every case writes all four rather than relying
        // on the previous values.
        for (int i = 0; i < 4; ++i) GetGameConfig().cells[197 + i] = c.offsets[i];
        OpenOpened(c.kind);
        const ConfirmPanel& p = GetConfirmPanel();
        EXPECT_EQ(p.x, kPanelX);
        EXPECT_EQ(p.y, kPanelY);
        EXPECT_EQ(p.button1X, c.b1x);
        EXPECT_EQ(p.button1Y, c.b1y);
        EXPECT_EQ(p.button2X, c.b2x);
        EXPECT_EQ(p.button2Y, c.b2y);
        // Sampling the middle of each 40 x 20 button, +20 and +10, stays inside it wherever the
        // offsets move it.
        EXPECT_EQ(Pixel(c.b1x + 20, c.b1y + 10), c.atB1);
        EXPECT_EQ(Pixel(c.b2x + 20, c.b2y + 10), c.atB2);
        EXPECT_EQ(Pixel(kPanelX + 5, kPanelY + 5), kPanelColour);
        CloseConfirmPanel();
    }
}

TEST_F(ConfirmPanelGame, TheCursorToChoiceSettingPutsTheMouseOnTheFirstButtonPlace) {
    // With word 60 set, opening moves the mouse one pixel inside the first button place, (251,
    // 255), even for kind 10, whose one button is drawn at 300.
    SetUserConfigurationWord(60, 1);
    for (int kind : {2, 10}) {
        OpenConfirmPanel("", kind);
        int x = 0, y = 0;
        kit::GetMousePosition(&x, &y);
        // No frame runs before this read, so the move happens within OpenConfirmPanel itself.
        EXPECT_EQ(x, kB1X + 1) << kind;
        EXPECT_EQ(y, kBY + 1) << kind;
        CloseConfirmPanel();
    }
}

TEST_F(ConfirmPanelGame, APictureMessageSitsAtTheConfiguredPlace) {
    struct Case {
        const char* what;
        int kind, x, y, centred;
        // Centring subtracts half the picture's width: 100 - 10 / 2 = 95, so column 220 + 95 =
        // 315; the quick-save case stays at 320.
        int left;  // the picture's first column
    } cases[] = {
        {"at the place", 7, 30, 20, 0, kPanelX + 30},
        {"centred on the place", 7, 100, 20, 1, kPanelX + 100 - 5},
        {"the quick-save notice never centres", kPanelQuickSaved, 100, 20, 1, kPanelX + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetConfirmPanelLayout() = {c.x, c.y, c.centred};
        OpenConfirmPanel("ignored\\n>mark", c.kind);
        s.RunFrames(8);
        EXPECT_TRUE(GetConfirmPanel().pictureMessage);
        EXPECT_EQ(Pixel(c.left, kPanelY + c.y), kMark);
        // Checking the first column and the one left of it pins the picture's left edge exactly,
        // on its top row kPanelY + y.
        EXPECT_EQ(Pixel(c.left - 1, kPanelY + c.y), kPanelColour);
        CloseConfirmPanel();
    }
    // The layout is global; resetting it keeps later panels at the default place.
    GetConfirmPanelLayout() = {};
    // A missing picture shows no message; the panel still works.
    OpenConfirmPanel(">nothing", 7);
    s.RunFrames(8);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 7);
    EXPECT_EQ(Pixel(kPanelX + 1, kPanelY + 1), kPanelColour);
}

TEST_F(ConfirmPanelGame, ThePanelUnfoldsFromItsMiddleLineInSevenFrames) {
    OpenConfirmPanel("", 5);
    const int middle = kPanelY + kPanelH / 2;
    for (int c = 1; c <= 7; ++c) {
        s.RunFrames(1);
        // The half-height grows by integer division: frame 1 gives 100 / 16 = 6, so rows 234 to
        // 245 are white, and frame 7 gives 43, still short of the full 50.
        const int fold = c * kPanelH / 16;
        EXPECT_EQ(Pixel(kPanelX + 5, middle - fold), kPanelColour) << c;
        EXPECT_EQ(Pixel(kPanelX + 5, middle - fold - 1), 0xFF000000u) << c;
        EXPECT_EQ(Pixel(kPanelX + 5, middle + fold - 1), kPanelColour) << c;
        EXPECT_EQ(Pixel(kPanelX + 5, middle + fold), 0xFF000000u) << c;
        // Nothing but the panel yet: where a button will be, the panel or black.
        EXPECT_EQ(Pixel(kB2X + 20, kBY + 10), middle + fold > kBY + 10 ? kPanelColour : 0xFF000000u) << c;
    }
    // The state is already idle after seven frames, yet the buttons only appear in the frame drawn
    // next.
    EXPECT_EQ(GetConfirmPanel().state, kPanelIdle);
    s.RunFrames(1);
    EXPECT_EQ(Pixel(kB2X + 20, kBY + 10), kNo);
    EXPECT_EQ(Pixel(kB1X + 20, kBY + 10), kYes);
}

TEST_F(ConfirmPanelGame, TheQuickSaveNoticeFadesInHoldsAndFadesOutOverThirtyTwoFrames) {
    OpenConfirmPanel("", kPanelQuickSaved);
    for (int n = 1; n <= 31; ++n) {
        s.RunFrames(1);
        // Fade in by 32 a frame (224 at frame 7), hold at 255 through frame 23, then fade out:
        // frame 24 gives 1023 - 768 = 255 and frame 31 gives 31; frame 32 closes.
        const int alpha = n <= 7 ? 32 * n : n <= 23 ? 255 : 1023 - 32 * n;
        // White over black shows the alpha in every channel.
        EXPECT_EQ(Pixel(kPanelX + 5, kPanelY + 5) & 0xFFu, static_cast<std::uint32_t>(alpha)) << n;
        // No buttons on a notice.
        EXPECT_EQ(Pixel(kB2X + 20, kBY + 10) & 0xFFu, static_cast<std::uint32_t>(alpha)) << n;
        ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelQuickSaved) << n;
    }
    s.RunFrames(1);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    EXPECT_EQ(Pixel(kPanelX + 5, kPanelY + 5), 0xFF000000u);

    // A click anywhere ends it early (input pumped after one frame acts in
    // the next).
    OpenConfirmPanel("", kPanelQuickSaved);
    // Three frames into the notice, well before its thirty-two-frame end, so the close can only
    // come from the click.
    s.RunFrames(3);
    s.Click(10, 10);
    s.RunFrames(2);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
}

TEST_F(ConfirmPanelGame, TheChosenYesBlinksForTwentyFramesThenThePanelCloses) {
    OpenOpened(kPanelOverwriteSave);
    s.Click(kB1X + 5, kBY + 5, 1, 1);
    // Runs up to three frames until the state turns to closing, so the test does not hang on the
    // exact frame the click takes effect.
    for (int frame = 0; frame < 3 && GetConfirmPanel().state != kPanelClosing; ++frame) s.RunFrames(1);
    ASSERT_EQ(GetConfirmPanel().state, kPanelClosing);
    // The frame of the click drew the first blink frame.
    std::string shown;
    for (int frame = 1; frame <= 20; ++frame) {
        if (frame > 1) s.RunFrames(1);
        ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelOverwriteSave) << frame;
        // The blink draws the hovered yes picture; frame k shows the counter value k, so frame 13
        // gives 13 & 4 = 4 and is hidden.
        shown += Pixel(kB1X + 20, kBY + 10) == kYesHovered ? 'Y' : '-';
    }
    // Hidden while the counter has its bit of 4 set.
    EXPECT_EQ(shown, "YYY----YYYY----YYYY-");
    // One frame after the twentieth the panel is gone.
    s.RunFrames(1);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
}

TEST_F(ConfirmPanelGame, ClicksActByKindAndButton) {
    enum Where { kOnYes, kOnNo, kOnCentre, kElsewhere };
    struct Case {
        const char* what;
        int kind;
        Where where;
        int button;     // 1 left, 2 right
        bool opened;    // the opening had run out before the click
        bool open;      // the panel is still open two frames later
        int state;      // its state then
    } cases[] = {
        {"right click", kPanelExit, kElsewhere, 2, true, false, kPanelIdle},
        {"no", kPanelExit, kOnNo, 1, true, false, kPanelIdle},
        {"a left click beside the buttons", kPanelExit, kElsewhere, 1, true, true, kPanelIdle},
        {"a click during the opening acts on the button under it", kPanelDeleteSave, kOnNo, 1, false, false,
         kPanelIdle},
        {"yes starts the blink", kPanelLoadSave, kOnYes, 1, true, true, kPanelClosing},
        {"one OK button: its place", kPanelCannotSave, kOnCentre, 1, true, false, kPanelIdle},
        {"one OK button: the yes place does nothing", kPanelCannotSave, kOnYes, 1, true, true, kPanelIdle},
        {"one OK button: the no place does nothing", kPanelCannotSave, kOnNo, 1, true, true, kPanelIdle},
        {"the end of a replay", kPanelEndRecollection, kOnYes, 1, true, true, kPanelClosing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenConfirmPanel("", c.kind);
        // Two frames leave the unfold unfinished; eight let it run out.
        s.RunFrames(c.opened ? 8 : 2);
        // The default x of 100 lies left of the panel, which starts at 220, so that click lands on
        // neither button nor panel.
        const int x = c.where == kOnYes ? kB1X : c.where == kOnNo ? kB2X : c.where == kOnCentre ? (kB1X + kB2X) / 2 : 100;
        s.Click(x + 2, kBY + 2, c.button, 1);
        s.RunFrames(2);
        EXPECT_EQ(GetModeWords().confirmPanelKind != 0, c.open);
        if (c.open) {
            EXPECT_EQ(GetConfirmPanel().state, c.state);
        }
        if (GetModeWords().confirmPanelKind != 0) CloseConfirmPanel();
        // No case quits: the exit kind's no and its right click close the panel and leave the
        // program running.
        EXPECT_FALSE(s.Quit());
    }
}

TEST_F(ConfirmPanelGame, TheExitAnswerEndsTheProgram) {
    OpenOpened(kPanelExit);
    // Clicking the yes place of the exit kind, unlike its no in the cases above, makes the
    // scenario report a quit.
    s.Click(kB1X + 2, kBY + 2);
    s.RunFrames(3);
    EXPECT_TRUE(s.Quit());
}

TEST_F(ConfirmPanelGame, ReturningToTheTitleStartsTheTitleScriptOverBlackAfterTheTransition) {
    // In game: the script scene, which the panel holds while it is open.
    SetEngineStateWord(engine_state::kGameMode, 1);
    GetModeWords().sceneMode = kSceneScript;
    OpenOpened(kPanelReturnToTitle);
    s.Click(kB1X + 2, kBY + 2);
    s.RunFrames(2);
    EXPECT_EQ(GetConfirmPanel().state, kPanelLeavingToTitle);
    EXPECT_EQ(GetEngineStateWord(engine_state::kGameMode), 0);
    // By two frames after the yes, the game mode is 0 and the background is named S000.
    EXPECT_EQ(GetSceneNames().background, "S000");
    // Clicks wait for the title.
    s.Click(kB2X + 2, kBY + 2);
    s.RunFrames(60);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    EXPECT_EQ(s.MainScriptName(), "STITLE");
    EXPECT_EQ(s.V(2), 7);

    // While the title runs its own mode, the answer comes without a panel.
    GetModeWords().titleModeFlags = 2;
    GetModeWords().sceneMode = kSceneScript;
    GetScriptVariables().bankV[2] = 0;
    OpenConfirmPanel("", kPanelReturnToTitle);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    s.RunFrames(60);
    EXPECT_EQ(s.V(2), 7);
}

// A game built without a title script: the way back to the title, by the
// panel's yes or at once, starts the game again from its start script and
// says what is missing, instead of leaving the player on black with the old
// script running on.
TEST(ConfirmPanelWithoutTitleScript, TheWayBackStartsTheGameAgain) {
    struct Case {
        const char* what;
        int titleModeFlags;
        bool panel;
    } cases[] = {{"the panel's yes", 0, true}, {"at once, in the title's own mode", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = PanelGame();
        game.scripts.erase("stitle");
        // The start script now adds one, so V1 reaching 2 proves it ran a second time.
        game.scripts["_start"] = {"!V1=V1+1", "@END"};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
        ASSERT_EQ(s.V(1), 1);
        SetEngineStateWord(engine_state::kGameMode, 1);
        GetModeWords().sceneMode = kSceneScript;
        GetModeWords().titleModeFlags = c.titleModeFlags;
        OpenConfirmPanel("", kPanelReturnToTitle);
        s.RunFrames(8);
        // Only the panel case needs the yes click; with the flags at 2 no panel opens.
        if (c.panel) s.Click(kB1X + 2, kBY + 2);
        s.RunFrames(60);
        EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
        EXPECT_EQ(s.MainScriptName(), "_START");
        EXPECT_EQ(s.V(1), 2) << "the start script did not run again";
        EXPECT_TRUE(s.Reported("the game has no script stitle")) << "nothing said what is missing";
        EXPECT_FALSE(s.Quit());
    }
}

TEST_F(ConfirmPanelGame, TheHoverFollowsTheMouseOverTheShownButtonsOnly) {
    struct Case {
        int kind;
        int x, y;
        int hover;
    } cases[] = {
        {kPanelExit, kB1X, kBY, 1},           {kPanelExit, kB1X + 39, kBY + 19, 1},
        {kPanelExit, kB1X + 40, kBY, 0},      {kPanelExit, kB2X, kBY, 2},
        {kPanelExit, kB2X + 20, kBY + 20, 0}, {kPanelCannotSave, kB1X, kBY, 0},
        {kPanelCannotSave, (kB1X + kB2X) / 2, kBY, 2},
    };
    for (const Case& c : cases) {
        OpenOpened(c.kind);
        s.MoveMouse(c.x, c.y);
        s.RunFrames(2);
        EXPECT_EQ(GetConfirmPanel().hover, c.hover) << c.kind << " at " << c.x << "," << c.y;
        CloseConfirmPanel();
    }
}

TEST(ConfirmPanelCommands, ExitGameOpensTheExitConfirmationWithItsText) {
    GameSources game = PanelGame();
    game.scripts["_start"] = {"@EXITGAME", "!V1=1", "@END"};
    Scenario exiting;
    ASSERT_TRUE(exiting.Build(game));
    ASSERT_TRUE(exiting.Start());
    // The text is set after Start but before any frame runs, and the panel shows it, so the
    // command reads the text when it runs.
    GetConfirmTexts().texts[kConfirmTextExit] = "bye?";
    exiting.RunFrames(2);
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelExit);
    EXPECT_EQ(GetConfirmPanel().text, "bye?");
    EXPECT_EQ(exiting.V(1), 0);  // the script waits for the answer
    // Answering no closes the panel and lets the script go on to set V1.
    exiting.Click(kB2X + 2, kBY + 2);
    exiting.RunFrames(10);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    EXPECT_EQ(exiting.V(1), 1);
    // The confirm texts are global; restoring the defaults keeps "bye?" out of later tests.
    GetConfirmTexts() = ConfirmTexts{};
}

}  // namespace
