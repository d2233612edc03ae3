// zlib's CRC-32, for engine code that may not see zlib itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// zlib's crc32(crc, data, length): the published CRC-32, with its inversion
// before and after.
std::uint32_t ZlibCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length);

}  // namespace kit
