// The shared glyph canvas: one 256 x 256 32-bit picture with a font (face,
// size in points at 96 dpi, bold), a font colour and a brush, into which the
// engine draws plain text and reads the pixels back. The debug font, the
// font atlas and the gallery's counter render their glyphs here. Also the
// installed-font queries the font choices need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/font_rasterizer.h"

namespace kit {

inline constexpr int kGlyphCanvasSize = 256;

// Face by family name (Shift-JIS). A family that is not installed falls back
// to the Japanese face of its kind. 0 when a face is open, -1 when none.
int SetGlyphCanvasFace(std::string_view sjisFamily);
// Size in points at 96 dpi; the face stays. -1 without a face.
int SetGlyphCanvasPointSize(int points);
int SetGlyphCanvasBold(int bold);
// Colours are 0xAARRGGBB.
void SetGlyphCanvasColors(std::uint32_t fontColour, std::uint32_t brushColour);
// Fills (x1, y1) to (x2, y2), exclusive, with the brush; clipped.
void FillGlyphCanvasRect(int x1, int y1, int x2, int y2);
// Draws a Shift-JIS text with its line top at y, in the font colour blended
// by coverage over what the canvas holds; clipped to the canvas. Returns the
// advance in pixels (0 without a face).
int DrawGlyphCanvasText(int x, int y, std::string_view sjisText);
int GetGlyphCanvasAscent();
// Row-major, kGlyphCanvasSize pixels per row.
const std::uint32_t* GetGlyphCanvasPixels();
// The canvas's rasteriser, for callers that need a glyph's own bitmap.
FontRasterizer& GlyphCanvasRasterizer();

// A family name as fontconfig gives it, in the Shift-JIS the engine keeps:
// kana composed with their sound marks first, so that the name reads as the
// font names itself. False when Shift-JIS cannot hold it.
bool FontFamilyToSjis(std::string_view utf8Family, std::string& sjis);
// The installed families that cover Japanese, under their Japanese names
// (Shift-JIS; families whose names Shift-JIS cannot hold are left out).
std::vector<std::string> ListInstalledJapaneseFonts();
// True when a face of exactly this family (Shift-JIS) is installed.
bool IsFontFamilyInstalled(std::string_view sjisFamily);

}  // namespace kit
