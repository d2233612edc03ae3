// The background layer and the overlay, drawn onto the headless back buffer
// and compared pixel for pixel: colours, pictures, "#" sets, the large view
// with its zoom and pan, picture sequences, the overlay's depths and the
// picture scroll. The game area is 64 x 48 inside an 80 x 60 back buffer, at
// the letterbox offset (8, 6).
#include "presentation/background_layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/input.h"
#include "kit/window.h"
#include "kit/png_writer.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/image_decode_jpeg_fixtures.h"
#include "presentation/graphics_restore.h"
#include "presentation/image_cache.h"
#include "support/data_folder.h"
#include "support/entry_defaults.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

constexpr int kBufferW = 80, kBufferH = 60;
constexpr int kGameW = 64, kGameH = 48;
constexpr int kLx = 8, kLy = 6;
constexpr std::uint32_t kBlack = 0xFF000000u;

struct Picture {
    int width, height, seed;
    std::uint32_t alpha;
};

// Every picture the tests name; each pixel differs from its neighbours.
const std::map<std::string, Picture>& Pictures() {
    static const std::map<std::string, Picture> pictures = {
        {"BG01", {kGameW, kGameH, 1, 255}}, {"BG02", {kGameW, kGameH, 2, 255}}, {"PA", {8, 6, 3, 255}},
        {"PB", {10, 4, 4, 128}},           {"PC", {6, 6, 5, 255}},             {"TALL", {kGameW, 96, 6, 255}},
        {"WIDE", {128, kGameH, 7, 255}},    {"BIG", {128, 96, 8, 255}},         {"SMALL", {32, 24, 9, 255}},
        {"OVL", {kGameW, kGameH, 10, 200}},
    };
    return pictures;
}

std::uint32_t PixelOf(const Picture& p, int x, int y) {
    return (p.alpha << 24) | (std::uint32_t((x * 4 + p.seed * 40) & 0xFF) << 16) |
           (std::uint32_t((y * 5 + p.seed * 16) & 0xFF) << 8) | std::uint32_t(((x ^ y) + p.seed * 3) & 0xFF);
}

std::vector<std::uint32_t> PixelsOf(const Picture& p) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) pixels.push_back(PixelOf(p, x, y));
    return pixels;
}

int g_decodes = 0;

int PictureDecoder(std::string_view name) {
    const auto it = Pictures().find(std::string(name));
    if (it == Pictures().end()) return -1;
    ++g_decodes;
    const Picture& p = it->second;
    const int image = kit::CreateArgbSoftImage(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) kit::GetSoftImageRow(image, y)[x] = PixelOf(p, x, y);
    return image;
}

std::vector<std::string> g_seen;
std::vector<int> g_menuRestrictions;

// What a frame should hold: pictures copied pixel by pixel. A half-transparent
// picture's blended pixels are no copy; the test states them as literals and
// takes the rest of its rectangle from the drawn frame.
struct Frame {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kBufferW * kBufferH, kBlack);

    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * kBufferW + x)]; }
    // A game-area position; opaque copies the colours whatever the alpha,
    // else the picture must be opaque itself.
    void Put(const std::string& name, int gx, int gy, bool opaque) {
        const Picture& p = Pictures().at(name);
        if (!opaque && p.alpha != 255) {
            ADD_FAILURE() << name << " is half transparent: its pixels are literals of the test";
            return;
        }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int bx = kLx + gx + x, by = kLy + gy + y;
                if (bx < 0 || by < 0 || bx >= kBufferW || by >= kBufferH) continue;
                At(bx, by) = kBlack | PixelOf(p, x, y);
            }
    }
    // A game-area rectangle as drawn.
    void Take(const std::vector<std::uint32_t>& drawn, int gx, int gy, int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int bx = kLx + gx + x, by = kLy + gy + y;
                if (bx < 0 || by < 0 || bx >= kBufferW || by >= kBufferH) continue;
                At(bx, by) = drawn[static_cast<std::size_t>(by * kBufferW + bx)];
            }
    }
    // Black outside the game area, where nothing of the scroll may land.
    void ClipToGameArea() {
        for (int y = 0; y < kBufferH; ++y)
            for (int x = 0; x < kBufferW; ++x)
                if (x < kLx || y < kLy || x >= kLx + kGameW || y >= kLy + kGameH) At(x, y) = kBlack;
    }
    void FillGameArea(std::uint32_t colour) {
        for (int y = 0; y < kGameH; ++y)
            for (int x = 0; x < kGameW; ++x) At(kLx + x, kLy + y) = colour;
    }
};

std::vector<std::uint32_t> BackBuffer() {
    const kit::BackBufferView b = kit::GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < b.height; ++y) pixels.insert(pixels.end(), b.pixels + y * b.pitch, b.pixels + y * b.pitch + b.width);
    return pixels;
}

std::vector<std::uint32_t> Draw(const ShakeOffsets& shake = {}) {
    kit::ClearDrawTarget();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawBackgroundLayer(shake);
    return BackBuffer();
}

