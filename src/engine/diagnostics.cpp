/*
 * Keeps five debug panes as line lists, plus the debugger's cursor and button pictures, in
 * file-level state that ResetDebugPanes clears. AppendDebugLog and LoadDebugSourcePane fill the
 * lines, and AppendDebugLog also mirrors pane 1 to the error log and pane 4 to the sequence log,
 * then redraws. RedrawDebugPane paints a pane's soft image with its tint, its text, the script
 * slot's current line and a scroll bar, building every shape from FillRect and DrawFrame.
 * CreateDebugPanes makes the pictures from each pane's width and height.
 */
#include "engine/diagnostics.h"

#include <algorithm>
#include <memory>

#include "screens/debug_font.h"
#include "engine/debug_logs.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "script/script_slot.h"

namespace tsuzuri {

namespace {

// A trimmed pane over this many lines drops its oldest kLinesTrimmed before the next append, so it
// holds at most 101 lines: at 101 it drops to 81 and the append makes 82.
constexpr int kLinesBeforeTrim = 100;
constexpr int kLinesTrimmed = 20;
constexpr int kLineHeight = 16;
constexpr std::uint32_t kPaneColours[kDebugPaneCount] = {0x000000, 0x800000, 0x006000, 0x008080, 0x606060};
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;

// The buttons' labels (1 to 16); the others carry none.
constexpr const char* kButtonLabels[kDebugButtonCount] = {
    nullptr,        "F1:SPR←→",  "F2:SPR↑↓",   "F3:波形SW",  "F4:編集SW",  "F5:リロード", "F6:5行戻る",
    "F7:ステップ",  "F8:編集保存", "F9:MODE",     "F10:",       "F11:",       "F12:",       "F1:行削除",
    "F2:SPR挿入",   "F3:BG挿入",   "F4:FACE挿入", nullptr,      nullptr,      nullptr,      nullptr,
    nullptr,        nullptr,       nullptr,       nullptr};

std::unique_ptr<std::array<DebugPane, kDebugPaneCount>> g_panes;
// Handle arrays start at -1 because FreePicture treats -1 as no picture; at their zero default,
// the first CreateDebugPanes would delete handle 0.
DebuggerPictures g_debugger = [] {
    DebuggerPictures p;
    p.buttonImages.fill(-1);
    p.buttonGraphs.fill(-1);
    return p;
}();

std::array<DebugPane, kDebugPaneCount>& Panes() {
    // Created lazily, so any GetDebugPane call brings all five panes into being and
    // DebugPanesExist turns true.
    if (!g_panes) g_panes = std::make_unique<std::array<DebugPane, kDebugPaneCount>>();
    return *g_panes;
}

// Fills (x1, y1) to (x2, y2), exclusive, clipped to the picture.
void FillRect(int picture, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    kit::SoftImageView view = kit::GetSoftImageView(picture);
    if (view.bytes == nullptr || view.bytesPerPixel != 4) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, view.width);
    y2 = std::min(y2, view.height);
    if (x1 >= x2) return;  // also keeps row + x1 inside the row
    for (int y = y1; y < y2; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(view.bytes + static_cast<std::ptrdiff_t>(y) * view.pitch);
        std::fill(row + x1, row + x2, colour);
    }
}

// A one-pixel frame just inside (x1, y1) to (x2, y2).
void DrawFrame(int picture, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    FillRect(picture, x1, y1, x2, y1 + 1, colour);
    FillRect(picture, x1, y2 - 1, x2, y2, colour);
    FillRect(picture, x1, y1, x1 + 1, y2, colour);
    FillRect(picture, x2 - 1, y1, x2, y2, colour);
}

void FreePicture(int& image, int& graph) {
    // The graph is deleted before its soft image, and both handles go back to -1, so a second call
    // does nothing.
    if (graph != -1) kit::DeleteGraphHandle(graph);
    if (image != -1) kit::DeleteSoftImageHandle(image);
    image = -1;
    graph = -1;
}

}  // namespace

bool DebugPanesExist() { return g_panes != nullptr; }

