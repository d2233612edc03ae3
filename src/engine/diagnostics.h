// Diagnostics: the developer's logs and debug panes.
#pragma once

#include <string_view>

namespace tsuzuri {

// Adds a line to debug pane 0 to 4 (4: the script sequence).
void AppendDebugLog(int pane, std::string_view text);

}  // namespace tsuzuri
