// Sprites, picture objects and faces. Not built yet: what the image cache and
// the graph re-creation call of them is here, and does nothing until the
// module is written.
#pragma once

#include <string_view>

namespace tsuzuri {

// `SpriteImageCache` and `SpritePartCache`: an entry index or -1; the empty
// name flushes the cache.
int LoadSpriteImageCached(std::string_view name);
int LoadSpritePartCached(std::string_view name);
// After every graph is gone: both sprite caches emptied (name "", graph
// none, life 0) and the 32 object graphs set to none.
void ForgetSpriteCacheGraphs();
// Each named object slot loads its picture through the image cache again and
// makes its graph.
void CreateObjectGraphs();
// The sprites rebuilt: free placement, or the SPR layout (effect -1 rebuilds
// without a transition).
void ReloadSprites();
void ShowSprites(int effect);
void SetFace(std::string_view name, int effect);

}  // namespace tsuzuri
