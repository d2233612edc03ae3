// What every command handler works with: the record being executed, the
// bounds-checked readers of its operands at the working program counter, and
// the three ways a handler ends (common, yield, run-on).
#pragma once

#include <cstdint>
#include <string>

#include "script/compiled_script.h"
#include "script/script_slot.h"

namespace tsuzuri {

// Bytes of the slot's code that belong to its script.
std::int32_t SlotCodeLimit(const ScriptSlot& slot);

// The record frame at offset, when the whole record lies inside the slot's
// code and has an opcode (N is not 0).
bool ReadSlotRecord(const ScriptSlot& slot, std::int32_t offset, ScriptRecord& record);

enum class CommandExit {
    kCommon,  // the run goes on unless EngineState word 10 is set
    kYield,   // the frame's run ends after this record
    kRunOn,   // the run goes on at once; the handler has set the counters itself
};

struct CommandStep {
    int slot = 0;               // the slot that runs this record
    std::int32_t start = 0;     // offset of the record
    std::int32_t operands = 0;  // offset of its first operand
    std::int32_t end = 0;       // offset of the next record: start + 3 + N
    std::uint8_t opcode = 0;
    bool jumped = false;        // the handler moved the slot's counter within its script
    std::int32_t jumpTarget = 0;
    bool overrun = false;       // an operand read ran past the record
};

using CommandHandler = CommandExit (*)(CommandStep& step);

// Operand readers: each reads at the working program counter and advances
// it. A read past the end of the record gives 0 (a string index -1, a
// variable 65535) and marks the step overrun.
std::uint8_t ReadByteOperand(CommandStep& step);
std::int16_t ReadWordOperand(CommandStep& step);
std::uint16_t ReadUnsignedWordOperand(CommandStep& step);
std::int32_t ReadDwordOperand(CommandStep& step);
std::int16_t ReadStringIndexOperand(CommandStep& step);
std::uint16_t ReadVariableOperand(CommandStep& step);
std::uint16_t ReadOffsetOperand(CommandStep& step);
inline std::uint8_t ReadTimeOperand(CommandStep& step) { return ReadByteOperand(step); }
// The pool text of a string operand; "" for -1 or an index outside the pool.
std::string ReadStringOperand(CommandStep& step);
// Evaluates expression bytes at the working program counter (0 statement,
// 1 condition) and gives the result.
int EvaluateExpressionOperand(CommandStep& step, int mode);

// The handler continues the slot's script at target, an offset in the same
// script.
void JumpWithinScript(CommandStep& step, std::int32_t target);

// Sets the slot's program counter to the next record before a call that may
// replace the script or move its counter (a loaded game, a decided choice),
// so that what the callee sets stands.
void StoreProgramCounter(const CommandStep& step);

}  // namespace tsuzuri
