/*
 * Runs compiled scripts one record at a time. ExecuteScriptStep checks the wait guards, reads the
 * record at the slot's program counter and dispatches its opcode to a handler; FinishStep then
 * places the counter and decides whether the frame's run ends. Handlers read operands through the
 * Read*Operand functions, which advance a shared working counter and flag an overrun instead of
 * reading past the record. LoadScriptIntoSlot and JumpToScriptLabel replace a slot's script, and a
 * per-slot load serial lets FinishStep notice that and keep the new counter. The call stack,
 * condition state, option table and the memory of the last unloadable jump are file-wide state
 * shared by all of these.
 */
#include "script/interpreter.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "script/compiled_script_loader.h"
#include "script/expressions.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

CallStack g_callStack;
std::int32_t g_conditionState = kConditionRun;
OptionTable g_optionTable;
CompiledScriptLoader g_loader = nullptr;
ScriptStepObserver g_observer = nullptr;
// The script of the last jump that could not be loaded (upper-cased) and
// whether that jump was reported. The archives do not change while a game
// runs, so a script that tries the same jump again and again (a title menu
// going round) is refused without another load, clearing or report.
std::string g_unloadableJumpScript;
// Set back to false when JumpTargetLoads records a new failure, so the following JumpToScriptLabel
// to that script still reports once. Set to true after that report.
bool g_unloadableJumpReported = false;
// Set when a plain jump fails after its call depths were already zeroed. Cleared by any main-slot
// load and by ResetInterpreter.
bool g_callsLostToFailedJump = false;
// Counts the scripts loaded into each slot, so a step can tell that a
// command replaced its script (a jump, a loaded game) and leave the new
// script's counter alone.
std::array<std::uint32_t, kScriptSlotCount> g_loadSerial{};

// A stopped scene runs nothing until something sets the scene mode again, as JumpToTitleScript
// does.
void StopScript(std::string_view why) {
    ReportScriptMessage(kScriptError, why);
    GetModeWords().sceneMode = kSceneStopped;
}

// Clears the option rows that a newly loaded main script cannot own: those
// above the block depth it starts with.
void ClearOptionRowsAbove(std::int32_t depth) {
    // Row index equals block depth: depth 2 clears rows 3 to 9 and keeps rows 0 to 2. A negative
    // depth clears from row 0.
    for (int row = std::max(0, depth + 1); row < kOptionRows; ++row) {
        g_optionTable.counts[row] = 0;
        g_optionTable.endTargets[row] = 0;
        g_optionTable.selected[row] = 0;
        g_optionTable.owners[row].clear();
    }
}

// Returns count bytes at the working counter. The counter advances by count even on failure, so
// later reads in the same handler fail too and FinishStep reports one overrun. The read must start
// at or after the operands and end inside both the record and the slot's valid code.
const std::uint8_t* OperandBytes(CommandStep& step, int count) {
    std::int32_t& pc = WorkingProgramCounter();
    const ScriptSlot& slot = GetScriptSlot(step.slot);
    if (pc < step.operands || pc + count > step.end || pc + count > SlotCodeLimit(slot)) {
        step.overrun = true;
        pc += count;
        return nullptr;
    }
    const std::uint8_t* bytes = slot.code.data() + pc;
    pc += count;
    return bytes;
}

// The running command's place, for the problems it reports, while it runs.
class CommandPlaceScope {
public:
    // Swaps in this command's place and keeps the one it replaced, restoring it when the scope
    // ends, on any return path.
    CommandPlaceScope(const std::string& script, int line) : outer_(SetRunningCommandPlace({script, line})) {}
    ~CommandPlaceScope() { SetRunningCommandPlace(std::move(outer_)); }
    CommandPlaceScope(const CommandPlaceScope&) = delete;
    CommandPlaceScope& operator=(const CommandPlaceScope&) = delete;

private:
    ScriptPlace outer_;
};

