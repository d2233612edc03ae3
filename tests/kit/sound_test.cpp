// The kit's sound: the mixer on raw PCM (loops, once-sounds, volume, fades), the
// decoders on short files made by the Debian encoders, loop tags, sounds
// inside archives, streamed long files and the PCM ring buffer.
#include "kit/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "kit/archive_file_layer.h"
#include "kit/clock.h"
#include "kit/headless.h"
#include "kit/sound_decode.h"
#include "support/headless_kit.h"
#include "support/largest_allocation.h"
#include "support/le_bytes.h"
#include "support/temp_folder.h"
#include "writers/folder_archive_writer.h"

namespace {

using testing_support::TempFolder;

using testing_support::PutU16;
using testing_support::PutU32;

// A 16-bit PCM WAV file of interleaved samples.
std::string WavFile(int rate, int channels, const std::vector<int>& samples) {
    std::string data;
    for (int v : samples) PutU16(data, static_cast<unsigned>(v) & 0xFFFF);
    std::string out = "RIFF";
    PutU32(out, static_cast<unsigned>(36 + data.size()));
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(channels));
    PutU32(out, static_cast<unsigned>(rate));
    PutU32(out, static_cast<unsigned>(rate * channels * 2));
    PutU16(out, static_cast<unsigned>(channels * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, static_cast<unsigned>(data.size()));
    return out + data;
}

// A 440 Hz tone.
std::string ToneWav(int rate, int channels, int frames) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
        const int v = static_cast<int>(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < channels; ++c) samples.push_back(v);
    }
    return WavFile(rate, channels, samples);
}

// Runs a Debian encoder over a WAV file of the folder.
void Encode(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(rc, 0) << "encoder failed (scripts/setup.sh installs it): " << command;
}

class Sound : public testing_support::HeadlessKitTest<> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        temp_.enter();
    }
    void TearDown() override {
        HeadlessKitTest::TearDown();
    }
    // A handle of raw 48 kHz stereo PCM whose left samples count 0, 1, 2, ...
    int Ramp(int frames) {
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            pcm[static_cast<std::size_t>(i) * 2] = static_cast<std::int16_t>(i);
            pcm[static_cast<std::size_t>(i) * 2 + 1] = static_cast<std::int16_t>(-i);
        }
        return kit::CreateSoundFromPcm(pcm.data(), frames, kit::kMixRate, 2);
    }
    TempFolder temp_;
};

TEST_F(Sound, ALoopWrapsToItsStartSampleExactly) {
    const int sound = Ramp(480);
    ASSERT_GE(sound, 0);
    ASSERT_EQ(kit::SetSoundHandleLoopStart(sound, 5), 0);  // frame 240
    ASSERT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayLoop), 0);
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(1200);
    for (int k = 0; k < 1200; ++k) {
        const int expected = k < 480 ? k : 240 + (k - 480) % 240;
        ASSERT_EQ(out[static_cast<std::size_t>(k) * 2], expected) << "frame " << k;
        ASSERT_EQ(out[static_cast<std::size_t>(k) * 2 + 1], -expected) << "frame " << k;
    }
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 1);
}

TEST_F(Sound, AOnceSoundStopsPlayingWithItsLastFrame) {
    const int sound = Ramp(1000);
    ASSERT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayOnce), 0);
    kit::HeadlessMixAudio(999);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 1);
    const std::vector<std::int16_t> last = kit::HeadlessMixAudio(3);
    EXPECT_EQ(last[0], 999);
    EXPECT_EQ(last[2], 0);  // silence after the end
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 0);
    // Played again it starts from the beginning.
    ASSERT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayOnce), 0);
    EXPECT_EQ(kit::HeadlessMixAudio(2)[2], 1);
}

TEST_F(Sound, AOnceSoundEndsWithTheVirtualClock) {
    const int sound = Ramp(4800);  // 100 ms
    ASSERT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayOnce), 0);
    kit::AdvanceVirtualClock(99);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 1);
    kit::AdvanceVirtualClock(1);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 0);
}

