#include "presentation/layer_image_cache.h"

#include "kit/graph.h"
#include "presentation/image_cache.h"

namespace tsuzuri {

namespace {

void Empty(LayerImageCacheEntry& entry, bool deleteGraph) {
    if (deleteGraph && entry.graph != -1) kit::DeleteGraphHandle(entry.graph);
    entry.name.clear();
    entry.graph = -1;
    entry.life = 0;
}

}  // namespace

int LookupLayerImageCache(std::span<LayerImageCacheEntry> entries, std::string_view name, int life,
                          LayerCacheVictim victim) {
    if (name.empty()) {
        for (LayerImageCacheEntry& entry : entries) Empty(entry, true);
        return -1;
    }
    for (LayerImageCacheEntry& entry : entries) {
        if (entry.life <= 0) continue;
        if (--entry.life == 0) Empty(entry, true);
    }
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        LayerImageCacheEntry& entry = entries[static_cast<std::size_t>(i)];
        if (!entry.name.empty() && entry.name == name) {
            entry.life = life;
            return i;
        }
        if (victim == LayerCacheVictim::kLowestLife) {
            if (chosen == -1 || entry.life < entries[static_cast<std::size_t>(chosen)].life) chosen = i;
        } else if (chosen == -1 && entry.name.empty()) {
            chosen = i;
        }
    }
    if (chosen == -1) return -1;
    int width = 0;
    int height = 0;
    const int image = LoadImageCached(name, &width, &height);
    if (image == -1) return -1;
    LayerImageCacheEntry& entry = entries[static_cast<std::size_t>(chosen)];
    if (entry.graph != -1) kit::DeleteGraphHandle(entry.graph);
    entry.graph = kit::ConvertSoftImageToGraph(image);
    entry.softImage = image;
    entry.name = std::string(name);
    entry.width = width;
    entry.height = height;
    entry.life = life;
    return chosen;
}

void ForgetLayerImageCache(std::span<LayerImageCacheEntry> entries) {
    for (LayerImageCacheEntry& entry : entries) Empty(entry, false);
}

}  // namespace tsuzuri