// Draws the layer onto a cleared back buffer and compares it.
::testing::AssertionResult DrawnEquals(const std::string& name, const std::vector<std::uint32_t>& expected,
                                       const ShakeOffsets& shake = {}) {
    Draw(shake);
    return testing_support::BackBufferEquals(name, expected);
}

std::int32_t Word(int w) { return GetEngineStateWord(w); }

bool Reported(const std::string& utf8Text) {
    for (const ScriptMessage& m : GetRecentScriptMessages())
        if (m.text == kit::Sj(utf8Text)) return true;
    return false;
}

class BackgroundLayerTest : public testing_support::HeadlessKitTest<kBufferW, kBufferH> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetScriptVariables() = ScriptVariables{};
        GetSceneNames() = SceneNames{};
        GetSkipState() = SkipState{};
        EngineRuntime& runtime = GetEngineRuntime();
        runtime = EngineRuntime{};
        runtime.gameWidth = kGameW;
        runtime.gameHeight = kGameH;
        runtime.letterboxX = kLx;
        runtime.letterboxY = kLy;
        SetImageCacheDecoder(PictureDecoder);
        LoadImageCached("", nullptr, nullptr);
        LoadBgPartCached("");
        g_decodes = 0;
        g_seen.clear();
        g_menuRestrictions.clear();
        GetScreenEntries().markPictureSeen = [](std::string_view n) { g_seen.emplace_back(n); };
        GetSystemMenuEntries().updateWindowMenuEnable = [](int mode) { g_menuRestrictions.push_back(mode); };
        BgSetList.clear();
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        ClearLargeBg();
        StartBgAnimation("");
        SetOverlay("", -1);
        SetBackground("S000", -1);
        LoadBgPartCached("");
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
        BgSetList.clear();
        GetModeWords() = ModeWords{};
        GetEngineRuntime() = EngineRuntime{};
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
    testing_support::EntryDefaults entries_;
};

}  // namespace

TEST(ColourDigits, EachCharacterIsOneByteRedFirst) {
    struct Case {
        std::string text;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"F80", 0xF08000}, {"000", 0x000000}, {"999", 0x909090}, {"ABC", 0xA0B0C0},
        {"fff", 0xFFFFFF},                     // lower case is no digit
        {"G0Z", 0xFF00FF},                     // full 255 only through a non-digit
        {"1234", 0x102030},                    // a fourth character is not read
        {"1", 0x10FFFF}, {"", 0xFFFFFF},       // missing characters read as non-digits
        {kit::Sj("あ") + "12", 0xFF1020},      // a double-byte character is one character
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColorDigits3(c.text), c.colour) << c.text;
}

TEST_F(BackgroundLayerTest, AColourNameFillsTheGameArea) {
    SetBackground("sea1", -1);
    EXPECT_EQ(GetSceneNames().background, "sea1");  // as the script gave it
    Frame expected;
    expected.FillGameArea(0xFFE0A010u);
    EXPECT_TRUE(DrawnEquals("colour", expected.pixels));
    EXPECT_EQ(g_seen, std::vector<std::string>{"sea1"});

    // Three characters after "S" and a fifth that is ignored; three in all is
    // a picture name.
    SetBackground("SF08X", -1);
    expected.FillGameArea(0xFFF00080u);
    EXPECT_TRUE(DrawnEquals("colour of five", expected.pixels));
    SetBackground("S12", -1);
    EXPECT_TRUE(Reported("GRA:S12 がない"));
}

TEST_F(BackgroundLayerTest, APictureIsDrawnAtTheLetterboxAndShakeOffsets) {
    SetBackground("bg01", 3);
    Frame plain;
    plain.Put("BG01", 0, 0, true);
    EXPECT_TRUE(DrawnEquals("picture", plain.pixels));
    // The background-only offset moves the plain background too.
    Frame shaken;
    shaken.Put("BG01", 2 + 3, 1 - 2, true);
    EXPECT_TRUE(DrawnEquals("shaken", shaken.pixels, {2, 1, 3, -2}));

    // The empty name changes only the saved name.
    SetBackground("", 0);
    EXPECT_EQ(GetSceneNames().background, "");
    EXPECT_TRUE(DrawnEquals("kept", plain.pixels));
}

