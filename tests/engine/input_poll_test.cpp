// The input poll against the headless kit: events queued as a player would
// make them reach the handlers in the poll's order; dropped scripts, window
// menu picks, window resizes, button and key edges.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "engine/input_routing.h"
#include "engine/screen_modes.h"
#include "frame_test_support.h"
#include "kit/headless.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "presentation/background_layer.h"
#include "presentation/movies.h"
#include "presentation/sprites.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/save_load_screen.h"
#include "screens/window_menu.h"
#include "core/entries/driver_entries.h"
#include "engine/frame_function.h"

using namespace tsuzuri;
using frame_test::CallText;
using frame_test::World;

namespace es = engine_state;

namespace {

// The system screen a pick opened, and whether it opened behind a transition.
std::string OpenedScreen() {
    // State 4 reads as the settings and state 5 as the save or load screen. A nonzero effectBusy
    // appends "+transition", e.g. "saveScreen+transition".
    const ModeWords& modes = GetModeWords();
    const char* transition = modes.effectBusy != 0 ? "+transition" : "";
    if (modes.systemScreenState == 4) return std::string("settings") + transition;
    if (modes.systemScreenState == 5)
        return std::string(GetSaveLoadScreen().isSaveScreen != 0 ? "saveScreen" : "loadScreen") + transition;
    return "";
}

// The calls without the hover updates that any mouse movement brings, then
// the window menu as it was left and the screen opened.
std::string ActionCalls() {
    std::string text;
    for (const std::string& call : frame_test::Calls()) {
        // Drops any note that starts with "update" and contains "Hover", such as
        // updateQuickButtonHover, which RECORD0 installs.
        if (call.rfind("update", 0) == 0 && call.find("Hover") != std::string::npos) continue;
        text += (text.empty() ? "" : " ") + call;
    }
    // The window-menu note comes first, then the opened screen, e.g. "windowMenu(3) saveScreen".
    // Both are read from current state, not from the call list.
    for (const std::string& seen : {frame_test::WindowMenuNote(), OpenedScreen()})
        if (!seen.empty()) text += (text.empty() ? "" : " ") + seen;
    return text;
}

class InputPoll : public ::testing::Test {
protected:
    void SetUp() override {
        // Cases call SetUp again inside their loops without TearDown, so a screen left open by the
        // previous case is closed first.
        CloseOpenScreen();
        kit::HeadlessReset();
        frame_test::ResetFrameWorld();
        // The display is set before the kit is initialised, at the same 640 x 480 as the game.
        kit::SetDisplayResolution(640, 480, 32, 60);
        ASSERT_EQ(kit::InitializeKit(), 0);
        // The save screen's pages, so that its picks open it: 5 x 2 slots, 10 pages.
        GetGameConfig().cells[kCellSaveSlotColumns] = 5;
        GetGameConfig().cells[kCellSaveSlotRows] = 2;
        GetGameConfig().cells[kCellSavePageCount] = 10;
        // Game mode 1 in the script scene, waiting for a click that clears the message. At frame
        // counter 1 the move handler is not due.
        SetEngineStateWord(es::kGameMode, 1);
        GetModeWords().sceneMode = kSceneScript;
        GetModeWords().scriptWaitState = kWaitClickClears;
        GetEngineRuntime().frameCounter = 1;
    }
    void TearDown() override {
        CloseOpenScreen();
        kit::HeadlessReset();
        frame_test::LeaveFrameWorld();
    }

    static void CloseOpenScreen() {
        if (GetModeWords().systemScreenState == 4) CloseConfigScreen(1);
        if (GetModeWords().systemScreenState == 5) CloseSaveLoadScreen();
    }

    static void Button(int x, int y, int button, bool down) {
        int wx = 0;
        int wy = 0;
        // Headless events take window coordinates, so the back-buffer point is mapped through the
        // window's current scale first.
        kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
        kit::HeadlessPushMouseButton(wx, wy, button, down);
    }
    static void Key(int code, bool down) { kit::HeadlessPushKey(code, down); }
    static int Poll() {
        // Window messages are pumped first, so queued headless events reach the kit before
        // PollInputEvents reads them. The tests expect 1 when an input was used and 0 when none
        // was.
        kit::PumpWindowMessages();
        return PollInputEvents();
    }
};

}  // namespace

