// Entry functions of the quick buttons that lower layers call. The quick
// buttons live in the presentation layer and register themselves here; until
// they do, the calls do nothing.
#pragma once

namespace tsuzuri {

struct QuickButtonHooks {
    void (*updateQuickButtonHover)() = nullptr;  // `UpdateQuickButtonHover`
};

void SetQuickButtonHooks(const QuickButtonHooks& hooks);

// Refreshes the quick buttons' hover state (nothing until registered).
void CallUpdateQuickButtonHover();

}  // namespace tsuzuri
