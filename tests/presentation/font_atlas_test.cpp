// The font atlas against the installed IPA Gothic face: the blur, the cell
// table, the cache file's header and when it is rebuilt, glyph cells, the
// heart and picture characters, the shared hiragana pictures and the string
// drawers' pixels.
#include "presentation/font_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "data/configuration.h"
#include "kit/files.h"
#include "kit/font_rasterizer.h"
#include "kit/glyph_canvas.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "support/headless_kit.h"
#include "support/scope_exit.h"
#include "support/temp_folder.h"

using namespace tsuzuri;

namespace {

// After the cells of a cache file: a CRC-32 of each cell and one of the
// header and those sums.
constexpr std::ptrdiff_t kCellSums = 9264 * 4 + 4;

constexpr int kA = 'A';
constexpr int kHiraganaA = 0x82A0;  // あ

TEST(BlurGlyphMap, OnePixelSpreadsByTheKernelAndGain) {
    // A lone 100 in a 5 x 5 map; the border is never written (kept at 7).
    std::vector<std::uint8_t> source(25, 0), target(25, 7);
    source[12] = 100;
    BlurGlyphMap(source.data(), target.data(), 5, 512, 5);
    // centre 2 x 100, sides 100, corners 100 / 2, times 512 / 2048.
    const std::vector<std::uint8_t> expected = {
        7, 7,  7,  7,  7,  //
        7, 12, 25, 12, 7,  //
        7, 25, 50, 25, 7,  //
        7, 12, 25, 12, 7,  //
        7, 7,  7,  7,  7,
    };
    EXPECT_EQ(target, expected);
    // Gain 384 and the ceiling of 255.
    std::vector<std::uint8_t> full(9, 255), out(9, 0);
    BlurGlyphMap(full.data(), out.data(), 3, 384, 3);
    EXPECT_EQ(out[4], 255);  // 8 x 255 x 384 >> 11 = 382
    source[12] = 60;
    BlurGlyphMap(source.data(), target.data(), 5, 384, 5);
    EXPECT_EQ(target[12], 22);  // 120 x 384 >> 11
    EXPECT_EQ(target[6], 5);    // 30 x 384 >> 11
}

TEST(FontAtlasCells, CodesMapToCellsAndOthersHaveNone) {
    struct Case {
        int code;
        int cell;
    };
    const Case cases[] = {
        {0x1F, -1},   {0x20, 0},         {0x7E, 94},        {0x7F, 95},
        {0xDF, 191},  {0xE0, -1},        {0xFF, -1},        {0x8140, 192},
        {0x813F, -1}, {0x81FD, -1},      {0x817F, 192 + 0x3F}, {0x82A0, 192 + 189 + 0x60},
        {0x9FFC, 192 + 30 * 189 + 188},  {0xA040, -1},      {0xDF40, -1},
        {0xE040, 192 + 31 * 189},        {0xEFFC, 192 + 46 * 189 + 188}, {0xF040, -1},
        {0x10041, -1}, {-5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FontAtlasCellIndex(c.code), c.cell) << std::hex << c.code;
    EXPECT_LT(FontAtlasCellIndex(0xEFFC), kFontAtlasCellCount);
}

std::vector<std::uint8_t> IndependentHeader() {
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[0] = 36;
    bytes[1] = 46;
    const std::string face = "IPAGothic";
    std::copy(face.begin(), face.end(), bytes.begin() + 2);
    bytes[122] = 5;
    bytes[123] = 1;
    bytes[124] = 0x78;
    bytes[125] = 0x56;
    bytes[126] = 0x34;
    bytes[127] = 0x12;
    return bytes;
}

FontSetHeader SampleHeader() {
    FontSetHeader h;
    h.cellWidth = 36;
    h.cellHeight = 46;
    const std::string face = "IPAGothic";
    std::copy(face.begin(), face.end(), h.faceName.begin());
    h.flags = 5;
    h.version = 1;
    h.dependencies = 0x12345678;
    return h;
}

TEST(FontSetHeader, ItsLayoutIsPinnedAndReadBack) {
    const auto bytes = SerializeFontSetHeader(SampleHeader());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), IndependentHeader());
    FontSetHeader parsed;
    ASSERT_TRUE(ParseFontSetHeader(IndependentHeader(), parsed));
    EXPECT_TRUE(FontSetHeadersMatch(parsed, SampleHeader()));
    EXPECT_EQ(parsed.dependencies, 0x12345678u);
    const std::vector<std::uint8_t> shortHeader(127, 0);
    EXPECT_FALSE(ParseFontSetHeader(shortHeader, parsed));
}

