// Input routing: which handler a mouse press, release, move, wheel turn or
// key reaches in each state, what it answers and the state it leaves. The
// higher layers' handlers are recorded through the entry tables.
#include "engine/input_routing.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "frame_test_support.h"
#include "kit/headless.h"
#include "kit/sound.h"
#include "presentation/click_maps.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/movies.h"
#include "presentation/sound_channels.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "screens/battle_game.h"
#include "screens/seltree.h"
#include "screens/gallery.h"

using namespace tsuzuri;
using frame_test::CallText;
using frame_test::World;

namespace es = engine_state;

namespace {

// Fixture for every routing case. The table tests call SetUp once per case inside a single test,
// so SetUp alone must put the world back to a fresh start; TearDown then runs only once, at the
// end of the whole test.
class InputRouting : public ::testing::Test {
protected:
    // Each case starts with the kit headless, the frame world reset and game mode 1. The mouse
    // sits at (100, 100), inside the game area and inside the auto button that
    // PlaceAutoButtonUnderTheMouse places from (90, 90) to (110, 110).
    void SetUp() override {
        kit::HeadlessReset();
        frame_test::ResetFrameWorld();
        // Cases that need the title set game mode 0 after this line, and the key cases set their
        // own mode after SetUp. That is why SetUp writes this word before anything else.
        SetEngineStateWord(es::kGameMode, 1);
        GetEngineRuntime().mouseX = 100;
        GetEngineRuntime().mouseY = 100;
    }
    // Runs once per test, not once per case, so the per-case SetUp calls are never paired with a
    // leave.
    void TearDown() override { frame_test::LeaveFrameWorld(); }
};

// The state a routing case starts from; prepare adds what the columns do
// not name.
struct Start {
    // A case names only the fields it changes, through designated initializers. Left alone, the
    // defaults give a script scene with no system screen, no panel, no busy effect and a wait that
    // a click clears.
    int scene = kSceneScript;
    int screen = 0;
    int panel = 0;
    int effect = 0;
    int wait = kWaitClickClears;
    // Runs last in Apply, after the five mode words are written, so it can set any further state,
    // such as the reveal state, the mouse position or configuration words.
    void (*prepare)() = nullptr;
};

// Quick button 4 (auto) at (90, 90) to (110, 110) of the game area, under
// the mouse, on a shown window.
void PlaceAutoButtonUnderTheMouse() {
    // The buttons array counts from 0 while kQuickAuto counts from 1, hence the minus one.
    // GetQuickButtons().hovered later reports kQuickAuto itself.
    QuickButton& b = GetQuickButtons().buttons[kQuickAuto - 1];
    b.state = 0;
    b.width = 20;
    b.height = 20;
    // Button i takes its x from cell 53 + i and its y from cell 69 + i, so auto lands at (90, 90).
    // With a 20 by 20 size it covers the mouse at (100, 100).
    GetGameConfig().cells[52] = 1;  // positions are absolute
    GetGameConfig().cells[53 + kQuickAuto - 1] = 90;
    GetGameConfig().cells[69 + kQuickAuto - 1] = 90;
    // The button only takes the click on a shown window. The hidden-window case calls this
    // function and then clears the same word again.
    SetEngineStateWord(es::kTextWindowShown, 1);
}

// Writes every mode word the Start holds, defaults included, so no case inherits a scene, screen,
// panel, effect or wait from the case before it.
void Apply(const Start& start) {
    ModeWords& modes = GetModeWords();
    modes.sceneMode = start.scene;
    modes.systemScreenState = start.screen;
    modes.confirmPanelKind = start.panel;
    modes.effectBusy = start.effect;
    modes.scriptWaitState = start.wait;
    if (start.prepare) start.prepare();
}

}  // namespace

