#include "presentation/background_layer.h"

namespace tsuzuri {

int LoadBgPartCached(std::string_view name) { return -1; }
void ForgetBackgroundGraph() {}
void ForgetBgPartCacheGraphs() {}
void ForgetBackgroundSoftImage() {}
void SetBackground(std::string_view name, int effect) {}
void SetOverlay(std::string_view name, int time) {}
void StartBgAnimation(std::string_view name) {}

}  // namespace tsuzuri
