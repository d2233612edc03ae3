// The automatic sprite layout: where SPR places one to five sprites when the
// script gives no position. Scene resets and the jumps of the script both
// start it afresh.
#pragma once

#include <array>

namespace tsuzuri {

// EngineState words 55 to 84 (the layouts of one to five sprites) and 170 to
// 174 (initial sprite alpha).
void ResetSpritePositions();

// Sprite layout for n sprites (1 to 5): the words from first(n) on.
inline constexpr std::array<int, 5> kSpriteLayoutFirst = {0, 1, 3, 6, 10};

}  // namespace tsuzuri
