// Save files and the system data file in a small running game: the byte
// layout against an independent builder, a round trip of every bank and
// name, refused damaged files, the system data cases, a write that fails
// part way, and the rotation of a page.
#include "screens/save_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/files.h"
#include "kit/registry.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "script/interpreter.h"
#include "script/interpreter_step.h"
#include "script/script_slot.h"
#include "support/le_bytes.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using testing_support::PutU16;
using testing_support::PutU32;
namespace fs = std::filesystem;

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSources game;
        // 2 x 2 thumbnails; 10 pages of 5 x 2 slots; automatic saves on page
        // 2, quick saves on page 3; text speed 7 by default.
        game.config += "cell 127 = 2\ncell 128 = 2\ncell 178 = 5\ncell 179 = 2\ncell 180 = 10\n"
                       "cell 181 = 2\ncell 182 = 3\ncell 258 = 7\n"
                       "face_shift_text = 1\ncell 17 = 20\ncell 25 = 400\n";
        game.scripts["_start"] = {"!V1=1", "@STOP"};
        game.scripts["lines"] = {"!V1=1", "!V2=2", "!V3=3", "!V4=4", "@STOP"};
        game.pictures.push_back({"FC_A", 8, 8, std::vector<std::uint32_t>(64, 0xFF336699u)});
        game.pictures.push_back({"RULE_A", 4, 4, std::vector<std::uint32_t>(16, 0xFF808080u)});
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        s.RunFrames(2);
        SetEngineStateWord(engine_state::kGameMode, 1);
    }

    std::string Read(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "save/save%02d.sav", n);
        return s.HasGameFile(name) ? s.ReadGameFile(name) : std::string("<missing>");
    }
    void Write(int n, const std::string& bytes) const {
        char name[32];
        std::snprintf(name, sizeof name, "save/save%02d.sav", n);
        std::ofstream(s.GameFile(name), std::ios::binary) << bytes;
    }

    Scenario s;
};

// Distinct values in every bank, so a block read at the wrong place shows.
void FillMarkers(ScriptVariables& v, int seed) {
    for (int i = 0; i < kBankVCount; ++i) v.bankV[i] = static_cast<std::int16_t>(i * 3 + seed);
    for (int i = 0; i < kBankBCount; ++i) v.bankB[i] = static_cast<std::uint8_t>(i * 7 + seed);
    for (std::size_t i = 0; i < v.bankF.size(); ++i) v.bankF[i] = static_cast<std::uint8_t>(i + seed);
    for (int i = 0; i < kBankDCount; ++i) v.bankD[i] = 100000 * i + seed;
    for (int i = 0; i < kBankRCount; ++i) v.bankR[i] = -7 * i - seed;
    for (int i = 0; i < kBankLCount; ++i) v.bankL[i] = static_cast<std::int16_t>(-i - seed);
}

TEST_F(SaveFilesTest, TheFileLayoutMatchesAnIndependentBuild) {
    ScriptVariables& v = GetScriptVariables();
    FillMarkers(v, 1);
    GetSceneNames().sprites[39] = "LASTSPR";
    GetBacklogLists() = {{"t-old", "t-new"}, {"s-old", "s-new"}, {"v-old", "v-new"}, {"p-old", "p-new"}, {"f-old", "f-new"}};
    WriteSaveFile(4);
    const std::string file = Read(4);
    ASSERT_EQ(file.size(), 100034u);

    // Blocks: V, B, F, D, R, then L with engine words 0-499, then S.
    std::string blocks;
    for (int i = 0; i < kBankVCount; ++i) PutU16(blocks, static_cast<std::uint16_t>(v.bankV[i]));
    blocks.append(reinterpret_cast<const char*>(v.bankB.data()), kBankBCount);
    blocks.append(reinterpret_cast<const char*>(v.bankF.data()), 1250);
    for (int i = 0; i < kBankDCount; ++i) PutU32(blocks, static_cast<std::uint32_t>(v.bankD[i]));
    for (int i = 0; i < kBankRCount; ++i) PutU32(blocks, static_cast<std::uint32_t>(v.bankR[i]));
    for (int i = 0; i < kBankLCount; ++i) PutU16(blocks, static_cast<std::uint16_t>(v.bankL[i]));
    for (int i = 0; i < 500; ++i) PutU32(blocks, static_cast<std::uint32_t>(v.engineState[i]));
    for (int i = 0; i < 1000; ++i) PutU32(blocks, static_cast<std::uint32_t>(v.engineState[i]));
    ASSERT_EQ(blocks.size(), 67250u);
    EXPECT_TRUE(file.substr(32768 + 16) == blocks);

    // Header: two backlog entries, the main script's name after the caption,
    // sprite 39 after the call stack and three scene names, the newest
    // backlog entry first.
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file[1], 0);
    std::vector<std::string> strings;
    for (std::size_t at = 2; strings.size() < 130 && at < 32768;) {
        const std::size_t end = file.find('\0', at);
        strings.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(strings[1], "_START");
    EXPECT_EQ(strings[1 + 1 + 10 + 3 + 39], "LASTSPR");
    const std::size_t backlog = 114;
    EXPECT_EQ(strings[backlog], "p-new");
    EXPECT_EQ(strings[backlog + 3], "t-new");
    EXPECT_EQ(strings[backlog + 4], "p-old");
    // The entries' faces after them, in their order; zeros beyond.
    EXPECT_EQ(strings[backlog + 8], "f-new");
    EXPECT_EQ(strings[backlog + 9], "f-old");
    EXPECT_EQ(strings[backlog + 10], "");
}

