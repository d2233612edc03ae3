// Runs arbitrary bytes as the code of a compiled script for a bounded number
// of steps. Every script name loads the same code, so jumps, calls and CALL2
// reach it again; waits, effects and the text window's fade are released
// after each step so the run goes on until the script stops. Each input
// starts from the engine's own resets, and a probe record checks first that
// nothing an earlier input left keeps the interpreter from running: a target
// whose steps return at once would fuzz nothing while looking busy.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "engine/capability_registration.h"
#include "engine/scene_resets.h"
#include "presentation/interface_parts.h"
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

int g_handled = 0;

void CountHandledStep(int, int, int) { ++g_handled; }

// What the engine's frames would end between two steps.
void ReleaseFrameState() {
    ModeWords& modes = GetModeWords();
    if (modes.sceneMode != kSceneStaffRoll) modes.sceneMode = kSceneScript;
    modes.scriptWaitState = kWaitNone;
    modes.effectBusy = kEffectNone;
    modes.manpuWaitMode = 0;
    modes.timedWaitMs = 0;
    while (IsTextWindowFading()) StepTextWindowFade();
}

// One label record: it must reach its handler on a fresh start.
void ProbeInterpreterRuns() {
    g_code = {0, 0, 1, 7};
    g_handled = 0;
    SetScriptStepObserver(&CountHandledStep);
    const bool started = JumpToScriptLabel("MAIN", 0) == 0;
    ReleaseFrameState();
    ExecuteScriptStep(kMainSlot);
    SetScriptStepObserver(nullptr);
    if (!started || g_handled != 1) {
        std::fprintf(stderr, "fuzz_interpreter: state left by an earlier input keeps the interpreter from running\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kSlotCodeCapacity)) return 0;
    // The commands reach the driver's resets as in the program.
    static const bool registered = (RegisterCapabilityEntries(), true);
    (void)registered;
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    SetCompiledScriptLoader(&LoadFuzzScript);
    SetDesktopOpener([](std::string_view) { return 0; });
    ResetToScriptMode();
    ResetInterpreter();
    GetModeWords() = ModeWords{};
    GetSkipState() = SkipState{};
    GetScriptVariables() = ScriptVariables{};
    GetModeWords().sceneMode = kSceneScript;
    ProbeInterpreterRuns();

    g_code.assign(data, data + size);
    if (JumpToScriptLabel("MAIN", 0) != 0) return 0;
    ModeWords& modes = GetModeWords();
    modes.sceneMode = kSceneScript;
    for (int step = 0; step < 1000 && modes.sceneMode != kSceneStopped; ++step) {
        // An open panel or system screen waits for the player: the frame
        // runs no script then (the panic picture excepted), and a script
        // repeating what opened it (the exit command writes the system data
        // each time) would only cost time.
        constexpr int kPanicPicture = 7;
        if (modes.confirmPanelKind != 0 || (modes.systemScreenState != 0 && modes.systemScreenState != kPanicPicture))
            break;
        ReleaseFrameState();
        ExecuteScriptStep(kMainSlot);
    }
    return 0;
}
