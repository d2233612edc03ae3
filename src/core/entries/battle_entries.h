// The battle mini-game, registered by its owner; until then the rows do
// nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct BattleEntries {
    void (*openBattleGame)(std::string_view name) = [](std::string_view) {};  // `OpenBattleGame`
    void (*closeBattleGame)() = [] {};                                       // `CloseBattleGame`
    void (*handleBattleGameClick)(int flags) = [](int) {};                   // `HandleBattleGameClick`
    void (*releaseBattleGameButton)() = [] {};                               // `ReleaseBattleGameButton`
    void (*updateBattleGameHover)() = [] {};                                 // `UpdateBattleGameHover`
};

BattleEntries& GetBattleEntries();

}  // namespace tsuzuri