TEST_F(Sound, VolumeFollowsTheSquaredCurve) {
    std::vector<std::int16_t> pcm(200, 10000);
    struct Case {
        int volume;
        int expected;
    } cases[] = {{255, 10000}, {128, 2520}, {0, 0}, {300, 10000}, {-5, 0}};
    for (const Case& c : cases) {
        const int sound = kit::CreateSoundFromPcm(pcm.data(), 100, kit::kMixRate, 2);
        kit::SetSoundHandleVolume(sound, c.volume);
        kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
        EXPECT_EQ(kit::HeadlessMixAudio(1)[0], c.expected) << c.volume;
        kit::DeleteSoundHandle(sound);
    }
}

// The window's return brings the whole mix back from silence over the
// given time, following the squared volume curve, and then stays whole.
TEST_F(Sound, TheMixRisesFromSilenceOverTheGivenTime) {
    std::vector<std::int16_t> pcm(2 * 48000, 10000);
    const int sound = kit::CreateSoundFromPcm(pcm.data(), 48000, kit::kMixRate, 2);
    ASSERT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayLoop), 0);
    kit::RiseMixFromSilence(200);  // 9,600 frames
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(12000);
    const auto left = [&](int frame) { return out[static_cast<std::size_t>(frame) * 2]; };
    EXPECT_EQ(left(0), 0);
    EXPECT_EQ(left(4800), 2500);  // half-way: a quarter
    EXPECT_NEAR(left(9599), 10000, 3);
    for (int f = 9600; f < 12000; ++f) ASSERT_EQ(left(f), 10000) << f;
    for (int f = 1; f < 9600; ++f) ASSERT_GE(left(f), left(f - 1)) << f;
    kit::DeleteSoundHandle(sound);
}

// A fade deletes the handle at once; the mixer plays the sound on for 33 ms
// in 33 equal volume steps, the last one silent, and then nothing of it. A
// streamed sound fades out of what its ring already holds.
TEST_F(Sound, AFadeOutStepsDownInTheMixerAfterTheHandleIsGone) {
    constexpr int kLevel = 10000;
    constexpr int kStep = 48;  // frames of one step of a 33 ms fade
    std::vector<std::int16_t> pcm(2 * 48000, kLevel);
    std::vector<int> mono(48000 * 21, kLevel);
    temp_.write("long.wav", WavFile(48000, 1, mono));  // long enough to be streamed
    struct Case {
        const char* what;
        int sound;
    } cases[] = {
        {"decoded", kit::CreateSoundFromPcm(pcm.data(), 48000, kit::kMixRate, 2)},
        {"streamed", kit::CreateSoundFromFile("long.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.sound, 0);
        ASSERT_EQ(kit::PlaySoundHandle(c.sound, kit::kSoundPlayLoop), 0);
        kit::HeadlessMixAudio(100);
        ASSERT_EQ(kit::FadeOutAndDeleteSoundHandle(c.sound, 200, 33), 0);
        EXPECT_EQ(kit::IsSoundHandlePlaying(c.sound), -1);
        EXPECT_EQ(kit::SetSoundHandleVolume(c.sound, 255), -1);
        EXPECT_EQ(kit::FadeOutAndDeleteSoundHandle(c.sound, 200, 33), -1);
        const std::vector<std::int16_t> out = kit::HeadlessMixAudio(33 * kStep + 4800);
        for (int step = 0; step < 33; ++step) {
            const float v = static_cast<float>(200 * (32 - step) / 32) / 255.0f;
            const long expected = std::lrint(kLevel * v * v);
            for (int f = step * kStep; f < (step + 1) * kStep; ++f) {
                ASSERT_NEAR(out[static_cast<std::size_t>(f) * 2], expected, 1) << "step " << step << " frame " << f;
                ASSERT_NEAR(out[static_cast<std::size_t>(f) * 2 + 1], expected, 1) << "step " << step << " frame " << f;
            }
        }
        for (std::size_t i = 33 * kStep * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
        for (std::int16_t v : kit::HeadlessMixAudio(4800)) ASSERT_EQ(v, 0);
    }
}

// The fade follows the virtual clock as every sound does; a sound that is
// not playing and every fade at DeleteAllSoundHandles are gone at once.
TEST_F(Sound, AFadeEndsWithTheClockAndAStoppedOrClearedSoundGoesAtOnce) {
    std::vector<std::int16_t> pcm(2 * 4800, 10000);
    int sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    ASSERT_EQ(kit::FadeOutAndDeleteSoundHandle(sound, 255, 33), 0);
    kit::AdvanceVirtualClock(34);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), -1);  // any call catches up
    for (std::int16_t v : kit::HeadlessMixAudio(480)) ASSERT_EQ(v, 0);

    sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    ASSERT_EQ(kit::FadeOutAndDeleteSoundHandle(sound, 255, 33), 0);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), -1);
    for (std::int16_t v : kit::HeadlessMixAudio(480)) ASSERT_EQ(v, 0);

    sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    ASSERT_EQ(kit::FadeOutAndDeleteSoundHandle(sound, 255, 33), 0);
    kit::DeleteAllSoundHandles();
    for (std::int16_t v : kit::HeadlessMixAudio(480)) ASSERT_EQ(v, 0);
}

