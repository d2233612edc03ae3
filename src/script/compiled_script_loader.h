// Loading a compiled script by name from the script archives into a slot:
// find the member, undo the scrambling of scrambled archives, unpack code,
// string pool and labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

struct CompiledScript;

// Searches the append archives (9 down to 1, compiled-script members only),
// then the script archives from the third down to "tn_scr.trn"; the first hit
// wins. Returns 0 when the script was loaded into the slot (slot 0 also sets
// ScriptLineBase from the archive entry), 1 when no archive holds it or its
// member cannot be read or is damaged (reported); the slot and ScriptLineBase
// are then unchanged.
int LoadCompiledScript(std::string_view name, int slot);

// The string pool of the compiled script that LoadCompiledScript would load,
// read without touching any slot: the lines of a definition table. False
// (strings empty) when no archive holds it or its member is damaged.
bool LoadCompiledScriptStrings(std::string_view name, std::vector<std::string>& strings);

// The whole compiled script that LoadCompiledScript would load, read without
// touching any slot and without a report: a damaged one is reported when it
// is loaded to run. False when there is none to be had.
bool ReadCompiledScriptQuietly(std::string_view name, CompiledScript& script);

}  // namespace tsuzuri
