// The image cache against a counting decoder: hits cost no decode, filtered
// pictures are never found, the budget evicts the oldest, the ring of 50
// slots, and the colour filters' arithmetic.
#include "presentation/image_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "support/messages.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

// The pictures the decoder knows: a size, and the pixels when they matter
// (else every pixel is opaque grey).
struct Picture {
    // The image cache is driven through CountingDecoder, which builds pictures from g_pictures and
    // counts decodes per name in g_decodes, so a test can tell a hit from a fresh decode; Alive
    // tells a live soft image from an evicted one. SetUp zeroes the colour-tone, negative-image
    // and low-memory words, installs the decoder and empties the cache, so each test starts
    // unfiltered, on the full budget, with nothing cached; TearDown does the same and then removes
    // the decoder. Tests read the cache's count, cursor, totalKb and entries directly. A Picture
    // with no size given is 1 x 1.
    int width = 1;
    int height = 1;
    std::vector<std::uint32_t> pixels;
};
std::map<std::string, Picture> g_pictures;
std::map<std::string, int> g_decodes;

int CountingDecoder(std::string_view name) {
    // The name is looked up exactly as given, so a lower-case request misses an upper-case
    // picture.
    auto it = g_pictures.find(std::string(name));
    if (it == g_pictures.end()) return -1;
    ++g_decodes[it->first];
    const Picture& p = it->second;
    const int image = kit::CreateArgbSoftImage(p.width, p.height);
    // No pixels means the whole image is opaque grey; otherwise pixels are copied row by row and
    // must hold width * height values.
    if (p.pixels.empty()) {
        kit::FillSoftImageColor(image, 0xFF808080u);
    } else {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) kit::GetSoftImageRow(image, y)[x] = p.pixels[y * p.width + x];
    }
    return image;
}

int Decodes() {
    int total = 0;
    for (const auto& [name, n] : g_decodes) total += n;
    return total;
}

bool Alive(int image) {
    int w = 0, h = 0;
    // The dimension query succeeds only while the handle exists, which shows whether eviction
    // deleted the picture.
    return kit::GetSoftImageDimensions(image, &w, &h) == 0;
}

int Load(const std::string& name) { return LoadImageCached(name, nullptr, nullptr); }

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEngineStateWord(es::kColorTone, 0);
        SetEngineStateWord(es::kNegativeImage, 0);
        SetUserConfigurationWord(kUserLowMemoryCache, 0);
        SetImageCacheDecoder(CountingDecoder);
        LoadImageCached("", nullptr, nullptr);
        g_pictures.clear();
        g_decodes.clear();
        // Silenced and cleared, so a test sees only the messages it causes.
        SetScriptMessagesQuiet(true);
        testing_support::ResetScriptMessages();
    }
    void TearDown() override {
        SetEngineStateWord(es::kColorTone, 0);
        SetEngineStateWord(es::kNegativeImage, 0);
        SetUserConfigurationWord(kUserLowMemoryCache, 0);
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
        g_pictures.clear();
        g_decodes.clear();
    }
};

TEST_F(ImageCacheTest, AHitCostsNoDecodeAndChangesNothing) {
    g_pictures["BG01"] = {1280, 720, {}};
    int w = 0, h = 0;
    const int first = LoadImageCached("BG01", &w, &h);
    ASSERT_GE(first, 0);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(GetImageCache().totalKb, 3600);  // 1280 x 720 x 4 >> 10
    // Kept to show that a hit does not move the ring cursor.
    const int cursor = GetImageCache().cursor;

    w = h = 0;
    EXPECT_EQ(LoadImageCached("BG01", &w, &h), first);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(Decodes(), 1);
    EXPECT_EQ(GetImageCache().totalKb, 3600);
    EXPECT_EQ(GetImageCache().count, 1);
    EXPECT_EQ(GetImageCache().cursor, cursor);
    // Names are compared exactly: the callers upper-case them first.
    EXPECT_EQ(Load("bg01"), -1);
}