TEST_F(Sound, StopKeepsNothingPlayingAndBadHandlesAnswerMinusOne) {
    const int sound = Ramp(100);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    EXPECT_EQ(kit::StopSoundHandle(sound), 0);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 0);
    EXPECT_EQ(kit::HeadlessMixAudio(1)[0], 0);
    EXPECT_EQ(kit::DeleteSoundHandle(sound), 0);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), -1);
    EXPECT_EQ(kit::PlaySoundHandle(sound, kit::kSoundPlayOnce), -1);
    EXPECT_EQ(kit::SetSoundHandleVolume(-1, 10), -1);
    EXPECT_EQ(kit::CreateSoundFromFile("missing.ogg"), -1);
}

TEST_F(Sound, EachFormatDecodesToItsLength) {
    temp_.write("tone.wav", ToneWav(48000, 2, 24000));
    temp_.write("tone24.wav", ToneWav(24000, 1, 12000));
    Encode("oggenc -Q -o tone.ogg tone.wav");
    Encode("opusenc --quiet tone.wav tone.opus");
    Encode("lame --quiet -b 128 tone.wav tone.mp3");
    struct Case {
        const char* file;
        std::int64_t frames;
        int slack;  // frames the codec or the resampler may add or drop
    } cases[] = {{"tone.wav", 24000, 0}, {"tone.ogg", 24000, 0}, {"tone.opus", 24000, 0}, {"tone.mp3", 24000, 0},
                 {"tone24.wav", 24000, 2}};
    for (const Case& c : cases) {
        const int sound = kit::CreateSoundFromFile(c.file);
        ASSERT_GE(sound, 0) << c.file;
        EXPECT_NEAR(kit::GetSoundHandleFrames(sound), c.frames, c.slack) << c.file;
        kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
        const std::vector<std::int16_t> out = kit::HeadlessMixAudio(12000);
        int peak = 0;
        for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 6000) << c.file << ": the tone is heard";
        kit::DeleteSoundHandle(sound);
    }
}

TEST_F(Sound, FormatsAreToldApartByContent) {
    temp_.write("tone.wav", ToneWav(48000, 1, 4800));
    Encode("oggenc -Q -o a.bin tone.wav");
    const int sound = kit::CreateSoundFromFile("a.bin");
    EXPECT_GE(sound, 0);
    temp_.write("broken.ogg", "OggS but nothing after it");
    temp_.write("noise.ogg", std::string(500, 'x'));
    EXPECT_EQ(kit::CreateSoundFromFile("broken.ogg"), -1);  // reported, the caller goes on
    EXPECT_EQ(kit::CreateSoundFromFile("noise.ogg"), -1);
}

TEST_F(Sound, AWavWithoutSamplesIsRefused) {
    temp_.write("empty.wav", WavFile(22050, 2, {}));  // the 44-byte header alone
    temp_.write("cut.wav", WavFile(22050, 2, {1, 2}).substr(0, 44));  // the header claims a frame the file lacks
    for (const char* file : {"empty.wav", "cut.wav"}) {
        std::string error;
        EXPECT_EQ(kit::OpenSoundDecoder(file, error), nullptr) << file;
        EXPECT_EQ(error, "the WAV file holds no samples") << file;
        EXPECT_EQ(kit::CreateSoundFromFile(file), -1) << file;
    }
}

