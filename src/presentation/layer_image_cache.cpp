/*
 * Looks up pictures by name in a caller's fixed table of layer cache entries. Each lookup ages
 * every other unpinned entry and loads a miss into a victim entry that the chosen rule picks.
 * ForgetLayerImageCache empties the table without deleting any graph, for use once the graphs are
 * already gone.
 */
#include "presentation/layer_image_cache.h"

#include "core/script_message.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "presentation/image_cache.h"

namespace tsuzuri {

namespace {

// Returns an entry to the empty state; deleteGraph is false when the graph is already gone.
// softImage, width and height are left as they were.
void Empty(LayerImageCacheEntry& entry, bool deleteGraph) {
    if (deleteGraph && entry.graph != -1) kit::DeleteGraphHandle(entry.graph);
    entry.name.clear();
    entry.graph = -1;
    entry.life = 0;
    entry.pinned = false;
}

}  // namespace

int LookupLayerImageCache(std::span<LayerImageCacheEntry> entries, std::string_view name, int life,
                          LayerCacheVictim victim) {
    if (name.empty()) {
        for (LayerImageCacheEntry& entry : entries) Empty(entry, true);
        return -1;
    }
    int hit = -1;
    // Empty entries never match; if a name sits in two entries, the last one wins.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (!entries[static_cast<std::size_t>(i)].name.empty() && entries[static_cast<std::size_t>(i)].name == name) hit = i;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        LayerImageCacheEntry& entry = entries[static_cast<std::size_t>(i)];
        // The hit is skipped before aging so its life is not cut. With life 3, an entry that three
        // other lookups pass over goes 2, 1, 0 and is emptied on the third.
        if (i == hit || entry.pinned || entry.life <= 0) continue;
        if (--entry.life == 0) Empty(entry, true);
    }
    if (hit != -1) {
        entries[static_cast<std::size_t>(hit)].life = life;
        return hit;
    }
    // kLowestLife takes the first unpinned entry with the lowest life, which includes empty
    // entries and ones just emptied by aging (life 0). kFirstFree takes only the first unpinned
    // empty one.
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const LayerImageCacheEntry& entry = entries[static_cast<std::size_t>(i)];
        if (entry.pinned) continue;
        if (victim == LayerCacheVictim::kLowestLife) {
            if (chosen == -1 || entry.life < entries[static_cast<std::size_t>(chosen)].life) chosen = i;
        } else if (chosen == -1 && entry.name.empty()) {
            chosen = i;
        }
    }
    if (chosen == -1) {
        if (victim == LayerCacheVictim::kFirstFree) ReportScriptMessage(kScriptError, kit::Sj("エンジンの設計ミス"));
        return -1;
    }
    int width = 0;
    int height = 0;
    const int image = LoadImageCached(name, &width, &height);
    // A missing picture leaves the victim untouched, so a failed load costs no entry.
    if (image == -1) return -1;
    LayerImageCacheEntry& entry = entries[static_cast<std::size_t>(chosen)];
    // The victim's old graph is deleted. The soft image is only recorded, and it stays with the
    // image cache.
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
