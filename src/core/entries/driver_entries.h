// The driver's functions that lower layers call: the interpreter's commands
// reach the scene resets, the screen mode and the debug panes, and the graph
// re-creation forgets the debug panes' graphs. The driver sits above them, so
// it fills these rows at start-up; until then a reset does nothing and the
// screen mode stays.
#pragma once

#include <string_view>

namespace tsuzuri {

struct DriverEntries {
    void (*resetToScriptMode)() = [] {};                                     // `ResetToScriptMode`
    void (*resetGameState)() = [] {};                                        // `ResetGameState`
    void (*clearGraphicsMemory)(int full) = [](int) {};                      // `ClearGraphicsMemory`
    int (*setScreenMode)(int mode) = [](int) { return 1; };                  // `SetScreenMode`
    void (*appendDebugLog)(int pane, std::string_view text) = [](int, std::string_view) {};  // `AppendDebugLog`
    void (*forgetDebugPaneGraphs)() = [] {};                                 // the debug panes' graphs set to none
    // One frame of a blocking move (input, sound, composing, present); the
    // catch-up steps it set.
    int (*runModalFrameWithInput)() = [] { return 0; };                     // `RunModalFrameWithInput`
};

DriverEntries& GetDriverEntries();

}  // namespace tsuzuri
