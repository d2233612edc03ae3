/*
 * Loads still pictures by name through a decoder, keeps them as soft images in a fixed array of
 * slots that are searched by name, and applies the colour tone and negative filters to each
 * picture as it is decoded. LoadImageCached first compares the filter words with those last seen
 * and empties the cache when they have changed. It then searches the slots from 0 up to count,
 * calls MakeRoom to fit the KB budget, decodes the picture and writes it at the cursor slot. The
 * count, the cursor and the KB total are shared state that every step keeps in step.
 */
#include "presentation/image_cache.h"

#include <cstddef>
#include <string>
#include <utility>

#include "core/engine_state.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "data/picture_lookup.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/sprites.h"

namespace tsuzuri {

namespace {

ImageCache g_cache;
ImageCacheDecoder g_decoder = nullptr;

// A decoder set through SetImageCacheDecoder takes precedence; when none is set, the archive
// lookup decodes the name.
int Decode(std::string_view name) { return g_decoder ? g_decoder(name) : LoadArchiveImage(name); }

void FreeEntry(ImageCacheEntry& entry) {
    if (entry.softImage != -1) kit::DeleteSoftImageHandle(entry.softImage);
    // Resetting the entry leaves its name empty and its image -1, so a freed slot never matches a
    // lookup.
    entry = ImageCacheEntry{};
}

// Every slot is freed, including the last one, which lookups never reach; the remembered filter
// words are left as they are.
void FlushSlots() {
    for (ImageCacheEntry& entry : g_cache.entries) FreeEntry(entry);
    g_cache.totalKb = 0;
    g_cache.count = 0;
    g_cache.cursor = 0;
}

int BudgetKb() {
    return GetUserConfigurationWord(kUserLowMemoryCache) != 0 ? kImageCacheLowMemoryBudgetKb : kImageCacheBudgetKb;
}

// Evicts the oldest searchable pictures until the total fits and a slot is
// free. Once nothing searchable is left, the picture in the last slot (which
// lookups never reach) goes too; an empty cache ends the loop.
void MakeRoom() {
    const int budget = BudgetKb();
    // MakeRoom runs before the new picture is decoded, so only pictures already held are weighed.
    // The new picture's size is added afterwards, and the total can stay above the budget until
    // the next load.
    while (g_cache.totalKb > budget || g_cache.count >= kImageCacheSlotCount) {
        if (g_cache.count > 0) {
            // A cursor inside the searchable range names the next slot to be overwritten;
            // otherwise slot 0 goes.
            const int victim = g_cache.cursor < g_cache.count ? g_cache.cursor : 0;
            g_cache.totalKb -= g_cache.entries[victim].sizeKb;
            FreeEntry(g_cache.entries[victim]);
            // Later slots shift down to keep their order. For example, with count 3 and victim 1,
            // slot 2 moves to slot 1, slot 2 is cleared and count becomes 2.
            for (int k = victim; k + 1 < g_cache.count; ++k) g_cache.entries[k] = std::move(g_cache.entries[k + 1]);
            g_cache.entries[g_cache.count - 1] = ImageCacheEntry{};
            --g_cache.count;
            if (g_cache.cursor > g_cache.count) g_cache.cursor = g_cache.count;
            continue;
        }
        bool freed = false;
        for (ImageCacheEntry& entry : g_cache.entries) {
            if (entry.softImage == -1) continue;
            g_cache.totalKb -= entry.sizeKb;
            FreeEntry(entry);
            freed = true;
            break;
        }
        // When no slot holds a picture, nothing is left to free, so the total is zeroed and the
        // loop ends.
        if (!freed) {
            g_cache.totalKb = 0;
            break;
        }
    }
}

// One loop per mode, so that each runs without a branch per pixel.
template <bool kGrey>
void TonePixels(const kit::SoftImageView& view, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    for (int y = 0; y < view.height; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(view.bytes + static_cast<std::ptrdiff_t>(y) * view.pitch);
        for (int x = 0; x < view.width; ++x) {
            const std::uint32_t c = p[x];
            std::uint32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
            // Grey mode averages the three channels first; for example, 30, 60 and 90 all become
            // 60.
            if constexpr (kGrey) b = g = r = (b + g + r) / 3;
            // Each channel is multiplied by its factor over 256 and alpha is kept; for example,
            // red 200 with factor 128 gives 100.
            p[x] = (c & 0xFF000000u) | ((r * red >> 8) << 16) | ((g * green >> 8) << 8) | (b * blue >> 8);
        }
    }
}

void ApplyColorTone(const kit::SoftImageView& view, std::int32_t tone) {
    // Bits 24 to 26 choose the mode: 0 makes the picture grey and then scales it, and 1 only
    // scales it. Other modes leave the pixels as decoded.
    const int mode = (tone >> 24) & 7;
    const std::uint32_t red = (tone >> 16) & 0xFF, green = (tone >> 8) & 0xFF, blue = tone & 0xFF;
    if (mode == 0) TonePixels<true>(view, red, green, blue);
    if (mode == 1) TonePixels<false>(view, red, green, blue);
}

void InvertColours(const kit::SoftImageView& view) {
    for (int y = 0; y < view.height; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(view.bytes + static_cast<std::ptrdiff_t>(y) * view.pitch);
        // The XOR flips blue, green and red and leaves alpha unchanged.
        for (int x = 0; x < view.width; ++x) p[x] ^= 0x00FFFFFFu;
    }
}

const std::string& MissingSuffix() {
    static const std::string suffix = kit::Sj(" がない");
    return suffix;
}

}  // namespace

const ImageCache& GetImageCache() { return g_cache; }

void SetImageCacheDecoder(ImageCacheDecoder decoder) { g_decoder = decoder; }

int LoadImageCached(std::string_view name, int* width, int* height) {
    const std::int32_t tone = GetEngineStateWord(engine_state::kColorTone);
    const std::int32_t negative = GetEngineStateWord(engine_state::kNegativeImage);
    if (tone != g_cache.lastColorTone || negative != g_cache.lastNegative) {
        // Pictures decoded under the old filters must not be shown under the
        // new ones, nor the layers' pictures made from them.
        g_cache.lastColorTone = tone;
        g_cache.lastNegative = negative;
        FlushSlots();
        LoadSpritePartCached("");
        LoadBgPartCached("");
        LoadSpriteImageCached("");
    }
    if (name.empty()) {
        FlushSlots();
        return -1;
    }

    if (tone == 0 || negative != 0) {
        for (int i = 0; i < g_cache.count; ++i) {
            const ImageCacheEntry& entry = g_cache.entries[i];
            // A filtered picture is never found, even by its stand-in name.
            if (entry.name != name || name == kFilteredPictureName) continue;
            if (width) *width = entry.width;
            if (height) *height = entry.height;
            return entry.softImage;
        }
    }

    MakeRoom();
    const int image = Decode(name);
    const kit::SoftImageView view = image >= 0 ? kit::GetSoftImageView(image) : kit::SoftImageView{};
    // A failed decode, or a picture that is not 32-bit, is dropped and reported, and the outputs
    // are left unwritten.
    if (!view.bytes || view.bytesPerPixel != 4) {
        if (image >= 0) kit::DeleteSoftImageHandle(image);
        ReportScriptProblem("GRA:" + std::string(name) + MissingSuffix());
        return -1;
    }
    std::string entryName(name);
    if (tone != 0) {
        ApplyColorTone(view, tone);
        entryName = kFilteredPictureName;
    }
    if (negative != 0) {
        if (negative & 1) InvertColours(view);
        entryName = kFilteredPictureName;
    }

    // A cursor past the last slot wraps to slot 0.
    const int slot = g_cache.cursor < kImageCacheSlotCount ? g_cache.cursor : 0;
    ImageCacheEntry& entry = g_cache.entries[slot];
    if (entry.softImage != -1) g_cache.totalKb -= entry.sizeKb;
    FreeEntry(entry);
    entry.name = std::move(entryName);
    entry.softImage = image;
    entry.width = view.width;
    entry.height = view.height;
    // For example, 800 x 600 gives 1,920,000 bytes, which is 1875 KB; the shift rounds down.
    entry.sizeKb = static_cast<int>((static_cast<long long>(view.width) * view.height * 4) >> 10);
    g_cache.totalKb += entry.sizeKb;
    if (width) *width = view.width;
    if (height) *height = view.height;

    // Writing at count appends and widens the searchable range. The exception is slot 49, which is
    // filled but left outside the range while the cursor wraps to 0, so count stays at most 49.
    if (g_cache.count == slot) {
        if (slot >= kImageCacheSlotCount - 1) {
            g_cache.cursor = 0;
        } else {
            ++g_cache.count;
            g_cache.cursor = slot + 1;
        }
    } else {
        g_cache.cursor = slot + 1;
    }
    return image;
}

}  // namespace tsuzuri
