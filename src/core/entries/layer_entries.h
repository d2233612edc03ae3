// The picture layers as the interpreter's commands below them reach them:
// the overlay, sprites, objects and faces. Their owners register the rows at
// start-up; until then they do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct LayerEntries {
    void (*setOverlay)(std::string_view name, int time) = [](std::string_view, int) {};       // `SetOverlay`
    void (*deleteCharSprite)(int sprite) = [](int) {};                       // `DeleteCharSprite`
    void (*deleteObjectSlot)(int slot) = [](int) {};                         // `DeleteObjectSlot`
    void (*setFace)(std::string_view name, int mode) = [](std::string_view, int) {};  // `SetFace`
};

LayerEntries& GetLayerEntries();

}  // namespace tsuzuri
