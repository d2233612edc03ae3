#include "presentation/transitions.h"

namespace tsuzuri {

void ForgetTransitionGraphs() {}
void StartTransition(int n) {}

}  // namespace tsuzuri
