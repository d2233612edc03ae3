/*
 * Registers the capability entries by forwarding to the script entries' registration.
 */
#include "screens/capability_registration.h"

#include "script/script_entries.h"

namespace tsuzuri {

void RegisterCapabilityEntries() { RegisterScriptEntries(); }

}  // namespace tsuzuri