TEST_F(Sound, AWavHeaderThatLiesCostsNoMoreThanTheFileHolds) {
    if (!testing_support::LargestAllocationWatch::Available()) GTEST_SKIP() << "needs the sanitizer's allocator";
    std::vector<int> samples(400);
    std::iota(samples.begin(), samples.end(), 0);
    std::string file = WavFile(22050, 1, samples);
    std::string riffClaim, dataClaim;
    PutU32(riffClaim, 0xFFFFFFF0u);
    PutU32(dataClaim, 0xFFFFFF00u);  // a 4 GB data chunk in an 844-byte file
    file.replace(4, 4, riffClaim);
    file.replace(40, 4, dataClaim);
    temp_.write("liar.wav", file);

    testing_support::LargestAllocationWatch watch;
    std::string error;
    const std::unique_ptr<kit::SoundDecoder> decoder = kit::OpenSoundDecoder("liar.wav", error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_LT(watch.Largest(), std::size_t{1} << 20);
    EXPECT_EQ(decoder->frames, 400);  // every sample the file holds
    std::vector<std::int16_t> out(400);
    ASSERT_EQ(decoder->Read(out.data(), 400), 400);
    EXPECT_EQ(out[399], 399);
}

TEST_F(Sound, LoopTagsSetTheLoopAndTheEnginesStartWins) {
    std::int64_t start = -1, length = -1;
    kit::ReadLoopTag("LOOPSTART=4800", start, length);
    kit::ReadLoopTag("looplength=2400", start, length);
    kit::ReadLoopTag("LOOPSTART=x1", start, length);
    EXPECT_EQ(start, 4800);
    EXPECT_EQ(length, 2400);

    temp_.write("tone.wav", ToneWav(48000, 2, 48000));
    Encode("oggenc -Q -c LOOPSTART=24000 -c LOOPLENGTH=12000 -o loop.ogg tone.wav");
    const int sound = kit::CreateSoundFromFile("loop.ogg");
    ASSERT_GE(sound, 0);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    // After frame 36000 the sound is back at frame 24000.
    const std::vector<std::int16_t> first = kit::HeadlessMixAudio(36000 + 100);
    kit::StopSoundHandle(sound);
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    const std::vector<std::int16_t> plain = kit::HeadlessMixAudio(24100);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(first[static_cast<std::size_t>(36000 + k) * 2], plain[static_cast<std::size_t>(24000 + k) * 2]);

    kit::SetSoundHandleLoopStart(sound, 250);  // frame 12000 wins over the tag
    kit::StopSoundHandle(sound);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    const std::vector<std::int16_t> second = kit::HeadlessMixAudio(36100);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(second[static_cast<std::size_t>(36000 + k) * 2], plain[static_cast<std::size_t>(12000 + k) * 2]);
}

TEST_F(Sound, SoundsInsideArchivesPlay) {
    temp_.write("tone.wav", ToneWav(48000, 1, 4800));
    Encode("oggenc -Q -o tone.ogg tone.wav");
    std::string bytes = temp_.read("tone.ogg");
    std::filesystem::remove(temp_.file("tone.ogg"));
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(tsuzuri::writers::BuildFolderArchive({{"a.ogg", {bytes.begin(), bytes.end()}}}, {}, image));
    temp_.write("tn_se.trn", std::string(image.begin(), image.end()));
    kit::EndFolderArchives();
    kit::SetFolderArchiveExtension("TRN");
    ASSERT_EQ(kit::InitFolderArchives(), 0);
    const int sound = kit::CreateSoundFromFile("tn_se\\A.OGG");
    EXPECT_GE(sound, 0);
    EXPECT_EQ(kit::GetSoundHandleFrames(sound), 4800);
    kit::EndFolderArchives();
    kit::SetFolderArchiveExtension("");
}

TEST_F(Sound, ALongFileStreamsAndEndsOnce) {
    // 21 seconds of 8 kHz mono: long enough to be streamed.
    temp_.write("long.wav", ToneWav(8000, 1, 8000 * 21));
    Encode("oggenc -Q -o long.ogg long.wav");
    const int sound = kit::CreateSoundFromFile("long.ogg");
    ASSERT_GE(sound, 0);
    EXPECT_EQ(kit::GetSoundHandleFrames(sound), 48000 * 21);
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    int peakLate = 0;
    for (int second = 0; second < 21; ++second) {
        const std::vector<std::int16_t> out = kit::HeadlessMixAudio(48000);
        if (second == 20)
            for (std::int16_t v : out) peakLate = std::max(peakLate, std::abs(static_cast<int>(v)));
        EXPECT_EQ(kit::IsSoundHandlePlaying(sound), second < 20 ? 1 : 0) << second;
    }
    EXPECT_GT(peakLate, 6000);
    // Looping goes on past the end.
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    for (int second = 0; second < 23; ++second) kit::HeadlessMixAudio(48000);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 1);
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(4800);
    EXPECT_GT(std::abs(static_cast<int>(*std::max_element(out.begin(), out.end()))), 6000);
}

