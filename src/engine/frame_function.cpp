#include "engine/frame_function.h"

#include <algorithm>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/presentation_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/title_hooks.h"
#include "engine/input_routing.h"
#include "kit/clock.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "presentation/click_maps.h"
#include "presentation/composer.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/text_choices.h"
#include "presentation/voice_timeline.h"
#include "screens/staff_roll.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"
#include "script/interpreter.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

ScriptStepFunction g_scriptStep = ExecuteScriptStep;

std::int32_t g_previousSystemScreenState = 0;
std::int32_t g_recordsRunAtOnce = 0;

// Catch-up steps of a modal frame: none under one step, none above eight.
int ModalCatchUpSteps(int elapsed) {
    if (elapsed < 16) return 0;
    int steps = elapsed / 16;
    return steps > 8 ? 0 : steps;
}

// Waits 1 and 2 under auto mode: the count starts once the message is whole
// and holds at 1 while a voice plays, so the message stays until it ends.
void StepAutoModeCountdown() {
    ModeWords& modes = GetModeWords();
    if (modes.messageRevealState != 0 || modes.autoMode == 0 || modes.autoWaitFrames <= 0) return;
    --modes.autoWaitFrames;
    if (modes.autoWaitFrames == 0 && IsVoicePlaying()) modes.autoWaitFrames = 1;
    if (modes.autoWaitFrames != 0) return;
    if (modes.scriptWaitState == kWaitClickClears) ClearMessage();
    modes.scriptWaitState = kWaitNone;
}

// Takes one from a run-on count when it is above 0 (a negative count is 0).
bool TakeRunOn(std::int32_t& count) {
    if (count <= 0) return false;
    --count;
    return true;
}

}  // namespace

void SetScriptStepFunction(ScriptStepFunction step) { g_scriptStep = step != nullptr ? step : ExecuteScriptStep; }

std::int32_t& PreviousSystemScreenState() { return g_previousSystemScreenState; }
std::int32_t& RecordsRunAtOnce() { return g_recordsRunAtOnce; }

int ElapsedSinceFrameStart() {
    std::uint32_t start = static_cast<std::uint32_t>(GetEngineRuntime().frameStartTime);
    return std::max(0, kit::MsBetween(start, kit::GetNowMs()));
}

void RunScriptBudget() {
    ModeWords& modes = GetModeWords();
    std::int32_t& scriptRunOn = GetScriptVariables().engineState[es::kScriptRunOnCount];
    std::uint32_t clockSeen = kit::GetNowMs();
    const auto runaway = [] {
        g_recordsRunAtOnce = 0;
        ReportScriptMessage(kScriptError,
                            kit::Sj("スクリプトが止まらずに走り続けています。このフレームの実行を打ち切ります。"));
    };
    for (int records = 1;; ++records) {
        int result = g_scriptStep(0) & 0xFF;
        if (const std::uint32_t now = kit::GetNowMs(); now != clockSeen) {
            clockSeen = now;
            records = 1;
        }
        bool atOnce;
        if (TakeRunOn(modes.runOnCount) || TakeRunOn(scriptRunOn)) {
            modes.yieldRequest = 0;
            atOnce = true;
        } else if (modes.yieldRequest != 0) {
            modes.yieldRequest = 0;
            modes.runOnCount = 0;
            g_recordsRunAtOnce = 0;
            return;
        } else if (modes.effectBusy != kEffectNone || result == 1) {
            g_recordsRunAtOnce = 0;
            return;
        } else if (result != 0) {
            atOnce = true;
        } else {
            g_recordsRunAtOnce = 0;
            if (ElapsedSinceFrameStart() > kScriptBudgetMs) return;
            atOnce = false;
        }
        if (atOnce && ++g_recordsRunAtOnce >= kRecordsAtOnceLimit) {
            runaway();
            return;
        }
        if (records >= kRecordsPerFrameLimit) {
            runaway();
            return;
        }
        // Run-on records bypass the budget; still, after a second the frame is
        // given back, so the window stays alive on a slow machine. The clock
        // alone says nothing of the script: only the count above reports.
        if (atOnce && ElapsedSinceFrameStart() > kRunOnLimitMs) return;
    }
}

void RunScriptScene() {
    ModeWords& modes = GetModeWords();
    // Skipping releases the click waits at once; the script runs on in this
    // same frame.
    if (GetSkipState().skipMode != 0) {
        if (modes.scriptWaitState == kWaitClickClears) {
            ClearMessage();
            modes.scriptWaitState = kWaitNone;
        } else if (modes.scriptWaitState == kWaitClickKeeps) {
            modes.scriptWaitState = kWaitNone;
        }
    }
    switch (modes.scriptWaitState) {
    case kWaitNone:
        RunScriptBudget();
        break;
    case kWaitClickClears:
    case kWaitClickKeeps:
        StepAutoModeCountdown();
        break;
    case kWaitVoice:
        if (!IsVoicePlaying()) modes.scriptWaitState = kWaitNone;
        break;
    case kWaitSe:
        if (!IsSePlaying()) modes.scriptWaitState = kWaitNone;
        break;
    case kWaitVoiceAndSe:
        if (!IsVoicePlaying() && !IsSePlaying()) modes.scriptWaitState = kWaitNone;
        break;
    case kWaitBgMovement:
        if (GetEngineStateWord(es::kBgViewMoving) == 0) modes.scriptWaitState = kWaitNone;
        break;
    default:
        break;
    }
    RunVoiceTimeline();
    StepManpuSlots();
}