TEST_F(BackgroundLayerTest, ASetDrawsItsPartsOverTheBaseAtTheirOffsets) {
    BgSetList = {"#ROOM", "BG01", "PA,10,20", "PB,40,30", "#END"};
    SetBackground("#room", -1);
    EXPECT_EQ(GetBackgroundLayer().partCount, 2);
    const std::vector<std::uint32_t> frame = Draw();
    Frame expected;
    expected.Put("BG01", 0, 0, true);
    expected.Put("PA", 10, 20, false);
    expected.Take(frame, 40, 30, 10, 4);  // PB, at alpha 128: its pixels below

    // The corners of the opaque part show it exactly; one pixel beyond, the base.
    const Picture& pa = Pictures().at("PA");
    const Picture& bg = Pictures().at("BG01");
    auto at = [&](int gx, int gy) { return frame[static_cast<std::size_t>((kLy + gy) * kBufferW + kLx + gx)]; };
    EXPECT_EQ(at(10, 20), PixelOf(pa, 0, 0));
    EXPECT_EQ(at(17, 20), PixelOf(pa, 7, 0));
    EXPECT_EQ(at(10, 25), PixelOf(pa, 0, 5));
    EXPECT_EQ(at(17, 25), PixelOf(pa, 7, 5));
    EXPECT_EQ(at(9, 20), PixelOf(bg, 9, 20));
    EXPECT_EQ(at(18, 25), PixelOf(bg, 18, 25));
    EXPECT_EQ(at(17, 26), PixelOf(bg, 17, 26));
    // The half-transparent part at its corners and inside: each channel
    // (part x 128 + base x 127) / 255, rounded. At (40, 30) the base is
    // 0xC8 0xA6 0x39 and the part 0xA0 0x40 0x0C: 0xB4 0x73 0x22.
    struct Blended {
        int gx, gy;
        std::uint32_t pixel;
    };
    for (const Blended& b : {Blended{40, 30, 0xFFB47322u}, Blended{49, 30, 0xFFD87323u}, Blended{40, 33, 0xFFB4820Eu},
                             Blended{49, 33, 0xFFD88215u}, Blended{45, 32, 0xFFC87D12u}})
        EXPECT_EQ(at(b.gx, b.gy), b.pixel) << b.gx << "," << b.gy;
    EXPECT_TRUE(testing_support::BackBufferEquals("set", expected.pixels));
}

// A missing part ends the set there; a missing set or base keeps the whole
// old background, its parts included.
TEST_F(BackgroundLayerTest, AMissingSetOrPartIsReportedAndTheSetStopsThere) {
    BgSetList = {"#ROOM", "BG01", "PA,1,1", "NOPE,2,2", "PC,3,3", "#NOBASE", "NOPE", "PC,3,3"};
    SetBackground("#ROOM", -1);
    EXPECT_TRUE(Reported("GRA:NOPE,2,2 がない"));
    EXPECT_EQ(GetBackgroundLayer().partCount, 1);
    SetBackground("#ELSEWHERE", -1);
    EXPECT_TRUE(Reported("GRA:#ELSEWHERE がない"));
    SetBackground("#NOBASE", -1);
    EXPECT_TRUE(Reported("GRA:NOPE がない"));
    EXPECT_EQ(GetBackgroundLayer().partCount, 1);
    Frame expected;
    expected.Put("BG01", 0, 0, true);
    expected.Put("PA", 1, 1, false);
    EXPECT_TRUE(DrawnEquals("kept", expected.pixels));
}

// A part whose graph is lost and whose picture is gone too is retried every
// frame, but reported once, not once a frame.
TEST_F(BackgroundLayerTest, APartThatCannotBeDrawnIsReportedOnce) {
    BgSetList = {"#ROOM", "BG01", "PA,1,1"};
    SetBackground("#ROOM", -1);
    ASSERT_EQ(GetBackgroundLayer().partCount, 1);
    kit::DeleteGraphHandle(GetBgPartCache()[static_cast<std::size_t>(GetBackgroundLayer().parts[0])].graph);
    LoadImageCached("", nullptr, nullptr);
    SetImageCacheDecoder([](std::string_view) { return -1; });
    for (int frame = 0; frame < 5; ++frame) Draw();
    int retries = 0;
    for (const ScriptMessage& m : GetRecentScriptMessages()) retries += m.text == kit::Sj("描画リトライ:PA") ? 1 : 0;
    EXPECT_EQ(retries, 1);
}

// A skipped (empty) line leaves its place empty instead of showing the part
// that the last set had there.
TEST_F(BackgroundLayerTest, ASkippedSetLineClearsItsPlace) {
    BgSetList = {"#A", "BG01", "PA,0,0", "PB,5,5", "#B", "BG01", "PA,0,0", "", "PC,20,20"};
    SetBackground("#A", -1);
    SetBackground("#B", -1);
    const BackgroundLayer& layer = GetBackgroundLayer();
    EXPECT_EQ(layer.partCount, 3);
    EXPECT_GE(layer.parts[0], 0);
    EXPECT_EQ(layer.parts[1], -1);
    EXPECT_EQ(GetBgPartCache()[static_cast<std::size_t>(layer.parts[2])].name, "PC");
    Frame expected;
    expected.Put("BG01", 0, 0, true);
    expected.Put("PA", 0, 0, false);
    expected.Put("PC", 20, 20, false);
    EXPECT_TRUE(DrawnEquals("no stale part", expected.pixels));
}

