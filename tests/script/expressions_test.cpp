/*
 * Checks the expression compiler and evaluator. CompileExpression turns text into a byte token
 * stream ending in FF, and EvaluateExpressionBytes or EvaluateExpression reads such a stream as a
 * condition giving 0 or 1, or as a statement that assigns a variable. Before each test the fixture
 * resets every script variable and message. Reports counts messages by prefix, so tests can check
 * that nothing was complained about. Evaluation runs left to right without operator precedence,
 * ends at 256 tokens or at a truncated token, and advances the position it is given.
 */
#include "script/expressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crt_random.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "support/messages.h"
#include "script/compiled_script.h"
#include "script/script_slot.h"
#include "script/variable_space.h"

using namespace tsuzuri;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Compile(std::string_view text) {
    Bytes code;
    CompileExpression(text, code);
    return code;
}

class Expressions : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigning a copy of a value-initialised ScriptVariables resets every bank.
        static const ScriptVariables kEmpty{};
        GetScriptVariables() = kEmpty;
        SetScriptMessagesQuiet(true);
        testing_support::ResetScriptMessages();
    }
    static int Reports(const char* utf8) {
        int n = 0;
        // The prefix is matched in Shift-JIS, the form in which the messages are held.
        for (const ScriptMessage& m : GetRecentScriptMessages()) n += m.text.starts_with(kit::Sj(utf8));
        return n;
    }
    static int Condition(std::string_view text) {
        Bytes code = Compile(text);
        std::int32_t pos = 0;
        return EvaluateExpressionBytes(kCondition, code, pos);
    }
    static void Statement(std::string_view text) {
        Bytes code = Compile(text);
        std::int32_t pos = 0;
        EXPECT_EQ(EvaluateExpressionBytes(kStatement, code, pos), 0) << text;
    }
};

}  // namespace

TEST_F(Expressions, StatementRecordMatchesItsGoldenBytes) {
    Bytes code;
    AppendScriptRecord(code, 2, 6, Compile("V1=5"));
    EXPECT_EQ(code, (Bytes{0x02, 0x00, 0x07, 0x06, 0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}));
}

