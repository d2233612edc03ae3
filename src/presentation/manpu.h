// Manga symbols. Not built yet: what the graph re-creation calls of them is
// here, and does nothing until the module is written.
#pragma once

namespace tsuzuri {

// The graphs of one slot's symbol pictures, -1 for every slot.
void CreateManpuGraphs(int slot);

}  // namespace tsuzuri
