// The WADY encoder and the pack-music command: music encoded by the build
// tool plays back, through the engine's own decoder, close to the sound it
// was made from; what the player cannot hold is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/data_archive.h"
#include "presentation/wady_music.h"
#include "support/le_bytes.h"
#include "support/temp_folder.h"
#include "writers/wady_writer.h"

namespace {

using tsuzuri::writers::EncodeWady;

// A tone with a sudden jump halfway (a step no table delta reaches at once).
std::vector<std::int16_t> TestSignal(int channels, int rate, int frames) {
    // Samples are interleaved frame by frame, with channel 0 first.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel c is a tone of 440+110c Hz at amplitude 9000, so adding the ±20000 step
            // keeps every value within 29000, inside the int16 range.
            double v = 9000.0 * std::sin(2 * M_PI * (440.0 + 110 * c) * i / rate);
            if (i >= frames / 2) v += c == 0 ? 20000 : -20000;
            samples.push_back(static_cast<std::int16_t>(v));
        }
    }
    return samples;
}

TEST(WadyWriter, EncodedMusicDecodesCloseToItsSource) {
    struct Case {
        int channels;
        int rate;
    };
    for (const Case c : {Case{1, 22050}, Case{2, 22050}, Case{2, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        // Half a second of frames, so the step starts at frames/2.
        const int frames = c.rate / 2;
        const std::vector<std::int16_t> source = TestSignal(c.channels, c.rate, frames);
        std::string error;
        const std::vector<std::uint8_t> member = EncodeWady(source, c.channels, c.rate, error);
        // One byte per sample after a 48-byte header: the 11025 mono samples at 22050 Hz make an
        // 11073-byte member.
        ASSERT_EQ(member.size(), 48 + source.size()) << error;

        tsuzuri::WadyHeader header;
        ASSERT_TRUE(tsuzuri::ParseWadyHeader(member.data(), member.size(), header));
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.rate, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(header.dataSize, source.size());
        EXPECT_EQ(header.loopStart, 0u);  // the whole piece loops
        // The wave format the player hands to the sound device: 16-bit PCM.
        EXPECT_EQ(member[32] | member[33] << 8, 1);
        EXPECT_EQ(member[34] | member[35] << 8, c.channels);
        // Block align is the number of bytes per frame, so 16-bit stereo gives 4.
        EXPECT_EQ(member[44] | member[45] << 8, 2 * c.channels);
        EXPECT_EQ(member[46] | member[47] << 8, 16);

        std::vector<std::int16_t> decoded(source.size());
        // Both predictors start at zero, as at the start of the piece; the two slots cover mono
        // and stereo.
        std::array<std::int16_t, 2> predictors{};
        tsuzuri::DecodeWadyBlock(member.data() + 48, decoded.data(), frames, header.scale, predictors, c.channels);
        double signal = 0, noise = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            signal += double(source[i]) * source[i];
            noise += (double(decoded[i]) - source[i]) * (double(decoded[i]) - source[i]);
        }
        // This is the signal-to-noise ratio in decibels, and the noise is floored at 1 so that an
        // exact decode does not divide by zero.
        EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 40.0);
        // The jump is followed within a few samples, not slewed over many.
        const std::size_t after = static_cast<std::size_t>(frames / 2 + 4) * c.channels;
        EXPECT_LT(std::abs(decoded[after] - source[after]), 600);
    }
}

