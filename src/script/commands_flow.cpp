// Structural records (labels, blocks, IF, ELSE, LOOP, options, BREAK), the
// option commands, calls, returns and jumps, and the commands that end the
// frame's run or wait. EXIT_KAISO lives with the gallery, UNTIL with the
// sound channels.
#include <algorithm>
#include <array>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/expressions.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

enum : std::uint8_t {
    kOpcodeSelect = 33,
    kOpcodeClickMap = 34,
    kOpcodeSwitch = 42,
    kOpcodeCjmp = 52,
};

inline constexpr std::uint8_t kBlockKindLoop = 2;
// UserConfiguration word of the fast-effects setting.
inline constexpr int kFastEffectsSetting = 62;

// The end target of the current depth's option row, when an option command
// of the running script set it; -1 otherwise.
std::int32_t CurrentEndTarget(const CommandStep& step) {
    const OptionTable& table = GetOptionTable();
    const ScriptSlot& slot = GetScriptSlot(step.slot);
    std::int32_t row = GetCallStack().currentBlockDepth;
    if (row < 0 || row >= kOptionRows) return -1;
    std::int32_t target = table.endTargets[static_cast<std::size_t>(row)];
    const std::string& owner = table.owners[static_cast<std::size_t>(row)];
    if (target <= 0 || target >= SlotCodeLimit(slot)) return -1;
    if (!owner.empty() && owner != slot.scriptName) return -1;
    return target;
}

CommandExit LeaveOptionBody(CommandStep& step, const char* command) {
    std::int32_t target = CurrentEndTarget(step);
    if (target < 0) {
        ReportScriptProblem(std::string(command) + kit::Sj("の行き先がない"));
        return CommandExit::kCommon;
    }
    JumpWithinScript(step, target);
    return CommandExit::kCommon;
}

// Splits "NAME:LABEL" at its first ":" at or after position from.
void SplitTarget(const std::string& target, std::size_t from, std::string& name, std::string& label, bool& hasLabel) {
    std::size_t colon = target.find(':', from);
    hasLabel = colon != std::string::npos;
    name = hasLabel ? target.substr(0, colon) : target;
    label = hasLabel ? target.substr(colon + 1) : std::string();
}

// Returns from a CALL: the caller's script, block depth and counter.
void ReturnToCaller() {
    CallStack& calls = GetCallStack();
    std::int32_t level = calls.depth;
    calls.currentBlockDepth = calls.savedBlockDepths[static_cast<std::size_t>(level - 1)];
    calls.depth = level - 1;
    const std::string name = calls.names[static_cast<std::size_t>(level - 1)];
    if (LoadScriptIntoSlot(name, kMainSlot) == 0)
        GetScriptSlot(kMainSlot).programCounter = calls.returnPcs[static_cast<std::size_t>(level - 1)];
}

}  // namespace

CommandExit HandleLabel(CommandStep& step) {
    ReadByteOperand(step);
    return CommandExit::kCommon;
}

CommandExit HandleBlockOpen(CommandStep& step) {
    ReadByteOperand(step);  // block kind
    std::int32_t end = ReadOffsetOperand(step);
    std::int32_t& condition = GetConditionState();
    CallStack& calls = GetCallStack();
    if (condition == kConditionSkipNext) {
        JumpWithinScript(step, end);
        condition = kConditionBlockSkipped;
    } else if (calls.currentBlockDepth >= kDeepestBlock) {
        // The option table has no row for a deeper block: leave it out.
        ReportScriptMessage(kScriptError, kit::Sj("ブロックネストが10段を超えた。"));
        JumpWithinScript(step, end);
    } else {
        ++calls.currentBlockDepth;
    }
    return CommandExit::kCommon;
}

