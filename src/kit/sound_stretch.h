// Inside the kit: the pitch-keeping time stretch of decoded sounds.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Stretches interleaved 16-bit PCM so that it lasts scale times as long,
// keeping its pitch. False when it cannot (the caller keeps the original).
bool StretchPcm(const std::vector<std::int16_t>& in, int rate, int channels, double scale, std::vector<std::int16_t>& out);

}  // namespace kit