TEST(FontSetHeader, EveryFieldTakesPartInTheMatch) {
    struct Case {
        const char* what;
        void (*change)(FontSetHeader&);
        bool matches;
    };
    const Case cases[] = {
        {"same", [](FontSetHeader&) {}, true},
        {"cell width", [](FontSetHeader& h) { h.cellWidth++; }, false},
        {"cell height", [](FontSetHeader& h) { h.cellHeight--; }, false},
        {"face", [](FontSetHeader& h) { h.faceName[3] = 'X'; }, false},
        {"face one longer", [](FontSetHeader& h) { h.faceName[9] = 'c'; }, false},
        {"bold", [](FontSetHeader& h) { h.flags ^= 1; }, false},
        {"plain text", [](FontSetHeader& h) { h.flags ^= 2; }, false},
        {"layout version", [](FontSetHeader& h) { h.version = 0; }, false},
        {"font file or vertical shift", [](FontSetHeader& h) { h.dependencies ^= 0x100; }, false},
    };
    for (const Case& c : cases) {
        FontSetHeader h = SampleHeader();
        c.change(h);
        EXPECT_EQ(FontSetHeadersMatch(h, SampleHeader()), c.matches) << c.what;
    }
}

// The soft image's pixels, 0xAARRGGBB.
std::vector<std::uint32_t> Pixels(int image) {
    int w = 0, h = 0;
    kit::GetSoftImageDimensions(image, &w, &h);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), kit::GetSoftImageRow(image, y), kit::GetSoftImageRow(image, y) + w);
    return out;
}

// The message font on IPA Gothic, in a fresh data folder with private XDG
// folders; the headless kit gives soft images and graphs.
class FontAtlasTest : public testing_support::HeadlessKitTest<> {
protected:
    void SetUp() override {
        if (!kit::FontRasterizer::IsFamilyInstalled("IPAGothic"))
            GTEST_SKIP() << "the IPAGothic font is not installed (fonts-ipafont-gothic, scripts/setup.sh)";
        testing_support::HeadlessKitTest<>::SetUp();
        old_ = kit::GetCurrentFolderPath();
        kit::SetCurrentFolderPath(folder_.path());
        GetGameConfig() = GameConfig{};
        GetGameConfig().registryKeyName = "FontTest";
        GetGaijiTable() = GaijiTable{};
        UseFont(24);
    }
    void TearDown() override {
        GetGaijiTable() = GaijiTable{};
        GetFontAtlas() = FontAtlas{};
        GetConfigurationState().fontSettings = FontSettings{};
        kit::SetCurrentFolderPath(old_);
        testing_support::HeadlessKitTest<>::TearDown();
    }
    static void UseFont(int size) {
        FontSettings& font = GetConfigurationState().fontSettings;
        font = FontSettings{};
        font.faceName = "IPAGothic";
        SetFontSize(font, size);
    }
    // An empty atlas of the current cell size, for rendering single cells.
    static void AllocateAtlas() {
        const FontSettings& font = GetConfigurationState().fontSettings;
        FontAtlas& atlas = GetFontAtlas();
        atlas.cellWidth = font.cellWidth;
        atlas.cellHeight = font.cellHeight;
        atlas.bytesPerGlyph = font.bytesPerGlyph;
        atlas.cells.assign(static_cast<std::size_t>(kFontAtlasCellCount) * font.bytesPerGlyph, 0);
    }
    static std::vector<std::uint8_t> Cell(int code) {
        const FontAtlas& atlas = GetFontAtlas();
        const std::uint8_t* p = atlas.Body(FontAtlasCellIndex(code));
        return {p, p + atlas.bytesPerGlyph};
    }
    static bool Empty(const std::vector<std::uint8_t>& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; });
    }
    std::string CacheFile() const { return folder_.file("_FONTSET.TRN"); }

    testing_support::TempFolder folder_;
    std::string old_;
};

TEST_F(FontAtlasTest, AGlyphLiesInsideItsCellWithItsHaloAndASpaceIsEmpty) {
    AllocateAtlas();
    for (int code : {kA, kHiraganaA, 0x20, 0x8140}) RenderGlyph(code, 0);
    EXPECT_TRUE(Empty(Cell(0x20)));
    EXPECT_TRUE(Empty(Cell(0x8140)));
    const FontAtlas& atlas = GetFontAtlas();
    const int w = atlas.cellWidth, h = atlas.cellHeight;
    for (int code : {kA, kHiraganaA}) {
        SCOPED_TRACE(code);
        const std::vector<std::uint8_t> cell = Cell(code);
        int top = h, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (cell[y * w + x] != 0) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0);
        // Room for the halo all round, which the blur never puts on the
        // cell's border.
        EXPECT_GE(top, 2);
        EXPECT_LE(bottom, h - 3);
        EXPECT_GE(left, 0);
        EXPECT_LE(right, w - 2);
        const std::uint8_t* outline = cell.data() + w * h;
        for (int x = 0; x < w; ++x) EXPECT_EQ(outline[x] | outline[(h - 1) * w + x], 0);
        EXPECT_GT(outline[(top - 1) * w + (left + right) / 2] + outline[top * w + left], 0);
    }
}

