// The message window. Not built yet: what the graph re-creation calls of it
// is here, and does nothing until the module is written.
#pragma once

#include <string_view>

namespace tsuzuri {

// The window image, name plate and name box graphs from their soft images.
void CreateMessageWindowGraphs();
// The graph of every glyph entry below the glyph count that has a soft image.
void CreateGlyphGraphs();

// One step of the window fade, then the window, the glyphs, the face and
// the speaker name; true while the window is shown or fading.
bool DrawMessageWindow();

// Body pending in its own module.
// The voice command in a game: the voice list of the backlog entry being
// collected becomes this name.
void SetBacklogVoice(std::string_view name);
// `ClearMessage`: the page, its glyphs and the reveal start afresh.
void ClearMessage();
void FinishGlyphRevealIfShowing();
void ComputeAutoWait(int length);
// End of the block pending in its own module.

}  // namespace tsuzuri