CommandExit HandleBlockClose(CommandStep& step) {
    std::uint8_t kind = ReadByteOperand(step);
    std::int32_t back = ReadOffsetOperand(step);
    CallStack& calls = GetCallStack();
    // A sub-script may close only the blocks it opened.
    std::int32_t base = step.slot == kSubScriptSlot ? BaseBlockDepth(step.slot) : 0;
    if (calls.currentBlockDepth <= base) {
        ReportScriptMessage(kScriptError, kit::Sj("ブロックネストエラー。停止します。"));
        GetModeWords().sceneMode = kSceneStopped;
        calls.currentBlockDepth = std::max<std::int32_t>(base, 0);
        SetEngineStateWord(es::kBlockDepth, calls.currentBlockDepth);
        // The script stops here, not after the rest of this frame's run.
        return CommandExit::kYield;
    }
    --calls.currentBlockDepth;
    SetEngineStateWord(es::kBlockDepth, calls.currentBlockDepth);
    if (kind == kBlockKindLoop) JumpWithinScript(step, back);
    return CommandExit::kCommon;
}

CommandExit HandleIf(CommandStep& step) {
    int result = EvaluateExpressionOperand(step, kCondition);
    GetConditionState() = result != 0 ? kConditionRun : kConditionSkipNext;
    return CommandExit::kCommon;
}

CommandExit HandleLoop(CommandStep& step) { return HandleIf(step); }

CommandExit HandleElse(CommandStep& step) {
    std::int32_t& condition = GetConditionState();
    condition = condition == kConditionBlockSkipped ? kConditionRun : kConditionSkipNext;
    return CommandExit::kCommon;
}

// The previous option's body ends where the next option begins.
CommandExit HandleOptionInFlow(CommandStep& step) { return LeaveOptionBody(step, "<"); }

CommandExit HandleBreak(CommandStep& step) { return LeaveOptionBody(step, "BREAK"); }

