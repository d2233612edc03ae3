// The font atlas and glyph rendering. Not built yet: what the graph
// re-creation calls of it is here, and does nothing until the module is
// written.
#pragma once

namespace tsuzuri {

// The shared hiragana glyphs; mode 1 makes only their graphs again.
void BuildHiraganaGlyphs(int mode);

}  // namespace tsuzuri