TEST_F(ImageCacheTest, AMissingPictureIsReportedAndLeavesTheOutputs) {
    int w = 7, h = 9;
    EXPECT_EQ(LoadImageCached("NOPE", &w, &h), -1);
    // The outputs keep 7 and 9: a miss writes nothing to them.
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
    EXPECT_EQ(GetRecentScriptMessages()[0].kind, kScriptError);
    EXPECT_EQ(GetRecentScriptMessages()[0].text, "GRA:NOPE" + kit::Sj(" がない"));
    // A failed decode stores no entry.
    EXPECT_EQ(GetImageCache().count, 0);
}

TEST_F(ImageCacheTest, FilteredPicturesAreDecodedAtEveryRequest) {
    struct Case {
        const char* what;
        std::int32_t tone, negative;
    };
    // Any nonzero tone or negative word bypasses lookup, even tone mode 5 and a negative word of
    // 2, which change no pixel.
    const Case cases[] = {
        {"grey and tint", 0x00808080, 0},
        {"multiply", 0x01FF8040, 0},
        {"a tone mode that changes no pixel", 0x05123456, 0},
        {"negative", 0, 1},
        {"negative flag without inverting", 0, 2},
        {"both", 0x01FFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pictures["EV01"] = {};
        g_pictures["$$$$$"] = {};
        g_decodes.clear();
        SetEngineStateWord(es::kColorTone, c.tone);
        SetEngineStateWord(es::kNegativeImage, c.negative);
        const int first = Load("EV01");
        const int second = Load("EV01");
        // Each load decodes a new image, so the handles differ.
        EXPECT_NE(first, second);
        EXPECT_EQ(g_decodes["EV01"], 2);
        // The cache is emptied at the end of each case, so the two filtered loads sit in slots 0
        // and 1.
        EXPECT_EQ(GetImageCache().entries[0].name, kFilteredPictureName);
        EXPECT_EQ(GetImageCache().entries[1].name, kFilteredPictureName);
        // Not even a picture that happens to carry the stand-in name.
        Load("$$$$$");
        Load("$$$$$");
        // Two decodes again: while a filter is on, no name is found.
        EXPECT_EQ(g_decodes["$$$$$"], 2);
        SetEngineStateWord(es::kColorTone, 0);
        SetEngineStateWord(es::kNegativeImage, 0);
        // The words are cleared before the empty load, so the next case starts unfiltered and
        // empty.
        Load("");
    }
}

TEST_F(ImageCacheTest, AFilterChangeFlushesAtTheNextLoad) {
    g_pictures["A"] = {};
    g_pictures["B"] = {};
    const int plain = Load("A");
    SetEngineStateWord(es::kColorTone, 0x00808080);
    EXPECT_TRUE(Alive(plain));  // not at the change
    // The first load under the new tone flushes the unfiltered A before decoding B, so B is the
    // only entry.
    const int toned = Load("B");
    EXPECT_FALSE(Alive(plain));
    EXPECT_EQ(GetImageCache().count, 1);
    SetEngineStateWord(es::kColorTone, 0);
    // Dropping the tone flushes again: B goes, and A is decoded a second time under a new handle.
    const int again = Load("A");
    EXPECT_FALSE(Alive(toned));
    EXPECT_NE(again, plain);
    EXPECT_EQ(g_decodes["A"], 2);
    // Unfiltered again, so this is a plain hit.
    EXPECT_EQ(Load("A"), again);
}

TEST_F(ImageCacheTest, TheEmptyNameEmptiesTheCache) {
    g_pictures["A"] = {64, 64, {}};
    const int image = Load("A");
    // Returns -1 after freeing every picture and resetting count, cursor and total.
    EXPECT_EQ(Load(""), -1);
    EXPECT_FALSE(Alive(image));
    EXPECT_EQ(GetImageCache().count, 0);
    EXPECT_EQ(GetImageCache().cursor, 0);
    EXPECT_EQ(GetImageCache().totalKb, 0);
}

TEST_F(ImageCacheTest, SixtyLoadsFillTheRingAndWrap) {
    std::vector<int> images;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "P" + std::to_string(i);
        g_pictures[name] = {};
        images.push_back(Load(name));
        // After 49 loads, i from 0 to 48, slots 0 to 48 are full.
        if (i == 48) {
            EXPECT_EQ(GetImageCache().count, 49);
            EXPECT_EQ(GetImageCache().cursor, 49);
        }
        // The 50th load, i = 49, takes slot 49 and wraps the cursor to 0, while count stays 49.
        if (i == 49) {
            // The fiftieth goes to the last slot, which lookups never reach.
            EXPECT_EQ(GetImageCache().count, 49);
            EXPECT_EQ(GetImageCache().cursor, 0);
        }
    }
    const ImageCache& cache = GetImageCache();
    EXPECT_EQ(cache.count, 49);
    // P50 to P59 overwrote slots 0 to 9, deleting P0 to P9, and the cursor stands at 10.
    EXPECT_EQ(cache.cursor, 10);
    for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(cache.entries[slot].name, "P" + std::to_string(50 + slot));
    for (int slot = 10; slot < 50; ++slot) EXPECT_EQ(cache.entries[slot].name, "P" + std::to_string(slot));
    EXPECT_FALSE(Alive(images[0]));
    EXPECT_TRUE(Alive(images[49]));

    // P55 is found in slot 5 and P30 in slot 30, so the total stays at one decode per name.
    EXPECT_EQ(Load("P55"), images[55]);
    EXPECT_EQ(Load("P30"), images[30]);
    EXPECT_EQ(Decodes(), 60);
    Load("P49");  // held in slot 49, but not found there
    EXPECT_EQ(g_decodes["P49"], 2);
}

