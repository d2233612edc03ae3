// Blocks, conditions, loops, option commands and BREAK, run from compiled
// sources.
#include <gtest/gtest.h>

#include <limits>

#include "core/engine_state.h"
#include "core/entries/screen_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "interpreter_harness.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;
using Lines = std::vector<int>;
using Texts = std::vector<std::string>;

class FlowTest : public InterpreterTest {};

TEST_F(FlowTest, IfElseRunsExactlyOneBlock) {
    struct Case {
        int v1;
        int expectedV2;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {1, 10, {0, 1, 2, 3, 4, 5, 8, 9}},  // ELSE's opener (5) jumps over its block
        {0, 20, {0, 1, 4, 5, 6, 7, 8, 9}},  // IF's opener (1) jumps over its block
    };
    for (const Case& c : cases) {
        SetUp();
        AddScript("MAIN", {
                              "@IF V1=1",  // 0
                              "{",         // 1
                              "!V2=10",    // 2
                              "}",         // 3
                              "@ELSE",     // 4
                              "{",         // 5
                              "!V2=20",    // 6
                              "}",         // 7
                              "!V3=1",     // 8
                          });              // 9: the appended END
        // V1 selects which of the two blocks runs; the MainLines list shows which opener jumped.
        SetV(1, c.v1);
        Start("MAIN");
        RunUntilStopped();
        EXPECT_EQ(V(2), c.expectedV2) << "V1=" << c.v1;
        EXPECT_EQ(V(3), 1);
        EXPECT_EQ(MainLines(), c.lines) << "V1=" << c.v1;
        EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
    }
}

TEST_F(FlowTest, ElseFollowsTheMostRecentlySkippedBlock) {
    // The inner IF's false condition skips its block; the outer block runs;
    // the ELSE then runs its block although the outer IF was true.
    AddScript("MAIN", {
                          "@IF V1=1",
                          "{",
                          "@IF V1=2",
                          "{",
                          "!V2=1",
                          "}",
                          "}",
                          "@ELSE",
                          "{",
                          "!V3=1",
                          "}",
                      });
    SetV(1, 1);
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 0);
    EXPECT_EQ(V(3), 1);
}

TEST_F(FlowTest, ElseAfterAnInlineIfSkipsItsBlock) {
    // A false IF that skipped a single inline command leaves no skipped block.
    AddScript("MAIN", {
                          "@IF V1=1 !V2=1",
                          "@ELSE",
                          "{",
                          "!V3=1",
                          "}",
                      });
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 0);
    EXPECT_EQ(V(3), 0);
}

TEST_F(FlowTest, LoopRepeatsWhileItsConditionHolds) {
    AddScript("MAIN", {
                          "@LOOP V1<3",  // 0
                          "{",           // 1
                          "!V1=V1+1",    // 2
                          "}",           // 3
                          "!V2=V1",      // 4
                      });
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 3);
    EXPECT_EQ(MainLines(), (Lines{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 4, 5}));
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

// BREAK inside an option body jumps to the end of the SWITCH block, so V2=2 and the second option
// are passed over and the depth returns to 0.
TEST_F(FlowTest, BreakLeavesAnOptionBody) {
    AddScript("MAIN", {
                          "@SWITCH",
                          "{",
                          "<(V0=0)",
                          "!V2=1",
                          "@BREAK",
                          "!V2=2",
                          "<(V0=0)",
                          "!V2=3",
                          "}",
                          "!V3=1",
                      });
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(3), 1);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

// A BREAK with no option table to leave is reported and ignored, so the next line, V2=5, still
// runs.
TEST_F(FlowTest, BreakWithoutAnOptionTableIsRefused) {
    AddScript("MAIN", {
                          "@IF V0=0",
                          "{",
                          "@BREAK",
                          "!V2=5",
                          "}",
                      });
    Start("MAIN");
    RunUntilStopped();
    EXPECT_TRUE(Reported("BREAKの行き先がない"));
    EXPECT_EQ(V(2), 5);
}

