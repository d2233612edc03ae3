// Feeds arbitrary bytes to the JPEG decoder. Inputs without the format's
// signature get it put in front, so the fuzzer spends its time past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/image_decode_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kMagic[] = {0xFF, 0xD8, 0xFF};
    std::vector<std::uint8_t> bytes;
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        bytes.assign(kMagic, kMagic + sizeof kMagic);
    bytes.insert(bytes.end(), data, data + size);
    kit::DecodedPicture picture;
    std::string error;
    if (kit::DecodeJpeg(bytes.data(), bytes.size(), picture, error)) {
        // A decoded picture is whole.
        if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
            __builtin_trap();
    }
    return 0;
}
