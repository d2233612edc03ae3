// The sound channels: which sounds may start, the category volumes, the
// voice mutes, looping fades and the cross-fade, the multi channels, the
// voice rate, music by number and the mute settings. Sounds are small WAV
// files in the voice and sound-effect folders (their names end in .ogg, as
// the engine asks for them; the kit tells the format by content).
#include "presentation/sound_channels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "kit/clock.h"
#include "kit/sound.h"
#include "support/headless_kit.h"
#include "support/le_bytes.h"
#include "support/scenario.h"
#include "support/temp_folder.h"
#include "voiced_game.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;

using testing_support::PutU16;
using testing_support::PutU32;

// A 48 kHz mono WAV of constant samples.
std::string Wav(int frames, int value = 8000) {
    std::string data;
    // Each sample is written as 16 little-endian bits, and masking keeps a negative value as its
    // two's-complement low half.
    for (int i = 0; i < frames; ++i) PutU16(data, static_cast<unsigned>(value) & 0xFFFF);
    std::string out = "RIFF";
    // The RIFF size is 36 + data size: 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the data
    // chunk's header.
    PutU32(out, static_cast<unsigned>(36 + data.size()));
    out += "WAVEfmt ";
    PutU32(out, 16);
    // PCM format 1, one channel, 48000 Hz, 96000 bytes a second (48000 x 2), 2-byte blocks and 16
    // bits a sample.
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, 48000);
    PutU32(out, 96000);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, static_cast<unsigned>(data.size()));
    return out + data;
}

class SoundChannelsTest : public testing_support::HeadlessKitTest<> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        temp_.enter();
        // The cv and se folders match VoiceFolders[0] "cv\\" and SeFolders[0] "se\\" as ResetState
        // sets them.
        std::filesystem::create_directories(temp_.file("cv"));
        std::filesystem::create_directories(temp_.file("se"));
        SetScriptMessagesQuiet(true);
        ResetState();
    }
    // Every sound gone and every word back to a first start at full volume.
    void ResetState() {
        kit::DeleteAllSoundHandles();
        GetScriptVariables() = ScriptVariables{};
        GetEngineRuntime() = EngineRuntime{};
        GetModeWords() = ModeWords{};
        GetSceneNames() = SceneNames{};
        GetGameConfig() = GameConfig{};
        GetSoundLayout() = SoundLayout{};
        // The five default volume cells are set to 255, for the start at full volume.
        for (int i = 0; i < 5; ++i) GetGameConfig().cells[kCellDefaultVolumes + i] = 255;
        VoiceFolders.fill("");
        SeFolders.fill("");
        VoiceArchivePresent.fill(0);
        VoiceFolders[0] = "cv\\";
        VoiceArchivePresent[0] = 1;
        SeFolders[0] = "se\\";
        BgmSource = 0;
        InitSoundState();
        // ASSERT here stops only ResetState; the test calling it then goes on.
        ASSERT_EQ(DirectSoundStreamReady, 1);
        GetSoundChannels().windowActive = 1;
        SetUserConfigurationWord(57, 1);  // sound while inactive: no ramp
    }
    void TearDown() override {
        CloseBgmStreamForTest();
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
    // Music number 0 stops the music and closes its stream before the headless kit is torn down.
    static void CloseBgmStreamForTest() { PlayBgmNumber(0); }
    // The file ends in .ogg but holds WAV data, which the kit recognises by content.
    void Voice(const std::string& name, int frames = 4800) { temp_.write("cv/" + name + ".ogg", Wav(frames)); }
    void Se(const std::string& name, int frames = 4800) { temp_.write("se/" + name + ".ogg", Wav(frames)); }
    static void Word(int n, int v) { SetUserConfigurationWord(n, v); }

    testing_support::TempFolder temp_;
};

