// Inside the kit: the decoders behind LoadImageFileToSoftImage, each from
// bytes in memory into 32-bit B, G, R, A pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/image_decode.h"

namespace kit {

// The size test every decoder applies before it allocates: each side
// 1..16384, and no more pixels than the data could hold even at the best
// compression any of these formats reaches.
bool IsDecodableSize(std::int64_t width, std::int64_t height, std::size_t dataSize);
// Allocates width x height pixels; false when memory cannot be had.
bool AllocatePicture(DecodedPicture& picture, int width, int height);

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error);
bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error);

}  // namespace kit
