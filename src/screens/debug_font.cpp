#include "screens/debug_font.h"

#include <algorithm>
#include <string>

#include "data/configuration.h"
#include "kit/default_font.h"
#include "kit/font_rasterizer.h"
#include "kit/glyph_canvas.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"

namespace tsuzuri {

namespace {

constexpr int kDebugFontPoints = 12;
constexpr int kSingleByteCells = 192;
constexpr int kTrailCount = 189;  // 0x40 to 0xFC
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// The display's font scaling belongs to the screen modes above; the driver
// hands it in when it builds the font.
DebugFontDpiScaler g_scaleForDpi = nullptr;

int ScaledPoints(int points) { return g_scaleForDpi != nullptr ? g_scaleForDpi(points) : points; }

std::string CodeText(int code) {
    std::string text;
    if (code > 0xFF) text += static_cast<char>((code >> 8) & 0xFF);
    text += static_cast<char>(code & 0xFF);
    return text;
}

// Walks a Shift-JIS text as the debug drawers do: a lead byte takes the next
// byte with it; a lead byte with nothing after it ends the walk. limit: the
// last byte index a character may start at, plus one.
template <typename Visit>
void WalkCodes(std::string_view text, std::size_t limit, Visit visit) {
    std::size_t i = 0;
    int column = 0;
    while (i < limit && i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int code = lead;
        if (kit::IsSjisLeadByte(lead)) {
            if (i + 1 >= text.size()) break;
            code = lead * 256 + static_cast<unsigned char>(text[i + 1]);
            i += 2;
        } else {
            i += 1;
        }
        column += visit(code, column);
    }
}

// Writes (g x 0x01010101) AND colour wherever the grey level g is not 0,
// only inside the picture.
void MaskGreyInto(const kit::SoftImageView& view, int x, int y, int width, int height, std::uint32_t colour,
                  const std::uint8_t* grey, int greyPitch, int greyStride) {
    for (int r = 0; r < height; ++r) {
        int py = y + r;
        if (py < 0 || py >= view.height) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(view.bytes + static_cast<std::ptrdiff_t>(py) * view.pitch);
        for (int k = 0; k < width; ++k) {
            int px = x + k;
            if (px < 0 || px >= view.width) continue;
            std::uint32_t g = grey[static_cast<std::ptrdiff_t>(r) * greyPitch + static_cast<std::ptrdiff_t>(k) * greyStride];
            if (g != 0) row[px] = (g * 0x01010101u) & colour;
        }
    }
}

// The codes the font has pictures for; every other cell stays blank.
bool IsRenderedCode(int code) {
    if (code <= 0xFF) return (code >= 32 && code <= 126) || (code >= 161 && code <= 223);
    const int lead = (code >> 8) & 0xFF, trail = code & 0xFF;
    return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) && trail >= 0x40 && trail <= 0xFC &&
           trail != 0x7F;
}

// The debug font's own face, so that rendering a cell late leaves the shared
// canvas as the font set-ups left it.
kit::FontRasterizer& DebugFace() {
    static kit::FontRasterizer face;
    return face;
}

kit::SoftImageView ArgbView(int picture) {
    kit::SoftImageView view = kit::GetSoftImageView(picture);
    if (view.bytesPerPixel != 4) view.bytes = nullptr;
    return view;
}

}  // namespace

DebugFont& GetDebugFont() {
    static DebugFont font;
    return font;
}

int DebugFontCellIndex(int code) {
    if (code < 0x20) return -1;
    if (code <= 0xFF) return code <= 0xDF ? code - 0x20 : -1;
    int lead = (code >> 8) & 0xFF, trail = code & 0xFF;
    if (code > 0xFFFF || trail < 0x40 || trail > 0xFC) return -1;
    if (lead >= 0x81 && lead <= 0x9F) return kSingleByteCells + (lead - 0x81) * kTrailCount + (trail - 0x40);
    if (lead >= 0xE0 && lead <= 0xEF) return kSingleByteCells + (lead - 0xE0 + 31) * kTrailCount + (trail - 0x40);
    return -1;
}

void RenderDebugGlyph(int code) {
    int cell = DebugFontCellIndex(code);
    DebugFont& font = GetDebugFont();
    if (cell < 0 || font.cells.empty()) return;
    std::uint8_t* out = font.cells.data() + static_cast<std::ptrdiff_t>(cell) * kDebugFontCellBytes;
    std::fill_n(out, kDebugFontCellBytes, 0);
    if (!font.pending.empty()) font.pending[static_cast<std::size_t>(cell)] = false;
    kit::FontRasterizer& face = DebugFace();
    if (face.IsOpen() && face.PixelSize() != kit::FontRasterizer::PointsToPixels(font.renderedPoints)) face.SetPointSize(font.renderedPoints);
    if (!face.IsOpen()) {
        if (!face.OpenFamily(kit::Cp932ToUtf8Lossy(kit::Sj("ＭＳ ゴシック")))) return;
        face.SetPointSize(font.renderedPoints);
        face.SetBold(false);
    }
    // White text over a black brush, as on the glyph canvas: the grey level
    // is each glyph's coverage blended over what lies under it.
    const int baseline = face.Ascent();
    int pen = 0;
    kit::GlyphBitmap g;
    for (char32_t point : kit::SjisToCodePoints(CodeText(code))) {
        face.RenderGlyph(point, g);
        const int gx = pen + g.left, gy = baseline - g.top;
        const int x0 = std::max(0, -gx), y0 = std::max(0, -gy);
        const int x1 = std::min(g.width, kDebugFontCellSize - gx), y1 = std::min(g.height, kDebugFontCellSize - gy);
        for (int row = y0; row < y1; ++row) {
            std::uint8_t* dst = out + (gy + row) * kDebugFontCellSize + gx;
            const std::uint8_t* src = g.coverage.data() + static_cast<std::ptrdiff_t>(row) * g.pitch;
            for (int col = x0; col < x1; ++col) {
                const std::uint32_t a = src[col];
                if (a != 0) dst[col] = static_cast<std::uint8_t>((255 * a + dst[col] * (255 - a) + 127) / 255);
            }
        }
        pen += g.advance;
    }
}

