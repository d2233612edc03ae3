// Click maps, registered by their owner; until then the rows do nothing and
// no map is shown.
#pragma once

#include <string_view>

namespace tsuzuri {

struct ClickMapEntries {
    void (*loadClickMap)(std::string_view name) = [](std::string_view) {};   // `LoadClickMap`
    void (*closeClickMap)() = [] {};                                         // `CloseClickMap`
    bool (*isClickMapShown)() = [] { return false; };                        // the click map is shown
};

ClickMapEntries& GetClickMapEntries();

}  // namespace tsuzuri
