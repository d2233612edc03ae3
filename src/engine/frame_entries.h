// Entry functions of the higher layers that the frame function, the input
// handlers and the program entry call. The interpreter, presentation and the
// screens sit above the engine core, so each registers its rows here at
// start-up; until a capability is built its rows keep their defaults, which
// do nothing and answer "not used", "not shown" or "not playing".
//
// Mouse flags passed to the click handlers: bit 0 left, bit 1 right, bit 2
// middle (only the buttons that changed in this frame).
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

struct FrameEntries {
    // Interpreter.
    // One record of a slot; the low byte of the result is 1 when the record
    // yields the frame, 0 to carry on, other values to carry on at once. The
    // default yields, so that a frame without an interpreter ends its run.
    int (*executeScriptStep)(int slot) = [](int) { return 1; };  // `ExecuteScriptStep`
    // Jump (push 0) or call (push 1) of the main script: 0 done, 1 missing.
    int (*jumpToScriptLabel)(std::string_view target, int push) = [](std::string_view, int) { return 1; };
    // The main script's current block depth and call depth become 0.
    void (*resetMainScriptDepths)() = [] {};

    // Sound.
    void (*updateSound)() = [] {};                          // `UpdateSound`
    bool (*isVoicePlaying)() = [] { return false; };        // `IsVoicePlaying`
    bool (*isSePlaying)() = [] { return false; };           // `IsSePlaying`
    void (*stopVoice)() = [] {};                            // `StopVoice`
    void (*applyVolumes)() = [] {};                         // `ApplyVolumes`
    void (*fadeStopSeOneShot)() = [] {};                    // `FadeStopSeOneShot`

    // Image cache and graphics restore; the kit calls it after a lost device.
    void (*onGraphicsLost)() = [] {};                       // `OnGraphicsLost`
    // Screen composer.
    void (*composeFrame)() = [] {};                         // `ComposeFrame`
    // Background layer.
    void (*setBackground)(std::string_view name, int effect) = [](std::string_view, int) {};  // `SetBackground`
    // Screen transitions: a click ends the running transition (its type
    // becomes 0, the captured previous screen is deleted).
    void (*cutTransitionShort)() = [] {};
    // Movies and picture sequences.
    bool (*isMovieOpen)() = [] { return false; };                   // `MovieGraph` is not -1
    bool (*isPictureSequenceRunning)() = [] { return false; };      // its frames per second are not 0
    int (*movieDisplayKind)() = [] { return 0; };                   // `MovieDisplayKind`
    // Ends the picture sequence: its graph deleted, frames per second 0.
    void (*stopPictureSequence)() = [] {};
    // Ends the full-screen movie: paused, its graph deleted (`MovieGraph`
    // -1) with the short pauses the movie decoder needs.
    void (*closeMovieByClick)() = [] {};

    // Message window.
    void (*clearMessage)() = [] {};                         // `ClearMessage`
    void (*finishGlyphReveal)() = [] {};                    // `FinishGlyphReveal`
    void (*finishGlyphRevealIfShowing)() = [] {};           // `FinishGlyphRevealIfShowing`
    void (*skipPendingControlDelay)() = [] {};              // `SkipPendingControlDelay`
    // Interface parts, quick buttons and the panic picture.
    void (*openTextWindow)(int ms) = [](int) {};            // `OpenTextWindow`
    bool (*clickQuickButton)(int flags) = [](int) { return false; };  // `ClickQuickButton`
    void (*releaseQuickButton)() = [] {};                   // `ReleaseQuickButton`
    void (*executeQuickButton)(int action) = [](int) {};    // `ExecuteQuickButton`
    void (*deletePanicPicture)() = [] {};                   // the panic picture's graph is deleted
    // Text choices and click maps.
    bool (*choiceHasCancelTarget)() = [] { return false; }; // the open choice has a cancel target
    bool (*isClickMapShown)() = [] { return false; };
    void (*decideChoice)(int flags) = [](int) {};           // `DecideChoice`
    void (*updateChoiceHover)() = [] {};                    // `UpdateChoiceHover`
    // Manga symbols.
    void (*stepManpuSlots)() = [] {};                       // `StepManpuSlots`
    void (*skipManpuOnClick)() = [] {};                     // `SkipManpuOnClick`

