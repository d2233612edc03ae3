// The script layer's rows in the engine's entry tables: the interpreter's
// steps and jumps that the frame runs, the start-up sequence's script
// loading and set-definition expansion, the resets' variable writer and
// choice target, and the debug panes' current-line reader. The program
// registers them before the engine starts.
#pragma once

namespace tsuzuri {

void RegisterScriptEntries();

}  // namespace tsuzuri
