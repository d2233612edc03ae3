// The WADY music player: the byte decoder, the header checks, short streams
// played once from a padded buffer, refills of the ring as the play cursor
// moves (the test plays the cursor), the wrap to the loop start, the fade.
#include "presentation/wady_music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/sound.h"
#include "presentation/sound_channels.h"
#include "support/headless_kit.h"
#include "support/le_bytes.h"
#include "support/temp_folder.h"
#include "writers/wady_writer.h"

namespace {

using namespace tsuzuri;

using testing_support::PutU16;
using testing_support::PutU32;

// A WADY member, field by field.
std::string WadyMember(int channels, unsigned rate, const std::string& data, unsigned loopStart, int loopP0 = 0, int loopP1 = 0,
                       int scale = 1) {
    std::string out = "WADY";
    out += '\0';
    out += static_cast<char>(scale);
    PutU16(out, static_cast<unsigned>(channels));
    PutU32(out, rate);
    PutU32(out, static_cast<unsigned>(data.size()));
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, loopStart);
    PutU16(out, static_cast<unsigned>(loopP0) & 0xFFFF);
    PutU16(out, static_cast<unsigned>(loopP1) & 0xFFFF);
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(channels));
    PutU32(out, rate);
    PutU32(out, rate * static_cast<unsigned>(channels) * 2);
    PutU16(out, static_cast<unsigned>(channels) * 2);
    PutU16(out, 16);
    return out + data;
}

// Absolute-value bytes: sample = (low seven bits, signed) x 512.
std::uint8_t Absolute(int v) { return static_cast<std::uint8_t>(0x80 | (v & 0x7F)); }
std::int16_t AbsoluteSample(int v) { return static_cast<std::int16_t>(static_cast<std::int8_t>((v & 0x7F) << 1) * 256); }

TEST(WadyDecoder, ByteTable) {
    struct Case {
        std::uint8_t byte;
        int scale;
        std::int16_t before;
        std::int16_t after;
    } cases[] = {
        {0x80, 1, 1234, 0},         {0xC0, 1, 0, -32768},       {0xFF, 1, 0, -512},     {0xBF, 1, 0, 32256},
        {0x81, 3, 0, 512},          {0x40, 5, 77, 77},           {0x7F, 1, 0, -1000},    {0x7F, 3, 0, -3000},
        {0x01, 2, 10, 14},          {0x3F, 1, 0, 1000},          {0x41, 1, 0, -2},       {0x3F, 4, 32000, -29536},  // wraps
        {0x7F, 2, -32000, 31536},
    };
    for (const Case& c : cases) {
        std::array<std::int16_t, 2> p{c.before, 0};
        std::int16_t out = 1;
        DecodeWadyBlock(&c.byte, &out, 1, c.scale, p, 1);
        EXPECT_EQ(out, c.after) << std::hex << int(c.byte);
        EXPECT_EQ(p[0], c.after);
    }
}

TEST(WadyDecoder, StereoKeepsAPredictorPerChannelAndSilenceStillAdvancesThem) {
    const std::uint8_t bytes[] = {0x81, 0x82, 0x01, 0x02, 0x01, 0x02};
    std::int16_t out[6];
    std::array<std::int16_t, 2> p{};
    DecodeWadyBlock(bytes, out, 3, 1, p, 2);
    EXPECT_EQ((std::vector<std::int16_t>(out, out + 6)), (std::vector<std::int16_t>{512, 1024, 514, 1028, 516, 1032}));
    std::array<std::int16_t, 2> q{};
    DecodeWadyBlock(bytes, out, 3, 1, q, 2, true);
    EXPECT_EQ((std::vector<std::int16_t>(out, out + 6)), (std::vector<std::int16_t>(6, 0)));
    EXPECT_EQ(q, p);
}

