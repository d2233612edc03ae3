// Other system services: the backend choice, the single-instance lock,
// opening addresses, and the temporary folder.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace kit {

// True when TSUZURI_HEADLESS=1: no window, no audio device.
bool IsHeadless();

// The single-instance lock: an exclusive flock on a file named after name and
// the user's id in $XDG_RUNTIME_DIR (else the temporary folder). A symbolic
// link, or anything but this user's own plain file, at that name is Failed.
enum class InstanceLock { Acquired, HeldElsewhere, Failed };
InstanceLock AcquireInstanceLock(std::string_view name);
void ReleaseInstanceLock();

// The signals that ask the game to quit: Ctrl+C, a polite kill, and the
// hang-up of the terminal it was started from, which would otherwise take
// the player's settings with it.
inline constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The termination signals from the first line of the program, before the
// window exists: a request is kept, and the window, once open, takes the
// signals over and closes at once for it, so the game ends through its exit
// steps with status 0 rather than the signal's default.
void CatchTerminationSignals();
// The window's backend, as it opens: the signals go back to their default
// action (SDL then installs its own handler, the backends theirs); true
// when a request came meanwhile.
bool HandOverTerminationSignals();
// Test hook: with TSUZURI_STOP_AT_ENTRY=1 the program stops itself
// (SIGSTOP) here, so that a test can send it a signal at its first instant
// and then let it go on.
void StopAtEntryForTest();

// Opens an address or file with xdg-open, passing the text as one argument
// (no shell). 0 when the program was started, -1 otherwise.
int OpenWithDesktop(std::string_view sjisText);

// $TMPDIR, else /tmp; a host path.
std::string GetTempFolder();
// $XDG_CACHE_HOME/tsuzuri, else ~/.cache/tsuzuri; a host path, not created.
std::string GetUserCacheFolder();
// $XDG_DATA_HOME/tsuzuri, else ~/.local/share/tsuzuri; a host path, not created.
std::string GetUserDataFolder();

// Messages for the developer log on standard error (Shift-JIS in, UTF-8 out).
void LogToStderr(std::string_view sjisText);
// Sends descriptor 2 to /dev/null (true) or back (false), so a library's
// own lines can be set aside; LogToStderr still reaches the real one.
void SetStandardErrorAside(bool aside);

}  // namespace kit
