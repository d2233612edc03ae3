// The developer build tool that MAINTENANCE starts.
#pragma once

namespace tsuzuri {

// Switched off in the engine: does nothing.
void RunDevBuildTool(int mode);

}  // namespace tsuzuri
