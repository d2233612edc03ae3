// Text choices: where the buttons go, and what each sequence of clicks does
// to the scene mode and to the program counter of the script that opened
// the menu (a right click with and without a cancel option, the blink's
// length by style, a click during the blink, a menu of a CALL2 sub-script).
#include "presentation/text_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "presentation/click_maps.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

// Fixture over a 640×480 headless kit. SetUp and TearDown both call Reset, so every test starts
// from default-constructed globals, and so does each case of the looping tests that call TearDown
// and SetUp themselves.
class TextChoices : public testing_support::HeadlessKitTest<640, 480> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        Reset();
        EngineRuntime& rt = GetEngineRuntime();
        rt.gameWidth = 640;
        rt.gameHeight = 480;
        // This must come after Reset, because Reset restores the default ModeWords and
        // EngineRuntime and would wipe the scene mode and game size.
        GetModeWords().sceneMode = kSceneScript;
    }
    void TearDown() override {
        // The menu is closed through its own call before Reset overwrites its state.
        if (GetModeWords().sceneMode == kSceneChoices) CloseChoiceMenu();
        Reset();
        HeadlessKitTest::TearDown();
    }
    static void Reset() {
        GetChoiceMenu() = ChoiceMenu{};
        GetChoiceRegions() = ChoiceRegions{};
        FreeClickMap();
        ResetInterpreter();
        // Every slot's counter starts at 0, so any counter a test checks was written by Open or by
        // a decision.
        for (int s = 0; s < kScriptSlotCount; ++s) GetScriptSlot(s).programCounter = 0;
        GetModeWords() = ModeWords{};
        GetEngineRuntime() = EngineRuntime{};
        GetScriptVariables() = ScriptVariables{};
        GetSkipState() = SkipState{};
        GetGameConfig() = GameConfig{};
        GetSceneNames() = SceneNames{};
    }

    // What SELECT leaves: row 1 with the options' texts and targets (100,
    // 200, ...), the menu opened over it.
    static void Open(int options, int cancelTarget = 0) {
        // Depth 1 matches row 1 of the option table, the row the options are written to below.
        GetCallStack().currentBlockDepth = 1;
        OptionTable& table = GetOptionTable();
        table.counts[1] = options;
        for (int i = 0; i < options; ++i) {
            table.texts[1][static_cast<std::size_t>(i)] = "option " + std::to_string(i + 1);
            // Option n jumps to 100·n, so the counter after a decision shows which option was
            // taken: 200 means the second.
            table.targets[1][static_cast<std::size_t>(i)] = 100 * (i + 1);
        }
        table.cancelTarget = cancelTarget;
        GetScriptSlot(kMainSlot).programCounter = 40;  // where the scan of the options ended
        OpenChoiceMenu();
    }
    // The mouse over option n (1-based), and the hover taken.
    static void Hover(int n) {
        // Regions are 0-based. Offsetting by 5 from the top-left corner puts the mouse inside the
        // button.
        const ChoiceRegion& r = GetChoiceRegions().regions[static_cast<std::size_t>(n - 1)];
        GetEngineRuntime().mouseX = r.x1 + 5;
        GetEngineRuntime().mouseY = r.y1 + 5;
        UpdateChoiceHover();
    }
    static int Scene() { return GetModeWords().sceneMode; }
    static int MainPc() { return GetScriptSlot(kMainSlot).programCounter; }
};