TEST(WadyDecoder, HeadersOutsideTheBuffersAreRefused) {
    const std::string data(4000, '\x80');
    struct Case {
        std::string member;
        bool good;
    } cases[] = {
        {WadyMember(1, 22050, data, 0), true},
        {WadyMember(2, 44100, data, 2), true},
        {WadyMember(3, 22050, data, 0), false},          // three channels
        {WadyMember(0, 22050, data, 0), false},
        {WadyMember(2, 48000, data, 0), false},          // 96000 samples a second
        {WadyMember(2, 0x800003E8u, data, 0), false},    // twice the rate wraps to 2000 in 32 bits
        {WadyMember(1, 500, data, 0), true},             // slow music is still music
        {WadyMember(1, 0, data, 0), false},              // no rate: nothing would ever play
        {WadyMember(1, 22050, data, 4000), false},       // loop start past the data
        {WadyMember(2, 22050, data, 3), false},          // loop start inside a frame
        {WadyMember(2, 22050, data + "x", 0), false},    // half a frame at the end
        {WadyMember(1, 22050, "", 0), false},            // no data
        {"WADX" + WadyMember(1, 22050, data, 0).substr(4), false},
        {WadyMember(1, 22050, data, 0).substr(0, 40), false},
    };
    for (const Case& c : cases) {
        WadyHeader header;
        EXPECT_EQ(ParseWadyHeader(reinterpret_cast<const std::uint8_t*>(c.member.data()), c.member.size(), header), c.good)
            << c.member.size();
    }
}

class WadyPlayer : public testing_support::HeadlessKitTest<> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        temp_.enter();
        GetScriptVariables() = ScriptVariables{};
        GetEngineRuntime() = EngineRuntime{};
        SetUserConfigurationWord(90, 255);
        SetUserConfigurationWord(91, 255);
        InitSoundState();
        GetSoundChannels().windowActive = 1;
        ASSERT_EQ(DirectSoundStreamReady, 1);
    }
    void TearDown() override {
        CloseBgmStream();
        HeadlessKitTest::TearDown();
    }
    // An archive file with some bytes before the member, as a music archive.
    std::int64_t Archive(const std::string& member) {
        temp_.write("tn_bgm.trn", std::string(100, 'z') + member + std::string(50, 'z'));
        return 100;
    }
    std::vector<std::int16_t> RingSamples(int byteOffset, int count) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(count));
        EXPECT_EQ(kit::ReadPcmRingBuffer(GetBgmStreamBuffer(), byteOffset, out.data(), count * 2), 0);
        return out;
    }
    testing_support::TempFolder temp_;
};

TEST_F(WadyPlayer, AThreeSecondStreamIsPaddedAndPlaysOnce) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const unsigned rate = 2000;
        std::string data;
        for (unsigned i = 0; i < 3 * rate * static_cast<unsigned>(channels); ++i) data += static_cast<char>(Absolute(1 + i % 60));
        ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(channels, rate, data, 0))), 0);
        EXPECT_EQ(GetEngineRuntime().bgmStreamState, 1);
        const int samples = 4 * static_cast<int>(rate) * channels;
        const std::vector<std::int16_t> ring = RingSamples(0, samples);
        for (int i = 0; i < samples; ++i) {
            const std::int16_t expected = i < 3 * static_cast<int>(rate) * channels ? AbsoluteSample(1 + i % 60) : 0;
            ASSERT_EQ(ring[static_cast<std::size_t>(i)], expected) << i;
        }
        // Never refilled, and it stops at the end of its buffer.
        for (int i = 0; i < 20; ++i) PumpBgmStream();
        EXPECT_EQ(RingSamples(0, samples), ring);
        EXPECT_EQ(kit::GetPcmRingBufferStatus(GetBgmStreamBuffer()), 1);
        kit::HeadlessMixAudio(4 * 48000 + 1000);
        EXPECT_EQ(kit::GetPcmRingBufferStatus(GetBgmStreamBuffer()), 0);
        CloseBgmStream();
        EXPECT_EQ(GetEngineRuntime().bgmStreamState, 0);
    }
}

