// Click maps read from an in-memory "_MAP" table with pictures of one colour
// each: how region lines pair with the options the script listed, the hover
// fade drawn frame by frame, the blink that ends for every type, the
// background a closed map leaves, and a map opened by a CALL2 sub-script.
// The game area (40 x 30) sits at the letterbox offset (4, 3).
#include "presentation/click_maps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/composer.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "support/definition_tables.h"
#include "support/entry_defaults.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

constexpr int kLx = 4, kLy = 3;
constexpr std::uint32_t kBase = 0xFF102030u;
constexpr std::uint32_t kHover = 0xFFF0E0D0u;
constexpr std::uint32_t kThird = 0xFF00FF00u;

// Pictures by name: size and colour.
struct Picture {
    int width;
    int height;
    std::uint32_t colour;
};
std::map<std::string, Picture> g_pictures;
std::vector<std::string> g_table;
std::vector<std::string> g_loaded;  // names the map asked for

int LoadPicture(std::string_view name, bool) {
    g_loaded.emplace_back(name);
    auto it = g_pictures.find(std::string(name));
    if (it == g_pictures.end()) return -1;
    int image = kit::CreateArgbSoftImage(it->second.width, it->second.height);
    kit::FillSoftImageColor(image, it->second.colour);
    return image;
}

int LoadTable(std::string_view name, int slot) {
    if (name != "_MAP") return 1;
    testing_support::PutDefinitionTable(slot, g_table);
    return 0;
}

class ClickMaps : public testing_support::HeadlessKitTest<48, 36> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        Reset();
        EngineRuntime& rt = GetEngineRuntime();
        rt.gameWidth = 40;
        rt.gameHeight = 30;
        rt.letterboxX = kLx;
        rt.letterboxY = kLy;
        SetClickMapPictureLoader(LoadPicture);
        SetCompiledScriptLoader(LoadTable);
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
        g_pictures = {{"BASE", {40, 30, kBase}},  {"HOV", {40, 30, kHover}}, {"THIRD", {40, 30, kThird}},
                      {"N", {10, 10, 0xFF0000FFu}}, {"H", {10, 10, 0xFF00FFFFu}}, {"D", {10, 10, 0xFFFF00FFu}},
                      {"X", {10, 10, 0xFF808080u}}, {"P", {8, 6, 0xFFFFFF00u}}};
        g_loaded.clear();
    }
    void TearDown() override {
        if (GetModeWords().sceneMode == kSceneClickMap) CloseClickMap();
        Reset();
        SetClickMapPictureLoader(nullptr);
        SetCompiledScriptLoader(nullptr);
        HeadlessKitTest::TearDown();
    }
    static void Reset() {
        FreeClickMap();
        GetChoiceMenu() = ChoiceMenu{};
        GetChoiceRegions() = ChoiceRegions{};
        ForgetBackgroundGraph();
        ForgetBackgroundSoftImage();
        CreateScriptSlotBuffers();
        GetModeWords() = ModeWords{};
        GetEngineRuntime() = EngineRuntime{};
        GetScriptVariables() = ScriptVariables{};
        GetSkipState() = SkipState{};
        GetModeWords().sceneMode = kSceneScript;
    }

    // What CLICKMAP leaves: row 1 over the command's options (enabled per
    // position), listed ones targeting 100, 200, ... in listing order; then
    // the map named M from the table.
    static void Load(const std::vector<std::string>& section, std::vector<int> enabled = {1, 1, 1}) {
        g_table = {"#RULE_MAP_OLD", ":OTHER", "TYPE:4", ":M"};
        g_table.insert(g_table.end(), section.begin(), section.end());
        g_table.push_back(":NEXT");
        g_table.push_back("0,0,0,40,30");
        GetCallStack().currentBlockDepth = 1;
        OptionTable& table = GetOptionTable();
        int listed = 0;
        for (std::size_t k = 0; k < enabled.size(); ++k) {
            table.enabled[k] = enabled[k];
            if (enabled[k] == 0) continue;
            table.targets[1][static_cast<std::size_t>(listed)] = 100 * (listed + 1);
            ++listed;
        }
        table.counts[1] = listed;
        table.endTargets[1] = 700;
        GetScriptSlot(kMainSlot).programCounter = 40;
        LoadClickMap("m");
    }
    static void MouseAt(int x, int y) {
        GetEngineRuntime().mouseX = x;
        GetEngineRuntime().mouseY = y;
        UpdateChoiceHover();
    }
    // A pixel of the game area in the last drawn frame.
    static std::uint32_t At(int x, int y) {
        const kit::BackBufferView b = kit::GetBackBuffer();
        return b.pixels[(kLy + y) * b.pitch + kLx + x] | 0xFF000000u;
    }
    static void Frame() {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::ClearDrawTarget();
        DrawClickMap();
    }
};

