// One step: the guards, the record frame checks, the skip of the condition
// state, the exits, and seeking a source line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/engine_state.h"
#include "core/entries/presentation_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "interpreter_harness.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/script_slot.h"

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;
namespace es = engine_state;

// Uses the harness unchanged; its SetUp and TearDown run around each test, and the table tests
// call SetUp again for each case.
class StepTest : public InterpreterTest {};

// V1 = 5 as a statement record's operands: variable 1, =, byte constant 5.
const std::vector<std::uint8_t> kSetV1To5 = {6, 0, 1, 245, 235, 5, 255};

// Each case sets the hold conditions after Start and takes exactly one step. A held step leaves V1
// at 0, returns 1 and keeps the counter at 0. A running step stores 5 and moves the counter to 10,
// that is 3 header bytes plus 7 operand bytes.
TEST_F(StepTest, GuardsDecideWhetherTheScriptRuns) {
    struct Case {
        const char* name;
        int manpuWait;
        int waitState;
        int sceneMode;
        int effectWaitMode;
        int effectBusy;
        bool fading;
        bool runs;
    };
    // As the table asserts, effect wait mode 1 lets only a sprite transition through and mode 2
    // also lets a blocking effect through, while a staff-roll scene runs past a click wait.
    const Case cases[] = {
        {"nothing holds it", 0, 0, kSceneScript, 0, 0, false, true},
        {"manga symbol holds", 1, 0, kSceneScript, 0, 0, false, false},
        {"click wait", 0, kWaitClickClears, kSceneScript, 0, 0, false, false},
        {"staff roll runs through a wait", 0, kWaitClickClears, kSceneStaffRoll, 0, 0, false, true},
        {"any effect, mode 0", 0, 0, kSceneScript, 0, kEffectSpriteTransition, false, false},
        {"sprite transition, mode 1", 0, 0, kSceneScript, 1, kEffectSpriteTransition, false, true},
        {"screen transition, mode 1", 0, 0, kSceneScript, 1, kEffectTransition, false, false},
        {"movie, mode 1", 0, 0, kSceneScript, 1, kEffectBlocking, false, false},
        {"movie, mode 2", 0, 0, kSceneScript, 2, kEffectBlocking, false, true},
        {"text window fading", 0, 0, kSceneScript, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        // Resets what the previous case changed, including the fading hook, which
        // RestoreEntryDefaults puts back.
        SetUp();
        CodeBuilder b;
        b.Record(0, kSetV1To5);
        AddCompiled("MAIN", b.Finish());
        Start("MAIN");
        ModeWords& modes = GetModeWords();
        modes.manpuWaitMode = c.manpuWait;
        modes.scriptWaitState = c.waitState;
        modes.sceneMode = c.sceneMode;
        modes.effectBusy = c.effectBusy;
        // Effect wait mode is held in an engine-state word, not in the mode words.
        SetS(es::kEffectWaitMode, c.effectWaitMode);
        if (c.fading) GetPresentationEntries().isTextWindowFading = [] { return true; };
        int result = ExecuteScriptStep(kMainSlot);
        EXPECT_EQ(V(1), c.runs ? 5 : 0) << c.name;
        EXPECT_EQ(result, c.runs ? 0 : 1) << c.name;
        EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, c.runs ? 10 : 0) << c.name;
    }
}

TEST_F(StepTest, BadFramesStopTheScript) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::int32_t pc;
    };
    // A counter of 7 lies past the five bytes, 4 sits on the end byte and -3 is negative; a length
    // of 9 reaches beyond the code.
    const Case cases[] = {
        {"counter past the end", {0, 0, 1, 72, 0}, 7},
        {"counter on the end byte", {0, 0, 1, 72, 0}, 4},
        {"negative counter", {0, 0, 1, 72, 0}, -3},
        {"record of length 0", {0, 0, 0, 72, 0}, 0},
        {"record past the code", {0, 0, 9, 72, 0}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        CompiledScript script;
        script.code = c.code;
        AddCompiled("MAIN", script);
        Start("MAIN");
        // The counter is set after Start, which loads the script into the slot.
        GetScriptSlot(kMainSlot).programCounter = c.pc;
        // Each bad frame returns 1, stops the scene, reaches no handler (so the trace is empty)
        // and leaves at least one report.
        EXPECT_EQ(ExecuteScriptStep(kMainSlot), 1) << c.name;
        EXPECT_EQ(GetModeWords().sceneMode, kSceneStopped) << c.name;
        EXPECT_TRUE(Trace().empty()) << c.name;
        EXPECT_FALSE(Reports().empty()) << c.name;
    }
}

// The interpreter advances by each record's length byte, not by how much its handler read, so all
// six records run in turn and the last one still sets V1.
TEST_F(StepTest, NextRecordFollowsTheFrameWhateverTheHandlerRead) {
    CodeBuilder b;
    b.Record(0, {26, 0});              // JMP without its string operand: too short
    b.Record(1, {72, 1, 2, 3});        // VSYNC with bytes it does not read
    b.Record(2, {98, 1});              // no row in the index
    b.Record(3, {200});                // beyond the index
    b.Record(4, {11});                 // an ignored opcode
    b.Record(5, kSetV1To5);
    AddCompiled("MAIN", b.Finish());
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(1), 5);
    EXPECT_EQ(MainLines(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The JMP record that lacks its string operand is expected to be reported.
    EXPECT_TRUE(Reported("コマンドの引数が足りない"));
    ClearRecentScriptMessages();  // the length report is expected here
}

// V0 is 0 after SetUp, so both conditions fail: the first skips only the next statement and the
// second skips the whole braced block. V1 and V3 therefore stay 0 while V2 and V4 are set.
TEST_F(StepTest, ConditionSkipsOneRecordOrOneBlock) {
    AddScript("MAIN", {
                          "@IF V0=1",
                          "!V1=1",  // skipped
                          "!V2=1",
                          "@IF V0=1",
                          "{",      // the block is skipped whole
                          "!V3=1",
                          "!V3=2",
                          "}",
                          "!V4=1",
                      });
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(1), 0);
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(3), 0);
    EXPECT_EQ(V(4), 1);
    // The skipped statement is not handed to a handler.
    EXPECT_EQ(MainLines(), (std::vector<int>{0, 2, 3, 4, 8, 9}));
}

