#include "engine/compiled_script_loading.h"

namespace tsuzuri {

// The archive reader is not built yet: no script is found.
int LoadCompiledScript(std::string_view name, int slot) { return 1; }

}  // namespace tsuzuri
