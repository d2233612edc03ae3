// The kit's default font (IPA Gothic through fontconfig) and the small text
// drawer that the kit's own texts share: the start-up message box, the
// window menu strip and the text input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/font_rasterizer.h"

namespace kit {

// Default-font text on the back buffer. Sizes are pixels of the em; y is the
// top of the line. Colours are 0xRRGGBB (the alpha byte is ignored).
int SetDefaultFontPixelSize(int pixels);
int GetDefaultFontPixelSize();
// Width in pixels of a Shift-JIS text (one line).
int MeasureDefaultFontString(std::string_view sjisText);
int DrawDefaultFontString(int x, int y, std::string_view sjisText, std::uint32_t rgb);

// A 32-bit pixel area (B, G, R, A in memory) that text is blended into.
struct PixelTarget {
    std::uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in pixels
};

// A face with its rendered glyphs kept, so text drawn every frame costs no
// rasterising after the first time.
class CachedFont {
public:
    explicit CachedFont(std::string_view utf8Family) : family_(utf8Family) {}
    void SetPixelSize(int pixels);
    int PixelSize() const { return size_; }
    bool Available();  // false when no face could be opened
    bool HasGlyph(char32_t codePoint);  // the face's own glyph, no missing-glyph box
    int Ascent();
    int LineHeight();
    const GlyphBitmap& Glyph(char32_t codePoint);

private:
    void Open();
    std::string family_;
    bool tried_ = false;
    int size_ = 16;
    FontRasterizer raster_;
    std::unordered_map<std::uint64_t, GlyphBitmap> cache_;
};

// The default face, shared by the kit's texts.
CachedFont& DefaultFontFace();

// Width of a text in pixels; without a face every character counts half the
// size (a full-width one the whole size), so layouts still work.
int MeasureCodePoints(CachedFont& font, std::u32string_view text);
// Text positions farther than this from the origin draw nothing, so pen
// arithmetic never overflows.
inline bool IsDrawableTextPosition(int x, int y) {
    constexpr int kFar = 1 << 24;
    return x > -kFar && x < kFar && y > -kFar && y < kFar;
}
// Blends the text in colour rgb with its line top at y; clipped to the
// target. Returns the width drawn.
int DrawCodePoints(CachedFont& font, PixelTarget target, int x, int y, std::u32string_view text, std::uint32_t rgb);
std::u32string SjisToCodePoints(std::string_view sjis);

}  // namespace kit