TEST_F(FontAtlasTest, HiraganaPixelsAreTheFontsGreyAndTheOutlineSurroundsThem) {
    AllocateAtlas();
    RenderGlyph(kHiraganaA, 0);
    kit::FontRasterizer raster;
    ASSERT_TRUE(raster.OpenFamily("IPAGothic"));
    ASSERT_TRUE(raster.SetPointSize(24));
    kit::GlyphBitmap g;
    ASSERT_TRUE(raster.RenderGlyph(U'あ', g));
    const FontAtlas& atlas = GetFontAtlas();
    const int w = atlas.cellWidth;
    const std::vector<std::uint8_t> cell = Cell(kHiraganaA);
    const std::uint8_t* outline = cell.data() + w * atlas.cellHeight;
    const int dy = raster.Ascent() - g.top + 6, dx = g.left;
    // The font's grey kept in 65 levels (0 to 64) and spread over the byte
    // in steps of 4, the top level at 255: a cell byte is 0, a multiple of 4
    // or 255, and never more than 2 from the coverage. Where the glyph has
    // one of these coverages, its byte is known.
    const std::map<int, int> known = {{0, 0},     {1, 0},     {2, 4},     {3, 4},     {5, 4},     {6, 8},
                                      {64, 64},   {127, 128}, {128, 128}, {129, 128}, {130, 132}, {200, 200},
                                      {252, 252}, {253, 252}, {254, 255}, {255, 255}};
    int partial = 0, solid = 0, knownPartial = 0;
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c) {
            const int cov = g.coverage[r * g.pitch + c];
            const int byte = cell[(r + dy) * w + c + dx];
            ASSERT_TRUE(byte % 4 == 0 || byte == 255) << r << "," << c << ": " << byte;
            ASSERT_LE(std::abs(byte - cov), 2) << r << "," << c << ": coverage " << cov << ", byte " << byte;
            if (const auto it = known.find(cov); it != known.end()) {
                ASSERT_EQ(byte, it->second) << r << "," << c << ": coverage " << cov;
                if (cov > 0 && cov < 255) ++knownPartial;
            }
            if (cov > 40 && cov < 200) ++partial;
            if (cov == 255) ++solid;
        }
    EXPECT_GT(partial, 10);
    EXPECT_GT(solid, 10);
    EXPECT_GT(knownPartial, 0);
    // Four blurs spread the halo four pixels from the ink and no further;
    // inside a stroke it is full.
    auto inkNear = [&](int x, int y, int reach, int least) {
        for (int yy = y - reach; yy <= y + reach; ++yy)
            for (int xx = x - reach; xx <= x + reach; ++xx)
                if (yy >= 0 && xx >= 0 && xx < w && yy < atlas.cellHeight && cell[yy * w + xx] >= least) return true;
        return false;
    };
    for (int y = 0; y < atlas.cellHeight; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inkNear(x, y, 4, 1)) {
                EXPECT_EQ(outline[y * w + x], 0) << x << "," << y;
            }
            if (inkNear(x, y, 1, 255) && x > 0 && y > 0 && x < w - 1 && y < atlas.cellHeight - 1) {
                EXPECT_GT(outline[y * w + x], 0) << x << "," << y;
            }
        }
}

