// The system screens and the mode screens sit above presentation, but the
// composer draws them and graphics re-creation rebuilds them at fixed places
// of their own orders. Each screen registers its two steps here at start-up;
// a screen that registered nothing is neither drawn nor rebuilt.
#pragma once

namespace tsuzuri {

enum class ScreenSlot : int {
    kTextBacklog,     // SystemScreenState 2
    kConfigScreen,    // SystemScreenState 4
    kSaveLoadScreen,  // SystemScreenState 5
    kConfirmPanel,    // over every screen while a panel is open
    kSystemMenu,      // over the panel while the menu or top bar is open
    kBattleGame,      // SceneMode 4
    kGallery,         // SceneMode 5
    kStaffRoll,       // SceneMode 7
    kSeltree,         // SceneMode 9
    kCount,
};

struct ScreenSteps {
    void (*draw)() = nullptr;
    void (*createGraphs)() = nullptr;
};

void RegisterScreenSteps(ScreenSlot slot, ScreenSteps steps);
const ScreenSteps& GetScreenSteps(ScreenSlot slot);
// Every slot back to unregistered (tests and the program's registration).
void ForgetScreenSteps();

// The slot's step, when one is registered.
void DrawScreen(ScreenSlot slot);
void CreateScreenGraphs(ScreenSlot slot);

}  // namespace tsuzuri
