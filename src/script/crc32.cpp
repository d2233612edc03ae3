#include "script/crc32.h"

#include "kit/crc32.h"

namespace tsuzuri {

std::uint32_t UpdateCrc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc) {
    // zlib inverts the CRC before and after its table walk; inverting around
    // the call cancels both and leaves the bare walk the save files use.
    if (data == nullptr || length == 0) return crc;
    return ~kit::ZlibCrc32(~crc, data, length);
}

}  // namespace tsuzuri
