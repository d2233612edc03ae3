/*
 * Keeps every engine sound in one static SoundChannels record. That record holds the music (a WADY
 * stream when BgmSource is 1, else an Ogg handle), a voice, two background voices, a one-shot
 * effect, a ring of system sounds, looping channels with software fades, and a pool of overlapping
 * effects. Each start call first checks the mute and volume words of the user configuration:
 * per-category words normally, or in slot mode ten slot volumes and a mute bitmask. A file that
 * will not load is reported as a script problem. UpdateSound is the per-frame driver: it follows
 * window focus, steps the music and loop fades, reapplies every volume, frees finished effects and
 * pumps the stream. PlayBgmNumber and UpdateSound do nothing while DirectSoundStreamReady is 0.
 */
#include "presentation/sound_channels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "kit/clock.h"
#include "kit/file_layer.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/sound.h"
#include "kit/window.h"
#include "presentation/voice_timeline.h"
#include "presentation/wady_music.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"

namespace tsuzuri {

// Gate for music and the per-frame update; InitSoundState sets it to 0 before calling
// InitDirectSoundStream.
int DirectSoundStreamReady = 0;

namespace {

namespace es = engine_state;

// UserConfiguration words.
enum : int {
    // Per-voice volumes occupy words 10 to 41; InitSoundState fills all 32 from the game
    // configuration when they sum to 0.
    kWordVoiceVolumes = 10,  // 32 words
    kWordVoiceRate = 43,
    kWordVoiceRateH = 44,
    kWordFilterMutes = 45,
    kWordAllSoundOff = 53,
    kWordSoundWhileInactive = 57,
    // Word 59 set means a voice found in voice folder 1 is discarded rather than played (see
    // LoadVoiceSound).
    kWordVoiceFolder1Off = 59,
    kWordCharacterVoiceOff = 70,  // 16 words; in slot mode one word of bits
    // In slot mode word 70 is a single bitmask, so words 71 to 80 are free to hold the ten slot
    // volumes; outside slot mode 70 to 85 are the per-character words.
    kWordSlotVolumes = 71,        // slot mode: 10 words
    // Bit n of this word mutes slot n; a category is muted through the slot SlotOf gives it.
    kWordSlotMutes = 81,
    // Words 90 to 94 are read and defaulted as a block by InitSoundState, in the same order as the
    // five cells from kCellDefaultVolumes.
    kWordMasterVolume = 90,
    kWordBgmVolume = 91,
    kWordVoiceVolume = 92,
    kWordSeVolume = 93,
    kWordLoopSeVolume = 94,
    kWordBgmMute = 95,
    kWordVoiceMute = 96,
    kWordSeMute = 97,
    kWordSystemSeMute = 98,
};

constexpr int kFadeTicks = 60;  // milliseconds per update of a looping fade
constexpr int kDefaultFadeMs = 2000;

int Word(int n) { return GetUserConfigurationWord(n); }
bool SlotMode() { return GetGameConfig().Cell(kCellSoundSlotMode) != 0; }
bool LoopSeUsesSeVolume() { return GetGameConfig().Cell(kCellLoopSeUsesSeVolume) != 0; }
// A layout slot outside 0 to 9 falls back to slot 0, so a bad entry can never index past the ten
// slot words.
int SlotOf(int category) {
    const int slot = GetSoundLayout().categorySlot[static_cast<std::size_t>(category)];
    return slot >= 0 && slot < 10 ? slot : 0;
}
// Shift binds tighter than &, so this is bit SlotOf(category) of the slot mute word.
bool SlotMuted(int category) { return (Word(kWordSlotMutes) >> SlotOf(category) & 1) != 0; }
bool MasterOrSlotMuted(int category) { return SlotMuted(kCategoryMaster) || SlotMuted(category); }

// The message is the prefix, the name, then a Shift-JIS suffix.
void ReportMissing(const char* prefix, std::string_view name) {
    ReportScriptProblem(prefix + std::string(name) + kit::Sj(" がない"));
}

// Sound effects are looked for in the first three of their folders.
constexpr int kSeFolderCount = 3;

// Upper-casing first makes the test case-insensitive; ".MP3" anywhere in the name counts.
bool NamesMp3(std::string_view name) { return kit::UpperSjis(name).find(".MP3") != std::string::npos; }

// A sound effect that did not load, told as the author must mend it: a file
// of that name that does not decode, a file of that name in another form
// than the "NAME.ogg" looked for, or no file at all.
void ReportSoundEffectNotLoaded(std::string_view name) {
    // MP3 names are looked up exactly as given; any other name is looked for with ".ogg" appended,
    // as LoadSoundFile does.
    const bool mp3 = NamesMp3(name);
    const std::string file = std::string(name) + (mp3 ? "" : ".ogg");
    // A file that exists under the looked-for name in any effect folder means it was found but
    // could not be decoded, so that report wins.
    for (int k = 0; k < kSeFolderCount; ++k) {
        if (kit::FileLayerExists(SeFolders[static_cast<std::size_t>(k)] + file)) {
            ReportScriptProblem("SE: " + file + kit::Sj(" を読めない (壊れているか、音のファイルでない)"));
            return;
        }
    }
    // Wildcard names skip the sibling search, because a "NAME.*" pattern built from them would
    // match unrelated files.
    const bool wildcard = kit::FindSjisChar(name, '*') != std::string::npos || kit::FindSjisChar(name, '?') != std::string::npos;
    if (!mp3 && !wildcard) {
        for (int k = 0; k < kSeFolderCount; ++k) {
            // The first non-folder "NAME.*" entry in any folder is reported as a file in the wrong
            // form, and the search stops there.
            const std::string pattern = SeFolders[static_cast<std::size_t>(k)] + std::string(name) + ".*";
            for (const kit::FileLayerEntry& entry : kit::FileLayerList(pattern)) {
                if (entry.isFolder) continue;
                ReportScriptProblem("SE: " + entry.name + kit::Sj(" は読まない (効果音は ") + file + kit::Sj(" として探す)"));
                return;
            }
        }
    }
    ReportMissing("SE: ", name);
}

// What music n is played from, named as its author packs it: the member of
// the WADY archive, or the Ogg file beside the game.
std::string MusicFileName(int n) {
    // For n = 7 this gives the archive member "M07" or the file "tn_ogmBGM07.OGG"; 32 bytes holds
    // either form for any int.
    char name[32];
    std::snprintf(name, sizeof name, BgmSource == 1 ? "M%02d" : "tn_ogmBGM%02d.OGG", n);
    return name;
}

bool MusicIsHeld(int n) {
    // Archive members are looked up under their upper-case name, matching the upper-case "M%02d"
    // form.
    if (BgmSource == 1) return FindArchiveEntryUpper(BgmArchiveIndex, MusicFileName(n)) >= 0;
    return kit::FileLayerExists(MusicFileName(n));
}

// A loop channel takes a new sound: what it played fades out, and the new
// file is loaded; -1 (reported) when it cannot be read.
int ReplaceLoopSeSound(LoopSeChannel& channel, std::string_view name) {
    // The old sound fades at the loop category volume whatever the channel's fade level was. The
    // handle is cleared before loading, so a failed load leaves the channel without a sound while
    // its level and delta stay as they were.
    if (channel.handle >= 0) {
        FadeOutAndDeleteSound(channel.handle, GetCategoryVolume(kCategoryLoopSe));
        channel.handle = -1;
    }
    const int sound = LoadSoundFile(name);
    if (sound < 0) ReportSoundEffectNotLoaded(name);
    return sound;
}

// A negative handle is ignored and the handle is reset to -1, so a second call is harmless.
void DeleteHandle(int& handle) {
    if (handle < 0) return;
    kit::DeleteSoundHandle(handle);
    handle = -1;
}

void StopAndDelete(int& handle) {
    if (handle < 0) return;
    kit::StopSoundHandle(handle);
    DeleteHandle(handle);
}

// Only a result of exactly 1 counts as playing; any other result, including an error, reads as
// stopped.
bool Playing(int handle) { return handle >= 0 && kit::IsSoundHandlePlaying(handle) == 1; }

// Fade steps of a looping fade of t milliseconds (0 means 2000).
int FadeSteps(int milliseconds) { return (milliseconds == 0 ? kDefaultFadeMs : milliseconds) / kFadeTicks; }

// Whether a category may start a sound now.
bool MayStartVoice() {
    // Outside slot mode each category checks its own mute word and the all-sound-off word, with a
    // zero volume also blocking effects and loops. In slot mode every category checks the master
    // and its own slot mute bit plus a nonzero volume. The BGM and cross-fade checks differ as
    // written below.
    if (!SlotMode()) return Word(kWordVoiceMute) == 0 && Word(kWordAllSoundOff) == 0;
    return !MasterOrSlotMuted(kCategoryVoice) && GetCategoryVolume(kCategoryVoice) != 0;
}
bool MayStartBackgroundVoice() {
    if (!SlotMode()) return Word(kWordVoiceMute) == 0 && Word(kWordAllSoundOff) == 0;
    return !MasterOrSlotMuted(kCategoryBackgroundVoice) && GetCategoryVolume(kCategoryBackgroundVoice) != 0;
}
bool MayStartBgm(bool ogg) {
    if (!SlotMode()) return Word(kWordBgmMute) == 0 && Word(kWordAllSoundOff) == 0;
    // The archive stream path passes false, so in slot mode a BGM volume of 0 blocks only Ogg
    // music.
    return !MasterOrSlotMuted(kCategoryBgm) && (!ogg || GetCategoryVolume(kCategoryBgm) != 0);
}
bool MayStartSe() {
    if (!SlotMode()) return Word(kWordSeMute) == 0 && Word(kWordAllSoundOff) == 0 && GetCategoryVolume(kCategorySe) != 0;
    return !MasterOrSlotMuted(kCategorySe) && GetCategoryVolume(kCategorySe) != 0;
}
bool MayStartSystemSe() {
    if (!SlotMode()) return Word(kWordSystemSeMute) == 0 && Word(kWordAllSoundOff) == 0;
    return !MasterOrSlotMuted(kCategorySystemSe) && GetCategoryVolume(kCategorySystemSe) != 0;
}
bool MayStartLoopSe() {
    if (!SlotMode()) return Word(kWordAllSoundOff) == 0 && GetCategoryVolume(kCategoryLoopSe) != 0;
    return !MasterOrSlotMuted(kCategoryLoopSe) && GetCategoryVolume(kCategoryLoopSe) != 0;
}
// Outside slot mode a cross-fade obeys the system effect mute word; in slot mode it obeys the loop
// slot mute but ignores the loop volume.
bool MayStartCrossfade() {
    if (!SlotMode()) return Word(kWordSystemSeMute) == 0 && Word(kWordAllSoundOff) == 0;
    return !MasterOrSlotMuted(kCategoryLoopSe);
}

// True when needle occurs in the name (anywhere, or only at its start).
bool NameMatches(std::string_view name, std::string_view needle, bool atStart) {
    // An empty prefix or filter name never matches, so unset entries mute nothing.
    if (needle.empty()) return false;
    // substr clamps to the name's length, so a name shorter than the needle simply fails the
    // prefix test.
    return atStart ? name.substr(0, needle.size()) == needle : name.find(needle) != std::string_view::npos;
}

// Music: the WADY stream's ring buffer or the Ogg sound.
bool HasMusicBuffer() { return HasBgmStreamBuffer() || GetSoundChannels().bgm >= 0; }

// The stream pauses through its own call. An Ogg sound is stopped only while bgmStreamState is 1
// (playing), and is marked 2 so that PlayMusicAgain knows to restart it.
void PauseMusic() {
    EngineRuntime& runtime = GetEngineRuntime();
    if (HasBgmStreamBuffer()) {
        PauseBgmStream();
    } else if (GetSoundChannels().bgm >= 0 && runtime.bgmStreamState == 1) {
        kit::StopSoundHandle(GetSoundChannels().bgm);
        runtime.bgmStreamState = 2;
    }
}

// An Ogg sound is played again only from state 2; state becomes 1 even when it was already
// playing.
void PlayMusicAgain() {
    SoundChannels& ch = GetSoundChannels();
    if (HasBgmStreamBuffer()) {
        ResumeBgmStream();
    } else if (ch.bgm >= 0) {
        if (GetEngineRuntime().bgmStreamState == 2)
            kit::PlaySoundHandle(ch.bgm, ch.bgmPlayedOnce ? kit::kSoundPlayOnce : kit::kSoundPlayLoop, 0);
        GetEngineRuntime().bgmStreamState = 1;
    }
}

// Looping channels stopped for a mute: the scene keeps its loop name.
void StopLoopSeKeepingName() {
    // StopLoopSe clears channel 0's saved name, so it is put back afterwards for
    // RestartSceneLoopSe to use once the mute lifts.
    const std::string name = GetSceneNames().loopSeChannel0;
    StopLoopSe(kAllLoopSeChannels);
    GetSceneNames().loopSeChannel0 = name;
}

// Only channel 0's loop is restored; PlayLoopSe moves it to channel 1 when the cross-fade side is
// 1.
void RestartSceneLoopSe() {
    const std::string name = GetSceneNames().loopSeChannel0;
    if (!name.empty()) PlayLoopSe(name, 0);
}

// The fade counter is cleared on both paths so that UpdateSound stops stepping a fade for music
// that is gone.
void StopMusic() {
    SoundChannels& ch = GetSoundChannels();
    if (BgmSource == 1) {
        CloseBgmStream();
    } else if (ch.bgm >= 0) {
        DeleteHandle(ch.bgm);
        GetEngineRuntime().bgmStreamState = 0;
        // Only a file the music itself copied out is removed.
        if (!ch.bgmExtractedFile.empty()) {
            kit::DeleteFileByPath(ch.bgmExtractedFile);
            ch.bgmExtractedFile.clear();
        }
    }
    ch.bgmFadeCounter = 0;
}

// kMusicPlaying is cleared first, or PlayBgmNumber would see the same number as already playing
// and return without starting it.
void StartMusicAgainWhenRequested() {
    const int requested = GetEngineStateWord(es::kMusicRequested);
    if (requested == 0 || HasMusicBuffer()) return;
    SetEngineStateWord(es::kMusicPlaying, 0);
    PlayBgmNumber(requested);
}

// One fade step per channel per call. The volume itself is set afterwards by ApplyVolumes from the
// new level. A fade-out that reaches 0 deletes the sound, and for channel 0 also forgets the saved
// scene name. A fade-in is clamped at kFullLoopLevel and then stops.
void LoopSeUpdateStep() {
    SoundChannels& ch = GetSoundChannels();
    for (int i = 0; i < kLoopSeChannelCount; ++i) {
        LoopSeChannel& c = ch.loopSe[static_cast<std::size_t>(i)];
        if (c.delta == 0) continue;
        c.level += c.delta;
        if (c.delta < 0 && c.level <= 0) {
            c.delta = 0;
            c.level = 0;
            DeleteHandle(c.handle);
            if (i == 0) GetSceneNames().loopSeChannel0.clear();
        } else if (c.delta > 0 && c.level >= kFullLoopLevel) {
            c.level = kFullLoopLevel;
            c.delta = 0;
        }
    }
}

// With 0 steps the level drops to 0 and delta is left as it was. Integer division can give a delta
// of 0 when the level is below the step count; the level is then zeroed at once, and the handle is
// kept.
void StartLoopFadeOut(LoopSeChannel& c, int steps) {
    if (steps == 0) {
        c.level = 0;
        return;
    }
    c.delta = -c.level / steps;
    if (c.delta == 0) c.level = 0;
}

}  // namespace

// Function-local statics, built on first use.
SoundChannels& GetSoundChannels() {
    static SoundChannels channels;
    return channels;
}

SoundLayout& GetSoundLayout() {
    static SoundLayout layout;
    return layout;
}

// A first run is recognised by all five category volumes summing to 0, and separately by all 32
// voice volumes summing to 0. Each block is then filled from its game configuration defaults.
// kMusicPlaying is reset so that the first PlayBgmNumber is never taken for a repeat.
void InitSoundState() {
    GetSoundChannels() = SoundChannels{};
    const GameConfig& config = GetGameConfig();
    int volumes = 0;
    for (int w = kWordMasterVolume; w <= kWordLoopSeVolume; ++w) volumes += Word(w);
    if (volumes == 0)
        for (int i = 0; i < 5; ++i) SetUserConfigurationWord(kWordMasterVolume + i, config.Cell(kCellDefaultVolumes + i));
    int voiceVolumes = 0;
    for (int i = 0; i < 32; ++i) voiceVolumes += Word(kWordVoiceVolumes + i);
    if (voiceVolumes == 0)
        for (int i = 0; i < 32; ++i) SetUserConfigurationWord(kWordVoiceVolumes + i, config.Cell(kCellDefaultVoiceVolumes + i));
    SetEngineStateWord(es::kMusicPlaying, 0);
    DirectSoundStreamReady = 0;
    InitDirectSoundStream();
}

// A value outside the category range is returned unchanged, as though it were already a volume.
// With LoopSeUsesSeVolume set, loop effects read the effect word 93 and system effects read the
// loop word 94; otherwise it is the other way round. The background voice falls to the default,
// word 94.
int GetCategoryVolume(int category) {
    if (category < kCategoryMaster || category > kCategoryBackgroundVoice) return category;
    if (SlotMode()) return Word(kWordSlotVolumes + SlotOf(category));
    switch (category) {
    case kCategoryMaster: return Word(kWordMasterVolume);
    case kCategoryBgm: return Word(kWordBgmVolume);
    case kCategoryVoice: return Word(kWordVoiceVolume);
    case kCategorySe: return Word(kWordSeVolume);
    case kCategoryLoopSe: return Word(LoopSeUsesSeVolume() ? kWordSeVolume : kWordLoopSeVolume);
    case kCategorySystemSe: return Word(LoopSeUsesSeVolume() ? kWordLoopSeVolume : kWordSeVolume);
    default: return Word(kWordLoopSeVolume);
    }
}

// Every category volume ends here. It gives 0 while the window is inactive or the system screen
// state is 7; otherwise it scales by master / 256, for example 200 x 128 / 256 = 100.
int ApplyMasterVolume(int volume) {
    if (GetSoundChannels().windowActive == 0 || GetModeWords().systemScreenState == 7) return 0;
    return volume * GetCategoryVolume(kCategoryMaster) / 256;
}

// Character prefixes are checked first. In slot mode bit i of word 70 enables prefix i, matched as
// filterMatch says. Otherwise word 70 + i enables it, always matched at the start. Then each set
// bit of word 45 enables one of the 32 filter names. Effect and loop names pass through this check
// too.
bool IsVoiceMuted(std::string_view name) {
    const GameConfig& config = GetGameConfig();
    const bool atStart = GetSoundLayout().filterMatch == 1;
    for (int i = 0; i < kCharacterVoicePrefixCount; ++i) {
        const std::string& prefix = config.characterVoicePrefixes[static_cast<std::size_t>(i)];
        if (SlotMode()) {
            if ((Word(kWordCharacterVoiceOff) >> i & 1) != 0 && NameMatches(name, prefix, atStart)) return true;
        } else if (Word(kWordCharacterVoiceOff + i) != 0 && NameMatches(name, prefix, true)) {
            return true;
        }
    }
    const std::uint32_t filterBits = static_cast<std::uint32_t>(Word(kWordFilterMutes));
    for (int i = 0; i < 32; ++i)
        if ((filterBits >> i & 1) != 0 && NameMatches(name, GetSoundLayout().voiceFilterNames[static_cast<std::size_t>(i)], atStart))
            return true;
    return false;
}

// Always 256, so every "x factor / 256" elsewhere leaves the volume as it is.
int GetVoiceVolumeFactor(std::string_view name) { return 256; }

// Names starting with 'H' use the H rate word when it is positive. A rate r slows loading to (255
// - r / 2) / 255, for example r = 100 gives 205 / 255, about 0.80, and r = 0 gives 1.0. Appended
// media found for the name is used before any folder.
int LoadVoiceSound(std::string_view name) {
    SoundChannels& ch = GetSoundChannels();
    ch.voiceSkipped = 0;
    const std::string appended = ExtractAppendMedia(name, 0);
    const int rateH = Word(kWordVoiceRateH);
    const int rate = !name.empty() && name[0] == 'H' && rateH > 0 ? rateH : Word(kWordVoiceRate);
    kit::SetLoadSoundTimeScale(rate == 0 ? 1.0 : (255 - rate / 2) / 255.0);
    if (!appended.empty()) return kit::CreateSoundFromFile(appended, 3);
    // Folders are tried from the last to the first, and only those whose archive is present; the
    // first file that loads wins.
    for (int k = kArchiveFolderCount - 1; k >= 0; --k) {
        if (!VoiceArchivePresent[static_cast<std::size_t>(k)]) continue;
        int sound = kit::CreateSoundFromFile(VoiceFolders[static_cast<std::size_t>(k)] + std::string(name) + ".ogg", 3);
        if (sound < 0) continue;
        // A voice found in folder 1 while word 59 is set is deleted and marked skipped. The search
        // stops there, so a copy in folder 0 is never tried.
        if (k == 1 && Word(kWordVoiceFolder1Off) != 0) {
            DeleteHandle(sound);
            ch.voiceSkipped = 1;
            return -1;
        }
        return sound;
    }
    return -1;
}

// Returns 1 when muted, empty or skipped, -1 when the voice is missing (reported), and 0 when it
// plays. The current voice is stopped only after the mute check, so a muted request leaves it
// playing, while an empty name stops it. The timeline is cleared in every case.
int PlayVoice(std::string_view name) {
    SoundChannels& ch = GetSoundChannels();
    ClearVoiceTimeline();
    if (!MayStartVoice() || IsVoiceMuted(name)) return 1;
    ch.voiceFactor = GetVoiceVolumeFactor(name);
    StopAndDelete(ch.voice);
    if (name.empty()) return 1;
    int sound = -1;
    // When kNamesChanged is set, the "X" variant is tried first; its failure is silent and falls
    // back to the plain name.
    if (GetEngineStateWord(es::kNamesChanged) != 0) sound = LoadVoiceSound(std::string(name) + "X");
    if (sound < 0) {
        sound = LoadVoiceSound(name);
        if (ch.voiceSkipped) return 1;
        if (sound < 0) {
            ReportMissing("CV: ", name);
            return -1;
        }
    }
    // Background voices go quiet under a voice. StopVoice and UpdateSound bring them back.
    if (ch.backgroundVoiceA >= 0) kit::SetSoundHandleVolume(ch.backgroundVoiceA, 0);
    if (ch.backgroundVoiceB >= 0) kit::SetSoundHandleVolume(ch.backgroundVoiceB, 0);
    ch.voice = sound;
    kit::SetSoundHandleVolume(sound, ApplyMasterVolume(GetCategoryVolume(kCategoryVoice) * ch.voiceFactor / 256));
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    return 0;
}

// The fade is given the unscaled voice volume; FadeOutAndDeleteSound applies the master volume.
void StopVoice() {
    SoundChannels& ch = GetSoundChannels();
    ClearVoiceTimeline();
    if (ch.voice < 0) return;
    FadeOutAndDeleteSound(ch.voice, GetCategoryVolume(kCategoryVoice) * ch.voiceFactor / 256);
    ch.voice = -1;
    const int back = ApplyMasterVolume(GetCategoryVolume(kCategoryBackgroundVoice) * ch.backgroundVoiceFactor / 256);
    if (ch.backgroundVoiceA >= 0) kit::SetSoundHandleVolume(ch.backgroundVoiceA, back);
    if (ch.backgroundVoiceB >= 0) kit::SetSoundHandleVolume(ch.backgroundVoiceB, back);
}

bool IsVoicePlaying() { return Playing(GetSoundChannels().voice); }
bool IsSePlaying() { return Playing(GetSoundChannels().oneShotSe); }

// False while the Ogg music fades, the stream fades, a voice plays, or any loop channel has a fade
// in progress.
bool SoundHoldsSteady() {
    const SoundChannels& ch = GetSoundChannels();
    if (ch.bgmFadeCounter != 0 || BgmStreamFading() || IsVoicePlaying()) return false;
    for (const LoopSeChannel& c : ch.loopSe)
        if (c.delta != 0) return false;
    return true;
}

// Both background voices are always stopped first, so an empty name or "OFF" just silences them.
// "A.B" splits at the first dot into two looping parts. A failure to load A skips B, but a muted A
// does not. backgroundVoiceFactor ends up as the factor of the last part started.
void PlayBackgroundVoice(std::string_view name) {
    SoundChannels& ch = GetSoundChannels();
    StopBackgroundVoices();
    if (name.empty() || name == "OFF") return;
    if (!MayStartBackgroundVoice()) return;
    auto start = [&](std::string_view part, int& slot, int playType) {
        ch.backgroundVoiceFactor = GetVoiceVolumeFactor(part);
        slot = LoadVoiceSound(part);
        if (slot < 0) {
            ReportMissing("CV: ", part);
            return false;
        }
        const int volume = ApplyMasterVolume(GetCategoryVolume(kCategoryBackgroundVoice) * ch.backgroundVoiceFactor / 256);
        // A part that starts while a voice exists starts silent, matching the ducking in
        // PlayVoice.
        kit::SetSoundHandleVolume(slot, ch.voice >= 0 ? 0 : volume);
        kit::PlaySoundHandle(slot, playType);
        return true;
    };
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
        const std::string_view a = name.substr(0, dot), b = name.substr(dot + 1);
        if (!IsVoiceMuted(a) && !start(a, ch.backgroundVoiceA, kit::kSoundPlayLoop)) return;
        if (!IsVoiceMuted(b)) start(b, ch.backgroundVoiceB, kit::kSoundPlayLoop);
        return;
    }
    if (IsVoiceMuted(name)) return;
    // The settings screen's sound test plays it once.
    start(name, ch.backgroundVoiceA, GetModeWords().systemScreenState == 4 ? kit::kSoundPlayOnce : kit::kSoundPlayLoop);
}

