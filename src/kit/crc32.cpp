#include "kit/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kit {

std::uint32_t ZlibCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
    uLong value = crc;
    // zlib takes lengths as uInt; longer data goes in pieces.
    while (length > 0) {
        std::size_t piece = std::min<std::size_t>(length, std::numeric_limits<uInt>::max());
        value = crc32(value, data, static_cast<uInt>(piece));
        data += piece;
        length -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace kit
