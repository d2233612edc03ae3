/*
 * Stores the registered quick button hooks and forwards the hover refresh, skipping a null hook.
 */
#include "core/quick_button_hooks.h"

namespace tsuzuri {

namespace {
QuickButtonHooks g_hooks;
}

void SetQuickButtonHooks(const QuickButtonHooks& hooks) { g_hooks = hooks; }

void CallUpdateQuickButtonHover() {
    if (g_hooks.updateQuickButtonHover) g_hooks.updateQuickButtonHover();
}

}  // namespace tsuzuri