void StopBackgroundVoices() {
    SoundChannels& ch = GetSoundChannels();
    StopAndDelete(ch.backgroundVoiceA);
    StopAndDelete(ch.backgroundVoiceB);
}

// The request is recorded even before the stream is ready or when muted, so
// StartMusicAgainWhenRequested and ResumeBgmAndLoopSe can start it later. n = 0 stops the music,
// and a number equal to the one playing is ignored.
void PlayBgmNumber(int n) {
    SoundChannels& ch = GetSoundChannels();
    SetEngineStateWord(es::kMusicRequested, n);
    if (!DirectSoundStreamReady) return;
    if (n == 0) {
        StopMusic();
        SetEngineStateWord(es::kMusicPlaying, 0);
        return;
    }
    if (n == GetEngineStateWord(es::kMusicPlaying)) return;
    if (BgmSource == 1) {
        CloseBgmStream();
        // kMusicPlaying is set before the mute check, so a muted request already counts as
        // playing.
        SetEngineStateWord(es::kMusicPlaying, n);
        if (!MayStartBgm(false)) return;
        PlayBgmFromArchive(n);
        return;
    }
    StopMusic();
    // From here on a failed load also leaves kMusicPlaying at n, so asking for the same number
    // again does nothing.
    SetEngineStateWord(es::kMusicPlaying, n);
    if (!MayStartBgm(true)) return;
    kit::SetLoadSoundTimeScale(1.0);
    ch.bgm = kit::CreateSoundFromFile(MusicFileName(n), 3);
    if (ch.bgm < 0) return;
    // Loop start positions exist only for numbers 1 to kBgmLoopPositionCount, indexed from 0.
    if (n >= 1 && n <= kBgmLoopPositionCount)
        kit::SetSoundHandleLoopStart(ch.bgm, GetGameConfig().bgmLoopPositions[static_cast<std::size_t>(n - 1)]);
    kit::SetSoundHandleVolume(ch.bgm, ApplyMasterVolume(GetCategoryVolume(kCategoryBgm)));
    ch.bgmPlayedOnce = GetEngineStateWord(es::kBgmPlayOnce) != 0 ? 1 : 0;
    kit::PlaySoundHandle(ch.bgm, ch.bgmPlayedOnce ? kit::kSoundPlayOnce : kit::kSoundPlayLoop);
    GetEngineRuntime().bgmStreamState = 1;
    ch.bgmFadeCounter = 0;
}

