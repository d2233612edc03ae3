#include "presentation/interface_parts.h"

namespace tsuzuri {

void CreateTextWindowVariantGraphs() {}
void CreateQuickButtonGraphs() {}
void CreateClickWaitGraph() {}

void DrawQuickButtons() {}
int GetTextWindowMode() { return 0; }
ClickWaitStrip GetClickWaitStrip() { return {}; }

// Body pending in its own module.
ChoiceFrameImages GetChoiceFrameImages() { return {}; }

}  // namespace tsuzuri
