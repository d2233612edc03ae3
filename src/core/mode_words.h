// The mode words: global words shared by every layer that decide what a frame
// does (scene mode, system screen, script waits, effects) and the message
// words the frame and the interpreter read. They sit in core so that the
// frame function, the interpreter and every screen read the same words.
#pragma once

#include <array>
#include <cstdint>

namespace tsuzuri {

// SceneMode values.
inline constexpr std::int32_t kSceneStopped = 0;
inline constexpr std::int32_t kSceneScript = 1;
inline constexpr std::int32_t kSceneChoices = 2;
inline constexpr std::int32_t kSceneClickMap = 3;
inline constexpr std::int32_t kSceneBattle = 4;
inline constexpr std::int32_t kSceneGallery = 5;
inline constexpr std::int32_t kSceneStaffRoll = 7;
inline constexpr std::int32_t kSceneScenarioTree = 9;
inline constexpr std::int32_t kSceneTitleHook = 10;

// ScriptWaitState values.
inline constexpr std::int32_t kWaitNone = 0;
inline constexpr std::int32_t kWaitClickClears = 1;
inline constexpr std::int32_t kWaitClickKeeps = 2;
inline constexpr std::int32_t kWaitVoice = 3;
inline constexpr std::int32_t kWaitSe = 4;
inline constexpr std::int32_t kWaitVoiceAndSe = 5;
inline constexpr std::int32_t kWaitBgMovement = 7;

// EffectBusy values.
inline constexpr std::int32_t kEffectNone = 0;
inline constexpr std::int32_t kEffectBlocking = 1;     // a sequence, a movie, a shake, an unskippable transition
inline constexpr std::int32_t kEffectTransition = 2;   // a screen transition a click may end
inline constexpr std::int32_t kEffectSpriteTransition = 3;

struct ModeWords {
    std::int32_t sceneMode = kSceneStopped;   // `SceneMode`
    std::int32_t systemScreenState = 0;       // `SystemScreenState`
    std::int32_t scriptWaitState = kWaitNone; // `ScriptWaitState`
    std::int32_t confirmPanelKind = 0;        // `ConfirmPanelKind`
    std::int32_t systemMenuMode = 0;          // `SystemMenuMode`: 0 none, 1 right-click menu, 2 top bar
    std::int32_t manpuWaitMode = 0;           // `ManpuWaitMode`
    std::int32_t effectBusy = kEffectNone;    // `EffectBusy`
    std::int32_t timedWaitMs = 0;             // `TimedWaitMs`
    std::int32_t runOnCount = 0;              // `RunOnCount`: records run at once past a yield or the budget
    std::int32_t yieldRequest = 0;            // `YieldRequest`: the frame's run ends after this record
    std::int32_t inlineClickWait = 0;         // `InlineClickWait`
    std::int32_t titleModeFlags = 0;          // `TitleModeFlags`
    std::int32_t windowMenuEnabled = 0;       // `WindowMenuEnabled`
    // Message words.
    std::int32_t messageRevealState = 0;      // `MessageRevealState`
    std::int32_t autoMode = 0;                // `AutoMode`
    std::int32_t autoWaitFrames = 0;          // `AutoWaitFrames`
    std::int32_t speakerNameShown = 0;        // `SpeakerNameShown`: 0 hidden, 1 shown, 2 hidden at the next message
    // `LoadedFromSave`: [0] from the end of a load until the interpreter
    // completes its next record; [1] while a save is read and restored.
    std::array<std::int32_t, 2> loadedFromSave{};
};

ModeWords& GetModeWords();

}  // namespace tsuzuri
