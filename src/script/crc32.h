// CRC-32 with which save files detect damage: the reflected table of the
// polynomial 0xEDB88320, with no inversion before or after, so the callers
// start from 0 and store the result as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsuzuri {

std::uint32_t UpdateCrc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc);

}  // namespace tsuzuri
