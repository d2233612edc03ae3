// Expressions and conditions: the compiler from expression text to token
// bytes and the evaluator of those bytes. Evaluation runs strictly left to
// right without precedence; arithmetic wraps at 32 bits.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tsuzuri {

// Token bytes. 0 to 234 start a variable: that byte x 256 + the next byte.
enum ExpressionToken : std::uint8_t {
    kTokenByteConstant = 235,   // one unsigned byte follows
    kTokenWordConstant = 236,   // int16 follows, little-endian
    kTokenDwordConstant = 237,  // int32 follows, little-endian
    kTokenAdd = 238,
    kTokenSubtract = 239,
    kTokenMultiply = 240,
    kTokenDivide = 241,
    kTokenBitAnd = 242,
    kTokenBitOr = 243,
    kTokenRemainder = 244,
    kTokenEqual = 245,          // equality in a condition, assignment in a statement
    kTokenNotEqual = 246,
    kTokenGreater = 247,
    kTokenGreaterEqual = 248,
    kTokenLess = 249,
    kTokenLessEqual = 250,
    kTokenLogicalAnd = 251,
    kTokenLogicalOr = 252,
    kTokenOpenBracket = 253,
    kTokenCloseBracket = 254,
    kTokenEnd = 255,
};

// Comparison codes of CompareValues.
enum ComparisonCode : int {
    kCompareNone = 0,
    kCompareEqual = 1,
    kCompareNotEqual = 2,
    kCompareGreater = 3,
    kCompareGreaterEqual = 4,
    kCompareLess = 5,
    kCompareLessEqual = 6,
    kCompareAssign = 7,  // equality too, when not a statement's assignment
};

enum ExpressionMode : int {
    kStatement = 0,
    kCondition = 1,
};

// Appends the token bytes of text, ending with 255, to code. Returns the
// 1-based position in the (upper-cased, comment-cut) text where it stopped:
// the position of the "@", "!" or ")" that ended it, else the length + 1.
// A variable outside its bank is reported and compiled as the constant 0.
int CompileExpression(std::string_view text, std::vector<std::uint8_t>& code);

// Evaluates the token bytes at the working program counter in the slot's
// code and leaves the counter after the end byte. Mode 0 runs a statement
// (an assignment) and gives 0; mode 1 gives the condition's 1 or 0.
int EvaluateExpression(int mode, int slot);

// The same over any bytes: reads from position, which it leaves after the
// end byte. Bytes that end before the end byte end the evaluation.
int EvaluateExpressionBytes(int mode, std::span<const std::uint8_t> code, std::int32_t& position);

// 1 when a and b stand in the relation of code; code 0 reports "式がおかしい"
// and gives 0.
int CompareValues(std::int32_t a, std::int32_t b, int code);

// Compiles the condition text into the scratch slot 3 and evaluates it,
// leaving the working program counter as it was. 1 when it holds.
int TestConditionText(std::string_view text);

}  // namespace tsuzuri
