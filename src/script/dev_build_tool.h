// The developer's build tool behind the script command MAINTENANCE. Inside
// the engine the command does nothing; the host command tsuzuri-build runs
// the tool's steps (its composite pictures in tools/writers/set_composites).
#pragma once

namespace tsuzuri {

// The handler of MAINTENANCE: switched off in the engine, it returns at once
// and writes nothing.
int RunDevBuildTool(int mode);

}  // namespace tsuzuri
