/*
 * Compiles expression text into token bytes and evaluates them with two accumulators. Values
 * before a comparison collect into left and values after it into right, each combined by the
 * operator last seen. Constants are written in the narrowest width, and variables as two bytes,
 * high byte first, which the evaluator reads back as token × 256 + next byte. In a statement the
 * first variable is the assignment target. TestConditionText runs compiled text through the
 * scratch slot.
 */
#include "script/expressions.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/script_message.h"
#include "core/script_problems.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/script_slot.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace {

// Bank letters of expressions: the base added to the number and the count
// of numbers the bank holds (Q counts from 1).
struct ExpressionBank {
    char letter;
    int base;
    int first;
    int limit;  // numbers below this one are in range
};

constexpr ExpressionBank kExpressionBanks[] = {
    {'V', kVariableBaseV, 0, 10000}, {'B', kVariableBaseB, 0, 30000}, {'F', kVariableBaseF, 0, 10000},
    {'E', kVariableBaseE, 0, 1000},  {'G', kVariableBaseG, 0, 100},   {'D', kVariableBaseD, 0, 1000},
    {'R', kVariableBaseR, 0, 1000},  {'S', kVariableBaseS, 0, 1000},  {'L', kVariableBaseL, 0, 100},
    {'Q', kLiteralBase, 1, kRandomLast - kLiteralBase + 1},
};

const ExpressionBank* FindBank(char c) {
    for (const ExpressionBank& bank : kExpressionBanks)
        if (bank.letter == c) return &bank;
    return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void EmitConstant(std::vector<std::uint8_t>& code, std::int32_t value) {
    // Picks the narrowest width that holds the value: 200 takes 2 bytes (235, 200), 300 takes 3
    // (236, 44, 1), and 70000 takes 5.
    if (value >= 0 && value <= 255) {
        code.push_back(kTokenByteConstant);
        code.push_back(static_cast<std::uint8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        code.push_back(kTokenWordConstant);
        AppendInt16(code, static_cast<std::int16_t>(value));
    } else {
        code.push_back(kTokenDwordConstant);
        AppendInt32(code, value);
    }
}

// Cuts the text at the first of its comment marks, found by character.
void CutComments(std::string& text) {
    // Each find gives npos when its mark is absent, so the minimum is npos only when neither mark
    // occurs.
    std::size_t cut = std::min(kit::FindSjis(text, ";;"), kit::FindSjis(text, "//"));
    if (cut != std::string::npos) text.resize(cut);
}

std::int32_t Apply(std::int32_t a, std::int32_t b, std::uint8_t op) {
    // Add, subtract and multiply work on unsigned values so that overflow wraps: 2147483647 + 1
    // gives -2147483648.
    auto ua = static_cast<std::uint32_t>(a);
    auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
        case kTokenAdd: return static_cast<std::int32_t>(ua + ub);
        case kTokenSubtract: return static_cast<std::int32_t>(ua - ub);
        case kTokenMultiply: return static_cast<std::int32_t>(ua * ub);
        // Division and remainder by 0 give 0; INT_MIN / -1 wraps to INT_MIN.
        case kTokenDivide:
            if (b == 0) return 0;
            if (a == INT_MIN && b == -1) return INT_MIN;
            return a / b;
        case kTokenRemainder:
            if (b == 0 || b == -1) return 0;
            return a % b;
        case kTokenBitAnd: return a & b;
        case kTokenBitOr: return a | b;
        default: return a;
    }
}

// Named with the place of the command that evaluates it, as every other
// run-time problem of a script is.
void ReportBadExpression() { ReportScriptProblem(kit::Sj("式がおかしい")); }

}  // namespace

