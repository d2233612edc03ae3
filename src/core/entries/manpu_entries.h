// The manga-symbol machine, registered by its owner; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct ManpuEntries {
    void (*stepManpuSlots)() = [] {};                                        // `StepManpuSlots`
    void (*skipManpuOnClick)() = [] {};                                      // `SkipManpuOnClick`
    void (*clearManpu)(int slot) = [](int) {};                               // `ClearManpu`
};

ManpuEntries& GetManpuEntries();

}  // namespace tsuzuri
