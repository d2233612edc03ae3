// The system menu, the top bar and the window menu, registered by their
// owner; until then the rows do nothing and no click is taken.
#pragma once

namespace tsuzuri {

struct SystemMenuEntries {
    bool (*handleSystemMenuClick)(int flags) = [](int) { return false; };    // `HandleSystemMenuClick`
    void (*updateSystemMenuHover)() = [] {};                                 // `UpdateSystemMenuHover`
    void (*closeSystemMenu)() = [] {};                                       // `CloseSystemMenu`
    void (*updateWindowMenuEnable)(int mode) = [](int) {};                   // `UpdateWindowMenuEnable`
    void (*buildWindowMenuBar)(int withMenuBar) = [](int) {};                // `BuildWindowMenuBar`
};

SystemMenuEntries& GetSystemMenuEntries();

}  // namespace tsuzuri