TEST_F(SaveFilesTest, ARoundTripRestoresEveryBankAndNameButKeepsTheRunningPersistentBytes) {
    ScriptVariables& v = GetScriptVariables();
    FillMarkers(v, 5);
    v.engineState[engine_state::kNamesChanged] = 1;
    SceneNames& names = GetSceneNames();
    names.overlay = "OVL";
    names.speaker = "SPEAKER";
    names.sprites[20] = "SPR20";
    names.manpu[2] = "SYM_B";
    names.manpuChainStart[2] = "SYM_A";
    GetSceneTitle() = "TITLE";
    GetMessageLines() = {"one", "", "three"};
    GetBacklogLists() = {{"t1", "t2", "t3"}, {"s1", "s2", "s3"}, {"v1", "v2", "v3"}, {"p1", "p2", "p3"}, {"F1", "", "F3"}};
    GetFreePlacementTable()[20 - kFreeSlotsInWords] = {123, -45};
    GetCallStack().call2BlockDepth = 2;
    const ScriptVariables saved = v;
    WriteSaveFile(1);
    ASSERT_EQ(Read(1).size(), 100034u);

    FillMarkers(v, 9);
    v.engineState[engine_state::kNamesChanged] = 0;
    const std::array<std::uint8_t, 10000> runningPersistent = [&] {
        std::array<std::uint8_t, 10000> p;
        std::copy(v.bankB.begin() + kPersistentByteFirst, v.bankB.end(), p.begin());
        return p;
    }();
    names = {};
    GetSceneTitle().clear();
    GetBacklogLists() = {};
    GetFreePlacementTable() = {};
    GetCallStack().call2BlockDepth = 0;
    LoadSaveFile(1);

    EXPECT_EQ(v.bankV, saved.bankV);
    EXPECT_EQ(v.bankD, saved.bankD);
    EXPECT_EQ(v.bankR, saved.bankR);
    EXPECT_EQ(v.bankL, saved.bankL);
    EXPECT_EQ(v.bankF, saved.bankF);
    EXPECT_TRUE(std::equal(v.bankB.begin(), v.bankB.begin() + kPersistentByteFirst, saved.bankB.begin()));
    EXPECT_TRUE(std::equal(runningPersistent.begin(), runningPersistent.end(), v.bankB.begin() + kPersistentByteFirst));
    EXPECT_EQ(v.engineState[engine_state::kNamesChanged], 0);
    EXPECT_EQ(GetSceneNames().overlay, "OVL");
    EXPECT_EQ(GetSceneNames().sprites[20], "SPR20");
    EXPECT_EQ(GetSceneNames().manpuChainStart[2], "SYM_A");
    EXPECT_EQ(GetSceneTitle(), "TITLE");
    EXPECT_EQ(GetMessageLines(), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(GetBacklogLists().text, (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(GetBacklogLists().sprites, (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(GetBacklogLists().face, (std::vector<std::string>{"F1", "", "F3"}));
    EXPECT_EQ(GetFreePlacementTable()[20 - kFreeSlotsInWords].x, 123);
    EXPECT_EQ(GetFreePlacementTable()[20 - kFreeSlotsInWords].y, -45);
    EXPECT_EQ(GetCallStack().call2BlockDepth, 2);
    EXPECT_EQ(GetModeWords().loadedFromSave[0], 1);
    EXPECT_EQ(GetModeWords().loadedFromSave[1], 0);
    EXPECT_EQ(s.MainScriptName(), "_START");
}

TEST_F(SaveFilesTest, AGameSavedInsideACall2SubScriptResumesIt) {
    ASSERT_EQ(LoadScriptIntoSlot("_start", kSubScriptSlot), 0);
    GetScriptSlot(kSubScriptSlot).programCounter = 1;
    SetEngineStateWord(engine_state::kCall2Running, 1);
    WriteSaveFile(1);
    // The same save naming a sub-script that no longer exists.
    std::string changed = Read(1);
    const std::size_t name = changed.find("1 _START");
    ASSERT_NE(name, std::string::npos);
    changed.replace(name, 8, "1 _NOSCR");
    Write(2, changed);

    GetScriptSlot(kSubScriptSlot) = {};
    SetEngineStateWord(engine_state::kCall2Running, 0);
    LoadSaveFile(1);
    EXPECT_EQ(GetEngineStateWord(engine_state::kCall2Running), 1);
    EXPECT_EQ(GetScriptSlot(kSubScriptSlot).scriptName, "_START");
    EXPECT_EQ(GetScriptSlot(kSubScriptSlot).programCounter, 1);

    LoadSaveFile(2);  // the main script goes on after the CALL2
    EXPECT_EQ(GetEngineStateWord(engine_state::kCall2Running), 0);
}

// The program counters of the first record of each source line of the main
// slot's script, in order.
std::vector<std::pair<int, std::int32_t>> RecordsByLine() {
    std::vector<std::pair<int, std::int32_t>> records;
    const ScriptSlot& main = GetScriptSlot(kMainSlot);
    ScriptRecord record;
    for (std::int32_t pc = 0; ReadSlotRecord(main, pc, record); pc = record.next) {
        if (records.empty() || records.back().first != record.sourceLine) records.emplace_back(record.sourceLine, pc);
    }
    return records;
}

TEST_F(SaveFilesTest, ALoadResumesAtTheStoredRecordUnlessItsSourceLineChanged) {
    ASSERT_EQ(LoadScriptIntoSlot("lines", kMainSlot), 0);
    const auto records = RecordsByLine();
    ASSERT_GE(records.size(), 5u);
    const auto [line, pc] = records[3];
    const struct {
        const char* name;
        std::int32_t storedPc;
        int storedLine;
        std::int32_t resumesAt;
    } cases[] = {
        {"unchanged script", pc, line, pc},
        {"no line stored", pc, 0, pc},
        // The record at the stored counter now belongs to another line: the
        // first record of a line after the stored one.
        {"changed script", pc, records[1].first, records[2].second},
        {"counter past the code", 100000, line, records[4].second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LoadScriptIntoSlot("lines", kMainSlot), 0);
        SetEngineStateWord(engine_state::kProgramCounter, c.storedPc);
        GetScriptSlot(kMainSlot).currentLine = c.storedLine;
        WriteSaveFile(1);
        GetScriptSlot(kMainSlot).programCounter = 0;
        LoadSaveFile(1);
        EXPECT_EQ(s.MainScriptName(), "LINES");
        EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, c.resumesAt);
    }
}

TEST_F(SaveFilesTest, ALoadRemakesTheMusicTheFaceAndTheMaskOfTheSave) {
    // Saved: music 2, mask RULE_A, no face.
    PlayBgmNumber(2);
    GetSceneNames().mask = "RULE_A";
    LoadFadeMask("RULE_A");
    WriteSaveFile(1);
    // Running: music 1, a face that moves the text, no mask.
    PlayBgmNumber(1);
    SetFace("FC_A", -1);
    ASSERT_EQ(GetFaceImage().shown, 1);
    ASSERT_EQ(GetEngineStateWord(engine_state::kCharactersPerLine), (400 - 8) / 20 - 1);
    GetSceneNames().mask.clear();
    LoadFadeMask("");

    LoadSaveFile(1);
    EXPECT_EQ(GetEngineStateWord(engine_state::kMusicPlaying), 2);
    EXPECT_EQ(GetFaceImage().shown, 0);
    EXPECT_EQ(GetFaceImage().width, 0);
    EXPECT_EQ(GetEngineStateWord(engine_state::kCharactersPerLine), 400 / 20 - 1);
    EXPECT_EQ(GetSceneNames().mask, "RULE_A");
    EXPECT_NE(GetFadeMask().softImage, -1);
    EXPECT_NE(GetFadeMask().ruleGraph, -1);

    // A save with a face shows it again.
    SetFace("FC_A", -1);
    WriteSaveFile(2);
    HideFace();
    LoadSaveFile(2);
    EXPECT_EQ(GetFaceImage().shown, 1);
    EXPECT_EQ(GetSceneNames().face, "FC_A");
}

TEST_F(SaveFilesTest, ADamagedSaveIsRefusedAndTheRunningGameGoesOnUntouched) {
    ScriptVariables& v = GetScriptVariables();
    FillMarkers(v, 2);
    WriteSaveFile(1);
    const std::string good = Read(1);
    std::string badDepth = good;
    // Call depth 11 in the S block (word 800).
    badDepth[32768 + 16 + 63250 + 4 * 800] = 11;
    std::string badBlockDepth = good;
    // Block depth 10 (word 801), one past the deepest block.
    badBlockDepth[32768 + 16 + 63250 + 4 * 801] = 10;
    std::string noScript = good;
    noScript.replace(noScript.find("_START"), 6, "_NOSCR");
    std::string unterminated(100034, 'A');
    unterminated[0] = 1;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short", good.substr(0, 100033)},
        {"long", good + "x"},
        {"call depth out of range", badDepth},
        {"block depth out of range", badBlockDepth},
        {"strings run off the header", unterminated},
        {"its script does not load", noScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillMarkers(v, 3);
        const ScriptVariables before = v;
        const std::int32_t sceneMode = GetModeWords().sceneMode;
        Write(2, c.bytes);
        LoadSaveFile(2);
        EXPECT_EQ(v.bankV, before.bankV);
        EXPECT_EQ(v.engineState, before.engineState);
        EXPECT_EQ(GetModeWords().sceneMode, sceneMode);
        EXPECT_FALSE(s.Quit());
        EXPECT_EQ(s.MainScriptName(), "_START");
        EXPECT_TRUE(Read(2) == c.bytes);  // the file stays for the player
        // The player is told, not only the developer's log.
        EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelCannotSave);
        EXPECT_EQ(GetConfirmPanel().text, RefusedLoadText());
        CloseConfirmPanel();
    }
}

// A save's engine words reach sums, scales and array indexes: a load brings
// each into its range and the game goes on drawing; words in range load as
// they were stored.
TEST_F(SaveFilesTest, ALoadBringsStoredEngineWordsIntoTheirRanges) {
    namespace es = engine_state;
    WriteSaveFile(1);
    const std::string good = Read(1);
    const auto withWords = [&](std::initializer_list<std::pair<int, std::int32_t>> words) {
        std::string bytes = good;
        for (const auto& [word, value] : words) {
            std::string le;
            PutU32(le, static_cast<std::uint32_t>(value));
            bytes.replace(32768 + 16 + 63250 + 4 * static_cast<std::size_t>(word), 4, le);
        }
        return bytes;
    };
    constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max();
    constexpr int kMoveFrames = es::kBgViewState + 2;
    constexpr int kCentreX = es::kBgViewState + 3;
    constexpr int kTargetX = es::kBgViewState + 7;
    constexpr int kStepX = es::kBgViewState + 9;
    constexpr int kCentreY = es::kBgViewState + 4;
    constexpr int kTargetY = es::kBgViewState + 8;
    constexpr int kStepY = es::kBgViewState + 10;
    const struct {
        const char* name;
        std::string bytes;
        int word;
        std::int32_t loaded;
    } cases[] = {
        {"glyph count past the glyph array", withWords({{es::kMessageGlyphCounts, kHuge}}), es::kMessageGlyphCounts,
         kGlyphEntryCount},
        {"negative glyph count", withWords({{es::kMessageGlyphCounts, -5}}), es::kMessageGlyphCounts, 0},
        {"glyph count in range", withWords({{es::kMessageGlyphCounts, 12}}), es::kMessageGlyphCounts, 12},
        {"sprite layout x", withWords({{es::kSpriteLayoutX + 3, kHuge}}), es::kSpriteLayoutX + 3, 1 << 16},
        {"sprite layout y", withWords({{es::kSpriteLayoutY, -kHuge}}), es::kSpriteLayoutY, -(1 << 16)},
        {"sprite layout in range", withWords({{es::kSpriteLayoutX, -300}}), es::kSpriteLayoutX, -300},
        {"initial alpha", withWords({{es::kSpriteInitialAlpha + 2, kHuge}}), es::kSpriteInitialAlpha + 2, 255},
        {"resume line", withWords({{es::kResumeSourceLine, kHuge}}), es::kResumeSourceLine, 0xFFFF},
        {"loop sound ducking", withWords({{es::kLoopSeVoiceDucking, -40}}), es::kLoopSeVoiceDucking, 0},
        {"scripts' run-on count", withWords({{es::kScriptRunOnCount, kHuge}}), es::kScriptRunOnCount, 0xFFFF},
        {"speaker name state", withWords({{es::kSpeakerNameState, -kHuge}}), es::kSpeakerNameState, 0},
        {"speaker name state in range", withWords({{es::kSpeakerNameState, 2}}), es::kSpeakerNameState, 2},
        // A window mode the load cannot set keeps the stored text layout.
        {"line pitch", withWords({{es::kTextWindowMode, 7}, {es::kLinePitch, -kHuge}}), es::kLinePitch,
         -(1 << 16)},
        // A zoom and pan that would run past every position ends at its target.
        {"runaway background movement",
         withWords({{kMoveFrames, 60000}, {kCentreX, 0}, {kTargetX, 512}, {kStepX, 1 << 24}}), kCentreX, 512},
        {"runaway background movement, vertical",
         withWords({{kMoveFrames, 60000}, {kCentreY, 0}, {kTargetY, 384}, {kStepY, -(1 << 24)}}), kCentreY, 384},
        {"background movement in range",
         withWords({{kMoveFrames, 10}, {kCentreX, 256}, {kTargetX, 2816}, {kStepX, 256}}), kCentreX, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(2, c.bytes);
        LoadSaveFile(2);
        EXPECT_EQ(GetEngineStateWord(c.word), c.loaded);
        EXPECT_FALSE(s.Quit());
        s.RunFrames(2);
        EXPECT_TRUE(Read(2) == c.bytes);  // the file itself stays as it was
    }
    EXPECT_LE(GetMessageState().glyphCount, kGlyphEntryCount);
}

// The sprite slots past the words keep their free-placement positions as
// text in the header: a load brings them into the pixel range too.
TEST_F(SaveFilesTest, FreePlacementPositionsFromASaveAreBroughtIntoRange) {
    auto& table = GetFreePlacementTable();
    table[0] = {-300, 500};
    table[3] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    WriteSaveFile(1);
    table = {};
    LoadSaveFile(1);
    EXPECT_EQ(table[0].x, -300);
    EXPECT_EQ(table[0].y, 500);
    EXPECT_EQ(table[3].x, 1 << 16);
    EXPECT_EQ(table[3].y, -(1 << 16));
    s.RunFrames(2);
}

TEST_F(SaveFilesTest, SystemDataSettingsOutsideTheirSlidersAreBroughtIntoRange) {
    ScriptVariables& v = GetScriptVariables();
    const struct {
        int word;
        std::int32_t stored;
        std::int32_t loaded;
    } cases[] = {
        {90, std::numeric_limits<std::int32_t>::max(), 255},  // master volume
        {91, -1000, 0},                                        // music volume
        {94, 300, 255},
        {10, 1 << 20, 255},  // a voice volume
        {67, 128, 128},      // window alpha, in range
        {58, 4, 4},          // text speed, in range
        {99, 123456, 123456},  // no slider sets it
        // Rows of buttons: the word picks the button.
        {62, std::numeric_limits<std::int32_t>::max(), 1},  // fast effects
        {65, 7, 2},                                         // skip style
        {66, -1, 0},                                        // right-click action
        {88, 1 << 30, 3},                                   // a named choice
        {52, 3, 3},                                         // movie type, in range
    };
    for (const auto& c : cases) v.userConfiguration[c.word] = c.stored;
    WriteSystemData();  // a file whose checksum holds
    v.userConfiguration.fill(0);
    LoadSaveFile(0);
    EXPECT_FALSE(GetConfigurationState().systemDataDefaulted);
    for (const auto& c : cases) EXPECT_EQ(v.userConfiguration[c.word], c.loaded) << "word " << c.word;
    s.RunFrames(2);
    // The settings screen draws each row's chosen button.
    OpenConfigScreen(1);
    s.RunFrames(2);
    CloseConfigScreen(1);
}

TEST_F(SaveFilesTest, ALoadFromTheGalleryClosesItAlsoWhenTheFileIsMissing) {
    GetModeWords().sceneMode = kSceneGallery;
    SetEngineStateWord(engine_state::kGameMode, 2);
    LoadSaveFile(7);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetEngineStateWord(engine_state::kGameMode), 0);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);  // nothing refused: there was nothing to load
}

TEST_F(SaveFilesTest, SystemDataCases) {
    ScriptVariables& v = GetScriptVariables();
    v.userConfiguration.fill(0);
    v.userConfiguration[58] = 3;
    v.userConfiguration[10] = 0;  // a volume the player set to 0
    v.userConfiguration[11] = 55;
    v.lineReadFlags[5] = 0x10;
    v.bankB[kPersistentByteFirst + 9] = 77;
    WriteSystemData();
    const std::string whole = Read(0);
    ASSERT_EQ(whole.size(), 78629u);
    std::string badCrc = whole;
    badCrc[100] ^= 1;

    const struct {
        const char* name;
        std::string bytes;  // "" means no file
        bool setAside;
        int textSpeed;
        int volume11;
        bool defaulted;
    } cases[] = {
        {"whole", whole, false, 3, 55, false},
        {"crc fails", badCrc, true, 7, 0, true},
        {"short", whole.substr(0, 70000), true, 7, 0, true},
        // Bytes after the file's end (another tool appended them): the
        // first 78,629 are whole, and they are what counts.
        {"longer, its CRC holding", whole + std::string(300, '\x5A'), false, 3, 55, false},
        {"missing", "", false, 7, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(s.GameFile("save"));
        fs::create_directories(s.GameFile("save"));
        if (!c.bytes.empty()) Write(0, c.bytes);
        v.userConfiguration.fill(-1);
        v.lineReadFlags.fill(0);
        GetConfigurationState().systemDataDefaulted = !c.defaulted;
        LoadSaveFile(0);
        EXPECT_EQ(v.userConfiguration[58], c.textSpeed);
        EXPECT_EQ(v.userConfiguration[11], c.volume11);
        EXPECT_EQ(v.userConfiguration[10], 0);
        EXPECT_EQ(GetConfigurationState().systemDataDefaulted, c.defaulted);
        EXPECT_EQ(v.lineReadFlags[5], c.defaulted ? 0 : 0x10);
        EXPECT_EQ(s.HasGameFile("save/save00.sav.damaged0"), c.setAside);
        if (c.setAside) {
            EXPECT_TRUE(s.ReadGameFile("save/save00.sav.damaged0") == c.bytes);
        }
    }
}

TEST_F(SaveFilesTest, ASecondDamagedSystemDataFileIsSetAsideBesideTheFirst) {
    WriteSystemData();
    std::string first = Read(0);
    first[100] ^= 1;  // its CRC fails
    const std::string second = Read(0).substr(0, 70000);
    Write(0, first);
    LoadSaveFile(0);
    Write(0, second);
    LoadSaveFile(0);
    // Each copy the log said was kept is still there as it was.
    EXPECT_TRUE(s.ReadGameFile("save/save00.sav.damaged0") == first);
    EXPECT_TRUE(s.ReadGameFile("save/save00.sav.damaged1") == second);
    EXPECT_FALSE(s.HasGameFile("save/save00.sav.damaged2"));
}

TEST_F(SaveFilesTest, ALongerSystemDataFileIsMergedAndWrittenBackAtItsSize) {
    ScriptVariables& v = GetScriptVariables();
    v.lineReadFlags[9] = 0x40;
    WriteSystemData();
    std::string longer = Read(0) + std::string(64, '\x01');
    v.lineReadFlags[9] = 0;
    const std::vector<std::uint8_t> bytes(longer.begin(), longer.end());
    const std::vector<std::uint8_t> image = BuildSystemDataImage(bytes, v, true);
    ASSERT_EQ(image.size(), 78629u);
    EXPECT_EQ(image[4 + 9], 0x40);  // the file's flag kept by the merge
}

TEST_F(SaveFilesTest, WriteSaveFileZeroMergesFlagsAndWriteSystemDataCopiesThem) {
    ScriptVariables& v = GetScriptVariables();
    v.pictureSeenFlags[3] = 0x01;
    WriteSystemData();
    v.pictureSeenFlags[3] = 0x02;
    WriteSaveFile(0);
    EXPECT_EQ(static_cast<std::uint8_t>(Read(0)[65540 + 3]), 0x03);
    WriteSystemData();
    EXPECT_EQ(static_cast<std::uint8_t>(Read(0)[65540 + 3]), 0x02);

    // A file that already holds the bytes is left alone (the same file, not
    // a replaced one).
    const auto fileId = [&] {
        struct stat st {};
        ::stat(s.GameFile("save/save00.sav").c_str(), &st);
        return st.st_ino;
    };
    const auto before = fileId();
    WriteSaveFile(0);
    WriteSystemData();
    EXPECT_EQ(fileId(), before);
    v.pictureSeenFlags[4] = 0x01;
    WriteSaveFile(0);
    EXPECT_NE(fileId(), before);
}

TEST_F(SaveFilesTest, AWriteThatFailsPartWayLeavesTheOldFiles) {
    ScriptVariables& v = GetScriptVariables();
    FillMarkers(v, 1);
    WriteSaveFile(5);
    const std::string oldSave = Read(5);
    FillMarkers(v, 2);
    kit::SetAtomicWriteFailureForTest(40000, 1);  // the save, after the system data
    WriteSaveFile(5);
    EXPECT_TRUE(Read(5) == oldSave);

    // A full quick-save page keeps all ten saves when the new one fails.
    for (int n = 21; n <= 30; ++n) Write(n, std::string(1, static_cast<char>('a' + n - 21)));
    v.userConfiguration[99] += 1;  // the system data changes too, and is written first
    kit::SetAtomicWriteFailureForTest(40000, 1);
    EXPECT_EQ(WriteQuickSave(), 1);
    for (int n = 21; n <= 30; ++n) EXPECT_EQ(Read(n), std::string(1, static_cast<char>('a' + n - 21)));

    const std::string oldSystem = Read(0);
    v.userConfiguration[20] = 99;
    kit::SetAtomicWriteFailureForTest(40000);
    WriteSystemData();
    kit::SetAtomicWriteFailureForTest(-1);
    EXPECT_TRUE(Read(0) == oldSystem);
}

TEST_F(SaveFilesTest, RotationKeepsTheNewestFirstStopsAtAGapAndStaysInItsPage) {
    // Page 2 (files 11 to 20) rotates; the file's first byte names its save.
    // A page of six slots rotates only its own six files: the seventh
    // belongs to the next page.
    const struct {
        const char* name;
        std::string before;  // files 11..21: a letter, or '-' for missing
        std::string after;
        int count = kRotationFileCount;
    } cases[] = {
        {"nine saves", "abcdefghi--", "-abcdefghi-"},
        {"ten saves", "abcdefghijz", "-abcdefghiz"},
        {"a gap", "ab-d-------", "-abd-------"},
        {"empty page", "-----------", "-----------"},
        {"six slots, full", "abcdefz----", "-abcdez----", 6},
        {"six slots, five saves", "abcde-z----", "-abcdez----", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 11; ++i) {
            fs::remove(s.GameFile("save/save" + std::to_string(11 + i) + ".sav"));
            if (c.before[i] != '-') Write(11 + i, std::string(1, c.before[i]));
        }
        ASSERT_TRUE(RotateSaveFiles(11, c.count));
        std::string after;
        for (int i = 0; i < 11; ++i) {
            const std::string bytes = Read(11 + i);
            after += bytes == "<missing>" ? '-' : bytes[0];
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(SaveFilesTest, QuickSaveAndAutoSaveUseTheirPagesAndLeaveTheLatestSave) {
    WriteSaveFile(4);
    ScriptVariables& v = GetScriptVariables();
    v.bankV[100] = 1;
    EXPECT_EQ(WriteQuickSave(), 0);
    v.bankV[100] = 2;
    EXPECT_EQ(WriteQuickSave(), 0);
    EXPECT_NE(Read(21), "<missing>");
    EXPECT_NE(Read(22), "<missing>");
    GetModeWords().loadedFromSave = {0, 0};
    WriteAutoSave();
    EXPECT_NE(Read(11), "<missing>");
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 4);

    LoadQuickSave();
    EXPECT_EQ(v.bankV[100], 2);
    // The automatic save waits for the interpreter's next record after a load.
    fs::remove(s.GameFile("save/save11.sav"));
    WriteAutoSave();
    EXPECT_EQ(Read(11), "<missing>");

    SetEngineStateWord(engine_state::kSaveLockLevel, 1);
    EXPECT_EQ(WriteQuickSave(), 1);
}

// The latest save and its page reach the registry together: a kill at any
// moment of a save leaves both of the earlier save or both of the new one,
// so the save screen never opens on a page that is not the save's.
TEST_F(SaveFilesTest, AKillAtAnyMomentOfASaveLeavesTheLatestSaveAndItsPageTogether) {
    WriteSaveFile(4);  // page 1
    ASSERT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 4);
    ASSERT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 0);
    StopFontAtlasBuild();  // the child is this process forked: no other thread's work in it
    bool finished = false;
    for (int step = 1; step <= 60 && !finished; ++step) {
        SCOPED_TRACE("killed at file step " + std::to_string(step));
        const pid_t child = ::fork();
        if (child == 0) {
            kit::SetKillAtFileStepForTest(step);
            WriteSaveFile(33);  // page 4
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status);
        kit::ReloadRegistry();  // read as the next start reads it
        const int latest = ReadGameRegistryInt("LATEST_SAVE", -1), page = ReadGameRegistryInt("LATEST_SAVE_PAGE", -1);
        EXPECT_TRUE((latest == 4 && page == 0) || (latest == 33 && page == 3)) << latest << " on page " << page;
    }
    ASSERT_TRUE(finished) << "the save never ran to its end";
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 33);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 3);
}

// ---- saves a stop part way through left behind, finished at start-up ----

// A save of the 2 x 2 thumbnails that passes every check a load makes, told
// apart by its first variable.
std::string ZeroSave(char mark) {
    std::string bytes(100018 + 2 * 2 * 4, '\0');
    bytes[32768 + 16] = mark;
    return bytes;
}

TEST(StagedSaves, AStopPartWayThroughARotatingSaveIsFinishedAtTheNextStart) {
    // Quick page 3 of 5 x 2 slots: files 21 to 30. A, B the older saves, N
    // the newest, staged.
    const std::string a = ZeroSave('A'), b = ZeroSave('B'), n = ZeroSave('N');
    const struct {
        const char* moment;
        std::map<int, std::string> before;  // file number: bytes
        std::string staged;
        std::string after;  // files 21 to 24: their marks, '-' missing
    } cases[] = {
        {"the new save written, nothing moved", {{21, a}, {22, b}}, n, "NAB-"},
        {"part of the rotation done", {{21, a}, {23, b}}, n, "NAB-"},
        {"the rotation done, the new save not yet in place", {{22, a}, {23, b}}, n, "NAB-"},
        {"a staged file that is no save is dropped", {{21, a}}, "damaged", "A---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        GameSources game;
        game.config += "cell 127 = 2\ncell 128 = 2\ncell 178 = 5\ncell 179 = 2\ncell 180 = 10\ncell 182 = 3\n";
        game.scripts["_start"] = {"@STOP"};
        for (const auto& [number, bytes] : c.before) game.files["save/save" + std::to_string(number) + ".sav"] = bytes;
        game.files["save/save21.sav.new"] = c.staged;
        // Temporary files of atomic writes that were stopped.
        game.files["save/save21.sav.tmp-Ab12Cd"] = std::string(500, 'x');
        game.files["save/save00.sav.tmp-q9Z0aa"] = "x";
        game.files["save/notes.txt"] = "the player's own";
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        std::string after;
        for (int file = 21; file <= 24; ++file) {
            const std::string name = "save/save" + std::to_string(file) + ".sav";
            after += s.HasGameFile(name) ? s.ReadGameFile(name)[32768 + 16] : '-';
        }
        EXPECT_EQ(after, c.after);
        EXPECT_FALSE(s.HasGameFile("save/save21.sav.new"));
        EXPECT_FALSE(s.HasGameFile("save/save21.sav.tmp-Ab12Cd"));
        EXPECT_FALSE(s.HasGameFile("save/save00.sav.tmp-q9Z0aa"));
        EXPECT_TRUE(s.HasGameFile("save/notes.txt"));
    }
}

TEST(StagedSaves, ARotationOnAFullSixSlotPageLeavesTheNextPagesFirstSaveAlone) {
    // Pages of 2 x 3 slots; the quick page 3 holds files 13 to 18, and file
    // 19, the first of page 4, is a save of the player's own (Z). N is the
    // newest save; the page's oldest (F) goes.
    const struct {
        const char* how;
        bool staged;  // left staged by a stop, finished at start-up
    } cases[] = {{"a quick save", false}, {"a staged save finished at start-up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        GameSources game;
        game.config += "cell 127 = 2\ncell 128 = 2\ncell 178 = 2\ncell 179 = 3\ncell 180 = 10\ncell 182 = 3\n";
        game.scripts["_start"] = {"@STOP"};
        for (int i = 0; i < 6; ++i) game.files["save/save" + std::to_string(13 + i) + ".sav"] = ZeroSave("ABCDEF"[i]);
        game.files["save/save19.sav"] = ZeroSave('Z');
        if (c.staged) game.files["save/save13.sav.new"] = ZeroSave('N');
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        if (!c.staged) {
            s.RunFrames(2);
            SetEngineStateWord(engine_state::kGameMode, 1);
            GetScriptVariables().bankV[0] = 'N';
            ASSERT_EQ(WriteQuickSave(), 0);
        }
        std::string after;
        for (int file = 13; file <= 20; ++file) {
            const std::string name = "save/save" + std::to_string(file) + ".sav";
            after += s.HasGameFile(name) ? s.ReadGameFile(name)[32768 + 16] : '-';
        }
        EXPECT_EQ(after, "NABCDEZ-");
    }
}

// ---- a click map's automatic save ----

scenario_testing::ScenarioPicture Plain(const std::string& name, std::uint32_t colour) {
    return {name, 640, 480, std::vector<std::uint32_t>(640u * 480u, colour)};
}

TEST(ClickMapAutoSave, LoadingItOpensTheMapAgainAtTheDepthItHad) {
    GameSources game;
    game.config += "cell 127 = 2\ncell 128 = 2\ncell 178 = 5\ncell 179 = 2\ncell 180 = 10\ncell 181 = 2\n";
    game.scripts["_start"] = {"@TITLEMODE 0", "@CLICKMAP M", "{", "<Left", "!V1=1", "<Right", "!V1=2", "}",
                              "!V2=1", "@STOP"};
    game.scripts["_MAP"] = {"#RULE_MAP_OLD", ":M", "TYPE:0", "GRA:BASE,HOV,0", "0,0,0,320,480", "0,320,0,640,480"};
    game.pictures = {Plain("BASE", 0xFF204060u), Plain("HOV", 0xFFE0C0A0u)};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(40);
    ASSERT_EQ(s.SceneMode(), kSceneClickMap);
    ASSERT_TRUE(s.HasGameFile("save/save11.sav"));
    const int depth = GetCallStack().currentBlockDepth;
    // Each load of the map's save opens it again as it was: no level is
    // added, however often the player loads.
    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE(load);
        LoadSaveFile(11);
        s.RunFrames(40);
        ASSERT_EQ(s.SceneMode(), kSceneClickMap);
        EXPECT_EQ(GetCallStack().currentBlockDepth, depth);
    }
    s.Click(100, 100);
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.V(2), 1);  // on after the block
}

// ---- a save's auto factor ----

// Clicks ignored (word 20) switch auto mode on at the next line, the word
// its factor: a damaged save's word is brought into range before the line
// works out its wait, and a word in range loads as it was stored.
TEST(SavedAutoFactor, TheNextLineAfterALoadWaitsWithinRange) {
    namespace es = engine_state;
    GameSources game;
    game.config += "cell 127 = 2\ncell 128 = 2\n";
    game.scripts["_start"] = {"@TITLEMODE 0", "@SLEEP 500", "The first line.", "The second line.", "@STOP"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    // Saved during the pause: the load goes on to the first line.
    s.RunFrames(5);
    WriteSaveFile(1);
    const std::string good = s.ReadGameFile("save/save01.sav");
    ASSERT_EQ(good.size(), 100034u);
    const struct {
        std::int32_t stored;
        std::int32_t loaded;
    } cases[] = {{866439166, 255}, {std::numeric_limits<std::int32_t>::max(), 255}, {-7, 0}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string bytes = good;
        std::string le;
        PutU32(le, static_cast<std::uint32_t>(c.stored));
        bytes.replace(32768 + 16 + 63250 + 4 * es::kIgnoreClicks, 4, le);
        std::ofstream(s.GameFile("save/save02.sav"), std::ios::binary) << bytes;
        LoadSaveFile(2);
        EXPECT_EQ(s.S(es::kIgnoreClicks), c.loaded);
        // The lines run on by themselves while clicks are ignored.
        for (int frame = 0; frame < 600 && GetModeWords().autoMode == 0; ++frame) s.RunFrames(1);
        s.RunFrames(30);
        EXPECT_FALSE(s.Quit());
        if (c.loaded == 0) continue;
        EXPECT_EQ(GetModeWords().autoMode, c.loaded);
        EXPECT_GE(GetModeWords().autoWaitFrames, 0);
        EXPECT_LE(GetModeWords().autoWaitFrames, (100 / 15 + 5) * (c.loaded + 1));
        GetModeWords().autoMode = 0;
    }
}

// ---- a save folder that cannot be written ----

TEST_F(SaveFilesTest, ASaveFolderThatCannotBeWrittenKeepsItsSavesInSightAndSaysWhere) {
    ScriptVariables& v = GetScriptVariables();
    FillMarkers(v, 4);
    WriteSaveFile(2);
    const std::string two = Read(2), system = Read(0);
    const std::string own = s.GameFile("save");
    // The user's data folder in this test's own folder, two levels of it
    // still to be made.
    testing_support::TempFolder data;
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData != nullptr ? oldData : "";
    ::setenv("XDG_DATA_HOME", (data.path() + "/share/deeper").c_str(), 1);
    kit::SetFolderUnwritableForTest(own);
    testing::internal::CaptureStderr();
    const std::string folder = ChooseSaveDirectory(s.GameFolder());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(kit::ToHostPath(folder), own) << said;
    // The saves and the system data came along; where and why was said.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(kit::ReadWholeFile(folder + "/save02.sav", bytes));
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == two);
    ASSERT_TRUE(kit::ReadWholeFile(folder + "/save00.sav", bytes));
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == system);
    EXPECT_NE(said.find(own), std::string::npos) << said;
    EXPECT_NE(said.find(kit::ToHostPath(folder)), std::string::npos) << said;
    EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;

    // A save the player deletes there stays deleted at the next start.
    kit::DeleteFileByPath(folder + "/save02.sav");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ChooseSaveDirectory(s.GameFolder()), folder);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(kit::FileExists(folder + "/save02.sav"));
    kit::SetFolderUnwritableForTest("");
    EXPECT_EQ(kit::ToHostPath(ChooseSaveDirectory(s.GameFolder())), own);
    if (oldData != nullptr) ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