void BuildDebugFont(DebugFontDpiScaler scaleForDpi) {
    g_scaleForDpi = scaleForDpi;
    DebugFont& font = GetDebugFont();
    const std::size_t cellBytes = static_cast<std::size_t>(kDebugFontCellCount) * kDebugFontCellBytes;
    bool blank = false;
    if (font.cells.empty()) {
        font.cells = DebugFontCells(cellBytes);
        blank = true;
    }
    const int points = ScaledPoints(kDebugFontPoints);
    kit::SetGlyphCanvasFace(kit::Sj("ＭＳ ゴシック"));
    kit::SetGlyphCanvasPointSize(points);
    kit::SetGlyphCanvasBold(0);
    kit::SetGlyphCanvasColors(kWhite, kBlack);
    if (font.renderedPoints == points) return;
    // Rendering all 9,000 cells would hold up the start; each is rendered
    // when first drawn instead, from the same face at the same size.
    // Fresh cells rather than a fill, which would touch every page.
    if (!blank) font.cells = DebugFontCells(cellBytes);
    font.pending.assign(static_cast<std::size_t>(kDebugFontCellCount), false);
    for (int code = 32; code <= 0xEFFC; ++code)
        if (IsRenderedCode(code)) font.pending[static_cast<std::size_t>(DebugFontCellIndex(code))] = true;
    font.renderedPoints = points;
}

void DrawDebugGlyph(int code, std::uint32_t colour, int x, int picture, int y) {
    int cell = DebugFontCellIndex(code);
    const DebugFont& font = GetDebugFont();
    if (cell < 0 || font.cells.empty()) return;
    if (!font.pending.empty() && font.pending[static_cast<std::size_t>(cell)]) RenderDebugGlyph(code);
    kit::SoftImageView view = ArgbView(picture);
    if (view.bytes == nullptr) return;
    MaskGreyInto(view, x, y, kDebugFontCellSize, kDebugFontCellSize, colour,
                 font.cells.data() + static_cast<std::ptrdiff_t>(cell) * kDebugFontCellBytes, kDebugFontCellSize, 1);
}

void DrawDebugText(std::string_view text, int x, int y, int picture, std::uint32_t colour, int width) {
    int limit = width / 8 - 2;
    if (static_cast<std::size_t>(std::max(limit, 0)) > text.size()) limit = static_cast<int>(text.size());
    if (limit <= 0) return;
    WalkCodes(text, static_cast<std::size_t>(limit), [&](int code, int column) {
        DrawDebugGlyph(code, colour, x + 8 * column, picture, y);
        return code > 0x813F ? 2 : 1;
    });
}

void DrawGlyphGdiToSoftImage(int code, std::uint32_t colour, int x, int size, int picture, int y) {
    if (code < 32) return;
    const int boxWidth = std::min(size + 12, kit::kGlyphCanvasSize);
    const int boxHeight = std::min(size + 20, kit::kGlyphCanvasSize);
    if (boxWidth <= 0 || boxHeight <= 0) return;
    // The size argument sets only the box and the advance; the glyph takes
    // the message font's size in the face the canvas has.
    kit::SetGlyphCanvasPointSize(ScaledPoints(GetConfigurationState().fontSettings.size));
    kit::SetGlyphCanvasColors(kWhite, kBlack);
    kit::FillGlyphCanvasRect(0, 0, boxWidth, boxHeight);
    kit::DrawGlyphCanvasText(0, 0, CodeText(code));
    kit::SoftImageView view = ArgbView(picture);
    if (view.bytes == nullptr) return;
    const auto* canvas = reinterpret_cast<const std::uint8_t*>(kit::GetGlyphCanvasPixels());
    MaskGreyInto(view, x, y, boxWidth, boxHeight, colour, canvas, kit::kGlyphCanvasSize * 4, 4);
}

void DrawTextGdiToSoftImage(std::string_view text, int x, int y, int size, int picture, std::uint32_t colour) {
    WalkCodes(text, text.size(), [&](int code, int column) {
        int at = static_cast<int>(x + static_cast<double>(size) * column * 2 / 3);
        DrawGlyphGdiToSoftImage(code, colour, at, size, picture, y);
        return code >= 0x8140 ? 2 : 1;
    });
}

}  // namespace tsuzuri
