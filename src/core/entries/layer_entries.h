// The picture layers: background, large background, overlay, sprites,
// objects and faces. Their owners register the rows at start-up; until
// then they do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct LayerEntries {
    void (*setBackground)(std::string_view name, int effect) = [](std::string_view, int) {};  // `SetBackground`
    void (*setOverlay)(std::string_view name, int time) = [](std::string_view, int) {};       // `SetOverlay`
    // Also frees the large background's picture and the overlay's graph.
    void (*clearLargeBg)() = [] {};                                          // `ClearLargeBg`
    void (*deleteCharSprite)(int sprite) = [](int) {};                       // `DeleteCharSprite`
    void (*deleteObjectSlot)(int slot) = [](int) {};                         // `DeleteObjectSlot`
    void (*setFace)(std::string_view name, int mode) = [](std::string_view, int) {};  // `SetFace`
};

LayerEntries& GetLayerEntries();

}  // namespace tsuzuri
