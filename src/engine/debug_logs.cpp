#include "engine/debug_logs.h"

namespace tsuzuri {

// The logs are not kept yet: nothing to write.
void SaveDebugLogs() {}

}  // namespace tsuzuri
