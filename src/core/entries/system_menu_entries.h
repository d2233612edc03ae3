// The window menu's enabling, reached from below it: every layer tells the
// window menu when saving, loading or a modal screen changes. Registered by
// its owner; until then the row does nothing.
#pragma once

namespace tsuzuri {

struct SystemMenuEntries {
    void (*updateWindowMenuEnable)(int mode) = [](int) {};                   // `UpdateWindowMenuEnable`
};

SystemMenuEntries& GetSystemMenuEntries();

}  // namespace tsuzuri
