// Click maps: the interpreter's CLICKMAP loads the map from below it; the
// click-map module registers the row, until then no map opens.
#pragma once

#include <string_view>

namespace tsuzuri {

struct ClickMapEntries {
    void (*loadClickMap)(std::string_view name) = [](std::string_view) {};   // `LoadClickMap`
};

ClickMapEntries& GetClickMapEntries();

}  // namespace tsuzuri
