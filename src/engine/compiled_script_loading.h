// LoadCompiledScript: finds a compiled script by name in the script archives,
// undoes the scrambling and unpacks it into an interpreter slot.
#pragma once

#include <string_view>

namespace tsuzuri {

// 0 when the script was loaded into the slot, 1 when no archive holds it
// (the slot is then unchanged).
int LoadCompiledScript(std::string_view name, int slot);

}  // namespace tsuzuri
