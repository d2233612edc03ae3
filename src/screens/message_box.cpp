#include "screens/message_box.h"

#include <algorithm>
#include <cstdint>

#include "core/engine_runtime.h"
#include "kit/default_font.h"
#include "kit/draw.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/sjis.h"

namespace tsuzuri {

namespace {

constexpr int kMessageBoxLines = 5;
constexpr int kMessageBoxFontSize = 24;
constexpr std::uint32_t kMessageBoxColour = 0xFF808080u;
constexpr std::uint32_t kMessageTextColour = 0xFFFFFFu;

}  // namespace

std::vector<std::string> SplitMessageLines(std::string_view text, int maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<int>(lines.size()) + 1 < maxLines) {
        std::size_t breakLength = 0;
        if (text[pos] == '\n')
            breakLength = 1;
        else if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == 'n')
            breakLength = 2;
        if (breakLength == 0) {
            pos = kit::NextSjisChar(text, pos);
            continue;
        }
        lines.emplace_back(text.substr(start, pos - start));
        pos += breakLength;
        start = pos;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

void ShowBlockingMessageBox(std::string_view text) {
    const EngineRuntime& rt = GetEngineRuntime();
    kit::ClearDrawTarget();
    kit::SetDefaultFontPixelSize(kMessageBoxFontSize);
    const std::vector<std::string> lines = SplitMessageLines(text, kMessageBoxLines);
    const int count = static_cast<int>(lines.size());
    // As wide as the widest line, so no line runs out of the box.
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, kit::MeasureDefaultFontString(line));
    const int boxWidth = widest + 100;
    const int left = rt.letterboxX;
    const int top = rt.letterboxY;
    const int middle = top + rt.gameHeight / 2;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::DrawRectBox(left + (rt.gameWidth - boxWidth) / 2, middle - 15 * count - 30,
                     left + (rt.gameWidth + boxWidth) / 2, middle + 15 * count + 50, kMessageBoxColour, 1);
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        kit::DrawDefaultFontString(left + (rt.gameWidth - kit::MeasureDefaultFontString(line)) / 2,
                                   middle - 15 * count + 30 * i, line, kMessageTextColour);
    }
    kit::PresentBackBuffer();
    kit::WaitForAnyKey();
}

}  // namespace tsuzuri
