// The engine's sound channels: one voice, one one-shot sound effect, eight
// looping sound effects, two background voices, four system sounds used in
// turn, eight overlapping one-shot sounds and the music; the volume of each
// category with the master volume and the window's activity; mutes, fades,
// and the per-frame update. Sounds are kit sound handles (-1 none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

inline constexpr int kLoopSeChannelCount = 8;
inline constexpr int kMultiSeChannelCount = 8;
inline constexpr int kSystemSeRingSize = 4;
inline constexpr int kAllLoopSeChannels = 255;
inline constexpr std::int32_t kFullLoopLevel = 65536;  // 16.16 fixed point

enum SoundCategory : int {
    kCategoryMaster = 0,
    kCategoryBgm = 1,
    kCategoryVoice = 2,
    kCategorySe = 3,
    kCategoryLoopSe = 4,
    kCategorySystemSe = 5,
    kCategoryBackgroundVoice = 6,
};

struct LoopSeChannel {
    int handle = -1;
    std::int32_t level = 0;  // 65536 = full volume
    std::int32_t delta = 0;  // added at every update; 0 = steady
};

struct SoundChannels {
    int voice = -1;
    int oneShotSe = -1;
    std::array<LoopSeChannel, kLoopSeChannelCount> loopSe{};
    int bgm = -1;  // Ogg music
    int backgroundVoiceA = -1;
    int backgroundVoiceB = -1;
    int voiceFactor = 256;
    int backgroundVoiceFactor = 256;
    int windowActive = 0;
    int bgmFadeCounter = 0;
    int bgmFadeStep = 0;
    int bgmPlayedOnce = 0;  // Ogg music started once rather than looping
    int streamEnded = 0;
    std::array<int, kSystemSeRingSize> systemSeRing{-1, -1, -1, -1};
    int systemSeNext = 0;
    int crossfadeSide = 0;
    std::array<int, kMultiSeChannelCount> multiSe{-1, -1, -1, -1, -1, -1, -1, -1};
    int voiceSkipped = 0;
    // A music file copied out of an archive to be played; the only file
    // that stopping the music deletes (none in this configuration).
    std::string bgmExtractedFile;
};

SoundChannels& GetSoundChannels();

// The sound parts of the system definitions: the slot of each category in
// slot-volume mode, how character names match voice names, and the names of
// the voice page's entries. Filled by the system definitions' reader.
struct SoundLayout {
    std::array<int, 7> categorySlot{};
    int filterMatch = 0;  // 0 anywhere in the name, 1 only at its start
    std::array<std::string, 32> voiceFilterNames;
};
SoundLayout& GetSoundLayout();

// 1 when the platform's sound device could be made at start-up; while 0
// the per-frame update does nothing and music is only recorded.
extern int DirectSoundStreamReady;

void InitSoundState();
int GetCategoryVolume(int category);
int ApplyMasterVolume(int volume);
bool IsVoiceMuted(std::string_view name);
int GetVoiceVolumeFactor(std::string_view name);
int LoadVoiceSound(std::string_view name);
// 0 played, 1 not played without an error, -1 missing.
int PlayVoice(std::string_view name);
void StopVoice();
bool IsVoicePlaying();
bool IsSePlaying();
// No voice plays and no volume is on its way anywhere: a frame's sound
// update changes nothing a player hears (the music's stream is fed every
// eighth frame from a ring of whole seconds).
bool SoundHoldsSteady();
void PlayBackgroundVoice(std::string_view name);
void StopBackgroundVoices();
void PlayBgmNumber(int n);
// A script's MUSIC n that the game lacks is reported, also when it would
// not start now (muted, no sound device); the music the screens play
// themselves stays silent without a word.
void ReportMusicIfMissing(int n);
void StartBgmFadeOut(int step);
int LoadSoundFile(std::string_view name);
void PlaySe(std::string_view name);
void StopSeOneShot();
void FadeStopSeOneShot();
void PlaySystemSe(int n);
void PlayLoopSe(std::string_view name, int channel);
void FadeInLoopSe(std::string_view name, int channel, int milliseconds);
void FadeOutLoopSe(int channel, int milliseconds);
void CrossfadeLoopSe(std::string_view name, int milliseconds);
void StopLoopSe(int channel);
void PlayMultiSe(std::string_view name);
void StopAllMultiSe();
void ReapMultiSe();
void ApplyVolumes();
void ApplySoundMuteSettings();
void PauseBgmAndLoopSe();
void ResumeBgmAndLoopSe();
void UpdateSound();
void FadeOutAndDeleteSound(int sound, int volume);
// The sound commands the interpreter cannot run itself (UNTIL) join its
// dispatch table.
void RegisterSoundChannels();

}  // namespace tsuzuri