// Returns 1 when the frame's run must end. A changed serial means the slot got a new script during
// the handler. A counter at neither the record's start nor its end means a handler placed it.
int FinishStep(CommandStep& step, CommandExit exit, std::uint32_t serial) {
    ScriptSlot& slot = GetScriptSlot(step.slot);
    bool replaced = g_loadSerial[static_cast<std::size_t>(step.slot)] != serial;
    // The handler or a callee set the counter itself (a choice waiting for
    // its decision, a loaded game in the same script).
    bool moved = replaced || (slot.programCounter != step.start && slot.programCounter != step.end);
    // Reported once per record, however many operand reads failed.
    if (step.overrun) {
        ReportScriptMessage(kScriptError, kit::Sj("コマンドの引数が足りない"));
    }
#ifndef NDEBUG
    else if (!step.jumped && !moved && exit != CommandExit::kRunOn) {
        // Debug builds only. A handler that read no operands leaves the counter at the operands,
        // which passes.
        std::int32_t read = WorkingProgramCounter();
        // A handler that reads its operands must read exactly the record.
        if (read != step.operands && read != step.end)
            ReportScriptMessage(kScriptError, kit::Sj("コマンドの長さが引数と合わない"));
    }
#endif
    // An in-script jump wins. kRunOn and a moved counter leave the slot's counter alone. For
    // example, a record at 100 ending at 112 with a kCommon exit and no jump leaves the counter at
    // 112.
    if (step.jumped) {
        slot.programCounter = step.jumpTarget;
    } else if (exit != CommandExit::kRunOn && !moved) {
        // Whatever the handler read, the next record starts after this one.
        slot.programCounter = step.end;
    }
    switch (exit) {
    case CommandExit::kCommon:
        // Each ordinary command clears the first loaded-from-save word. kCommon ends the run only
        // while the engine state word for it is set.
        GetModeWords().loadedFromSave[0] = 0;
        return GetEngineStateWord(es::kEveryRecordEndsRun) != 0 ? 1 : 0;
    case CommandExit::kYield:
        return 1;
    case CommandExit::kRunOn:
        return 0;
    }
    return 0;
}

}  // namespace

CallStack& GetCallStack() { return g_callStack; }
std::int32_t& GetConditionState() { return g_conditionState; }
OptionTable& GetOptionTable() { return g_optionTable; }

void ResetInterpreter() {
    g_callStack = CallStack{};
    g_callsLostToFailedJump = false;
    g_conditionState = kConditionRun;
    g_optionTable = OptionTable{};
}

void CreateScriptSlotBuffers() {
    for (int i = 0; i < kScriptSlotCount; ++i) {
        ScriptSlot& slot = GetScriptSlot(i);
        slot = ScriptSlot{};
        slot.code.assign(kSlotCodeCapacity, 0);
    }
    ResetInterpreter();
    g_unloadableJumpScript.clear();
}

void ResetMainScriptDepths() {
    g_callStack.currentBlockDepth = 0;
    g_callStack.depth = 0;
}

void SetCompiledScriptLoader(CompiledScriptLoader loader) {
    g_loader = loader;
    g_unloadableJumpScript.clear();
}
void SetScriptStepObserver(ScriptStepObserver observer) { g_observer = observer; }

