// Manga symbols. Not built yet: what the graph re-creation calls of them is
// here, and does nothing until the module is written.
#pragma once

#include <string_view>

namespace tsuzuri {

// The graphs of one slot's symbol pictures, -1 for every slot.
void CreateManpuGraphs(int slot);
// The symbol named by a sprite's "@" suffix shown in the symbol slot of the
// sprite (0 to 4); the empty name clears the slot.
void LoadManpu(std::string_view name, int slot, int flag);

// The symbols of one drawing depth (0 under the sprites, 1 over them).
void DrawManpuLayer(int layer);

}  // namespace tsuzuri
