// A definition table as a compiled-script loader hands it to its reader:
// the lines are the slot's string pool, behind an empty code area.
#pragma once

#include <string>
#include <vector>

#include "script/script_slot.h"

namespace testing_support {

inline void PutDefinitionTable(int slot, const std::vector<std::string>& lines) {
    tsuzuri::ScriptSlot& s = tsuzuri::GetScriptSlot(slot);
    s.stringPool = lines;
    s.code.assign(16, 0);
    s.codeSize = 1;
}

}  // namespace testing_support
