#include "script/script_entries.h"

#include "core/script_variables.h"
#include "engine/diagnostics.h"
#include "engine/scene_resets.h"
#include "engine/startup.h"
#include "script/interpreter.h"
#include "script/interpreter_frame_entries.h"
#include "script/script_slot.h"
#include "script/set_definition_expansion.h"
#include "script/variable_space.h"

namespace tsuzuri {

void RegisterScriptEntries() {
    RegisterInterpreterFrameEntries();

    StartupEntries& startup = GetStartupEntries();
    startup.createScriptSlotBuffers = [] {
        for (int i = 0; i < kScriptSlotCount; ++i) {
            ScriptSlot& slot = GetScriptSlot(i);
            slot = ScriptSlot{};
            slot.code.assign(kSlotCodeCapacity, 0);
        }
        ResetInterpreter();
    };
    startup.loadScriptIntoSlot = &LoadScriptIntoSlot;
    startup.slotStringPool = [](int slot) { return GetScriptSlot(slot).stringPool; };
    startup.expandSetDefinitions = &ExpandSetDefinitions;

    SceneResetEntries& resets = GetSceneResetEntries();
    resets.clearChoiceCancelTarget = [] { GetOptionTable().cancelTarget = 0; };
    resets.setVariable = [](int number, std::int32_t value) { WriteVariable(number, value); };

    SetSlotLineReader([](int slot) { return static_cast<int>(GetScriptSlot(slot).currentLine); });
}

}  // namespace tsuzuri