TEST_F(SoundChannelsTest, CategoryVolumes) {
    for (int w = 90; w <= 94; ++w) Word(w, w);  // master 90 ... looping 94
    // Words 71 to 80, used in slot mode, get 200 to 209, so each slot's volume is set apart from
    // the rest.
    for (int s = 0; s < 10; ++s) Word(71 + s, 200 + s);
    // Category 6 maps to slot 9, so in slot mode it reads 209 rather than 206.
    GetSoundLayout().categorySlot = {0, 1, 2, 3, 4, 5, 9};
    struct Case {
        int mode;  // 0 normal, 1 looping follows the sound effects, 2 slot mode
        std::vector<int> expected;  // categories 0-6
    } cases[] = {
        {0, {90, 91, 92, 93, 94, 93, 94}},
        {1, {90, 91, 92, 93, 93, 94, 94}},
        {2, {200, 201, 202, 203, 204, 205, 209}},
    };
    for (const Case& c : cases) {
        GetGameConfig().cells[kCellLoopSeUsesSeVolume] = c.mode == 1;
        GetGameConfig().cells[kCellSoundSlotMode] = c.mode == 2;
        for (int cat = 0; cat <= 6; ++cat) EXPECT_EQ(GetCategoryVolume(cat), c.expected[static_cast<std::size_t>(cat)]) << c.mode << " " << cat;
        // A category outside 0 to 6 comes back as its own number in every mode.
        EXPECT_EQ(GetCategoryVolume(12), 12);
    }
}

TEST_F(SoundChannelsTest, MasterVolumeScalesAndSilencesWhenInactiveOrPanicked) {
    Word(90, 128);
    // A volume of 200 at master 128 comes out as 100, about half.
    EXPECT_EQ(ApplyMasterVolume(200), 100);
    // Screen state 7 silences everything, as does an inactive window with word 57 at 1.
    GetModeWords().systemScreenState = 7;
    EXPECT_EQ(ApplyMasterVolume(200), 0);
    GetModeWords().systemScreenState = 0;
    GetSoundChannels().windowActive = 0;
    EXPECT_EQ(ApplyMasterVolume(200), 0);
}

// The window's return brings the master volume back without holding the
// frame: the clock does not move, the setting keeps its value, and the mix
// rises from silence instead.
TEST_F(SoundChannelsTest, TheWindowsReturnDoesNotHoldTheFrame) {
    Word(57, 0);  // sound only while active
    Word(90, 255);
    GetSoundChannels().windowActive = 0;
    // Stereo PCM is interleaved, so 2 x 4800 samples, all 10000, make 4800 frames.
    std::vector<std::int16_t> pcm(2 * 4800, 10000);
    const int sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    const std::uint32_t before = kit::GetNowMs();
    UpdateSound();
    EXPECT_EQ(kit::GetNowMs(), before);
    EXPECT_EQ(GetSoundChannels().windowActive, 1);
    EXPECT_EQ(GetUserConfigurationWord(90), 255);
    // The output is interleaved stereo, so index 2 x 6000 is the left sample of frame 6000.
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(24000);
    EXPECT_EQ(out[0], 0);
    EXPECT_LT(out[2 * 6000], 10000 / 4);  // 125 ms in: still rising
    EXPECT_EQ(out[2 * 23999], 10000);     // whole once 255 ms have passed
    kit::DeleteSoundHandle(sound);
}