TEST_F(InputPoll, ButtonEdgesReachPressAndReleaseWithGameCoordinates) {
    // A letterbox of 10 shifts the game's x: raw 100 becomes mouseX 90, while y stays at 120.
    GetEngineRuntime().letterboxX = 10;
    Button(100, 120, 1, true);
    EXPECT_EQ(Poll(), 1);
    // The press acts as a click on the wait: the pending delay is skipped and the page cleared.
    EXPECT_TRUE(frame_test::CallsAre(ActionCalls(),
                                     "skipPendingControlDelay clearMessage"));
    const EngineRuntime& runtime = GetEngineRuntime();
    EXPECT_EQ(runtime.rawMouseX, 100);
    EXPECT_EQ(runtime.mouseX, 90);
    EXPECT_EQ(runtime.mouseY, 120);
    EXPECT_EQ(runtime.mouseButtons, 1);
    EXPECT_EQ(GetEngineStateWord(es::kMouseButtons), 1);

    // Cleared so the release's calls are seen alone.
    frame_test::Calls().clear();
    Button(100, 120, 1, false);
    EXPECT_EQ(Poll(), 0);  // the quick buttons' release does not end the poll
    EXPECT_EQ(ActionCalls(), "");
    EXPECT_EQ(runtime.mouseButtons, 0);
}

TEST_F(InputPoll, TheMoveHandlerRunsOnAChangeAndEveryEighthFrame) {
    struct Case {
        int frameCounter;
        bool moved;
        bool handled;
    };
    const Case cases[] = {{1, false, false}, {8, false, true}, {9, true, true}, {16, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameCounter);
        // Each case starts from a fresh SetUp. The first poll absorbs the pointer's starting
        // position, so only the case's own move counts as a change.
        SetUp();
        Poll();  // settle on the pointer's first position
        frame_test::Calls().clear();
        GetEngineRuntime().frameCounter = c.frameCounter;
        if (c.moved) {
            int wx = 0;
            int wy = 0;
            // The move goes to (300, 200) in back-buffer terms.
            kit::HeadlessBackBufferToWindow(300, 200, &wx, &wy);
            kit::HeadlessPushMouseMove(wx, wy);
        }
        Poll();
        EXPECT_EQ(CallText(), c.handled ? "" : "");
    }
}

TEST_F(InputPoll, WheelTowardThePlayerReleasesTheWait) {
    Poll();
    frame_test::Calls().clear();
    GetEngineRuntime().mouseX = 100;
    // A negative notch counts as a click: the page is cleared, and wheelDelta holds the notch as
    // -1.
    kit::HeadlessPushWheel(-1.0);
    EXPECT_EQ(Poll(), 1);
    EXPECT_TRUE(frame_test::CallsAre(ActionCalls(), "clearMessage"));
    EXPECT_EQ(GetEngineRuntime().wheelDelta, -1);
}

TEST_F(InputPoll, KeyEdgesBehindAUsedKeyAreKeptForTheNextPoll) {
    // Enter (0x1C) comes before Ctrl (0x1D): the Ctrl press waits a poll.
    Key(scan_code::kEnter, true);
    Key(scan_code::kLeftCtrl, true);
    // The first poll ends on Enter. Ctrl is already noted as held, but skip mode waits until the
    // second poll.
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 0);
    EXPECT_EQ(GetEngineRuntime().ctrlHeld, 1);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 1);
    EXPECT_EQ(GetSkipState().ctrlSkip, 1);

    // Backspace (0x0E) used first must not cost the Ctrl release.
    Key(scan_code::kLeftCtrl, false);
    // Backspace is used at the first poll, while the Ctrl release is only noted as ctrlHeld 0.
    // Skipping ends at the next poll.
    Key(scan_code::kBackspace, true);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 1);
    EXPECT_EQ(GetEngineRuntime().ctrlHeld, 0);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 0);
    // The mirrored engine-state word follows skipMode back to 0.
    EXPECT_EQ(GetEngineStateWord(es::kSkipMirror), 0);
    // Enter's and Backspace's releases are not used; nothing is left.
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Poll(), 0);
}