// An empty part name is a missing part: it must not reach the part cache,
// where the empty name empties every entry.
TEST_F(BackgroundLayerTest, AnEmptyPartNameDoesNotFlushThePartCache) {
    BgSetList = {"#A", "BG01", "PA,2,2", ",5,5"};
    SetBackground("#A", -1);
    EXPECT_TRUE(Reported("GRA:,5,5 がない"));
    const BackgroundLayer& layer = GetBackgroundLayer();
    ASSERT_EQ(layer.partCount, 1);
    EXPECT_EQ(GetBgPartCache()[static_cast<std::size_t>(layer.parts[0])].name, "PA");
    Frame expected;
    expected.Put("BG01", 0, 0, true);
    expected.Put("PA", 2, 2, false);
    EXPECT_TRUE(DrawnEquals("part kept", expected.pixels));
}

TEST_F(BackgroundLayerTest, ThePartCacheAgesAndReplacesTheLowestLife) {
    const char* names[] = {"BG01", "BG02", "PA", "PB", "PC", "TALL", "WIDE", "BIG", "SMALL", "OVL"};
    for (int i = 0; i < kBgPartCacheSize; ++i) EXPECT_EQ(LoadBgPartCached(names[i]), i);
    const auto& cache = GetBgPartCache();
    EXPECT_EQ(cache[0].life, 1);
    EXPECT_EQ(cache[9].life, kBgPartLife);
    EXPECT_EQ(LoadBgPartCached("PA"), 2);  // a hit lives again
    EXPECT_EQ(cache[2].life, kBgPartLife);
    EXPECT_EQ(cache[0].name, "");          // unused for ten lookups: let go
    EXPECT_EQ(cache[0].graph, -1);
    const int decodes = g_decodes;
    EXPECT_EQ(LoadBgPartCached("BG01"), 0);  // the emptied entry has the lowest life
    EXPECT_EQ(g_decodes, decodes);           // the ImageCache still held the picture
    EXPECT_EQ(LoadBgPartCached("MISSING"), -1);
    EXPECT_EQ(LoadBgPartCached(""), -1);
    for (const LayerImageCacheEntry& entry : cache) {
        EXPECT_EQ(entry.name, "");
        EXPECT_EQ(entry.life, 0);
    }
}

TEST_F(BackgroundLayerTest, AZoomOf1000CentredEqualsThePlainDraw) {
    SetBackground("BG01", -1);
    const std::vector<std::uint32_t> plain = Draw();
    struct Case {
        const char* what;
        int x, y;
    };
    for (const Case& c : {Case{"centre given", kGameW / 2, kGameH / 2}, Case{"no centre: the middle", 0, 0}}) {
        SCOPED_TRACE(c.what);
        ClearLargeBg();
        SetBgZoom(1000, 0, c.x, c.y);
        EXPECT_EQ(Word(bg_view::kMode), kBgViewRequested);
        SetBackground("BG01", -1);
        EXPECT_EQ(Word(bg_view::kMode), kBgViewActive);
        EXPECT_EQ(Word(bg_view::kCentreX), kGameW / 2 * 256);
        EXPECT_EQ(Word(bg_view::kWidth), kGameW);
        EXPECT_EQ(Word(bg_view::kHeight), kGameH);
        EXPECT_TRUE(DrawnEquals("large view", plain));
    }
    // The next background after a zoom of 0 ends the view.
    SetBgZoom(0, 0, 0, 0);
    EXPECT_EQ(Word(bg_view::kMode), kBgViewEnding);
    SetBackground("BG02", -1);
    EXPECT_EQ(Word(bg_view::kMode), kBgViewPlain);
    EXPECT_EQ(GetBackgroundLayer().largeGraph, -1);
}

