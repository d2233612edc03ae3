// Manga symbols: definitions compiled into byte programs (limits refused),
// the instruction machine stepped frame by frame, the definition script read
// from disk with CHAIN followers, and the drawing on the headless back
// buffer (the 3-D turn and its back side).
#include "presentation/manpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/skip_state.h"
#include "data/data_archive.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/soft_image.h"
#include "presentation/image_cache.h"
#include "presentation/sprites.h"
#include "script/script_slot.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

using namespace tsuzuri;

namespace {

// The headless back buffer is 64 by 48, so the drawing test puts its symbol at 32,24, the middle
// of it.
constexpr int kW = 64;
constexpr int kH = 48;
// Fully opaque colours in the buffer's 32-bit pixel form; picture A is filled with the red and
// picture B with the blue.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Maps each picture name the decoder knows to the one colour it is filled with; SetUp resets it to
// A and B before every test.
std::map<std::string, std::uint32_t>& Pictures() {
    static std::map<std::string, std::uint32_t> pictures;
    return pictures;
}

// Returns -1 for any name not in the map, so a frame naming an unknown picture gets no image.
// Otherwise it builds a 16 by 20 soft image of one flat colour; the sheet case cuts it two by two
// into 8 by 10 cells.
int PictureDecoder(std::string_view name) {
    const auto it = Pictures().find(std::string(name));
    if (it == Pictures().end()) return -1;
    const int image = kit::CreateArgbSoftImage(16, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) kit::GetSoftImageRow(image, y)[x] = it->second;
    return image;
}

class Manpu : public testing_support::HeadlessKitTest<kW, kH> {
protected:
    // Every global the symbols read is set back to its default value, so no test sees state left
    // by another. The empty-name image cache call is repeated in TearDown, and quiet messages with
    // a cleared recent list let a test inspect reports without printing them.
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetEngineRuntime() = EngineRuntime{};
        GetModeWords() = ModeWords{};
        GetSkipState() = SkipState{};
        GetSceneNames() = SceneNames{};
        Pictures() = {{"A", kRed}, {"B", kBlue}};
        SetImageCacheDecoder(PictureDecoder);
        LoadImageCached("", nullptr, nullptr);
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
        Clean();
    }
    // Undoes SetUp in reverse order, and also empties the script name and path lists that
    // WriteDefinitions fills.
    void TearDown() override {
        Clean();
        ScriptNameList.clear();
        ScriptPathList.clear();
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
    // Followers are dropped before every slot is cleared and reset. The anchors are zeroed here so
    // a case expecting 0,0 from TYPE:ABS cannot see the anchor of an earlier case.
    static void Clean() {
        for (ManpuSlot& s : GetManpuSlots()) s.chain.clear();
        ClearManpu(-1);
        ResetAllManpuSlots();
        for (ManpuSlot& s : GetManpuSlots()) s.anchorX = s.anchorY = 0;
    }
    // Takes the lines by value so the inserted ":T" label line never reaches the caller. It then
    // compiles the definition named T into slot 0, which Slot returns.
    static bool Compile(std::vector<std::string> lines) {
        lines.insert(lines.begin(), ":T");
        return CompileManpuDefinition(lines, "T", 0);
    }
    static ManpuSlot& Slot() { return GetManpuSlots()[0]; }
    // The definition script as a file the script list names.
    void WriteDefinitions(const std::string& text) {
        // The two lists are matched by index, so the name _OBJECT at index 0 resolves to the
        // written file.
        folder_.write("object.txt", text);
        ScriptNameList = {"_OBJECT"};
        ScriptPathList = {folder_.file("object.txt")};
    }
    // A fresh temporary folder for each test, holding the definition file.
    testing_support::TempFolder folder_;
};

// Only the first ten bytes are compared, and compilePosition must stop right after them, at 10.
TEST_F(Manpu, CommandLinesCompileToTheirBytes) {
    ASSERT_TRUE(Compile({"GRA:A", "P3,W4,P+1,W4,E"}));
    const std::vector<std::uint8_t> expected = {1, 3, 16, 4, 2, 1, 16, 4, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(Slot().program.begin(), Slot().program.begin() + 10), expected);
    EXPECT_EQ(Slot().compilePosition, 10);
}

// The first 28 bytes cover all three lines, with the empty fields of the particle line compiled as
// well.
TEST_F(Manpu, OperandFormsAndParticles) {
    ASSERT_TRUE(Compile({"GRA:A", "X-5,Y>3,M?2,RY+1,?4=7", "#1,,-2,>5,?3,,"}));
    const std::vector<std::uint8_t> expected = {5,  0xFB, 0xFF, 9, 3, 24, 12, 35, 1, 30, 4, 7, 0,
                                                33, 1,    0x00, 0x7D, 0xFE, 0xFF, 0x1D, 0x79, 0x25, 0x79, 0x00,
                                                0x7D, 0x00, 0x7D, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(Slot().program.begin(), Slot().program.begin() + 28), expected);
}

// R runs forward and then back without repeating its ends (1,2,3,4,3,2,1,2). S stays on its last
// value (5,6,6,6). A table with no number is table 0 and starts over (7,8,7,8).
TEST_F(Manpu, TablesRunForwardBackAndStay) {
    ASSERT_TRUE(Compile({"GRA:A", "TABLE2R,1,2,3,4", "TABLE3S,5,6", "TABLE,7,8"}));
    const struct {
        int table;
        std::vector<int> values;
    } cases[] = {{2, {1, 2, 3, 4, 3, 2, 1, 2}}, {3, {5, 6, 6, 6}}, {0, {7, 8, 7, 8}}};
    for (const auto& c : cases) {
        std::vector<int> got;
        for (std::size_t i = 0; i < c.values.size(); ++i) got.push_back(TakeNextManpuTableValue(0, c.table));
        EXPECT_EQ(got, c.values) << c.table;
    }
}

// Twelve frames take two-digit suffixes (ASE01 to ASE12), while three take one digit (ASE3).
TEST_F(Manpu, NumberedFramesTakeTheWidthOfTheirCount) {
    ASSERT_TRUE(Compile({"GRA_C:ASE,12"}));
    ASSERT_EQ(Slot().frames.size(), 12u);
    EXPECT_EQ(Slot().frames[0].name, "ASE01");
    EXPECT_EQ(Slot().frames[11].name, "ASE12");
    ASSERT_TRUE(Compile({"GRA_C:ASE,3"}));
    EXPECT_EQ(Slot().frames[2].name, "ASE3");
    // A sheet is cut row by row into cells of its size over the counts.
    ASSERT_TRUE(Compile({"GRA_S:A,2,2"}));
    ASSERT_EQ(Slot().frames.size(), 4u);
    EXPECT_EQ(Slot().frames[3].width, 8);
    EXPECT_EQ(Slot().frames[3].height, 10);
    EXPECT_NE(Slot().frames[3].graph, -1);
    // After every graph was dropped the frames get graphs again, halted too.
    Slot().state = 2;
    Slot().frames[3].graph = -1;
    CreateManpuGraphs(-1);
    EXPECT_NE(Slot().frames[3].graph, -1);
    EXPECT_EQ(Slot().frames[3].width, 8);
}

TEST_F(Manpu, DefinitionsBreakingALimitAreRefused) {
    // With the 201 values added, the table entry exceeds what a table may hold; substr(7) strips
    // "TABLE1," so the R case reuses the same 201 values.
    std::string table = "TABLE1";
    for (int i = 0; i < 201; ++i) table += ",1";
    std::string longLine = "X1";
    for (int i = 0; i < 350; ++i) longLine += ",X1";
    const std::vector<std::string> cases[] = {
        {"GRA:A", table}, {"GRA_C:A,256"}, {"GRA_S:A,16,16"}, {"GRA:A", longLine}, {"GRA:A", "S11"},
        {"GRA:A", "W>1"}, {"GRA:A", "TABLE,1,X"}, {"GRA:A", "TABLE1R," + table.substr(7)},
    };
    // Each refusal must leave the slot at state 0 with no frames. Stepping afterwards runs the
    // machine over a slot that has nothing loaded. S10 compiling at the end shows that S11 is the
    // first value over the limit.
    for (const auto& lines : cases) {
        SCOPED_TRACE(lines.back());
        EXPECT_FALSE(Compile(lines));
        EXPECT_EQ(Slot().state, 0);
        EXPECT_TRUE(Slot().frames.empty());
        StepManpuSlots();
    }
    EXPECT_TRUE(Compile({"GRA:A", "S10"}));
}

// Each frame is shown for five steps, so frame 2 covers steps 6 to 10; the E takes effect on step
// 11, moving the state from 1 to 0.
TEST_F(Manpu, FramesAndWaitsStepByStepThenTheEnd) {
    ASSERT_TRUE(Compile({"GRA:A,B", "P1,W3,P2,W3,E"}));
    std::vector<int> frames;
    for (int step = 0; step < 10; ++step) {
        StepManpuSlots();
        frames.push_back(Slot().frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_EQ(Slot().state, 1);
    StepManpuSlots();
    EXPECT_EQ(Slot().state, 0);
}

TEST_F(Manpu, LoopsRunTheirCountOrOnePassPerStep) {
    const struct {
        const char* line;
        int steps;
        int x;
        int state;
    } cases[] = {
        {"[3,X+1,],H", 1, 3, 2},         // three passes, then halted
        {"[1,X+1,],H", 1, 1, 2},
        {"[,X+1,]", 4, 4, 1},            // for ever, one pass a step
        {"[2,{2,X+1,},],H", 2, 4, 2},    // nested: twelve instructions, two steps
    };
    // Clean runs before each compile so x starts at 0; for the nested case, two outer passes of
    // two inner passes give x 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Clean();
        ASSERT_TRUE(Compile({"GRA:A", c.line}));
        for (int i = 0; i < c.steps; ++i) StepManpuSlots();
        EXPECT_EQ(Slot().x, c.x);
        EXPECT_EQ(Slot().state, c.state);
    }
}

TEST_F(Manpu, OutOfRangeIndexesAreIgnoredAndTheEndEndsTheProgram) {
    ASSERT_TRUE(Compile({"GRA:A", "X1"}));
    // A hand-made program: a variable and a particle beyond their tables, a
    // table reference beyond the tables, then a counter run off the end.
    const std::uint8_t program[] = {30, 12, 5, 0, 33, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 25, 19, 0xFF, 0x7F};
    // The program is zeroed and the counters reset so that the step starts at byte 0 of the
    // hand-made bytes. The first step must leave every variable, the first particle and x
    // unchanged while the slot keeps running; the second step ends it.
    Slot().program.fill(0);
    std::copy(std::begin(program), std::end(program), Slot().program.begin());
    Slot().programCounter = 0;
    Slot().loopCounter = {};
    StepManpuSlots();
    EXPECT_EQ(Slot().variables, (std::array<std::int32_t, kManpuVariableCount>{}));
    EXPECT_EQ(Slot().particles[0].frame, 0);
    EXPECT_EQ(Slot().x, 0);
    EXPECT_EQ(Slot().state, 1);
    StepManpuSlots();
    EXPECT_EQ(Slot().state, 0);
}

// TYPE:CLICK sets wait mode 2. A click runs a waiting program through its E and clears the wait
// mode. The endless loop instead stops after kManpuStepLimit passes, so x equals the limit and the
// wait mode stays 2.
TEST_F(Manpu, AClickRunsAWaitingAnimationToItsEndWithinTheStepLimit) {
    ASSERT_TRUE(Compile({"TYPE:CLICK", "GRA:A", "W200,W200,E"}));
    EXPECT_EQ(GetModeWords().manpuWaitMode, 2);
    SkipManpuOnClick();
    EXPECT_EQ(Slot().state, 0);
    EXPECT_EQ(GetModeWords().manpuWaitMode, 0);

    ASSERT_TRUE(Compile({"TYPE:CLICK", "GRA:A", "[,X+1,]"}));
    SkipManpuOnClick();
    EXPECT_EQ(Slot().x, kManpuStepLimit);
    EXPECT_EQ(GetModeWords().manpuWaitMode, 2);
}

// The lower-case name still finds the SWEAT section. Setting wait to 0 lets the next step reach E,
// and CHAIN:DROP then starts DROP in the same slot. With skipMode 1 the $SWEAT section is loaded,
// so the first frame is B.
TEST_F(Manpu, LoadingReadsTheScriptChainsAndSkipsWithTheDollarSection) {
    WriteDefinitions(":SWEAT\nGRA:A\nP1,E\nCHAIN:DROP\n:$SWEAT\nGRA:B\nP1,H\n:DROP\nGRA:B\nP1,H\n");
    // A sub-script in the second slot is left alone.
    GetScriptSlot(kSubScriptSlot).scriptName = "SUB";
    LoadManpu("sweat", 0, 0);
    EXPECT_EQ(GetScriptSlot(kSubScriptSlot).scriptName, "SUB");
    EXPECT_EQ(Slot().name, "SWEAT");
    EXPECT_EQ(GetSceneNames().manpu[0], "SWEAT");
    StepManpuSlots();
    EXPECT_EQ(Slot().frame, 1);
    Slot().frame = 7;
    LoadManpu("SWEAT", 0, 0);  // loaded again: not restarted
    EXPECT_EQ(Slot().frame, 7);
    Slot().wait = 0;
    StepManpuSlots();  // E: the follower starts
    EXPECT_EQ(Slot().name, "DROP");
    EXPECT_EQ(Slot().state, 1);
    EXPECT_EQ(GetSceneNames().manpu[0], "DROP");

    // A scene reset clears every slot without starting followers.
    LoadManpu("", 0, 0);
    LoadManpu("SWEAT", 0, 0);
    ClearManpu(-1);
    EXPECT_EQ(Slot().state, 0);
    EXPECT_EQ(Slot().name, "");

    GetSkipState().skipMode = 1;
    LoadManpu("SWEAT", 0, 0);
    EXPECT_EQ(Slot().frames.at(0).name, "B");
}

TEST_F(Manpu, ALoadWithTheRunFlagFastForwardsAWaitingAnimation) {
    WriteDefinitions(":WAIT\nTYPE:DEVOTE\nGRA:A\nP1,W200,X5,H\n:SHOW\nTYPE:DEVOTE\nGRA:A\nP1,W200,X5,H\n");
    // The third argument 1 runs the W200 through to H within the load: x is 5, the state is halted
    // and no wait mode is left. Without it, slot 1 has not moved and DEVOTE leaves wait mode 1.
    LoadManpu("WAIT", 0, 1);
    EXPECT_EQ(Slot().x, 5);
    EXPECT_EQ(Slot().state, 2);
    EXPECT_EQ(GetModeWords().manpuWaitMode, 0);
    LoadManpu("SHOW", 1, 0);  // without the flag it waits for the steps
    EXPECT_EQ(GetManpuSlots()[1].x, 0);
    EXPECT_EQ(GetModeWords().manpuWaitMode, 1);
}

TEST_F(Manpu, TypeOptionsPlaceAndLayerTheSymbol) {
    SpriteSlot& sprite = GetSpriteSlots()[0];
    // The first sprite is saved and restored at the end, since TOP anchors on it. Its left plus
    // halfWidth gives anchorX 18 and its top gives anchorY 5. BACK moves the symbol to layer 0,
    // and ABS leaves the anchor at 0,0.
    const SpriteSlot kept = sprite;
    sprite.left = 10;
    sprite.halfWidth = 8;
    sprite.top = 5;
    const struct {
        const char* type;
        int anchorX, anchorY, layer, abs2, wait;
    } cases[] = {
        {"TYPE:TOP", 18, 5, 1, 0, 0},
        {"TYPE:TOP,BACK,ABS2", 18, 5, 0, 1, 0},
        {"TYPE:ABS,DEVOTE", 0, 0, 1, 0, 1},
        {"TYPE:TOP:CLICK", 18, 5, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Clean();
        GetModeWords().manpuWaitMode = 0;
        ASSERT_TRUE(Compile({c.type, "GRA:A", "P1,H"}));
        EXPECT_EQ(Slot().anchorX, c.anchorX);
        EXPECT_EQ(Slot().anchorY, c.anchorY);
        EXPECT_EQ(Slot().layer, c.layer);
        EXPECT_EQ(Slot().abs2, c.abs2);
        EXPECT_EQ(GetModeWords().manpuWaitMode, c.wait);
    }
    sprite = kept;
}

// Reads one pixel of the back buffer, stepping rows by its pitch rather than by kW.
std::uint32_t PixelAt(int x, int y) {
    const kit::BackBufferView b = kit::GetBackBuffer();
    return b.pixels[y * b.pitch + x];
}

// Columns of the middle row the picture covers.
int CoveredWidth() {
    int n = 0;
    for (int x = 0; x < kW; ++x) n += PixelAt(x, kH / 2) != 0xFF000000u && PixelAt(x, kH / 2) != 0u;
    return n;
}

// At an eighth turn the 16-pixel picture shrinks to about 16 times cos 45°, roughly 11. At ry 96,
// three eighths, it is the same width but past the quarter, so the second frame, B, shows. With
// only one frame the front is drawn again, still red at the centre. A tolerance of 2 allows for
// rounding.
TEST_F(Manpu, TheThreeDimensionalTurnNarrowsAndShowsTheBackSide) {
    const struct {
        const char* what;
        const char* frames;
        int ry;
        int width;
        std::uint32_t centre;
    } cases[] = {
        {"flat", "GRA:A,B", 0, 16, kRed},
        {"an eighth turn narrows", "GRA:A,B", 32, 11, kRed},
        {"past a quarter turn the back side", "GRA:A,B", 96, 11, kBlue},
        {"no back picture: the front, mirrored", "GRA:A", 96, 11, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        // X32,Y24 under TYPE:ABS puts the symbol at the buffer's centre. The single step runs P1
        // before ry is set, so the program does not overwrite the turn. Layer 1 is the layer that
        // symbols use by default.
        ASSERT_TRUE(Compile({c.frames, "TYPE:ABS", "X32,Y24,P1,H"}));
        StepManpuSlots();
        Slot().ry = c.ry;
        kit::ClearDrawTarget();
        DrawManpuLayer(1);
        EXPECT_EQ(PixelAt(32, 24), c.centre);
        EXPECT_NEAR(CoveredWidth(), c.width, 2);
    }
}

}  // namespace
