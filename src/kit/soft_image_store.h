// Inside the kit: the records behind soft image handles, for the graph,
// draw and decode code.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/soft_image.h"

namespace kit {

struct SoftImage {
    SoftImageFormat format = SoftImageFormat::Argb;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 32-bit formats, width x height
    std::vector<std::uint8_t> indexes;   // 8-bit format, width x height
    std::array<std::uint32_t, 256> palette{};
};

// Palette entry i becomes opaque grey (i, i, i).
void SetGreyPalette(SoftImage& image);

SoftImage* FindSoftImage(int image);
// Takes a filled record and hands out its handle (-1 when the table is full).
int AddSoftImage(SoftImage&& image);
// True when a picture of this size may be made (each side 1..16384).
bool IsPictureSizeAllowed(int width, int height);

}  // namespace kit