TEST_F(BackgroundLayerTest, ZoomAndPanWordsAfterFrames) {
    struct Case {
        const char* what;
        int skip, time, framesDrawn;
        std::int32_t centreX, centreY, zoom, framesLeft;
    };
    // From the centre (64, 48) at 1000 towards (32, 24) at 2000: ten frames of
    // (-819, -614) and +25600; the centre snaps to the target at the end, the
    // zoom does not.
    const Case cases[] = {
        {"four of ten frames", 0, 160, 4, 64 * 256 - 4 * 819, 48 * 256 - 4 * 614, 256000 + 4 * 25600, 6},
        {"all ten", 0, 160, 10, 32 * 256, 24 * 256, 256000 + 10 * 25600, 0},
        {"beyond the end", 0, 160, 13, 32 * 256, 24 * 256, 256000 + 10 * 25600, 0},
        {"one frame jumps", 0, 31, 0, 32 * 256, 24 * 256, 512000, 0},
        {"skipping jumps", 1, 1000, 0, 32 * 256, 24 * 256, 512000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLargeBg();
        SetBgZoom(1000, 0, 0, 0);
        SetBackground("BIG", -1);
        ASSERT_EQ(Word(bg_view::kCentreX), 64 * 256);
        GetSkipState().skipMode = c.skip;
        SetBgZoom(2000, c.time, 32, 24);
        GetSkipState().skipMode = 0;
        for (int i = 0; i < c.framesDrawn; ++i) Draw();
        EXPECT_EQ(Word(bg_view::kCentreX), c.centreX);
        EXPECT_EQ(Word(bg_view::kCentreY), c.centreY);
        EXPECT_EQ(Word(bg_view::kZoom), c.zoom);
        EXPECT_EQ(Word(bg_view::kFramesLeft), c.framesLeft);
    }
    // A movement over a running one starts from its target; x, y of 0 keep
    // the centre.
    ClearLargeBg();
    SetBgZoom(1000, 0, 0, 0);
    SetBackground("BIG", -1);
    SetBgZoom(1000, 160, 32, 24);
    Draw();
    ASSERT_EQ(Word(bg_view::kCentreX), 64 * 256 - 819);
    SetBgZoom(3000, 320, 0, 0);
    EXPECT_EQ(Word(bg_view::kTargetX), (64 * 256 - 819) / 256 * 256);  // the centre, whole pixels
    EXPECT_EQ(Word(bg_view::kTargetY), (48 * 256 - 614) / 256 * 256);
    EXPECT_EQ(Word(bg_view::kCentreX), 32 * 256);                      // the old target
    EXPECT_EQ(Word(bg_view::kStepX), ((64 * 256 - 819) / 256 * 256 - 32 * 256) / 20);
    EXPECT_EQ(Word(bg_view::kFramesLeft), 20);
}

// The movement counts down in every view mode, so a script that waits for
// its end (UNTIL BGZ) is released even when no large view shows it.
TEST_F(BackgroundLayerTest, AMovementOutsideTheLargeViewStillEnds) {
    SetBackground("BG01", -1);
    SetBgZoom(2000, 160, 10, 10);
    ASSERT_EQ(Word(bg_view::kMode), kBgViewPlain);
    ASSERT_EQ(Word(bg_view::kFramesLeft), 10);
    for (int i = 0; i < 10; ++i) Draw();
    EXPECT_EQ(Word(bg_view::kFramesLeft), 0);
}

TEST_F(BackgroundLayerTest, TheLargeViewIsDrawnAtItsZoomAroundItsCentre) {
    // Zoom 500 centred on (64, 48) of the 128 x 96 picture: the whole picture
    // in the game area, as a half-size stretch would put it.
    SetBgZoom(500, 0, 64, 48);
    SetBackground("BIG", -1);
    const std::vector<std::uint32_t> frame = Draw({1, 2, 5, 5});  // the background-only offset does not apply
    const int big = PictureDecoder("BIG");
    const int graph = kit::ConvertSoftImageToGraph(big);
    kit::ClearDrawTarget();
    kit::DrawGraphStretched(kLx + 1, kLy + 2, kLx + 1 + kGameW, kLy + 2 + kGameH, graph, 0);
    EXPECT_TRUE(testing_support::BackBufferEquals("half size", frame));
}

namespace {

// A data folder with the pictures as PNG files in the picture folder, for
// the large view, which reads its bases without the ImageCache.
struct PictureFolder : archive_testing::DataFolder {
    PictureFolder() {
        writeArchive("tn_scr.trn", writers::DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
        dir().write("tn_pg.trn", "kit archive");
        for (const auto& [name, picture] : Pictures()) writePicture(name, picture);
        EXPECT_EQ(LoadArchiveIndexes(), 0);
    }
    void writePicture(const std::string& name, const Picture& picture) const {
        std::vector<std::uint8_t> png;
        const std::vector<std::uint32_t> pixels = PixelsOf(picture);
        EXPECT_TRUE(kit::EncodeArgbPixelsAsPng(pixels.data(), picture.width, picture.height, picture.width, png));
        writeBytes("tn_pg/" + name + ".png", png);
    }
};

std::uint32_t LargePixel(int x, int y) { return kit::GetSoftImageRow(GetBackgroundLayer().largeSoftImage, y)[x] | kBlack; }

}  // namespace

TEST_F(BackgroundLayerTest, TheLargeViewChangesPartsOnItsCleanBaseCopy) {
    SetImageCacheDecoder(nullptr);
    PictureFolder folder;
    BgSetList = {"#R1", "BG01", "PA,4,4", "#R2", "BG01", "PC,20,10", "#R3", "SMALL"};
    SetBgZoom(1000, 0, 32, 24);
    SetBackground("#R1", -1);
    ASSERT_EQ(Word(bg_view::kMode), kBgViewActive);
    EXPECT_EQ(GetBackgroundLayer().baseCopies[0].name, "BG01");
    EXPECT_NE(LargePixel(4, 4), PixelOf(Pictures().at("BG01"), 4, 4));

    // The base is no longer readable: the copy serves it, without the old part.
    std::filesystem::remove(folder.dir().file("tn_pg/BG01.png"));
    SetBackground("#R2", -1);
    EXPECT_EQ(LargePixel(4, 4), PixelOf(Pictures().at("BG01"), 4, 4));
    EXPECT_NE(LargePixel(20, 10), PixelOf(Pictures().at("BG01"), 20, 10));
    EXPECT_EQ(LargePixel(19, 10), PixelOf(Pictures().at("BG01"), 19, 10));

    // A missing set keeps the view as it was.
    SetBackground("#NONE", -1);
    EXPECT_TRUE(Reported("GRA:#NONE がない"));
    int w = 0, h = 0;
    EXPECT_EQ(kit::GetGraphSize(GetBackgroundLayer().largeGraph, &w, &h), 0);
}

// A base copy of another size than the large picture replaces it instead of
// being clipped into it, so the picture matches the size the view draws.
TEST_F(BackgroundLayerTest, ABaseOfAnotherSizeReplacesTheLargePicture) {
    SetImageCacheDecoder(nullptr);
    PictureFolder folder;
    BgSetList = {"#R1", "BG01", "PA,4,4", "#R3", "SMALL"};
    SetBgZoom(1000, 0, 32, 24);
    SetBackground("#R1", -1);
    SetBackground("#R3", -1);
    EXPECT_EQ(Word(bg_view::kWidth), 32);
    SetBackground("#R1", -1);  // BG01 from copy 1, into a 32 x 24 picture
    EXPECT_EQ(GetBackgroundLayer().baseCopies[0].name, "BG01");
    EXPECT_EQ(Word(bg_view::kWidth), kGameW);
    EXPECT_EQ(Word(bg_view::kHeight), kGameH);
    int w = 0, h = 0;
    ASSERT_EQ(kit::GetSoftImageDimensions(GetBackgroundLayer().largeSoftImage, &w, &h), 0);
    EXPECT_EQ(w, kGameW);
    EXPECT_EQ(h, kGameH);
    EXPECT_EQ(LargePixel(kGameW - 1, kGameH - 1), PixelOf(Pictures().at("BG01"), kGameW - 1, kGameH - 1));
}

// A picture read while the view is active gives its own size to the drawn
// rectangle, also when no large picture was there before (a script that set
// the view words itself).
TEST_F(BackgroundLayerTest, APictureReadIntoTheActiveViewTakesItsSize) {
    SetImageCacheDecoder(nullptr);
    PictureFolder folder;
    SetEngineStateWord(bg_view::kMode, kBgViewActive);
    SetEngineStateWord(bg_view::kZoom, 1000 * 256);
    SetEngineStateWord(bg_view::kWidth, 10);
    SetEngineStateWord(bg_view::kHeight, 10);
    SetBackground("BIG", -1);
    EXPECT_EQ(Word(bg_view::kWidth), 128);
    EXPECT_EQ(Word(bg_view::kHeight), 96);
}

TEST_F(BackgroundLayerTest, AMissingPictureEndsTheLargeView) {
    SetBgZoom(1000, 0, 0, 0);
    SetBackground("BIG", -1);
    ASSERT_EQ(Word(bg_view::kMode), kBgViewActive);
    SetBackground("NOWHERE", -1);
    EXPECT_EQ(Word(bg_view::kMode), kBgViewPlain);
    EXPECT_EQ(GetBackgroundLayer().graph, -1);
    EXPECT_TRUE(DrawnEquals("nothing", Frame{}.pixels));
}

TEST_F(BackgroundLayerTest, OverlayColoursAndDepths) {
    SetBackground("S000", -1);
    struct Case {
        const char* name;
        std::uint32_t colour;  // over black at level 255
    };
    // Red 240 at alpha 128 over black: (240 x 128 + 127) / 255 = 120.
    for (const Case& c : {Case{"SF008", 0xFF780000u}, Case{"SF00", 0xFFF00000u}}) {
        SCOPED_TRACE(c.name);
        SetOverlay(c.name, -1);
        EXPECT_EQ(GetSceneNames().overlay, c.name);
        for (int key : {0, 1, 2}) {
            SetEngineStateWord(es::kOverlayLayerKey, key);
            Draw();
            for (int depth : {0, 2}) DrawOverlayAtLayer(depth);
            Frame expected;
            expected.FillGameArea(c.colour);
            EXPECT_TRUE(testing_support::BackBufferEquals("overlay", expected.pixels)) << "key " << key;
            kit::ClearDrawTarget();
            DrawOverlayAtLayer(key == 0 ? 2 : 0);
            EXPECT_TRUE(testing_support::BackBufferEquals("not at the other depth", Frame{}.pixels)) << "key " << key;
        }
    }
    // A picture; a missing one keeps the overlay that was shown.
    SetEngineStateWord(es::kOverlayLayerKey, 0);
    SetOverlay("OVL", -1);
    SetOverlay("GONE", -1);
    kit::ClearDrawTarget();
    DrawOverlayAtLayer(0, {1, -1, 7, 7});
    const std::vector<std::uint32_t> drawn = BackBuffer();
    Frame expected;
    expected.Take(drawn, 1, -1, kGameW, kGameH);  // OVL, at alpha 200: its pixels below
    EXPECT_TRUE(testing_support::BackBufferEquals("picture overlay", expected.pixels));
    // The picture moved by (1, -1) over black: each channel x 200 / 255,
    // rounded. Game (1, 0) shows the picture's (0, 1), 0x90 0xA5 0x1F:
    // 0x71 0x81 0x18.
    struct Blended {
        int gx, gy;
        std::uint32_t pixel;
    };
    for (const Blended& b : {Blended{1, 0, 0xFF718118u}, Blended{63, 46, 0xFF6B6D25u}, Blended{30, 20, 0xFF03071Eu},
                             Blended{0, 0, kBlack}, Blended{0, 46, kBlack}})
        EXPECT_EQ(drawn[static_cast<std::size_t>((kLy + b.gy) * kBufferW + kLx + b.gx)], b.pixel) << b.gx << "," << b.gy;
    SetOverlay("OFF", -1);
    EXPECT_EQ(GetOverlayGraph(), -1);
}

namespace {

std::string Bytes(const std::uint8_t* data, std::size_t size) { return std::string(data, data + size); }

class SequenceTest : public BackgroundLayerTest {
protected:
    void SetUp() override {
        BackgroundLayerTest::SetUp();
        kit::SetVirtualClockMs(1000);
        GetEngineRuntime().frameStartTime = 1000;
    }
    archive_testing::DataFolder folder_;
};

}  // namespace

TEST_F(SequenceTest, AJpegSequenceLoopsAtItsFrameTime) {
    folder_.dir().write("tn_jpg/ANIM1.JPG", Bytes(kColourJpeg, sizeof kColourJpeg));
    folder_.dir().write("tn_jpg/ANIM2.JPG", Bytes(kGreyProgressiveJpeg, sizeof kGreyProgressiveJpeg));
    SetBackground("BG01", -1);
    StartBgAnimation("anim");
    ASSERT_EQ(Word(bg_view::kMode), kBgViewSequence);
    EXPECT_EQ(GetSceneNames().bgAnimation, "anim");
    EXPECT_EQ(GetBackgroundLayer().sequenceDigits, 1);

    const std::vector<std::uint32_t> first = Draw();
    EXPECT_NE(first, Frame{}.pixels);
    kit::SetVirtualClockMs(1000 + 32);
    EXPECT_EQ(Draw(), first);
    kit::SetVirtualClockMs(1000 + 33);
    const std::vector<std::uint32_t> second = Draw();
    EXPECT_NE(second, first);
    EXPECT_EQ(GetBackgroundLayer().sequenceFrame, 1);
    // Frame 3 is missing: the sequence starts over from here.
    kit::SetVirtualClockMs(1000 + 66);
    EXPECT_EQ(Draw(), first);
    EXPECT_EQ(GetBackgroundLayer().sequenceFrame, 0);
    kit::SetVirtualClockMs(1000 + 66 + 32);
    EXPECT_EQ(Draw(), first);
    kit::SetVirtualClockMs(1000 + 66 + 33);
    EXPECT_EQ(Draw(), second);

    // The next background ends it.
    SetBackground("BG02", -1);
    EXPECT_EQ(Word(bg_view::kMode), kBgViewPlain);
    EXPECT_EQ(GetSceneNames().bgAnimation, "");
    Frame expected;
    expected.Put("BG02", 0, 0, true);
    EXPECT_TRUE(DrawnEquals("after the sequence", expected.pixels));
}

TEST_F(SequenceTest, TheDigitCountComesFromTheFirstPlainNumberThatExists) {
    const std::string jpeg = Bytes(kColourJpeg, sizeof kColourJpeg);
    char name[32];
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "tn_jpg/TWO%02d.JPG", i);
        folder_.dir().write(name, jpeg);
    }
    for (int i = 1; i <= 50; ++i) {
        std::snprintf(name, sizeof name, "tn_jpg/PAD%03d.JPG", i);
        folder_.dir().write(name, jpeg);
    }
    StartBgAnimation("TWO");
    EXPECT_EQ(Word(bg_view::kMode), kBgViewSequence);
    EXPECT_EQ(GetBackgroundLayer().sequenceDigits, 2);
    // Padded to three digits, 50 frames: frame 100 does not exist.
    StartBgAnimation("PAD");
    EXPECT_TRUE(Reported("ANIM:PAD がない"));
    EXPECT_EQ(GetSceneNames().bgAnimation, "TWO");
    StartBgAnimation("");
    EXPECT_EQ(Word(bg_view::kMode), kBgViewPlain);
    EXPECT_EQ(GetBackgroundLayer().sequenceGraph, -1);
}