// The build tool writes music at any rate the format holds; the player must
// play what it writes.
TEST_F(WadyPlayer, MusicEncodedAtFiveHundredSamplesASecondPlays) {
    const int rate = 500;
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 5 * rate; ++i) samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
    std::string error;
    const std::vector<std::uint8_t> member = writers::EncodeWady(samples, 1, rate, error);
    ASSERT_FALSE(member.empty()) << error;
    ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(std::string(member.begin(), member.end()))), 0);
    ASSERT_GE(GetBgmStreamBuffer(), 0);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(GetBgmStreamBuffer()), 1);
    // The ring holds the first four seconds as the stream decodes them.
    std::vector<std::int16_t> expected(static_cast<std::size_t>(4 * rate));
    std::array<std::int16_t, 2> predictors{};
    DecodeWadyBlock(member.data() + kWadyHeaderSize, expected.data(), 4 * rate, member[5], predictors, 1);
    EXPECT_EQ(RingSamples(0, 4 * rate), expected);
}

TEST_F(WadyPlayer, RefillsFollowTheCursorAndWrapToTheLoopStartWithItsPredictors) {
    // 1000 Hz mono: a block is 1000 samples. 6.5 seconds; the loop starts at
    // sample 1000 with a delta byte, so the stored predictor shows.
    const unsigned rate = 1000;
    std::string data;
    for (int i = 0; i < 6500; ++i) data += static_cast<char>(Absolute(i % 100));
    data[1000] = 0x01;  // stored predictor + 2
    ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(1, rate, data, 1000, 300))), 0);
    const int block = GetBgmStreamBlockBytes();
    ASSERT_EQ(block, 2000);
    const int ring = GetBgmStreamBuffer();
    kit::StopPcmRingBuffer(ring);  // the test moves the cursor itself
    auto expect = [&](int blockIndex, int firstSample) {
        const std::vector<std::int16_t> got = RingSamples(blockIndex * block, 1000);
        for (int i = 0; i < 1000; ++i) {
            int s = firstSample + i;
            if (s >= 6500) s = 1000 + (s - 6500);
            const std::int16_t expected = s == 1000 ? 302 : AbsoluteSample(s % 100);
            ASSERT_EQ(got[static_cast<std::size_t>(i)], expected) << "block " << blockIndex << " sample " << i;
        }
    };
    kit::SetPcmRingBufferPosition(ring, 2 * block + 10);
    for (int i = 0; i < 7; ++i) PumpBgmStream();  // the first seven updates wait
    expect(0, 0);
    PumpBgmStream();
    expect(0, 4000);
    expect(1, 5000);
    expect(2, 2000);  // the playing block is left alone
    EXPECT_EQ(GetSoundChannels().streamEnded, 0);
    kit::SetPcmRingBufferPosition(ring, 0);  // the cursor wrapped round the ring
    PumpBgmStream();
    expect(2, 6000);  // 500 samples to the end, then the loop from 1000
    expect(3, 7000);
    EXPECT_EQ(GetSoundChannels().streamEnded, 1);
}

TEST_F(WadyPlayer, ALoopShorterThanABlockRepeatsAndPlayOnceGoesSilentAfterTheWrap) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once);
        SetEngineStateWord(engine_state::kBgmPlayOnce, once ? 1 : 0);
        std::string data;
        for (int i = 0; i < 4300; ++i) data += static_cast<char>(Absolute(i % 100));
        ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(1, 1000, data, 4000))), 0);
        const int ring = GetBgmStreamBuffer();
        kit::StopPcmRingBuffer(ring);
        kit::SetPcmRingBufferPosition(ring, 2 * GetBgmStreamBlockBytes());
        for (int i = 0; i < 8; ++i) PumpBgmStream();
        // Block 0: 300 samples to the end, then the 300-sample loop again and again.
        const std::vector<std::int16_t> got = RingSamples(0, 1000);
        for (int i = 0; i < 1000; ++i) {
            const int s = 4000 + i % 300;
            const std::int16_t expected = once && i >= 300 ? 0 : AbsoluteSample(s % 100);
            ASSERT_EQ(got[static_cast<std::size_t>(i)], expected) << i;
        }
        CloseBgmStream();
    }
}