// Every stop that fades a sound out leaves it to the mixer: the clock does
// not move, the handle is gone at once and the sound is silent 33 ms later.
TEST_F(SoundChannelsTest, AStopsFadeDoesNotHoldTheFrame) {
    // Each sound is 48000 frames long, one second, so it is still playing when the stop comes.
    Voice("V01", 48000);
    Se("S01", 48000);
    Se("L1", 48000);
    Se("L2", 48000);
    struct Case {
        const char* what;
        // Captureless lambdas convert to these function pointers, so each case names how to start,
        // find and stop its sound.
        void (*start)();
        int (*handle)();
        void (*stop)();
    } cases[] = {
        {"voice", [] { PlayVoice("V01"); }, [] { return GetSoundChannels().voice; }, StopVoice},
        {"sound effect", [] { PlaySe("S01"); }, [] { return GetSoundChannels().oneShotSe; }, FadeStopSeOneShot},
        {"looping sound", [] { PlayLoopSe("L1", 2); }, [] { return GetSoundChannels().loopSe[2].handle; }, [] { StopLoopSe(2); }},
        {"every looping sound", [] { PlayLoopSe("L1", 4); }, [] { return GetSoundChannels().loopSe[4].handle; },
         [] { StopLoopSe(kAllLoopSeChannels); }},
        {"looping sound replaced", [] { PlayLoopSe("L1", 1); }, [] { return GetSoundChannels().loopSe[1].handle; },
         [] { PlayLoopSe("L2", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        const int sound = c.handle();
        ASSERT_GE(sound, 0);
        ASSERT_EQ(kit::IsSoundHandlePlaying(sound), 1);
        const std::uint32_t before = kit::GetNowMs();
        c.stop();
        EXPECT_EQ(kit::GetNowMs(), before);
        // -1 means the handle has already been deleted, even though the mixer is still fading the
        // sound.
        EXPECT_EQ(kit::IsSoundHandlePlaying(sound), -1);
        kit::StopSoundHandle(c.handle());  // a replacing sound is not part of the fade
        // 1584 frames are 33 ms at 48 kHz; the 480 frames after them are checked for silence.
        // Index 1584 x 2 is where the interleaved silence begins.
        const std::vector<std::int16_t> out = kit::HeadlessMixAudio(1584 + 480);
        // The first sample is not zero, so the sound fades out rather than being cut off.
        EXPECT_NE(out[0], 0);
        for (std::size_t i = 1584 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
    }
}

TEST_F(SoundChannelsTest, MayStartByTable) {
    Voice("V01");
    Se("S01");
    Se("SSE01");
    enum Op { kVoice, kSe, kSystemSe, kLoopSe, kBackgroundVoice };
    struct Case {
        const char* what;
        Op op;
        bool slotMode;
        std::vector<std::pair<int, int>> words;
        bool starts;
    } cases[] = {
        {"voice", kVoice, false, {}, true},
        {"voice muted", kVoice, false, {{96, 1}}, false},
        {"voice, all off", kVoice, false, {{53, 1}}, false},
        {"voice at volume 0 still starts", kVoice, false, {{92, 0}}, true},
        {"se", kSe, false, {}, true},
        {"se muted", kSe, false, {{97, 1}}, false},
        {"se at volume 0", kSe, false, {{93, 0}}, false},
        {"system sound muted by the fourth kind", kSystemSe, false, {{98, 1}}, false},
        {"system sound", kSystemSe, false, {}, true},
        {"looping at volume 0", kLoopSe, false, {{94, 0}}, false},
        {"looping is not held by the se mute", kLoopSe, false, {{97, 1}}, true},
        {"background voice muted with the voice", kBackgroundVoice, false, {{96, 1}}, false},
        {"slot: voice slot muted", kVoice, true, {{81, 1 << 2}}, false},
        {"slot: master muted", kSe, true, {{81, 1 << 0}}, false},
        {"slot: voice at volume 0", kVoice, true, {{73, 0}}, false},
        {"slot: se", kSe, true, {}, true},
        {"slot: background voice slot muted", kBackgroundVoice, true, {{81, 1 << 6}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetState();
        GetGameConfig().cells[kCellSoundSlotMode] = c.slotMode;
        // An identity map, so each category reads the slot of the same number.
        GetSoundLayout().categorySlot = {0, 1, 2, 3, 4, 5, 6};
        // Every slot volume is set to full, so only a case's own words can hold a sound back.
        for (int s = 0; s < 10; ++s) Word(71 + s, 255);
        for (auto [w, v] : c.words) Word(w, v);
        SoundChannels& ch = GetSoundChannels();
        int handle = -1;
        switch (c.op) {
        case kVoice: PlayVoice("V01"); handle = ch.voice; break;
        case kSe: PlaySe("S01"); handle = ch.oneShotSe; break;
        case kSystemSe: PlaySystemSe(1); handle = ch.systemSeRing[0]; break;
        case kLoopSe: PlayLoopSe("S01", 2); handle = ch.loopSe[2].handle; break;
        case kBackgroundVoice: PlayBackgroundVoice("V01"); handle = ch.backgroundVoiceA; break;
        }
        // A sound counts as started only if it has a handle and that handle is playing.
        EXPECT_EQ(handle >= 0 && kit::IsSoundHandlePlaying(handle) == 1, c.starts);
    }
}

TEST_F(SoundChannelsTest, VoiceMutesByTable) {
    // Character 0's prefix "AK" is muted by word 70. Character 1's empty prefix goes with word 71,
    // and filter 3, "MOB", goes with bit 3 of word 45.
    GetGameConfig().characterVoicePrefixes[0] = "AK";
    GetGameConfig().characterVoicePrefixes[1] = "";
    GetSoundLayout().voiceFilterNames[3] = "MOB";
    struct Case {
        bool slotMode;
        int filterMatch;
        std::vector<std::pair<int, int>> words;
        const char* name;
        bool muted;
    } cases[] = {
        {false, 0, {{70, 1}}, "AK001", true},
        {false, 0, {{70, 1}}, "XAK001", false},  // normal mode: only at the start
        {false, 0, {}, "AK001", false},
        {false, 0, {{71, 1}}, "X001", false},    // an empty prefix never matches
        {true, 0, {{70, 1}}, "XAK001", true},    // slot mode: anywhere
        {true, 1, {{70, 1}}, "XAK001", false},
        {true, 1, {{70, 1}}, "AK001", true},
        {false, 0, {{45, 1 << 3}}, "SEMOB2", true},
        {false, 1, {{45, 1 << 3}}, "SEMOB2", false},
        {false, 0, {{45, 1 << 2}}, "SEMOB2", false},
    };
    for (const Case& c : cases) {
        // The words are cleared for each case, so mutes set by earlier cases do not carry over.
        GetScriptVariables().userConfiguration.fill(0);
        GetGameConfig().cells[kCellSoundSlotMode] = c.slotMode;
        // With filterMatch 0 a filter name matches anywhere in the voice name, and with 1 only at
        // the start, as the SEMOB2 and XAK001 cases show.
        GetSoundLayout().filterMatch = c.filterMatch;
        for (auto [w, v] : c.words) Word(w, v);
        EXPECT_EQ(IsVoiceMuted(c.name), c.muted) << c.name << " slot " << c.slotMode;
    }
}

TEST_F(SoundChannelsTest, TheVoiceRateStretchesVoicesAndHNamesUseTheirOwnWordWhenSet) {
    Voice("A01", 4800);
    Voice("H01", 4800);
    struct Case {
        const char* name;
        int rate;
        int rateH;
        // Word 43 is halved before use. Rate 100 gives 4800 x 205 / 255 = 3858.8, which the kit
        // reports as 3859. Rate 200 gives 4800 x 155 / 255 = 2917.6, reported as 2918.
        std::int64_t frames;
    } cases[] = {
        {"A01", 0, 0, 4800},
        {"A01", 100, 200, 3859},  // (255 - 50) / 255 of the length
        {"H01", 100, 200, 2918},  // (255 - 100) / 255
        {"H01", 100, 0, 3859},    // word 44 at 0: word 43
        {"H01", 0, 0, 4800},
    };
    for (const Case& c : cases) {
        Word(43, c.rate);
        Word(44, c.rateH);
        // LoadVoiceSound hands back a handle the test owns, so the test deletes it itself.
        const int sound = LoadVoiceSound(c.name);
        ASSERT_GE(sound, 0);
        EXPECT_EQ(kit::GetSoundHandleFrames(sound), c.frames) << c.name << " " << c.rate << " " << c.rateH;
        kit::DeleteSoundHandle(sound);
    }
}

TEST_F(SoundChannelsTest, LoopFadesByTable) {
    Se("L1");
    struct Case {
        const char* what;
        int ms;
        std::int32_t delta;
        int updatesToFull;
        bool fadeOutDeletes;  // a jump to level 0 leaves the sound playing silently
    } cases[] = {
        {"0 means two seconds", 0, 65536 / 33, 34, true},
        {"600 ms", 600, 6553, 11, true},
        {"under 60 ms jumps", 59, 65536, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FadeInLoopSe("L1", 3, c.ms);
        LoopSeChannel& ch = GetSoundChannels().loopSe[3];
        EXPECT_EQ(ch.level, 0);
        // The expected steps fit 65536 / (ms / 60) in integers. 600 ms gives 10 steps of 6553, 0
        // ms is taken as 2000 ms and gives 33 steps of 1985, and 59 ms gives 0 steps, so the whole
        // 65536 comes at once.
        EXPECT_EQ(ch.delta, c.delta);
        int updates = 0;
        while (ch.delta != 0 && updates < 100) {
            UpdateSound();
            ++updates;
        }
        // 33 x 1985 = 65505 falls short of full, so a 34th update is needed. Likewise 10 x 6553 =
        // 65530, so 600 ms takes 11.
        EXPECT_EQ(updates, c.updatesToFull);
        EXPECT_EQ(ch.level, kFullLoopLevel);
        // Fading out over the same time deletes the sound at level 0.
        FadeOutLoopSe(3, c.ms);
        // Runs until the channel's handle is gone, or gives up after 100 updates in the jump case,
        // where the handle stays.
        for (int i = 0; i < 100 && ch.handle >= 0; ++i) UpdateSound();
        EXPECT_EQ(ch.handle >= 0, !c.fadeOutDeletes);
        EXPECT_EQ(ch.level, 0);
        EXPECT_EQ(ch.delta, 0);
    }
}

TEST_F(SoundChannelsTest, FadeOutOfChannelZeroFadesAllAndAnEmptyChannelIsZeroed) {
    Se("L1");
    PlayLoopSe("L1", 0);
    PlayLoopSe("L1", 5);
    GetSoundChannels().loopSe[6].level = 1234;
    // Channel 0 fades every playing channel. Channel 6 has no sound, only a stale level, which is
    // set straight to 0.
    FadeOutLoopSe(0, 600);
    EXPECT_EQ(GetSoundChannels().loopSe[0].delta, -6553);
    EXPECT_EQ(GetSoundChannels().loopSe[5].delta, -6553);
    EXPECT_EQ(GetSoundChannels().loopSe[6].level, 0);
    EXPECT_EQ(GetSceneNames().loopSeChannel0, "L1");
    // 10 x 6553 leaves 6 still to go, so the 11th update brings both channels to 0.
    for (int i = 0; i < 11; ++i) UpdateSound();
    EXPECT_EQ(GetSoundChannels().loopSe[0].handle, -1);
    EXPECT_EQ(GetSoundChannels().loopSe[5].handle, -1);
    EXPECT_EQ(GetSceneNames().loopSeChannel0, "");  // channel 0's end clears the scene's name
}

TEST_F(SoundChannelsTest, CrossfadeSwapsSidesAndPlayLoopSeFollowsTheSide) {
    Se("A");
    Se("B");
    Se("C");
    PlayLoopSe("A", 0);
    // The cross-fade flips the side to 1, fades channel 0 down from full and fades channel 1 up in
    // steps of 65536 / 10 over 600 ms.
    CrossfadeLoopSe("B", 600);
    SoundChannels& ch = GetSoundChannels();
    EXPECT_EQ(ch.crossfadeSide, 1);
    EXPECT_EQ(ch.loopSe[0].level, kFullLoopLevel);
    EXPECT_EQ(ch.loopSe[0].delta, -65536 / 10);
    EXPECT_EQ(ch.loopSe[1].level, 0);
    EXPECT_EQ(ch.loopSe[1].delta, 65536 / 10);
    for (int i = 0; i < 11; ++i) UpdateSound();
    EXPECT_EQ(ch.loopSe[0].handle, -1);
    EXPECT_EQ(ch.loopSe[1].level, kFullLoopLevel);
    const int before = ch.loopSe[1].handle;
    PlayLoopSe("C", 0);  // side 1: channel 1's sound is replaced
    EXPECT_EQ(ch.loopSe[0].handle, -1);
    EXPECT_NE(ch.loopSe[1].handle, before);
    EXPECT_GE(ch.loopSe[1].handle, 0);
}

TEST_F(SoundChannelsTest, TheNinthMultiSoundReplacesChannelZero) {
    Se("M", 48000);
    SoundChannels& ch = GetSoundChannels();
    // These one-second sounds fill all eight multi channels, and all are still playing when the
    // ninth arrives.
    for (int i = 0; i < 8; ++i) PlayMultiSe("M");
    const std::array<int, 8> first = ch.multiSe;
    for (int h : first) EXPECT_GE(h, 0);
    PlayMultiSe("M");
    EXPECT_NE(ch.multiSe[0], first[0]);
    EXPECT_EQ(kit::IsSoundHandlePlaying(first[0]), -1);  // deleted
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(ch.multiSe[static_cast<std::size_t>(i)], first[static_cast<std::size_t>(i)]);
        EXPECT_EQ(kit::IsSoundHandlePlaying(ch.multiSe[static_cast<std::size_t>(i)]), 1);
    }
    // "OFF" clears every multi channel.
    PlayMultiSe("OFF");
    for (int h : ch.multiSe) EXPECT_EQ(h, -1);
}

TEST_F(SoundChannelsTest, FinishedMultiSoundsAreReapedAndMissingSoundsReported) {
    Se("M", 480);
    PlayMultiSe("M");
    // Mixing 480 frames (10 ms) plays the short sound to its end, so the next UpdateSound reaps
    // its channel.
    kit::HeadlessMixAudio(480);
    UpdateSound();
    EXPECT_EQ(GetSoundChannels().multiSe[0], -1);
    // Cleared first, so exactly the three reports for missing sounds are counted.
    ClearRecentScriptMessages();
    PlayMultiSe("NONE");
    PlaySe("NONE2");
    EXPECT_EQ(PlayVoice("NONE3"), -1);
    const auto& messages = GetRecentScriptMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].text.find("SE: NONE"), std::string::npos);
    EXPECT_NE(messages[2].text.find("CV: NONE3"), std::string::npos);
}

TEST_F(SoundChannelsTest, OggMusicByNumber) {
    temp_.write("tn_ogmBGM03.OGG", Wav(48000));
    GetGameConfig().bgmLoopPositions[2] = 500;
    PlayBgmNumber(3);
    SoundChannels& ch = GetSoundChannels();
    ASSERT_GE(ch.bgm, 0);
    // The music word holds the playing number. A stream state of 1 means playing; the later tests
    // use 2 for paused and 0 for closed.
    EXPECT_EQ(GetEngineStateWord(es::kMusicPlaying), 3);
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 1);
    const int handle = ch.bgm;
    PlayBgmNumber(3);  // the same number goes on
    EXPECT_EQ(ch.bgm, handle);
    // A fade-out clears the music word at once, so asking for the same number again counts as a
    // new start.
    StartBgmFadeOut(1000);
    EXPECT_EQ(GetEngineStateWord(es::kMusicPlaying), 0);
    PlayBgmNumber(3);  // after a fade-out the same number starts anew
    EXPECT_NE(ch.bgm, handle);
    PlayBgmNumber(0);
    EXPECT_EQ(ch.bgm, -1);
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 0);
}

TEST_F(SoundChannelsTest, StoppingMusicLeavesTheExtractedMovieAlone) {
    temp_.write("tn_ogmBGM01.OGG", Wav(4800));
    temp_.write("movie.tmp", "a movie");
    // The extracted file lies in the temporary folder, so its existence afterwards shows that
    // closing the music did not delete it.
    LastExtractedFile = "movie.tmp";
    PlayBgmNumber(1);
    PlayBgmNumber(0);
    EXPECT_TRUE(std::filesystem::exists(temp_.file("movie.tmp")));
    LastExtractedFile.clear();
}

TEST_F(SoundChannelsTest, TheRestOfTheUpdateRunsDuringAMusicFade) {
    temp_.write("tn_ogmBGM01.OGG", Wav(48000));
    Se("L1");
    Se("M", 480);
    PlayBgmNumber(1);
    StartBgmFadeOut(300);
    FadeInLoopSe("L1", 2, 600);
    PlayMultiSe("M");
    kit::HeadlessMixAudio(480);
    UpdateSound();
    // The counter goes from 2700 after the first update to 0 after nine more, a drop of 300 each
    // time for the 300 ms fade.
    EXPECT_EQ(GetSoundChannels().bgmFadeCounter, 2700);
    // 6553 is one 600 ms step, so the loop fade went on while the music was fading.
    EXPECT_EQ(GetSoundChannels().loopSe[2].level, 6553);  // the loop fade went on
    EXPECT_EQ(GetSoundChannels().multiSe[0], -1);         // the finished sound was reaped
    for (int i = 0; i < 9; ++i) UpdateSound();
    EXPECT_EQ(GetSoundChannels().bgm, -1);
    EXPECT_EQ(GetSoundChannels().bgmFadeCounter, 0);
}

TEST_F(SoundChannelsTest, DuckingIsClampedToTenTenths) {
    Voice("V1", 48000);
    Se("L1", 48000);
    PlayLoopSe("L1", 0);
    PlayVoice("V1");
    // The voice plays at volume 0, so a mixed sample holds only the looping sound. loopLevel
    // zeroes it again after each ApplyVolumes.
    kit::SetSoundHandleVolume(GetSoundChannels().voice, 0);
    auto loopLevel = [] {
        ApplyVolumes();
        kit::SetSoundHandleVolume(GetSoundChannels().voice, 0);
        return kit::HeadlessMixAudio(1)[0];
    };
    const int full = loopLevel();
    EXPECT_GT(full, 7000);
    struct Case {
        int word;
        double share;  // of the volume, before the kit's squared curve
    } cases[] = {{0, 1.0}, {5, 0.5}, {10, 0.0}, {15, 0.0}, {-3, 1.0}};
    for (const Case& c : cases) {
        SetEngineStateWord(es::kLoopSeVoiceDucking, c.word);
        // Full volume must come back exactly; other shares may be off by up to 100 from full x
        // share squared.
        if (c.share == 1.0) EXPECT_EQ(loopLevel(), full) << c.word;  // a negative word does not raise it
        else EXPECT_NEAR(loopLevel(), full * c.share * c.share, 100) << c.word;
    }
}

TEST_F(SoundChannelsTest, ClearingTheMusicMuteStartsTheRequestedMusicInBothModes) {
    temp_.write("tn_ogmBGM02.OGG", Wav(48000));
    for (bool slotMode : {false, true}) {
        SCOPED_TRACE(slotMode);
        // Stops the music from the previous pass, so this pass starts from silence.
        PlayBgmNumber(0);
        GetGameConfig().cells[kCellSoundSlotMode] = slotMode;
        GetSoundLayout().categorySlot = {0, 1, 2, 3, 4, 5, 6};
        for (int s = 0; s < 10; ++s) Word(71 + s, 255);
        // Muted when the music was asked for: only the number is kept.
        Word(95, 1);
        Word(81, 1 << 1);
        PlayBgmNumber(2);
        EXPECT_EQ(GetSoundChannels().bgm, -1);
        Word(95, 0);
        Word(81, 0);
        // Clearing the mutes and applying them starts the music number kept from the muted
        // request.
        ApplySoundMuteSettings();
        EXPECT_GE(GetSoundChannels().bgm, 0);
        EXPECT_EQ(GetEngineStateWord(es::kMusicPlaying), 2);
    }
}

TEST_F(SoundChannelsTest, OggMusicPausesAndResumesWhereItWas) {
    temp_.write("tn_ogmBGM04.OGG", Wav(48000));
    Se("L1");
    PlayBgmNumber(4);
    PlayLoopSe("L1", 0);
    const int bgm = GetSoundChannels().bgm;
    // A pause keeps the music handle but stops it, and deletes looping channel 0's sound.
    PauseBgmAndLoopSe();
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 2);
    EXPECT_EQ(kit::IsSoundHandlePlaying(bgm), 0);
    EXPECT_EQ(GetSoundChannels().loopSe[0].handle, -1);
    // The resume restarts looping channel 0 from the scene's name, which the test sets here.
    GetSceneNames().loopSeChannel0 = "L1";
    ResumeBgmAndLoopSe();
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 1);
    EXPECT_EQ(GetSoundChannels().bgm, bgm);
    EXPECT_EQ(kit::IsSoundHandlePlaying(bgm), 1);
    EXPECT_GE(GetSoundChannels().loopSe[0].handle, 0);
    // The music mute pauses it the same way.
    Word(95, 1);
    ApplySoundMuteSettings();
    EXPECT_EQ(kit::IsSoundHandlePlaying(bgm), 0);
    Word(95, 0);
    ApplySoundMuteSettings();
    EXPECT_EQ(kit::IsSoundHandlePlaying(bgm), 1);
}

