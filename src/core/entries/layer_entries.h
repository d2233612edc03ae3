// The picture layers as the interpreter's commands below them reach them:
// the overlay. Its owner registers the row at start-up; until then it does
// nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct LayerEntries {
    void (*setOverlay)(std::string_view name, int time) = [](std::string_view, int) {};       // `SetOverlay`
};

LayerEntries& GetLayerEntries();

}  // namespace tsuzuri