    // System menu and window menu.
    bool (*handleSystemMenuClick)(int flags) = [](int) { return false; };  // `HandleSystemMenuClick`
    void (*updateSystemMenuHover)() = [] {};                // `UpdateSystemMenuHover`
    void (*updateWindowMenuEnable)(int mode) = [](int) {};  // `UpdateWindowMenuEnable`
    void (*buildWindowMenuBar)(int add) = [](int) {};       // `BuildWindowMenuBar`
    // System definitions and confirmation panels.
    std::string (*getConfirmText)(std::string_view key) = [](std::string_view) { return std::string(); };
    void (*openConfirmPanel)(std::string_view text, int kind) = [](std::string_view, int) {};  // `OpenConfirmPanel`
    void (*handleConfirmPanelClick)(int flags) = [](int) {};  // `HandleConfirmPanelClick`
    void (*updateConfirmPanelHover)() = [] {};              // `UpdateConfirmPanelHover`
    // Save files and the save and load screen.
    void (*writeSystemData)() = [] {};                      // `WriteSaveFile` with 0
    void (*openSaveLoadScreen)(int isSave, int withoutTransition) = [](int, int) {};  // `OpenSaveLoadScreen`
    void (*handleSaveLoadScreenClick)(int flags) = [](int) {};  // `HandleSaveLoadScreenClick`
    void (*updateSaveLoadScreenHover)() = [] {};            // `UpdateSaveLoadScreenHover`
    // Backlogs.
    void (*openTextBacklog)() = [] {};                      // `OpenTextBacklog`
    void (*openSceneBacklog)() = [] {};                     // `OpenSceneBacklog`
    void (*stepTextBacklog)() = [] {};                      // `StepTextBacklog`
    void (*handleTextBacklogClick)(int flags) = [](int) {}; // `HandleTextBacklogClick`
    void (*handleSceneBacklogClick)(int flags) = [](int) {};  // `HandleSceneBacklogClick`
    void (*releaseTextBacklogButton)() = [] {};             // `ReleaseTextBacklogButton`
    void (*updateTextBacklogHover)() = [] {};               // `UpdateTextBacklogHover`
    void (*scrollTextBacklogByWheel)() = [] {};             // `ScrollTextBacklogByWheel`
    void (*scrollSceneBacklogByWheel)() = [] {};            // `ScrollSceneBacklogByWheel`
    // Settings screen.
    void (*openConfigScreen)(int withoutTransition) = [](int) {};  // `OpenConfigScreen`
    void (*stepConfigScreen)() = [] {};                     // `StepConfigScreen`
    void (*handleConfigScreenClick)(int flags) = [](int) {};  // `HandleConfigScreenClick`
    void (*releaseConfigScreenButton)() = [] {};            // `ReleaseConfigScreenButton`
    void (*updateConfigScreenHover)() = [] {};              // `UpdateConfigScreenHover`
    // Battle mini-game.
    void (*handleBattleGameClick)(int flags) = [](int) {};  // `HandleBattleGameClick`
    void (*releaseBattleGameButton)() = [] {};              // `ReleaseBattleGameButton`
    void (*updateBattleGameHover)() = [] {};                // `UpdateBattleGameHover`
    // Gallery.
    void (*stepGallery)() = [] {};                          // `StepGallery`
    void (*handleGalleryClick)(int flags) = [](int) {};     // `HandleGalleryClick`
    void (*releaseGalleryButton)() = [] {};                 // `ReleaseGalleryButton`
    void (*updateGalleryHover)() = [] {};                   // `UpdateGalleryHover`
    void (*scrollGalleryByWheel)() = [] {};                 // `ScrollGalleryByWheel`
    // Scenario tree.
    void (*handleSeltreeClick)(int flags) = [](int) {};     // `HandleSeltreeClick`
    void (*releaseSeltreeButton)() = [] {};                 // `ReleaseSeltreeButton`
    void (*updateSeltreeHover)() = [] {};                   // `UpdateSeltreeHover`
    // Staff roll.
    void (*stepStaffRoll)() = [] {};                        // `StepStaffRoll`
    void (*handleStaffRollClick)(int flags) = [](int) {};   // `HandleStaffRollClick`
};

// The one table; higher layers set their rows at start-up.
FrameEntries& GetFrameEntries();

}  // namespace tsuzuri
