// Arbitrary bytes as a tagged choice text and a plain string drawn from the
// font atlas into small pictures (tags and double-byte characters must stay
// inside the text), and as the header of a font cache file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kit/soft_image.h"
#include "presentation/font_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        tsuzuri::FontAtlas& atlas = tsuzuri::GetFontAtlas();
        atlas.cellWidth = 10;
        atlas.cellHeight = 12;
        atlas.bytesPerGlyph = 2 * 10 * 12;
        atlas.cells.assign(static_cast<std::size_t>(tsuzuri::kFontAtlasCellCount) * atlas.bytesPerGlyph, 0x80);
        return true;
    }();
    (void)ready;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const int length = tsuzuri::MeasureVisibleTextLength(text);
    if (length < 0 || static_cast<std::size_t>(length) > size) __builtin_trap();
    static const int picture = kit::CreateArgbSoftImage(60, 16);
    const int pitch = static_cast<int>(size % 13);
    tsuzuri::DrawCenteredTaggedText(text, static_cast<int>(size % 7) - 3, pitch, picture, 0x00FFFFFF);
    tsuzuri::DrawTextToSoftImageColored(text, static_cast<int>(size % 11) - 5, 2, 0xFFFFFFFF, picture, pitch);
    tsuzuri::FontSetHeader header;
    if (tsuzuri::ParseFontSetHeader(std::span<const std::uint8_t>(data, size), header) != (size >= 128))
        __builtin_trap();
    return 0;
}