const std::vector<std::string> kHoverMap = {"TYPE:0", "GRA:BASE,HOV", "*,0,0,10,10", "0,10,0,20,10",
                                            "0,20,0,30,10"};

TEST_F(ClickMaps, TheLineOfAnOptionLeftOutIsPassedOver) {
    // Three options, the second's condition false: two regions, from the
    // first and the third line.
    Load(kHoverMap, {1, 0, 1});
    ASSERT_EQ(GetModeWords().sceneMode, kSceneClickMap);
    EXPECT_EQ(GetClickMap().regionCount, 2);
    EXPECT_EQ(GetChoiceMenu().optionCount, 2);
    EXPECT_EQ(GetChoiceRegions().regions[0].x1, 0);
    EXPECT_EQ(GetChoiceRegions().regions[1].x1, 20);
    MouseAt(25, 5);
    EXPECT_EQ(GetChoiceRegions().hovered, 2);
    DecideChoice(1);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 200);  // the third option, listed second
}

TEST_F(ClickMaps, EveryFourPictureLineIsARegionOfTheOptionAtItsPlace) {
    // The second option left out: its region shows the disabled picture
    // and cannot be hovered, and the third region still takes the third
    // option's target.
    Load({"TYPE:3", "GRA:BASE,0", "0,0,N,H,D,X", "10,0,N,H,D,X", "20,0,N,H,D,X"}, {1, 0, 1});
    ASSERT_EQ(GetModeWords().sceneMode, kSceneClickMap);
    EXPECT_EQ(GetClickMap().regionCount, 3);
    MouseAt(15, 5);
    EXPECT_EQ(GetChoiceRegions().hovered, 0);
    MouseAt(25, 5);
    EXPECT_EQ(GetChoiceRegions().hovered, 3);
    Frame();
    EXPECT_EQ(At(5, 5), 0xFF0000FFu);   // normal
    EXPECT_EQ(At(15, 5), 0xFF808080u);  // disabled
    EXPECT_EQ(At(25, 5), 0xFF00FFFFu);  // hovered
    DecideChoice(1);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 200);
}

TEST_F(ClickMaps, HoverFadesFrameByFrame) {
    Load(kHoverMap);
    // Region 1 fades slowly ('*'): the hover picture at levels 255, 240,
    // 224, ... 16 over the base, one step of 16 a frame; region 2 ('0') at
    // once. Each channel is (hover x level + base x (255 - level)) / 255,
    // rounded; at level 128 it is 0x80 in every channel.
    const std::vector<std::uint32_t> slow = {
        0xFFF0E0D0u, 0xFFE3D5C7u, 0xFFD5C9BDu, 0xFFC7BDB3u, 0xFFB9B1A8u, 0xFFABA59Eu, 0xFF9D9894u, 0xFF8E8C8Au, 0xFF808080u,
        0xFF727476u, 0xFF64686Cu, 0xFF565C62u, 0xFF485058u, 0xFF3A444Eu, 0xFF2C3844u, 0xFF1E2C3Au, kBase,       kBase};
    std::vector<std::uint32_t> fast(18, kBase);
    fast[0] = kHover;
    for (int region : {1, 2}) {
        SCOPED_TRACE(region);
        const int x = region == 1 ? 5 : 15;
        MouseAt(x, 5);
        Frame();
        EXPECT_EQ(At(x, 5), kHover);
        MouseAt(x, 25);  // off every region
        std::vector<std::uint32_t> seen;
        for (int f = 0; f < 18; ++f) {
            Frame();
            seen.push_back(At(x, 5));
        }
        EXPECT_EQ(seen, region == 1 ? slow : fast);
        EXPECT_EQ(At(x, 25), kBase);
    }
}