TEST(WadyWriter, WhatThePlayerCannotHoldIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> samples;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"three channels", std::vector<std::int16_t>(30), 3, 8000},
        {"48000 Hz stereo", std::vector<std::int16_t>(30), 2, 48000},
        {"a rate of 0", std::vector<std::int16_t>(30), 1, 0},
        {"half a frame", std::vector<std::int16_t>(31), 2, 22050},
        {"no samples", {}, 1, 22050},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal is both an empty result and a non-empty error.
        EXPECT_TRUE(EncodeWady(c.samples, c.channels, c.rate, error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A 16-bit PCM WAV file, field by field.
std::string Wav(int channels, int rate, const std::vector<std::int16_t>& samples) {
    using testing_support::PutU16;
    using testing_support::PutU32;
    std::string data;
    // The samples are written first, as little-endian words, so that both size fields can be
    // computed from them.
    for (std::int16_t s : samples) PutU16(data, static_cast<std::uint16_t>(s));
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk, 8
    // for the data header, and then the samples.
    PutU32(out, static_cast<unsigned>(36 + data.size()));
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(channels));
    PutU32(out, static_cast<unsigned>(rate));
    // The byte rate and block align follow from 16-bit samples, so 22050 Hz mono gives 44100 bytes
    // a second.
    PutU32(out, static_cast<unsigned>(rate * channels * 2));
    PutU16(out, static_cast<unsigned>(channels * 2));
    PutU16(out, 16);
    out += "data";
    PutU32(out, static_cast<unsigned>(data.size()));
    return out + data;
}

int RunPackMusic(const testing_support::TempFolder& dir, const std::string& arguments) {
    // The built tool runs by shell inside the temp folder so that relative paths resolve there.
    // Stdout is dropped, and stderr is kept in stderr.txt for the failure messages.
    const std::string command = "cd " + dir.path() + " && " + std::string(TSUZURI_BINARY_DIR) +
                                "/tools/tsuzuri-build pack-music " + arguments + " >/dev/null 2>" +
                                dir.file("stderr.txt");
    const int raw = std::system(command.c_str());
    // Returns the tool's exit code when it exited normally, and -1 otherwise, for example when a
    // signal killed it.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(WadyWriter, PackMusicWritesTheMembersTheEnginePlays) {
    testing_support::TempFolder dir;
    dir.write("music/M01.wav", Wav(1, 22050, TestSignal(1, 22050, 4000)));
    // A lower-case name with an upper-case extension, at a different rate and channel count,
    // checks that both are accepted.
    dir.write("music/m12.WAV", Wav(2, 11025, TestSignal(2, 11025, 3000)));
    ASSERT_EQ(RunPackMusic(dir, "music -o tn_bgm.trn"), 0) << dir.read("stderr.txt");

    tsuzuri::DataArchiveHeader header;
    tsuzuri::DataArchiveIndex index;
    bool opened = false;
    std::string error;
    ASSERT_TRUE(tsuzuri::ReadDataArchiveFile(dir.file("tn_bgm.trn"), tsuzuri::DataArchiveLayout::Picture, nullptr,
                                             header, index, opened, error))
        << error;
    struct Member {
        const char* name;
        int channels;
        std::uint32_t rate;
        std::uint32_t bytes;
    };
    // The data bytes equal the sample counts: 4000 mono frames give 4000, and 3000 stereo frames
    // give 6000. The file m12 is found as M12.
    for (const Member m : {Member{"M01", 1, 22050, 4000}, Member{"M12", 2, 11025, 6000}}) {
        const int entry = tsuzuri::FindArchiveEntryUpper(index, m.name);
        ASSERT_GE(entry, 0) << m.name;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(tsuzuri::ReadArchiveMember(index, entry, bytes)) << m.name;
        tsuzuri::WadyHeader wady;
        ASSERT_TRUE(tsuzuri::ParseWadyHeader(bytes.data(), bytes.size(), wady)) << m.name;
        EXPECT_EQ(wady.channels, m.channels) << m.name;
        EXPECT_EQ(wady.rate, m.rate) << m.name;
        EXPECT_EQ(wady.dataSize, m.bytes) << m.name;
    }
}

TEST(WadyWriter, PackMusicRefusesWhatItCannotPackAndKeepsTheOldArchive) {
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"a name the engine never plays", "intro.wav", Wav(1, 22050, TestSignal(1, 22050, 100)), "intro.wav"},
        {"a damaged sound", "M01.wav", "RIFF\x10\x00\x00\x00WAVEjunk", "M01.wav"},
        {"too many samples a second", "M02.wav", Wav(2, 48000, TestSignal(2, 48000, 100)), "88200"},
    };
    for (const Case& c : cases) {
        testing_support::TempFolder dir;
        dir.write(std::string("music/") + c.file, c.bytes);
        // This text must come through a refused run byte for byte.
        dir.write("tn_bgm.trn", "the old archive");
        // Exit status 1 marks a refusal.
        EXPECT_EQ(RunPackMusic(dir, "music"), 1) << c.what;
        const std::string said = dir.read("stderr.txt");
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        // A refusal must be a plain error exit, with no sanitizer report in stderr.
        EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(dir.read("tn_bgm.trn"), "the old archive") << c.what;
    }
}

}  // namespace
