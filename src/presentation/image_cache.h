// The image cache: every still picture loaded by name comes in through
// LoadImageCached, which keeps up to 50 decoded pictures as soft images under
// a memory budget and applies the script's colour filters (ColorTone,
// NegativeImage) as it loads. A holder keeps the name and its own graph; the
// soft image it is handed stays valid only until the next load, and to make
// its graph again the holder loads the name again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

inline constexpr int kImageCacheSlotCount = 50;
// The budget in KB, and while UserConfiguration word 64 (the player's low
// memory setting) is on.
inline constexpr int kImageCacheBudgetKb = 40000;
inline constexpr int kImageCacheLowMemoryBudgetKb = 20000;
inline constexpr int kUserLowMemoryCache = 64;
// The name of a picture loaded under a colour filter: no lookup finds it, so
// such a picture is decoded again at every request.
inline constexpr std::string_view kFilteredPictureName = "$$$$$";

struct ImageCacheEntry {
    std::string name;   // as the caller gave it; "" empty
    int softImage = -1;
    int sizeKb = 0;     // width x height x 4 >> 10
    int width = 0;
    int height = 0;
};

struct ImageCache {
    std::array<ImageCacheEntry, kImageCacheSlotCount> entries;
    int totalKb = 0;
    int count = 0;   // lookups search slots 0 .. count - 1 (at most 49)
    int cursor = 0;  // the slot the next picture is written to
    std::int32_t lastColorTone = 0;
    std::int32_t lastNegative = 0;
};

const ImageCache& GetImageCache();

// The picture's soft image (owned by the cache, 32-bit B, G, R, A), or -1
// when no source holds it (reported). The outputs are written only on
// success; either may be null. The empty name empties the cache and returns
// -1. Names are compared exactly: callers upper-case and remap them first.
int LoadImageCached(std::string_view name, int* width, int* height);

// What the cache decodes a name with: LoadArchiveImage (the picture lookup)
// unless set; null restores it. The function hands over a new soft image.
using ImageCacheDecoder = int (*)(std::string_view name);
void SetImageCacheDecoder(ImageCacheDecoder decoder);

}  // namespace tsuzuri
