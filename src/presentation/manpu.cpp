#include "presentation/manpu.h"

namespace tsuzuri {

void CreateManpuGraphs(int slot) {}

}  // namespace tsuzuri
