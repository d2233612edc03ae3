/*
 * Decodes WADY music and streams it through a kit PCM ring buffer of four one-second blocks, all
 * kept in the single g_player. InitDirectSoundStream must run first: it sizes the work buffers,
 * and without a ready sound device every open fails. OpenWadyStream checks the header, decodes the
 * first four seconds, fills the whole ring and starts it looping. PumpBgmStream, called
 * repeatedly, advances any fade-out and refills each block the play position has left behind.
 * DecodeNextSecond supplies each refill and wraps to the loop start with the header's predictors.
 * ApplyBgmStreamVolume turns the master and music volumes and the fade into one attenuation on the
 * ring.
 */
#include "presentation/wady_music.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/file_layer.h"
#include "kit/sound.h"
#include "presentation/sound_channels.h"

namespace tsuzuri {

namespace {

// Magnitudes of the 64 delta steps; DecodeWadyBlock uses them only through kSignedSteps.
constexpr std::array<int, 64> kWadyStepTable = {
    0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,  49,  54,  59,  64,  70,  76,
    82,  88,  95,  102, 109, 116, 124, 132, 140, 148, 160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285,
    300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};

// Entry k is step k, entry 64 + k minus step k.
constexpr std::array<int, 128> BuildSignedSteps() {
    std::array<int, 128> table{};
    for (int k = 0; k < 64; ++k) {
        table[static_cast<std::size_t>(k)] = kWadyStepTable[static_cast<std::size_t>(k)];
        table[static_cast<std::size_t>(64 + k)] = -kWadyStepTable[static_cast<std::size_t>(k)];
    }
    return table;
}
// Indexed directly by a delta byte below 128: bytes 0 to 63 add a step and bytes 64 to 127
// subtract the same step.
constexpr std::array<int, 128> kSignedSteps = BuildSignedSteps();

// The ring holds this many one-second blocks, so the whole ring is four seconds of PCM.
constexpr int kRingBlocks = 4;
// fadeCounter goes past this value and the stream closes; at exactly this value the fade gain is
// zero.
constexpr int kFadeEnd = 1000;
// Passed negated to SetPcmRingBufferVolume, this sum means silence, so a + f is capped at it.
constexpr int kSilentAttenuation = 9999;

// Keeps all stream state between OpenWadyStream, PumpBgmStream and CloseBgmStream; only one stream
// exists at a time.
struct WadyStreamPlayer {
    int buffer = -1;  // kit PCM ring buffer
    bool open = false;
    std::int64_t file = 0;  // file layer handle
    std::vector<std::uint8_t> input;
    std::vector<std::int16_t> pcm;
    int channels = 0;
    std::uint32_t rate = 0;
    // Multiplies every table step when a delta byte is decoded.
    int scale = 0;
    int blockBytes = 0;
    // Absolute file offsets, not offsets into the data: each counts from the archive offset plus
    // the header.
    std::int64_t endPosition = 0;
    std::int64_t loopPosition = 0;
    std::int64_t readPosition = 0;
    // The last decoded sample of each channel, carried from one block into the next so deltas
    // continue across refills.
    std::array<std::int16_t, 2> predictors{};
    // The predictor values the data has at the loop start; they are restored at each wrap so
    // decoding resumes correctly there.
    std::array<std::int16_t, 2> loopPredictors{};
    // The ring block (0 to 3) to refill next; refilling stops at the block now playing.
    int nextBlock = 0;
    // Counts pumps from the open; refilling starts only once it reaches 8, and it is never reset
    // until the next open.
    int pumpCounter = 0;
    // Set when all the data fits in the first four seconds: the ring then plays once and is never
    // refilled.
    bool shortStream = false;
    // Zero means no fade. Otherwise it climbs by fadeStep on each pump, and the stream closes once
    // it passes kFadeEnd.
    int fadeCounter = 0;
    int fadeStep = 0;
};

WadyStreamPlayer g_player;

// Little-endian reads, e.g. bytes 44 AC 00 00 give 44100.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Reads count bytes at the file's position; whatever the file lacks reads
// as zeros (a damaged archive plays silence, never stale bytes).
void ReadZeroFilled(std::uint8_t* out, std::int64_t count) {
    std::int64_t got = g_player.file ? kit::FileLayerRead(g_player.file, out, count) : 0;
    if (got < 0) got = 0;
    if (got < count) std::memset(out + got, 0, static_cast<std::size_t>(count - got));
}

// After the first wrap, a play-once setting makes further decoding silent while the predictors
// still advance.
bool PlayOnceAfterWrap() { return GetSoundChannels().streamEnded != 0 && GetEngineStateWord(engine_state::kBgmPlayOnce) != 0; }

// Fills the PCM buffer with one block: the sample bytes from the read
// position on, wrapping to the loop start (with its stored predictors) as
// often as the loop part needs.
void DecodeNextSecond() {
    WadyStreamPlayer& p = g_player;
    // One input byte makes one 16-bit sample, so blockBytes / 2 input bytes fill one PCM block.
    const std::int64_t n = p.blockBytes / 2;
    std::int64_t filled = 0;
    while (filled < n) {
        // At the data end, restores the loop predictors, marks the stream as ended and seeks back
        // to the loop start; this can happen mid-block.
        if (p.readPosition >= p.endPosition) {
            p.predictors = p.loopPredictors;
            GetSoundChannels().streamEnded = 1;
            kit::FileLayerSeek(p.file, p.loopPosition, 0);
            p.readPosition = p.loopPosition;
        }
        // Takes no more than remains before the data end, so a block can be built from the tail
        // and then from the loop part. E.g. 100 bytes still needed with 30 left before the end
        // gives 30 now and 70 after the wrap.
        const std::int64_t take = std::min(n - filled, p.endPosition - p.readPosition);
        ReadZeroFilled(p.input.data() + filled, take);
        // take is a whole number of frames, since dataSize and loopStart are both multiples of the
        // channel count.
        DecodeWadyBlock(p.input.data() + filled, p.pcm.data() + filled, static_cast<int>(take / p.channels), p.scale,
                        p.predictors, p.channels, PlayOnceAfterWrap());
        filled += take;
        p.readPosition += take;
    }
}

}  // namespace

bool ParseWadyHeader(const std::uint8_t* bytes, std::size_t size, WadyHeader& header) {
    // Field offsets: scale at byte 5, channels at 6, rate at 8, data size at 12, loop start at 24,
    // and the two loop predictors at 28 and 30.
    if (size < static_cast<std::size_t>(kWadyHeaderSize) || std::memcmp(bytes, "WADY", 4) != 0) return false;
    header.scale = bytes[5];
    header.channels = U16(bytes + 6);
    header.rate = U32(bytes + 8);
    header.dataSize = U32(bytes + 12);
    header.loopStart = U32(bytes + 24);
    header.loopPredictors[0] = static_cast<std::int16_t>(U16(bytes + 28));
    header.loopPredictors[1] = static_cast<std::int16_t>(U16(bytes + 30));
    if (header.channels != 1 && header.channels != 2) return false;
    // In 64 bits: a huge rate must not wrap into a small product. Any rate
    // the buffers hold plays; only none at all is no music.
    const std::uint64_t samplesPerSecond = std::uint64_t{header.rate} * header.channels;
    if (header.rate == 0 || samplesPerSecond > kWadyMaxSamplesPerSecond) return false;
    const auto ch = static_cast<std::uint32_t>(header.channels);
    // Rejects empty data and any data size or loop start that would split a frame across channels.
    if (header.dataSize == 0 || header.dataSize % ch != 0 || header.loopStart % ch != 0) return false;
    // The loop start must lie inside the data, or the wrap in DecodeNextSecond would find nothing
    // to read.
    return header.loopStart < header.dataSize;
}

void DecodeWadyBlock(const std::uint8_t* input, std::int16_t* output, int frames, int scale,
                     std::array<std::int16_t, 2>& predictors, int channels, bool silent) {
    // Samples are interleaved; for stereo even indices are channel 0 and odd ones channel 1.
    const int count = frames * channels;
    for (int i = 0; i < count; ++i) {
        const int c = channels == 2 ? (i & 1) : 0;
        const int b = input[i];
        std::int16_t& p = predictors[static_cast<std::size_t>(c)];
        // A byte with the top bit set replaces the predictor outright. E.g. 0x81 gives 512 and
        // 0xC0 gives -32768.
        if (b >= 128) {
            // Low seven bits as a two's-complement number, times 512.
            p = static_cast<std::int16_t>(static_cast<std::int8_t>(static_cast<std::uint8_t>(b << 1)) * 256);
        } else {
            // A delta byte adds scale times its signed step; the sum wraps modulo 16 bits through
            // the unsigned cast rather than clamping.
            p = static_cast<std::int16_t>(static_cast<std::uint16_t>(p + scale * kSignedSteps[static_cast<std::size_t>(b)]));
        }
        output[i] = silent ? 0 : p;
    }
}

// The work buffers are sized only here, and only when the device is ready; otherwise
// DirectSoundStreamReady stays 0 and OpenWadyStream refuses every stream.
void InitDirectSoundStream() {
    DirectSoundStreamReady = kit::IsSoundDeviceReady() ? 1 : 0;
    if (!DirectSoundStreamReady) return;
    g_player.input.assign(kWadyInputBytes, 0);
    g_player.pcm.assign(kWadyInputBytes, 0);
    g_player.open = false;
}

int OpenWadyStream(std::string_view archivePath, std::int64_t offset) {
    if (!DirectSoundStreamReady) return -1;
    WadyStreamPlayer& p = g_player;
    // Any previous stream is closed and its fade cleared before the new file is opened.
    CloseBgmStream();
    p.fadeCounter = 0;
    const std::int64_t file = kit::FileLayerOpen(archivePath);
    if (!file) return -1;
    std::uint8_t head[kWadyHeaderSize];
    WadyHeader header;
    // A bad offset, a failed seek or short read, or a rejected header closes the file and reports
    // the archive.
    if (offset < 0 || kit::FileLayerSeek(file, offset, 0) != 0 || kit::FileLayerRead(file, head, kWadyHeaderSize) != kWadyHeaderSize ||
        !ParseWadyHeader(head, sizeof head, header)) {
        kit::FileLayerClose(file);
        ReportScriptMessage(kScriptError, std::string(archivePath) + ": no playable WADY music here");
        return -1;
    }
    // A cut archive plays the missing part as silence; say so once.
    const std::int64_t dataEnd = offset + kWadyHeaderSize + static_cast<std::int64_t>(header.dataSize);
    if (const std::int64_t fileSize = kit::FileLayerSize(file); fileSize >= 0 && dataEnd > fileSize)
        ReportScriptMessage(kPlainMessage, std::string(archivePath) + ": the WADY music runs past the end of the file (" +
                                               std::to_string(dataEnd - fileSize) + " bytes missing); they play as silence");
    p.file = file;
    p.open = true;
    p.scale = header.scale;
    p.channels = header.channels;
    p.rate = header.rate;
    // Bytes in one second of 16-bit PCM. E.g. 22050 Hz stereo gives 22050 * 2 * 2 = 88200.
    p.blockBytes = static_cast<int>(header.rate) * 2 * header.channels;
    p.endPosition = offset + kWadyHeaderSize + header.dataSize;
    p.loopPosition = offset + kWadyHeaderSize + header.loopStart;
    p.loopPredictors = header.loopPredictors;
    p.predictors = {0, 0};
    // Two PCM blocks in bytes equals four seconds of one-byte input samples. E.g. 22050 Hz stereo
    // gives 176400 bytes.
    const std::int64_t fourSeconds = 2 * static_cast<std::int64_t>(p.blockBytes);
    ReadZeroFilled(p.input.data(), fourSeconds);
    p.readPosition = offset + kWadyHeaderSize + fourSeconds;
    GetSoundChannels().streamEnded = 0;
    // Data shorter than four seconds is decoded once into a zeroed buffer, so the rest of the ring
    // plays silence.
    p.shortStream = header.dataSize < fourSeconds;
    if (p.shortStream) {
        std::fill(p.pcm.begin(), p.pcm.end(), 0);
        DecodeWadyBlock(p.input.data(), p.pcm.data(), static_cast<int>(header.dataSize / static_cast<std::uint32_t>(p.channels)),
                        p.scale, p.predictors, p.channels);
    } else {
        // Four seconds of frames, which fill all four ring blocks.
        DecodeWadyBlock(p.input.data(), p.pcm.data(), static_cast<int>(4 * header.rate), p.scale, p.predictors, p.channels);
    }
    // Only when the kit gives a buffer is the PCM written and played; the pump and volume calls
    // skip a buffer of -1.
    p.buffer = kit::CreatePcmRingBuffer(static_cast<int>(p.rate), p.channels, kRingBlocks * p.blockBytes);
    if (p.buffer >= 0) {
        kit::WritePcmRingBuffer(p.buffer, 0, p.pcm.data(), kRingBlocks * p.blockBytes);
        kit::SetPcmRingBufferPosition(p.buffer, 0);
        ApplyBgmStreamVolume();
        // The second argument is 0 for a short stream, which plays once, and 1 for a looping one.
        kit::PlayPcmRingBuffer(p.buffer, p.shortStream ? 0 : 1);
        p.nextBlock = 0;
    }
    p.pumpCounter = 0;
    GetEngineRuntime().bgmStreamState = 1;
    return 0;
}

// Does nothing when no stream is open; otherwise frees the ring and the file and sets the stream
// state to 0.
void CloseBgmStream() {
    WadyStreamPlayer& p = g_player;
    if (!p.open) return;
    p.open = false;
    if (p.buffer >= 0) {
        kit::DeletePcmRingBuffer(p.buffer);
        p.buffer = -1;
    }
    if (p.file) kit::FileLayerClose(p.file);
    p.file = 0;
    GetEngineRuntime().bgmStreamState = 0;
}

void ApplyBgmStreamVolume() {
    const int master = GetCategoryVolume(kCategoryMaster);
    const int music = GetCategoryVolume(kCategoryBgm);
    // Base attenuation falls as master times music volume rises. E.g. 120 and 100 give 5420 - 1000
    // = 4420.
    int a = 5420 - master * music / 12;
    int f = 0;
    if (g_player.fadeCounter != 0) {
        // Amplitude falls in a straight line from full to nothing over the
        // fade's updates.
        const double gain = 1.0 - std::min(g_player.fadeCounter, kFadeEnd) / static_cast<double>(kFadeEnd);
        f = gain <= 0.0 ? kSilentAttenuation : static_cast<int>(std::lround(-2000.0 * std::log10(gain)));
        // E.g. fadeCounter 500 gives a gain of 0.5 and f = round(-2000 * log10 0.5) = 602; f is
        // capped so that a + f never exceeds the silent value.
        f = std::min(f, kSilentAttenuation - a);
    }
    // An inactive window or system screen state 7 mutes the music fully while leaving it playing.
    if (GetSoundChannels().windowActive == 0 || GetModeWords().systemScreenState == 7) f = kSilentAttenuation - a;
    // A zero master or music volume is silence whatever the fade.
    if (master == 0 || music == 0) {
        a = kSilentAttenuation;
        f = 0;
    }
    if (g_player.buffer >= 0) kit::SetPcmRingBufferVolume(g_player.buffer, -(a + f));
}

// The fade also starts at step, so a step of 0 means no fade.
void SetBgmStreamFade(int step) {
    g_player.fadeCounter = step;
    g_player.fadeStep = step;
}

void PumpBgmStream() {
    WadyStreamPlayer& p = g_player;
    if (!DirectSoundStreamReady || p.buffer < 0 || !p.open) return;
    // A fading stream closes itself once the counter passes kFadeEnd; the counter is cleared again
    // after the close.
    if (p.fadeCounter != 0) {
        p.fadeCounter += p.fadeStep;
        if (p.fadeCounter > kFadeEnd) {
            CloseBgmStream();
            p.fadeCounter = 0;
            return;
        }
    }
    if (p.shortStream) return;
    // The first seven pumps after an open never refill.
    if (++p.pumpCounter < 8) return;
    const int position = kit::GetPcmRingBufferPosition(p.buffer);
    if (position < 0) return;
    // The block under the play position must not be overwritten, so the loop refills every block
    // from nextBlock up to it. E.g. nextBlock 3 while block 1 plays refills blocks 3 and 0.
    const int playing = position / p.blockBytes;
    while (p.nextBlock != playing) {
        DecodeNextSecond();
        kit::WritePcmRingBuffer(p.buffer, p.nextBlock * p.blockBytes, p.pcm.data(), p.blockBytes);
        p.nextBlock = (p.nextBlock + 1) % kRingBlocks;
    }
}

bool HasBgmStreamBuffer() { return g_player.buffer >= 0; }

bool BgmStreamFading() { return g_player.fadeCounter != 0; }

// Pauses only a playing stream (state 1) and marks it paused (state 2).
void PauseBgmStream() {
    if (g_player.buffer < 0) return;
    if (GetEngineRuntime().bgmStreamState == 1) {
        kit::StopPcmRingBuffer(g_player.buffer);
        GetEngineRuntime().bgmStreamState = 2;
    }
}

// Starts the ring in its own mode whatever the state was, and marks it playing.
void ResumeBgmStream() {
    if (g_player.buffer < 0) return;
    kit::PlayPcmRingBuffer(g_player.buffer, g_player.shortStream ? 0 : 1);
    GetEngineRuntime().bgmStreamState = 1;
}

int GetBgmStreamBuffer() { return g_player.buffer; }
int GetBgmStreamBlockBytes() { return g_player.blockBytes; }

}  // namespace tsuzuri
