/*
 * Encodes interleaved 16-bit samples into the WADY byte stream. EncodeWady checks its input, takes
 * one scale for the whole stream from ChooseScale, writes the 48-byte header, and then writes one
 * byte per sample produced by EncodeSample. Each channel keeps its own predictor. EncodeSample
 * moves that predictor to the value of the byte it picks, so each next byte is chosen against the
 * value the stream already holds.
 */
#include "writers/wady_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace tsuzuri::writers {

namespace {

constexpr std::array<int, 64> kSteps = {
    0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,  49,  54,  59,  64,  70,  76,
    82,  88,  95,  102, 109, 116, 124, 132, 140, 148, 160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285,
    300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};

// The delta a byte below 128 adds, before the scale: bit 6 is the sign.
int SignedStep(int code) { return code < 64 ? kSteps[static_cast<std::size_t>(code)] : -kSteps[static_cast<std::size_t>(code - 64)]; }

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

// The scale that lets the largest step (1000) follow the steepest change of
// the signal; at least 1, at most 255.
int ChooseScale(const std::vector<std::int16_t>& samples, int channels) {
    int steepest = 0;
    for (std::size_t i = static_cast<std::size_t>(channels); i < samples.size(); ++i)
        steepest = std::max(steepest, std::abs(int(samples[i]) - int(samples[i - static_cast<std::size_t>(channels)])));
    // For example, a steepest jump of 2500 gives (2500+999)/1000 = 3, and 3 × 1000 covers it. A
    // silent or one-frame signal gives the floor of 1.
    return std::clamp((steepest + 999) / 1000, 1, 255);
}

// The byte whose decoded value comes nearest the target from predictor p;
// p becomes that value. Deltas that would wrap round 16 bits are not used.
std::uint8_t EncodeSample(int target, int scale, std::int16_t& p) {
    int bestCode = 0x80;
    int bestValue = 0;
    // Absolute codes: 7-bit two's complement times 512.
    const int k = std::clamp((target >= 0 ? target + 256 : target - 256) / 512, -64, 63);
    bestCode = 0x80 | (k & 0x7F);
    bestValue = k * 512;
    for (int code = 0; code < 128; ++code) {
        const int value = p + scale * SignedStep(code);
        if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) continue;
        // The comparison is strict, so on a tie the absolute code is kept, and among steps the
        // lowest code wins.
        if (std::abs(target - value) < std::abs(target - bestValue)) {
            bestCode = code;
            bestValue = value;
        }
    }
    // The predictor follows the chosen value rather than the target, so rounding errors do not
    // build up from sample to sample.
    p = static_cast<std::int16_t>(bestValue);
    return static_cast<std::uint8_t>(bestCode);
}

}  // namespace

std::vector<std::uint8_t> EncodeWady(const std::vector<std::int16_t>& samples, int channels, int rate,
                                     std::string& error) {
    if (channels != 1 && channels != 2) {
        error = "WADY music has 1 or 2 channels, not " + std::to_string(channels);
        return {};
    }
    // The product is taken in long long, so a huge rate cannot overflow int before the limit is
    // checked.
    if (rate <= 0 || static_cast<long long>(rate) * channels > 88200) {
        error = "WADY music holds at most 88200 samples a second (44100 Hz stereo); this has " +
                std::to_string(static_cast<long long>(rate) * channels);
        return {};
    }
    if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0) {
        error = samples.empty() ? "no samples" : "the last frame is incomplete";
        return {};
    }
    // The sample count is written into a 32-bit header field, and the data follows 48 bytes of
    // header.
    if (samples.size() > std::numeric_limits<std::uint32_t>::max() - 48) {
        error = "too long for a 32-bit data size";
        return {};
    }
    const int scale = ChooseScale(samples, channels);
    std::vector<std::uint8_t> out(48, 0);
    std::copy_n("WADY", 4, out.begin());
    out[5] = static_cast<std::uint8_t>(scale);
    PutU16(out, 6, static_cast<std::uint32_t>(channels));
    PutU32(out, 8, static_cast<std::uint32_t>(rate));
    PutU32(out, 12, static_cast<std::uint32_t>(samples.size()));
    // Loop start 0 with predictors 0 (bytes 24 to 31): the whole piece loops.
    PutU16(out, 32, 1);  // PCM
    PutU16(out, 34, static_cast<std::uint32_t>(channels));
    PutU32(out, 36, static_cast<std::uint32_t>(rate));
    PutU32(out, 40, static_cast<std::uint32_t>(rate * channels * 2));
    PutU16(out, 44, static_cast<std::uint32_t>(channels * 2));
    PutU16(out, 46, 16);
    out.reserve(48 + samples.size());
    std::array<std::int16_t, 2> predictors{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        out.push_back(EncodeSample(samples[i], scale, predictors[i % static_cast<std::size_t>(channels)]));
    return out;
}

}  // namespace tsuzuri::writers