TEST_F(SoundChannelsTest, FirstStartTakesTheDefaultVolumesAndAnyStoredWordKeepsThem) {
    GetGameConfig().cells[kCellDefaultVolumes + 1] = 77;
    GetGameConfig().cells[kCellDefaultVoiceVolumes + 4] = 66;
    GetScriptVariables().userConfiguration.fill(0);
    // With every word 0, this counts as a first start and copies the default cells: default volume
    // cell 1 goes to word 91 and default voice volume cell 4 to word 14.
    InitSoundState();
    EXPECT_EQ(GetUserConfigurationWord(91), 77);
    EXPECT_EQ(GetUserConfigurationWord(14), 66);
    Word(91, 0);
    Word(92, 0);
    Word(93, 5);
    // Word 93 is now non-zero, so this is not a first start and the zeros in words 91 and 92 stay.
    InitSoundState();
    EXPECT_EQ(GetUserConfigurationWord(91), 0);
    EXPECT_EQ(GetUserConfigurationWord(93), 5);
}

TEST_F(SoundChannelsTest, BackgroundVoicesWithADot) {
    Voice("BA");
    Voice("BB");
    GetGameConfig().characterVoicePrefixes[0] = "BA";
    struct Case {
        const char* name;
        bool muteA;
        bool a;
        bool b;
    } cases[] = {{"BA.BB", false, true, true}, {"BA.BB", true, false, true}, {"XX.BB", false, false, false}, {"OFF", false, false, false}};
    for (const Case& c : cases) {
        Word(70, c.muteA ? 1 : 0);
        PlayBackgroundVoice(c.name);
        EXPECT_EQ(GetSoundChannels().backgroundVoiceA >= 0, c.a) << c.name << c.muteA;
        EXPECT_EQ(GetSoundChannels().backgroundVoiceB >= 0, c.b) << c.name << c.muteA;
    }
}

