/*
 * One process-wide state, 1 until seeded, is read and written by seeding, drawing and the get and
 * set functions alike.
 */
#include "core/crt_random.h"

namespace tsuzuri {

namespace {
std::uint32_t g_state = 1;
}

void SeedCrtRandom(std::uint32_t seed) {
    g_state = seed;
    CrtRandom();
}

int CrtRandom() {
    g_state = g_state * 22695477u + 1u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

std::uint32_t GetCrtRandomState() { return g_state; }
void SetCrtRandomState(std::uint32_t state) { g_state = state; }

}  // namespace tsuzuri