TEST_F(FlowTest, OptionRowsBelongToTheScriptThatFilledThem) {
    // SUB, called from inside MAIN's option body, runs at MAIN's block depth
    // and must not follow MAIN's end target into its own code; back in MAIN
    // the row counts again.
    AddScript("MAIN", {
                          "@SWITCH",
                          "{",
                          "<",
                          "@CALL SUB",
                          "@BREAK",
                          "!V3=9",
                          "}",
                          "!V4=1",
                      });
    AddScript("SUB", {
                         "!V5=1",
                         "!V5=2",
                         "!V5=3",
                         "!V5=4",
                         "@BREAK",
                         "!V2=7",
                         "!V5=5",
                         "!V5=6",
                         "!V5=7",
                     });
    Start("MAIN");
    RunUntilStopped();
    // SUB's BREAK is refused because SUB did not fill the row. SUB then runs on to V2=7, and
    // MAIN's own BREAK skips V3=9.
    EXPECT_TRUE(Reported("BREAKの行き先がない"));
    EXPECT_EQ(V(2), 7);
    EXPECT_EQ(V(3), 0);
    EXPECT_EQ(V(4), 1);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

struct OptionCase {
    const char* name;
    int preselect;       // V5
    int v1;              // condition variable of the second option
    int expectedV2;      // which body ran: 1, 2 or 3; 0 none
    bool menuOpened;
};

// Each parameter sets the preselection in V5 and the second option's condition in V1, and gives
// the body expected to run and whether the menu opens.
class SelectTest : public InterpreterTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SelectTest, PreselectionAndConditions) {
    const OptionCase& c = GetParam();
    static bool opened;
    opened = false;
    // The hook moves the scene into choice mode, which the interpreter waits on until the test
    // makes the decision.
    GetScreenEntries().openChoiceMenu = [] {
        opened = true;
        GetModeWords().sceneMode = kSceneChoices;
    };
    AddScript("MAIN", {
                          "@SELECT V5",
                          "{",
                          "<First",
                          "!V2=1",
                          "<(V1=1)Second",
                          "!V2=2",
                          "<()Third",
                          "!V2=3",
                          "<cancel",
                          "!V2=4",
                          "}",
                          "!V3=1",
                      });
    SetV(5, c.preselect);
    SetV(1, c.v1);
    Start("MAIN");
    RunFrame();
    EXPECT_EQ(opened, c.menuOpened);
    if (c.menuOpened) {
        const OptionTable& table = GetOptionTable();
        // The option row is indexed by the block depth, and the SELECT block is depth 1.
        int row = GetCallStack().currentBlockDepth;
        ASSERT_EQ(row, 1);
        // Only the first counts[1] texts are listed, so an option with a false condition is
        // missing from them.
        std::vector<std::string> texts(table.texts[1].begin(), table.texts[1].begin() + table.counts[1]);
        if (c.v1 == 1)
            EXPECT_EQ(texts, (Texts{"First", "Second", "Third"}));
        else
            EXPECT_EQ(texts, (Texts{"First", "Third"}));
        EXPECT_NE(table.cancelTarget, 0);
        EXPECT_EQ(table.enabled[3], 0);  // the cancel option is not listed
        // The decision: the player takes the last listed option.
        GetScriptSlot(kMainSlot).programCounter = table.targets[1][table.counts[1] - 1];
        GetModeWords().sceneMode = kSceneScript;
    }
    RunUntilStopped();
    EXPECT_EQ(V(2), c.expectedV2);
    EXPECT_EQ(V(3), 1);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, SelectTest,
                         ::testing::Values(
                             // 0 opens the menu; the last listed option is "Third".
                             OptionCase{"menu", 0, 0, 3, true},
                             OptionCase{"menuAllTrue", 0, 1, 3, true},
                             // A preselection counts all options, listed or not.
                             OptionCase{"first", 1, 0, 1, false},
                             OptionCase{"secondFalse", 2, 0, 2, false},
                             OptionCase{"third", 3, 1, 3, false},
                             // Beyond the options: the end of the block.
                             OptionCase{"beyond", 7, 0, 0, false},
                             OptionCase{"negative", -2, 0, 0, false}),
                         [](const ::testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.name); });