void ReportMusicIfMissing(int n) {
    if (n > 0 && n != GetEngineStateWord(es::kMusicPlaying) && !MusicIsHeld(n)) ReportMissing("MUSIC: ", MusicFileName(n));
}

// kMusicPlaying is cleared at once, so the same number can be requested again during the fade. The
// Ogg fade counts down from 3000 by step on each UpdateSound; step 100 takes 30 updates. A step of
// 0 starts no Ogg fade.
void StartBgmFadeOut(int step) {
    SoundChannels& ch = GetSoundChannels();
    SetEngineStateWord(es::kMusicPlaying, 0);
    if (BgmSource == 1) {
        SetBgmStreamFade(step);
    } else if (ch.bgm >= 0 && step != 0) {
        ch.bgmFadeCounter = 3000;
        ch.bgmFadeStep = step;
    }
}

// The time scale is reset because loading a voice may have left it changed. Folders are tried from
// the last to the first, and the first that loads wins.
int LoadSoundFile(std::string_view name) {
    kit::SetLoadSoundTimeScale(1.0);
    const bool mp3 = NamesMp3(name);
    for (int k = kSeFolderCount - 1; k >= 0; --k) {
        std::string path = SeFolders[static_cast<std::size_t>(k)] + std::string(name);
        if (!mp3) path += ".ogg";
        const int sound = kit::CreateSoundFromFile(path, 3);
        if (sound >= 0) return sound;
    }
    return -1;
}

