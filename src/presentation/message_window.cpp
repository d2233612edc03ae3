#include "presentation/message_window.h"

namespace tsuzuri {

void CreateMessageWindowGraphs() {}
void CreateGlyphGraphs() {}

}  // namespace tsuzuri