TEST_F(TextChoices, ThreeButtonsStackAroundTheCentreLine) {
    GetGameConfig().cells[kCellChoiceY] = 200;
    GetGameConfig().cells[kCellChoiceGap] = 20;
    Open(3);
    ASSERT_EQ(Scene(), kSceneChoices);
    std::vector<int> tops;
    for (int i = 0; i < 3; ++i) tops.push_back(GetChoiceRegions().regions[static_cast<std::size_t>(i)].y1);
    // The stack is measured as three pitches of 60 (a button of 40 plus the gap of 20). That gives
    // 180, so the first top is 200 − 90 = 110, and each next top is 60 lower.
    EXPECT_EQ(tops, (std::vector<int>{110, 170, 230}));
    const ChoiceRegion& first = GetChoiceRegions().regions[0];
    EXPECT_EQ(first.y2 - first.y1, kChoiceDefaultHeight);
    // The centred left edge is kept in the configuration.
    EXPECT_EQ(first.x1, (640 - kChoiceDefaultWidth) / 2);
    // The computed left edge is written back into the choice X cell.
    EXPECT_EQ(GetGameConfig().Cell(kCellChoiceX), first.x1);
    EXPECT_EQ(first.x2, first.x1 + kChoiceDefaultWidth);
}

TEST_F(TextChoices, WithoutAConfiguredCentreTheMenuCentresInTheGameWhileTheWindowIsHidden) {
    Open(2);
    // Half of 480, gap 20: the two buttons of 40 sit at 180 and 240.
    EXPECT_EQ(GetChoiceRegions().regions[0].y1, 180);
    EXPECT_EQ(GetChoiceRegions().regions[1].y1, 240);
    EXPECT_EQ(GetGameConfig().Cell(kCellChoiceGap), 20);
}

TEST_F(TextChoices, HoverFollowsTheMouseAndIgnoresItDuringTheBlink) {
    Open(2);
    Hover(2);
    EXPECT_EQ(GetChoiceRegions().hovered, 2);
    // The buttons are centred in 640, so x = 5 lies outside all of them and the hover drops to 0.
    GetEngineRuntime().mouseX = 5;  // left of every button
    UpdateChoiceHover();
    EXPECT_EQ(GetChoiceRegions().hovered, 0);
    Hover(1);
    // With a blink style set, the decision starts the blink. The following hover over option 2
    // leaves the hovered option at 1.
    SetEngineStateWord(es::kChoiceBlinkStyle, 1);
    DecideChoice(1);
    Hover(2);
    EXPECT_EQ(GetChoiceRegions().hovered, 1);
}

// One click of a sequence: the flags, then the frames drawn after it.
struct Click {
    int flags;
    int framesAfter;
};

struct DecideCase {
    const char* what;
    int blinkStyle;
    int cancelTarget;
    std::vector<Click> clicks;
    int sceneAfter;
    int pcAfter;
};

TEST_F(TextChoices, DecideSequences) {
    // Flags 1 are a left click and 2 a right click. Open leaves the counter at 40 and Hover(2)
    // picks the option with target 200. A cancel target of 900 is taken only by a right click
    // before any decision.
    const DecideCase cases[] = {
        {"a right click without a cancel option does nothing", 0, 0, {{2, 0}}, kSceneChoices, 40},
        {"a right click takes the cancel option at once", 1, 900, {{2, 0}}, kSceneScript, 900},
        {"a left click without a blink style closes at once", 0, 0, {{1, 0}}, kSceneScript, 200},
        {"style 1 over two buttons blinks 9 frames without closing", 1, 0, {{1, 9}}, kSceneChoices, 200},
        {"and closes in the tenth", 1, 0, {{1, 10}}, kSceneScript, 200},
        {"style 2 lasts 20 frames over two buttons", 2, 0, {{1, 19}}, kSceneChoices, 200},
        {"style 3 lasts 15", 3, 0, {{1, 15}}, kSceneScript, 200},
        {"a left click during the blink closes at once", 4, 0, {{1, 3}, {1, 0}}, kSceneScript, 200},
        {"a right click during the blink stops it and the menu stays", 1, 0, {{1, 3}, {2, 30}}, kSceneChoices, 200},
        {"a right click during the blink is no cancel", 1, 900, {{1, 3}, {2, 0}}, kSceneChoices, 200},
    };
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fixture. Google Test runs the final TearDown after the loop.
        TearDown();
        SetUp();
        SetEngineStateWord(es::kChoiceBlinkStyle, c.blinkStyle);
        Open(2, c.cancelTarget);
        Hover(2);
        for (const Click& click : c.clicks) {
            DecideChoice(click.flags);
            // Drawing stops as soon as the menu closes, so framesAfter is an upper bound.
            // Two-button counts: style 1 is still open after 9 frames and closed after 10, style 2
            // is open after 19, and style 3 is closed by 15.
            for (int f = 0; f < click.framesAfter && Scene() == kSceneChoices; ++f) DrawChoiceMenu();
        }
        EXPECT_EQ(Scene(), c.sceneAfter);
        EXPECT_EQ(MainPc(), c.pcAfter);
        if (c.sceneAfter == kSceneScript) {
            // Closing clears both the cancel target and the option count, so a stale cancel cannot
            // apply to the next menu.
            EXPECT_EQ(GetOptionTable().cancelTarget, 0);
            EXPECT_EQ(GetChoiceMenu().optionCount, 0);
        }
    }
}

