/*
 * The handler of MAINTENANCE ignores its mode and returns 0.
 */
#include "script/dev_build_tool.h"

namespace tsuzuri {

int RunDevBuildTool(int) { return 0; }

}  // namespace tsuzuri