// Rebuilding the background stops the sequence and forgets its name; the
// graph re-creation must still start it again.
TEST_F(SequenceTest, ASequenceSurvivesTheGraphRecreation) {
    folder_.dir().write("tn_jpg/ANIM1.JPG", Bytes(kColourJpeg, sizeof kColourJpeg));
    SetBackground("BG01", -1);
    StartBgAnimation("ANIM");
    const std::vector<std::uint32_t> before = Draw();
    GetModeWords().sceneMode = kSceneScript;
    RecreateGraphics(1);
    EXPECT_EQ(Word(bg_view::kMode), kBgViewSequence);
    EXPECT_EQ(GetSceneNames().bgAnimation, "ANIM");
    EXPECT_EQ(Draw(), before);
}

TEST_F(BackgroundLayerTest, AGraphRecreationRebuildsSetAndOverlay) {
    BgSetList = {"#ROOM", "BG01", "PA,10,20"};
    SetBackground("#ROOM", -1);
    SetOverlay("SF008", -1);
    SetEngineStateWord(es::kOverlayLayerKey, 1);
    const std::vector<std::uint32_t> before = Draw();
    GetModeWords().sceneMode = kSceneScript;
    RecreateGraphics(1);
    EXPECT_EQ(Draw(), before);
}

namespace {

int Presents() { return kit::GetHeadlessWindowState().presents; }

}  // namespace

