// Sprites, picture objects and faces, drawn onto the headless back buffer
// and compared pixel for pixel: the SPR draw order, the automatic layout,
// the sets and their parts, free placement, the symbol suffix, the blocking
// moves' frames and the sprite caches under load. The game area is the whole
// 64 x 48 back buffer.
#include "presentation/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "data/set_definitions.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/transitions.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

constexpr int kW = 64, kH = 48;
constexpr std::uint32_t kBlack = 0xFF000000u;

struct Picture {
    int width, height;
    std::uint32_t colour;
};

std::map<std::string, Picture>& Pictures() {
    static std::map<std::string, Picture> pictures;
    return pictures;
}

int PictureDecoder(std::string_view name) {
    const auto it = Pictures().find(std::string(name));
    if (it == Pictures().end()) return -1;
    const Picture& p = it->second;
    const int image = kit::CreateArgbSoftImage(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) kit::GetSoftImageRow(image, y)[x] = p.colour;
    return image;
}

// What a frame should hold: opaque pictures painted back to front.
struct Frame {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, kBlack);
    void Put(const std::string& name, int left, int top) {
        const Picture& p = Pictures().at(name);
        for (int y = top; y < top + p.height; ++y)
            for (int x = left; x < left + p.width; ++x)
                if (x >= 0 && y >= 0 && x < kW && y < kH) pixels[static_cast<std::size_t>(y * kW + x)] = p.colour;
    }
};

::testing::AssertionResult DrawnEquals(const std::string& name, const Frame& expected) {
    kit::ClearDrawTarget();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawSprites();
    for (int layer = 1; layer <= 3; ++layer) DrawObjectLayer(layer);
    return testing_support::BackBufferEquals(name, expected.pixels);
}

std::int32_t Word(int w) { return GetEngineStateWord(w); }

bool Reported(const std::string& utf8Text) {
    for (const ScriptMessage& m : GetRecentScriptMessages())
        if (m.text.find(kit::Sj(utf8Text)) != std::string::npos) return true;
    return false;
}

void Names(std::initializer_list<std::string> names) {
    int q = 0;
    for (const std::string& name : names) GetSceneNames().sprites[static_cast<std::size_t>(q++)] = name;
    SetEngineStateWord(es::kSpriteCount, q);
}

class Sprites : public testing_support::HeadlessKitTest<kW, kH> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetScriptVariables() = ScriptVariables{};
        GetSceneNames() = SceneNames{};
        GetSkipState() = SkipState{};
        GetGameConfig() = GameConfig{};
        GetGameConfig().cells[kCellSpriteAnchorMode] = 1;  // bodies hang from the top
        EngineRuntime& runtime = GetEngineRuntime();
        runtime = EngineRuntime{};
        runtime.gameWidth = kW;
        runtime.gameHeight = kH;
        ResetSpritePositions();  // and the sprites' initial alpha
        Pictures() = {
            {"A", {16, 20, 0xFFFF0000u}}, {"B", {16, 20, 0xFF00FF00u}}, {"C", {16, 20, 0xFF0000FFu}},
            {"PT", {4, 4, 0xFFFFFF00u}},  {"P", {40, 100, 0xFF808080u}},
            {kit::Sj("ハァ"), {8, 8, 0xFF00FFFFu}},
        };
        SetImageCacheDecoder(PictureDecoder);
        LoadImageCached("", nullptr, nullptr);
        DeleteCharSprite(-1);
        DeleteObjectSlot(-1);
        GetFreePlacementTable() = {};
        SpriteSetList.clear();
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        DeleteCharSprite(-1);
        DeleteObjectSlot(-1);
        SetFace("", -1);
        GetInterfacePictures().windowHeight = 0;
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
        SpriteSetList.clear();
        GetDriverEntries() = DriverEntries{};
        GetGameConfig() = GameConfig{};
        GetEngineRuntime() = EngineRuntime{};
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
};

}  // namespace

