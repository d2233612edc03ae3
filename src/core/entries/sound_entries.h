// The sound operations the interpreter's commands call from below the
// sound channels. The sound capability registers them at start-up; until
// then they do nothing and answer "not playing".
#pragma once

namespace tsuzuri {

struct SoundEntries {
    bool (*isVoicePlaying)() = [] { return false; };                         // `IsVoicePlaying`
    bool (*isSePlaying)() = [] { return false; };                            // `IsSePlaying`
    void (*fadeStopSeOneShot)() = [] {};                                     // `FadeStopSeOneShot`
    void (*playBgmNumber)(int number) = [](int) {};                          // `PlayBgmNumber`
    void (*stopLoopSe)(int channel) = [](int) {};                            // `StopLoopSe`
};

SoundEntries& GetSoundEntries();

}  // namespace tsuzuri