namespace {

// Everything between the sound update and the composition. A used input,
// a timed wait, an effect or a panel ends the frame's work early.
void RunFrameDispatch() {
    ModeWords& modes = GetModeWords();
    EngineRuntime& runtime = GetEngineRuntime();
    if (PollInputEvents() != 0) return;
    if (modes.timedWaitMs != 0) {
        std::int64_t left = static_cast<std::int64_t>(modes.timedWaitMs) - 16LL * (1 + runtime.catchUpSteps);
        modes.timedWaitMs = static_cast<std::int32_t>(std::max<std::int64_t>(0, left));
        return;
    }
    if (modes.effectBusy != kEffectNone || modes.confirmPanelKind != 0) return;

    // A system screen closed since the last dispatch: the quick buttons'
    // hover is out of date.
    if (modes.systemScreenState == 0 && g_previousSystemScreenState != 0) UpdateQuickButtonHover();
    g_previousSystemScreenState = modes.systemScreenState;

    switch (modes.systemScreenState) {
    case 0:  // none
    case 7:  // the panic picture: the scene runs on underneath
        break;
    case 2:
        StepTextBacklog();
        return;
    case 4:
        StepConfigScreen();
        return;
    case 6:
        StepTitleHookScreen();
        return;
    default:  // 1 window hidden, 3 scene backlog, 5 save and load: nothing runs
        return;
    }

    switch (modes.sceneMode) {
    case kSceneScript:
        RunScriptScene();
        break;
    case kSceneChoices:
        StepManpuSlots();
        break;
    case kSceneBattle:
        StepManpuSlots();
        StepBattleGame();
        break;
    case kSceneGallery:
        StepGallery();
        break;
    case kSceneStaffRoll:
        if (runtime.rollStepsScript != 0) g_scriptStep(0);
        StepStaffRoll();
        break;
    default:  // stopped, click map, scenario tree, the title's scene
        break;
    }
}

// The scene's own step changes nothing until the player acts: a script at
// its click wait, a choice menu, a click map or a gallery page at rest, the
// scenario tree.
bool SceneWaitsForThePlayer(const ModeWords& modes) {
    switch (modes.sceneMode) {
    case kSceneScript:
        return modes.scriptWaitState == kWaitClickClears || modes.scriptWaitState == kWaitClickKeeps;
    case kSceneChoices: return ChoiceMenuHoldsStill();
    case kSceneClickMap: return ClickMapHoldsStill();
    case kSceneGallery: return GalleryHoldsStill();
    case kSceneScenarioTree: return true;  // it changes only with the pointer
    default: return false;
    }
}

}  // namespace

int QuietFramesAhead() {
    const ModeWords& modes = GetModeWords();
    const EngineRuntime& runtime = GetEngineRuntime();
    if (GetSkipState().skipMode != 0 || modes.autoMode != 0 || modes.timedWaitMs != 0) return 0;
    if (modes.systemScreenState == 7) return 0;  // the scene runs on under the panic picture
    // The scene steps unless a system screen or a panel holds the frame, and
    // then sleeps only while it waits for the player. A pending yield or
    // run-on (a screen's opening fade leaves one) waits for the script's
    // next run, which changes nothing before then.
    const bool sceneSteps = modes.systemScreenState == 0 && modes.confirmPanelKind == 0;
    if (sceneSteps && !SceneWaitsForThePlayer(modes)) return 0;
    // A panel's own frames (the notice's fade, an opening, a blink) are
    // counted by its drawing: each must be shown, none run unshown.
    if (!ConfirmPanelHoldsStill()) return 0;
    if (!SceneHoldsStill() || !SoundHoldsSteady() || kit::IsAnyInputPending()) return 0;
    // The coming frames' counters run up to the next multiple of eight.
    const int toEighth = static_cast<int>((8u - (static_cast<std::uint32_t>(runtime.frameCounter) & 7u)) & 7u);
    return ClickWaitIconFramesUnchanged(toEighth);
}

void RunFrame() {
    UpdateSound();
    RunFrameDispatch();
    ComposeFrame();
}

int RunModalFrameWithInput() {
    EngineRuntime& runtime = GetEngineRuntime();
    runtime.frameStartTime = static_cast<std::int32_t>(kit::GetNowMs());
    // No message pump runs inside a modal loop; the click that ends a move
    // still has to arrive.
    kit::TakeInPendingInput();
    PollInputEvents();
    UpdateSound();
    ComposeFrame();
    runtime.catchUpSteps = ModalCatchUpSteps(ElapsedSinceFrameStart());
    kit::PresentBackBuffer();
    return runtime.catchUpSteps;
}

int FlipModalFrame() {
    EngineRuntime& runtime = GetEngineRuntime();
    UpdateSound();
    runtime.catchUpSteps = ModalCatchUpSteps(ElapsedSinceFrameStart());
    kit::PresentBackBuffer();
    return runtime.catchUpSteps;
}

}  // namespace tsuzuri
