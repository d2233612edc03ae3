#include "engine/diagnostics.h"

namespace tsuzuri {

// The debug panes are not built yet: nothing is kept.
void AppendDebugLog(int pane, std::string_view text) {}

}  // namespace tsuzuri