int ExecuteScriptStep(int slotNumber) {
    ModeWords& modes = GetModeWords();
    // A running CALL2 overrides the caller's slot with the sub-script slot. An out-of-range slot
    // falls back to the main slot.
    int slotIndex = GetEngineStateWord(es::kCall2Running) != 0 ? kSubScriptSlot : slotNumber;
    if (slotIndex < 0 || slotIndex >= kScriptSlotCount) slotIndex = kMainSlot;

    // Guards: the script may not run at all this time.
    if (modes.manpuWaitMode != 0) return 1;
    if (modes.scriptWaitState != kWaitNone && modes.sceneMode != kSceneStaffRoll) return 1;
    std::int32_t effectWaitMode = GetEngineStateWord(es::kEffectWaitMode);
    // Effect wait mode 0 waits on any busy effect; mode 1 waits only on blocking and transition
    // effects; other modes do not wait here.
    if (effectWaitMode == 0 && modes.effectBusy != kEffectNone) return 1;
    if (effectWaitMode == 1 && (modes.effectBusy == kEffectBlocking || modes.effectBusy == kEffectTransition))
        return 1;
    if (GetPresentationEntries().isTextWindowFading()) return 1;

    ScriptSlot& slot = GetScriptSlot(slotIndex);
    std::int32_t pc = slot.programCounter;
    WorkingProgramCounter() = pc;
    SetEngineStateWord(es::kProgramCounter, pc);

    // The record frame must lie inside the code.
    ScriptRecord record;
    // An unreadable record stops the scene. The message tells a bad record length, when the offset
    // is inside the code, from running past the end of the code.
    if (!ReadSlotRecord(slot, pc, record)) {
        bool inside = pc >= 0 && pc + 3 <= SlotCodeLimit(slot);
        StopScript(inside ? kit::Sj("コマンドの長さが不正。停止します。")
                          : kit::Sj("スクリプトの終わりを越えた。停止します。"));
        return 1;
    }
    slot.currentLine = static_cast<std::uint16_t>(record.sourceLine);
    std::uint8_t opcode = record.opcode;
    CommandStep step;
    step.slot = slotIndex;
    step.start = pc;
    step.operands = record.operandsStart;
    step.end = record.next;
    step.opcode = opcode;
    // Handlers start reading at the operands, past the record's header.
    WorkingProgramCounter() = step.operands;

    // A pending skip drops exactly one record, which reaches neither the observer nor a handler. A
    // block opener is the exception: it goes on to its handler with the skip state still set.
    if (g_conditionState == kConditionSkipNext && opcode != kOpcodeBlockOpen) {
        g_conditionState = kConditionRun;
        slot.programCounter = step.end;
        return 0;
    }

    if (g_observer != nullptr) g_observer(slotIndex, slot.currentLine, opcode);
    // Taken before the handler runs, so FinishStep can tell whether the slot was reloaded.
    std::uint32_t serial = g_loadSerial[static_cast<std::size_t>(slotIndex)];
    CommandHandler handler = FindCommandHandler(opcode);
    // Taken before the handler runs: a jump replaces the slot's script.
    CommandPlaceScope place(slot.scriptName, slot.currentLine + 1);
    // An opcode without a handler acts as an ordinary command that does nothing.
    CommandExit exit = handler != nullptr ? handler(step) : CommandExit::kCommon;
    return FinishStep(step, exit, serial);
}

// Names are upper-cased first, so slot names and the unloadable-jump memory compare in upper case.
// On success, the counter restarts at 0 and the slot's serial goes up.
int LoadScriptIntoSlot(std::string_view name, int slotIndex) {
    std::string upper = kit::UpperSjis(name);
    CompiledScriptLoader loader = g_loader != nullptr ? g_loader : &LoadCompiledScript;
    if (loader(upper, slotIndex) != 0) {
        ReportScriptProblem(kit::Sj("スクリプト") + std::string(name) + kit::Sj("がない"));
        return 1;
    }
    ScriptSlot& slot = GetScriptSlot(slotIndex);
    slot.programCounter = 0;
    // Only a main-slot load logs the call path: with levels A and B open, loading C logs A→B→C. It
    // also clears the option rows above the current block depth.
    if (slotIndex == kMainSlot) {
        g_callsLostToFailedJump = false;
        std::string path;
        int depth = std::clamp(g_callStack.depth, 0, kCallStackLevels);
        for (int level = 0; level < depth; ++level) path += g_callStack.names[level] + kit::Sj("→");
        path += upper;
        GetDriverEntries().appendDebugLog(4, path);
        ClearOptionRowsAbove(g_callStack.currentBlockDepth);
    }
    slot.scriptName = upper;
    if (slotIndex >= 0 && slotIndex < kScriptSlotCount) ++g_loadSerial[static_cast<std::size_t>(slotIndex)];
    return 0;
}

// The name ends at the first colon after position 0, so "PART:L1" is tried as PART and a leading
// colon stays part of the name.
bool JumpTargetLoads(std::string_view target) {
    const std::string upper = kit::UpperSjis(target);
    const std::string name = upper.substr(0, upper.find(':', 1));
    if (!name.empty() && name == g_unloadableJumpScript) return false;
    // The scratch slot takes the trial load; the main script stays in place.
    if (LoadScriptIntoSlot(name, kConditionSlot) == 0) return true;
    // Remembering the failure makes a following jump to it refuse without a second load.
    g_unloadableJumpScript = name;
    g_unloadableJumpReported = false;
    return false;
}

