/*
 * Turns a Shift-JIS message into UTF-8 lines, draws them as a grey panel of centred white text
 * over a cleared back buffer, shows that frame and blocks until a key, a click or the window's
 * close. ShowMessageBox runs the steps in order: MessageBoxLines, then DrawMessageBox, then
 * PresentBackBuffer, then WaitForAnyKey. The text always goes to standard error first, so it is
 * seen even when the kit is not running. DrawMessageBox shares the default font with the game, so
 * it shrinks that font only for the box and restores the game's size afterwards.
 */
#include "kit/message_box.h"

#include <algorithm>
#include <cstdio>

#include "kit/back_buffer.h"
#include "kit/default_font.h"
#include "kit/draw.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/window.h"

namespace kit {

namespace {

constexpr int kMaxLines = 5;
constexpr int kLargestSize = 24;
constexpr int kSmallestSize = 10;
constexpr int kSideMargin = 50;  // on each side of the widest line
constexpr std::uint32_t kPanelColour = 0x808080;
constexpr std::uint32_t kTextColour = 0xFFFFFF;

int WidestLine(CachedFont& font, const std::vector<std::u32string>& lines) {
    int widest = 0;
    for (const std::u32string& line : lines) widest = std::max(widest, MeasureCodePoints(font, line));
    return widest;
}

}  // namespace

std::vector<std::string> MessageBoxLines(std::string_view sjisText, std::string_view englishLine) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (!sjisText.empty()) {
        // Splitting stops once four lines exist, so the fifth line keeps the rest. For example,
        // "a\nb\nc\nd\ne\nf" yields a, b, c, d and "e\nf".
        const std::size_t end = lines.size() + 1 < kMaxLines ? FindSjisChar(sjisText, '\n', start) : std::string::npos;
        // When no newline is found, npos makes substr take the remainder.
        lines.push_back(Cp932ToUtf8Lossy(sjisText.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!englishLine.empty()) lines.emplace_back(englishLine);
    return lines;
}

void DrawMessageBox(const std::vector<std::string>& utf8Lines) {
    std::vector<std::u32string> lines;
    for (const std::string& line : utf8Lines) lines.push_back(DecodeUtf8(line));
    FlushDrawList();
    ClearDrawTarget();
    const BackBufferView bb = GetBackBuffer();
    CachedFont& font = DefaultFontFace();
    const int keptSize = font.PixelSize();
    int size = kLargestSize;
    font.SetPixelSize(size);
    while (size > kSmallestSize && WidestLine(font, lines) + 2 * kSideMargin > bb.width) font.SetPixelSize(--size);
    // The line pitch is 1.25 times the size; for example, 24 gives 30.
    const int step = size + size / 4;
    const int count = static_cast<int>(lines.size());
    const int width = WidestLine(font, lines) + 2 * kSideMargin;
    // The block is centred vertically. For example, height 480 with 3 lines at step 30 gives top
    // 240-45 = 195.
    const int top = bb.height / 2 - step * count / 2;
    // Whatever the game left set, the box is drawn plain.
    SetBlendModeAndLevel(BlendModeNone, 255);
    SetDrawBrightness(255, 255, 255);
    // The panel reaches one step above the first line and one below the last: 165 to 315 in the
    // example above.
    DrawRectBox((bb.width - width) / 2, top - step, (bb.width + width) / 2, top + step * (count + 1), kPanelColour, 1);
    for (int i = 0; i < count; ++i) {
        const int x = (bb.width - MeasureCodePoints(font, lines[static_cast<std::size_t>(i)])) / 2;
        DrawCodePoints(font, {bb.pixels, bb.width, bb.height, bb.pitch}, x, top + step * i,
                       lines[static_cast<std::size_t>(i)], kTextColour);
    }
    NoteBackBufferChanged();
    // The game's own font size is put back.
    font.SetPixelSize(keptSize);
}

int ShowMessageBox(std::string_view sjisTitle, std::string_view sjisText, std::string_view englishLine) {
    const std::vector<std::string> lines = MessageBoxLines(sjisText, englishLine);
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " / ") + line;
    std::fprintf(stderr, "[%s] %s\n", Cp932ToUtf8Lossy(sjisTitle).c_str(), joined.c_str());
    // Without a running kit, only the standard-error line is produced.
    if (!IsKitInitialized()) return 0;
    DrawMessageBox(lines);
    PresentBackBuffer();
    // The result is not used; the box returns 0 whether a key ended it or the window closed.
    WaitForAnyKey();
    return 0;
}

}  // namespace kit
