#include "presentation/message_window.h"

namespace tsuzuri {

void CreateMessageWindowGraphs() {}
void CreateGlyphGraphs() {}

bool DrawMessageWindow() { return false; }

// Body pending in its own module.
void SetBacklogVoice(std::string_view) {}
void ClearMessage() {}

}  // namespace tsuzuri
