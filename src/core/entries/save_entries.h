// Save files and the system data file, registered by their owner; until
// then nothing is read or written.
#pragma once

namespace tsuzuri {

struct SaveEntries {
    // 0 reads the system data file "save00.sav" (defaults when missing).
    void (*loadSaveFile)(int number) = [](int) {};                           // `LoadSaveFile`
    // 0 writes the system data only.
    void (*writeSaveFile)(int number) = [](int) {};                          // `WriteSaveFile`
    void (*writeSystemData)() = [] {};                                       // `WriteSystemData`
    // The automatic save made when a choice or a click map opens.
    void (*writeAutoSave)() = [] {};                                         // `WriteAutoSave`
    // 1 when refused, 0 when saved.
    int (*writeQuickSave)() = [] { return 1; };                              // `WriteQuickSave`
    void (*loadQuickSave)() = [] {};                                         // `LoadQuickSave`
};

SaveEntries& GetSaveEntries();

}  // namespace tsuzuri
