// The program entry: one instance, the configuration, the kit's set-up, the
// start-up sequence, the paced frame loop, and the exit steps.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

// The single-instance lock's name.
inline constexpr std::string_view kInstanceLockName = "TARN_EXEC";

// Runs the whole program; the command line (Shift-JIS) is kept upper-cased
// and nothing interprets it. An exception that reaches here is shown in a
// message box. Returns 0.
int WinMain(std::string_view commandLine);

// The command line as the entry kept it.
const std::string& GetCommandLine();

}  // namespace tsuzuri
