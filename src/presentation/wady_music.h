// The own streaming player of WADY music: a 48-byte header and one byte per
// sample and channel (7-bit deltas over a table of 64 steps, or an absolute
// value), played from the archive file through the kit's PCM ring buffer of
// four seconds, refilled a second at a time from the per-frame sound update.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tsuzuri {

inline constexpr int kWadyHeaderSize = 48;
// Four seconds of 44100-Hz stereo: the largest stream the buffers hold.
inline constexpr int kWadyMaxSamplesPerSecond = 88200;
inline constexpr int kWadyInputBytes = 352800;

struct WadyHeader {
    int scale = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t loopStart = 0;
    std::array<std::int16_t, 2> loopPredictors{};
};

// Reads and checks a header: the magic, 1 or 2 channels, a rate of at least
// 1 and at most 88200 samples per second in all, data and loop start whole
// frames, the loop start inside the data. False for anything else.
bool ParseWadyHeader(const std::uint8_t* bytes, std::size_t size, WadyHeader& header);

// Decodes frames frames (one byte per channel each) into interleaved 16-bit
// samples, advancing the predictors; silent writes zeros but still advances
// them.
void DecodeWadyBlock(const std::uint8_t* input, std::int16_t* output, int frames, int scale,
                     std::array<std::int16_t, 2>& predictors, int channels, bool silent = false);

void InitDirectSoundStream();
// Starts the stream at offset of the archive file; 0 when it was opened.
int OpenWadyStream(std::string_view archivePath, std::int64_t offset);
void CloseBgmStream();
void ApplyBgmStreamVolume();
void SetBgmStreamFade(int step);
void PumpBgmStream();

// Pausing and resuming for the mute settings and the music room: the ring
// stops keeping its position, and plays again in its own mode (once for a
// short stream).
bool HasBgmStreamBuffer();
// The streamed music is fading out (its volume moves every frame).
bool BgmStreamFading();
void PauseBgmStream();
void ResumeBgmStream();

// The ring buffer of the current stream (-1 none) and the size of one
// block (one second of PCM), for tests that play the part of the device.
int GetBgmStreamBuffer();
int GetBgmStreamBlockBytes();

}  // namespace tsuzuri