// "CaNcEl" is recognised as the cancel option regardless of case, so only "Yes" is listed. Jumping
// to cancelTarget runs V2=2.
TEST_F(FlowTest, CancelTargetTakenOnRightClick) {
    GetScreenEntries().openChoiceMenu = [] { GetModeWords().sceneMode = kSceneChoices; };
    AddScript("MAIN", {
                          "@SELECT",
                          "{",
                          "<Yes",
                          "!V2=1",
                          "<CaNcEl",
                          "!V2=2",
                          "}",
                      });
    Start("MAIN");
    RunFrame();
    ASSERT_EQ(GetModeWords().sceneMode, kSceneChoices);
    EXPECT_EQ(GetOptionTable().counts[1], 1);
    GetScriptSlot(kMainSlot).programCounter = GetOptionTable().cancelTarget;
    GetModeWords().sceneMode = kSceneScript;
    RunUntilStopped();
    EXPECT_EQ(V(2), 2);
}

TEST_F(FlowTest, CjmpTakesValuePlusOne) {
    struct Case {
        int value;
        int expectedV2;
    };
    // CJMP picks option number value+1: 0 takes A and 1 takes B, while -1 and 5 fall outside the
    // two options and go to the end of the block.
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{-1, 0}, Case{5, 0}}) {
        SetUp();
        AddScript("MAIN", {
                              "@CJMP V7",
                              "{",
                              "<A",
                              "!V2=1",
                              "<B",
                              "!V2=2",
                              "}",
                              "!V3=1",
                          });
        SetV(7, c.value);
        Start("MAIN");
        RunUntilStopped();
        EXPECT_EQ(V(2), c.expectedV2) << "value " << c.value;
        EXPECT_EQ(V(3), 1);
        EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
    }
}

TEST_F(FlowTest, PreselectionAtTheEdgesOfThirtyTwoBitsGoesToTheEnd) {
    // D variables hold any 32-bit value; a preselection far outside the
    // options must not overflow on its way to the end of the block.
    struct Case {
        const char* command;
        std::int32_t value;
    };
    const Case cases[] = {
        {"@SELECT D0", std::numeric_limits<std::int32_t>::min()},
        {"@SELECT D0", std::numeric_limits<std::int32_t>::max()},
        {"@CJMP D0", std::numeric_limits<std::int32_t>::max()},
        {"@CJMP D0", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        SetUp();
        AddScript("MAIN", {c.command, "{", "<A", "!V2=1", "<B", "!V2=2", "}", "!V3=1"});
        GetScriptVariables().bankD[0] = c.value;
        Start("MAIN");
        RunUntilStopped();
        EXPECT_EQ(V(2), 0) << c.command << " " << c.value;
        EXPECT_EQ(V(3), 1) << c.command << " " << c.value;
        EXPECT_EQ(GetCallStack().currentBlockDepth, 0) << c.command << " " << c.value;
    }
}

// The first option whose condition holds is taken. V1=2 fails the first condition and passes the
// second, and the empty condition "()" is never taken. The block-depth state word must read 0
// afterwards, like the call stack's depth.
TEST_F(FlowTest, SwitchTakesTheFirstTrueOption) {
    struct Case {
        int v1;
        int expectedV2;
    };
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{0, 0}}) {
        SetUp();
        AddScript("MAIN", {
                              "@SWITCH",
                              "{",
                              "<(V1=1)",
                              "!V2=1",
                              "<(V1>1)",
                              "!V2=2",
                              "<()",  // listed but never chosen
                              "!V2=3",
                              "}",
                          });
        SetV(1, c.v1);
        Start("MAIN");
        RunUntilStopped();
        EXPECT_EQ(V(2), c.expectedV2) << "V1=" << c.v1;
        EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
        EXPECT_EQ(S(engine_state::kBlockDepth), 0);
    }
}

