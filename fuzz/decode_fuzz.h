// Shared body of the picture-decoder fuzz targets: inputs without the
// format's signature get it put in front, so the fuzzer spends its time past
// it, and a picture that decodes must be whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/image_decode_formats.h"

template <std::size_t N, typename Decoder>
int FuzzPictureDecoder(const std::uint8_t* data, std::size_t size, const std::uint8_t (&magic)[N], Decoder decode) {
    std::vector<std::uint8_t> bytes;
    if (size < N || std::memcmp(data, magic, N) != 0) bytes.assign(magic, magic + N);
    bytes.insert(bytes.end(), data, data + size);
    kit::DecodedPicture picture;
    std::string error;
    if (decode(bytes.data(), bytes.size(), picture, error)) {
        if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
            __builtin_trap();
    }
    return 0;
}