TEST_F(TextChoices, AMenuDecidedAgainAfterAStoppedBlinkTakesTheNewOption) {
    SetEngineStateWord(es::kChoiceBlinkStyle, 1);
    Open(3);
    Hover(1);
    DecideChoice(1);
    // The target is written at the decision, before the blink ends.
    EXPECT_EQ(MainPc(), 100);
    // A right click stops the blink but keeps the menu open. The next decision overwrites the
    // counter and the decided option.
    DecideChoice(2);  // the blink stops
    Hover(3);
    DecideChoice(1);
    EXPECT_EQ(MainPc(), 300);
    EXPECT_EQ(GetChoiceMenu().decided, 3);
}

TEST_F(TextChoices, AMenuOfASubScriptSetsTheSubScriptsCounter) {
    // While a CALL2 runs, the decision writes the sub-script slot's counter instead of the main
    // slot's.
    SetEngineStateWord(es::kCall2Running, 1);
    GetScriptSlot(kMainSlot).programCounter = 12;  // after the CALL2
    Open(2);
    // Open sets the main counter to 40, so it is put back to 12 to check that the decision leaves
    // it alone.
    GetScriptSlot(kMainSlot).programCounter = 12;
    Hover(1);
    DecideChoice(1);
    EXPECT_EQ(Scene(), kSceneScript);
    EXPECT_EQ(GetScriptSlot(kSubScriptSlot).programCounter, 100);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 12);
}

TEST_F(TextChoices, ClosingEndsSkippingUnlessThePlayerKeepsIt) {
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        TearDown();
        SetUp();
        // User configuration word 55 decides whether skipping survives the close. At 0, both the
        // skip mode and its mirror word drop to 0.
        SetUserConfigurationWord(55, keep);
        Open(2);
        GetSkipState().skipMode = 1;
        SetEngineStateWord(es::kSkipMirror, 1);
        Hover(1);
        DecideChoice(1);
        EXPECT_EQ(GetSkipState().skipMode, keep);
        EXPECT_EQ(GetEngineStateWord(es::kSkipMirror), keep);
    }
}

TEST_F(TextChoices, OpeningClearsTheSpeakerUnlessItIsShown) {
    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        TearDown();
        SetUp();
        // Opening clears the speaker name only when speakerNameShown is not 1.
        GetModeWords().speakerNameShown = shown;
        GetSceneNames().speaker = "NAME";
        Open(1);
        EXPECT_EQ(GetSceneNames().speaker, shown == 1 ? "NAME" : "");
    }
}

TEST_F(TextChoices, TheCancelTargetCountsOnlyWhileAMenuIsOpen) {
    Open(2, 900);
    EXPECT_TRUE(ChoiceHasCancelTarget());
    // The cancel target is still 900 here. The query also requires the choices scene, so it
    // reports false.
    GetModeWords().sceneMode = kSceneScript;  // e.g. left by a reset
    EXPECT_FALSE(ChoiceHasCancelTarget());
}

}  // namespace