// With speakerNameShown at 2, an option command clears both the flag and the speaker name.
TEST_F(FlowTest, OptionCommandDropsASpeakerNameMarkedForHiding) {
    GetModeWords().speakerNameShown = 2;
    GetSceneNames().speaker = "NAME";
    AddScript("MAIN", {"@SWITCH", "{", "<", "}"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(GetModeWords().speakerNameShown, 0);
    EXPECT_EQ(GetSceneNames().speaker, "");
}

}  // namespace

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;

class LimitTest : public InterpreterTest {};

// With the depth already at kDeepestBlock, neither an IF nor a SWITCH can open another block. Each
// is reported, its body with V1=1 is skipped, the depth stays put, and V2=1 runs.
TEST_F(LimitTest, BlocksBeyondTheOptionTableAreLeftOut) {
    for (const char* opener : {"@IF V0=0", "@SWITCH"}) {
        SetUp();
        AddScript("MAIN", {
                              opener,
                              "{",
                              "<",
                              "!V1=1",
                              "}",
                              "!V2=1",
                          });
        Start("MAIN");
        GetCallStack().currentBlockDepth = kDeepestBlock;
        RunUntilStopped();
        EXPECT_EQ(V(1), 0) << opener;
        EXPECT_EQ(V(2), 1) << opener;
        EXPECT_EQ(GetCallStack().currentBlockDepth, kDeepestBlock) << opener;
        EXPECT_FALSE(Reports().empty()) << opener;
    }
}

TEST_F(LimitTest, OptionsBeyondThirtyAreNotListed) {
    // SWITCH over 31 options whose only true condition is the 31st's.
    const int count = 31;
    std::vector<std::uint8_t> switchRecord = {42, count};
    // The SWITCH record carries 2 + 2*31 + 2 = 66 bytes; adding 3 gives 69, which is where the
    // first option lies.
    const std::int32_t switchLength = 3 + 2 + 2 * count + 2;
    // Each option record carries 9 bytes, plus the same 3, which gives 12. Option i therefore lies
    // at 69+12*i, and the closer lies at 69+31*12=441.
    const std::int32_t optionLength = 3 + 1 + 2 + 6;
    // Appends a 16-bit target to the record, low byte first.
    auto u16 = [&](std::int32_t v) {
        switchRecord.push_back(static_cast<std::uint8_t>(v & 0xFF));
        switchRecord.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    for (int i = 0; i < count; ++i) u16(switchLength + i * optionLength);
    u16(switchLength + count * optionLength);  // the closer
    CodeBuilder b;
    b.Record(0, switchRecord);
    for (int i = 0; i < count; ++i) {
        std::uint8_t wanted = i == count - 1 ? 0 : 1;  // V0=0 holds, V0=1 does not
        b.Record(1 + i, {10, 0xFF, 0xFF, 0, 0, 245, 235, wanted, 255});
    }
    b.Record(40, {9, 0, 0, 0});
    b.Record(41, {6, 0, 2, 245, 235, 1, 255});  // V2=1
    AddCompiled("MAIN", b.Finish());
    Start("MAIN");
    RunUntilStopped();
    EXPECT_TRUE(Reported("選択肢が30を超えた"));
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
    // Only the 31st option's condition holds, and it falls beyond the 30 that are listed. The
    // SWITCH is reported and goes straight to the closer at record 40, then to V2=1.
    EXPECT_EQ(MainLines(), (std::vector<int>{0, 40, 41}));
}

}  // namespace
