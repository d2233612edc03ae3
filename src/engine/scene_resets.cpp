#include "engine/scene_resets.h"

namespace tsuzuri {

// The resets are not built yet: each does nothing.
void ResetToScriptMode() {}
void ResetGameState() {}
void ResetSpritePositions() {}
void ClearGraphicsMemory(int full) {}

}  // namespace tsuzuri
