/*
 * Fills the sprite layout words of the engine state, from fixed centre offsets or from the game's
 * sprite table, and sets every initial sprite alpha to 255.
 */
#include "core/sprite_layout.h"

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/script_variables.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Offsets from the centre of the automatic layouts, for 1 to 5 sprites
// (15 words in the order of the layout table).
constexpr std::array<int, 15> kOffsets800 = {0,    -150, 150,  -250, 0,   250, -250, -100,
                                             100,  250,  -300, -150, 0,   150, 300};
// Any game width other than 800 takes these wider spreads.
constexpr std::array<int, 15> kOffsetsOther = {0,    -200, 200,  -320, 0,   320, -450, -150,
                                               150,  450,  -500, -250, 0,   250, 500};

}  // namespace

void ResetSpritePositions() {
    const GameConfig& config = GetGameConfig();
    if (config.Cell(kCellSpriteTableMode) == 0) {
        const int width = GetEngineRuntime().gameWidth;
        const int centre = width / 2;
        // Example: width 800 gives centre 400, so the two-sprite layout (words 1 and 2) becomes x
        // 250 and 550.
        const auto& offsets = width == 800 ? kOffsets800 : kOffsetsOther;
        for (int i = 0; i < 15; ++i) {
            SetEngineStateWord(es::kSpriteLayoutX + i, centre + offsets[static_cast<std::size_t>(i)]);
            // Every layout starts at y 0.
            SetEngineStateWord(es::kSpriteLayoutY + i, 0);
        }
    } else {
        for (int i = 0; i < 15; ++i) {
            // A nonzero table mode copies the 15 table cells as the x positions unchanged.
            SetEngineStateWord(es::kSpriteLayoutX + i, config.Cell(kCellSpriteTable + i));
            SetEngineStateWord(es::kSpriteLayoutY + i, 0);
        }
    }
    for (int i = 0; i < es::kSpriteInitialAlphaCount; ++i) SetEngineStateWord(es::kSpriteInitialAlpha + i, 255);
}

}  // namespace tsuzuri