// Each case resets, applies its start and presses with the given flags. It then checks whether the
// press was used, the exact handler calls in their order, and the wait, screen and effect words
// after the press. Flags 1, 2 and 4 are the left, right and middle buttons, as the case names say.
TEST_F(InputRouting, MouseDown) {
    struct Case {
        const char* what;
        Start start;
        int flags;
        int used;
        const char* calls;
        int waitAfter;
        int screenAfter;
        int effectAfter;
        bool (*holds)() = nullptr;  // further state after
    };
    // The call the script scene makes on each press that reaches it, before the wait is looked at.
    // Cases that expect only this call show a press that changed nothing else on the message.
    const char* kSceneOne = "skipPendingControlDelay";
    const Case cases[] = {
        {"a left click clears the message of a wait 1", {}, 1, 1,
         "skipPendingControlDelay clearMessage", 0, 0, 0},
        {"a message still revealed is completed first", {.prepare = [] { GetModeWords().messageRevealState = 1; }},
         1, 1, "skipPendingControlDelay finishGlyphReveal", 1,
         0, 0},
        {"no wait: the reveal is completed", {.wait = kWaitNone}, 1, 1,
         "skipPendingControlDelay finishGlyphRevealIfShowing",
         0, 0, 0},
        {"a wait 2 ends", {.wait = kWaitClickKeeps}, 1, 1, kSceneOne, 0, 0, 0},
        {"a voice wait ends", {.wait = kWaitVoice}, 1, 1, kSceneOne, 0, 0, 0},
        {"a sound wait ends", {.wait = kWaitSe}, 1, 1, kSceneOne, 0, 0, 0},
        {"a movement wait takes the click and stays", {.wait = kWaitBgMovement}, 1, 1, kSceneOne, 7, 0, 0},
        {"an unknown wait leaves the click", {.wait = 6}, 1, 0, kSceneOne, 6, 0, 0},
        {"a right click reaches no wait", {}, 2, 0,
         "skipPendingControlDelay", 1, 0, 0},
        {"a middle press alone is not used", {}, 4, 0,
         "skipPendingControlDelay", 1, 0, 0},
        {"the system menu goes first: a right click opens the pop-up",
         {.prepare = [] { SetUserConfigurationWord(frame_test::kRightClickActionWord, 0); }}, 2, 1,
         "windowMenu(3)", 1, 0, 0, [] { return GetModeWords().systemMenuMode == 1; }},
        {"a choice with a cancel target bypasses the menu: the script goes on at the cancel option",
         {.scene = kSceneChoices, .prepare = [] { GetOptionTable().cancelTarget = 40; }}, 2, 1,
         "clearMessage", 1, 0, 0,
         [] { return GetModeWords().sceneMode == kSceneScript && GetScriptSlot(kMainSlot).programCounter == 40; }},
        {"a click map over the scene offers the quick buttons first",
         {.scene = kSceneClickMap, .prepare = [] { GetClickMap().noBase = true; }}, 1, 1,
         "", 1, 0, 0},
        {"a plain click map decides the hovered region",
         {.scene = kSceneClickMap,
          .prepare =
              [] {
                  // Puts the mouse over the first region of a click map. Target 77 for that region
                  // means a decided click moves the main slot's counter to 77 and puts the scene
                  // back to script.
                  frame_test::HoverFirstRegion(kSceneClickMap);
                  GetOptionTable().targets[0][0] = 77;
              }},
         1, 1, "", 1, 0, 0,
         [] { return GetModeWords().sceneMode == kSceneScript && GetScriptSlot(kMainSlot).programCounter == 77; }},
        {"a quick button takes the click", {.prepare = PlaceAutoButtonUnderTheMouse}, 1, 1, kSceneOne, 1, 0, 0,
         [] { return GetModeWords().autoMode != 0; }},
        {"a quick button on a hidden window does not",
         {.prepare =
              [] {
                  // Same button under the mouse, but with the window hidden afterwards. The press
                  // then falls through to the script scene and clears the wait 1 message, and auto
                  // mode stays off.
                  PlaceAutoButtonUnderTheMouse();
                  SetEngineStateWord(es::kTextWindowShown, 0);
              }},
         1, 1, "skipPendingControlDelay clearMessage", 0, 0, 0,
         [] { return GetModeWords().autoMode == 0; }},
        {"above the game area", {.prepare = [] { GetEngineRuntime().mouseY = -1; }}, 1, 0,
         "", 1, 0, 0},
        {"right of the game area", {.prepare = [] { GetEngineRuntime().mouseX = 640; }}, 1, 0,
         "skipPendingControlDelay", 1, 0, 0},
        {"an open panel takes every click: a right click closes it", {.panel = 2}, 2, 1,
         "windowMenu(0)", 1, 0, 0,
         [] { return GetModeWords().confirmPanelKind == 0; }},
        {"the voice may continue", {.prepare = [] { SetUserConfigurationWord(63, 1); }}, 1, 1,
         "skipPendingControlDelay clearMessage", 0, 0, 0},
        {"a hidden window comes back", {.screen = 1}, 1, 1,
         "windowMenu(0)", 1, 0, 0,
         [] { return GetTextWindowFade().framesLeft == 500 / 60 && GetTextWindowFade().target == 0xFFFF; }},
        {"text backlog: a right click closes it", {.screen = 2}, 2, 1, "windowMenu(0)", 1, 0, 0},
        {"scene backlog: a left click at the newest leaves it", {.screen = 3}, 1, 1, "windowMenu(0)", 1, 0,
         0},
        {"settings: a left click on nothing", {.screen = 4}, 1, 1, "", 1, 4, 0},
        {"save and load, nothing hovered", {.screen = 5}, 1, 1, "", 1, 5, 0},
        {"save and load: a right click closes it behind a transition", {.screen = 5}, 2, 1, "windowMenu(0)", 1, 0,
         kEffectTransition},
        {"the title's screen", {.screen = 6}, 1, 1, "", 1, 6, 0},
        {"the panic picture goes and the sound comes back", {.screen = 7}, 2, 1,
         "", 1, 0, 0, [] { return GetPanicPictureGraph() == -1; }},
        {"clicks ignored by the script", {.prepare = [] { SetEngineStateWord(es::kIgnoreClicks, 1); }}, 1, 0,
         "", 1, 0, 0},
        {"title mode 3 ignores scene clicks", {.prepare = [] { GetModeWords().titleModeFlags = 3; }}, 1, 0,
         "", 1, 0, 0},
        {"a transition is cut short", {.effect = kEffectTransition, .prepare = [] { StartTransition(1); }}, 1, 1,
         "", 1, 0, 0,
         [] {
             // A cut-short transition leaves the clicked flag at 1, the speed at 0 and no
             // transition number. The effect word is checked separately through effectAfter and
             // stays 0.
             return GetEngineStateWord(es::kTransitionClickSkipped) == 1 &&
                    GetEngineStateWord(es::kTransitionSpeed) == 0 && GetScreenTransition().number == 0;
         }},
        {"a picture sequence ends, the click unused",
         {.effect = kEffectBlocking, .prepare = frame_test::StartStandInPictureSequence}, 1, 0,
         "windowMenu(0)", 1, 0, 0,
         [] { return !IsPictureSequenceRunning() && GetMoviePlayback().sequence.frameGraph == -1; }},
        {"a full-screen movie ends, the click unused",
         {.effect = kEffectBlocking, .prepare = frame_test::OpenStandInMovie}, 1, 0, "", 1,
         0, 0, [] { return !IsMovieOpen() && GetEngineRuntime().movieEnded == 0; }},
        {"a movie that may not be skipped plays on",
         {.effect = kEffectBlocking,
          .prepare =
              [] {
                  // The same picture sequence as the case above, but marked not skippable. The
                  // press is not used, the sequence is still running and the effect stays busy at
                  // 1.
                  frame_test::StartStandInPictureSequence();
                  SetEngineStateWord(es::kMovieNotSkippable, 1);
              }},
         1, 0, "", 1, 0, 1, [] { return IsPictureSequenceRunning(); }},
        {"a sprite transition lets the click through", {.effect = kEffectSpriteTransition}, 1, 1,
         "skipPendingControlDelay clearMessage", 0, 0, 3},
        {"a manga-symbol wait takes a left click: the animation runs to its end",
         {.prepare =
              [] {
                  // Manga-symbol wait mode 2 makes a left click run slot 0's animation through.
                  // The test expects the wait mode cleared and the slot's state back to 0.
                  GetModeWords().manpuWaitMode = 2;
                  ManpuSlot& slot = GetManpuSlots()[0];
                  // Zeroing the whole program first leaves nothing after the two words below but
                  // the end the comment names.
                  slot.program.fill(0);
                  slot.program[0] = 16;  // wait 200 steps, then the end
                  slot.program[1] = 200;
                  slot.programCounter = 0;
                  // A state of 1 marks the slot as running; the expected 0 after the click shows
                  // the 200-step wait was not left to count down.
                  slot.state = 1;
              }},
         1, 1, "", 1, 0, 0,
         [] { return GetModeWords().manpuWaitMode == 0 && GetManpuSlots()[0].state == 0; }},
        {"skip mode: the click only ends it",
         {.prepare =
              [] {
                  // Skip mode, the skip request and the mirrored engine word are set together. The
                  // click must clear all three, and the wait 1 stays, since the click only ends
                  // the skip.
                  GetSkipState().skipMode = 1;
                  GetSkipState().skipRequest = 1;
                  SetEngineStateWord(es::kSkipMirror, 1);
              }},
         1, 1, "skipPendingControlDelay", 1, 0, 0,
         [] {
             // All three skip words must be back at 0.
             return GetSkipState().skipMode == 0 && GetSkipState().skipRequest == 0 &&
                    GetEngineStateWord(es::kSkipMirror) == 0;
         }},
        {"auto mode: the click only ends it", {.prepare = [] { GetModeWords().autoMode = 1; }}, 1, 1,
         "skipPendingControlDelay", 1, 0, 0,
         [] { return GetModeWords().autoMode == 0; }},
        {"battle: the click reaches the duel",
         {.scene = kSceneBattle,
          .prepare =
              [] {
                  // The battle game is global, so it is reset before the case builds its state and
                  // again in the check below. Without that, later cases and tests would see an
                  // open duel.
                  GetBattleGame() = BattleGame{};
                  GetBattleGame().open = true;
                  GetBattleGame().hover = kBattleGuardButton;
              }},
         1, 1, "skipPendingControlDelay", 1, 0, 0,
         [] {
             // Read before the reset on the next line, which would otherwise wipe the value under
             // test.
             const bool guarding = GetBattleGame().guarding;
             GetBattleGame() = BattleGame{};
             return guarding;
         }},
        {"gallery: a click shows the hidden interface again",
         {.scene = kSceneGallery, .prepare = [] { GetGalleryScreen().interfaceHidden = true; }}, 1, 1, "", 1, 0, 0,
         [] {
             // Read, reset for later cases, then returned, in the same order as the battle check.
             const bool shown = !GetGalleryScreen().interfaceHidden;
             GetGalleryScreen() = GalleryScreen{};
             return shown;
         }},
        {"staff roll, no system menu", {.scene = kSceneStaffRoll}, 1, 1, "", 1, 0,
         0},
        {"scenario tree: a right click goes up a level",
         {.scene = kSceneScenarioTree,
          .prepare =
              [] {
                  // A tree open at level 1; a right click is expected to bring it to level 0.
                  GetSeltree() = Seltree{};
                  GetSeltree().open = true;
                  GetSeltree().level = 1;
              }},
         2, 1, "", 1, 0, 0,
         [] {
             // The level is read before the reset, as in the battle check.
             const int level = GetSeltree().level;
             GetSeltree() = Seltree{};
             return level == 0;
         }},
        {"the title's scene", {.scene = kSceneTitleHook}, 1, 1, "", 1, 0, 0},
        {"script stopped: straight to the wait", {.scene = kSceneStopped}, 1, 1, "clearMessage", 0, 0, 0},
        // A click wait inside the message holds the reveal: the click answers it
        // and completes the page, which stays for the next click.
        {"a click wait inside the message is answered",
         {.scene = kSceneStopped,
          .prepare =
              [] {
                  // An inline click wait with the message still revealing. The click completes the
                  // reveal, sets the inline wait to 2 and leaves the wait 1 standing for the next
                  // click.
                  GetModeWords().inlineClickWait = 1;
                  GetModeWords().messageRevealState = 1;
              }},
         1, 1, "finishGlyphReveal", 1, 0, 0, [] { return GetModeWords().inlineClickWait == 2; }},
    };
    // Each case is traced by its text, so a failing EXPECT names the case it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the fixture's SetUp directly, so each case starts from the same world as a fresh
        // test.
        SetUp();
        Apply(c.start);
        // Any non-zero answer counts as used, so the table needs only 0 or 1.
        EXPECT_EQ(HandleMouseDown(c.flags) != 0 ? 1 : 0, c.used);
        // The expected text lists the recorded calls in order, separated by spaces; an empty text
        // expects no recorded call at all.
        EXPECT_TRUE(frame_test::CallsAre(CallText(), c.calls));
        EXPECT_EQ(GetModeWords().scriptWaitState, c.waitAfter);
        EXPECT_EQ(GetModeWords().systemScreenState, c.screenAfter);
        EXPECT_EQ(GetModeWords().effectBusy, c.effectAfter);
        if (c.holds) {
            EXPECT_TRUE(c.holds());
        }
    }
}

