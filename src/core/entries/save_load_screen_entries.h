// The save and load screen, opened from below it (the quick buttons, the
// LOAD command) and asked by the title commands whether any save exists;
// registered by its owner, until then the rows do nothing.
#pragma once

namespace tsuzuri {

struct SaveLoadScreenEntries {
    void (*openSaveLoadScreen)(int isSave, int withoutTransition) = [](int, int) {};  // `OpenSaveLoadScreen`
    void (*checkAnySaveExists)() = [] {};                                    // `CheckAnySaveExists`
};

SaveLoadScreenEntries& GetSaveLoadScreenEntries();

}  // namespace tsuzuri
