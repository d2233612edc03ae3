// New-game and scene resets: clearing the graphics memory, the new-game
// reset, the sprite layout reset and the return to the script's scene mode.
#pragma once

namespace tsuzuri {

void ResetToScriptMode();
void ResetGameState();
void ResetSpritePositions();
// full 0: the pictures of the scene; 1 also the debug panes.
void ClearGraphicsMemory(int full);

}  // namespace tsuzuri