TEST_F(InputPoll, AKeyTappedWithinOneFrameActsOnce) {
    struct Case {
        const char* what;
        int code;
        int gameMode;
        void (*prepare)();
        const char* calls;
        bool (*holds)();
    };
    // prepare sets any state a key needs, calls is the expected CallsAre text, and holds checks a
    // lasting effect. Esc sets right-click action 0 in place of the frame world's no-action value.
    // R runs in game mode 2 and expects no recorded call.
    const Case cases[] = {
        {"S quick-saves", scan_code::kS, 1, nullptr, "writeQuickSave", nullptr},
        {"L quick-loads", scan_code::kL, 1, nullptr, "loadQuickSave", nullptr},
        {"A switches auto mode", scan_code::kA, 1, nullptr, "", [] { return GetModeWords().autoMode != 0; }},
        {"Space hides the window", scan_code::kSpace, 1,
         [] { SetEngineStateWord(es::kTextWindowShown, 1); }, "windowMenu(3)",
         [] { return GetModeWords().systemScreenState == 1; }},
        {"Enter clicks", scan_code::kEnter, 1, nullptr, "skipPendingControlDelay clearMessage", nullptr},
        {"Esc opens the right-click menu", scan_code::kEscape, 1,
         [] { SetUserConfigurationWord(frame_test::kRightClickActionWord, 0); }, "windowMenu(3)",
         [] { return GetModeWords().systemMenuMode == 1; }},
        {"Backspace opens the backlog", scan_code::kBackspace, 1, nullptr, "openTextBacklog", nullptr},
        {"R replays the voice", scan_code::kR, 2, nullptr, "", nullptr},
        {"W maximises the window", scan_code::kW, 1, nullptr, "",
         [] { return GetConfigurationState().screenMode == kMaximizedMode; }},
        {"Up opens the backlog", scan_code::kUp, 1, nullptr, "finishGlyphRevealIfShowing windowMenu(3)",
         [] { return GetModeWords().systemScreenState == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Overrides the game mode 1 that SetUp set.
        SetEngineStateWord(es::kGameMode, c.gameMode);
        if (c.prepare) c.prepare();
        // Both edges reach the kit before the poll reads the keys.
        Key(c.code, true);
        Key(c.code, false);
        EXPECT_EQ(Poll(), 1);
        EXPECT_TRUE(frame_test::CallsAre(ActionCalls(), c.calls));
        if (c.holds) {
            EXPECT_TRUE(c.holds());
        }
        // Its release comes next; the tap is not seen a second time.
        frame_test::Calls().clear();
        // The first poll takes the release and the second finds nothing; neither may repeat a
        // quick save or load.
        EXPECT_EQ(Poll(), 0);
        EXPECT_EQ(Poll(), 0);
        EXPECT_EQ(frame_test::CallsMatching("writeQuickSave") + frame_test::CallsMatching("loadQuickSave"), "");
        // Once the release is taken, the key's handled state is back to 0.
        EXPECT_EQ(HandledKeyStates()[static_cast<std::size_t>(c.code)], 0);
    }
}

TEST_F(InputPoll, ATapBehindAUsedKeyActsAtTheNextPoll) {
    // Enter (0x1C) is handed on before S (0x1F) and ends the poll.
    Key(scan_code::kEnter, true);
    Key(scan_code::kS, true);
    Key(scan_code::kS, false);
    // The first poll ends on Enter before S is reached, so no quick save yet.
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(frame_test::CallsMatching("writeQuickSave"), "");
    // The S tap acts at the next poll.
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(frame_test::CallsMatching("writeQuickSave"), "writeQuickSave");
    // Nothing is left, and the quick save has happened exactly once.
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(frame_test::CallsMatching("writeQuickSave"), "writeQuickSave");
}

TEST_F(InputPoll, CtrlHeldKeepsSkippingAndATapSkipsForOnePoll) {
    Key(scan_code::kLeftCtrl, true);
    // The press is used at the first poll. While the key is held, later polls return 0 but keep
    // ctrlSkip and ctrlHeld at 1.
    EXPECT_EQ(Poll(), 1);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(Poll(), 0);
        EXPECT_EQ(GetSkipState().ctrlSkip, 1);
        EXPECT_EQ(GetEngineRuntime().ctrlHeld, 1);
    }
    Key(scan_code::kLeftCtrl, false);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 0);
    EXPECT_EQ(GetEngineRuntime().ctrlHeld, 0);

    Key(scan_code::kLeftCtrl, true);
    Key(scan_code::kLeftCtrl, false);
    // Press and release in one poll: the press starts skipping for this poll, and the release,
    // taken at the next, ends it.
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().ctrlSkip, 1);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(GetSkipState().skipMode, 0);
    EXPECT_EQ(GetEngineRuntime().ctrlHeld, 0);
}

