// New-game and scene resets: the return to the plain script scene, the
// new-game reset of the variables, the glyph reveal speed and the clearing of
// the graphics memory (the automatic sprite layout is core/sprite_layout.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tsuzuri {

// Closes every menu, system screen and extra scene mode, empties the layers
// and stops the sounds; the script position stays (the caller jumps or
// loads). The panic picture is left to its click.
void ResetToScriptMode();
// The variables of a new game: V, B below the persistent bytes, F, D, R, S
// and L cleared, then the values a new game takes from the configuration.
// The persistent flags and bytes and the player settings are kept.
void ResetGameState();
// Empties the image cache and stops the background voices; full 1 also
// frees every soft image and builds the interface pictures, the debug panes
// and the fade mask again.
void ClearGraphicsMemory(int full);
// The script commands that reset the game (GAMEINIT, TITLEMODE, GAMECLR)
// join the interpreter's dispatch table.
void RegisterSceneResetCommands();

}  // namespace tsuzuri
