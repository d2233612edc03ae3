#include "presentation/interface_parts.h"

namespace tsuzuri {

void CreateTextWindowVariantGraphs() {}
void CreateQuickButtonGraphs() {}
void CreateClickWaitGraph() {}

void DrawQuickButtons() {}
int GetTextWindowMode() { return 0; }
ClickWaitStrip GetClickWaitStrip() { return {}; }

// Body pending in its own module.
void OpenTextWindow(int) {}
void NotifyTextWindowChanged() {}
int GetNameBoxImage() { return -1; }
void CreateNameBoxGraph() {}
void CreateTextWindowGraphs() {}
bool StepTextWindowFade(int&, int&) { return false; }
void DrawTextWindowImage(int) {}
void DrawTextWindowDecorations(int, int) {}
// End of the block pending in its own module.

}  // namespace tsuzuri
