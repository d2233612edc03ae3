// Rule masks and screen transitions. Not built yet: what the graph
// re-creation calls of them is here, and does nothing until the module is
// written.
#pragma once

namespace tsuzuri {

// After every graph is gone: the previous-screen graph and the fade mask's
// rule graph set to none.
void ForgetTransitionGraphs();

}  // namespace tsuzuri
