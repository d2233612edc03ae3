// The system menu and the window menu's enabling, reached from below them:
// the interpreter closes the menu before a battle map, and every layer tells
// the window menu when saving, loading or a modal screen changes. Registered
// by their owners; until then the rows do nothing.
#pragma once

namespace tsuzuri {

struct SystemMenuEntries {
    void (*closeSystemMenu)() = [] {};                                       // `CloseSystemMenu`
    void (*updateWindowMenuEnable)(int mode) = [](int) {};                   // `UpdateWindowMenuEnable`
};

SystemMenuEntries& GetSystemMenuEntries();

}  // namespace tsuzuri
