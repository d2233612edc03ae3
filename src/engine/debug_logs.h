// The developer's logs, written when the program ends.
#pragma once

namespace tsuzuri {

void SaveDebugLogs();

}  // namespace tsuzuri
