// Writes 32-bit pixels (0xAARRGGBB words) as an RGBA PNG file at a host path
// (tests' failure pictures, screenshots). The file is written through a
// temporary file and renamed, so a failed write leaves no half picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

bool SaveArgbPixelsAsPng(const std::string& hostPath, const std::uint32_t* pixels, int width,
                         int height, int pitchInPixels);
// The same PNG bytes in memory.
bool EncodeArgbPixelsAsPng(const std::uint32_t* pixels, int width, int height, int pitchInPixels,
                           std::vector<std::uint8_t>& out);

}  // namespace kit
