// The command compiler: a line beginning with "@" or "*" is matched against
// the command keyword table and its arguments become the operands of the
// record the line compiler has opened.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tsuzuri {

// How a keyword's arguments become operands: a list of steps for the plain
// keywords, or a handler of its own for the irregular ones.
enum class OperandStepKind : std::uint8_t {
    kEnd,
    kTime,         // time code of argument arg, value when absent
    kString,       // EmitStringOperand of argument arg
    kWholeString,  // EmitStringOperand of the whole argument text
    kByte,         // low byte of ParseNumber(argument arg)
    kWord,         // low 16 bits
    kDword,
    kConstByte,    // the byte value
    kByteOr255,    // low byte of the number, 255 when it is negative
};

struct OperandStep {
    OperandStepKind kind = OperandStepKind::kEnd;
    std::int8_t arg = 0;
    std::int16_t value = 0;
};

struct CommandArgumentTexts;
using OperandHandler = void (*)(const CommandArgumentTexts& args);

inline constexpr int kMaxOperandSteps = 12;

// One row of CommandKeywordTable. A trailing blank in text is part of the
// keyword. requiresFirstArgument: an empty a0 is an error ("パラメータ不正").
struct CommandKeyword {
    std::string_view text;
    int opcode;  // -1: emits nothing of its own (CJMP, never reached)
    OperandStep steps[kMaxOperandSteps];
    OperandHandler handler = nullptr;
    bool requiresFirstArgument = false;
};

// The keywords in matching order; the last row "EOC" is the not-found mark.
std::span<const CommandKeyword> CommandKeywordTable();

// The first row whose keyword begins the prepared line (the not-found row
// "EOC" when none does).
const CommandKeyword& FindCommandKeyword(std::string_view preparedLine);

// Compiles a command line (with its "@" or "*") into the open record.
void CompileCommandLine(std::string_view line);

// Appends the int16 pool index of the upper-cased text; -1 when empty.
void EmitStringOperand(std::string_view text);

// Variable number of a variable reference: -1 for an empty text, 55100 + n
// for a number n, the bank's base + n for a bank letter and digits. A
// reference outside its bank or the literal range is reported and gives -1.
int CompileVariableReference(std::string_view text);

// A whole text that is a decimal integer with an optional sign, within 32
// bits; false for anything else (blanks, hexadecimal, a trailing letter).
bool ParseStrictDecimal(std::string_view text, std::int32_t& value);

}  // namespace tsuzuri