// The same check runs for the choice scene and the click-map scene, each starting from a fresh
// SetUp.
TEST_F(InputRouting, AMouseMoveHoversTheRegionUnderThePointerInChoicesAndClickMaps) {
    for (int scene : {kSceneChoices, kSceneClickMap}) {
        SCOPED_TRACE(scene);
        SetUp();
        frame_test::HoverFirstRegion(scene);
        // Cleared first, so a 1 after the move can only come from the move itself.
        GetChoiceRegions().hovered = 0;
        GetModeWords().sceneMode = scene;
        HandleMouseMove();
        EXPECT_EQ(GetChoiceRegions().hovered, 1);
        // With the pointer moved to x 300, the same region must lose the hover and go back to 0.
        GetEngineRuntime().mouseX = 300;  // off the region
        HandleMouseMove();
        EXPECT_EQ(GetChoiceRegions().hovered, 0);
    }
}

// A click over a wait 2 with a timed wait of 300 ms clears the timed wait and releases the
// script's wait in the same press.
TEST_F(InputRouting, AClickEndsATimedWaitAndGoesOnToTheScriptsWait) {
    GetModeWords().sceneMode = kSceneScript;
    GetModeWords().scriptWaitState = kWaitClickKeeps;
    GetModeWords().timedWaitMs = 300;
    // kLeftButton is the same flag 1 the table uses; the press is reported as used.
    EXPECT_EQ(HandleMouseDown(kLeftButton), 1);
    EXPECT_EQ(GetModeWords().timedWaitMs, 0);
    EXPECT_EQ(GetModeWords().scriptWaitState, kWaitNone);

    // Unless the script made its waits unskippable.
    SetUp();
    GetModeWords().sceneMode = kSceneScript;
    GetModeWords().timedWaitMs = 300;
    // With this word set, the same click leaves the timed wait at 300.
    SetEngineStateWord(es::kWaitsNotSkippable, 1);
    HandleMouseDown(kLeftButton);
    EXPECT_EQ(GetModeWords().timedWaitMs, 300);
}

