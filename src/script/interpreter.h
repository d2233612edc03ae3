// The interpreter: runs compiled scripts record by record in the four script
// slots, with the call stack of the main script, the condition state that
// IF, ELSE and LOOP leave for the next block, and the option tables that
// SELECT, CLICKMAP, SWITCH and CJMP build for the choice menu and click maps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/script_slot.h"

namespace tsuzuri {

inline constexpr int kCallStackLevels = 10;
inline constexpr int kOptionRows = 10;     // one per block depth
inline constexpr int kOptionsPerRow = 30;
inline constexpr int kDeepestBlock = kOptionRows - 1;  // open blocks at most

// CallStack: the return points of the main script's CALLs.
struct CallStack {
    std::int32_t depth = 0;  // open CALL levels, 0 to 10
    std::array<std::string, kCallStackLevels> names;        // per level, the calling script
    std::array<std::int32_t, kCallStackLevels> returnPcs{}; // per level, the offset after the CALL
    // Block depth at the CALL that opened level n + 1 (level 0 is always 0).
    std::array<std::int32_t, kCallStackLevels> savedBlockDepths{};
    std::int32_t currentBlockDepth = 0;  // open blocks, 0 to 9; also the option row
    // Block depth of the main script at the CALL2 that started the running
    // sub-script: the sub-script's blocks stack on it and it comes back when
    // the sub-script ends.
    std::int32_t call2BlockDepth = 0;
};

// ConditionState values.
inline constexpr std::int32_t kConditionRun = 0;
inline constexpr std::int32_t kConditionSkipNext = 1;
inline constexpr std::int32_t kConditionBlockSkipped = 2;

// OptionTable: one row per block depth.
struct OptionTable {
    std::array<std::array<std::string, kOptionsPerRow>, kOptionRows> texts;
    std::array<std::array<std::int32_t, kOptionsPerRow>, kOptionRows> targets{};
    std::array<std::int32_t, kOptionRows> counts{};
    std::array<std::int32_t, kOptionRows> endTargets{};
    // Per option of the last option command, by position: 1 listed, 0 not.
    std::array<std::int32_t, kOptionsPerRow> enabled{};
    std::int32_t cancelTarget = 0;  // body of the "CANCEL" option, 0 none
    std::array<std::int32_t, kOptionRows> selected{};
    // The script whose option command filled each row: a row's end target
    // only counts inside that script (empty: any script, e.g. rows restored
    // from a saved game).
    std::array<std::string, kOptionRows> owners;
};

CallStack& GetCallStack();
std::int32_t& GetConditionState();  // `ConditionState`
OptionTable& GetOptionTable();

// Empties the call stack, the condition state and the option table.
void ResetInterpreter();

// The code buffers, string pools and label lists of the four slots, empty,
// and a reset interpreter.
void CreateScriptSlotBuffers();

// The main script's current block depth and call depth become 0 (a script
// dropped on the window starts afresh).
void ResetMainScriptDepths();

// Runs one record. Callers pass slot 0; while a CALL2 sub-script runs
// (EngineState word 852) the step runs slot 1 instead. Returns 1 when the
// frame's script run must end after this record, 0 when it may go on.
int ExecuteScriptStep(int slot);

// Loads a compiled script into a slot: 0 when loaded, 1 when missing
// (reported; the slot keeps what it held).
int LoadScriptIntoSlot(std::string_view name, int slot);

// Whether the script of a jump target ("NAME" or "NAME:LABEL") can be
// loaded: JMP asks before it clears the graphics for a jump that would then
// fail. A failure is reported as the load reports it; a script already known
// to fail is not loaded again.
bool JumpTargetLoads(std::string_view target);

// Jumps slot 0 to "NAME" or "NAME:LABEL"; push 1 makes it a call. 0 when the
// jump happened, 1 when the script is missing or the call stack is full. A
// jump that happens ends a running CALL2 sub-script. A jump to the script
// that failed last is refused without loading it again and reported once.
int JumpToScriptLabel(std::string_view target, int push);

// True after a jump without a call failed (and was reported) and emptied
// the call stack, until a script is next loaded into the main slot: the
// main script then runs on to an end it was never meant to reach.
bool CallsLostToFailedJump();

// Ends a running CALL2 sub-script: the main script runs next, at the block
// depth it had at the CALL2. Nothing when none runs.
void EndCall2SubScript();

// The block depth GO goes back to in the running slot: the main script's
// depth at the CALL2 in a sub-script (its closers may not go below it
// either), else the depth saved for the current call level.
std::int32_t BaseBlockDepth(int slot);

// Sets slot 0's program counter to a label: 0 when done, 1 when missing.
int JumpToLabelInMainSlot(std::string_view label);

// Sets slot 0's program counter to the first record whose source line is at
// least line (the end of the code when none is).
void SeekScriptToLine(int line);

// Where LoadScriptIntoSlot finds compiled scripts: LoadCompiledScript unless
// a test supplies scripts from memory (nullptr restores the archives).
using CompiledScriptLoader = int (*)(std::string_view name, int slot);
void SetCompiledScriptLoader(CompiledScriptLoader loader);

// Called with every record the step hands to its handler (slot, source
// line, opcode); tests trace the flow with it. nullptr: nobody watches.
using ScriptStepObserver = void (*)(int slot, int line, int opcode);
void SetScriptStepObserver(ScriptStepObserver observer);

}  // namespace tsuzuri
