#include "frame_test_support.h"

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/quick_button_hooks.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "engine/configuration.h"
#include "engine/frame_entries.h"
#include "engine/frame_function.h"
#include "engine/input_routing.h"

using namespace tsuzuri;

namespace frame_test {

namespace {

FakeWorld g_world;
std::vector<std::string> g_calls;

void Note(const std::string& call) { g_calls.push_back(call); }
void Note(const std::string& name, int argument) { g_calls.push_back(name + "(" + std::to_string(argument) + ")"); }

}  // namespace

FakeWorld& World() { return g_world; }
std::vector<std::string>& Calls() { return g_calls; }

std::string CallText() {
    std::string text;
    for (const std::string& call : g_calls) text += (text.empty() ? "" : " ") + call;
    return text;
}

std::string CallsMatching(const std::string& prefix) {
    std::string text;
    for (const std::string& call : g_calls)
        if (call.rfind(prefix, 0) == 0) text += (text.empty() ? "" : " ") + call;
    return text;
}

#define RECORD0(field) e.field = [] { Note(#field); }
#define RECORD1(field) e.field = [](int a) { Note(#field, a); }

void ResetFrameWorld() {
    g_world = FakeWorld{};
    g_calls.clear();
    GetModeWords() = ModeWords{};
    GetEngineRuntime() = EngineRuntime{};
    GetEngineRuntime().gameWidth = 640;
    GetEngineRuntime().gameHeight = 480;
    GetScriptVariables().engineState.fill(0);
    GetScriptVariables().userConfiguration.fill(0);
    GetSkipState() = SkipState{};
    GetGameConfig() = GameConfig{};
    GetConfigurationState().screenMode = 0;
    ResetInputRouting();
    PreviousSystemScreenState() = 0;
    SetQuickButtonHooks(QuickButtonHooks{[] { Note("updateQuickButtonHover"); }});

    FrameEntries& e = GetFrameEntries();
    e = FrameEntries{};
    e.executeScriptStep = [](int slot) {
        FakeWorld& w = g_world;
        int index = w.stepsRun++;
        Note("executeScriptStep", slot);
        if (w.onStep) w.onStep(index);
        return index < static_cast<int>(w.stepResults.size()) ? w.stepResults[index] : w.defaultResult;
    };
    e.jumpToScriptLabel = [](std::string_view target, int push) {
        Note("jumpToScriptLabel(" + std::string(target) + "," + std::to_string(push) + ")");
        return 0;
    };
    RECORD0(resetMainScriptDepths);
    RECORD0(updateSound);
    e.isVoicePlaying = [] { return g_world.voicePlaying; };
    e.isSePlaying = [] { return g_world.sePlaying; };
    RECORD0(stopVoice);
    RECORD0(applyVolumes);
    RECORD0(fadeStopSeOneShot);
    RECORD0(onGraphicsLost);
    RECORD0(composeFrame);
    e.setBackground = [](std::string_view name, int effect) {
        Note("setBackground(" + std::string(name) + "," + std::to_string(effect) + ")");
    };
    RECORD0(cutTransitionShort);
    e.isMovieOpen = [] { return g_world.movieOpen; };
    e.isPictureSequenceRunning = [] { return g_world.pictureSequenceRunning; };
    e.movieDisplayKind = [] { return g_world.movieDisplayKind; };
    RECORD0(stopPictureSequence);
    RECORD0(closeMovieByClick);
    RECORD0(clearMessage);
    RECORD0(finishGlyphReveal);
    RECORD0(finishGlyphRevealIfShowing);
    RECORD0(skipPendingControlDelay);
    RECORD1(openTextWindow);
    e.clickQuickButton = [](int a) {
        Note("clickQuickButton", a);
        return g_world.quickButtonTakesClick;
    };
    RECORD0(releaseQuickButton);
    RECORD1(executeQuickButton);
    RECORD0(deletePanicPicture);
    e.choiceHasCancelTarget = [] { return g_world.choiceHasCancelTarget; };
    e.isClickMapShown = [] { return g_world.clickMapShown; };
    RECORD1(decideChoice);
    RECORD0(updateChoiceHover);
    RECORD0(stepManpuSlots);
    RECORD0(skipManpuOnClick);
    e.handleSystemMenuClick = [](int a) {
        Note("handleSystemMenuClick", a);
        return g_world.systemMenuTakesClick;
    };
    RECORD0(updateSystemMenuHover);
    RECORD1(updateWindowMenuEnable);
    RECORD1(buildWindowMenuBar);
    e.getConfirmText = [](std::string_view key) { return "text of " + std::string(key); };
    e.openConfirmPanel = [](std::string_view text, int kind) {
        Note("openConfirmPanel(" + std::string(text) + "," + std::to_string(kind) + ")");
    };
    RECORD1(handleConfirmPanelClick);
    RECORD0(updateConfirmPanelHover);
    RECORD0(writeSystemData);
    e.openSaveLoadScreen = [](int isSave, int withoutTransition) {
        Note("openSaveLoadScreen(" + std::to_string(isSave) + "," + std::to_string(withoutTransition) + ")");
    };
    RECORD1(handleSaveLoadScreenClick);
    RECORD0(updateSaveLoadScreenHover);
    RECORD0(openTextBacklog);
    RECORD0(openSceneBacklog);
    RECORD0(stepTextBacklog);
    RECORD1(handleTextBacklogClick);
    RECORD1(handleSceneBacklogClick);
    RECORD0(releaseTextBacklogButton);
    RECORD0(updateTextBacklogHover);
    RECORD0(scrollTextBacklogByWheel);
    RECORD0(scrollSceneBacklogByWheel);
    RECORD1(openConfigScreen);
    RECORD0(stepConfigScreen);
    RECORD1(handleConfigScreenClick);
    RECORD0(releaseConfigScreenButton);
    RECORD0(updateConfigScreenHover);
    RECORD1(handleBattleGameClick);
    RECORD0(releaseBattleGameButton);
    RECORD0(updateBattleGameHover);
    RECORD0(stepGallery);
    RECORD1(handleGalleryClick);
    RECORD0(releaseGalleryButton);
    RECORD0(updateGalleryHover);
    RECORD0(scrollGalleryByWheel);
    RECORD1(handleSeltreeClick);
    RECORD0(releaseSeltreeButton);
    RECORD0(updateSeltreeHover);
    RECORD0(stepStaffRoll);
    RECORD1(handleStaffRollClick);
}

}  // namespace frame_test
