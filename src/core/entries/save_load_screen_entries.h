// The save and load screen, registered by its owner; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct SaveLoadScreenEntries {
    void (*openSaveLoadScreen)(int isSave, int withoutTransition) = [](int, int) {};  // `OpenSaveLoadScreen`
    void (*closeSaveLoadScreen)() = [] {};                                   // `CloseSaveLoadScreen`
    void (*handleSaveLoadScreenClick)(int flags) = [](int) {};               // `HandleSaveLoadScreenClick`
    void (*updateSaveLoadScreenHover)() = [] {};                             // `UpdateSaveLoadScreenHover`
    void (*checkAnySaveExists)() = [] {};                                    // `CheckAnySaveExists`
};

SaveLoadScreenEntries& GetSaveLoadScreenEntries();

}  // namespace tsuzuri
