#include "presentation/message_window.h"

namespace tsuzuri {

void CreateMessageWindowGraphs() {}
void CreateGlyphGraphs() {}

bool DrawMessageWindow() { return false; }

}  // namespace tsuzuri