TEST_F(ImageCacheTest, TheBudgetEvictsTheOldestBeforeTheNextDecode) {
    struct Case {
        const char* what;
        int lowMemory;
        int held;  // 1280 x 720 pictures held before the first eviction
    };
    // Each picture is 3600 KB, and a load evicts only when the total is already over the budget.
    // With 40000 KB, the 12th load starts from 11 * 3600 = 39600 and evicts nothing, while the
    // 13th starts from 43200 and evicts Q0. With 20000 KB, the 7th starts from 21600 and evicts,
    // leaving 6.
    const Case cases[] = {{"40000 KB", 0, 12}, {"low memory, 20000 KB", 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUserConfigurationWord(kUserLowMemoryCache, c.lowMemory);
        std::vector<int> images;
        for (int i = 0; i < c.held + 2; ++i) {
            const std::string name = "Q" + std::to_string(i);
            g_pictures[name] = {1280, 720, {}};
            images.push_back(Load(name));
            const int budget = c.lowMemory ? kImageCacheLowMemoryBudgetKb : kImageCacheBudgetKb;
            // Over the budget by at most the picture just loaded.
            EXPECT_LE(GetImageCache().totalKb - 3600, budget);
        }
        // One picture is evicted at each load past the budget, the oldest first.
        EXPECT_FALSE(Alive(images[0]));
        EXPECT_FALSE(Alive(images[1]));
        EXPECT_TRUE(Alive(images[2]));
        // After two evictions, slot 0 holds the oldest picture left, Q2.
        EXPECT_EQ(GetImageCache().count, c.held);
        EXPECT_EQ(GetImageCache().totalKb, c.held * 3600);
        EXPECT_EQ(GetImageCache().entries[0].name, "Q2");
        const int decodes = Decodes();
        EXPECT_EQ(Load("Q2"), images[2]);
        EXPECT_EQ(Decodes(), decodes);
        // Emptied while the word is still set, then the counts are cleared for the next case.
        Load("");
        g_decodes.clear();
    }
}

// A picture over the budget in the last slot: evicting every searchable
// picture is not enough, and the loop must neither run past the empty cache
// nor leave that picture behind.
TEST_F(ImageCacheTest, AnOversizedPictureInTheLastSlotIsEvictedToo) {
    SetUserConfigurationWord(kUserLowMemoryCache, 1);
    // Forty-nine 1 x 1 pictures fill the searchable slots; each counts as 0 KB, since 4 bytes >>
    // 10 is 0.
    for (int i = 0; i < 49; ++i) {
        g_pictures["S" + std::to_string(i)] = {};
        Load("S" + std::to_string(i));
    }
    g_pictures["HUGE"] = {2400, 2400, {}};  // 22500 KB
    // The cursor has reached slot 49, so HUGE goes there; the total before it was 0, so nothing
    // was evicted.
    const int huge = Load("HUGE");
    ASSERT_EQ(GetImageCache().entries[49].softImage, huge);
    g_pictures["NEXT"] = {16, 16, {}};
    // HUGE's 22500 KB is over the 20000 KB low-memory budget, while the 49 small pictures add 0
    // KB; NEXT, 16 * 16 * 4 >> 10 = 1 KB, ends alone in slot 0.
    const int next = Load("NEXT");
    ASSERT_GE(next, 0);
    EXPECT_FALSE(Alive(huge));
    EXPECT_EQ(GetImageCache().count, 1);
    EXPECT_EQ(GetImageCache().totalKb, 1);
    EXPECT_EQ(GetImageCache().entries[0].softImage, next);
    for (int slot = 1; slot < kImageCacheSlotCount; ++slot) EXPECT_EQ(GetImageCache().entries[slot].softImage, -1);
}

TEST_F(ImageCacheTest, ColourFiltersOnATwoByTwoPicture) {
    // Pixels 0xAARRGGBB.
    const std::vector<std::uint32_t> source = {0x805A3C1Eu, 0xFF000000u, 0x00FFFFFFu, 0x40010102u};
    // The tone word holds the mode in its top byte and the red, green and blue factors below; the
    // negative word acts only when bit 0 is set, so 2 changes nothing and 3 inverts.
    struct Case {
        const char* what;
        std::int32_t tone, negative;
        std::vector<std::uint32_t> expected;
    };
    // Grey of the first pixel: (0x1E + 0x3C + 0x5A) / 3 = 60; of the last:
    // (2 + 1 + 1) / 3 = 1.
    const Case cases[] = {
        {"no filter", 0, 0, source},
        {"grey, tinted red 128, green 64, blue 255", 0x008040FF, 0,
         {0x801E0F3Bu, 0xFF000000u, 0x007F3FFEu, 0x40000000u}},
        {"multiply red 255, green 128, blue 0", 0x01FF8000, 0,
         {0x80591E00u, 0xFF000000u, 0x00FE7F00u, 0x40000000u}},
        {"a mode without pixel change", 0x07FF8000, 0, source},
        {"negative", 0, 1, {0x80A5C3E1u, 0xFFFFFFFFu, 0x00000000u, 0x40FEFEFDu}},
        {"negative flag, bit 0 clear", 0, 2, source},
        {"multiply, then negative", 0x01FF8000, 3, {0x80A6E1FFu, 0xFFFFFFFFu, 0x000180FFu, 0x40FFFFFFu}},
    };
    // Grey mode makes each channel grey * factor >> 8, so the first pixel's red is 60 * 128 >> 8 =
    // 30 (0x1E) and its blue 60 * 255 >> 8 = 59 (0x3B). Multiply makes it channel * factor >> 8,
    // so red becomes 0x5A * 255 >> 8 = 89 (0x59). Negative takes 255 minus each channel, turning
    // 0x59, 0x1E, 0x00 into 0xA6, 0xE1, 0xFF. Alpha never changes.
    g_pictures["T"] = {2, 2, source};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEngineStateWord(es::kColorTone, c.tone);
        SetEngineStateWord(es::kNegativeImage, c.negative);
        const int image = Load("T");
        ASSERT_GE(image, 0);
        std::vector<std::uint32_t> actual;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) actual.push_back(kit::GetSoftImageRow(image, y)[x]);
        EXPECT_EQ(actual, c.expected);
    }
}

}  // namespace
