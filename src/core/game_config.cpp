/*
 * Holds the one GameConfig of the run, created on first use.
 */
#include "core/game_config.h"

namespace tsuzuri {

GameConfig& GetGameConfig() {
    static GameConfig config;
    return config;
}

}  // namespace tsuzuri
