// The scenario tree, registered by its owner; until then the rows do
// nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct SeltreeEntries {
    void (*openSeltree)(std::string_view argument) = [](std::string_view) {};  // `OpenSeltree`
    void (*closeSeltree)() = [] {};                                          // `CloseSeltree`
    void (*handleSeltreeClick)(int flags) = [](int) {};                      // `HandleSeltreeClick`
    void (*releaseSeltreeButton)() = [] {};                                  // `ReleaseSeltreeButton`
    void (*updateSeltreeHover)() = [] {};                                    // `UpdateSeltreeHover`
};

SeltreeEntries& GetSeltreeEntries();

}  // namespace tsuzuri