int CompileExpression(std::string_view source, std::vector<std::uint8_t>& code) {
    std::string text = kit::UpperSjis(source);
    CutComments(text);
    std::size_t i = 0;
    const std::size_t size = text.size();
    auto at = [&](std::size_t k) { return k < size ? text[k] : '\0'; };
    while (i < size) {
        std::size_t charLength = kit::SjisCharLength(text, i);
        if (charLength != 1) {  // double-byte characters mean nothing here
            i += charLength;
            continue;
        }
        char c = text[i];
        if (c == '@' || c == '!' || c == ')') break;
        if (c == '$' || IsDigit(c)) {
            std::uint32_t value = 0;
            if (c == '$') {
                ++i;
                // Digits after '$' are hexadecimal, and only upper-case letters count, which holds
                // because the text was upper-cased. Both loops accumulate in 32 unsigned bits, so
                // a longer number wraps, and the cast turns $FFFFFFFF into -1.
                for (int digit; (digit = HexValue(at(i))) >= 0; ++i) value = value * 16 + static_cast<std::uint32_t>(digit);
            } else {
                for (; IsDigit(at(i)); ++i) value = value * 10 + static_cast<std::uint32_t>(at(i) - '0');
            }
            EmitConstant(code, static_cast<std::int32_t>(value));
            continue;
        }
        if (const ExpressionBank* bank = FindBank(c)) {
            ++i;
            int n = 0;
            // At most 5 digits belong to a variable: V123456 takes 12345, which is out of range,
            // and the 6 then compiles as a constant.
            for (int digits = 0; digits < 5 && IsDigit(at(i)); ++digits, ++i) n = n * 10 + (at(i) - '0');
            if (n < bank->first || n >= bank->limit) {
                // Refused rather than aliased into the next bank.
                ReportScriptMessage(kCompileError, kit::Sj("変数範囲外 ") + c + std::to_string(n));
                EmitConstant(code, 0);
            } else {
                // Written high byte first: B5 is 10005, stored as 39 then 21. The largest number,
                // 56999, has high byte 222, which is below 235, so a variable never reads as a
                // token.
                int number = bank->base + n;
                code.push_back(static_cast<std::uint8_t>(number >> 8));
                code.push_back(static_cast<std::uint8_t>(number & 0xFF));
            }
            continue;
        }
        char next = at(i + 1);
        std::size_t taken = 1;
        switch (c) {
            case '+': code.push_back(kTokenAdd); break;
            case '-': code.push_back(kTokenSubtract); break;
            case '*': code.push_back(kTokenMultiply); break;
            case '/': code.push_back(kTokenDivide); break;
            case '%': code.push_back(kTokenRemainder); break;
            case '&':
            case '|':
                code.push_back(c == '&' ? kTokenLogicalAnd : kTokenLogicalOr);
                if (next == c) taken = 2;
                break;
            case '<':
                if (next == '=') code.push_back(kTokenLessEqual), taken = 2;
                else if (next == '>') code.push_back(kTokenNotEqual), taken = 2;
                else code.push_back(kTokenLess);
                break;
            case '>':
                if (next == '=') code.push_back(kTokenGreaterEqual), taken = 2;
                else code.push_back(kTokenGreater);
                break;
            // '=' followed by '<' or '>' reads as <= or >=, just as "<>" reads as not-equal in the
            // '<' case.
            case '=':
                if (next == '<') code.push_back(kTokenLessEqual), taken = 2;
                else if (next == '>') code.push_back(kTokenGreaterEqual), taken = 2;
                else code.push_back(kTokenEqual);
                break;
            case '[': code.push_back(kTokenOpenBracket); break;
            case ']': code.push_back(kTokenCloseBracket); break;
            default: break;  // blanks, "(" and anything else are passed over
        }
        i += taken;
    }
    code.push_back(kTokenEnd);
    // Gives the 1-based stop position: "V1=3@" ends at '@' at index 4 and returns 5. The min keeps
    // a double-byte character cut off at the end from pushing the result past length + 1.
    return static_cast<int>(std::min(i, size)) + 1;
}

int CompareValues(std::int32_t a, std::int32_t b, int code) {
    switch (code) {
        case kCompareEqual:
        case kCompareAssign: return a == b;
        case kCompareNotEqual: return a != b;
        case kCompareGreater: return a > b;
        case kCompareGreaterEqual: return a >= b;
        case kCompareLess: return a < b;
        case kCompareLessEqual: return a <= b;
        default: ReportBadExpression(); return 0;
    }
}