TEST_F(ClickMaps, TheBlinkEndsForEveryType) {
    const std::vector<std::vector<std::string>> maps = {
        kHoverMap,
        {"TYPE:1", "GPARTS:BASE,P,P", "0,0,1,0,0,2", "10,0,1,0,0,2", "20,0,1,0,0,2"},
        {"TYPE:2", "GRA:BASE,HOV,THIRD,,0", "0,0,10,10", "10,0,20,10", "20,0,30,10"},
        {"TYPE:3", "GRA:BASE,0", "0,0,N,H,,", "10,0,N,H,,", "20,0,N,H,,"},  // no decided picture
    };
    for (std::size_t type = 0; type < maps.size(); ++type) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        SetEngineStateWord(es::kChoiceBlinkStyle, 1);
        Load(maps[type]);
        MouseAt(5, 5);
        ASSERT_EQ(GetChoiceRegions().hovered, 1);
        DecideChoice(1);
        EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 100);
        int frames = 0;
        while (GetModeWords().sceneMode == kSceneClickMap && frames < 100) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, 20);
    }
}

TEST_F(ClickMaps, AClosedMapStaysAsTheBackgroundWithTheHoveredRegion) {
    Load(kHoverMap);
    MouseAt(15, 5);
    DecideChoice(1);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    kit::ClearDrawTarget();
    DrawBackgroundLayer();
    EXPECT_EQ(At(15, 5), kHover);
    EXPECT_EQ(At(5, 5), kBase);
    EXPECT_EQ(At(25, 5), kBase);
    EXPECT_EQ(At(15, 15), kBase);
}

// The scene backlog shows a past scene while a map waits: neither the map's
// base nor its lit region may cover it, whether the map has a base or
// leaves the scene under its regions.
TEST_F(ClickMaps, TheSceneBacklogShowsThePastSceneWithoutTheMap) {
    testing_support::RestoreEntryDefaults();
    struct Case {
        const char* gra;
        const char* past;  // the past scene's background, a colour
        std::uint32_t colour;
    };
    for (const Case& c : {Case{"GRA:BASE,HOV", "SF80", 0xFFF08000u}, Case{"GRA:,HOV", "S08F", 0xFF0080F0u}}) {
        SCOPED_TRACE(c.gra);
        Load({"TYPE:0", c.gra, "0,0,0,10,10", "0,10,0,20,10", "0,20,0,30,10"});
        ASSERT_EQ(GetModeWords().sceneMode, kSceneClickMap);
        CutTransitionShort();
        MouseAt(15, 5);
        // What the scene backlog puts in the scene.
        SetBackground(c.past, -1);
        GetModeWords().systemScreenState = 3;
        for (int frame = 0; frame < 20; ++frame) ComposeFrame();
        EXPECT_EQ(At(15, 5), c.colour) << "the hovered region";
        EXPECT_EQ(At(5, 5), c.colour);
        EXPECT_EQ(At(35, 25), c.colour);
        GetModeWords().systemScreenState = 0;
        CloseClickMap();
        const EngineRuntime game = GetEngineRuntime();
        Reset();
        GetEngineRuntime() = game;
    }
}

TEST_F(ClickMaps, PartPicturesDrawAtTheirRegionsAndTheHoverPartAtItsPlace) {
    g_pictures["Q"] = {4, 4, 0xFF00FF00u};
    Load({"TYPE:1", "GPARTS:BASE,P,Q", "0,0,1,30,20,2", "10,0,1,30,20,2"});
    EXPECT_EQ(GetChoiceRegions().regions[1].x2, 18);  // x + the part's width
    MouseAt(12, 2);
    Frame();
    EXPECT_EQ(At(2, 2), 0xFFFFFF00u);
    EXPECT_EQ(At(12, 2), 0xFFFFFF00u);
    EXPECT_EQ(At(31, 21), 0xFF00FF00u);  // the hover part of region 2
    EXPECT_EQ(At(25, 2), kBase);
}

TEST_F(ClickMaps, TheGraphsComeBackAfterEveryGraphIsGone) {
    Load(kHoverMap);
    MouseAt(15, 5);
    kit::DeleteAllGraphHandles();
    ForgetClickMapGraphs();
    CreateClickMapGraphs();
    Frame();
    EXPECT_EQ(At(15, 5), kHover);
    EXPECT_EQ(At(5, 5), kBase);
}

TEST_F(ClickMaps, TypeTwoCopiesTheThirdPictureIntoTheBase) {
    Load({"TYPE:2", "GRA:BASE,HOV,THIRD,F,0", "0,0,10,10", "10,0,20,10"});
    Frame();
    EXPECT_EQ(At(5, 5), kThird);
    EXPECT_EQ(At(15, 5), kThird);
    EXPECT_EQ(At(25, 5), kBase);
    EXPECT_TRUE(GetClickMap().regions[0].slowFade);
}