TEST_F(Sprites, ThreeOverlappingSpritesDrawInTheOrderOfTheirVariant) {
    struct Case {
        int variant;
        std::vector<int> backToFront;
    };
    const Case cases[] = {
        {0, {0, 2, 1}}, {1, {2, 1, 0}}, {2, {0, 1, 2}}, {3, {2, 1, 0}}, {4, {0, 1, 2}}, {7, {0, 1, 2}},
    };
    const char* names[] = {"A", "B", "C"};
    const int centres[] = {20, 26, 32};  // each overlaps both others
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SetEngineStateWord(es::kSpriteDrawOrder, c.variant);
        for (int q = 0; q < 3; ++q) SetEngineStateWord(es::kSpriteLayoutX + kSpriteLayoutFirst[2] + q, centres[q]);
        Names({"A", "B", "C"});
        ShowSprites(-1);
        Frame expected;
        for (const int q : c.backToFront) expected.Put(names[q], centres[q] - 8, 0);
        EXPECT_TRUE(DrawnEquals("zorder" + std::to_string(c.variant), expected));
    }
}

TEST_F(Sprites, TheAutomaticLayoutPlacesBodiesForEightHundredAndWiderGames) {
    struct Case {
        int gameWidth;
        std::vector<std::vector<int>> centres;  // for one to five sprites
    };
    const Case cases[] = {
        {800, {{400}, {250, 550}, {150, 400, 650}, {150, 300, 500, 650}, {100, 250, 400, 550, 700}}},
        {1024, {{512}, {312, 712}, {192, 512, 832}, {62, 362, 662, 962}, {12, 262, 512, 762, 1012}}},
    };
    GetGameConfig().cells[kCellSpriteAnchorMode] = 0;  // standing on the bottom edge
    GetGameConfig().cells[kCellSpriteAnchorOffset] = -10;
    GetEngineRuntime().gameHeight = 600;
    for (const Case& c : cases) {
        GetEngineRuntime().gameWidth = c.gameWidth;
        ResetSpritePositions();
        for (std::size_t n = 1; n <= 5; ++n) {
            SCOPED_TRACE(std::to_string(c.gameWidth) + " wide, " + std::to_string(n) + " sprites");
            std::vector<std::string> names(n, "P");
            for (std::size_t q = 0; q < n; ++q) GetSceneNames().sprites[q] = "P";
            SetEngineStateWord(es::kSpriteCount, static_cast<int>(n));
            ShowSprites(-1);
            for (std::size_t q = 0; q < n; ++q) {
                const SpriteSlot& slot = GetSpriteSlots()[q];
                EXPECT_EQ(slot.left, c.centres[n - 1][q] - 20) << q;
                EXPECT_EQ(slot.top, 600 - 10 - 100) << q;
                EXPECT_EQ(slot.partCount, 1) << q;
            }
        }
    }
}

std::vector<std::pair<int, int>> g_moveFrames;  // x offset and alpha of each frame
int g_catchUp = 0;