// Speeds and directions outside their tables are clamped (speed 9 is 32
// pixels, direction 7 is 3), and the scroll draws only inside the game area.
TEST_F(BackgroundLayerTest, AScrollIsClampedAndDrawsInsideTheGameArea) {
    const int presents = Presents();
    ScrollImage("TALL", 0, 9);  // 48 pixels up: p = 0, 32
    EXPECT_EQ(Presents() - presents, 2);
    EXPECT_EQ(g_seen, std::vector<std::string>{"TALL"});
    EXPECT_EQ(g_menuRestrictions, (std::vector<int>{3, 0}));
    // The last frame: the picture at y = 48 - 96 + 32, cut at the game area.
    Frame last;
    last.Put("TALL", 0, -16, true);
    last.ClipToGameArea();
    EXPECT_TRUE(testing_support::BackBufferEquals("last scroll frame", last.pixels));
    // Its end, the top of the picture, is now the background.
    Frame top;
    top.Put("TALL", 0, 0, true);
    top.ClipToGameArea();
    EXPECT_TRUE(DrawnEquals("end view", top.pixels));

    ScrollImage("WIDE", 7, -3);  // to the right end, 1 pixel a frame
    Frame right;
    right.Put("WIDE", -64, 0, true);
    right.ClipToGameArea();
    EXPECT_TRUE(DrawnEquals("right end", right.pixels));
}

