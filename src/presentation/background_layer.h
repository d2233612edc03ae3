// The background layer and overlay. Not built yet: what the image cache and
// the graph re-creation call of it is here, and does nothing until the
// module is written.
#pragma once

#include <string_view>

namespace tsuzuri {

// `BgPartCache`: an entry index or -1; the empty name flushes it.
int LoadBgPartCached(std::string_view name);
// After every graph is gone: the layer's graph set to none, and the 10
// entries of `BgPartCache` emptied (name "", graph none, life 0).
void ForgetBackgroundGraph();
void ForgetBgPartCacheGraphs();
// So that the next SetBackground rebuilds even from the same cached picture.
void ForgetBackgroundSoftImage();
void SetBackground(std::string_view name, int effect);
void SetOverlay(std::string_view name, int time);
void StartBgAnimation(std::string_view name);

}  // namespace tsuzuri