int JumpToScriptLabel(std::string_view target, int push) {
    std::string upper = kit::UpperSjis(target);
    // These effect and click words reset before the target is even tried.
    SetEngineStateWord(es::kNegativeImage, 0);
    SetEngineStateWord(es::kColorTone, 0);
    SetEngineStateWord(es::kIgnoreClicks, 0);

    ScriptSlot& main = GetScriptSlot(kMainSlot);
    CallStack& calls = g_callStack;
    bool call2Running = GetEngineStateWord(es::kCall2Running) != 0;
    // A CALL from a sub-script returns to the main script after its CALL2.
    std::int32_t callerBlockDepth = call2Running ? calls.call2BlockDepth : calls.currentBlockDepth;
    std::int32_t blockDepthBefore = calls.currentBlockDepth;
    if (push != 0) {
        // A full stack refuses the call before anything is pushed, and leaves the depths
        // unchanged.
        if (calls.depth < 0 || calls.depth >= kCallStackLevels) {
            ReportScriptMessage(kScriptError, kit::Sj("CALLのネストが10段を超えた: ") + upper);
            return 1;
        }
        // The return point is the main slot's counter as it stands when the jump is made.
        calls.names[calls.depth] = main.scriptName;
        calls.returnPcs[calls.depth] = main.programCounter;
        calls.savedBlockDepths[calls.depth] = callerBlockDepth;
        calls.currentBlockDepth = callerBlockDepth;
        ++calls.depth;
        SetEngineStateWord(es::kCallDepth, calls.depth);
    } else {
        // A plain jump forgets every call level.
        calls.currentBlockDepth = 0;
        calls.depth = 0;
    }

    std::string name = upper;
    std::string label;
    bool hasLabel = false;
    if (std::size_t colon = upper.find(':', 1); colon != std::string::npos) {
        name = upper.substr(0, colon);
        label = upper.substr(colon + 1);
        hasLabel = true;
    }
    const bool knownUnloadable = !name.empty() && name == g_unloadableJumpScript;
    if (knownUnloadable || LoadScriptIntoSlot(name, kMainSlot) != 0) {
        // A failed call pops the level it pushed and restores the block depth. A failed plain jump
        // keeps the zeroed depths, which CallsLostToFailedJump then reports.
        if (push != 0) {
            --calls.depth;
            SetEngineStateWord(es::kCallDepth, calls.depth);
            calls.currentBlockDepth = blockDepthBefore;
        }
        if (!knownUnloadable || !g_unloadableJumpReported)
            ReportScriptProblem(kit::Sj("スクリプト(") + name + kit::Sj(")がない"));
        g_unloadableJumpScript = name;
        g_unloadableJumpReported = true;
        if (push == 0) g_callsLostToFailedJump = true;
        return 1;
    }
    // Whoever jumped (the sub-script itself, a dropped script, the title
    // after the staff roll), the rest of a suspended sub-script must not run.
    SetEngineStateWord(es::kCall2Running, 0);
    main.programCounter = 0;
    // A missing label is reported, but the jump still counts as done and starts at offset 0.
    if (hasLabel) {
        int index = FindSlotLabel(main, label);
        if (index < 0)
            ReportScriptProblem(kit::Sj("ラベル:") + label);
        else
            main.programCounter = SlotLabelOffset(main, index);
    }
    // Clears any script wait, so the new script is not held by the old one's wait.
    GetModeWords().scriptWaitState = kWaitNone;
    return 0;
}

bool CallsLostToFailedJump() { return g_callsLostToFailedJump; }

void EndCall2SubScript() {
    if (GetEngineStateWord(es::kCall2Running) == 0) return;
    SetEngineStateWord(es::kCall2Running, 0);
    // The depth saved at the CALL2 comes back, clamped to 0 to kDeepestBlock.
    g_callStack.currentBlockDepth = std::clamp(g_callStack.call2BlockDepth, 0, kDeepestBlock);
}

std::int32_t BaseBlockDepth(int slot) {
    const CallStack& calls = g_callStack;
    if (slot == kSubScriptSlot && GetEngineStateWord(es::kCall2Running) != 0) return calls.call2BlockDepth;
    // An out-of-range depth gives 0. Depth 3 reads the block depth saved by the CALL that opened
    // level 3, at index 2.
    if (calls.depth <= 0 || calls.depth > kCallStackLevels) return 0;
    return calls.savedBlockDepths[static_cast<std::size_t>(calls.depth - 1)];
}

