/*
 * Builds the fake world that the frame, input and loop tests run in. ResetFrameWorld clears the
 * engine's global records, puts up a sentinel message page, and replaces some entry-table slots
 * and the script step and loader hooks with lambdas that append a text note to one shared call
 * list. Tests read that list through CallText, CallsMatching and CallsAre. CallsAre also inspects
 * the sentinel page, because the message window's effects are not noted. LeaveFrameWorld resets
 * the same records to fresh-program values and must run after each test so the recorders do not
 * outlive it.
 */
#include "frame_test_support.h"

#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "engine/frame_function.h"
#include "engine/input_routing.h"
#include "kit/graph.h"
#include "kit/sound.h"
#include "presentation/click_maps.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/sound_channels.h"
#include "presentation/text_choices.h"
#include "screens/system_definitions.h"
#include "screens/system_menu.h"
#include "screens/window_menu.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "support/entry_defaults.h"

using namespace tsuzuri;

namespace frame_test {

namespace {

// Read by the step hook installed in ResetFrameWorld, which replaces it with a default FakeWorld
// before each test.
FakeWorld g_world;
// Notes in call order; only ResetFrameWorld clears it, or a test through Calls().
std::vector<std::string> g_calls;

void Note(const std::string& call) { g_calls.push_back(call); }
// Formats a call with one argument, e.g. Note("executeScriptStep", 0) records
// "executeScriptStep(0)".
void Note(const std::string& name, int argument) { g_calls.push_back(name + "(" + std::to_string(argument) + ")"); }

// A channel holding a real looping sound, or empty.
void SetChannelPlaying(int& handle, bool on) {
    // The earlier sound is deleted first so a channel never holds two handles; -1 marks an empty
    // channel.
    if (handle >= 0) kit::DeleteSoundHandle(handle);
    handle = -1;
    if (!on) return;
    // 4800 stereo frames (9600 samples) at one constant nonzero level. Looping keeps the channel
    // answering "playing" across any number of frames.
    const std::vector<std::int16_t> pcm(4800 * 2, 1000);
    handle = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(handle, kit::kSoundPlayLoop);
}

void ResetSound() {
    // Every kit handle is deleted before the channel table is zeroed, so the fresh table refers to
    // no live sound.
    kit::DeleteAllSoundHandles();
    GetSoundChannels() = SoundChannels{};
    DirectSoundStreamReady = 0;
}

void ResetInterfaceParts() {
    DeletePanicPicture();
    GetQuickButtons() = QuickButtonRow{};
    GetTextWindowFade() = TextWindowFade{};
}
// Counters no frame's reveal brings down to where the checks look.
constexpr int kSentinelGlyphCounter = 1 << 24;
constexpr int kSentinelDelayCounter = 1 << 24;

}  // namespace

// The page counts as cleared once its line list is empty; PutUpMessagePage fills it with one line.
bool MessageCleared() { return GetMessageLines().empty(); }

// A glyph still hidden and a delay after it, on a page of one line.
void PutUpMessagePage() {
    // The state is replaced whole first, so no glyph from an earlier action survives past the two
    // set here. CallsAre reads a finished reveal as glyph 0's counter at zero, and a skipped delay
    // as glyph 1's counter at 1.
    MessageState& m = GetMessageState();
    m = MessageState{};
    m.glyphCount = 2;
    m.glyphs[0].counter = kSentinelGlyphCounter;
    m.glyphs[1].kind = kGlyphControl;
    m.glyphs[1].code = kControlDelay;
    m.glyphs[1].counter = kSentinelDelayCounter;
    GetMessageLines() = {"sentinel"};
}


::testing::AssertionResult CallsAre(const std::string& recordedCalls, const std::string& expected) {
    // Splits expected on single spaces. The four message-window names become flags, and every
    // other token is rejoined into others and compared as one string, so order matters. E.g.
    // "skipPendingControlDelay clearMessage" leaves others empty with skipped and cleared set.
    std::string others;
    bool cleared = false, completed = false, mayComplete = false, skipped = false;
    std::size_t pos = 0;
    while (pos < expected.size()) {
        std::size_t end = expected.find(' ', pos);
        // The last token runs to the end of the string; pos then lands past the end and stops the
        // loop.
        if (end == std::string::npos) end = expected.size();
        const std::string call = expected.substr(pos, end - pos);
        pos = end + 1;
        if (call == "clearMessage") cleared = true;
        else if (call == "finishGlyphReveal") completed = true;
        else if (call == "finishGlyphRevealIfShowing") mayComplete = true;
        else if (call == "skipPendingControlDelay") skipped = true;
        else if (!call.empty()) others += (others.empty() ? "" : " ") + call;
    }
    if (recordedCalls != others)
        return ::testing::AssertionFailure() << "calls \"" << recordedCalls << "\", expected \"" << others << "\"";
    const MessageState& m = GetMessageState();
    // The sentinel counter starts at 1 << 24, so zero here means the whole reveal was finished
    // rather than partly advanced.
    const bool wasCompleted = m.glyphs[0].counter == 0;
    if (MessageCleared() != cleared)
        return ::testing::AssertionFailure() << (cleared ? "the message was not cleared" : "the message was cleared");
    // When finishGlyphRevealIfShowing is named, a completed and an uncompleted page both pass.
    if (!mayComplete && wasCompleted != completed)
        return ::testing::AssertionFailure() << (completed ? "the message was not completed" : "the message was completed");
    // The delay check runs only on an uncompleted page, so an expected skip is not checked under a
    // completion.
    if (!wasCompleted && (m.glyphs[1].counter == 1) != skipped)
        return ::testing::AssertionFailure() << (skipped ? "the delay was not skipped" : "the delay was skipped");
    return ::testing::AssertionSuccess();
}

FakeWorld& World() { return g_world; }
std::vector<std::string>& Calls() { return g_calls; }

void SetVoicePlaying(bool on) { SetChannelPlaying(GetSoundChannels().voice, on); }
void SetSePlaying(bool on) { SetChannelPlaying(GetSoundChannels().oneShotSe, on); }

std::string WindowMenuNote() {
    const int restriction = GetWindowMenuRestriction();
    // Restriction 1 is also the reset value, so a screen that leaves "no saving" produces no note,
    // just as an untouched menu does.
    return restriction == kMenuUntouched ? std::string() : "windowMenu(" + std::to_string(restriction) + ")";
}

std::string CallText() {
    std::string text;
    // The calls are joined by single spaces, and the window-menu note is appended last, e.g.
    // "writeQuickSave windowMenu(3)".
    for (const std::string& call : g_calls) text += (text.empty() ? "" : " ") + call;
    const std::string menu = WindowMenuNote();
    if (!menu.empty()) text += (text.empty() ? "" : " ") + menu;
    return text;
}

std::string CallsMatching(const std::string& prefix) {
    std::string text;
    for (const std::string& call : g_calls)
        if (call.rfind(prefix, 0) == 0) text += (text.empty() ? "" : " ") + call;
    return text;
}

// No menu or map open, the option table empty.
void ResetChoices() {
    // The click map is freed before the region and menu tables are zeroed. Then the interpreter is
    // reset and the main slot rewound to its start.
    FreeClickMap();
    GetChoiceRegions() = ChoiceRegions{};
    GetChoiceMenu() = ChoiceMenu{};
    ResetInterpreter();
    GetScriptSlot(kMainSlot).programCounter = 0;
}

void StartStandInPictureSequence() {
    MoviePlayback& p = GetMoviePlayback();
    // Display kind 0 runs at 30 frames a second, with an empty 2x2 graph as the current frame.
    p.movieDisplayKind = 0;
    p.sequence.framesPerSecond = 30;
    p.sequence.frameGraph = kit::CreateEmptyGraph(2, 2, 0);
}

void OpenStandInMovie() {
    MoviePlayback& p = GetMoviePlayback();
    // Display kind 2, with an empty 2x2 graph as the movie's picture.
    p.movieDisplayKind = 2;
    p.movieGraph = kit::CreateEmptyGraph(2, 2, 0);
}

// Differs from ResetFrameWorld in the values it leaves. The hooks are null, the system definitions
// empty, the menu items 0 rather than kMenuUntouched, and the message lists rebuilt.
void LeaveFrameWorld() {
    ResetChoices();
    GetMoviePlayback() = MoviePlayback{};
    GetModeWords() = ModeWords{};
    GetEngineRuntime() = EngineRuntime{};
    GetScriptVariables() = ScriptVariables{};
    GetSkipState() = SkipState{};
    GetGameConfig() = GameConfig{};
    GetConfigurationState() = ConfigurationState{};
    ResetInputRouting();
    PreviousSystemScreenState() = 0;
    RecordsRunAtOnce() = 0;
    // With null hooks, the interpreter no longer reaches the frame world's step and loader
    // recorders.
    SetScriptStepFunction(nullptr);
    SetCompiledScriptLoader(nullptr);
    ResetSound();
    ResetInterfaceParts();
    GetMessageState() = MessageState{};
    CreateMessageLists();
    ReadSystemDefinitions({}, {});
    EnableWindowMenuItems(0);
    testing_support::RestoreEntryDefaults();
}

// Installs a no-argument lambda that only notes the field's name. E.g. RECORD0(Save,
// loadQuickSave) makes the table's loadQuickSave note "loadQuickSave".
#define RECORD0(table, field) Get##table##Entries().field = [] { Note(#field); }

void ResetFrameWorld() {
    // The world is reset first, so the step hook starts with no results and stepsRun at 0.
    g_world = FakeWorld{};
    GetMoviePlayback() = MoviePlayback{};
    g_calls.clear();
    ResetSound();
    ResetInterfaceParts();
    GetModeWords() = ModeWords{};
    GetEngineRuntime() = EngineRuntime{};
    // A 640 x 480 game, matching the display resolution the input tests set, so game and
    // back-buffer coordinates agree unless letterboxed.
    GetEngineRuntime().gameWidth = 640;
    GetEngineRuntime().gameHeight = 480;
    // Only these two word arrays are zeroed here, not the whole ScriptVariables.
    GetScriptVariables().engineState.fill(0);
    GetScriptVariables().userConfiguration.fill(0);
    // The real system menu routes the clicks: with no right-click action it
    // passes every right click on, unless a case chooses one.
    SetUserConfigurationWord(kRightClickActionWord, kNoRightClickAction);
    GetSystemMenu() = SystemMenu{};
    GetSkipState() = SkipState{};
    GetGameConfig() = GameConfig{};
    // Screen mode 0 is the window mode in which window-menu picks are taken.
    GetConfigurationState().screenMode = 0;
    ResetInputRouting();
    PreviousSystemScreenState() = 0;
    RecordsRunAtOnce() = 0;
    ResetChoices();
    // Defaults are restored before the recorders are installed, so any slot not replaced below
    // keeps its default.
    testing_support::RestoreEntryDefaults();
    // A fresh sentinel page for CallsAre, laid down after the message state's other resets.
    PutUpMessagePage();
    RECORD0(Presentation, updateQuickButtonHover);
    SetScriptStepFunction([](int slot) {
        FakeWorld& w = g_world;
        // stepsRun before the increment is this step's index, and results are taken in turn. E.g.
        // stepResults {0, 2} answers 0, then 2, then defaultResult (1) for every later step.
        // onStep runs before the answer is chosen.
        int index = w.stepsRun++;
        Note("executeScriptStep", slot);
        if (w.onStep) w.onStep(index);
        return index < static_cast<int>(w.stepResults.size()) ? w.stepResults[index] : w.defaultResult;
    });
    // Every script the interpreter is asked for loads (empty), and is noted.
    SetCompiledScriptLoader([](std::string_view name, int slot) {
        // Notes the name and slot, e.g. "loadScript(SCENE01,0)", and answers 0 for every load.
        Note("loadScript(" + std::string(name) + "," + std::to_string(slot) + ")");
        return 0;
    });
    // Unlike the RECORD0 recorders, this one must return a value; it answers 1.
    GetSaveEntries().writeQuickSave = [] {
        Note("writeQuickSave");
        return 1;
    };
    RECORD0(Save, loadQuickSave);
    // The window menu is seen as it is left: the screens set it directly.
    EnableWindowMenuItems(kMenuUntouched);
    // Each panel shows which text it was given.
    std::vector<std::string> texts;
    // Each entry is written in the "key,text" form the definitions reader takes, so a panel's text
    // names its key, e.g. "text of CONFIRM_EXIT".
    for (std::string key : {"CONFIRM_EXIT", "CONFIRM_KAISO", "CONFIRM_TITLE", "CONFIRM_LOAD", "CONFIRM_QS",
                            "CONFIRM_CHANGE_NAME"})
        texts.push_back(key + ",text of " + key);
    ReadSystemDefinitions(texts, {});
    // Notes the panel's text and kind, e.g. "openConfirmPanel(text of CONFIRM_EXIT,2)".
    GetScreenEntries().openConfirmPanel = [](std::string_view text, int kind) {
        Note("openConfirmPanel(" + std::string(text) + "," + std::to_string(kind) + ")");
    };
    RECORD0(Screen, openTextBacklog);
}

void HoverFirstRegion(int scene) {
    // Sets up one option whose region spans 90..110 on both axes, around (100, 100). In the
    // click-map scene the map also gets one region tied to option 0.
    GetModeWords().sceneMode = scene;
    GetOptionTable().counts[0] = 1;
    GetChoiceMenu().optionCount = 1;
    GetChoiceRegions().regions[0] = ChoiceRegion{.x1 = 90, .y1 = 90, .x2 = 110, .y2 = 110};
    GetChoiceRegions().hovered = 1;
    if (scene == kSceneClickMap) {
        GetClickMap().regionCount = 1;
        GetClickMap().regions[0].option = 0;
    }
}

}  // namespace frame_test
