// Layer caches: small fixed tables of graphs of the pictures that the layers
// draw (background parts, sprite bodies, sprite parts). Every lookup ages
// every entry, so a picture that no lookup has asked for in `life` lookups
// is let go, while one that a layer keeps asking for stays drawable.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tsuzuri {

struct LayerImageCacheEntry {
    std::string name;    // "" empty
    int graph = -1;
    int softImage = -1;  // borrowed from the ImageCache: valid only until its next load
    int width = 0;
    int height = 0;
    int life = 0;
    int x = 0;           // the offset of the part line that used the entry last
    int y = 0;
    // Drawn by a shown layer: it does not age and no miss replaces it.
    bool pinned = false;
};

// Which entry a miss replaces.
enum class LayerCacheVictim {
    kLowestLife,  // the lowest life, the first of equals (an empty entry has life 0)
    kFirstFree,   // the first empty entry; none empty: the miss fails
};

// The family rule. The empty name empties every entry and returns -1.
// Otherwise: a hit gets the life again before anything ages, so a name still
// cached is always found; every other living entry that is not pinned ages
// by 1 (and is emptied at 0); a miss loads the picture through
// LoadImageCached into the victim with a new graph. The entry's index, or -1
// when the picture is missing (or no entry may be replaced, which kFirstFree
// reports as a design fault).
int LookupLayerImageCache(std::span<LayerImageCacheEntry> entries, std::string_view name, int life,
                          LayerCacheVictim victim);

// After every graph is gone: every entry emptied (name "", graph none, life 0).
void ForgetLayerImageCache(std::span<LayerImageCacheEntry> entries);

}  // namespace tsuzuri
