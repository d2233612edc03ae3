/*
 * Fills the engine's interpreter entry table with the script layer's functions and sets the debug
 * panes' line reader. The rows that read a slot go through GetScriptSlot, so a slot number outside
 * 0 to 3 reaches the scratch slot.
 */
#include "script/script_entries.h"

#include "core/script_variables.h"
#include "engine/diagnostics.h"
#include "engine/entries/interpreter_entries.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/set_definition_expansion.h"
#include "script/variable_space.h"

namespace tsuzuri {

void RegisterScriptEntries() {
    InterpreterEntries& entries = GetInterpreterEntries();
    entries.executeScriptStep = ExecuteScriptStep;
    entries.jumpToScriptLabel = JumpToScriptLabel;
    entries.resetMainScriptDepths = [] {
        CallStack& stack = GetCallStack();
        stack.currentBlockDepth = 0;
        stack.depth = 0;
    };
    entries.clearChoiceCancelTarget = [] { GetOptionTable().cancelTarget = 0; };
    entries.setVariable = [](int number, std::int32_t value) { WriteVariable(number, value); };
    // Every slot becomes an empty ScriptSlot with a zero-filled code area of kSlotCodeCapacity
    // bytes, dropping any loaded script. The interpreter is then reset, so it does not go on with
    // counters or state left over from the old scripts.
    entries.createScriptSlotBuffers = [] {
        for (int i = 0; i < kScriptSlotCount; ++i) {
            ScriptSlot& slot = GetScriptSlot(i);
            slot = ScriptSlot{};
            slot.code.assign(kSlotCodeCapacity, 0);
        }
        ResetInterpreter();
    };
    entries.loadScriptIntoSlot = &LoadScriptIntoSlot;
    entries.slotStringPool = [](int slot) { return GetScriptSlot(slot).stringPool; };
    entries.expandSetDefinitions = &ExpandSetDefinitions;

    SetSlotLineReader([](int slot) { return static_cast<int>(GetScriptSlot(slot).currentLine); });
}

}  // namespace tsuzuri
