/*
 * Stretches interleaved 16-bit PCM in time through a SoundTouch tempo change of 1/scale, so scale
 * 2 halves the tempo and doubles the length. Samples go in as floats in 4096-frame chunks. The
 * output is drained after each chunk and after the final flush, converted back to clamped 16-bit,
 * then cut or padded to the exact stretched length.
 */
#include "kit/sound_stretch.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace kit {

bool StretchPcm(const std::vector<std::int16_t>& in, int rate, int channels, double scale, std::vector<std::int16_t>& out) {
    // The negated comparison also rejects a NaN scale, along with zero and negative ones.
    if (channels < 1 || channels > 8 || rate < 1000 || !(scale > 0.0)) return false;
    soundtouch::SoundTouch stretch;
    stretch.setSampleRate(static_cast<unsigned>(rate));
    stretch.setChannels(static_cast<unsigned>(channels));
    // For example, scale 1.5 sets a tempo of about 0.667.
    stretch.setTempo(1.0 / scale);
    constexpr int kChunkFrames = 4096;
    std::vector<soundtouch::SAMPLETYPE> buffer(static_cast<std::size_t>(kChunkFrames * channels));
    out.clear();
    out.reserve(static_cast<std::size_t>(static_cast<double>(in.size()) * scale) + 64);
    auto drain = [&] {
        for (;;) {
            const unsigned got = stretch.receiveSamples(buffer.data(), kChunkFrames);
            if (got == 0) break;
            // A float sample of exactly 1.0 scales to 32768, which the clamp turns into 32767.
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) * static_cast<std::size_t>(channels); ++i)
                out.push_back(static_cast<std::int16_t>(std::clamp(std::lrint(buffer[i] * 32768.0f), -32768L, 32767L)));
        }
    };
    // Integer division drops a trailing partial frame, so it never reaches the stretcher.
    const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
    for (std::size_t at = 0; at < frames; at += kChunkFrames) {
        const std::size_t n = std::min<std::size_t>(kChunkFrames, frames - at);
        for (std::size_t i = 0; i < n * static_cast<std::size_t>(channels); ++i)
            buffer[i] = static_cast<float>(in[at * static_cast<std::size_t>(channels) + i]) / 32768.0f;
        stretch.putSamples(buffer.data(), static_cast<unsigned>(n));
        drain();
    }
    // Without the flush, the last frames held inside the stretcher would never come out.
    stretch.flush();
    drain();
    // The flush pads with silence; the stretched sound keeps its own length.
    const std::size_t wanted = static_cast<std::size_t>(std::llround(static_cast<double>(frames) * scale)) * static_cast<std::size_t>(channels);
    out.resize(wanted, 0);
    return true;
}

}  // namespace kit
