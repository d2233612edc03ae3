// The headless kit at a given display size, shut down at exit, and a font
// atlas filled with a glyph-like pattern (the drawing copies cells; what
// they hold does not change the cost), shared by the benchmarks that lay
// out or draw text.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/script_message.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"

// Headless whatever the environment says (with a display the kit would
// open a real window and start its sound threads), and shut down when the
// program ends: a sound thread still running at exit ends the program with
// std::terminate.
inline void StartHeadlessBench(int width, int height) {
    ::setenv("TSUZURI_HEADLESS", "1", 1);
    kit::HeadlessReset();
    kit::SetDisplayResolution(width, height, 32, 60);
    kit::InitializeKit();
    tsuzuri::SetScriptMessagesQuiet(true);
    // Registered after the kit's own statics are made, so it runs before
    // they go.
    static const bool registered = [] { return std::atexit([] { kit::ShutDownKit(); }) == 0; }();
    (void)registered;
}

inline void UseStandInFontAtlas(int cellWidth, int cellHeight) {
    tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
    font.faceName = "IPAGothic";
    tsuzuri::SetFontSize(font, 24);
    tsuzuri::FontAtlas& atlas = tsuzuri::GetFontAtlas();
    atlas.cellWidth = cellWidth;
    atlas.cellHeight = cellHeight;
    atlas.bytesPerGlyph = 2 * cellWidth * cellHeight;
    atlas.cells.resize(static_cast<std::size_t>(tsuzuri::kFontAtlasCellCount) * atlas.bytesPerGlyph);
    for (std::size_t i = 0; i < atlas.cells.size(); ++i) atlas.cells[i] = static_cast<std::uint8_t>((i * 37) >> 3);
    tsuzuri::PrepareGlyphRendering();
    tsuzuri::BuildHiraganaGlyphs(0);
}