TEST_F(BackgroundLayerTest, AScrollEndsAtOnceForAGameSizePictureOrAHeldButton) {
    int presents = Presents();
    ScrollImage("BG02", 2, 3);
    EXPECT_EQ(Presents(), presents);
    Frame expected;
    expected.Put("BG02", 0, 0, true);
    EXPECT_TRUE(DrawnEquals("game size", expected.pixels));

    kit::HeadlessPushMouseButton(10, 10, 1, true);
    presents = Presents();
    ScrollImage("TALL", 2, 0);  // would take 48 frames; ends on the bottom view
    EXPECT_EQ(Presents(), presents);
    Frame bottom;
    bottom.Put("TALL", 0, -48, true);
    bottom.ClipToGameArea();
    EXPECT_TRUE(DrawnEquals("bottom end", bottom.pixels));
    ScrollImage("NOWHERE", 0, 0);
    ScrollImage("", 0, 0);
    EXPECT_EQ(g_menuRestrictions, (std::vector<int>{3, 0, 3, 0}));
}

// What happens during a scroll is the scroll's: a key tapped while it runs
// and the held click that cuts it short are not handed on to the line after
// it as new input.
TEST_F(BackgroundLayerTest, InputDuringAScrollIsUsedUpThere) {
    GetEngineRuntime().mouseButtons = 0;
    kit::HeadlessPushKey(0x1C, true);  // Enter, tapped during the first step
    kit::HeadlessPushKey(0x1C, false);
    kit::HeadlessPushFrameBreak();
    kit::HeadlessPushMouseButton(10, 10, 1, true);  // held: cuts the scroll short
    const int presents = Presents();
    ScrollImage("TALL", 2, 0);
    EXPECT_EQ(Presents() - presents, 1);
    std::uint8_t keys[256] = {};
    kit::GetAllKeyStates(keys);
    EXPECT_EQ(keys[0x1C], 0) << "the tap is carried past the scroll";
    EXPECT_EQ(GetEngineRuntime().mouseButtons, 1) << "the held click would count again after the scroll";
    kit::HeadlessPushMouseButton(10, 10, 1, false);
    kit::TakeInPendingInput();
}

// The scroll's end view replaces the background's graph but not its
// picture: the same background set again afterwards must be drawn again.
TEST_F(BackgroundLayerTest, TheBackgroundShownBeforeAScrollCanBeShownAgain) {
    BgSetList = {"#ROOM", "BG01", "PA,10,20"};
    SetBackground("#ROOM", -1);
    const std::vector<std::uint32_t> room = Draw();
    ScrollImage("TALL", 0, 5);
    Frame top;
    top.Put("TALL", 0, 0, true);
    top.ClipToGameArea();
    EXPECT_TRUE(DrawnEquals("no part over the end view", top.pixels));
    SetBackground("#ROOM", -1);
    EXPECT_EQ(Draw(), room);
}
