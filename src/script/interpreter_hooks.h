// Entry functions of the presentation and screen capabilities that the
// interpreter's commands call. Those layers sit above the script layer, so
// each registers its functions here at start-up; until a capability is built
// its rows keep their defaults, which do nothing (and answer "no", "not
// found" or an empty text).
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

struct InterpreterHooks {
    // Image cache and graphics restore.
    void (*recreateGraphics)(int full) = [](int) {};                        // `RecreateGraphics`
    // Background layer and overlay.
    void (*setOverlay)(std::string_view name, int time) = [](std::string_view, int) {};  // `SetOverlay`
    // Text choices and click maps.
    void (*openChoiceMenu)() = [] {};                                       // `OpenChoiceMenu`
    void (*loadClickMap)(std::string_view name) = [](std::string_view) {};  // `LoadClickMap`
    // Interface parts and text-window modes.
    bool (*isTextWindowFading)() = [] { return false; };                    // the window's fade has frames left
    void (*setTextWindowMode)(int mode) = [](int) {};                       // `SetTextWindowMode`
    // Sound.
    void (*stopVoice)() = [] {};                                            // `StopVoice`
    bool (*isVoicePlaying)() = [] { return false; };                        // `IsVoicePlaying`
    bool (*isSePlaying)() = [] { return false; };                           // `IsSePlaying`
    void (*stopLoopSe)(int channel) = [](int) {};                           // `StopLoopSe`
    void (*fadeStopSeOneShot)() = [] {};                                    // `FadeStopSeOneShot`
    void (*playBgmNumber)(int number) = [](int) {};                         // `PlayBgmNumber`
    // System definitions, menu, panels.
    std::string (*getConfirmText)(std::string_view key) = [](std::string_view) { return std::string(); };
    void (*updateWindowMenuEnable)(int mode) = [](int) {};                  // `UpdateWindowMenuEnable`
    void (*closeSystemMenu)() = [] {};                                      // `CloseSystemMenu`
    void (*openConfirmPanel)(std::string_view text, int kind) = [](std::string_view, int) {};  // `OpenConfirmPanel`
    void (*setNameEntryIndex)(int index) = [](int) {};                      // `NameEntryIndex`
    // Battle mini-game.
    void (*openBattleGame)(std::string_view name) = [](std::string_view) {};  // `OpenBattleGame`
    // Save files and the save and load screen.
    void (*writeSaveFile)(int number) = [](int) {};                         // `WriteSaveFile`
    void (*loadSaveFile)(int number) = [](int) {};                          // `LoadSaveFile`
    void (*writeSystemData)() = [] {};                                      // `WriteSystemData`
    void (*openSaveLoadScreen)(int mode, int page) = [](int, int) {};       // `OpenSaveLoadScreen`
    void (*checkAnySaveExists)() = [] {};                                   // `CheckAnySaveExists`
    // Settings screen.
    void (*openConfigScreen)(int page) = [](int) {};                        // `OpenConfigScreen`
    // Gallery, picture registry, scenario tree, staff roll.
    void (*openGallery)(int page) = [](int) {};                             // `OpenGallery`
    void (*returnToGallery)() = [] {};                                      // `ReturnToGallery`
    void (*openAllGalleryEntries)() = [] {};                                // `OpenAllGalleryEntries`
    void (*markPictureSeen)(std::string_view name) = [](std::string_view) {};  // `MarkPictureSeen`
    // Position of a picture in the gallery's picture registry; -1 when absent.
    int (*findGalleryPicture)(std::string_view name) = [](std::string_view) { return -1; };
    void (*openSeltree)(std::string_view argument) = [](std::string_view) {};  // `OpenSeltree`
    void (*openStaffRoll)(int centreX, int interval, int lineHeight) = [](int, int, int) {};  // `OpenStaffRoll`
    void (*endStaffRoll)() = [] {};                                         // `EndStaffRoll`
    void (*pauseStaffRoll)() = [] {};                                       // `PauseStaffRoll`
    // Opens a web address or file with the desktop; nullptr means
    // kit::OpenWithDesktop (tests that must not start programs replace it).
    int (*openWithDesktop)(std::string_view text) = nullptr;
};

// The one table; higher layers set their rows at start-up.
InterpreterHooks& GetInterpreterHooks();

}  // namespace tsuzuri