// In skip mode the first click only ends the skip, as the table's skip case shows. The wait 2
// stays, and only the second click releases it.
TEST_F(InputRouting, SkipThenASecondClickReleasesTheWait) {
    GetModeWords().sceneMode = kSceneScript;
    GetModeWords().scriptWaitState = kWaitClickKeeps;
    GetSkipState().skipMode = 1;
    HandleMouseDown(kLeftButton);
    EXPECT_EQ(GetModeWords().scriptWaitState, kWaitClickKeeps);
    HandleMouseDown(kLeftButton);
    EXPECT_EQ(GetModeWords().scriptWaitState, kWaitNone);
}

// Releases are used only over the text backlog (2), the settings (4), the title's screen (6) and
// the scenario tree. No case records a handler call.
TEST_F(InputRouting, MouseUp) {
    struct Case {
        int scene;
        int screen;
        int used;
        const char* calls;
    };
    const Case cases[] = {
        {kSceneScript, 2, 1, ""},
        {kSceneScript, 4, 1, ""},
        {kSceneScript, 6, 1, ""},
        {kSceneScript, 0, 0, ""},
        {kSceneScript, 5, 0, ""},
        {kSceneGallery, 0, 0, ""},
        {kSceneScenarioTree, 0, 1, ""},
        {kSceneChoices, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Traced as scene/screen, since these cases carry no description.
        SCOPED_TRACE(std::to_string(c.scene) + "/" + std::to_string(c.screen));
        SetUp();
        Apply({.scene = c.scene, .screen = c.screen});
        EXPECT_EQ(HandleMouseUp(kLeftButton) != 0 ? 1 : 0, c.used);
        EXPECT_TRUE(frame_test::CallsAre(CallText(), c.calls));
    }
}

// In the duel a move over the guard button hovers it. The release there ends guarding, records no
// call and is reported as not used.
TEST_F(InputRouting, TheDuelTakesMovesAndReleases) {
    Apply({.scene = kSceneBattle});
    GetBattleGame() = BattleGame{};
    GetBattleGame().open = true;
    GetBattleGame().guarding = true;
    // The duel's guard button lies at (400, 700), as the comment on this line says, so the move
    // below hovers it.
    GetEngineRuntime().mouseX = 400;  // on the guard button
    GetEngineRuntime().mouseY = 700;
    HandleMouseMove();
    EXPECT_EQ(GetBattleGame().hover, kBattleGuardButton);
    EXPECT_EQ(HandleMouseUp(kLeftButton), 0);
    EXPECT_FALSE(GetBattleGame().guarding);
    EXPECT_TRUE(frame_test::CallsAre(CallText(), ""));
    // Reset, since the battle game outlives this test.
    GetBattleGame() = BattleGame{};
}

// Each case checks whether a move reached the quick button. It does in the script scene, in
// choices with or without noBase, and in a click map with noBase. It does not under any system
// screen, in a plain click map, the gallery, the scenario tree or the staff roll.
TEST_F(InputRouting, MouseMove) {
    // A quick button lies under the mouse in every case; hovered says
    // whether the move reached it.
    struct Case {
        Start start;
        const char* calls;
        int hovered;
    };
    const Case cases[] = {
        {{.screen = 4, .panel = 3}, "", 0},
        {{.screen = 2}, "", 0},
        {{.screen = 4}, "", 0},
        {{.screen = 5}, "", 0},
        {{.screen = 6}, "", 0},
        {{.screen = 7}, "", 0},
        {{}, "", kQuickAuto},
        {{.scene = kSceneChoices}, "", kQuickAuto},
        {{.scene = kSceneChoices, .prepare = [] { GetClickMap().noBase = true; }},
         "", kQuickAuto},
        {{.scene = kSceneClickMap}, "", 0},
        {{.scene = kSceneClickMap, .prepare = [] { GetClickMap().noBase = true; }},
         "", kQuickAuto},
        {{.scene = kSceneGallery}, "", 0},
        {{.scene = kSceneScenarioTree}, "", 0},
        {{.scene = kSceneStaffRoll}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        SetUp();
        // The button is placed before Apply, so a case's prepare could still change it. None of
        // these cases does.
        PlaceAutoButtonUnderTheMouse();
        Apply(c.start);
        HandleMouseMove();
        EXPECT_TRUE(frame_test::CallsAre(CallText(), c.calls));
        EXPECT_EQ(GetQuickButtons().hovered, c.hovered);
    }
}

// Negative deltas turn toward the player and release waits much like a left click, though not
// voice or movement waits. Positive deltas turn away and open a backlog.
TEST_F(InputRouting, MouseWheel) {
    struct Case {
        const char* what;
        Start start;
        int delta;
        int used;
        const char* calls;
        int waitAfter;
    };
    const Case cases[] = {
        {"toward the player clears a wait 1", {}, -1, 1, "clearMessage", 0},
        {"toward the player completes a reveal first",
         {.prepare = [] { GetModeWords().messageRevealState = 2; }}, -1, 1, "finishGlyphReveal", 1},
        {"toward the player ends a wait 2", {.wait = kWaitClickKeeps}, -1, 1, "", 0},
        {"but no voice wait", {.wait = kWaitVoice}, -1, 1, "", 3},
        {"nor a movement wait", {.wait = kWaitBgMovement}, -1, 1, "", 7},
        {"away opens the scene backlog", {}, 1, 1, "finishGlyphRevealIfShowing windowMenu(3)", 1},
        {"or the text backlog when the player chose it", {.prepare = [] { SetUserConfigurationWord(56, 1); }}, 1, 1,
         "finishGlyphRevealIfShowing windowMenu(3)", 1},
        {"away during a reveal is not used", {.prepare = [] { GetModeWords().messageRevealState = 1; }}, 1, 0, "", 1},
        {"outside the game area", {.prepare = [] { GetEngineRuntime().mouseY = 480; }}, -1, 0, "", 1},
        {"a picture sequence takes no wheel", {.panel = 2, .prepare = frame_test::StartStandInPictureSequence},
         -1, 0, "", 1},
        {"an open panel swallows it", {.panel = 2}, -1, 1, "", 1},
        {"the gallery scrolls, also on the title", {.scene = kSceneGallery,
          .prepare = [] { SetEngineStateWord(es::kGameMode, 0); }}, 1, 1, "", 1},
        {"nothing on the title", {.prepare = [] { SetEngineStateWord(es::kGameMode, 0); }}, -1, 0, "", 1},
        {"text backlog", {.screen = 2}, 1, 1, "", 1},
        {"scene backlog: toward the player past the newest leaves", {.screen = 3}, -1, 1, "windowMenu(0)", 1},
        {"the title's screen", {.screen = 6}, -1, 1, "", 1},
        {"hidden window", {.screen = 1}, -1, 0, "", 1},
        {"settings", {.screen = 4}, -1, 0, "", 1},
        {"save and load", {.screen = 5}, -1, 0, "", 1},
        {"the panic picture lets the scene have it", {.screen = 7}, -1, 1, "clearMessage", 0},
        {"battle", {.scene = kSceneBattle}, 1, 1, "", 1},
        {"staff roll", {.scene = kSceneStaffRoll}, 1, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Apply(c.start);
        // The handler reads the delta from the runtime, so it must be set before the call.
        GetEngineRuntime().wheelDelta = c.delta;
        EXPECT_EQ(HandleMouseWheel() != 0 ? 1 : 0, c.used);
        EXPECT_TRUE(frame_test::CallsAre(CallText(), c.calls));
        EXPECT_EQ(GetModeWords().scriptWaitState, c.waitAfter);
    }
}

// Each case sets a game mode, optionally disables one key group and applies a start. It then
// checks whether the key was used, which calls it made and any further state. Codes are named by
// the case texts, for example 0x01 Esc and 0x1C Enter.
TEST_F(InputRouting, KeyGating) {
    struct Case {
        const char* what;
        int code;
        int gameMode;
        int disabled;  // keyDisabled flag set, -1 none
        Start start;
        int used;
        const char* calls;
        bool (*holds)() = nullptr;  // further state after
    };
    const Case cases[] = {
        {"Esc is a right click", 0x01, 1, -1,
         {.prepare = [] { SetUserConfigurationWord(frame_test::kRightClickActionWord, 0); }}, 1,
         "windowMenu(3)", [] { return GetModeWords().systemMenuMode == 1; }},
        {"Enter is a left click", 0x1C, 0, -1, {}, 1, "skipPendingControlDelay clearMessage"},
        {"keypad Enter too", 0x9C, 0, -1, {}, 1, "skipPendingControlDelay clearMessage"},
        {"Backspace opens the backlog in game", 0x0E, 1, -1, {}, 1, "openTextBacklog"},
        {"but not on the title", 0x0E, 0, -1, {}, 0, ""},
        {"W refused when disabled", 0x11, 1, 0, {}, 0, ""},
        {"R replays the voice", 0x13, 2, -1, {}, 1, ""},
        {"R refused when disabled", 0x13, 1, 3, {}, 0, ""},
        {"R refused on the title", 0x13, 0, -1, {}, 0, ""},
        {"A switches auto mode", 0x1E, 1, -1, {}, 1, "", [] { return GetModeWords().autoMode != 0; }},
        {"A refused when disabled", 0x1E, 1, 2, {}, 0, ""},
        {"S saves in game", 0x1F, 1, -1, {}, 1, "writeQuickSave"},
        {"S not in a replay", 0x1F, 2, -1, {}, 0, ""},
        {"S not on the title", 0x1F, 0, -1, {}, 0, ""},
        {"S refused when disabled", 0x1F, 1, 1, {}, 0, ""},
        {"L loads, also on the title", 0x26, 0, -1, {}, 1, "loadQuickSave"},
        {"L refused when disabled", 0x26, 1, 1, {}, 0, ""},
        {"Space shows a hidden window", 0x39, 1, -1, {.screen = 1}, 1, "windowMenu(0)",
         [] { return GetModeWords().systemScreenState == 0 && GetTextWindowFade().target == 0xFFFF; }},
        {"Space hides a shown window", 0x39, 1, -1, {.prepare = [] { SetEngineStateWord(es::kTextWindowShown, 1); }},
         1, "windowMenu(3)",
         [] { return GetModeWords().systemScreenState == 1 && GetEngineStateWord(es::kTextWindowShown) == 0; }},
        {"Space with no window does nothing but is used", 0x39, 1, -1, {}, 1, ""},
        {"Space not on the title", 0x39, 0, -1, {.screen = 1}, 0, ""},
        {"Up opens the backlog", 0xC8, 1, -1, {}, 1, "finishGlyphRevealIfShowing windowMenu(3)",
         [] { return GetModeWords().systemScreenState == 3; }},
        {"Down releases a wait 1 like the wheel", 0xD0, 1, -1, {}, 1, "clearMessage"},
        {"Up refused when disabled", 0xC8, 1, 4, {}, 0, ""},
        {"Down refused on the title", 0xD0, 0, -1, {}, 0, ""},
        {"Page Up opens the scene backlog", 0xC9, 1, -1, {}, 1, "windowMenu(3)",
         [] { return GetModeWords().systemScreenState == 3; }},
        {"Page Up scrolls it when open: no older entry", 0xC9, 1, -1, {.screen = 3}, 1, "",
         [] { return GetModeWords().systemScreenState == 3; }},
        {"Page Up over the settings leaves them open", 0xC9, 1, -1, {.screen = 4}, 1, "",
         [] { return GetModeWords().systemScreenState == 4; }},
        {"nor over the text backlog", 0xC9, 1, -1, {.screen = 2}, 1, "",
         [] { return GetModeWords().systemScreenState == 2; }},
        {"nor over the save and load screen", 0xC9, 1, -1, {.screen = 5}, 1, "",
         [] { return GetModeWords().systemScreenState == 5; }},
        {"nor under a panel", 0xC9, 1, -1, {.panel = 2}, 1, "",
         [] { return GetModeWords().systemScreenState == 0; }},
        {"but over the panic picture, where the scene runs on", 0xC9, 1, -1, {.screen = 7}, 1,
         "windowMenu(3)", [] { return GetModeWords().systemScreenState == 3; }},
        {"Page Up outside scenes 1 to 3 is used for nothing", 0xC9, 1, -1, {.scene = kSceneGallery}, 1, ""},
        {"Page Down scrolls the scene backlog: past the newest it leaves", 0xD1, 1, -1, {.screen = 3}, 1,
         "windowMenu(0)", [] { return GetModeWords().systemScreenState == 0; }},
        {"Page keys refused when disabled", 0xD1, 1, 5, {.screen = 3}, 0, ""},
        {"the name entry takes every key", 0x01, 1, -1, {.panel = 1}, 1, ""},
        {"another panel does not, but the button's action waits for it", 0x1E, 1, -1, {.panel = 2}, 1, "",
         [] { return GetModeWords().autoMode == 0; }},
        {"a key with no meaning", 0x10, 1, -1, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Written after SetUp, which had set 1, so the title cases (0) and the cases with mode 2
        // really run in that mode.
        SetEngineStateWord(es::kGameMode, c.gameMode);
        // Disabled groups are cells counted from kCellKeyDisabled. For example, 1 refuses both S
        // and L, and 5 refuses the page keys.
        if (c.disabled >= 0) GetGameConfig().cells[kCellKeyDisabled + c.disabled] = 1;
        Apply(c.start);
        EXPECT_EQ(HandleKeyDown(c.code) != 0 ? 1 : 0, c.used);
        EXPECT_TRUE(frame_test::CallsAre(CallText(), c.calls));
        if (c.holds) {
            EXPECT_TRUE(c.holds());
        }
    }
}

// Both Ctrl codes are checked. A press starts skip mode with ctrlSkip and the mirror word set, and
// makes no handler call. The release clears all three.
TEST_F(InputRouting, CtrlSkipsWhileHeldAndItsReleaseEndsAnySkip) {
    for (int code : {0x1D, 0x9D}) {
        SetUp();
        EXPECT_EQ(HandleKeyDown(code), 1);
        EXPECT_EQ(CallText(), "");
        EXPECT_EQ(GetSkipState().skipMode, 1);
        EXPECT_EQ(GetSkipState().ctrlSkip, 1);
        EXPECT_EQ(GetEngineStateWord(es::kSkipMirror), 1);
        EXPECT_EQ(HandleKeyUp(code), 1);
        EXPECT_EQ(GetSkipState().skipMode, 0);
        EXPECT_EQ(GetSkipState().ctrlSkip, 0);
        EXPECT_EQ(GetEngineStateWord(es::kSkipMirror), 0);
    }
    // A skip the player switched on ends with the release too.
    GetSkipState().skipMode = 1;
    SetEngineStateWord(es::kSkipMirror, 1);
    EXPECT_EQ(HandleKeyUp(0x1D), 1);
    EXPECT_EQ(GetSkipState().skipMode, 0);
    // Other releases are not used.
    EXPECT_EQ(HandleKeyUp(0x1C), 0);
}

namespace {

// Mixes the given number of frames from the headless mixer and returns the largest absolute
// sample. The cast to int lets abs take the most negative 16-bit sample without overflow.
int MixedPeak(int frames) {
    int peak = 0;
    for (std::int16_t v : kit::HeadlessMixAudio(frames)) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

}  // namespace

// Code 0 stands for a left mouse press, and 0x1D for the Ctrl key. Either must free the voice
// channel and leave the mix silent.
TEST_F(InputRouting, AClickStopsTheVoiceAndCtrlToo) {
    for (int code : {0, 0x1D}) {
        SetUp();
        Apply({});
        frame_test::SetVoicePlaying(true);
        // Stops the case when no voice channel was taken, since the -1 checked below would then
        // prove nothing.
        ASSERT_GE(GetSoundChannels().voice, 0);
        if (code == 0) HandleMouseDown(1);
        else HandleKeyDown(code);
        EXPECT_EQ(GetSoundChannels().voice, -1) << code;
        EXPECT_EQ(MixedPeak(100), 0) << code;
    }
}

// With the panic picture shown, the applied volumes give a silent mix. A right click leaves the
// picture and the voice is heard again, with a peak above 900.
TEST_F(InputRouting, LeavingThePanicPictureGivesTheSoundBack) {
    GetSoundChannels().windowActive = 1;
    SetUserConfigurationWord(90, 255);
    SetUserConfigurationWord(92, 255);
    Apply({.screen = 7});
    frame_test::SetVoicePlaying(true);
    // The volumes are applied after the screen word is set, so the mix reflects the panic picture;
    // the first peak must be 0.
    ApplyVolumes();
    EXPECT_EQ(MixedPeak(100), 0);  // the panic picture silences everything
    EXPECT_EQ(HandleMouseDown(2), 1);
    EXPECT_GT(MixedPeak(100), 900);
}