// A muted request returns before the old effect is touched. Otherwise the old effect is cut
// without a fade, and an empty name just leaves nothing playing.
void PlaySe(std::string_view name) {
    SoundChannels& ch = GetSoundChannels();
    if (!MayStartSe() || IsVoiceMuted(name)) return;
    DeleteHandle(ch.oneShotSe);
    if (name.empty()) return;
    const int sound = LoadSoundFile(name);
    if (sound < 0) {
        ReportSoundEffectNotLoaded(name);
        return;
    }
    ch.oneShotSe = sound;
    kit::SetSoundHandleVolume(sound, ApplyMasterVolume(GetCategoryVolume(kCategorySe)));
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
}

// The sound is silenced and given 1 ms before it is deleted.
void StopSeOneShot() {
    SoundChannels& ch = GetSoundChannels();
    if (ch.oneShotSe < 0) return;
    kit::SetSoundHandleVolume(ch.oneShotSe, 0);
    kit::SleepMs(1);
    DeleteHandle(ch.oneShotSe);
}

void FadeStopSeOneShot() {
    SoundChannels& ch = GetSoundChannels();
    if (ch.oneShotSe < 0) return;
    FadeOutAndDeleteSound(ch.oneShotSe, GetCategoryVolume(kCategorySe));
    ch.oneShotSe = -1;
}

