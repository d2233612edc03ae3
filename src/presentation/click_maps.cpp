#include "presentation/click_maps.h"

namespace tsuzuri {

void ForgetClickMapGraphs() {}
void CreateClickMapGraphs() {}

}  // namespace tsuzuri
