/*
 * Turns Shift-JIS text into code points and blends each glyph's coverage over a 32-bit pixel
 * target. A CachedFont opens its face on first use and renders each glyph once per pixel size,
 * keeping it in a map. The default face is a shared function-local static.
 */
#include "kit/default_font.h"

#include <algorithm>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/sjis.h"

namespace kit {

namespace {
// Once this many glyphs are kept, the whole cache is dropped rather than evicting single entries.
constexpr std::size_t kMaxCachedGlyphs = 4096;

// A rough split used only for fallback widths when no face opened.
bool IsFullWidth(char32_t c) { return c >= 0x1100; }
}  // namespace

void CachedFont::Open() {
    // Only the first call tries; after a failure the font stays unavailable and never retries.
    if (tried_) return;
    tried_ = true;
    // A missing Japanese face is reported by the rasteriser, once.
    if (!raster_.OpenFamily(family_) && !raster_.OpenFamily("")) return;
    raster_.SetPixelSize(size_);
}

void CachedFont::SetPixelSize(int pixels) {
    pixels = std::clamp(pixels, 1, 512);
    if (pixels == size_) return;
    size_ = pixels;
    if (raster_.IsOpen()) raster_.SetPixelSize(size_);
}

bool CachedFont::Available() {
    Open();
    return raster_.IsOpen();
}

bool CachedFont::HasGlyph(char32_t codePoint) {
    Open();
    return raster_.HasGlyph(codePoint);
}

int CachedFont::Ascent() {
    Open();
    return raster_.Ascent();
}

int CachedFont::LineHeight() {
    Open();
    return raster_.LineHeight();
}

const GlyphBitmap& CachedFont::Glyph(char32_t codePoint) {
    Open();
    // Size sits in the high 32 bits and the code point in the low, so each size has its own
    // entries; size 16 and 'A' give 0x0000001000000041.
    std::uint64_t key = (static_cast<std::uint64_t>(size_) << 32) | codePoint;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    if (cache_.size() >= kMaxCachedGlyphs) cache_.clear();
    GlyphBitmap g;
    raster_.RenderGlyph(codePoint, g);
    // The returned reference holds until a later call finds the cache full and clears it.
    return cache_.emplace(key, std::move(g)).first->second;
}

CachedFont& DefaultFontFace() {
    static CachedFont font("IPAGothic");
    return font;
}

std::u32string SjisToCodePoints(std::string_view sjis) { return DecodeUtf8(Cp932ToUtf8Lossy(sjis)); }

int MeasureCodePoints(CachedFont& font, std::u32string_view text) {
    int width = 0;
    bool face = font.Available();
    for (char32_t c : text) {
        if (face) width += font.Glyph(c).advance;
        else width += IsFullWidth(c) ? font.PixelSize() : font.PixelSize() / 2;
    }
    return width;
}

int DrawCodePoints(CachedFont& font, PixelTarget t, int x, int y, std::u32string_view text, std::uint32_t rgb) {
    // Coordinates this far off any screen draw nothing; checking here keeps
    // the pen arithmetic below from overflowing.
    if (!font.Available() || !t.pixels || !IsDrawableTextPosition(x, y)) return MeasureCodePoints(font, text);
    const std::uint32_t cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;
    const int baseline = y + font.Ascent();
    int pen = x;
    for (char32_t c : text) {
        const GlyphBitmap& g = font.Glyph(c);
        const int gx = pen + g.left, gy = baseline - g.top;
        // Clipping is done in glyph coordinates: x0 and y0 skip rows and columns left of or above
        // the target, x1 and y1 stop at its right and bottom edges.
        const int x0 = std::max(0, -gx), y0 = std::max(0, -gy);
        const int x1 = std::min(g.width, t.width - gx), y1 = std::min(g.height, t.height - gy);
        for (int row = y0; row < y1; ++row) {
            std::uint32_t* dst = t.pixels + static_cast<std::ptrdiff_t>(gy + row) * t.pitch + gx;
            const std::uint8_t* src = g.coverage.data() + static_cast<std::ptrdiff_t>(row) * g.pitch;
            for (int col = x0; col < x1; ++col) {
                const std::uint32_t a = src[col];
                if (a == 0) continue;
                const std::uint32_t d = dst[col];
                const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
                // Rounded blend; coverage 128 of 255 over 0 gives (32640+127)/255 = 128.
                const std::uint32_t r = (cr * a + dr * (255 - a) + 127) / 255;
                const std::uint32_t gg = (cg * a + dg * (255 - a) + 127) / 255;
                const std::uint32_t b = (cb * a + db * (255 - a) + 127) / 255;
                // The destination alpha byte is kept, and only colour is blended.
                dst[col] = (d & 0xFF000000u) | (r << 16) | (gg << 8) | b;
            }
        }
        pen += g.advance;
    }
    // The sum of advances, including glyphs clipped away.
    return pen - x;
}

int SetDefaultFontPixelSize(int pixels) {
    if (pixels <= 0) return -1;
    DefaultFontFace().SetPixelSize(pixels);
    return 0;
}

int GetDefaultFontPixelSize() { return DefaultFontFace().PixelSize(); }

int MeasureDefaultFontString(std::string_view sjisText) {
    return MeasureCodePoints(DefaultFontFace(), SjisToCodePoints(sjisText));
}

int DrawDefaultFontString(int x, int y, std::string_view sjisText, std::uint32_t rgb) {
    // Flushed first so the text is blended after draws already queued.
    FlushDrawList();
    BackBufferView bb = GetBackBuffer();
    DrawCodePoints(DefaultFontFace(), {bb.pixels, bb.width, bb.height, bb.pitch}, x, y, SjisToCodePoints(sjisText), rgb);
    // Marks the whole buffer changed, not just the text's area.
    NoteBackBufferChanged();
    return 0;
}

}  // namespace kit