CommandExit HandleOptionCommand(CommandStep& step) {
    ModeWords& modes = GetModeWords();
    OptionTable& table = GetOptionTable();
    CallStack& calls = GetCallStack();
    ScriptSlot& slot = GetScriptSlot(step.slot);
    const std::uint8_t opcode = step.opcode;

    std::uint16_t variable = kNoVariable;
    std::string mapName;
    if (opcode == kOpcodeSelect || opcode == kOpcodeCjmp) variable = ReadVariableOperand(step);
    if (opcode == kOpcodeClickMap) mapName = ReadStringOperand(step);
    int optionCount = ReadByteOperand(step);
    std::array<std::int32_t, 255> offsets{};
    for (int i = 0; i < optionCount; ++i) offsets[static_cast<std::size_t>(i)] = ReadOffsetOperand(step);
    std::int32_t endTarget = ReadOffsetOperand(step);
    if (step.overrun) return CommandExit::kCommon;

    if (modes.speakerNameShown == 2) {
        modes.speakerNameShown = 0;
        GetSceneNames().speaker.clear();
    }
    table.cancelTarget = 0;
    std::int32_t row = calls.currentBlockDepth + 1;
    if (row < 1 || row >= kOptionRows) {
        // No row is left for this table: pass over the whole option block.
        ReportScriptMessage(kScriptError, kit::Sj("選択肢のネストが深すぎる"));
        ScriptRecord closer;
        if (ReadSlotRecord(slot, endTarget, closer) && closer.opcode == kOpcodeBlockClose)
            JumpWithinScript(step, closer.next);
        return CommandExit::kCommon;
    }
    calls.currentBlockDepth = row;
    SetEngineStateWord(es::kBlockDepth, row);
    const auto r = static_cast<std::size_t>(row);

    // 64 bits: a 32-bit variable at either edge must not overflow here.
    std::int64_t preselection = 0;
    if ((opcode == kOpcodeSelect || opcode == kOpcodeCjmp) && variable != kNoVariable) {
        std::int64_t value = ReadVariableOrRandom(variable);
        preselection = opcode == kOpcodeSelect ? value : value + 1;
    }

    table.enabled.fill(0);
    int listed = 0;
    std::int32_t firstTrue = -1;
    std::int32_t scanEnd = step.end;
    std::array<std::int32_t, kOptionsPerRow> bodies{};
    bodies.fill(-1);
    for (int i = 0; i < optionCount && i < kOptionsPerRow; ++i) {
        std::int32_t start = offsets[static_cast<std::size_t>(i)];
        ScriptRecord record;
        if (!ReadSlotRecord(slot, start, record) || record.opcode != kOpcodeOption) {
            ReportScriptMessage(kScriptError, kit::Sj("選択肢の位置が不正"));
            continue;
        }
        CommandStep option;
        option.slot = step.slot;
        option.start = start;
        option.operands = record.operandsStart;
        option.end = record.next;
        option.opcode = record.opcode;
        bodies[static_cast<std::size_t>(i)] = option.end;
        WorkingProgramCounter() = option.operands;
        int textIndex = ReadStringIndexOperand(option);
        std::string text(SlotString(slot, textIndex));
        bool listIt = false;
        if (ReadByteOperand(option) == kTokenEnd) {
            listIt = true;
        } else {
            --WorkingProgramCounter();
            if (EvaluateExpressionOperand(option, kCondition) != 0) {
                listIt = true;
                if (firstTrue < 0) firstTrue = option.end;
            }
        }
        std::int32_t target = WorkingProgramCounter();
        scanEnd = target;
        if (!listIt) continue;
        table.enabled[static_cast<std::size_t>(i)] = 1;
        if (kit::UpperSjis(text) == "CANCEL") {
            table.enabled[static_cast<std::size_t>(i)] = 0;
            table.cancelTarget = target;
            continue;
        }
        table.texts[r][static_cast<std::size_t>(listed)] = text;
        table.targets[r][static_cast<std::size_t>(listed)] = target;
        ++listed;
    }
    if (optionCount > kOptionsPerRow) ReportScriptMessage(kScriptError, kit::Sj("選択肢が30を超えた"));
    table.endTargets[r] = endTarget;
    table.owners[r] = slot.scriptName;

    if (opcode == kOpcodeSwitch) {
        JumpWithinScript(step, firstTrue >= 0 ? firstTrue : endTarget);
        return CommandExit::kRunOn;
    }
    if (preselection != 0) {
        std::int64_t index = preselection - 1;
        bool known = index >= 0 && index < std::min(optionCount, kOptionsPerRow) &&
                     bodies[static_cast<std::size_t>(index)] >= 0;
        if (!known) ReportScriptMessage(kScriptError, kit::Sj("選択肢の番号が範囲外"));
        JumpWithinScript(step, known ? bodies[static_cast<std::size_t>(index)] : endTarget);
        return CommandExit::kRunOn;
    }
    table.counts[r] = listed;
    if (opcode == kOpcodeCjmp) {
        // CJMP with the value -1 chooses none of its options.
        JumpWithinScript(step, endTarget);
        return CommandExit::kRunOn;
    }
    if (listed == 0 && table.cancelTarget == 0) {
        // A menu with nothing to choose could never be left.
        ReportScriptProblem(kit::Sj("選べる選択肢がない"));
        JumpWithinScript(step, endTarget);
        return CommandExit::kRunOn;
    }
    // The decision sets the counter later; a decision made at once stands.
    slot.programCounter = scanEnd;
    WorkingProgramCounter() = scanEnd;
    if (opcode == kOpcodeSelect)
        GetScreenEntries().openChoiceMenu();
    else
        GetScreenEntries().loadClickMap(mapName);
    modes.runOnCount = 0;
    modes.yieldRequest = 1;
    return CommandExit::kYield;
}

CommandExit HandleJump(CommandStep& step) {
    std::uint8_t kind = ReadByteOperand(step);
    std::string target = ReadStringOperand(step);
    const bool replay = GetEngineStateWord(es::kGameMode) == 2;
    // JMP starts afresh; CHAIN keeps the pictures in memory. A jump that will
    // fail leaves them: rebuilding every graph for nothing, on every retry of
    // a damaged script, would turn a title menu into a slow loop.
    if (kind == 0 && (replay || JumpTargetLoads(target))) {
        GetDriverEntries().clearGraphicsMemory(0);
        GetPresentationEntries().recreateGraphics(1);
    }
    if (replay) {
        GetScreenEntries().returnToGallery();
        return CommandExit::kYield;
    }
    JumpToScriptLabel(target, 0);
    ResetSpritePositions();
    return CommandExit::kCommon;
}