DebugPane& GetDebugPane(int pane) {
    return Panes()[static_cast<std::size_t>(pane >= 0 && pane < kDebugPaneCount ? pane : 0)];
}

void ResetDebugPanes() {
    if (g_panes) {
        for (DebugPane& p : *g_panes) FreePicture(p.softImage, p.graph);
    }
    g_panes.reset();
    FreePicture(g_debugger.cursorImage, g_debugger.cursorGraph);
    for (int i = 0; i < kDebugButtonCount; ++i)
        FreePicture(g_debugger.buttonImages[static_cast<std::size_t>(i)], g_debugger.buttonGraphs[static_cast<std::size_t>(i)]);
}


void AppendDebugLog(int pane, std::string_view text) {
    if (pane < 0 || pane >= kDebugPaneCount) return;
    DebugPane& p = GetDebugPane(pane);
    // Pane 1, the one mirrored to the error log, is never trimmed.
    if (pane != 1 && p.lines.size() > static_cast<std::size_t>(kLinesBeforeTrim)) {
        p.lines.erase(p.lines.begin(), p.lines.begin() + kLinesTrimmed);
    }
    const int count = static_cast<int>(p.lines.size());
    // Scrolls to the bottom using the count before the append: with 6 visible rows, topLine 0 and
    // 10 lines, topLine becomes 4, so the new 11th line sits one row below the view until the next
    // append.
    if (p.topLine + p.visibleLines < count) p.topLine = count - p.visibleLines;
    p.shownCount = count;
    p.lines.emplace_back(text);
    if (pane == 1 && GetErrorLog() != nullptr) GetErrorLog()->emplace_back(text);
    if (pane == 4 && GetSequenceLog() != nullptr) GetSequenceLog()->emplace_back(text);
    RedrawDebugPane(pane);
}

void LoadDebugSourcePane(const std::vector<std::string>& mainSlotSourceLines) {
    DebugPane& p = GetDebugPane(0);
    // Replaces the lines and scrolls to the top, without a redraw or a change to shownCount.
    p.lines = mainSlotSourceLines;
    p.topLine = 0;
}

int MapScriptLine(int line) { return line; }

void RedrawDebugPane(int pane) {
    if (pane < 0 || pane >= kDebugPaneCount) return;
    DebugPane& p = GetDebugPane(pane);
    const std::uint32_t tint = kPaneColours[pane];
    FillRect(p.softImage, 0, 0, p.width, p.height, 0x80000000u | tint);
    // Panes 0 to 3 read the script slot of the same number; its current line is drawn in yellow on
    // a filled bar. Pane 4 marks no line.
    const int marked = pane <= 3 ? static_cast<int>(GetScriptSlot(pane).currentLine) : -1;
    for (int r = 0; r < p.visibleLines && p.topLine + r < static_cast<int>(p.lines.size()); ++r) {
        int n = p.topLine + r;
        if (n < 0) continue;
        std::uint32_t colour = kWhite;
        if (n == marked) {
            FillRect(p.softImage, 2, kLineHeight * r, p.width - 24, kLineHeight * r + kLineHeight, 0xFF000000u | tint);
            colour = kYellow;
        }
        // Text starts 4 pixels in and is limited to width minus 28, keeping it clear of the
        // 16-pixel scroll bar at the right edge.
        DrawDebugText(p.lines[static_cast<std::size_t>(n)], 4, kLineHeight * r, p.softImage, colour, p.width - 28);
    }
    // Starts zeroed, so when DrawDebugScrollBar returns early the pane records no scroll bar and a
    // zero thumb.
    ScrollBarState bar;
    DrawDebugScrollBar(p.width - 16, 0, 16, p.softImage, 0, p.visibleLines, static_cast<int>(p.lines.size()),
                       p.topLine, p.height, bar);
    p.scrollBarShown = bar.shown;
    p.thumbPosition = bar.thumbPosition;
    p.thumbLength = bar.thumbLength;
    p.redrawn = 1;
}