// Each case runs one record with kEveryRecordEndsRun set or not and loadedFromSave[0] preset to 1.
// When the word is set, even a common statement returns 1, and only the two yield cases clear
// loadedFromSave[0].
TEST_F(StepTest, ExitsAndTheirWords) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        int everyRecordEndsRun;  // EngineState word 10
        int result;
        int loadedFromSaveAfter;
    };
    const Case cases[] = {
        {"common", kSetV1To5, 0, 0, 0},
        {"common, word 10 set", kSetV1To5, 1, 1, 0},
        {"yield", {72}, 0, 1, 1},
        {"yield, word 10 set", {78}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        CodeBuilder b;
        b.Record(0, c.record);
        AddCompiled("MAIN", b.Finish());
        Start("MAIN");
        SetS(es::kEveryRecordEndsRun, c.everyRecordEndsRun);
        GetModeWords().loadedFromSave[0] = 1;
        EXPECT_EQ(ExecuteScriptStep(kMainSlot), c.result) << c.name;
        EXPECT_EQ(GetModeWords().loadedFromSave[0], c.loadedFromSaveAfter) << c.name;
        // The counter moves past the whole record, 3 header bytes plus its contents: 10 for
        // kSetV1To5 and 4 for {72}. The engine-state program-counter word stays 0.
        EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, static_cast<int>(3 + c.record.size())) << c.name;
        EXPECT_EQ(S(es::kProgramCounter), 0) << c.name;
    }
}

TEST_F(StepTest, SeekScriptToLine) {
    CodeBuilder b;
    std::int32_t at2 = b.Record(2, {72});
    std::int32_t at5 = b.Record(5, {72});
    std::int32_t at5b = b.Record(5, {4});
    std::int32_t at9 = b.Record(9, {72});
    std::int32_t end = static_cast<std::int32_t>(b.code.size());
    (void)at5b;
    AddCompiled("MAIN", b.Finish());
    Start("MAIN");
    struct Case {
        int line;
        std::int32_t pc;
    };
    for (Case c : {Case{0, at2}, Case{2, at2}, Case{3, at5}, Case{5, at5}, Case{6, at9}, Case{10, end}}) {
        SeekScriptToLine(c.line);
        EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, c.pc) << "line " << c.line;
    }
}

TEST_F(StepTest, SeekStopsAtABadFrame) {
    CodeBuilder b;
    b.Record(1, {72});
    std::int32_t broken = b.Record(2, {});  // length 0
    b.Record(8, {72});
    AddCompiled("MAIN", b.Finish());
    Start("MAIN");
    SeekScriptToLine(8);
    EXPECT_EQ(GetScriptSlot(kMainSlot).programCounter, broken);
}

// The opcodes of the picture, layer and movie commands, of the text,
// window and sound records and commands (UNTIL among them), of the commands
// that open the confirmation panel (EXITGAME, SETNAME) or a screen (LOAD,
// CONFIG, SAVECTRL, SEENFLAG, EXIT_KAISO), and of the game resets (GAMEINIT,
// GAMECLR, TITLEMODE).
constexpr int kFamiliesAbove[] = {1,  2,  3,  4,  5,  12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 25, 35,  36,  37,
                                  39, 40, 43, 45, 46, 47, 49, 50, 51, 53, 54, 55, 56, 58, 59, 60, 61, 65, 68, 69, 71,
                                  73, 75, 76, 77, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 97,
                                  99, 100, 101, 103, 104, 105, 106, 107, 109, 110, 113, 115, 116};

// Every opcode below kCommandOpcodeCount except 98 must have a row that carries its own opcode.
// The handler is null exactly for the seven ignored opcodes and for those listed in
// kFamiliesAbove, and lookups outside the index return null.
TEST_F(StepTest, EveryOpcodeHasARowExcept98) {
    for (int op = 0; op < kCommandOpcodeCount; ++op) {
        const CommandIndexRow* row = FindCommandIndexRow(op);
        if (op == 98) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr) << op;
        EXPECT_EQ(row->opcode, op);
        // The index carries the interpreter's own handlers; the picture and
        // text families register theirs from above (the engine's
        // registration test covers those).
        bool ignored = op == 0 || op == 11 || op == 15 || op == 24 || op == 62 || op == 63 || op == 114;
        // A linear search over the opcodes whose handlers are registered from outside the
        // interpreter.
        bool registeredFromAbove = std::find(std::begin(kFamiliesAbove), std::end(kFamiliesAbove), op) != std::end(kFamiliesAbove);
        EXPECT_EQ(row->handler == nullptr, ignored || registeredFromAbove) << op;
    }
    EXPECT_EQ(FindCommandIndexRow(117), nullptr);
    EXPECT_EQ(FindCommandIndexRow(-1), nullptr);
}

}  // namespace
