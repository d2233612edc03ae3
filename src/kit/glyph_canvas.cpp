/*
 * Keeps one process-wide GlyphCanvas: a rasterizer, a 256 × 256 pixel array, a font colour, a
 * brush and a remembered point size. Every function here acts on that single instance. Text
 * arrives as Shift-JIS, is decoded to code points, and each glyph's coverage blends the font
 * colour over the pixels. The family-name helpers convert between the engine's Shift-JIS and the
 * UTF-8 that FontRasterizer uses.
 */
#include "kit/glyph_canvas.h"

#include <algorithm>
#include <array>

#include "kit/default_font.h"
#include "kit/sjis.h"

namespace kit {

namespace {

struct GlyphCanvas {
    FontRasterizer raster;
    std::array<std::uint32_t, kGlyphCanvasSize * kGlyphCanvasSize> pixels{};
    // Defaults: opaque white text, opaque black brush, 12 points (16 px).
    std::uint32_t font = 0xFFFFFFFF;
    std::uint32_t brush = 0xFF000000;
    int points = 12;
};

GlyphCanvas& Canvas() {
    static GlyphCanvas canvas;
    return canvas;
}

std::uint32_t BlendChannel(std::uint32_t fg, std::uint32_t bg, std::uint32_t a, int shift) {
    std::uint32_t f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    // Mixes one 8-bit channel by a/255, rounding with +127. For f=255, b=0, a=128: (32640 + 127) /
    // 255 = 128. The alpha byte is blended the same way.
    return ((f * a + b * (255 - a) + 127) / 255) << shift;
}

}  // namespace

int SetGlyphCanvasFace(std::string_view sjisFamily) {
    GlyphCanvas& c = Canvas();
    if (!c.raster.OpenFamily(Cp932ToUtf8Lossy(sjisFamily))) return -1;
    // The remembered point size is applied to the newly opened face.
    c.raster.SetPointSize(c.points);
    return 0;
}

int SetGlyphCanvasPointSize(int points) {
    GlyphCanvas& c = Canvas();
    // The size is stored even without a face, so SetGlyphCanvasFace applies it later.
    c.points = points;
    return c.raster.SetPointSize(points) ? 0 : -1;
}

int SetGlyphCanvasBold(int bold) {
    Canvas().raster.SetBold(bold != 0);
    return 0;
}

void SetGlyphCanvasColors(std::uint32_t fontColour, std::uint32_t brushColour) {
    Canvas().font = fontColour;
    Canvas().brush = brushColour;
}

void FillGlyphCanvasRect(int x1, int y1, int x2, int y2) {
    GlyphCanvas& c = Canvas();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kGlyphCanvasSize);
    y2 = std::min(y2, kGlyphCanvasSize);
    for (int y = y1; y < y2; ++y)
        std::fill(c.pixels.begin() + y * kGlyphCanvasSize + x1, c.pixels.begin() + y * kGlyphCanvasSize + x2, c.brush);
}

int DrawGlyphCanvasText(int x, int y, std::string_view sjisText) {
    GlyphCanvas& c = Canvas();
    if (!c.raster.IsOpen()) return 0;
    // y is the line top, so the baseline lies one ascent below it.
    const int baseline = y + c.raster.Ascent();
    int pen = x;
    GlyphBitmap g;
    for (char32_t code : SjisToCodePoints(sjisText)) {
        // The result is ignored: a failed glyph leaves an empty bitmap with zero advance.
        c.raster.RenderGlyph(code, g);
        const int gx = pen + g.left, gy = baseline - g.top;
        // Per-glyph clipping to the canvas. A glyph at gx = -3 starts at column 3; one reaching
        // past 256 stops at the edge.
        const int x0 = std::max(0, -gx), y0 = std::max(0, -gy);
        const int x1 = std::min(g.width, kGlyphCanvasSize - gx), y1 = std::min(g.height, kGlyphCanvasSize - gy);
        for (int row = y0; row < y1; ++row) {
            std::uint32_t* dst = c.pixels.data() + (gy + row) * kGlyphCanvasSize + gx;
            const std::uint8_t* src = g.coverage.data() + static_cast<std::ptrdiff_t>(row) * g.pitch;
            for (int col = x0; col < x1; ++col) {
                std::uint32_t a = src[col];
                // Zero coverage leaves the pixel as it was.
                if (a == 0) continue;
                std::uint32_t bg = dst[col];
                dst[col] = BlendChannel(c.font, bg, a, 0) | BlendChannel(c.font, bg, a, 8) |
                           BlendChannel(c.font, bg, a, 16) | BlendChannel(c.font, bg, a, 24);
            }
        }
        pen += g.advance;
    }
    // The full advance, including any part drawn off the canvas.
    return pen - x;
}

int GetGlyphCanvasAscent() { return Canvas().raster.IsOpen() ? Canvas().raster.Ascent() : 0; }

const std::uint32_t* GetGlyphCanvasPixels() { return Canvas().pixels.data(); }

FontRasterizer& GlyphCanvasRasterizer() { return Canvas().raster; }

bool FontFamilyToSjis(std::string_view utf8Family, std::string& sjis) {
    // Kana are composed with their sound marks before conversion.
    return Utf8ToCp932(ComposeKanaMarks(utf8Family), sjis);
}

std::vector<std::string> ListInstalledJapaneseFonts() {
    std::vector<std::string> out;
    for (const std::string& utf8 : FontRasterizer::ListJapaneseFamilies()) {
        std::string sjis;
        if (FontFamilyToSjis(utf8, sjis)) out.push_back(std::move(sjis));
    }
    return out;
}

bool IsFontFamilyInstalled(std::string_view sjisFamily) {
    return FontRasterizer::IsFamilyInstalled(Cp932ToUtf8Lossy(sjisFamily));
}

}  // namespace kit