void DrawDebugScrollBar(int x, int y, int w, int picture, int flag, int v, int c, int t, int h, ScrollBarState& state) {
    int width = 0, height = 0;
    // Draws nothing and leaves state untouched when the dimension query returns non-zero.
    if (kit::GetSoftImageDimensions(picture, &width, &height) != 0) return;
    FillRect(picture, x, y, x + w, y + h, 0xC0808080u);
    DrawFrame(picture, x, y, x + w, y + h, kWhite);
    DrawFrame(picture, x + 2, y + 2, x + w - 2, y + w - 2, kWhite);
    DrawFrame(picture, x + 2, y + h - w + 2, x + w - 2, y + h - 2, kWhite);
    // The two arrows, one row wider every second row.
    for (int i = 0; i <= w - 9; ++i) {
        // Rows come in pairs of equal width: for w 16, i runs 0 to 7, the widths are 2, 2, 4, 4,
        // 6, 6, 8, 8, and the start moves left by i/2.
        int run = (i & 0xFE) + 2;
        int from = x + w / 2 - i / 2 - 1;
        FillRect(picture, from, y + 4 + i, from + run, y + 5 + i, kWhite);
        FillRect(picture, from, y + h - i - 5, from + run, y + h - i - 4, kWhite);
    }
    state.shown = 0;
    // When every line fits, no thumb is drawn; this return also keeps c - v positive for the
    // division below.
    if (v >= c) return;
    state.shown = 1;
    const int track = h - 2 * w + 2;
    // With h 160 and w 16 the track is 130; 10 of 40 lines visible gives length 32, and top 15
    // gives position 98 * 15 / 30 + 15 = 64.
    state.thumbLength = std::max(track * v / c, 4);
    state.thumbPosition = (track - state.thumbLength) * t / (c - v) + 15;
    FillRect(picture, x + 2, y + state.thumbPosition, x + w - 2, y + state.thumbPosition + state.thumbLength, 0xFFC0C0C0u);
    DrawFrame(picture, x + 4, y + state.thumbPosition + 2, x + w - 4, y + state.thumbPosition + state.thumbLength - 2, kWhite);
}

void CreateDebugPanes() {
    for (int i = 0; i < kDebugPaneCount; ++i) {
        DebugPane& p = GetDebugPane(i);
        FreePicture(p.softImage, p.graph);
        // Zero-sized panes get no picture: nothing of them is drawn.
        if (p.width > 0 && p.height > 0) p.softImage = kit::CreateArgbSoftImage(p.width, p.height);
        p.visibleLines = p.height / kLineHeight;
    }
    FreePicture(g_debugger.cursorImage, g_debugger.cursorGraph);
    g_debugger.cursorImage = kit::CreateArgbSoftImage(16, 16);
    kit::FillSoftImageColor(g_debugger.cursorImage, kWhite);
    g_debugger.cursorGraph = kit::ConvertSoftImageToGraph(g_debugger.cursorImage);
    for (int i = 0; i < kDebugButtonCount; ++i) {
        int& image = g_debugger.buttonImages[static_cast<std::size_t>(i)];
        int& graph = g_debugger.buttonGraphs[static_cast<std::size_t>(i)];
        FreePicture(image, graph);
        image = kit::CreateArgbSoftImage(90, 20);
        kit::FillSoftImageColor(image, i == 8 ? 0xFFA0A000u : 0xFF808080u);
        // Labels go through kit::Sj before drawing; unlabelled buttons stay a plain fill.
        if (kButtonLabels[i] != nullptr) DrawDebugText(kit::Sj(kButtonLabels[i]), 2, 2, image, kWhite, 98);
        graph = kit::ConvertSoftImageToGraph(image);
    }
}

void ForgetDebugPaneGraphs() {
    if (!g_panes) return;
    // Graphs are only marked none, not deleted, so later FreePicture calls skip them; soft images
    // and debugger pictures are left as they are.
    for (DebugPane& p : *g_panes) p.graph = -1;
}

const DebuggerPictures& GetDebuggerPictures() { return g_debugger; }

}  // namespace tsuzuri
