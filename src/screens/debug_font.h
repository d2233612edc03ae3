// The debug font: a 16 x 16 grey-level bitmap of every single-byte and
// Shift-JIS double-byte character, each rendered once, when first drawn,
// from the Gothic face, with which the system screens draw their small texts. Also the
// direct text drawer of the gallery's counter, which renders each character
// anew through the shared glyph canvas.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace tsuzuri {

inline constexpr int kDebugFontCellSize = 16;
inline constexpr int kDebugFontCellBytes = kDebugFontCellSize * kDebugFontCellSize;
// 192 single-byte cells and 9072 double-byte ones.
inline constexpr int kDebugFontCellCount = 9264;

// Zero-filled storage whose pages the system hands out zeroed when first
// touched: the debug font's 2.4 MB of cells cost nothing at start-up, and
// only the cells drawn take memory.
template <class T>
struct ZeroPageAllocator {
    using value_type = T;
    ZeroPageAllocator() = default;
    template <class U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    // Elements made without a value keep the zeroes calloc gave them.
    template <class U>
    void construct(U* p) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroPageAllocator&, const ZeroPageAllocator&) { return true; }
};
using DebugFontCells = std::vector<std::uint8_t, ZeroPageAllocator<std::uint8_t>>;

struct DebugFont {
    // kDebugFontCellCount cells of 16 rows of 16 grey levels; cells nobody
    // renders stay blank.
    DebugFontCells cells;
    // Per cell: still to be rendered when first drawn. Empty: none is.
    std::vector<bool> pending;
    int renderedPoints = 0;  // the size the cells are rendered at; 0 not set up yet
};

DebugFont& GetDebugFont();

// Cell of a character code (a byte, or lead x 256 + trail); -1 for codes the
// font has no cell for (below 0x20, 0xE0 to 0xFF single, lead bytes other
// than 0x81-0x9F and 0xE0-0xEF, trail bytes outside 0x40-0xFC).
int DebugFontCellIndex(int code);

// Sets the font up at 12 points of the Gothic face and the canvas with it;
// the cells are rendered one by one as they are first drawn and kept for the
// run (a second call with the same size renders nothing again, but sets the
// canvas up as the first did).
// scaleForDpi turns point sizes into the display's (none: unchanged).
using DebugFontDpiScaler = int (*)(int points);
void BuildDebugFont(DebugFontDpiScaler scaleForDpi = nullptr);
// Renders one cell now (white on black: the coverage, as the glyph canvas
// draws it).
void RenderDebugGlyph(int code);

// Draws at most width / 8 - 2 bytes of a Shift-JIS text (a double-byte
// character whose lead byte is the last allowed is drawn whole): half-width
// characters 8 pixels apart, full-width 16. Each grey level g not 0 makes
// the pixel (g x 0x01010101) AND colour. Clipped to the picture.
void DrawDebugText(std::string_view text, int x, int y, int picture, std::uint32_t colour, int width);
void DrawDebugGlyph(int code, std::uint32_t colour, int x, int picture, int y);

// Renders each character through the glyph canvas at the message font's
// size; character k of the columns is drawn at x + size x k x 2 / 3.
void DrawTextGdiToSoftImage(std::string_view text, int x, int y, int size, int picture, std::uint32_t colour);
void DrawGlyphGdiToSoftImage(int code, std::uint32_t colour, int x, int size, int picture, int y);

}  // namespace tsuzuri