TEST_F(FontAtlasTest, TheWholeBuildFillsTheCharactersAndLeavesTheRestEmpty) {
    UseFont(8);
    BuildFontAtlas();
    struct Case {
        int code;
        bool ink;
    };
    const Case cases[] = {
        {'A', true},   {0xB1, true},    {0x82A0, true},  {0x889F, true},  {0xEAA4, true},
        {0x20, false}, {0x7F, false},   {0xA0, false},   {0x817F, false}, {0x8140, false},
        {0x84BF, false},  // unassigned in the code page
    };
    for (const Case& c : cases) EXPECT_EQ(!Empty(Cell(c.code)), c.ink) << std::hex << c.code;
    // The cells after the last row are never used.
    const FontAtlas& atlas = GetFontAtlas();
    const std::size_t used = static_cast<std::size_t>(FontAtlasCellIndex(0xEFFC) + 1) * atlas.bytesPerGlyph;
    EXPECT_TRUE(std::all_of(atlas.cells.begin() + used, atlas.cells.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(FontAtlasTest, TheCacheFileIsReadOnlyWhenWholeAndMadeForTheseSettings) {
    UseFont(6);
    BuildFontAtlas();
    const std::vector<std::uint8_t> built = GetFontAtlas().cells;
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", file));
    ASSERT_EQ(file.size(), 128 + built.size() + kCellSums);
    EXPECT_TRUE(std::equal(built.begin(), built.end(), file.begin() + 128));

    GetFontAtlas() = FontAtlas{};
    ASSERT_TRUE(ReadFontAtlasCache());
    EXPECT_EQ(GetFontAtlas().cells, built);

    struct Case {
        const char* what;
        void (*change)(FontSettings&, std::vector<std::uint8_t>&);
    };
    const Case cases[] = {
        {"cut short", [](FontSettings&, std::vector<std::uint8_t>& f) { f.pop_back(); }},
        {"one byte longer", [](FontSettings&, std::vector<std::uint8_t>& f) { f.push_back(0); }},
        {"only the header", [](FontSettings&, std::vector<std::uint8_t>& f) { f.resize(128); }},
        {"bold", [](FontSettings& s, std::vector<std::uint8_t>&) { s.bold = 1; }},
        {"vertical shift", [](FontSettings& s, std::vector<std::uint8_t>&) { s.yAdjust = 2; }},
        {"plain text", [](FontSettings& s, std::vector<std::uint8_t>&) { s.primitive = 1; }},
        {"face", [](FontSettings& s, std::vector<std::uint8_t>&) { s.faceName = "IPAMincho"; }},
        {"size", [](FontSettings& s, std::vector<std::uint8_t>&) { SetFontSize(s, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseFont(6);
        std::vector<std::uint8_t> changed = file;
        c.change(GetConfigurationState().fontSettings, changed);
        ASSERT_TRUE(kit::WriteFileAtomic("_FONTSET.TRN", changed));
        EXPECT_FALSE(ReadFontAtlasCache());
    }
}

// The cells of a cache that was read are the file's pages, read as they are
// touched: a glyph rendered into a cell must not reach the file, and a file
// replaced afterwards must not reach the cells.
TEST_F(FontAtlasTest, TheCellsOfACacheThatWasReadAndItsFileStayApart) {
    UseFont(6);
    BuildFontAtlas();
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", file));
    GetFontAtlas() = FontAtlas{};
    ASSERT_TRUE(ReadFontAtlasCache());
    const std::size_t cell = static_cast<std::size_t>(FontAtlasCellIndex(kA)) * GetFontAtlas().bytesPerGlyph;

    std::fill_n(GetFontAtlas().cells.begin() + cell, GetFontAtlas().bytesPerGlyph, std::uint8_t{0x77});
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", after));
    EXPECT_TRUE(after == file);
    RenderGlyph(kA, 0);
    EXPECT_TRUE(std::equal(GetFontAtlas().cells.begin() + cell, GetFontAtlas().cells.begin() + cell + 4,
                           file.begin() + 128 + cell));

    std::vector<std::uint8_t> replaced(file.size(), 0x33);
    std::copy_n(file.begin(), 128, replaced.begin());
    ASSERT_TRUE(kit::WriteFileAtomic("_FONTSET.TRN", replaced));
    EXPECT_TRUE(GetFontAtlas().cells == std::vector<std::uint8_t>(file.begin() + 128, file.end() - kCellSums));

    // A copy holds its own bytes and outlives the atlas it was made from.
    const FontAtlas copy = GetFontAtlas();
    GetFontAtlas() = FontAtlas{};
    EXPECT_TRUE(copy.cells == std::vector<std::uint8_t>(file.begin() + 128, file.end() - kCellSums));
}

TEST_F(FontAtlasTest, AFreshBuildIsHeldByItsWrittenFileNotTwice) {
    UseFont(6);
    BuildFontAtlas();
    EXPECT_TRUE(GetFontAtlas().cells.IsMapped());
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", file));
    EXPECT_TRUE(GetFontAtlas().cells == std::vector<std::uint8_t>(file.begin() + 128, file.end() - kCellSums));
    // Nowhere to write: the built cells stay as they are.
    GetFontAtlas() = FontAtlas{};
    std::filesystem::remove(CacheFile());
    std::filesystem::create_directory(CacheFile());
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string oldCache = cache ? cache : "";
    ::setenv("XDG_CACHE_HOME", "/proc/no-cache-here", 1);
    BuildFontAtlas();
    if (oldCache.empty()) ::unsetenv("XDG_CACHE_HOME");
    else ::setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
    EXPECT_FALSE(GetFontAtlas().cells.IsMapped());
    EXPECT_TRUE(GetFontAtlas().cells == std::vector<std::uint8_t>(file.begin() + 128, file.end() - kCellSums));
}

TEST_F(FontAtlasTest, AFolderThatCannotBeWrittenSendsTheCacheToTheUserCacheFolder) {
    UseFont(6);
    // A folder in the file's place: the data folder's file cannot be made.
    std::filesystem::create_directory(CacheFile());
    BuildFontAtlas();
    const std::vector<std::uint8_t> built = GetFontAtlas().cells;
    const std::string fallback = FallbackFontCachePath();
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(kit::GetFileSizeByPath(fallback), static_cast<std::int64_t>(128 + built.size() + kCellSums));
    GetFontAtlas() = FontAtlas{};
    ASSERT_TRUE(ReadFontAtlasCache());
    EXPECT_EQ(GetFontAtlas().cells, built);
}

TEST_F(FontAtlasTest, AWriteThatFailsHalfwayLeavesTheOldCacheWhole) {
    UseFont(6);
    BuildFontAtlas();
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", before));
    GetConfigurationState().fontSettings.bold = 1;
    RenderFontAtlasCells(1);
    kit::SetAtomicWriteFailureForTest(1000);
    testing_support::ScopeExit restore([] { kit::SetAtomicWriteFailureForTest(-1); });
    WriteFontAtlasCache();
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", after));
    EXPECT_EQ(after, before);
    // The bold atlas went to the user's cache folder instead, whole.
    GetFontAtlas() = FontAtlas{};
    EXPECT_TRUE(ReadFontAtlasCache());
}

// A data folder's file whose header and sums hold but whose cell does not,
// left as it is because the folder cannot be written: the copy a build
// wrote to the user cache folder instead is used while it holds, rather
// than the font being built (and that copy written) again at every start.
TEST_F(FontAtlasTest, TheUserCacheCopyStandsInForADamagedDataFolderFileWhileItHolds) {
    UseFont(6);
    BuildFontAtlas();
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(kit::ReadWholeFile("_FONTSET.TRN", whole));
    const int bytesPerGlyph = GetFontAtlas().bytesPerGlyph;
    const auto cellA = static_cast<std::ptrdiff_t>(128 + FontAtlasCellIndex(kA) * bytesPerGlyph);
    const std::vector<std::uint8_t> inkOfA(whole.begin() + cellA, whole.begin() + cellA + bytesPerGlyph);
    ASSERT_FALSE(Empty(inkOfA));
    std::vector<std::uint8_t> damaged = whole;
    std::fill_n(damaged.begin() + cellA, bytesPerGlyph, std::uint8_t{0});
    ASSERT_TRUE(kit::WriteFileAtomic("_FONTSET.TRN", damaged));
    const std::string fallback = FallbackFontCachePath();  // ASCII here, so a host path too
    ASSERT_FALSE(fallback.empty());
    std::filesystem::create_directories(std::filesystem::path(fallback).parent_path());

    struct Case {
        const char* copy;
        const std::vector<std::uint8_t>* bytes;  // null: none
        bool built;
    };
    const Case cases[] = {
        {"whole", &whole, false},
        {"damaged at the same cell", &damaged, true},
        {"missing", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        std::filesystem::remove(fallback);
        if (c.bytes != nullptr) {
            ASSERT_TRUE(kit::WriteFileAtomic(fallback, *c.bytes));
        }
        GetFontAtlas() = FontAtlas{};
        ASSERT_TRUE(ReadFontAtlasCache());  // the data folder's file
        EnsureFontAtlasCell(kA);
        EXPECT_EQ(FontAtlasBuildRunning(), c.built);
        EXPECT_EQ(Cell(kA), inkOfA);
        StopFontAtlasBuild();
    }
}

TEST_F(FontAtlasTest, TheHeartReplacesTheDiamondFourPixelsFromTheTop) {
    AllocateAtlas();
    RenderGlyph(0x819F, 0);
    const std::vector<std::uint8_t> diamond = Cell(0x819F);
    GetGameConfig().cells[kCellHeartOn] = 1;
    GetGameConfig().cells[kCellHeartLoaded] = 1;
    RenderGlyph(0x819F, 0);
    const std::vector<std::uint8_t> heart = Cell(0x819F);
    EXPECT_NE(heart, diamond);
    const int w = GetFontAtlas().cellWidth;
    int top = -1;
    for (int i = 0; i < w * GetFontAtlas().cellHeight && top < 0; ++i)
        if (heart[i] != 0) top = i / w;
    EXPECT_GE(top, 4);
    EXPECT_LE(top, 6);
    // The heart's white middle is taken as it is.
    EXPECT_EQ(*std::max_element(heart.begin(), heart.begin() + w * GetFontAtlas().cellHeight), 255);
    // Enlarged, the resampling stays inside the picture (the sanitizers
    // watch) and the glyph sits in the larger box.
    RenderGlyph(0x819F, kMaxGlyphSize);
    const EnlargedGlyph& big = GetEnlargedGlyph();
    EXPECT_EQ(big.width, kMaxGlyphSize + 12);
    EXPECT_TRUE(std::any_of(big.body.begin(), big.body.begin() + big.width * big.height, [](auto v) { return v != 0; }));
}

TEST_F(FontAtlasTest, APictureCharacterIsDrawnFromItsPictureAndAMissingOneByTheFont) {
    AllocateAtlas();
    RenderGlyph(0x889F, 0);
    const std::vector<std::uint8_t> font = Cell(0x889F);
    // A 2 x 2 picture: blue bytes 200, 100 / 50, 0.
    const int picture = kit::CreateArgbSoftImage(2, 2);
    const std::uint32_t blues[4] = {200, 100, 50, 0};
    for (int i = 0; i < 4; ++i) kit::GetSoftImageRow(picture, i / 2)[i % 2] = 0xFF000000u | blues[i];
    GetGaijiTable().text = "\x88\x9F\x88\xA0";
    GetGaijiTable().images = {picture, -1};
    RenderGlyph(0x889F, 0);
    RenderGlyph(0x88A0, 0);
    const std::vector<std::uint8_t> cell = Cell(0x889F);
    const int w = GetFontAtlas().cellWidth, h = GetFontAtlas().cellHeight;
    // The box is (size + 4) x (size + 12) = 28 x 36 at (0, 4), sampled
    // nearest; the picture's levels are kept as they are.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int expected = 0;
            if (y >= 4 && y < 40 && x < 28) expected = static_cast<int>(blues[((y - 4) * 2 / 36) * 2 + x * 2 / 28]);
            ASSERT_EQ(cell[y * w + x], expected) << x << "," << y;
        }
    // Enlarged, the box follows the size: 44 x 52 at (2, 4).
    RenderGlyph(0x889F, 40);
    const EnlargedGlyph& big = GetEnlargedGlyph();
    EXPECT_EQ(big.body[4 * big.width + 2], 200);
    EXPECT_EQ(big.body[(4 + 51) * big.width + 2 + 43], 0);
    EXPECT_EQ(big.body[(4 + 51) * big.width + 2], 50);
    EXPECT_EQ(big.body[4 * big.width + 2 + 43], 100);
    EXPECT_EQ(big.body[4 * big.width + 2 + 44], 0);
    AllocateAtlas();
    GetGaijiTable().text = "\x88\x9F";
    GetGaijiTable().images = {-1};
    RenderGlyph(0x889F, 0);
    EXPECT_EQ(Cell(0x889F), font);
}

TEST_F(FontAtlasTest, PlainTextOutputKeepsTheCoverageFourRowsDown) {
    GetConfigurationState().fontSettings.primitive = 1;
    AllocateAtlas();
    RenderGlyph(kA, 0);
    kit::FontRasterizer raster;
    ASSERT_TRUE(raster.OpenFamily("IPAGothic"));
    ASSERT_TRUE(raster.SetPointSize(24));
    kit::GlyphBitmap g;
    ASSERT_TRUE(raster.RenderGlyph(U'A', g));
    const int w = GetFontAtlas().cellWidth;
    const std::vector<std::uint8_t> cell = Cell(kA);
    const int dy = raster.Ascent() - g.top + 4;
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c)
            ASSERT_EQ(cell[(r + dy) * w + c + g.left], g.coverage[r * g.pitch + c]) << r << "," << c;
}

TEST_F(FontAtlasTest, TheEnlargedGlyphIsClearedBeforeEachGlyph) {
    RenderGlyph(kHiraganaA, 40);
    const EnlargedGlyph& big = GetEnlargedGlyph();
    EXPECT_EQ(big.width, 52);
    EXPECT_EQ(big.height, 60);
    const std::size_t area = static_cast<std::size_t>(big.width) * big.height;
    EXPECT_TRUE(std::any_of(big.body.begin(), big.body.begin() + area, [](auto v) { return v != 0; }));
    RenderGlyph(0x8140, 40);
    EXPECT_TRUE(std::all_of(big.body.begin(), big.body.begin() + area, [](auto v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(big.outline.begin(), big.outline.begin() + area, [](auto v) { return v == 0; }));
    RenderGlyph(kA, 100000);  // drawn at the largest size
    EXPECT_EQ(big.width, kMaxGlyphSize + 12);
}

// [F 3] asks for three times the message font: with the largest font the
// window allows, the glyph keeps that size and reaches below what the font
// alone would fill.
TEST_F(FontAtlasTest, TheLargestEnlargementOfTheLargestFontKeepsItsSize) {
    const int size = 3 * kMaxMessageFontSize;
    RenderGlyph(kHiraganaA, size);
    const EnlargedGlyph& big = GetEnlargedGlyph();
    ASSERT_EQ(big.width, size + 12);
    ASSERT_EQ(big.height, size + 20);
    bool inkBelow = false;
    for (int y = kMaxMessageFontSize + 20; y < big.height && !inkBelow; ++y)
        for (int x = 0; x < big.width; ++x)
            inkBelow = inkBelow || big.body[static_cast<std::size_t>(y * big.width + x)] != 0;
    EXPECT_TRUE(inkBelow);
}

TEST_F(FontAtlasTest, EnlargedGlyphsTakeTheMessageFaceWhateverTheSharedCanvasHolds) {
    const EnlargedGlyph& big = GetEnlargedGlyph();
    RenderGlyph(kHiraganaA, 30);
    const std::vector<std::uint8_t> gothic = big.body;
    // The debug font leaves its own face on the shared canvas.
    ASSERT_EQ(kit::SetGlyphCanvasFace("IPAMincho"), 0);
    RenderGlyph(kHiraganaA, 30);
    EXPECT_EQ(big.body, gothic);
}

TEST_F(FontAtlasTest, PlainTextOutputFillsTheWholeEnlargedBox) {
    GetConfigurationState().fontSettings.primitive = 1;
    RenderGlyph(0x81A1, 60);  // ■, nearly as large as its em
    const EnlargedGlyph& big = GetEnlargedGlyph();
    int right = -1, bottom = -1;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            if (big.body[y * big.width + x] != 0) right = std::max(right, x), bottom = std::max(bottom, y);
    // Beyond the atlas cell of the 24-point message font (36 x 46).
    EXPECT_GT(right, 60);
    EXPECT_GT(bottom, 60);
}

TEST_F(FontAtlasTest, ASizeBelowOneDrawsNothingAndLeavesTheAtlasAlone) {
    AllocateAtlas();
    RenderGlyph(kA, 0);
    const std::vector<std::uint8_t> cell = Cell(kA);
    RenderGlyph(kHiraganaA, 20);  // something left in the enlarged glyph
    const int image = kit::CreateArgbSoftImage(80, 60);
    DrawSizedTextToSoftImage("A", 0, 0, image, 0xFFFFFF, 1, 20);  // 1 x 4 / 5 = 0
    DrawSizedGlyphToSoftImage(kA, 0xFFFFFF, 0, 0, image, 0);
    EXPECT_EQ(Pixels(image), std::vector<std::uint32_t>(80 * 60, 0));
    EXPECT_EQ(Cell(kA), cell);
}

// The expected picture: each (code, x, colour) glyph of the atlas OR-ed in.
struct Placed {
    int code;
    int x;
    std::uint32_t colour;
};
std::vector<std::uint32_t> Expected(int width, int height, int y, const std::vector<Placed>& glyphs) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0);
    const FontAtlas& atlas = GetFontAtlas();
    for (const Placed& p : glyphs) {
        const int cell = FontAtlasCellIndex(p.code);
        for (int r = 0; r < atlas.cellHeight; ++r)
            for (int c = 0; c < atlas.cellWidth; ++c) {
                const int px = p.x + c, py = y + r;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const std::uint32_t body = atlas.Body(cell)[r * atlas.cellWidth + c];
                const std::uint32_t halo = atlas.Outline(cell)[r * atlas.cellWidth + c];
                out[py * width + px] |= ((body * 0x010101u) & p.colour) + (halo << 24);
            }
    }
    return out;
}

TEST_F(FontAtlasTest, CentredTaggedTextIsPlacedByItsVisibleCharactersInItsColours) {
    AllocateAtlas();
    for (int code : {kA, int('B'), kHiraganaA}) RenderGlyph(code, 0);
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<Placed> glyphs;
    };
    const std::uint32_t blue = 0x0000FF, orange = 0xF08000;
    const Case cases[] = {
        // 2 columns of 12 pixels in 100: x0 = 38.
        {"colour tag", "A[C F80]B", 100, {{kA, 38, blue}, {'B', 50, orange}}},
        {"other tags draw nothing", "[W 10]A[~ruby]B", 100, {{kA, 38, blue}, {'B', 50, blue}}},
        // あ counts 2 columns, [C] inside a tag counts its double-byte bytes.
        {"double-byte", "\x82\xA0" "A", 100, {{kHiraganaA, 32, blue}, {kA, 56, blue}}},
        {"exactly as wide as the image", "AB\x82\xA0", 48, {{kA, 0, blue}, {'B', 12, blue}, {kHiraganaA, 24, blue}}},
        {"wider than the image", "AB\x82\xA0" "A", 48, {}},
        {"an open tag ends with the text", "A[C F8", 100, {{kA, 44, blue}}},
        {"a colour tag too short", "A[C F]B", 100, {{kA, 38, blue}, {'B', 50, blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int image = kit::CreateArgbSoftImage(c.width, 50);
        DrawCenteredTaggedText(c.text, 2, 24, image, blue);
        EXPECT_EQ(Pixels(image), Expected(c.width, 50, 2, c.glyphs));
        kit::DeleteSoftImageHandle(image);
    }
}

TEST(MeasureVisibleTextLength, CountsWhatShows) {
    struct Case {
        std::string text;
        int length;
    };
    const Case cases[] = {
        {"abc", 3}, {"[C F80]ab", 2}, {"\x82\xA0", 2}, {"[~\x82\xA0]x", 3}, {"a]b", 2}, {"[open", 0}, {"", 0},
        {"a\x82", 2},  // a lone lead byte at the end is a single byte
    };
    for (const Case& c : cases) EXPECT_EQ(MeasureVisibleTextLength(c.text), c.length) << c.text;
}

TEST_F(FontAtlasTest, StringsStopWhereTheImageEndsAndTheFullWidthSpaceTakesTwoColumns) {
    AllocateAtlas();
    for (int code : {kA, int('B'), int('C')}) RenderGlyph(code, 0);
    const std::uint32_t colour = 0x00FF00;
    // Pitch 20 in 30 pixels: after B the next half column reaches 30.
    int image = kit::CreateArgbSoftImage(30, 50);
    DrawTextToSoftImageColored("ABC", 0, 1, colour, image, 20);
    EXPECT_EQ(Pixels(image), Expected(30, 50, 1, {{kA, 0, colour}, {'B', 10, colour}}));
    kit::DeleteSoftImageHandle(image);

    // Sized: the full-width space moves two columns and draws nothing; the
    // glyph is drawn at 4 / 5 of the size.
    image = kit::CreateArgbSoftImage(120, 60);
    DrawSizedTextToSoftImage("\x81\x40" "A", 3, 0, image, colour, 30, 20);
    RenderGlyph(kA, 24);
    const EnlargedGlyph& big = GetEnlargedGlyph();
    std::vector<std::uint32_t> expected(120 * 60, 0);
    for (int r = 0; r < big.height; ++r)
        for (int c = 0; c < big.width; ++c)
            expected[r * 120 + 23 + c] = ((big.body[r * big.width + c] * 0x010101u) & colour) +
                                         (static_cast<std::uint32_t>(big.outline[r * big.width + c]) << 24);
    EXPECT_EQ(Pixels(image), expected);
    kit::DeleteSoftImageHandle(image);
}

TEST_F(FontAtlasTest, HiraganaPicturesCarryTheCellAndTheirGraphsAreMadeAgain) {
    AllocateAtlas();
    RenderGlyph(kFirstHiraganaCode, 0);
    RenderGlyph(kHiraganaA, 0);
    BuildHiraganaGlyphs(0);
    const HiraganaGlyphs& glyphs = GetHiraganaGlyphs();
    const int index = kHiraganaA - kFirstHiraganaCode;
    const int image = glyphs.softImages[index];
    const FontAtlas& atlas = GetFontAtlas();
    const std::vector<std::uint32_t> pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(atlas.cellWidth * atlas.cellHeight));
    const int cell = FontAtlasCellIndex(kHiraganaA);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], atlas.Body(cell)[i] * 0x010101u | static_cast<std::uint32_t>(atlas.Outline(cell)[i]) << 24);

    const int oldGraph = glyphs.graphs[index];
    kit::DeleteAllGraphHandles();  // as a device loss does
    BuildHiraganaGlyphs(1);
    EXPECT_EQ(glyphs.softImages[index], image);
    EXPECT_NE(glyphs.graphs[index], oldGraph);
    const kit::GraphPixelsView view = kit::GetGraphPixels(glyphs.graphs[index]);
    ASSERT_NE(view.pixels, nullptr);
    ASSERT_EQ(view.width, atlas.cellWidth);
    std::vector<std::uint32_t> graph;
    for (int y = 0; y < view.height; ++y) graph.insert(graph.end(), view.pixels + y * view.pitch, view.pixels + y * view.pitch + view.width);
    EXPECT_EQ(graph, pixels);

    BuildHiraganaGlyphs(2);
    EXPECT_NE(glyphs.softImages[index], image);
    EXPECT_EQ(Pixels(glyphs.softImages[index]), pixels);
}

}  // namespace