TEST_F(Sound, DamagedOggDataIsReportedOnceAndTheRestPlays) {
    // A streamed music file and a short decoded one, each with pages garbled
    // in its middle.
    temp_.write("long.wav", ToneWav(8000, 1, 8000 * 21));
    temp_.write("short.wav", ToneWav(8000, 1, 8000 * 12));
    Encode("oggenc -Q -o long.ogg long.wav");
    Encode("oggenc -Q -o short.ogg short.wav");
    for (const char* name : {"long.ogg", "short.ogg"}) {
        SCOPED_TRACE(name);
        std::string bytes = temp_.read(name);
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 300; ++i) bytes[i] = static_cast<char>(i * 131 >> 2);
        temp_.write(name, bytes);
        testing::internal::CaptureStderr();
        const int sound = kit::CreateSoundFromFile(name);
        ASSERT_GE(sound, 0);
        kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
        for (int second = 0; second < 22 && kit::IsSoundHandlePlaying(sound) == 1; ++second) kit::HeadlessMixAudio(48000);
        EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 0);
        kit::DeleteSoundHandle(sound);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "kit: sound " + std::string(name) + ": damaged data passed over\n");
    }
}

TEST_F(Sound, AStreamedFileLoopsByItsTags) {
    // 21 seconds of 8 kHz mono whose pitch rises, so every moment differs;
    // the loop is the half second from 20 s.
    std::vector<int> samples;
    double phase = 0.0;
    for (int i = 0; i < 8000 * 21; ++i) {
        phase += 2.0 * M_PI * (100.0 + i / 200.0) / 8000.0;
        samples.push_back(static_cast<int>(std::lround(8000.0 * std::sin(phase))));
    }
    temp_.write("sweep.wav", WavFile(8000, 1, samples));
    Encode("oggenc -Q -c LOOPSTART=160000 -c LOOPLENGTH=4000 -o sweep.ogg sweep.wav");
    const int sound = kit::CreateSoundFromFile("sweep.ogg");
    ASSERT_GE(sound, 0);
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    const std::vector<std::int16_t> plain = kit::HeadlessMixAudio(48000 * 21);
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    const std::vector<std::int16_t> looped = kit::HeadlessMixAudio(48000 * 21);
    // 0.1 s after the wrap at 20.5 s the sound is where it was at 20.1 s.
    for (int k = 0; k < 200; ++k) {
        const std::size_t at = static_cast<std::size_t>(48000 * 20 + 24000 + 4800 + k) * 2;
        ASSERT_NEAR(looped[at], plain[at - 24000 * 2], 2) << k;
    }
}