TEST_F(InputPoll, ShiftIsNotedWithoutBeingUsed) {
    // Shift is recorded in shiftHeld, yet the poll reports no used input.
    Key(scan_code::kRightShift, true);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(GetEngineRuntime().shiftHeld, 1);
}

TEST_F(InputPoll, AnInactiveWindowTakesNoInputButADroppedScript) {
    // Focus is lost before the click and key are queued, so neither acts and nothing is noted.
    kit::HeadlessPushFocus(false);
    Button(100, 100, 1, true);
    Key(scan_code::kEnter, true);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(CallText(), "");

    // Even in a stopped scene with the window inactive, a drop is taken. Of the two, only
    // scene01.txt loads, as SCENE01 in slot 0, and the dropped-file queue ends empty.
    GetModeWords().sceneMode = kSceneStopped;
    frame_test::PutUpMessagePage();
    kit::HeadlessPushFileDrop("/home/dev/scripts/OLD.TXT");
    kit::HeadlessPushFileDrop("/home/dev/scripts/scene01.txt");
    EXPECT_EQ(Poll(), 1);
    // The return to the script scene closes the system menu, stops the voice
    // and clears the message.
    EXPECT_TRUE(frame_test::CallsAre(CallText(), "clearMessage loadScript(SCENE01,0) windowMenu(0)"));
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(kit::GetDroppedFileCount(), 0);  // the other name is forgotten
}

