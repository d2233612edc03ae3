// The frame function: its binding order over the mode words, the script's
// budget loop, timed waits, the release of the script's waits, and the
// modal frames. Every higher-layer call is recorded through the entry tables.
#include "engine/frame_function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/screen_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "frame_test_support.h"
#include "kit/clock.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "core/game_config.h"
#include "presentation/click_maps.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"
#include "presentation/composer.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/screen_steps.h"
#include "presentation/sound_channels.h"
#include "presentation/text_choices.h"

using namespace tsuzuri;
using frame_test::CallText;
using frame_test::World;

namespace {

// The frame steps the manga symbols directly: a halted slot counts its wait
// down only when stepped.
void HoldManpuSlot() {
    ClearManpu(-1);
    GetManpuSlots()[4].state = 2;
    GetManpuSlots()[4].wait = 50;
}
bool ManpuStepped() { return GetManpuSlots()[4].wait < 50; }

// The expected calls name the manga-symbol step where it happens; it is
// seen through the slot, not the call list.
std::string WithoutManpuStep(std::string calls) {
    for (const char* token : {" stepManpuSlots", "stepManpuSlots"}) {
        const auto at = calls.find(token);
        if (at != std::string::npos) calls.erase(at, std::string(token).size());
    }
    return calls;
}

// The frame refreshes the quick buttons' hover directly; a button covering
// the game area on a shown window shows whether it did.
void PlaceButtonOverTheGameArea() {
    QuickButton& b = GetQuickButtons().buttons[kQuickAuto - 1];
    b.state = 0;
    b.width = 640;
    b.height = 480;
    GetGameConfig().cells[52] = 1;  // positions are absolute
    SetEngineStateWord(engine_state::kTextWindowShown, 1);
}
std::string WithoutHoverRefresh(std::string calls) {
    const std::string token = "updateQuickButtonHover ";
    const auto at = calls.find(token);
    if (at != std::string::npos) calls.erase(at, token.size());
    return calls;
}

class FrameFunction : public ::testing::Test {
protected:
    void SetUp() override {
        kit::HeadlessReset();
        frame_test::ResetFrameWorld();
        kit::UseVirtualClock(true);
        kit::SetVirtualClockMs(0xFFFFFF00u);  // frames measured across the counter's wrap
        // Off the eighth frame, so the idle mouse calls no move handler.
        GetEngineRuntime().frameCounter = 1;
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        kit::UseVirtualClock(false);
        frame_test::LeaveFrameWorld();
        SetScriptMessagesQuiet(false);
    }
    static void StartFrame() { GetEngineRuntime().frameStartTime = static_cast<std::int32_t>(kit::GetNowMs()); }
};

}  // namespace

