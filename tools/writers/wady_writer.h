// Encodes 16-bit PCM as a WADY music stream (the engine's own music format
// in "tn_bgm.trn"): a 48-byte header, then one byte per sample and channel,
// each either a step from the 64-entry table times the stream's scale, added
// to the channel's running value, or an absolute value in steps of 512.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tsuzuri::writers {

// samples are interleaved frames (channels samples each). The stream loops
// to its start. Returns the member's bytes, or an empty vector with the
// reason in error: 1 or 2 channels only, at most 88200 samples a second in
// all (what the player's buffers hold), an incomplete last frame, no
// samples, or data past 4 GiB.
std::vector<std::uint8_t> EncodeWady(const std::vector<std::int16_t>& samples, int channels, int rate,
                                     std::string& error);

}  // namespace tsuzuri::writers
