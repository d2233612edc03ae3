// The C run-time's pseudo-random generator, reproduced exactly because scripts
// and saves depend on its sequence: state = state * 22695477 + 1 (mod 2^32),
// value = (state >> 16) & 0x7FFF.
#pragma once

#include <cstdint>

namespace tsuzuri {

constexpr int kCrtRandMax = 0x7FFF;

// Sets the state to seed and drops one draw, as the run-time's seeding does.
void SeedCrtRandom(std::uint32_t seed);
// Next value, 0 to 32767.
int CrtRandom();

// The generator's whole state, for tests and for callers that must not
// disturb the shared sequence.
std::uint32_t GetCrtRandomState();
void SetCrtRandomState(std::uint32_t state);

}  // namespace tsuzuri
