// The program entry: one instance, the configuration, the kit's set-up, the
// start-up sequence, the paced frame loop, and the exit steps.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

// The single-instance lock's name.
inline constexpr std::string_view kInstanceLockName = "TARN_EXEC";

// How the program ended: its exit status.
inline constexpr int kExitQuit = 0;            // the player quit (or closed the window)
inline constexpr int kExitStartFailed = 1;     // no configuration, no display, or start-up stopped
inline constexpr int kExitAlreadyRunning = 2;  // another copy of the game holds the lock
inline constexpr int kExitError = 3;           // an error reached the entry and was shown

// Runs the whole program; the command line (Shift-JIS) is kept upper-cased
// and nothing interprets it. An exception that reaches here is shown in a
// message box. Returns one of the exit statuses above.
int WinMain(std::string_view commandLine);

// The command line as the entry kept it.
const std::string& GetCommandLine();

}  // namespace tsuzuri