// UNTIL waits for what plays: the voice and the sounds (none named), the
// voice (CV), the sounds (SE) or the background's movement (BGZ, and none
// named, which takes the movement first). It ends the frame's run either
// way, except in a skip, where it waits for nothing.
TEST(UntilCommand, WaitsForWhatPlays) {
    struct Case {
        const char* line;
        bool voice;
        bool se;
        bool moving;
        bool skipping;
        int waitState;
        bool yields;
    };
    // kWaitNone with yields true means the frame's run ends even when nothing is playing.
    const Case cases[] = {
        {"@UNTIL", false, false, false, false, kWaitNone, true},
        {"@UNTIL", true, false, false, false, kWaitVoiceAndSe, true},
        {"@UNTIL", false, true, true, false, kWaitBgMovement, true},
        {"@UNTIL CV", true, true, false, false, kWaitVoice, true},
        {"@UNTIL CV", false, true, false, false, kWaitNone, true},
        {"@UNTIL SE", false, true, false, false, kWaitSe, true},
        {"@UNTIL BGZ", true, false, true, false, kWaitBgMovement, true},
        {"@UNTIL CV", true, true, true, true, kWaitNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(c.voice ? " voice" : "") + (c.se ? " se" : "") +
                     (c.moving ? " moving" : "") + (c.skipping ? " skipping" : ""));
        std::vector<std::string> lines;
        if (c.voice) lines.push_back("@CV V01");
        if (c.se) lines.push_back("@SE S01");
        // Setting the background-movement word directly stands for a moving background.
        if (c.moving) lines.push_back("!S" + std::to_string(es::kBgViewMoving) + "=1");
        // V2 marks that UNTIL has been reached and V1 that the line after it has run. VSYNC then
        // ends the frame if UNTIL did not.
        lines.insert(lines.end(), {"!V2=1", c.line, "!V1=1", "@VSYNC", "@STOP"});
        scenario_testing::Scenario s;
        ASSERT_TRUE(s.Build(voiced_game::VoicedGame(lines)));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        // Skip is set after the start, so the voice and sound lines run under it.
        if (c.skipping) GetSkipState().skipMode = 1;
        for (int i = 0; i < 10 && s.V(2) == 0; ++i) s.RunFrames(1);
        ASSERT_EQ(s.V(2), 1);
        // Under skip the sounds need not be playing, so their state is checked only outside skip.
        if (!c.skipping) {
            ASSERT_EQ(IsVoicePlaying(), c.voice);
            ASSERT_EQ(IsSePlaying(), c.se);
        }
        EXPECT_EQ(GetModeWords().scriptWaitState, c.waitState);
        // V1 still at 0 shows that UNTIL ended the frame's run before !V1=1.
        EXPECT_EQ(s.V(1), c.yields ? 0 : 1);
    }
}

}  // namespace
