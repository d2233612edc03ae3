#include "presentation/message_window.h"

namespace tsuzuri {

void CreateMessageWindowGraphs() {}
void CreateGlyphGraphs() {}

bool DrawMessageWindow() { return false; }

// Body pending in its own module.
void SetBacklogVoice(std::string_view) {}
void ClearMessage() {}
void FinishGlyphRevealIfShowing() {}
void ComputeAutoWait(int) {}
// End of the block pending in its own module.

}  // namespace tsuzuri