int EvaluateExpressionBytes(int mode, std::span<const std::uint8_t> code, std::int32_t& position) {
    constexpr int kMaxTokens = 256;
    constexpr std::uint8_t kUnset = 0;
    const bool statement = mode == kStatement;
    std::int32_t left = 0, right = 0;
    std::uint8_t op = kUnset;
    int comparison = kCompareNone;
    // Stays -1 while no logical operator has decided the result; otherwise it holds the 0 or 1
    // that the last one set.
    int forced = -1;
    // The variable number a statement assigns to; it stays -1 until the statement's first variable
    // is read.
    int target = -1;
    // A negative position starts at the end, so nothing is read and the term reaches CompareValues
    // with no comparison, which reports it.
    if (position < 0) position = static_cast<std::int32_t>(code.size());
    OperandReader in(code, position);

    auto apply = [&](std::int32_t value) {
        if (comparison != kCompareNone) right = Apply(right, value, op);
        else left = Apply(left, value, op);
    };
    auto resetTerm = [&] {
        left = right = 0;
        comparison = kCompareNone;
        op = kUnset;
    };
    for (int count = 0; count < kMaxTokens; ++count) {
        // An operator stays in force until another operator, a comparison or a bracket replaces
        // it. After a reset, the next value is added to 0, and "3 4" gives 7 because the add
        // carries over.
        if (op == kUnset) op = kTokenAdd;
        std::uint8_t token = in.ReadByte();
        if (in.Failed()) break;  // the bytes ended before the end byte
        if (token < kTokenByteConstant) {
            int number = token * 256 + in.ReadByte();
            if (in.Failed()) break;
            // In a statement the first variable is the target, not a value: in "V1=V2+3" the value
            // of V1 is never read.
            if (statement && target < 0) target = number;
            else apply(ReadVariableOrRandom(number));
            continue;
        }
        switch (token) {
            case kTokenByteConstant: {
                std::uint8_t v = in.ReadByte();
                if (!in.Failed()) apply(v);
                break;
            }
            case kTokenWordConstant: {
                std::int16_t v = in.ReadWord();
                if (!in.Failed()) apply(v);
                break;
            }
            case kTokenDwordConstant: {
                std::int32_t v = in.ReadDword();
                if (!in.Failed()) apply(v);
                break;
            }
            case kTokenEqual:
                comparison = statement ? kCompareAssign : kCompareEqual;
                op = kUnset;
                break;
            case kTokenNotEqual:
            case kTokenGreater:
            case kTokenGreaterEqual:
            case kTokenLess:
            case kTokenLessEqual:
                // Maps tokens 246 to 250 onto comparison codes 2 to 6, which works because both
                // lists are in the same order.
                comparison = token - kTokenEqual + 1;
                op = kUnset;
                break;
            case kTokenLogicalAnd:
                // A false term before && forces 0, and a true term before || forces 1. A forced
                // result holds to the end unless a later operator forces again: with V1 = 1, "V1=1
                // | V2=2" gives 1 whatever V2 holds. A term with no comparison is reported as bad
                // here.
                if (CompareValues(left, right, comparison) == 0) forced = 0;
                resetTerm();
                break;
            case kTokenLogicalOr:
                if (CompareValues(left, right, comparison) == 1) forced = 1;
                resetTerm();
                break;
            // Brackets do not group; they only reset the operator to add, so "2*[3+4]" gives 2+3+4
            // = 9.
            case kTokenOpenBracket:
            case kTokenCloseBracket: op = kUnset; break;
            // Setting count to the cap ends the loop after the end byte. Without an end byte, at
            // most 256 tokens are read.
            case kTokenEnd: count = kMaxTokens; break;
            default: op = token; break;  // 238 to 244
        }
        if (in.Failed()) break;
    }
    position = in.Position();
    // The assignment writes right, the part after '='. A statement with an assignment gives 0, and
    // with no target nothing is written.
    if (statement && comparison == kCompareAssign) {
        if (target >= 0) WriteVariable(target, right);
        return 0;
    }
    if (forced >= 0) return forced;
    return CompareValues(left, right, comparison);
}

int EvaluateExpression(int mode, int slot) {
    ScriptSlot& s = GetScriptSlot(slot);
    // The span ends at whichever is smaller, the stored bytes or codeSize, and a negative codeSize
    // counts as 0. pc is a reference, so the evaluation advances the working counter.
    std::size_t size = std::min(s.code.size(), static_cast<std::size_t>(std::max(s.codeSize, 0)));
    std::int32_t& pc = WorkingProgramCounter();
    return EvaluateExpressionBytes(mode, std::span<const std::uint8_t>(s.code.data(), size), pc);
}

int TestConditionText(std::string_view text) {
    // The compiler's buffer is reused between tests; its bytes become the
    // scratch slot's code, as large as a slot may hold.
    static std::vector<std::uint8_t> buffer;
    buffer.clear();
    CompileExpression(text, buffer);
    // A buffer cut here loses its end byte, and evaluation then stops where the bytes run out.
    if (buffer.size() > static_cast<std::size_t>(kSlotCodeCapacity)) buffer.resize(kSlotCodeCapacity);
    ScriptSlot& slot = GetScriptSlot(kConditionSlot);
    slot.code.assign(buffer.begin(), buffer.end());
    slot.codeSize = static_cast<std::int32_t>(buffer.size());
    slot.programCounter = 0;
    // The working counter points at the scratch code only for this evaluation and is restored
    // afterwards, so the caller's counter is unchanged.
    std::int32_t saved = WorkingProgramCounter();
    WorkingProgramCounter() = 0;
    int result = EvaluateExpression(kCondition, kConditionSlot);
    WorkingProgramCounter() = saved;
    return result;
}

}  // namespace tsuzuri