TEST_F(ClickMaps, SlowFadeFlagsStartAfreshWithEachMap) {
    Load(kHoverMap);
    EXPECT_TRUE(GetClickMap().regions[0].slowFade);
    CloseClickMap();
    GetModeWords().sceneMode = kSceneScript;
    Load({"TYPE:0", "GRA:BASE,HOV", "A,0,0,10,10"});
    EXPECT_FALSE(GetClickMap().regions[0].slowFade);
}

TEST_F(ClickMaps, WildNumbersMakeEmptyRegionsAndUnknownPartsNone) {
    Load({"TYPE:1", "GPARTS:BASE,P", "0,0,99,0,0,-3", "2147483647,-2147483648,1,0,0,1", "5,5,1,0,0,1"});
    ASSERT_EQ(GetModeWords().sceneMode, kSceneClickMap);
    const ChoiceRegions& regions = GetChoiceRegions();
    EXPECT_EQ(regions.regions[0].x2, regions.regions[0].x1);  // part 99 does not exist
    EXPECT_EQ(GetClickMap().regions[0].part, 0);
    EXPECT_EQ(GetClickMap().regions[0].hoverPart, 0);
    EXPECT_LE(regions.regions[1].x2, 32767 + 8);
    MouseAt(6, 6);
    EXPECT_EQ(regions.hovered, 3);
    Frame();
}

TEST_F(ClickMaps, AnEffectBeyondEveryTimedFadeRunsAsTheLongest) {
    const int longest = (kHighestTransitionNumber - 127) * 100;
    const struct {
        std::vector<std::string> section;
        int time;  // ms of the timed fade started
    } cases[] = {
        {{"TYPE:0", "GRA:BASE,HOV,21474964", "0,0,0,10,10"}, longest},
        {{"TYPE:1", "GRA:BASE,HOV,0,$7FFFFFFF", "0,0,0,10,10"}, longest},
        {{"TYPE:2", "GRA:BASE,HOV,THIRD,,99999999", "0,0,0,10,10"}, longest},
        {{"TYPE:4", "GRA:BASE,2147483647", "0,0,0,10,10"}, longest},
        {{"TYPE:4", "GRA:BASE,327", "0,0,0,10,10"}, 20000},
    };
    for (const auto& c : cases) {
        Load(c.section);
        const ScreenTransition& t = GetScreenTransition();
        EXPECT_EQ(t.number, 127) << c.section[1];
        EXPECT_EQ(t.time, c.time) << c.section[1];
        StepTransition();
        EXPECT_EQ(t.level, c.time - 17) << c.section[1];
        CutTransitionShort();
        CloseClickMap();
        Reset();
    }
}

TEST_F(ClickMaps, AMissingSectionOpensNothingAndTheScriptGoesOnAfterTheBlock) {
    g_table = {"#RULE_MAP_OLD", ":OTHER", "TYPE:0"};
    GetCallStack().currentBlockDepth = 1;
    GetOptionTable().counts[1] = 2;
    GetOptionTable().endTargets[1] = 700;
    GetScriptSlot(kMainSlot).programCounter = 40;
    LoadClickMap("m");
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 700);
    bool reported = false;
    for (const auto& m : GetRecentScriptMessages()) reported = reported || m.text.find("CMAP m") == 0;
    EXPECT_TRUE(reported);
}

TEST_F(ClickMaps, ObjectLinesBlendIntoTheBaseOnlyWhenTheirConditionHolds) {
    GetScriptVariables().bankV[1] = 1;
    Load({"TYPE:0", "GRA:BASE,HOV", "OBJ:V1=1,P,0,0", "OBJ:V1=2,P,20,0", "0,0,0,10,10"});
    Frame();
    EXPECT_NE(At(2, 2), kBase);
    EXPECT_EQ(At(22, 2), kBase);
}

TEST_F(ClickMaps, AMapOfASubScriptLeavesTheSubScriptInItsSlot) {
    SetEngineStateWord(es::kCall2Running, 1);
    ScriptSlot& sub = GetScriptSlot(kSubScriptSlot);
    sub.scriptName = "SUB";
    sub.stringPool = {"SUB TEXT"};
    Load(kHoverMap);
    ASSERT_EQ(GetModeWords().sceneMode, kSceneClickMap);
    EXPECT_EQ(sub.scriptName, "SUB");
    EXPECT_EQ(sub.stringPool, std::vector<std::string>{"SUB TEXT"});
    GetScriptSlot(kMainSlot).programCounter = 12;
    MouseAt(5, 5);
    DecideChoice(1);
    EXPECT_EQ(sub.programCounter, 100);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, 12);
    EXPECT_EQ(GetEngineStateWord(es::kCall2Running), 1);
}

}  // namespace
