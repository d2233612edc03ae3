// New-game and scene resets: the return to the plain script scene, the
// new-game reset of the variables, the automatic sprite layout, the glyph
// reveal speed and the clearing of the graphics memory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tsuzuri {

// Closes every menu, system screen and extra scene mode, empties the layers
// and stops the sounds; the script position stays (the caller jumps or
// loads). The panic picture is left to its click.
void ResetToScriptMode();
// The variables of a new game: V, B below the persistent bytes, F, D, R, S
// and L cleared, then the values a new game takes from the configuration.
// The persistent flags and bytes and the player settings are kept.
void ResetGameState();
// EngineState words 55 to 84 (the layouts of one to five sprites) and 170 to
// 174 (initial sprite alpha).
void ResetSpritePositions();
// RevealSpeed from the player's text-speed settings.
void UpdateRevealSpeed();
// Empties the image cache and stops the background voices; full 1 also
// frees every soft image and builds the interface pictures, the debug panes
// and the fade mask again.
void ClearGraphicsMemory(int full);

// `RevealSpeed`: the message window's glyph reveal speed, 0 to 255 (255 shows
// the whole message at once).
std::int32_t& GetRevealSpeed();

// Sprite layout for n sprites (1 to 5): the words from first(n) on.
inline constexpr std::array<int, 5> kSpriteLayoutFirst = {0, 1, 3, 6, 10};

// The capabilities above the engine core that the resets call; each owner
// registers its rows. Unset rows do nothing (and answer "no table").
struct SceneResetEntries {
    // System menu, screens and panels.
    void (*closeSystemMenu)() = [] {};                        // `CloseSystemMenu`
    void (*setTextWindowMode)(int mode) = [](int) {};         // `SetTextWindowMode`
    void (*closeTextBacklog)() = [] {};                       // `CloseTextBacklog`
    void (*closeSceneBacklog)() = [] {};                      // `CloseSceneBacklog`
    void (*closeConfigScreen)(int cancel) = [](int) {};       // `CloseConfigScreen`
    void (*closeSaveLoadScreen)() = [] {};                    // `CloseSaveLoadScreen`
    // Layers: ClearLargeBg with the large background's picture and the
    // overlay's graph freed.
    void (*clearLargeBg)() = [] {};
    void (*clearManpu)(int slot) = [](int) {};                // `ClearManpu`
    void (*deleteCharSprite)(int sprite) = [](int) {};        // `DeleteCharSprite`
    void (*deleteObjectSlot)(int slot) = [](int) {};          // `DeleteObjectSlot`
    void (*setFace)(std::string_view name, int mode) = [](std::string_view, int) {};  // `SetFace`
    // Sound.
    void (*stopVoice)() = [] {};                              // `StopVoice`
    void (*stopSeOneShot)() = [] {};                          // `StopSeOneShot`
    void (*playBackgroundVoice)(std::string_view name) = [](std::string_view) {};  // `PlayBackgroundVoice`
    void (*playBgmNumber)(int number) = [](int) {};           // `PlayBgmNumber`
    void (*stopLoopSe)(int channel) = [](int) {};             // `StopLoopSe`
    void (*stopAllMultiSe)() = [] {};                         // `StopAllMultiSe`
    void (*stopBackgroundVoices)() = [] {};                   // `StopBackgroundVoices`
    // Interpreter: the open choice's cancel target becomes 0; the variable
    // writer for the choice variables.
    void (*clearChoiceCancelTarget)() = [] {};
    void (*setVariable)(int number, std::int32_t value) = [](int, std::int32_t) {};
    // Extra scene modes.
    void (*closeGallery)() = [] {};                           // `CloseGallery`
    void (*closeChoiceMenu)() = [] {};                        // `CloseChoiceMenu`
    void (*closeClickMap)() = [] {};                          // `CloseClickMap`
    void (*closeBattleGame)() = [] {};                        // `CloseBattleGame`
    void (*closeStaffRoll)() = [] {};                         // `CloseStaffRoll`
    void (*closeSeltree)() = [] {};                           // `CloseSeltree`
    // Message window.
    void (*clearMessage)() = [] {};                           // `ClearMessage`
    // Backlog.
    void (*clearBacklog)() = [] {};                           // `ClearBacklog`
    // System definitions: the "TEXT_SPD" table; false when it has none.
    bool (*getTextSpeedTable)(std::array<std::int32_t, 5>& table) = [](std::array<std::int32_t, 5>&) { return false; };
    // Image cache and interface pictures.
    void (*emptyImageCache)() = [] {};                        // `LoadImageCached` with ""
    void (*loadSystemImages)() = [] {};                       // `LoadSystemImages`
    void (*loadFadeMask)(std::string_view name) = [](std::string_view) {};  // `LoadArchiveImage` as the fade mask
};

SceneResetEntries& GetSceneResetEntries();

}  // namespace tsuzuri
