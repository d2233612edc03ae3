#include "presentation/sprites.h"

namespace tsuzuri {

int LoadSpriteImageCached(std::string_view name) { return -1; }
int LoadSpritePartCached(std::string_view name) { return -1; }
void ForgetSpriteCacheGraphs() {}
void CreateObjectGraphs() {}
void ReloadSprites() {}
void ShowSprites(int effect) {}
void SetFace(std::string_view name, int effect) {}

}  // namespace tsuzuri