TEST_F(WadyPlayer, ADamagedArchivePlaysNothingAndAShortMemberReadsAsSilence) {
    EXPECT_EQ(OpenWadyStream("missing.trn", 0), -1);
    temp_.write("bad.trn", "WADX and more bytes than a header holds, forty-eight of them at least..");
    EXPECT_EQ(OpenWadyStream("bad.trn", 0), -1);
    EXPECT_EQ(GetBgmStreamBuffer(), -1);
    // The header promises 8 seconds; the file ends after one.
    std::string member = WadyMember(1, 1000, std::string(8000, static_cast<char>(Absolute(5))), 0);
    member.resize(48 + 1000);
    temp_.write("cut.trn", member);
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    ASSERT_EQ(OpenWadyStream("cut.trn", 0), 0);
    const std::vector<std::int16_t> got = RingSamples(0, 4000);
    EXPECT_EQ(got[999], AbsoluteSample(5));
    EXPECT_EQ(got[1000], AbsoluteSample(5));  // zeros decode as deltas of 0: the level holds
    EXPECT_EQ(got[3999], AbsoluteSample(5));
    // The damage is told once, at the start, however often the silence refills.
    for (int i = 0; i < 40; ++i) {
        kit::HeadlessMixAudio(200);
        PumpBgmStream();
    }
    ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
    EXPECT_NE(GetRecentScriptMessages()[0].text.find("cut.trn: the WADY music runs past the end of the file"), std::string::npos)
        << GetRecentScriptMessages()[0].text;
    SetScriptMessagesQuiet(false);
}

TEST_F(WadyPlayer, TheFadeLowersTheAmplitudeInAStraightLineAndCloses) {
    // 48000 Hz mono, so the mixer's output shows the buffer's gain directly.
    std::string data(5 * 48000, static_cast<char>(Absolute(40)));
    ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(1, 48000, data, 0))), 0);
    auto level = [] { return kit::HeadlessMixAudio(10)[0]; };
    const double full = level();
    ASSERT_NEAR(full, 40 * 512, 60);
    SetBgmStreamFade(250);
    ApplyBgmStreamVolume();
    EXPECT_NEAR(level() / full, 0.75, 0.01);
    PumpBgmStream();  // 500
    ApplyBgmStreamVolume();
    EXPECT_NEAR(level() / full, 0.5, 0.01);
    PumpBgmStream();  // 750
    ApplyBgmStreamVolume();
    EXPECT_NEAR(level() / full, 0.25, 0.01);
    PumpBgmStream();  // 1000
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 1);
    PumpBgmStream();  // past the end
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 0);
    EXPECT_EQ(GetBgmStreamBuffer(), -1);
}

TEST_F(WadyPlayer, APausedShortStreamResumesOnce) {
    std::string data(2000, static_cast<char>(Absolute(3)));
    ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(1, 1000, data, 0))), 0);
    PauseBgmStream();
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 2);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(GetBgmStreamBuffer()), 0);
    ResumeBgmStream();
    EXPECT_EQ(GetEngineRuntime().bgmStreamState, 1);
    kit::HeadlessMixAudio(5 * 48000);
    EXPECT_EQ(kit::GetPcmRingBufferStatus(GetBgmStreamBuffer()), 0);  // it did not loop
}

}  // namespace

namespace {

// Ten minutes of a looping stream, refilled once per 60-Hz frame: the ring
// holds, at every play position, the second of music that belongs there.
TEST_F(WadyPlayer, TenMinutesAtTheFramePaceNeverPlayStaleSamples) {
    std::string data;
    for (int i = 0; i < 10000; ++i) data += static_cast<char>(Absolute(i / 1000 + 1));
    ASSERT_EQ(OpenWadyStream("tn_bgm.trn", Archive(WadyMember(1, 1000, data, 0))), 0);
    const int ring = GetBgmStreamBuffer();
    std::int64_t consumed = 0;
    int last = 0;
    for (int frame = 0; frame < 60 * 60 * 10; ++frame) {
        kit::HeadlessMixAudio(800);
        PumpBgmStream();
        const int position = kit::GetPcmRingBufferPosition(ring) / 2;
        consumed += (position - last + 4000) % 4000;
        last = position;
        std::int16_t sample = 0;
        kit::ReadPcmRingBuffer(ring, position * 2, &sample, 2);
        ASSERT_EQ(sample, AbsoluteSample(static_cast<int>(consumed / 1000 % 10) + 1)) << "frame " << frame;
    }
    EXPECT_GT(consumed, 599000);
}

}  // namespace
