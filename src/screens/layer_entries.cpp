/*
 * Layer entries are registered by registering the script entries alone.
 */
#include "screens/layer_entries.h"

#include "script/script_entries.h"

namespace tsuzuri {

void RegisterLayerEntries() { RegisterScriptEntries(); }

}  // namespace tsuzuri