CommandExit HandleCall(CommandStep& step) {
    std::string target = ReadStringOperand(step);
    StoreProgramCounter(step);
    JumpToScriptLabel(target, 1);
    ResetSpritePositions();
    return CommandExit::kCommon;
}

CommandExit HandleGo(CommandStep& step) {
    std::string label = ReadStringOperand(step);
    const ScriptSlot& slot = GetScriptSlot(step.slot);
    int index = FindSlotLabel(slot, label);
    if (index < 0) {
        ReportScriptProblem(kit::Sj("ラベル:") + label);
        return CommandExit::kCommon;
    }
    JumpWithinScript(step, SlotLabelOffset(slot, index));
    GetCallStack().currentBlockDepth = BaseBlockDepth(step.slot);
    return CommandExit::kCommon;
}

CommandExit HandleEnd(CommandStep& step) {
    if (GetEngineStateWord(es::kCall2Running) != 0) {
        // The sub-script ends; the main script goes on in this same run.
        EndCall2SubScript();
        return CommandExit::kRunOn;
    }
    CallStack& calls = GetCallStack();
    if (calls.depth == 1 && GetEngineStateWord(es::kGameMode) == 2) {
        GetScreenEntries().returnToGallery();
        return CommandExit::kYield;
    }
    GetSceneNames().saveThumbnail.clear();
    if (calls.depth <= 0 || calls.depth > kCallStackLevels) {
        // After a jump that failed the end is only where the flow ran on to;
        // the missing script was reported, and no call was ever out of step.
        if (!CallsLostToFailedJump()) ReportScriptMessage(kScriptError, kit::Sj("ネストエラーでリターンできない"));
        GetModeWords().sceneMode = kSceneStopped;
        return CommandExit::kYield;  // the script stops here
    }
    ReturnToCaller();
    return CommandExit::kYield;
}

CommandExit HandleCall2(CommandStep& step) {
    std::string target = ReadStringOperand(step);
    if (step.slot == kSubScriptSlot) {
        // Slot 1 holds one sub-script; a second would replace the running one.
        ReportScriptMessage(kScriptError, kit::Sj("CALL2の中のCALL2: ") + target);
        return CommandExit::kCommon;
    }
    GetScriptSlot(kMainSlot).programCounter = step.end;
    std::string name;
    std::string label;
    bool hasLabel = false;
    SplitTarget(target, 0, name, label, hasLabel);
    if (LoadScriptIntoSlot(name, kSubScriptSlot) != 0) {
        ReportScriptProblem(kit::Sj("スクリプト(") + name + kit::Sj(")がない"));
        return CommandExit::kCommon;
    }
    ScriptSlot& sub = GetScriptSlot(kSubScriptSlot);
    sub.programCounter = 0;
    if (hasLabel) {
        int index = FindSlotLabel(sub, label);
        if (index < 0)
            ReportScriptProblem(kit::Sj("ラベル:") + label);
        else
            sub.programCounter = SlotLabelOffset(sub, index);
    }
    GetCallStack().call2BlockDepth = GetCallStack().currentBlockDepth;
    SetEngineStateWord(es::kCall2Running, 1);
    return CommandExit::kRunOn;
}

CommandExit HandleStop(CommandStep& step) {
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    return CommandExit::kYield;
}

CommandExit HandleVsync(CommandStep& step) {
    ModeWords& modes = GetModeWords();
    modes.runOnCount = 0;
    modes.yieldRequest = 1;
    return CommandExit::kYield;
}

CommandExit HandleGame(CommandStep& step) { return CommandExit::kYield; }

CommandExit HandleSleep(CommandStep& step) {
    std::int16_t ms = ReadWordOperand(step);
    ModeWords& modes = GetModeWords();
    bool skipping = GetSkipState().skipMode != 0 || GetUserConfigurationWord(kFastEffectsSetting) != 0;
    if (!skipping || GetEngineStateWord(es::kWaitsNotSkippable) != 0) modes.timedWaitMs = ms;
    if (modes.sceneMode == kSceneStaffRoll) GetStaffRollEntries().pauseStaffRoll();
    return CommandExit::kYield;
}

}  // namespace tsuzuri
