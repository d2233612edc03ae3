// New-game and scene resets: the return to the plain script scene, the
// new-game reset of the variables, the automatic sprite layout, the glyph
// reveal speed and the clearing of the graphics memory.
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
// EngineState words 55 to 84 (the layouts of one to five sprites) and 170 to
// 174 (initial sprite alpha).
void ResetSpritePositions();
// RevealSpeed from the player's text-speed settings.
void UpdateRevealSpeed();
// Empties the image cache and stops the background voices; full 1 also
// frees every soft image and builds the interface pictures, the debug panes
// and the fade mask again.
void ClearGraphicsMemory(int full);

// `RevealSpeed`: the message window's glyph reveal speed, 0 to 255 (255 shows
// the whole message at once).
std::int32_t& GetRevealSpeed();

// Sprite layout for n sprites (1 to 5): the words from first(n) on.
inline constexpr std::array<int, 5> kSpriteLayoutFirst = {0, 1, 3, 6, 10};

}  // namespace tsuzuri