TEST_F(Sound, AStretchedSoundKeepsItsScaledLength) {
    temp_.write("tone.wav", ToneWav(48000, 2, 48000));
    kit::SetLoadSoundTimeScale(0.75);
    const int sound = kit::CreateSoundFromFile("tone.wav");
    kit::SetLoadSoundTimeScale(1.0);
    const int plain = kit::CreateSoundFromFile("tone.wav");
    EXPECT_EQ(kit::GetSoundHandleFrames(sound), 36000);
    EXPECT_EQ(kit::GetSoundHandleFrames(plain), 48000);
    kit::PlaySoundHandle(sound, kit::kSoundPlayOnce);
    kit::HeadlessMixAudio(35999);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 1);
    kit::HeadlessMixAudio(1);
    EXPECT_EQ(kit::IsSoundHandlePlaying(sound), 0);
}

TEST_F(Sound, TheRingBufferPlaysRoundAndKeepsItsPositionWhenStopped) {
    // 48 kHz stereo, 1000 frames whose left samples count up.
    const int ring = kit::CreatePcmRingBuffer(48000, 2, 4000);
    ASSERT_GE(ring, 0);
    std::vector<std::int16_t> pcm(2000);
    for (int i = 0; i < 1000; ++i) pcm[static_cast<std::size_t>(i) * 2] = static_cast<std::int16_t>(i + 1);
    ASSERT_EQ(kit::WritePcmRingBuffer(ring, 0, pcm.data(), 4000), 0);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(ring), 0);
    ASSERT_EQ(kit::PlayPcmRingBuffer(ring, 1), 0);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(ring), 1);
    std::vector<std::int16_t> out = kit::HeadlessMixAudio(1500);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[999 * 2], 1000);
    EXPECT_EQ(out[1000 * 2], 1);  // round again
    EXPECT_EQ(out[1499 * 2], 500);
    kit::StopPcmRingBuffer(ring);
    const int kept = kit::GetPcmRingBufferPosition(ring);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(ring), 0);
    kit::HeadlessMixAudio(100);
    EXPECT_EQ(kit::GetPcmRingBufferPosition(ring), kept);
    // Moved and played once: it stops at the end of the buffer.
    ASSERT_EQ(kit::SetPcmRingBufferPosition(ring, 3600), 0);  // frame 900
    kit::PlayPcmRingBuffer(ring, 0);
    out = kit::HeadlessMixAudio(200);
    EXPECT_EQ(out[0], 901);
    EXPECT_EQ(out[99 * 2], 1000);
    EXPECT_EQ(out[100 * 2], 0);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(ring), 0);
    // Volume in hundredths of a decibel: -600 is about half, -10000 silent.
    kit::SetPcmRingBufferVolume(ring, -602);
    kit::SetPcmRingBufferPosition(ring, 0);
    kit::PlayPcmRingBuffer(ring, 1);
    out = kit::HeadlessMixAudio(600);
    EXPECT_NEAR(out[599 * 2], 300, 1);
    kit::SetPcmRingBufferVolume(ring, -10000);
    out = kit::HeadlessMixAudio(10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(kit::WritePcmRingBuffer(ring + 1, 0, pcm.data(), 4), -1);
    EXPECT_EQ(kit::CreatePcmRingBuffer(44100, 3, 4000), -1);
}

// A process ended by exit() while the audio device is open (Xlib ends it so
// when the display goes away) ends with its own status: no abort on a
// running audio thread, no hang on a condition its worker waits on.
int ExitWithTheDeviceOpen() {
    // A hang at the exit fails the check instead of holding it.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::_Exit(99);
    }).detach();
    unsetenv("TSUZURI_HEADLESS");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    kit::InitSoundDevice();
    const int sound = kit::CreateSoundFromPcm(std::vector<std::int16_t>(9600, 0).data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(sound, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the device opens meanwhile
    std::exit(3);
}

TEST(SoundDevice, AnExitWhileTheDeviceIsOpenEndsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child starts afresh from this environment. SDL keeps a little
    // per-thread memory of the thread that opened the device, which the
    // leak checker would report at the exit and so change the status.
    const char* before = std::getenv("LSAN_OPTIONS");
    const std::string kept = before ? before : "";
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    EXPECT_EXIT(ExitWithTheDeviceOpen(), testing::ExitedWithCode(3), "");
    if (before)
        setenv("LSAN_OPTIONS", kept.c_str(), 1);
    else
        unsetenv("LSAN_OPTIONS");
}

}  // namespace
