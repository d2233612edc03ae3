#include "presentation/manpu.h"

namespace tsuzuri {

void CreateManpuGraphs(int slot) {}
void LoadManpu(std::string_view name, int slot, int flag) {}

void DrawManpuLayer(int layer) {}

}  // namespace tsuzuri
