// The font atlas, glyph rendering and the font cache file, registered by
// their owner; until then nothing is built and the cache reads nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct FontAtlasEntries {
    // The glyph rendering work and the picture handles of the layers,
    // masks, movie, text window and backlog, all none.
    void (*prepareGlyphRendering)() = [] {};                                 // `PrepareGlyphRendering`
    // Allocates the atlas and reads it from the cache file after its
    // header; false when it cannot be read whole.
    bool (*readFontAtlasCache)(std::string_view path) = [](std::string_view) { return false; };  // `ReadFontAtlasCache`
    void (*buildFontAtlas)() = [] {};                                        // `BuildFontAtlas` (also writes the cache file)
    void (*buildHiraganaGlyphs)(int mode) = [](int) {};                      // `BuildHiraganaGlyphs`
};

FontAtlasEntries& GetFontAtlasEntries();

}  // namespace tsuzuri
