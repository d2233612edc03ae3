/*
 * Holds the one variable space and reads or writes its S and G banks by number, ignoring numbers
 * outside each bank.
 */
#include "core/script_variables.h"

namespace tsuzuri {

ScriptVariables& GetScriptVariables() {
    // About 130 KB: static storage, never on a stack.
    static ScriptVariables variables;
    return variables;
}

// Word 1000 or -1 reads 0; the bounds test comes first so no array access leaves the bank.
std::int32_t GetEngineStateWord(int word) {
    if (word < 0 || word >= kEngineStateCount) return 0;
    return GetScriptVariables().engineState[static_cast<std::size_t>(word)];
}

void SetEngineStateWord(int word, std::int32_t value) {
    if (word < 0 || word >= kEngineStateCount) return;
    GetScriptVariables().engineState[static_cast<std::size_t>(word)] = value;
}

std::int32_t GetUserConfigurationWord(int word) {
    if (word < 0 || word >= kUserConfigurationCount) return 0;
    return GetScriptVariables().userConfiguration[static_cast<std::size_t>(word)];
}

// A write outside the bank is dropped silently, leaving every word unchanged.
void SetUserConfigurationWord(int word, std::int32_t value) {
    if (word < 0 || word >= kUserConfigurationCount) return;
    GetScriptVariables().userConfiguration[static_cast<std::size_t>(word)] = value;
}

}  // namespace tsuzuri
