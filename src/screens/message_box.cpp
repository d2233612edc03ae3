/*
 * Lays out and shows the start-up message box. LayOutMessageBox splits the text at its breaks,
 * wraps each line to the game width less the side room, and tries font sizes from 24 down to 10
 * until the lines and the box's margins fit the game height; it then centres the box and each line
 * in the game area, shifted by the letterbox. It sets the default font size itself and leaves the
 * last size tried in force, so ShowBlockingMessageBox draws at the size the layout measured.
 */
#include "screens/message_box.h"

#include <algorithm>
#include <cstdint>

#include "core/engine_runtime.h"
#include "kit/default_font.h"
#include "kit/draw.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/system.h"

namespace tsuzuri {

namespace {

constexpr int kMessageBoxFontSize = 24;
constexpr int kMessageBoxSmallestFontSize = 10;
// Room beside the widest line, both sides together.
constexpr int kMessageBoxSideRoom = 100;
constexpr std::uint32_t kMessageBoxColour = 0xFF808080u;
constexpr std::uint32_t kMessageTextColour = 0xFFFFFFu;

// 30 pixels at the 24-pixel size; the box reaches one step above the first
// line and five thirds of one below the last.
int LineStep(int fontSize) { return fontSize * 5 / 4; }

}  // namespace

std::vector<std::string> SplitMessageLines(std::string_view text, int maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    // Stops taking breaks once maxLines - 1 lines are made; with maxLines 2, "a\nb\nc" gives "a"
    // and then "b\nc" whole.
    while (pos < text.size() && static_cast<int>(lines.size()) + 1 < maxLines) {
        std::size_t breakLength = 0;
        if (text[pos] == '\n')
            breakLength = 1;
        else if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == 'n')
            breakLength = 2;
        if (breakLength == 0) {
            // Steps over a whole character, so the trail byte of a double-byte character is never
            // read as a line feed or a backslash.
            pos = kit::NextSjisChar(text, pos);
            continue;
        }
        lines.emplace_back(text.substr(start, pos - start));
        pos += breakLength;
        start = pos;
    }
    // The rest after the last break: empty text gives one empty line, and text ending in a break
    // gives an empty last line.
    lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> WrapMessageLine(std::string_view line, int maxWidth,
                                         const std::function<int(std::string_view)>& measure) {
    // An empty line keeps its place.
    if (line.empty()) return {std::string()};
    std::vector<std::string> pieces;
    std::string_view rest = line;
    while (!rest.empty()) {
        if (measure(rest) <= maxWidth) {
            pieces.emplace_back(rest);
            break;
        }
        // The longest run of whole characters that fits, and the last blank
        // inside it.
        std::size_t fit = 0;
        std::size_t blank = std::string_view::npos;
        // Measures each longer prefix in turn and stops at the first character that overflows, so
        // fit always ends on a character boundary.
        for (std::size_t at = 0; at < rest.size();) {
            const std::size_t next = kit::NextSjisChar(rest, at);
            if (measure(rest.substr(0, next)) > maxWidth) break;
            if (rest[at] == ' ') blank = at;
            fit = next;
            at = next;
        }
        std::size_t cut = fit;
        std::size_t skip = 0;
        if (fit == 0) {
            cut = kit::NextSjisChar(rest, 0);  // a character wider than the box still goes somewhere
        } else if (fit < rest.size() && rest[fit] == ' ') {
            skip = 1;
        } else if (blank != std::string_view::npos && blank > 0) {
            cut = blank;
            skip = 1;
        }
        pieces.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut + skip);
    }
    return pieces;
}

MessageBoxLayout LayOutMessageBox(std::string_view text) {
    const EngineRuntime& rt = GetEngineRuntime();
    // Every break the text holds is kept: the box never cuts a line off.
    const std::vector<std::string> given = SplitMessageLines(text, static_cast<int>(text.size()) + 1);
    // At least 1, so a game narrower than the side room still gets a positive width.
    const int maxWidth = std::max(rt.gameWidth - kMessageBoxSideRoom, 1);
    MessageBoxLayout layout;
    for (int size = kMessageBoxFontSize; size >= kMessageBoxSmallestFontSize; --size) {
        kit::SetDefaultFontPixelSize(size);
        layout.fontSize = size;
        layout.lines.clear();
        for (const std::string& line : given)
            for (std::string& piece : WrapMessageLine(line, maxWidth, kit::MeasureDefaultFontString))
                layout.lines.push_back(std::move(piece));
        // The lines plus the box's one step above and five thirds below must fit: at 24 pixels the
        // step is 30, and 30 * n + 80 <= 480 allows 13 lines in a 480-pixel game. When no size
        // fits, the 10-pixel layout stays.
        if (LineStep(size) * static_cast<int>(layout.lines.size()) + LineStep(size) * 8 / 3 <= rt.gameHeight) break;
    }
    const int step = LineStep(layout.fontSize);
    const int count = static_cast<int>(layout.lines.size());
    int widest = 0;
    for (const std::string& line : layout.lines) widest = std::max(widest, kit::MeasureDefaultFontString(line));
    const int boxWidth = widest + kMessageBoxSideRoom;
    const int middle = rt.letterboxY + rt.gameHeight / 2;
    layout.left = rt.letterboxX + (rt.gameWidth - boxWidth) / 2;
    layout.right = rt.letterboxX + (rt.gameWidth + boxWidth) / 2;
    layout.top = middle - step * count / 2 - step;
    layout.bottom = middle + step * count / 2 + step * 5 / 3;
    for (int i = 0; i < count; ++i) {
        layout.lineX.push_back(rt.letterboxX +
                               (rt.gameWidth - kit::MeasureDefaultFontString(layout.lines[static_cast<std::size_t>(i)])) / 2);
        layout.lineY.push_back(middle - step * count / 2 + step * i);
    }
    return layout;
}

void ShowBlockingMessageBox(std::string_view text) {
    // A player without a window, or one who reads the terminal, hears it too.
    kit::LogToStderr(text);
    kit::ClearDrawTarget();
    const MessageBoxLayout layout = LayOutMessageBox(text);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::DrawRectBox(layout.left, layout.top, layout.right, layout.bottom, kMessageBoxColour, 1);
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
        kit::DrawDefaultFontString(layout.lineX[i], layout.lineY[i], layout.lines[i], kMessageTextColour);
    kit::PresentBackBuffer();
    kit::WaitForAnyKey();
}

}  // namespace tsuzuri