// The ring slot at systemSeNext is stopped and reused, so the oldest system sound gives way. The
// index advances only after a successful load, so a failed load reuses the slot it has already
// emptied.
void PlaySystemSe(int n) {
    SoundChannels& ch = GetSoundChannels();
    if (!MayStartSystemSe()) return;
    int& slot = ch.systemSeRing[static_cast<std::size_t>(ch.systemSeNext)];
    StopAndDelete(slot);
    char name[16];
    // For n = 7 the file looked for is "SSE07" with ".ogg" appended by LoadSoundFile.
    std::snprintf(name, sizeof name, "SSE%02d", n);
    const int sound = LoadSoundFile(name);
    if (sound < 0) return;
    slot = sound;
    kit::SetSoundHandleVolume(sound, ApplyMasterVolume(GetCategoryVolume(kCategorySystemSe)));
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    ch.systemSeNext = (ch.systemSeNext + 1) % kSystemSeRingSize;
}

void PlayLoopSe(std::string_view requested, int channel) {
    // A copy: callers pass the stored name itself, which the assignment
    // below frees.
    const std::string name(requested);
    SoundChannels& ch = GetSoundChannels();
    if (channel < 0 || channel >= kLoopSeChannelCount) return;
    const bool soundTest = GetModeWords().systemScreenState == 4;
    // Channel 0's name is saved before the mute check, except in the sound test, so a loop asked
    // for while muted can be restarted later.
    if (!soundTest && channel == 0) GetSceneNames().loopSeChannel0 = name;
    if (IsVoiceMuted(name) || !MayStartLoopSe()) return;
    // After an odd number of cross-fades channel 0's loop lives in channel 1.
    if (channel == 0 && ch.crossfadeSide == 1) channel = 1;
    if (name.empty()) {
        StopLoopSe(channel);
        return;
    }
    LoopSeChannel& c = ch.loopSe[static_cast<std::size_t>(channel)];
    const int sound = ReplaceLoopSeSound(c, name);
    if (sound < 0) return;
    c.handle = sound;
    // A plain start is at full level with no fade; the sound test plays the loop once instead of
    // looping it.
    c.level = kFullLoopLevel;
    c.delta = 0;
    kit::SetSoundHandleVolume(sound, ApplyMasterVolume(GetCategoryVolume(kCategoryLoopSe) * GetVoiceVolumeFactor(name) / 256));
    kit::PlaySoundHandle(sound, soundTest ? kit::kSoundPlayOnce : kit::kSoundPlayLoop);
}

