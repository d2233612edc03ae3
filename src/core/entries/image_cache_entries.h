// The graph re-creation, for the interpreter's JMP and GAMECLR, which sit
// below it. The image cache registers the row at start-up; until then it
// does nothing.
#pragma once

namespace tsuzuri {

struct ImageCacheEntries {
    void (*recreateGraphics)(int full) = [](int) {};                         // `RecreateGraphics`
};

ImageCacheEntries& GetImageCacheEntries();

}  // namespace tsuzuri
