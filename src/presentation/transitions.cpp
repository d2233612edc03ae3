#include "presentation/transitions.h"

namespace tsuzuri {

void ForgetTransitionGraphs() {}

}  // namespace tsuzuri
