#include "presentation/interface_parts.h"

namespace tsuzuri {

void CreateTextWindowVariantGraphs() {}
void CreateQuickButtonGraphs() {}
void CreateClickWaitGraph() {}

}  // namespace tsuzuri
