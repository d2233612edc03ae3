/*
 * Checks UpdateCrc32, a CRC-32 with the reflected polynomial 0xEDB88320 and no inversion of the
 * starting or final value, against a bit-at-a-time reference. Data fed in pieces, with each
 * returned value passed back in as the next start, must give the same value as one whole pass.
 */
#include "script/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tsuzuri;

namespace {

// The bare table walk, written out bit by bit as an independent reference.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& data, std::uint32_t crc) {
    for (std::uint8_t b : data) {
        // Each byte is XORed into the low bits and then shifted out one bit at a time, XORing the
        // polynomial whenever a 1 leaves.
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
    }
    return crc;
}

}  // namespace

TEST(Crc32, HasNoInversionBeforeOrAfter) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(UpdateCrc32(abc, 3, 0), 0xCA6598D0u);
    // A zero length returns the starting value unchanged, even with a null pointer.
    EXPECT_EQ(UpdateCrc32(abc, 0, 0x1234u), 0x1234u);
    EXPECT_EQ(UpdateCrc32(nullptr, 0, 7u), 7u);
}

TEST(Crc32, IncrementalEqualsWholeAndMatchesTheBitwiseWalk) {
    std::vector<std::uint8_t> data(10007);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 5));
    std::uint32_t whole = UpdateCrc32(data.data(), data.size(), 0);
    std::uint32_t first = UpdateCrc32(data.data(), 4000, 0);
    // The first 4000 bytes' value is carried into the rest.
    EXPECT_EQ(UpdateCrc32(data.data() + 4000, data.size() - 4000, first), whole);
    EXPECT_EQ(whole, BitwiseCrc(data, 0));
    EXPECT_EQ(UpdateCrc32(data.data(), 100, 0xDEADBEEFu),
              BitwiseCrc(std::vector<std::uint8_t>(data.begin(), data.begin() + 100), 0xDEADBEEFu));
}
