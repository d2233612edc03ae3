// Sound channels, categories and volumes, as the driver and the
// interpreter call them. The sound capability registers its rows at
// start-up; until then they do nothing and answer "not playing".
#pragma once

#include <string_view>

namespace tsuzuri {

struct SoundEntries {
    // True when the own music stream player started (start-up goes on
    // without it otherwise).
    bool (*initSoundState)() = [] { return true; };                          // `InitSoundState`
    void (*updateSound)() = [] {};                                           // `UpdateSound`
    void (*applyVolumes)() = [] {};                                          // `ApplyVolumes`
    bool (*isVoicePlaying)() = [] { return false; };                         // `IsVoicePlaying`
    bool (*isSePlaying)() = [] { return false; };                            // `IsSePlaying`
    void (*stopVoice)() = [] {};                                             // `StopVoice`
    void (*stopSeOneShot)() = [] {};                                         // `StopSeOneShot`
    void (*fadeStopSeOneShot)() = [] {};                                     // `FadeStopSeOneShot`
    void (*playBgmNumber)(int number) = [](int) {};                          // `PlayBgmNumber`
    void (*stopLoopSe)(int channel) = [](int) {};                            // `StopLoopSe`
    void (*stopAllMultiSe)() = [] {};                                        // `StopAllMultiSe`
    // An empty name stops the background voice.
    void (*playBackgroundVoice)(std::string_view name) = [](std::string_view) {};  // `PlayBackgroundVoice`
    void (*stopBackgroundVoices)() = [] {};                                  // `StopBackgroundVoices`
};

SoundEntries& GetSoundEntries();

}  // namespace tsuzuri