void FadeInLoopSe(std::string_view name, int channel, int milliseconds) {
    SoundChannels& ch = GetSoundChannels();
    if (channel < 0 || channel >= kLoopSeChannelCount) return;
    if (IsVoiceMuted(name) || !MayStartLoopSe()) return;
    LoopSeChannel& c = ch.loopSe[static_cast<std::size_t>(channel)];
    const int sound = ReplaceLoopSeSound(c, name);
    if (sound < 0) return;
    const int steps = FadeSteps(milliseconds);
    c.handle = sound;
    c.level = 0;
    // With 0 steps the first update step reaches full level. The name is saved only after a
    // successful load, and channel 0 is not redirected by the cross-fade side here.
    c.delta = steps == 0 ? kFullLoopLevel : kFullLoopLevel / steps;
    kit::SetSoundHandleVolume(sound, 0);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    if (channel == 0) GetSceneNames().loopSeChannel0 = std::string(name);
}

void FadeOutLoopSe(int channel, int milliseconds) {
    SoundChannels& ch = GetSoundChannels();
    if (channel < 0 || channel >= kLoopSeChannelCount) return;
    const int steps = FadeSteps(milliseconds);
    // Channel 0 means every loop channel; any other channel means only that one.
    const int first = channel == 0 ? 0 : channel;
    const int last = channel == 0 ? kLoopSeChannelCount - 1 : channel;
    for (int i = first; i <= last; ++i) {
        LoopSeChannel& c = ch.loopSe[static_cast<std::size_t>(i)];
        // Channels without a sound are reset so that no fade runs on them.
        if (c.handle < 0) {
            c.level = 0;
            c.delta = 0;
            continue;
        }
        if (steps == 0) {
            c.level = 0;
        } else {
            // With 0 steps, or a delta that rounds to 0, the level is set to 0 at once and the
            // sound keeps playing silently until it is replaced or stopped.
            c.delta = -c.level / steps;
        }
        if (c.delta == 0) c.level = 0;
    }
}

// The old side starts fading out, the side flips between 0 and 1, and the new side's sound is
// replaced. If the load fails, the old side still fades and the flip stays.
void CrossfadeLoopSe(std::string_view name, int milliseconds) {
    SoundChannels& ch = GetSoundChannels();
    if (!MayStartCrossfade() || IsVoiceMuted(name)) return;
    const int steps = FadeSteps(milliseconds);
    LoopSeChannel& oldSide = ch.loopSe[static_cast<std::size_t>(ch.crossfadeSide)];
    if (oldSide.handle >= 0) StartLoopFadeOut(oldSide, steps);
    ch.crossfadeSide = 1 - ch.crossfadeSide;
    LoopSeChannel& newSide = ch.loopSe[static_cast<std::size_t>(ch.crossfadeSide)];
    DeleteHandle(newSide.handle);
    const int sound = LoadSoundFile(name);
    if (sound < 0) {
        ReportSoundEffectNotLoaded(name);
        return;
    }
    newSide.handle = sound;
    newSide.level = 0;
    // Both sides use the same step count, so they meet their ends together. For 33 steps the new
    // side rises by kFullLoopLevel / 33 and the old side, forced to full level, falls by the same
    // amount. With 0 steps each side jumps in one update.
    if (steps == 0) {
        newSide.delta = kFullLoopLevel;
        oldSide.delta = -kFullLoopLevel;
    } else {
        newSide.delta = kFullLoopLevel / steps;
        oldSide.level = kFullLoopLevel;
        oldSide.delta = -kFullLoopLevel / steps;
    }
    kit::SetSoundHandleVolume(sound, 0);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
}