TEST_F(Expressions, CompilesTokens) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // As these cases show, EB starts a byte constant, EC a two-byte one and ED a four-byte one,
    // each little-endian. A variable is two bytes, high byte first, and FF ends the stream.
    // "$FFFFFFFF" is -1, so it fits two bytes.
    const Case cases[] = {
        {"$FF", {0xEB, 0xFF, 0xFF}},
        {"$ff", {0xEB, 0xFF, 0xFF}},
        {"300", {0xEC, 0x2C, 0x01, 0xFF}},
        {"70000", {0xED, 0x70, 0x11, 0x01, 0x00, 0xFF}},
        {"$FFFFFFFF", {0xEC, 0xFF, 0xFF, 0xFF}},
        {"V1==5", {0x00, 0x01, 0xF5, 0xF5, 0xEB, 0x05, 0xFF}},
        {"v1<>2", {0x00, 0x01, 0xF6, 0xEB, 0x02, 0xFF}},
        {"V1<=1", {0x00, 0x01, 0xFA, 0xEB, 0x01, 0xFF}},
        {"V1=<1", {0x00, 0x01, 0xFA, 0xEB, 0x01, 0xFF}},
        {"V1>=1", {0x00, 0x01, 0xF8, 0xEB, 0x01, 0xFF}},
        {"V1=>1", {0x00, 0x01, 0xF8, 0xEB, 0x01, 0xFF}},
        {"V1<1", {0x00, 0x01, 0xF9, 0xEB, 0x01, 0xFF}},
        {"V1>1", {0x00, 0x01, 0xF7, 0xEB, 0x01, 0xFF}},
        {"1+2-3*4/5%6", {0xEB, 1, 0xEE, 0xEB, 2, 0xEF, 0xEB, 3, 0xF0, 0xEB, 4, 0xF1, 0xEB, 5, 0xF4, 0xEB, 6, 0xFF}},
        {"1&2&&3|4||5", {0xEB, 1, 0xFB, 0xEB, 2, 0xFB, 0xEB, 3, 0xFC, 0xEB, 4, 0xFC, 0xEB, 5, 0xFF}},
        {"[V1+2]", {0xFD, 0x00, 0x01, 0xEE, 0xEB, 0x02, 0xFE, 0xFF}},
        {"(V0 = V0", {0x00, 0x00, 0xF5, 0x00, 0x00, 0xFF}},
        // Every bank at its last number, with its base added, high byte first.
        {"V9999", {0x27, 0x0F, 0xFF}},
        {"B29999", {0x9C, 0x3F, 0xFF}},
        {"F9999", {0xC3, 0x4F, 0xFF}},
        {"E999", {0xC7, 0x37, 0xFF}},
        {"D999", {0xCB, 0x1F, 0xFF}},
        {"R0", {0xCB, 0x20, 0xFF}},
        {"S999", {0xD2, 0xEF, 0xFF}},
        {"L99", {0xD3, 0x53, 0xFF}},
        {"G99", {0xD7, 0x3B, 0xFF}},
        {"Q1", {0xD7, 0x3D, 0xFF}},
        {"Q1899", {0xDE, 0xA7, 0xFF}},
        {"V", {0x00, 0x00, 0xFF}},  // no digits read as 0
        // Comments are cut; "@", "!" and ")" end the expression.
        {"V1=5 ;; V2", {0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}},
        {"V1=5 // V2", {0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}},
        {"V1=5@BG X", {0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}},
        {"V1=5!V2=1", {0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}},
        {"(V1=5)TEXT 7", {0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}},
        {"", {0xFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.bytes) << c.text;
    EXPECT_EQ(Reports("変数範囲外"), 0);
}

TEST_F(Expressions, ReportsTheStopPosition) {
    Bytes code;
    // The result is one past the character that stopped compiling. When the text simply runs out
    // it is the length plus 1, so "V1=5" gives 5.
    EXPECT_EQ(CompileExpression("V1=5@BG X", code), 5);
    EXPECT_EQ(CompileExpression("(V1=5)TEXT", code), 6);
    EXPECT_EQ(CompileExpression("V1=5", code), 5);
    EXPECT_EQ(CompileExpression("V1=5 ;;)", code), 6);
}

TEST_F(Expressions, OutOfRangeVariablesAreRefusedNotAliased) {
    struct Case {
        const char* text;
        const char* report;
    };
    const Case cases[] = {
        {"V10000", "変数範囲外 V10000"}, {"B30000", "変数範囲外 B30000"}, {"F10000", "変数範囲外 F10000"},
        {"E1000", "変数範囲外 E1000"},   {"E4999", "変数範囲外 E4999"},   {"G100", "変数範囲外 G100"},
        {"D1000", "変数範囲外 D1000"},   {"R1000", "変数範囲外 R1000"},   {"S1000", "変数範囲外 S1000"},
        {"L100", "変数範囲外 L100"},     {"L999", "変数範囲外 L999"},     {"Q0", "変数範囲外 Q0"},
        {"Q1900", "変数範囲外 Q1900"},
    };
    for (const Case& c : cases) {
        testing_support::ResetScriptMessages();
        // A refused variable becomes the constant 0, so the stream stays well formed.
        EXPECT_EQ(Compile(c.text), (Bytes{0xEB, 0x00, 0xFF})) << c.text;
        ASSERT_EQ(GetRecentScriptMessages().size(), 1u) << c.text;
        EXPECT_EQ(GetRecentScriptMessages()[0].kind, kCompileError);
        // These limits are narrower than CompileVariableReference's, which accepts L999.
        EXPECT_EQ(GetRecentScriptMessages()[0].text, kit::Sj(c.report));
    }
    // Up to five digits belong to the variable; the sixth starts a number.
    EXPECT_EQ(Compile("V123456"), (Bytes{0xEB, 0x00, 0xEB, 0x06, 0xFF}));
}

TEST_F(Expressions, WalksTheTextByCharacter) {
    // The trail bytes of these characters are "v" and "@": read byte by byte
    // they would become the variable V5 or end the expression.
    EXPECT_EQ(Compile(kit::Sj("プ5")), (Bytes{0xEB, 0x05, 0xFF}));
    EXPECT_EQ(Compile(kit::Sj("ァV1=5")), (Bytes{0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}));
    EXPECT_EQ(Compile(kit::Sj("V1　=　5")), (Bytes{0x00, 0x01, 0xF5, 0xEB, 0x05, 0xFF}));
}

TEST_F(Expressions, EvaluatesConditionsLeftToRight) {
    ScriptVariables& v = GetScriptVariables();
    struct Case {
        const char* text;
        int v1, v2, v3;
        int result;
    };
    const Case cases[] = {
        {"V1=5", 5, 0, 0, 1},
        {"V1==5", 5, 0, 0, 1},
        {"V1=5", 4, 0, 0, 0},
        {"V1+1=3", 2, 0, 0, 1},
        {"V1*2=4", 2, 0, 0, 1},
        {"V1+2*3=12", 2, 0, 0, 1},      // no precedence: (2 + 2) x 3
        {"V1+2*3=8", 2, 0, 0, 0},
        {"[V1+2]*3=12", 2, 0, 0, 1},
        {"V1*[2+3]=7", 2, 0, 0, 1},     // a bracket restarts with addition, it does not group
        {"V1<>2", 2, 0, 0, 0},
        {"V1<>2", 3, 0, 0, 1},
        {"V1>2", 3, 0, 0, 1},
        {"V1>=3", 3, 0, 0, 1},
        {"V1<3", 3, 0, 0, 0},
        {"V1<=3", 3, 0, 0, 1},
        {"V1=1 | V2=1 & V3=1", 1, 0, 0, 0},  // "&" after a false term forces false
        {"V1=1 & V2=1 | V3=1", 0, 1, 0, 1},  // "|" after a true term forces true
        {"V1=1 & V2=1", 1, 1, 0, 1},
        {"V1=1 & V2=1", 1, 0, 0, 0},
        {"V1=1 || V2=1", 0, 0, 1, 0},
        {"V1=1 | V2=1", 0, 1, 0, 1},
        {"V1=1 & V2=1 & V3=1", 0, 1, 1, 0},
        {"V1/0=0", 9, 0, 0, 1},           // division and remainder by 0 give 0
        {"V1%0=0", 9, 0, 0, 1},
        {"0-7/2=0-3", 0, 0, 0, 1},        // truncating towards 0
        {"0-7%3=0-1", 0, 0, 0, 1},        // the remainder keeps the dividend's sign
        {"$7FFFFFFF+1=$80000000", 0, 0, 0, 1},  // wraps at 32 bits
        {"$80000000*V1=0", 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The test values are stored as the int16 elements of the V bank.
        v.bankV[1] = static_cast<std::int16_t>(c.v1);
        v.bankV[2] = static_cast<std::int16_t>(c.v2);
        v.bankV[3] = static_cast<std::int16_t>(c.v3);
        EXPECT_EQ(Condition(c.text), c.result) << c.text;
    }
    EXPECT_EQ(Reports("式がおかしい"), 0);
}

TEST_F(Expressions, DividesTheSmallestNumberByMinusOneSafely) {
    GetScriptVariables().bankD[0] = -1;
    // The smallest int32 divided by -1 gives itself, and the remainder gives 0, instead of
    // overflowing.
    EXPECT_EQ(Condition("$80000000/D0=$80000000"), 1);
    EXPECT_EQ(Condition("$80000000%D0=0"), 1);
}

TEST_F(Expressions, EvaluatesTheBitwiseTokensTheCompilerNeverWrites) {
    // F2 gives 12 AND 10 = 8 and F3 gives 12 OR 10 = 14, so each condition holds.
    Bytes andBytes = {0xEB, 12, 0xF2, 0xEB, 10, 0xF5, 0xEB, 8, 0xFF};
    Bytes orBytes = {0xEB, 12, 0xF3, 0xEB, 10, 0xF5, 0xEB, 14, 0xFF};
    std::int32_t pos = 0;
    EXPECT_EQ(EvaluateExpressionBytes(kCondition, andBytes, pos), 1);
    pos = 0;
    EXPECT_EQ(EvaluateExpressionBytes(kCondition, orBytes, pos), 1);
}

TEST_F(Expressions, ABareVariableIsNoCondition) {
    GetScriptVariables().bankV[1] = 1;
    // A variable with no comparison evaluates to 0 and is reported once.
    EXPECT_EQ(Condition("V1"), 0);
    EXPECT_EQ(Reports("式がおかしい"), 1);
}

TEST_F(Expressions, RandomOperandsDrawAtEachEvaluation) {
    SetCrtRandomState(1);  // 346, 130, 10982: modulo 3 gives 1, 1, 2
    EXPECT_EQ(Condition("Q3=1"), 1);
    EXPECT_EQ(Condition("Q3=1"), 1);
    EXPECT_EQ(Condition("Q3=2"), 1);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Condition("Q3<3"), 1);
}

TEST_F(Expressions, StatementsAssignTheRightHandSide) {
    ScriptVariables& v = GetScriptVariables();
    v.bankV[1] = 2;
    Statement("V3 = V1 + 2");
    EXPECT_EQ(v.bankV[3], 4);
    Statement("V3 = 5 - V1");
    EXPECT_EQ(v.bankV[3], 3);
    Statement("V3 = V3 * 10 + 1");
    EXPECT_EQ(v.bankV[3], 31);
    Statement("D5 = 70000");
    EXPECT_EQ(v.bankD[5], 70000);
    Statement("V4 = Q1");  // a random number below 1 is 0
    EXPECT_EQ(v.bankV[4], 0);
    Statement("B5 = 1");   // read-only bank: nothing is written
    EXPECT_EQ(v.bankB[5], 0);
    EXPECT_EQ(Reports("変数範囲外"), 0);
}

TEST_F(Expressions, EvaluatesFromTheWorkingProgramCounterOfASlot) {
    ScriptSlot& slot = GetScriptSlot(1);
    // Two copies back to back, so the first evaluation must stop exactly where the second begins.
    Bytes code = Compile("V1 = 7");
    Bytes second = Compile("V1 = 7");
    code.insert(code.end(), second.begin(), second.end());
    slot.code = code;
    slot.code.resize(kSlotCodeCapacity, 0xEE);  // garbage beyond the code size is never read
    slot.codeSize = static_cast<std::int32_t>(code.size());
    WorkingProgramCounter() = 0;
    EXPECT_EQ(EvaluateExpression(kStatement, 1), 0);
    EXPECT_EQ(WorkingProgramCounter(), static_cast<std::int32_t>(code.size() / 2));
    EXPECT_EQ(GetScriptVariables().bankV[1], 7);
    // V1 is now 7, so the second copy read as a condition holds.
    EXPECT_EQ(EvaluateExpression(kCondition, 1), 1);
    EXPECT_EQ(WorkingProgramCounter(), slot.codeSize);
    EXPECT_EQ(EvaluateExpression(kCondition, 1), 0) << "past the code: no condition";
    EXPECT_EQ(WorkingProgramCounter(), slot.codeSize);
}

TEST_F(Expressions, TruncatedOrEndlessTokensEndTheEvaluation) {
    struct Case {
        Bytes bytes;
        std::int32_t endPosition;
    };
    std::vector<Case> cases = {
        {{0x00}, 1},
        {{0xEB}, 1},
        {{0xEC, 0x05}, 1},
        {{0xED, 0x01, 0x02, 0x03}, 1},
        {{}, 0},
        {Bytes(300, 0xEE), 256},  // at most 256 tokens
    };
    for (const Case& c : cases) {
        std::int32_t pos = 0;
        EXPECT_EQ(EvaluateExpressionBytes(kCondition, c.bytes, pos), 0);
        EXPECT_EQ(pos, c.endPosition);
    }
    std::int32_t pos = -5;  // a position before the bytes reads nothing
    EXPECT_EQ(EvaluateExpressionBytes(kCondition, Bytes{0xEB, 1, 0xF5, 0xEB, 1, 0xFF}, pos), 0);
}

TEST_F(Expressions, CompareValuesCodes) {
    struct Case {
        int a, b, code, result;
    };
    // As these cases show, 1 and 7 hold on equal values, 2 when the values differ, 3 when the
    // first is greater, 4 on equal values, 5 when the first is less and 6 when it is not greater.
    // Code 0 gives 0 and is reported.
    const Case cases[] = {{1, 1, 1, 1}, {1, 1, 7, 1}, {1, 2, 1, 0}, {1, 2, 2, 1}, {3, 2, 3, 1}, {2, 2, 3, 0},
                          {2, 2, 4, 1}, {1, 2, 5, 1}, {2, 2, 5, 0}, {2, 2, 6, 1}, {3, 2, 6, 0}};
    for (const Case& c : cases) EXPECT_EQ(CompareValues(c.a, c.b, c.code), c.result) << c.code;
    EXPECT_EQ(CompareValues(1, 1, 0), 0);
    EXPECT_EQ(Reports("式がおかしい"), 1);
}

TEST_F(Expressions, ConditionTextRunsInTheScratchSlotAndLeavesTheStepAlone) {
    GetScriptVariables().bankV[10] = 3;
    WorkingProgramCounter() = 1234;
    // The text is compiled into kConditionSlot and evaluated there.
    EXPECT_EQ(TestConditionText("v10 = 3"), 1);
    EXPECT_EQ(WorkingProgramCounter(), 1234);
    const ScriptSlot& slot = GetScriptSlot(kConditionSlot);
    // The six bytes 00 0A F5 EB 03 FF: V10, "=", byte constant 3, end.
    EXPECT_EQ(slot.codeSize, 6);
    EXPECT_EQ(Bytes(slot.code.begin(), slot.code.begin() + slot.codeSize), Compile("V10=3"));
    EXPECT_EQ(TestConditionText("V10 <> 3"), 0);
    EXPECT_EQ(TestConditionText("V10 = 3 & V11 = 0"), 1);
    EXPECT_EQ(WorkingProgramCounter(), 1234);
}
