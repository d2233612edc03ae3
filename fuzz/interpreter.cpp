// Runs arbitrary bytes as the code of a compiled script for a bounded number
// of steps. Every script name loads the same code, so jumps, calls and CALL2
// reach it again; waits and effects are released after each step so the run
// goes on until the script stops.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "engine/capability_registration.h"
#include "script/desktop_opener.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace {

using namespace tsuzuri;

std::vector<std::uint8_t> g_code;

int LoadFuzzScript(std::string_view name, int slotIndex) {
    if (name == "MISSING") return 1;
    ScriptSlot& slot = GetScriptSlot(slotIndex);
    slot.code = g_code;
    slot.codeSize = static_cast<std::int32_t>(g_code.size());
    slot.stringPool = {"MAIN", "MAIN:L", "MISSING", "CANCEL", "MAIN:NOLABEL", ""};
    slot.labelNames = {"L", "M"};
    slot.labelOffsets.fill(0);
    slot.labelOffsets[0] = g_code.empty() ? 0 : g_code[0];
    slot.labelOffsets[1] = 70000;  // a label offset outside the code
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kSlotCodeCapacity)) return 0;
    g_code.assign(data, data + size);
    // The commands reach the driver's resets as in the program.
    static const bool registered = (RegisterCapabilityEntries(), true);
    (void)registered;
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    SetCompiledScriptLoader(&LoadFuzzScript);
    SetDesktopOpener([](std::string_view) { return 0; });
    ResetInterpreter();
    GetModeWords() = ModeWords{};
    GetSkipState() = SkipState{};
    GetScriptVariables() = ScriptVariables{};
    if (JumpToScriptLabel("MAIN", 0) != 0) return 0;

    ModeWords& modes = GetModeWords();
    modes.sceneMode = kSceneScript;
    for (int step = 0; step < 1000 && modes.sceneMode != kSceneStopped; ++step) {
        if (modes.sceneMode != kSceneStaffRoll) modes.sceneMode = kSceneScript;
        modes.scriptWaitState = kWaitNone;
        modes.effectBusy = kEffectNone;
        modes.manpuWaitMode = 0;
        modes.timedWaitMs = 0;
        ExecuteScriptStep(kMainSlot);
    }
    return 0;
}
