// The driver's functions that the layers below it call: the screens and the
// interpreter's commands reach the reset to script mode, the graphics memory
// and the screen mode, the interpreter the debug log, the graph re-creation
// the debug panes, and a blocking move of the layers runs a frame. The
// driver sits above them all, so it fills these rows at start-up; until then
// a reset does nothing and the screen mode stays.
#pragma once

#include <string_view>

namespace tsuzuri {

struct DriverEntries {
    void (*resetToScriptMode)() = [] {};                                     // `ResetToScriptMode`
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