// Each stopped channel is fade-deleted and reset to a default LoopSeChannel; kAllLoopSeChannels
// stops all of them.
void StopLoopSe(int channel) {
    SoundChannels& ch = GetSoundChannels();
    auto stop = [&](LoopSeChannel& c) {
        if (c.handle >= 0) FadeOutAndDeleteSound(c.handle, GetCategoryVolume(kCategoryLoopSe));
        c = LoopSeChannel{};
    };
    if (channel == kAllLoopSeChannels) {
        for (LoopSeChannel& c : ch.loopSe) stop(c);
    } else if (channel >= 0 && channel < kLoopSeChannelCount) {
        stop(ch.loopSe[static_cast<std::size_t>(channel)]);
    }
    // The saved name is channel 0's: stopping another channel leaves it, or
    // a save made now would forget a loop that is still playing. After a
    // cross-fade channel 0 plays in channel 1, so stopping 1 ends that loop.
    const bool channelZerosSound = channel == 0 || (channel == 1 && ch.crossfadeSide == 1);
    if (channel == kAllLoopSeChannels || channelZerosSound) GetSceneNames().loopSeChannel0.clear();
}

// Voice folders are tried first, with the voice rate applied; the effect folders come next. The
// kind found decides which mute checks and volume apply. The mute check comes after loading, so a
// silenced sound is loaded and then deleted.
void PlayMultiSe(std::string_view name) {
    SoundChannels& ch = GetSoundChannels();
    if (name == "OFF") {
        StopAllMultiSe();
        return;
    }
    bool voice = true;
    int sound = LoadVoiceSound(name);
    if (sound < 0) {
        voice = false;
        sound = LoadSoundFile(name);
    }
    if (sound < 0) {
        ReportSoundEffectNotLoaded(name);
        return;
    }
    const bool silenced = voice ? (IsVoiceMuted(name) || !MayStartVoice()) : !MayStartSe();
    if (silenced) {
        kit::DeleteSoundHandle(sound);
        return;
    }
    // A free slot holds -1, so the handles in the pool must be kept at -1 when empty.
    auto free = std::find(ch.multiSe.begin(), ch.multiSe.end(), -1);
    if (free == ch.multiSe.end()) {
        // A ninth sound takes channel 0's place.
        free = ch.multiSe.begin();
        DeleteHandle(*free);
    }
    *free = sound;
    const int volume = voice ? GetVoiceVolumeFactor(name) * GetCategoryVolume(kCategoryVoice) / 256 : GetCategoryVolume(kCategorySe);
    kit::SetSoundHandleVolume(sound, ApplyMasterVolume(volume));
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
}

void StopAllMultiSe() {
    for (int& handle : GetSoundChannels().multiSe) StopAndDelete(handle);
}

// Finished sounds are deleted so that their slots hold -1 and can be reused.
void ReapMultiSe() {
    for (int& handle : GetSoundChannels().multiSe)
        if (handle >= 0 && !Playing(handle)) DeleteHandle(handle);
}

// Runs on every UpdateSound. Ogg music is skipped while its fade runs, because UpdateSound sets
// that volume itself. Background voice A is set only while no voice exists and without its factor;
// voice B is not touched here.
void ApplyVolumes() {
    SoundChannels& ch = GetSoundChannels();
    if (BgmSource == 1) ApplyBgmStreamVolume();
    else if (ch.bgm >= 0 && ch.bgmFadeCounter == 0) kit::SetSoundHandleVolume(ch.bgm, ApplyMasterVolume(GetCategoryVolume(kCategoryBgm)));
    if (ch.voice >= 0)
        kit::SetSoundHandleVolume(ch.voice, ApplyMasterVolume(GetCategoryVolume(kCategoryVoice) * ch.voiceFactor / 256));
    if (ch.oneShotSe >= 0) kit::SetSoundHandleVolume(ch.oneShotSe, ApplyMasterVolume(GetCategoryVolume(kCategorySe)));
    if (ch.backgroundVoiceA >= 0 && ch.voice < 0)
        kit::SetSoundHandleVolume(ch.backgroundVoiceA, ApplyMasterVolume(GetCategoryVolume(kCategoryBackgroundVoice)));
    // Looping sounds duck under a voice, in tenths (0 to 10).
    const int ducking = std::clamp(GetEngineStateWord(es::kLoopSeVoiceDucking), 0, 10);
    for (LoopSeChannel& c : ch.loopSe) {
        if (c.handle < 0) continue;
        int v = GetCategoryVolume(kCategoryLoopSe);
        // Ducking word 3 gives v x 7 / 10 while a voice plays.
        if (ducking != 0 && IsVoicePlaying()) v = (10 - ducking) * v / 10;
        // The product is taken in 64 bits before dividing by kFullLoopLevel so that the
        // multiplication cannot overflow.
        kit::SetSoundHandleVolume(c.handle, static_cast<int>(static_cast<std::int64_t>(ApplyMasterVolume(v)) * c.level / kFullLoopLevel));
    }
}