TEST_F(InputPoll, InputFromBeforeOrDuringAFocusLossDoesNotActWhenTheFocusReturns) {
    struct Case {
        const char* what;
        void (*events)();
    };
    const Case cases[] = {
        {"a click made just before the focus went",
         [] {
             Button(100, 100, 1, true);
             Button(100, 100, 1, false);
             kit::HeadlessPushFocus(false);
         }},
        {"wheel notches made just before the focus went",
         [] {
             kit::HeadlessPushWheel(-1.0);
             kit::HeadlessPushFocus(false);
         }},
        {"a click while inactive",
         [] {
             kit::HeadlessPushFocus(false);
             Button(100, 100, 1, true);
             Button(100, 100, 1, false);
         }},
        {"wheel notches while inactive",
         [] {
             kit::HeadlessPushFocus(false);
             kit::HeadlessPushWheel(-1.0);
         }},
        {"a key pressed while inactive",
         [] {
             kit::HeadlessPushFocus(false);
             Key(scan_code::kEnter, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.events();
        // Neither the poll that sees the focus go nor the one that sees it return may act on the
        // earlier input.
        EXPECT_EQ(Poll(), 0);
        kit::HeadlessPushFocus(true);
        EXPECT_EQ(Poll(), 0);
        // The message wait is still there for the player's next click.
        EXPECT_EQ(GetModeWords().scriptWaitState, kWaitClickClears);
        EXPECT_EQ(ActionCalls(), "");
    }
}

TEST_F(InputPoll, ADroppedScriptKeepsItsJapaneseName) {
    // Only the last extension is removed: はじまり.v1.txt loads as the Shift-JIS form of はじまり.V1, its
    // Latin letters upper-cased.
    kit::HeadlessPushFileDrop("/home/dev/はじまり.v1.txt");
    EXPECT_EQ(Poll(), 1);
    EXPECT_TRUE(frame_test::CallsAre(CallText(), "clearMessage loadScript(" + kit::Sj("はじまり.V1") + ",0) windowMenu(0)"));
}

TEST_F(InputPoll, WindowMenuPicks) {
    struct Case {
        const char* utf8Name;
        int scene;
        const char* calls;
        int panel = 0;  // the confirmation that opens, with its text
        const char* panelText = "";
    };
    // Picks that open a confirmation leave only the window-menu note. The panel itself is checked
    // through confirmPanelKind and the text it holds.
    const char* kPanelOpens = "windowMenu(3)";
    const Case cases[] = {
        {"セーブ", kSceneScript, "windowMenu(3) saveScreen"},
        {"ロード", kSceneScript, "windowMenu(3) loadScreen"},
        {"設定", kSceneScript, "windowMenu(3) settings"},
        {"終了", kSceneScript, kPanelOpens, 2, "text of CONFIRM_EXIT"},
        {"ゲーム終了", kSceneScript, kPanelOpens, 2, "text of CONFIRM_EXIT"},
        {"回想終了", kSceneScript, kPanelOpens, 8, "text of CONFIRM_KAISO"},
        {"タイトルへ戻る", kSceneScript, kPanelOpens, 3, "text of CONFIRM_TITLE"},
        {"タイトルへ戻る", kSceneStaffRoll, "clearMessage loadScript(STITLE,0) windowMenu(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8Name);
        SetUp();
        GetModeWords().sceneMode = c.scene;
        // A button is held before the pick; the load pick is expected to clear it.
        GetEngineRuntime().mouseButtons = 1;
        // The item is added first so the pick names an existing item. Both pass Shift-JIS names,
        // as the kit's menu takes them.
        kit::AddWindowMenuItem("", kit::Sj(c.utf8Name));
        kit::HeadlessPushMenuPick(kit::Sj(c.utf8Name));
        EXPECT_EQ(Poll(), 1);
        EXPECT_TRUE(frame_test::CallsAre(ActionCalls(), c.calls));
        EXPECT_EQ(GetModeWords().confirmPanelKind, c.panel);
        if (c.panel != 0) {
            EXPECT_EQ(GetConfirmPanel().text, c.panelText);
        }
        if (std::string(c.utf8Name) == "ロード") {
            EXPECT_EQ(GetEngineRuntime().mouseButtons, 0);
        }
        // Returning to the title from the staff roll sets game mode 0 and background S000. The
        // first pixel of the solid-colour image is opaque black, 0xFF000000.
        if (c.scene == kSceneStaffRoll) {
            EXPECT_EQ(GetEngineStateWord(es::kGameMode), 0);
            // The title comes back over solid black.
            EXPECT_EQ(GetSceneNames().background, "S000");
            const int black = GetBackgroundLayer().solidColourImage;
            ASSERT_NE(kit::GetSoftImageRow(black, 0), nullptr);
            EXPECT_EQ(kit::GetSoftImageRow(black, 0)[0], 0xFF000000u);
        }
    }
}

TEST_F(InputPoll, OnePickPerPollInTheMenusOrder) {
    // The menu order is save, then settings, while the picks are queued settings first.
    for (const char* name : {"セーブ", "設定"}) kit::AddWindowMenuItem("", kit::Sj(name));
    kit::HeadlessPushMenuPick(kit::Sj("設定"));
    kit::HeadlessPushMenuPick(kit::Sj("セーブ"));
    // The settings were picked first; the save comes first in the menu.
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(ActionCalls(), "windowMenu(3) saveScreen");
    // The save screen greyed the settings' item, which took its pick with it.
    frame_test::Calls().clear();
    // The second poll takes nothing. The list was cleared, yet the note repeats because
    // WindowMenuNote and OpenedScreen read the state the save screen left.
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(ActionCalls(), "windowMenu(3) saveScreen");
}

TEST_F(InputPoll, PicksDuringAMovieAreDroppedNotDeferred) {
    // Every listed item is added and picked while a movie is open.
    const char* names[] = {"セーブ", "ロード", "設定", "終了", "ゲーム終了", "回想終了", "タイトルへ戻る", "最大化"};
    for (const char* name : names) {
        kit::AddWindowMenuItem("", kit::Sj(name));
        kit::HeadlessPushMenuPick(kit::Sj(name));
    }
    frame_test::OpenStandInMovie();
    EXPECT_EQ(Poll(), 0);
    // After the movie closes, the next poll must not take the picks queued during it.
    CloseMovieByClick();
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(ActionCalls(), "");
}

TEST_F(InputPoll, PicksAreNotTakenOutsideTheWindowMode) {
    kit::AddWindowMenuItem("", kit::Sj("設定"));
    kit::HeadlessPushMenuPick(kit::Sj("設定"));
    // In screen mode 1 the pick is held rather than dropped: back in mode 0, the same pick opens
    // the settings.
    GetConfigurationState().screenMode = 1;
    EXPECT_EQ(Poll(), 0);
    GetConfigurationState().screenMode = 0;
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(ActionCalls(), "windowMenu(3) settings");
}

TEST_F(InputPoll, TheStandardSizePickPutsTheWindowBackAndGoesOn) {
    // The window starts at scale 1.5. The standard-size pick returns it to 1.0 and removes its
    // item, and the poll still reports 0.
    kit::SetWindowDisplayScale(1.5, -1.0);
    GetEngineRuntime().windowExtendRate = 1.5;
    kit::AddWindowMenuItem("", kit::Sj("標準サイズ"));
    StandardSizeItemShown() = 1;
    kit::HeadlessPushMenuPick(kit::Sj("標準サイズ"));
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(GetEngineRuntime().windowExtendRate, 1.0);
    EXPECT_EQ(kit::GetWindowDisplayScale(), 1.0);
    EXPECT_EQ(StandardSizeItemShown(), 0);
    EXPECT_EQ(kit::DeleteWindowMenuItem(kit::Sj("標準サイズ")), -1);  // already gone
}

TEST_F(InputPoll, ResizingTheWindowBySizeMode) {
    struct Case {
        const char* what;
        int sizeMode;
        int width;
        int height;
        bool kept;
    };
    // Size mode 0 keeps any resize, 1 undoes every resize, and 2 keeps only growth. In each case
    // the runtime's rate must equal the window's scale, and a kept resize shows the standard-size
    // item.
    const Case cases[] = {
        {"free: a larger window is kept", 0, 1280, 960, true},
        {"free: a smaller one too", 0, 320, 240, true},
        {"fixed: undone", 1, 1280, 960, false},
        {"grow only: larger kept", 2, 1280, 960, true},
        {"grow only: smaller undone", 2, 320, 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GetGameConfig().cells[kCellWindowSizeMode] = c.sizeMode;
        kit::HeadlessPushResize(c.width, c.height);
        Poll();
        double scale = kit::GetWindowDisplayScale();
        EXPECT_EQ(GetEngineRuntime().windowExtendRate, scale);
        EXPECT_EQ(scale != 1.0, c.kept);
        EXPECT_EQ(StandardSizeItemShown(), c.kept ? 1 : 0);
        EXPECT_EQ(kit::DeleteWindowMenuItem(kit::Sj("標準サイズ")), c.kept ? 0 : -1);
    }
}

TEST_F(InputPoll, AClickDuringASpriteMoveEndsTheMoveAndNothingElse) {
    // Each modal frame is presented once.
    auto frames = [start = kit::GetHeadlessWindowState().presents]() mutable {
        return static_cast<int>(kit::GetHeadlessWindowState().presents - start);
    };
    GetDriverEntries().runModalFrameWithInput = RunModalFrameWithInput;
    // Three frames of the move pass, then the player clicks.
    for (int i = 0; i < 3; ++i) kit::HeadlessPushFrameBreak();
    Button(100, 120, 1, true);
    kit::HeadlessPushFrameBreak();
    Button(100, 120, 1, false);
    AnimateSprite(2, 0, 1600, 100, 0);  // 100 frames unless cut short
    EXPECT_EQ(frames(), 4);
    // Both engine-state words must already hold their final values, scaled by 256, once the
    // cut-short move returns.
    EXPECT_EQ(GetEngineStateWord(100), 100 * 256);  // at the end of the move
    EXPECT_EQ(GetEngineStateWord(95), 255 * 256);
    EXPECT_EQ(GetModeWords().scriptWaitState, kWaitClickClears);  // the script's wait did not hear it
    EXPECT_FALSE(IsBlockingMoveRunning());

    // A script that ignores clicks sees its move through.
    auto objectFrames = [start = kit::GetHeadlessWindowState().presents] {
        return static_cast<int>(kit::GetHeadlessWindowState().presents - start);
    };
    kit::HeadlessPushFrameBreak();
    Button(100, 120, 1, true);
    // Clicks are ignored before the object move starts, so the queued press does not shorten it
    // and all 10 frames are presented.
    SetEngineStateWord(es::kIgnoreClicks, 1);
    AnimateObjectSlot(2, 3, 160, 50, 0);
    EXPECT_EQ(objectFrames(), 10);
    // Restoring the default driver entries keeps the real modal routine from reaching later tests.
    GetDriverEntries() = DriverEntries{};
}
