// The interpreter and the rest of the script layer, as the engine core calls
// them (the frame, the start-up sequence and the resets). The script layer
// registers its rows at start-up. Until then a step yields, no script is
// found and the rest does nothing, so a start without the interpreter stops
// at "_start".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

struct InterpreterEntries {
    // One record of a slot; the low byte of the result is 1 when the record
    // yields the frame, 0 to carry on, other values to carry on at once.
    int (*executeScriptStep)(int slot) = [](int) { return 1; };              // `ExecuteScriptStep`
    // Jump (push 0) or call (push 1) of the main script: 0 done, 1 missing.
    int (*jumpToScriptLabel)(std::string_view target, int push) = [](std::string_view, int) { return 1; };  // `JumpToScriptLabel`
    // The main script's current block depth and call depth become 0.
    void (*resetMainScriptDepths)() = [] {};                                 // `CallStack` depths
    // The open choice's cancel target becomes 0.
    void (*clearChoiceCancelTarget)() = [] {};                               // `OptionTable` cancel target
    // The variable writer, for the choice variables of a new game.
    void (*setVariable)(int number, std::int32_t value) = [](int, std::int32_t) {};  // `WriteVariable`
    // The code buffers, string pools and label lists of the four slots.
    void (*createScriptSlotBuffers)() = [] {};                               // `ScriptSlot` buffers
    // 0 when loaded, non-zero when the script is not found.
    int (*loadScriptIntoSlot)(std::string_view name, int slot) = [](std::string_view, int) { return 1; };  // `LoadScriptIntoSlot`
    // The string pool of a slot (empty when nothing is loaded).
    std::vector<std::string> (*slotStringPool)(int slot) = [](int) { return std::vector<std::string>(); };
    void (*expandSetDefinitions)(const std::vector<std::string>& lines, int mode) =
        [](const std::vector<std::string>&, int) {};                         // `ExpandSetDefinitions`
};

InterpreterEntries& GetInterpreterEntries();

}  // namespace tsuzuri