// Outside slot mode: with all sound off, the music pauses and the loops stop but keep their name.
// A BGM mute with no music held returns before the loops are looked at. Unmuted music that is held
// plays again, and with none held the requested number is started and the function returns.
void ApplySoundMuteSettings() {
    if (!SlotMode()) {
        if (Word(kWordAllSoundOff) != 0) {
            PauseMusic();
            StopLoopSeKeepingName();
            return;
        }
        if (Word(kWordBgmMute) != 0) {
            if (!HasMusicBuffer()) return;
            PauseMusic();
        } else if (HasMusicBuffer()) {
            PlayMusicAgain();
        } else {
            StartMusicAgainWhenRequested();
            return;
        }
        // The loop mute word follows the same swap as GetCategoryVolume, the effect mute when
        // loops use the effect volume and otherwise the system effect mute.
        const int loopMuteWord = LoopSeUsesSeVolume() ? kWordSeMute : kWordSystemSeMute;
        if (Word(loopMuteWord) != 0) StopLoopSeKeepingName();
        else RestartSceneLoopSe();
        return;
    }
    // In slot mode a master mute pauses the music, stops the loops keeping their name, and stops
    // the background voices.
    if (SlotMuted(kCategoryMaster)) {
        PauseMusic();
        StopLoopSeKeepingName();
        PlayBackgroundVoice("");
        return;
    }
    if (SlotMuted(kCategoryBgm)) {
        if (!HasMusicBuffer()) return;
        PauseMusic();
    } else if (!HasMusicBuffer()) {
        StartMusicAgainWhenRequested();
        return;
    } else {
        PlayMusicAgain();
    }
    if (SlotMuted(kCategoryLoopSe)) StopLoopSeKeepingName();
    else RestartSceneLoopSe();
    // Background voices are restarted from the scene's saved name when their slot is not muted.
    if (SlotMuted(kCategoryBackgroundVoice)) PlayBackgroundVoice("");
    else if (!GetSceneNames().bgVoice.empty()) PlayBackgroundVoice(GetSceneNames().bgVoice);
    if (SlotMuted(kCategoryVoice)) StopVoice();
    if (SlotMuted(kCategorySe)) FadeStopSeOneShot();
}

void PauseBgmAndLoopSe() {
    if (!HasMusicBuffer()) return;
    PauseMusic();
    StopLoopSe(kAllLoopSeChannels);
}

// State 0 (stopped) starts the requested number again, where 0 stops the music. State 2 (paused)
// resumes it. State 1 leaves the music alone. Channel 0's loop is restarted from its saved name in
// every case.
void ResumeBgmAndLoopSe() {
    const int state = GetEngineRuntime().bgmStreamState;
    if (state == 0) {
        PlayBgmNumber(GetEngineStateWord(es::kMusicRequested));
    } else if (state == 2) {
        if (!HasMusicBuffer()) return;
        PlayMusicAgain();
    }
    RestartSceneLoopSe();
}

void UpdateSound() {
    SoundChannels& ch = GetSoundChannels();
    if (!DirectSoundStreamReady) return;
    // With word 57 set, sound carries on at full volume when the window loses focus.
    if (Word(kWordSoundWhileInactive) != 0) {
        ch.windowActive = 1;
    } else {
        const int active = kit::IsMainWindowActive() ? 1 : 0;
        if (active != ch.windowActive) {
            ch.windowActive = active;
            // Losing focus drops every volume to 0, since ApplyMasterVolume returns 0 while
            // windowActive is 0.
            if (!active) {
                ApplyVolumes();
            } else {
                // The master volume comes back over 1 ms per step of it;
                // the mixer makes the rise, so the frame goes on at once.
                ApplyVolumes();
                kit::RiseMixFromSilence(GetCategoryVolume(kCategoryMaster));
            }
        }
    }
    // The music's fade does not hold back the rest of the update.
    if (ch.bgmFadeCounter != 0) {
        // For example a counter of 3000 with step 500 reaches 0 on the sixth update and then stops
        // the music through PlayBgmNumber(0).
        ch.bgmFadeCounter -= ch.bgmFadeStep;
        if (ch.bgmFadeCounter <= 0) {
            ch.bgmFadeCounter = 0;
            PlayBgmNumber(0);
        } else {
            kit::SetSoundHandleVolume(ch.bgm, ApplyMasterVolume(GetCategoryVolume(kCategoryBgm) * ch.bgmFadeCounter / 3000));
        }
    }
    // While a voice handle exists, background voice A stays silent while the voice plays and
    // regains its volume once the voice ends, before the handle is removed.
    if (ch.backgroundVoiceA >= 0 && ch.voice >= 0) {
        if (IsVoicePlaying()) kit::SetSoundHandleVolume(ch.backgroundVoiceA, 0);
        else
            kit::SetSoundHandleVolume(ch.backgroundVoiceA,
                                      ApplyMasterVolume(GetCategoryVolume(kCategoryBackgroundVoice) * ch.backgroundVoiceFactor / 256));
    }
    // Loop levels step before ApplyVolumes so that the volumes set this frame use the new levels.
    LoopSeUpdateStep();
    ApplyVolumes();
    ReapMultiSe();
    PumpBgmStream();
}

// The volume is given before the master volume; the master is applied here, so a sound faded while
// the window is inactive starts the fade from 0.
void FadeOutAndDeleteSound(int sound, int volume) {
    // About 1 ms of sound a step; the mixer runs the fade, so the click
    // that stopped the sound is answered at once.
    constexpr int kFadeOutMs = 33;
    kit::FadeOutAndDeleteSoundHandle(sound, ApplyMasterVolume(volume), kFadeOutMs);
}

namespace {

// UNTIL kind: the script waits for the voice and the sounds (0), the voice
// (1), the sounds (2) or the background's movement (3); a skip waits for
// nothing. The command always ends the frame's run.
CommandExit HandleUntil(CommandStep& step) {
    // The operand is read before the skip check, so it is consumed even while skipping.
    std::uint8_t kind = ReadByteOperand(step);
    if (GetSkipState().skipMode != 0) return CommandExit::kCommon;
    ModeWords& modes = GetModeWords();
    bool moving = GetEngineStateWord(es::kBgViewMoving) != 0;
    switch (kind) {
    case 0:
        if (IsVoicePlaying() || IsSePlaying()) modes.scriptWaitState = kWaitVoiceAndSe;
        // For kind 0 a moving background overrides a voice or effect wait; kinds above 3 wait for
        // nothing.
        if (moving) modes.scriptWaitState = kWaitBgMovement;
        break;
    case 1:
        if (IsVoicePlaying()) modes.scriptWaitState = kWaitVoice;
        break;
    case 2:
        if (IsSePlaying()) modes.scriptWaitState = kWaitSe;
        break;
    case 3:
        if (moving) modes.scriptWaitState = kWaitBgMovement;
        break;
    default:
        break;
    }
    return CommandExit::kYield;
}

}  // namespace

// Command 39 runs HandleUntil.
void RegisterSoundChannels() {
    static constexpr std::array kCommands = {
        CommandRow{39, HandleUntil},
    };
    RegisterCommandRows(kCommands);
}

}  // namespace tsuzuri