int JumpToLabelInMainSlot(std::string_view label) {
    ScriptSlot& main = GetScriptSlot(kMainSlot);
    int index = FindSlotLabel(main, label);
    if (index < 0) {
        ReportScriptProblem(kit::Sj("ラベル:") + std::string(label));
        return 1;
    }
    main.programCounter = SlotLabelOffset(main, index);
    return 0;
}

void SeekScriptToLine(int line) {
    ScriptSlot& main = GetScriptSlot(kMainSlot);
    std::int32_t pc = 0;
    ScriptRecord record;
    while (ReadSlotRecord(main, pc, record) && record.sourceLine < line) pc = record.next;
    main.programCounter = pc;
}

std::int32_t SlotCodeLimit(const ScriptSlot& slot) {
    // Clamping keeps a codeSize larger than the buffer from pointing past it.
    return std::clamp<std::int32_t>(slot.codeSize, 0, static_cast<std::int32_t>(slot.code.size()));
}

bool ReadSlotRecord(const ScriptSlot& slot, std::int32_t offset, ScriptRecord& record) {
    std::span<const std::uint8_t> code(slot.code.data(), static_cast<std::size_t>(SlotCodeLimit(slot)));
    // A record of length 0 counts as unreadable.
    return ReadScriptRecord(code, offset, record) && record.length != 0;
}

// Operand readers.

std::uint8_t ReadByteOperand(CommandStep& step) {
    const std::uint8_t* b = OperandBytes(step, 1);
    return b != nullptr ? b[0] : 0;
}

std::uint16_t ReadUnsignedWordOperand(CommandStep& step) {
    const std::uint8_t* b = OperandBytes(step, 2);
    // Operands are little-endian: the bytes 0x34 0x12 give 0x1234.
    return b != nullptr ? static_cast<std::uint16_t>(b[0] | (b[1] << 8)) : 0;
}

std::int16_t ReadWordOperand(CommandStep& step) { return static_cast<std::int16_t>(ReadUnsignedWordOperand(step)); }

std::int32_t ReadDwordOperand(CommandStep& step) {
    const std::uint8_t* b = OperandBytes(step, 4);
    if (b == nullptr) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

std::int16_t ReadStringIndexOperand(CommandStep& step) {
    const std::uint8_t* b = OperandBytes(step, 2);
    // -1 marks a failed read.
    return b != nullptr ? static_cast<std::int16_t>(b[0] | (b[1] << 8)) : std::int16_t{-1};
}

std::uint16_t ReadVariableOperand(CommandStep& step) {
    const std::uint8_t* b = OperandBytes(step, 2);
    // 65535 marks a failed read.
    return b != nullptr ? static_cast<std::uint16_t>(b[0] | (b[1] << 8)) : std::uint16_t{65535};
}

std::uint16_t ReadOffsetOperand(CommandStep& step) { return ReadUnsignedWordOperand(step); }

std::string ReadStringOperand(CommandStep& step) {
    int index = ReadStringIndexOperand(step);
    return std::string(SlotString(GetScriptSlot(step.slot), index));
}

int EvaluateExpressionOperand(CommandStep& step, int mode) {
    std::int32_t& pc = WorkingProgramCounter();
    // The evaluator's reads are not bounded beforehand. An operand start past the record, or a
    // counter the evaluator leaves past the record end, is flagged as an overrun.
    if (pc < step.operands || pc >= step.end) {
        step.overrun = true;
        return 0;
    }
    int result = EvaluateExpression(mode, step.slot);
    if (pc > step.end) step.overrun = true;
    return result;
}

void JumpWithinScript(CommandStep& step, std::int32_t target) {
    step.jumped = true;
    step.jumpTarget = target;
    // FinishStep later moves the slot's counter to target, whatever else the handler read.
    WorkingProgramCounter() = target;
}

// FinishStep then finds the counter at step.end and treats it as not moved.
void StoreProgramCounter(const CommandStep& step) { GetScriptSlot(step.slot).programCounter = step.end; }

}  // namespace tsuzuri
