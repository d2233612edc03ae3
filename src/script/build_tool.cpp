#include "script/build_tool.h"

namespace tsuzuri {

void RunDevBuildTool(int mode) {}

}  // namespace tsuzuri
