// One FreeType face found through fontconfig, rendering grey glyph bitmaps.
// The kit's own texts (menu strip, default font, text input) use it; the
// message font, the debug font and the shared glyph canvas build on it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A grey (coverage 0..255) glyph: the box of its ink, placed relative to the
// pen position on the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int pitch = 0;     // bytes per row of coverage
    int left = 0;      // pen x to the box's left edge
    int top = 0;       // baseline to the box's top edge (up is positive)
    int advance = 0;   // pen movement in whole pixels
    std::vector<std::uint8_t> coverage;
};

class FontRasterizer {
public:
    FontRasterizer();
    ~FontRasterizer();
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // Opens the face that fontconfig matches for the family (UTF-8) with
    // language ja; an empty family asks for the default Japanese sans face.
    // When that face has no Japanese, the best face that has is taken; when
    // none has, the match stays open and the missing font is reported once
    // per run on standard error. False (and the face closed) when nothing
    // usable is found.
    bool OpenFamily(std::string_view utf8Family);
    bool OpenFile(const std::string& hostPath, int faceIndex = 0);
    // Exact family match: true only when fontconfig's best match for the
    // family carries that very family name.
    static bool IsFamilyInstalled(std::string_view utf8Family);
    // The families of the installed faces that cover Japanese, each under
    // its Japanese name where the face carries one (UTF-8), sorted, each
    // once.
    static std::vector<std::string> ListJapaneseFamilies();

    bool IsOpen() const;
    // True when the open face has Japanese characters (a kana and a kanji).
    bool CoversJapanese() const;
    // True when the open face has its own glyph for the character.
    bool HasGlyph(char32_t codePoint) const;
    const std::string& FilePath() const { return path_; }
    int FaceIndex() const { return faceIndex_; }

    // Pixel size of the em; clamped to 1..512. Returns false without a face.
    bool SetPixelSize(int pixels);
    int PixelSize() const { return pixelSize_; }
    // Size in points at 96 dpi (12 points are 16 pixels), as the engine's
    // font sizes are given.
    bool SetPointSize(int points);
    static int PointsToPixels(int points);
    // Synthetic bold: outlines are thickened by a 24th of the em.
    void SetBold(bool bold) { bold_ = bold; }
    bool Bold() const { return bold_; }

    // Line metrics of the current size, whole pixels.
    int Ascent() const;
    int Descent() const;  // positive, below the baseline
    int LineHeight() const;

    // Renders one character (Unicode code point). A character the face lacks
    // renders the face's missing-glyph box; false only without a face.
    bool RenderGlyph(char32_t codePoint, GlyphBitmap& out);

private:
    struct Face;
    Face* face_ = nullptr;
    std::string path_;
    int faceIndex_ = 0;
    int pixelSize_ = 16;
    bool bold_ = false;
};

// True once a face was asked for and no installed face has Japanese.
bool JapaneseFontMissing();

// Starts reading fontconfig's configuration and font list on a thread of its
// own (tens of milliseconds of file reading), so that the start goes on
// meanwhile; the first font lookup waits for it. Only the first call does
// anything; without it the first lookup reads the configuration itself.
void StartReadingFontConfiguration();

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace kit