TEST_F(FrameFunction, BindingOrderOverTheModeWords) {
    struct Case {
        const char* what;
        int systemScreen;
        int previousScreen;
        int scene;
        int effect;
        int panel;
        int timedWait;
        int rollStepsScript;
        const char* calls;
    };
    const char* kScript = "executeScriptStep(0) stepManpuSlots";
    const Case cases[] = {
        {"the scenario runs the script", 0, 0, 1, 0, 0, 0, 0, kScript},
        {"the panic picture lets the scene run on", 7, 7, 1, 0, 0, 0, 0, kScript},
        {"a closed screen refreshes the quick buttons first", 0, 4, 1, 0, 0, 0, 0,
         "updateQuickButtonHover executeScriptStep(0) stepManpuSlots"},
        {"a timed wait holds everything", 0, 0, 1, 0, 0, 100, 0, ""},
        {"an effect holds everything", 0, 0, 1, 2, 0, 0, 0, ""},
        {"a panel holds everything", 0, 0, 1, 0, 2, 0, 0, ""},
        {"hidden window", 1, 1, 1, 0, 0, 0, 0, ""},
        {"text backlog", 2, 2, 1, 0, 0, 0, 0, ""},
        {"scene backlog", 3, 3, 1, 0, 0, 0, 0, ""},
        {"settings", 4, 4, 1, 0, 0, 0, 0, ""},
        {"save and load", 5, 5, 1, 0, 0, 0, 0, ""},
        {"the title's screen", 6, 6, 1, 0, 0, 0, 0, ""},
        {"script stopped", 0, 0, 0, 0, 0, 0, 0, ""},
        {"text choices", 0, 0, 2, 0, 0, 0, 0, "stepManpuSlots"},
        {"click map", 0, 0, 3, 0, 0, 0, 0, ""},
        {"battle", 0, 0, 4, 0, 0, 0, 0, "stepManpuSlots"},
        {"gallery", 0, 0, 5, 0, 0, 0, 0, ""},
        {"staff roll", 0, 0, 7, 0, 0, 0, 0, ""},
        {"staff roll asking for a record", 0, 0, 7, 0, 0, 0, 1,
         "executeScriptStep(0)"},
        {"scenario tree", 0, 0, 9, 0, 0, 0, 0, ""},
        {"the title's scene", 0, 0, 10, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ModeWords& modes = GetModeWords();
        modes.systemScreenState = c.systemScreen;
        PreviousSystemScreenState() = c.previousScreen;
        modes.sceneMode = c.scene;
        modes.effectBusy = c.effect;
        modes.confirmPanelKind = c.panel;
        modes.timedWaitMs = c.timedWait;
        GetEngineRuntime().rollStepsScript = c.rollStepsScript;
        HoldManpuSlot();
        PlaceButtonOverTheGameArea();
        StartFrame();
        RunFrame();
        EXPECT_EQ(CallText(), WithoutHoverRefresh(WithoutManpuStep(c.calls)));
        EXPECT_EQ(GetQuickButtons().hovered != 0, std::string(c.calls).find("updateQuickButtonHover") != std::string::npos);
        EXPECT_EQ(ManpuStepped(), std::string(c.calls).find("stepManpuSlots") != std::string::npos);
        bool dispatched = c.timedWait == 0 && c.effect == 0 && c.panel == 0;
        EXPECT_EQ(PreviousSystemScreenState(), dispatched ? c.systemScreen : c.previousScreen);
    }
}

TEST_F(FrameFunction, BudgetLoop) {
    struct Case {
        const char* what;
        std::vector<int> results;
        int defaultResult;
        int msPerRecord;
        int runOnCount;
        int scriptRunOn;
        int records;
    };
    const Case cases[] = {
        {"plain records run until 12 ms are spent", {}, 0, 5, 0, 0, 3},
        {"a yield ends the run within the budget", {0, 1}, 0, 1, 0, 0, 2},
        {"other results run on past the budget", {2, 2, 2, 2, 1}, 0, 5, 0, 0, 5},
        {"run-on records run past a yield", {}, 1, 5, 3, 0, 4},
        {"the scripts' own run-on count too", {}, 1, 5, 0, 2, 3},
        {"both counts add up", {}, 1, 0, 2, 2, 5},
        {"a negative run-on count is 0", {}, 1, 0, -5, -3, 1},
        {"a record spending the whole budget still ends its own step", {}, 0, 30, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        World().stepResults = c.results;
        World().defaultResult = c.defaultResult;
        static int s_msPerRecord;
        s_msPerRecord = c.msPerRecord;
        World().onStep = [](int) { kit::AdvanceVirtualClock(s_msPerRecord); };
        GetModeWords().runOnCount = c.runOnCount;
        SetEngineStateWord(engine_state::kScriptRunOnCount, c.scriptRunOn);
        StartFrame();
        RunScriptBudget();
        EXPECT_EQ(World().stepsRun, c.records);
        EXPECT_EQ(GetModeWords().runOnCount, c.runOnCount > 0 ? 0 : c.runOnCount);
        EXPECT_EQ(GetEngineStateWord(engine_state::kScriptRunOnCount), c.scriptRunOn > 0 ? 0 : c.scriptRunOn);
        EXPECT_TRUE(GetRecentScriptMessages().empty());
    }
}

TEST_F(FrameFunction, YieldRequestAndEffectsEndTheRun) {
    // A yield request ends the run and drops the rest of the run-on count.
    World().defaultResult = 0;
    World().onStep = [](int index) {
        if (index == 1) {
            GetModeWords().yieldRequest = 1;
            GetModeWords().runOnCount = 0;
        }
    };
    StartFrame();
    RunScriptBudget();
    EXPECT_EQ(World().stepsRun, 2);
    EXPECT_EQ(GetModeWords().yieldRequest, 0);

    // A record that starts an effect ends it too.
    SetUp();
    World().defaultResult = 0;
    World().onStep = [](int index) {
        if (index == 2) GetModeWords().effectBusy = kEffectTransition;
    };
    StartFrame();
    RunScriptBudget();
    EXPECT_EQ(World().stepsRun, 3);

    // A run-on record clears a yield request of its own record.
    SetUp();
    GetModeWords().runOnCount = 1;
    World().onStep = [](int index) {
        if (index == 0) GetModeWords().yieldRequest = 1;
    };
    StartFrame();
    RunScriptBudget();
    EXPECT_EQ(World().stepsRun, 2);
}

TEST_F(FrameFunction, ASlowFrameIsGivenBackOnTheClockWithoutBlamingTheScript) {
    // Records run at once (a run-on count, results other than 0 and 1) on a
    // clock that moves fast: the frame is given back after a second, the
    // rest runs in the next frames, and only a script that never stops
    // running at once is reported.
    struct Case {
        const char* what;
        int clockJumpBeforeFirstRecord;  // the frame's sound and input were slow
        int msPerRecord;
        std::vector<int> results;  // then 1 (a yield)
        int runOnCount;
        std::vector<int> stepsPerFrame;  // the run of each frame until it stops on its own
        bool reported;
    };
    const Case cases[] = {
        {"a slow start of the frame", 1500, 0, {2, 2, 2}, 0, {1, 4}, false},
        {"records that each take long", 0, 600, {2, 2, 2, 2}, 0, {2, 4, 5}, false},
        {"a long run-on count on a slow machine", 0, 10, {}, 150, {101, 151}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        World().stepResults = c.results;
        World().stepResults.push_back(1);
        World().defaultResult = 1;
        static int s_msPerRecord;
        s_msPerRecord = c.msPerRecord;
        World().onStep = [](int) { kit::AdvanceVirtualClock(s_msPerRecord); };
        GetModeWords().runOnCount = c.runOnCount;
        for (int steps : c.stepsPerFrame) {
            StartFrame();
            kit::AdvanceVirtualClock(World().stepsRun == 0 ? c.clockJumpBeforeFirstRecord : 0);
            RunScriptBudget();
            EXPECT_EQ(World().stepsRun, steps);
        }
        EXPECT_EQ(GetRecentScriptMessages().empty(), !c.reported);
    }
}

TEST_F(FrameFunction, AScriptRunningAtOnceForeverIsReported) {
    // 2 is "carry on at once": the loop never yields. The clock moves 1 ms
    // every 100 records, so each frame is given back after a second and the
    // report comes once the records run at once reach the limit.
    World().defaultResult = 2;
    World().onStep = [](int step) {
        if (step % 100 == 99) kit::AdvanceVirtualClock(1);
        if (step % 10000 == 0) frame_test::Calls().clear();
    };
    int frames = 0;
    while (GetRecentScriptMessages().empty() && frames < 100) {
        StartFrame();
        RunScriptBudget();
        ++frames;
    }
    EXPECT_EQ(World().stepsRun, kRecordsAtOnceLimit);
    EXPECT_EQ(frames, kRecordsAtOnceLimit / (100 * (kRunOnLimitMs + 1)) + 1);
    ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
    EXPECT_EQ(GetRecentScriptMessages()[0].kind, kScriptError);
    EXPECT_EQ(RecordsRunAtOnce(), 0);
}

// A long game runs records at once in short stretches (a run-on count,
// results that carry on) between the records that end a frame or take the
// frame's ordinary budget: the count of records run at once starts again at
// each of those, so stretches never add up to a runaway report.
namespace long_game {
enum Separator { kYields, kYieldRequest, kEffectStarts, kOrdinaryRecord };
Separator g_separator;
constexpr int kStretch = 40000;  // records run at once between two separators
constexpr int kStretches = kRecordsAtOnceLimit / kStretch + 5;

void OnStep(int step) {
    if ((step + 1) % (kStretch + 1) != 0) return;  // the separator is the last of each group
    if (g_separator == kYieldRequest) GetModeWords().yieldRequest = 1;
    if (g_separator == kEffectStarts) GetModeWords().effectBusy = kEffectBlocking;
    if (g_separator == kOrdinaryRecord) kit::AdvanceVirtualClock(kScriptBudgetMs + 1);
}
}  // namespace long_game

TEST_F(FrameFunction, ShortRunOnStretchesOfALongGameAreNoRunaway) {
    using namespace long_game;
    const struct {
        const char* what;
        Separator separator;
        int result;  // the separator record's own result
    } cases[] = {
        {"a record that yields the frame", kYields, 1},
        {"a record that asks for the frame to end", kYieldRequest, 0},
        {"a record that starts a blocking effect", kEffectStarts, 0},
        {"an ordinary record, then the frame's budget is used", kOrdinaryRecord, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_separator = c.separator;
        std::vector<int>& results = World().stepResults;
        for (int s = 0; s < kStretches; ++s) {
            results.insert(results.end(), kStretch, 2);
            results.push_back(c.result);
        }
        World().defaultResult = 1;
        World().onStep = OnStep;
        for (int frame = 0; frame < kStretches; ++frame) {
            StartFrame();
            RunScriptBudget();
            GetModeWords().effectBusy = kEffectNone;
            ASSERT_TRUE(GetRecentScriptMessages().empty()) << "after frame " << frame;
        }
        EXPECT_EQ(World().stepsRun, kStretches * (kStretch + 1));
        EXPECT_EQ(RecordsRunAtOnce(), 0);
    }
}

TEST_F(FrameFunction, AScriptLoopingOnAStoppedClockIsCut) {
    World().defaultResult = 0;
    StartFrame();
    RunScriptBudget();
    EXPECT_EQ(World().stepsRun, kRecordsPerFrameLimit);
    EXPECT_EQ(GetRecentScriptMessages().size(), 1u);
}

TEST_F(FrameFunction, FastRecordsOnAMovingClockRunToTheBudgetWithoutAReport) {
    // Far more records than the stopped-clock limit fit in 12 ms when each
    // takes well under a microsecond; the budget ends the run, silently.
    World().defaultResult = 0;
    World().onStep = [](int step) {
        if (step % 20000 == 19999) kit::AdvanceVirtualClock(1);
    };
    StartFrame();
    RunScriptBudget();
    EXPECT_EQ(World().stepsRun, 20000 * (kScriptBudgetMs + 1));
    EXPECT_TRUE(GetRecentScriptMessages().empty());
}

TEST_F(FrameFunction, TimedWaitOf100MsReleasesOnTheSeventhFrame) {
    struct Case {
        int catchUpSteps;
        std::vector<int> left;
    };
    const Case cases[] = {
        {0, {84, 68, 52, 36, 20, 4, 0}},
        {2, {52, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catchUpSteps);
        SetUp();
        GetModeWords().sceneMode = kSceneScript;
        GetModeWords().timedWaitMs = 100;
        for (int expected : c.left) {
            // The frame loop sets the steps before each frame; the composer
            // uses them up.
            GetEngineRuntime().catchUpSteps = c.catchUpSteps;
            RunFrame();
            EXPECT_EQ(GetModeWords().timedWaitMs, expected);
            EXPECT_EQ(World().stepsRun, 0);
        }
        RunFrame();  // the script runs from the frame after
        EXPECT_EQ(World().stepsRun, 1);
    }
}

TEST_F(FrameFunction, WaitReleaseInTheFrame) {
    struct Case {
        const char* what;
        int wait;
        bool skip;
        bool autoMode;
        int reveal;
        int autoFrames;
        bool voice;
        bool se;
        int bgMoving;
        int waitAfter;
        int autoFramesAfter;
        bool cleared;
        bool scriptRan;
    };
    const Case cases[] = {
        {"skip clears a wait 1 and runs on", 1, true, false, 0, 0, false, false, 0, 0, 0, true, true},
        {"skip ends a wait 2 and runs on", 2, true, false, 0, 0, false, false, 0, 0, 0, false, true},
        {"skip does not end a voice wait", 3, true, false, 0, 0, true, false, 0, 3, 0, false, false},
        {"a click wait without auto mode holds", 1, false, false, 0, 5, false, false, 0, 1, 5, false, false},
        {"auto counts down", 2, false, true, 0, 3, false, false, 0, 2, 2, false, false},
        {"auto ends a wait 1 with the message cleared", 1, false, true, 0, 1, false, false, 0, 0, 0, true, false},
        {"auto ends a wait 2 with the message kept", 2, false, true, 0, 1, false, false, 0, 0, 0, false, false},
        {"auto holds at 1 while the voice plays", 1, false, true, 0, 1, true, false, 0, 1, 1, false, false},
        {"auto waits for the reveal", 1, false, true, 1, 3, false, false, 0, 1, 3, false, false},
        {"auto waits for its count to start", 1, false, true, 0, 0, false, false, 0, 1, 0, false, false},
        {"voice wait holds", 3, false, false, 0, 0, true, false, 0, 3, 0, false, false},
        {"voice wait ends", 3, false, false, 0, 0, false, true, 0, 0, 0, false, false},
        {"sound wait holds", 4, false, false, 0, 0, false, true, 0, 4, 0, false, false},
        {"sound wait ends", 4, false, false, 0, 0, true, false, 0, 0, 0, false, false},
        {"both wait holds on the voice", 5, false, false, 0, 0, true, false, 0, 5, 0, false, false},
        {"both wait holds on the sound", 5, false, false, 0, 0, false, true, 0, 5, 0, false, false},
        {"both wait ends", 5, false, false, 0, 0, false, false, 0, 0, 0, false, false},
        {"movement wait holds", 7, false, false, 0, 0, false, false, 1, 7, 0, false, false},
        {"movement wait ends", 7, false, false, 0, 0, false, false, 0, 0, 0, false, false},
        {"an unknown wait holds", 6, false, false, 0, 0, false, false, 0, 6, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ModeWords& modes = GetModeWords();
        modes.sceneMode = kSceneScript;
        modes.scriptWaitState = c.wait;
        modes.autoMode = c.autoMode ? 1 : 0;
        modes.messageRevealState = c.reveal;
        modes.autoWaitFrames = c.autoFrames;
        GetSkipState().skipMode = c.skip ? 1 : 0;
        frame_test::SetVoicePlaying(c.voice);
        frame_test::SetSePlaying(c.se);
        SetEngineStateWord(engine_state::kBgViewMoving, c.bgMoving);
        HoldManpuSlot();
        StartFrame();
        RunFrame();
        EXPECT_EQ(modes.scriptWaitState, c.waitAfter);
        EXPECT_EQ(modes.autoWaitFrames, c.autoFramesAfter);
        EXPECT_EQ(frame_test::MessageCleared(), c.cleared);
        EXPECT_EQ(World().stepsRun > 0, c.scriptRan);
        // The voice events and manga symbols step whether the script waits or not.
        EXPECT_TRUE(ManpuStepped());
    }
}

TEST_F(FrameFunction, AutoModeKeepsTheMessageUntilTheVoiceEndsThenAdvancesNextFrame) {
    ModeWords& modes = GetModeWords();
    modes.sceneMode = kSceneScript;
    modes.scriptWaitState = kWaitClickClears;
    modes.autoMode = 1;
    modes.autoWaitFrames = 2;
    frame_test::SetVoicePlaying(true);
    for (int frame = 0; frame < 5; ++frame) {
        RunFrame();
        EXPECT_EQ(modes.scriptWaitState, kWaitClickClears) << frame;
    }
    frame_test::SetVoicePlaying(false);
    RunFrame();
    EXPECT_EQ(modes.scriptWaitState, kWaitNone);
    EXPECT_TRUE(frame_test::MessageCleared());
    EXPECT_EQ(World().stepsRun, 0);
    RunFrame();
    EXPECT_EQ(World().stepsRun, 1);
}

TEST_F(FrameFunction, ModalFrames) {
    struct Case {
        int composeMs;
        int catchUpSteps;
    };
    const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {40, 2}, {143, 8}, {144, 0}, {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composeMs);
        SetUp();
        static int s_composeMs;
        s_composeMs = c.composeMs;
        // The gallery's drawing is the time the composer takes.
        GetModeWords().sceneMode = kSceneGallery;
        RegisterScreenSteps(ScreenSlot::kGallery, {[] {
                                frame_test::Calls().push_back("drawGallery");
                                kit::AdvanceVirtualClock(s_composeMs);
                            },
                            nullptr});
        EXPECT_EQ(RunModalFrameWithInput(), c.catchUpSteps);
        EXPECT_EQ(GetEngineRuntime().catchUpSteps, c.catchUpSteps);
        EXPECT_EQ(CallText(), "drawGallery");

        // The flip takes the caller's start time and neither polls nor composes.
        SetUp();
        GetEngineRuntime().frameStartTime = static_cast<std::int32_t>(kit::GetNowMs());
        kit::AdvanceVirtualClock(c.composeMs);
        EXPECT_EQ(FlipModalFrame(), c.catchUpSteps);
        EXPECT_EQ(CallText(), "");
    }
}

TEST_F(FrameFunction, EveryFrameAndModalFrameComposesTheScene) {
    // A shake steps once per drawn scene: three drawn frames pass one step.
    GetModeWords().sceneMode = kSceneScript;
    GetShakeState() = ShakeState{.type = 1, .amplitude = 4, .stepsLeft = 5, .initialSteps = 5};
    RunFrame();
    RunModalFrameWithInput();
    EXPECT_EQ(GetShakeState().stepsLeft, 5);
    RunFrame();
    EXPECT_EQ(GetShakeState().stepsLeft, 4);
    GetShakeState() = ShakeState{};
}

TEST_F(FrameFunction, EveryFrameAndModalFrameUpdatesTheSound) {
    DirectSoundStreamReady = 1;
    SetUserConfigurationWord(57, 1);  // sound while inactive: no fade-in ramp
    GetSoundChannels().loopSe[3].delta = 100;  // a fade-in advances once per update
    RunFrame();
    EXPECT_EQ(GetSoundChannels().loopSe[3].level, 100);
    RunModalFrameWithInput();
    EXPECT_EQ(GetSoundChannels().loopSe[3].level, 200);
    FlipModalFrame();
    EXPECT_EQ(GetSoundChannels().loopSe[3].level, 300);
}

// Which states let the loop sleep through the coming frames, and how many:
// a click wait or an open screen, up to the eighth-frame check, never while
// anything could change a pixel or a sound on its own.
TEST_F(FrameFunction, QuietFramesAheadOnlyWhereNothingCanChangeByItself) {
    struct Case {
        const char* name;
        void (*set)();
        std::int32_t frameCounter;
        int quiet;
    };
    const Case cases[] = {
        {"click wait, counter 1", [] {}, 1, 7},
        {"click wait, counter 5", [] {}, 5, 3},
        {"click wait, on the eighth frame", [] {}, 8, 0},
        {"click wait that keeps the page", [] { GetModeWords().scriptWaitState = kWaitClickKeeps; }, 1, 7},
        {"script running", [] { GetModeWords().scriptWaitState = kWaitNone; }, 1, 0},
        {"waiting for a voice", [] { GetModeWords().scriptWaitState = kWaitVoice; }, 1, 0},
        {"timed wait", [] { GetModeWords().timedWaitMs = 100; }, 1, 0},
        {"auto mode", [] { GetModeWords().autoMode = 1; }, 1, 0},
        {"skipping", [] { GetSkipState().skipMode = 1; }, 1, 0},
        {"text being revealed", [] { GetModeWords().messageRevealState = 1; }, 1, 0},
        {"an effect", [] { GetModeWords().effectBusy = kEffectTransition; }, 1, 0},
        {"a voice playing", [] { frame_test::SetVoicePlaying(true); }, 1, 0},
        {"a key held",
         [] {
             kit::SetDisplayResolution(640, 480, 32, 60);
             ASSERT_EQ(kit::InitializeKit(), 0);
             kit::HeadlessPushKey(0x1D, true);
             kit::PumpWindowMessages();
         },
         1, 0},
        {"choices at rest", [] { GetModeWords().sceneMode = kSceneChoices; }, 1, 7},
        {"choices, the decided option blinking",
         [] {
             GetModeWords().sceneMode = kSceneChoices;
             GetChoiceMenu().blinkCounter = 12;
         },
         1, 0},
        {"click map, the pointer on a region",
         [] {
             GetModeWords().sceneMode = kSceneClickMap;
             GetChoiceRegions().hovered = 2;
             GetClickMap().regions[1].fade = kClickMapFadeFull;
         },
         1, 7},
        {"click map, the decided region blinking",
         [] {
             GetModeWords().sceneMode = kSceneClickMap;
             GetChoiceRegions().hovered = 2;
             GetClickMap().regions[1].fade = kClickMapFadeFull;
             GetChoiceMenu().blinkCounter = 12;
         },
         1, 0},
        {"click map, a region's light fading out",
         [] {
             GetModeWords().sceneMode = kSceneClickMap;
             GetClickMap().regions[1].fade = 5;
         },
         1, 0},
        {"gallery page, the pointer on a tab",
         [] {
             GetModeWords().sceneMode = kSceneGallery;
             GetGalleryScreen().hoverId = kGalleryHoverPageTab + 1;
             GetGalleryScreen().pageTabFades[1] = 16;
         },
         1, 7},
        {"gallery page, a tab's light fading out",
         [] {
             GetModeWords().sceneMode = kSceneGallery;
             GetGalleryScreen().pageTabFades[1] = 6;
         },
         1, 0},
        {"music page, its track's mark pulsing",
         [] {
             GetModeWords().sceneMode = kSceneGallery;
             GetGalleryPage().type = kGalleryMusic;
             SetEngineStateWord(engine_state::kMusicPlaying, 2);
         },
         1, 0},
        {"character page (its figures move)",
         [] {
             GetModeWords().sceneMode = kSceneGallery;
             GetGalleryPage().type = kGalleryCharacters;
         },
         1, 0},
        {"scenario tree", [] { GetModeWords().sceneMode = kSceneScenarioTree; }, 1, 7},
        {"config screen over a running script",
         [] {
             GetModeWords().scriptWaitState = kWaitNone;
             GetModeWords().systemScreenState = 4;
         },
         3, 5},
        {"the panic picture: the scene runs on", [] { GetModeWords().systemScreenState = 7; }, 1, 0},
        // A screen that opens with a fade leaves a yield for the script's
        // next run; nothing runs it while the screen is open or the script
        // waits for its click.
        {"save screen opened with a fade",
         [] {
             GetModeWords().systemScreenState = 5;
             GetModeWords().yieldRequest = 1;
         },
         1, 7},
        {"click wait after that screen closed", [] { GetModeWords().yieldRequest = 1; }, 1, 7},
        {"the system menu over a click wait", [] { GetModeWords().systemMenuMode = 1; }, 2, 6},
        {"the system menu over a running script",
         [] {
             GetModeWords().systemMenuMode = 1;
             GetModeWords().scriptWaitState = kWaitNone;
         },
         1, 0},
        {"a confirm panel over a running script",
         [] {
             GetModeWords().confirmPanelKind = 1;
             GetModeWords().scriptWaitState = kWaitNone;
         },
         1, 7},
        {"a panel waiting for its answer", [] { GetModeWords().confirmPanelKind = kPanelExit; }, 1, 7},
        {"a panel opening",
         [] {
             GetModeWords().confirmPanelKind = kPanelExit;
             GetConfirmPanel().state = kPanelOpening;
         },
         1, 0},
        {"a panel blinking its answer",
         [] {
             GetModeWords().confirmPanelKind = kPanelExit;
             GetConfirmPanel().state = kPanelClosing;
         },
         1, 0},
        {"the quick save's notice fading by itself", [] { GetModeWords().confirmPanelKind = kPanelQuickSaved; }, 1,
         0},
    };
    for (const Case& c : cases) {
        kit::HeadlessReset();
        frame_test::ResetFrameWorld();
        GetGalleryScreen() = GalleryScreen{};
        GetGalleryPage() = GalleryPage{};
        SetEngineStateWord(engine_state::kMusicPlaying, 0);
        GetConfirmPanel().state = kPanelIdle;
        ModeWords& modes = GetModeWords();
        modes.sceneMode = kSceneScript;
        modes.scriptWaitState = kWaitClickClears;
        c.set();
        GetEngineRuntime().frameCounter = c.frameCounter;
        EXPECT_EQ(QuietFramesAhead(), c.quiet) << c.name;
        frame_test::SetVoicePlaying(false);
    }
    kit::HeadlessReset();
}
