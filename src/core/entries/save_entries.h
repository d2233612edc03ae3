// Save files and the system data file as the layers below them reach them:
// the flag commands keep the system data, a choice or a click map makes the
// automatic save, the quick buttons save and load. Registered by their
// owner; until then nothing is written or read.
#pragma once

namespace tsuzuri {

struct SaveEntries {
    void (*writeSystemData)() = [] {};                                       // `WriteSystemData`
    // The automatic save made when a choice or a click map opens.
    void (*writeAutoSave)() = [] {};                                         // `WriteAutoSave`
    // 1 when refused, 0 when saved.
    int (*writeQuickSave)() = [] { return 1; };                              // `WriteQuickSave`
    void (*loadQuickSave)() = [] {};                                         // `LoadQuickSave`
};

SaveEntries& GetSaveEntries();

}  // namespace tsuzuri
