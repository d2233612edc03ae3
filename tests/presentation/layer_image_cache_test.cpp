// The layer-cache rule with the victim the sprite parts use: the first empty
// entry, and no room when none is empty.
#include "presentation/layer_image_cache.h"

#include <gtest/gtest.h>

#include <array>

#include "kit/graph.h"
#include "kit/soft_image.h"
#include "core/script_message.h"
#include "kit/sjis.h"
#include "presentation/image_cache.h"
#include "support/scope_exit.h"

using namespace tsuzuri;

TEST(LayerImageCache, TheFirstFreeVictimFailsWhenNoEntryIsFree) {
    SetImageCacheDecoder([](std::string_view name) { return name == "MISSING" ? -1 : kit::CreateArgbSoftImage(4, 2); });
    testing_support::ScopeExit restore([] {
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
    });
    std::array<LayerImageCacheEntry, 2> entries;
    EXPECT_EQ(LookupLayerImageCache(entries, "A", 3, LayerCacheVictim::kFirstFree), 0);
    EXPECT_EQ(LookupLayerImageCache(entries, "B", 3, LayerCacheVictim::kFirstFree), 1);
    EXPECT_EQ(entries[1].width, 4);
    EXPECT_EQ(entries[1].height, 2);
    int w = 0, h = 0;
    EXPECT_EQ(kit::GetGraphSize(entries[1].graph, &w, &h), 0);
    EXPECT_EQ(LookupLayerImageCache(entries, "C", 3, LayerCacheVictim::kFirstFree), -1);  // none free
    EXPECT_EQ(entries[0].life, 1);
    EXPECT_EQ(LookupLayerImageCache(entries, "B", 3, LayerCacheVictim::kFirstFree), 1);   // a hit
    EXPECT_EQ(entries[0].name, "");  // A aged out
    EXPECT_EQ(LookupLayerImageCache(entries, "MISSING", 3, LayerCacheVictim::kFirstFree), -1);
    EXPECT_EQ(LookupLayerImageCache(entries, "C", 3, LayerCacheVictim::kFirstFree), 0);
    // After every graph is gone, the entries are emptied without deleting.
    ForgetLayerImageCache(entries);
    for (const LayerImageCacheEntry& entry : entries) {
        EXPECT_EQ(entry.name, "");
        EXPECT_EQ(entry.graph, -1);
        EXPECT_EQ(entry.life, 0);
    }
}

TEST(LayerImageCache, ANameStillCachedIsFoundBeforeAnythingAgesAndPinnedEntriesStay) {
    static int decodes = 0;
    decodes = 0;
    SetImageCacheDecoder([](std::string_view) {
        ++decodes;
        return kit::CreateArgbSoftImage(2, 2);
    });
    testing_support::ScopeExit restore([] {
        SetScriptMessagesQuiet(false);
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
    });
    std::array<LayerImageCacheEntry, 2> entries;
    ASSERT_EQ(LookupLayerImageCache(entries, "A", 1, LayerCacheVictim::kLowestLife), 0);
    const int graph = entries[0].graph;
    // At life 1, ageing first would let A go and load it again.
    EXPECT_EQ(LookupLayerImageCache(entries, "A", 1, LayerCacheVictim::kLowestLife), 0);
    EXPECT_EQ(entries[0].graph, graph);
    EXPECT_EQ(decodes, 1);
    // A pinned entry neither ages nor makes room.
    entries[0].pinned = true;
    for (const char* name : {"B", "C", "D"}) EXPECT_EQ(LookupLayerImageCache(entries, name, 1, LayerCacheVictim::kLowestLife), 1);
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_EQ(entries[0].graph, graph);
    entries[1].pinned = true;
    EXPECT_EQ(LookupLayerImageCache(entries, "E", 1, LayerCacheVictim::kLowestLife), -1);
    // No free entry for the first-free rule is a fault worth a report.
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    EXPECT_EQ(LookupLayerImageCache(entries, "E", 1, LayerCacheVictim::kFirstFree), -1);
    ASSERT_FALSE(GetRecentScriptMessages().empty());
    EXPECT_EQ(GetRecentScriptMessages().back().text, kit::Sj("エンジンの設計ミス"));
    LookupLayerImageCache(entries, "", 1, LayerCacheVictim::kLowestLife);
}