TEST_F(Sprites, AFastSpriteMoveRunsItsFramesFromItsStartAndCatchesUp) {
    GetDriverEntries().runModalFrameWithInput = [] {
        g_moveFrames.emplace_back(Word(100) / 256, Word(95) / 256);
        return g_catchUp;
    };
    SetUserConfigurationWord(62, 1);  // fast effects
    struct Case {
        int catchUp;
        std::vector<std::pair<int, int>> frames;
    };
    const Case cases[] = {
        // 500 / 64 = 7 frames of 40 / 7 = 5 pixels; alpha (s + 1) x 255 / 7.
        {0, {{-40, 36}, {-35, 72}, {-30, 109}, {-25, 145}, {-20, 182}, {-15, 218}, {-10, 255}}},
        // Frames the machine fell behind on are skipped.
        {2, {{-40, 36}, {-25, 145}, {-10, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catchUp);
        g_moveFrames.clear();
        g_catchUp = c.catchUp;
        AnimateSprite(0, 0, 500, -40, 0);
        EXPECT_EQ(g_moveFrames, c.frames);
        EXPECT_EQ(Word(100), 0);
        EXPECT_EQ(Word(95), 255 * 256);
    }
    // Out or away in less than a frame: at once.
    g_moveFrames.clear();
    AnimateSprite(1, 0, 63, 10, 0);
    SetEngineStateWord(es::kObjectSlot + 3, 255);
    AnimateObjectSlot(1, 0, 63, 5, 6);
    EXPECT_TRUE(g_moveFrames.empty());
    EXPECT_EQ(Word(95), 0);
    EXPECT_EQ(Word(100), 10 * 256);
    EXPECT_EQ(Word(es::kObjectSlot + 3), 0);
    EXPECT_EQ(Word(es::kObjectSlot + 1), 5);
}

TEST_F(Sprites, TheSymbolSuffixSplitsAtAnAtSignOfItsOwn) {
    struct Case {
        std::string name, body, suffix;
    };
    const Case cases[] = {
        {"ABC@STAR", "ABC", "STAR"},
        {"A@STAR", "A@STAR", ""},     // before byte 2
        {"ABC@", "ABC@", ""},         // the last character
        {"AB@C@D", "AB", "C@D"},
        // The trail byte of "ァ" is "@": never a split.
        {kit::Sj("ハァ") + "X", kit::Sj("ハァ") + "X", ""},
        {kit::Sj("ハァ@汗"), kit::Sj("ハァ"), kit::Sj("汗")},
        {kit::Sj("ァ") + "@", kit::Sj("ァ") + "@", ""},
    };
    for (const Case& c : cases) {
        const ManpuSuffixSplit split = SplitManpuSuffix(c.name);
        EXPECT_EQ(split.name, c.body) << c.name;
        EXPECT_EQ(split.suffix, c.suffix) << c.name;
    }
    // SPR shows the body without its suffix.
    SetEngineStateWord(es::kSpriteLayoutX, 30);
    Names({kit::Sj("ハァ@汗")});
    ShowSprites(-1);
    Frame expected;
    expected.Put(kit::Sj("ハァ"), 26, 0);
    EXPECT_TRUE(DrawnEquals("suffix", expected));
}

TEST_F(Sprites, AShownSpriteOutlastsManyPicturesThroughTheCache) {
    PlaceCharSprite(0, "A", 20, 0);
    for (int i = 0; i < 60; ++i) {
        const std::string name = "N" + std::to_string(i);
        Pictures()[name] = {4, 4, 0xFF000000u | static_cast<std::uint32_t>(i * 4 + 10)};
        PlaceCharSprite(1, name, 40, 0);
    }
    Frame expected;
    expected.Put("A", 12, 0);
    expected.Put("N59", 38, 0);
    EXPECT_TRUE(DrawnEquals("cache", expected));
    // A name still cached is found again.
    const int entry = GetSpriteSlots()[0].cache[0];
    EXPECT_EQ(LoadSpriteImageCached("A"), entry);
}

TEST_F(Sprites, ClearedSpritesLeaveNoPictureBehindForLaterPlacement) {
    PlaceCharSprite(0, "A", 20, 0);
    ClearSprites(0);
    PlaceCharSprite(1, "B", 40, 0);
    Frame expected;
    expected.Put("B", 32, 0);
    EXPECT_TRUE(DrawnEquals("cleared", expected));
    // So too when a new colour filter empties the caches under a shown sprite.
    SetEngineStateWord(es::kColorTone, 0x02000000);  // a filter mode that keeps the colours
    PlaceCharSprite(2, "C", 52, 4);
    PlaceCharSprite(3, "A", 8, 0);
    Frame refiltered;
    refiltered.Put("C", 44, 4);
    refiltered.Put("A", 0, 0);
    EXPECT_TRUE(DrawnEquals("refiltered", refiltered));
}

TEST_F(Sprites, SetsDrawTheirPartsAtTheirOwnLinesOffsets) {
    // #S2's empty line is a face without text: no picture, and no reason to
    // lose the pictures of the set or of the sprite before it.
    SpriteSetList = {"#S1", "A,0,0", "PT,2,3", "#S2", "B,0,4", "", "PT,6,6"};
    SetEngineStateWord(es::kSpriteLayoutX + kSpriteLayoutFirst[1], 16);
    SetEngineStateWord(es::kSpriteLayoutX + kSpriteLayoutFirst[1] + 1, 44);
    Names({"#S1", "#S2"});
    ShowSprites(-1);
    Frame expected;
    expected.Put("A", 8, 0);
    expected.Put("PT", 10, 3);
    expected.Put("B", 36, 4);
    expected.Put("PT", 42, 10);
    EXPECT_TRUE(DrawnEquals("sets", expected));
    // A set that is not defined is reported and draws nothing.
    Names({"#S9"});
    ShowSprites(-1);
    EXPECT_TRUE(Reported("GRA:#S9 がない"));
    EXPECT_TRUE(DrawnEquals("no set", Frame{}));
}

TEST_F(Sprites, FreePlacementBeyondTheReservedWordsKeepsItsOwnTable) {
    SetEngineStateWord(es::kSpriteLayoutX + 20, 1234);  // word 90: not a position of slot 20
    SetEngineStateWord(es::kSpriteLayoutY + 15, 4321);  // word 70
    PlaceCharSprite(20, "A", 30, 5);
    PlaceCharSprite(3, "B", 50, 2);
    EXPECT_EQ(Word(es::kSpriteLayoutX + 20), 1234);
    EXPECT_EQ(Word(es::kSpriteLayoutY + 15), 4321);
    EXPECT_EQ(GetFreePlacementTable()[5].x, 30);
    EXPECT_EQ(GetFreePlacementTable()[5].y, 5);
    // A reload after the pictures went away puts both back, B where it was
    // moved to.
    MoveSpriteTo(3, 52, 2);
    ForgetSpriteCacheGraphs();
    ReloadSprites();
    Frame expected;
    expected.Put("B", 44, 2);
    expected.Put("A", 22, 5);
    EXPECT_TRUE(DrawnEquals("free", expected));
}

TEST_F(Sprites, SlotNumbersOutsideTheirTablesChangeNothing) {
    const ScriptVariables before = GetScriptVariables();
    PlaceCharSprite(40, "A", 1, 2);
    PlaceCharSprite(-2, "A", 1, 2);
    MoveSpriteTo(40, 1, 2);
    AnimateSprite(0, 5, 0, 10, 10);    // motion words exist for slots 0 to 4
    AnimateSprite(2, 39, 0, 10, 10);
    SetObjectSlot(32, "A", 1, 2);
    AnimateObjectSlot(2, 32, 0, 1, 2);
    DeleteCharSprite(40);
    DeleteObjectSlot(32);
    EXPECT_EQ(GetScriptVariables().engineState, before.engineState);
    EXPECT_TRUE(DrawnEquals("nothing", Frame{}));
}

TEST_F(Sprites, ObjectsDrawAtTheirDepthAndLevel) {
    SetObjectSlot(4, "A", 2, 3);
    SetObjectSlot(5, "PT", 10, 10);
    EXPECT_EQ(Word(es::kObjectSlot + 8 * 4), 2);
    Frame expected;
    expected.Put("A", 2, 3);
    expected.Put("PT", 10, 10);
    EXPECT_TRUE(DrawnEquals("objects", expected));
    // Behind the sprites when a script moves it to depth 1 and fades it.
    SetEngineStateWord(es::kObjectSlot + 8 * 5 + 3, 0);
    kit::ClearDrawTarget();
    DrawObjectLayer(2);
    Frame onlyA;
    onlyA.Put("A", 2, 3);
    EXPECT_TRUE(testing_support::BackBufferEquals("object faded", onlyA.pixels));
    DeleteObjectSlot(255);
    EXPECT_EQ(GetObjectGraph(4), -1);
    EXPECT_EQ(GetObjectName(4), "");
    EXPECT_TRUE(DrawnEquals("no objects", Frame{}));
}

// A script or a damaged save may leave an object's position anywhere in 32
// bits: drawing it and moving it from there must not overflow (the sanitizer
// build stops on it), and the move still ends where the script said.
std::vector<std::pair<int, int>> g_objectSteps;

TEST_F(Sprites, ObjectPositionsAtTheEndsOf32BitsDrawAndMoveWithoutOverflow) {
    std::vector<std::pair<int, int>>& steps = g_objectSteps;
    steps.clear();
    GetDriverEntries().runModalFrameWithInput = [] {
        g_objectSteps.emplace_back(Word(es::kObjectSlot + 8 * 2 + 1), Word(es::kObjectSlot + 8 * 2 + 2));
        return 0;
    };
    SetObjectSlot(2, "A", INT32_MIN, INT32_MAX);
    EXPECT_TRUE(DrawnEquals("object far away", Frame{}));
    AnimateObjectSlot(2, 2, 160, INT32_MAX, INT32_MIN);
    ASSERT_FALSE(steps.empty());
    for (const auto& [x, y] : steps) {
        EXPECT_GE(x, -(1 << 16));
        EXPECT_LE(y, 1 << 16);
    }
    EXPECT_EQ(Word(es::kObjectSlot + 8 * 2 + 1), INT32_MAX);
    EXPECT_EQ(Word(es::kObjectSlot + 8 * 2 + 2), INT32_MIN);
    EXPECT_TRUE(DrawnEquals("object far away after its move", Frame{}));
}

// An object's "in" move comes from the given point to where the object
// stands: it starts near the given point and ends exactly where the object
// stood, also when that place lies outside the range the steps are worked
// out in.
TEST_F(Sprites, AnObjectsInMoveEndsWhereTheObjectStood) {
    struct Case {
        int standX, standY, fromX, fromY;
    };
    const Case cases[] = {
        {100, 40, 10, 20},
        {-30, 200, 300, -50},
        {INT32_MAX, INT32_MIN, 10, 20},   // brought into range for the steps only
        {5, 6, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standX << "," << c.standY << " from " << c.fromX << "," << c.fromY);
        g_objectSteps.clear();
        GetDriverEntries().runModalFrameWithInput = [] {
            g_objectSteps.emplace_back(Word(es::kObjectSlot + 8 * 2 + 1), Word(es::kObjectSlot + 8 * 2 + 2));
            return 0;
        };
        SetObjectSlot(2, "A", c.standX, c.standY);
        AnimateObjectSlot(0, 2, 160, c.fromX, c.fromY);
        ASSERT_FALSE(g_objectSteps.empty());
        const int limit = 1 << 16;
        EXPECT_EQ(g_objectSteps.front(), std::make_pair(std::clamp(c.fromX, -limit, limit), std::clamp(c.fromY, -limit, limit)));
        EXPECT_EQ(Word(es::kObjectSlot + 8 * 2 + 1), c.standX);
        EXPECT_EQ(Word(es::kObjectSlot + 8 * 2 + 2), c.standY);
        EXPECT_EQ(Word(es::kObjectSlot + 8 * 2 + 3), 255);
        DeleteObjectSlot(2);
    }
}

// A script may hide an object by its layer word and show it again later;
// rebuilt graphs in between (a jump, a cleared memory, a lost device) must
// not lose it.
TEST_F(Sprites, AnObjectHiddenByItsLayerComesBackAfterItsGraphsAreRebuilt) {
    SetObjectSlot(3, "A", 4, 6);
    SetEngineStateWord(es::kObjectSlot + 8 * 3, 0);
    kit::DeleteAllGraphHandles();
    ForgetSpriteCacheGraphs();
    CreateObjectGraphs();
    SetEngineStateWord(es::kObjectSlot + 8 * 3, 2);
    Frame expected;
    expected.Put("A", 4, 6);
    EXPECT_TRUE(DrawnEquals("object shown again", expected));
}

TEST_F(Sprites, TheFaceIsPlacedByItsAlignmentsAndAnEmptyNameHidesIt) {
    GameConfig& config = GetGameConfig();
    // The face stands against the window picture in force, not the
    // configured height.
    config.cells[kCellWindowHeight] = 60;
    GetInterfacePictures().windowHeight = 100;
    config.cells[kCellTextAreaWidth] = 400;
    config.cells[kCellGlyphPitch] = 20;
    SetEngineStateWord(es::kTextWindowY, 300);
    struct Case {
        int alignX, alignY;
        int x, y;
    };
    // "A" is 16 x 20; anchor (100, 8).
    const Case cases[] = {
        {0, 0, 100, 300 + 100 + 8 - 20}, {1, 1, 100 - 8, 300 + 100 + 8}, {2, 2, 100 - 16, 300 + 100 - 8},
    };
    for (const Case& c : cases) {
        config.face = FaceSettings{c.alignX, c.alignY, 100, 8, 1};
        SetFace("A", -1);
        const FaceImage& face = GetFaceImage();
        EXPECT_EQ(face.shown, 1);
        EXPECT_EQ(face.x, c.x) << c.alignX;
        EXPECT_EQ(face.y, c.y) << c.alignY;
        EXPECT_EQ(face.width, 16);
        EXPECT_EQ(Word(es::kCharactersPerLine), (400 - 16) / 20 - 1);
    }
    SpriteSetList = {"#F", "A,4,2", "PT,3,1"};
    config.face = FaceSettings{0, 0, 100, 8, 0};
    SetFace("#F", -1);
    EXPECT_EQ(GetFaceImage().shown, 2);
    EXPECT_EQ(GetFaceImage().x, 104);
    EXPECT_EQ(GetFaceImage().y, 300 + 100 + 8 - 20 + 2);
    EXPECT_EQ(GetFaceImage().partX, 3);
    SetFace("", 0);
    EXPECT_EQ(GetFaceImage().shown, 0);
    EXPECT_EQ(GetSceneNames().face, "");
}

// A sprite command's transition is not a screen transition: a click may not
// cut it short, and a script that waits only for screen effects runs on.
TEST_F(Sprites, ASpriteCommandsTransitionIsMarkedAsOne) {
    GetModeWords() = ModeWords{};
    Names({"A"});
    ShowSprites(1);
    EXPECT_NE(GetScreenTransition().number, 0);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectSpriteTransition);
    CutTransitionShort();
    // Effect 0 starts nothing, so nothing is marked busy.
    ShowSprites(0);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
    GetModeWords() = ModeWords{};
}

std::vector<std::vector<std::uint32_t>> g_movedFrames;

TEST_F(Sprites, AMovingSetFadesAsOnePicture) {
    GetDriverEntries().runModalFrameWithInput = [] {
        kit::ClearDrawTarget();
        DrawSprites();
        const kit::BackBufferView b = kit::GetBackBuffer();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < b.height; ++y) pixels.insert(pixels.end(), b.pixels + y * b.pitch, b.pixels + y * b.pitch + b.width);
        g_movedFrames.push_back(pixels);
        return 0;
    };
    SpriteSetList = {"#S1", "A,0,0", "PT,2,3"};
    SetEngineStateWord(es::kSpriteLayoutX, 16);
    Names({"#S1"});
    ShowSprites(-1);
    g_movedFrames.clear();
    AnimateSprite(0, 0, 32, 0, 0);  // two frames, the first at level 255 / 2
    ASSERT_EQ(g_movedFrames.size(), 2u);
    // The part over the body counts once: a separate part would show the
    // half-faded body through it.
    std::vector<std::uint32_t> expected(kW * kH, kBlack);
    for (int y = 0; y < 20; ++y)
        for (int x = 8; x < 24; ++x) expected[static_cast<std::size_t>(y * kW + x)] = 0xFF7F0000u;
    for (int y = 3; y < 7; ++y)
        for (int x = 10; x < 14; ++x) expected[static_cast<std::size_t>(y * kW + x)] = 0xFF7F7F00u;
    EXPECT_EQ(g_movedFrames[0], expected);
    // After the move the body and its part draw again.
    Frame after;
    after.Put("A", 8, 0);
    after.Put("PT", 10, 3);
    EXPECT_TRUE(DrawnEquals("after the move", after));
}
