#include "presentation/font_atlas.h"

namespace tsuzuri {

void BuildHiraganaGlyphs(int mode) {}

}  // namespace tsuzuri
