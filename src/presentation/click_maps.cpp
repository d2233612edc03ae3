#include "presentation/click_maps.h"

namespace tsuzuri {

void ForgetClickMapGraphs() {}
void CreateClickMapGraphs() {}

void DrawClickMap() {}
bool ClickMapHasNoBase() { return false; }

}  // namespace tsuzuri
