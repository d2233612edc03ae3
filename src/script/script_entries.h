// The script layer's rows in the entry tables of the engine core: the frame
// function's interpreter calls (RegisterInterpreterFrameEntries), the start-up sequence's script loading and
// set-definition expansion, the resets' variable writer and choice target,
// and the debug panes' current-line reader. The program registers them
// before the engine starts.
#pragma once

namespace tsuzuri {

void RegisterScriptEntries();

}  // namespace tsuzuri
