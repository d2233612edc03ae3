// Rule masks and screen transitions. Not built yet: what the graph
// re-creation and the layers call of them is here, and does nothing until
// the module is written.
#pragma once

namespace tsuzuri {

// After every graph is gone: the previous-screen graph and the fade mask's
// rule graph set to none.
void ForgetTransitionGraphs();
// Starts transition n over the screen last composed (4: none, the script's
// run ends for this frame; 0: none, the run goes on; -1: nothing).
void StartTransition(int n);

}  // namespace tsuzuri
