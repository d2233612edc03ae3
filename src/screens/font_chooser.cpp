/*
 * Runs the font chooser, a modal page over the game area that lists the engine's font names, a
 * bold switch, an apply button and page arrows when the list needs more than one page.
 * OpenFontChooser backs up the font settings, lays out the page and renders it into a soft image.
 * RenderFontChooser redraws that image and remakes its graph whenever the hover, the selection,
 * the page or the bold flag changes, and DrawFontChooser shows the graph each frame. Clicks act on
 * the id that UpdateFontChooserHover last set. CloseFontChooser frees both handles and, on a
 * cancel, puts the backed-up settings back.
 */
#include "screens/font_chooser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "data/configuration.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"
#include "presentation/soft_image_helpers.h"
#include "screens/debug_font.h"

namespace tsuzuri {

namespace {

// Bits of the click flags handed to HandleFontChooserClick.
constexpr int kLeft = 1;
constexpr int kRight = 2;

// An opaque panel: the settings' labels under a see-through page made its
// names and buttons unreadable.
constexpr std::uint32_t kPageColour = 0xFF404040;
constexpr std::uint32_t kFrameColour = 0xFFFFFFFF;
constexpr std::uint32_t kHoveredColour = 0xFFFFFF00;
constexpr std::uint32_t kSelectedColour = 0xFF00FF00;
constexpr std::uint32_t kPlainColour = 0xFFD0D0D0;

constexpr int kColumnsMax = 3;
// As the width given to DrawDebugText, this allows 180 / 8 - 2 = 20 bytes of each font name.
constexpr int kNameWidth = 180;
constexpr int kNameX = 8;

// The buttons along the top: left edge, width drawn, and the x where the
// next one's hit area starts.
constexpr int kBoldX = 250;
constexpr int kApplyX = 290;
constexpr int kPreviousX = 356;
constexpr int kNextX = 374;
constexpr int kButtonsEnd = 400;
constexpr int kButtonY = 4;

// Its image and graph are -1 whenever no page is built.
FontChooser g_chooser;
// While the chosen font is applied: "適用終了" is drawn as a switch that is on.
bool g_applying = false;

const std::vector<std::string>& Fonts() { return GetEngineRuntime().fontNames; }
int FontCount() { return static_cast<int>(Fonts().size()); }
FontSettings& Font() { return GetConfigurationState().fontSettings; }

// Both sizes follow the columns and rows that OpenFontChooser picks, so they are only meaningful
// after it has run.
int PageWidth() { return g_chooser.columns * kFontChooserColumnWidth; }
int PageHeight() { return g_chooser.rows * kFontChooserRowHeight + kFontChooserTop; }

// The list position (0-based) of the font at hover id on the shown page,
// -1 when the list has none there.
int FontAt(int id) {
    // Hover ids for names are 1-based within the page. For example, id 3 on page 1 is list
    // position kFontChooserPerPage + 2.
    const long long index = static_cast<long long>(g_chooser.page) * kFontChooserPerPage + id - 1;
    return id >= 1 && id <= kFontChooserPerPage && index < FontCount() ? static_cast<int>(index) : -1;
}

// Hover outranks the on state, so a switch that is on shows yellow, not green, while the mouse is
// over it.
std::uint32_t ButtonColour(int id, bool on) {
    if (g_chooser.hover == id) return kHoveredColour;
    return on ? kSelectedColour : kPlainColour;
}

void ApplyChosenFont() {
    FontSettings& font = Font();
    const int chosen = g_chooser.selected;
    // selected is 1-based, and 0 means no name is picked.
    const bool named = chosen >= 1 && chosen <= FontCount();
    // With nothing selected the face stays; only a changed bold flag needs
    // the atlas built again.
    if (!named && font.bold == g_chooser.backupBold) return;
    if (named) font.faceName = Fonts()[static_cast<std::size_t>(chosen - 1)];
    // Building the atlas takes a second or two on a busy machine: the button
    // turns green at once, over the frame already shown, so the player sees
    // that the click was taken while the panel waits.
    g_applying = true;
    // Render, draw and present run with g_applying set, so this one frame shows the apply button
    // green before the slow atlas build begins.
    RenderFontChooser();
    DrawFontChooser();
    kit::PresentBackBuffer();
    g_applying = false;
    BuildFontAtlas();
    BuildHiraganaGlyphs(2);
    // The page in the colour its text began in (read or unread); its colour
    // tags colour their words again.
    LayoutStoredText(GetMessageState().lineColour, GetMessageLines());
}

}  // namespace

FontChooser& GetFontChooser() { return g_chooser; }

void OpenFontChooser() {
    // Frees any page left from an earlier opening without restoring settings.
    CloseFontChooser(0);
    const FontSettings& font = Font();
    // The bold toggle edits the live settings at once, so these copies are what a cancel goes back
    // to.
    g_chooser.backupBold = font.bold;
    g_chooser.backupAdjust = font.adjust;
    g_chooser.backupYAdjust = font.yAdjust;
    const int count = FontCount();
    // Up to 16 fonts fit in a single column's rows. Beyond that the columns grow with the count,
    // to at most three.
    if (count < 17) {
        g_chooser.columns = 2;
        g_chooser.rows = count;
    } else {
        g_chooser.rows = kFontChooserRowsMax;
        g_chooser.columns = std::min(count / kFontChooserRowsMax + 1, kColumnsMax);
    }
    // Page count by integer division, plus one; the arrows appear only when this exceeds one.
    g_chooser.pageCount = count / kFontChooserPerPage + 1;
    g_chooser.page = 0;
    g_chooser.image = kit::CreateArgbSoftImage(PageWidth(), PageHeight());
    const EngineRuntime& rt = GetEngineRuntime();
    // The page is centred in game coordinates, with 16 more pixels taken from the width.
    g_chooser.x = (rt.gameWidth - PageWidth() - 16) / 2;
    g_chooser.y = (rt.gameHeight - g_chooser.rows * kFontChooserRowHeight - kFontChooserTop) / 2;
    g_chooser.selected = 0;
    const auto current = std::find(Fonts().begin(), Fonts().end(), font.faceName);
    // The current face, if it is in the list, starts out selected, with its 1-based position.
    if (current != Fonts().end()) g_chooser.selected = static_cast<int>(current - Fonts().begin()) + 1;
    g_chooser.hover = 0;
    RenderFontChooser();
    g_chooser.open = true;
}

void RenderFontChooser() {
    const int image = g_chooser.image;
    if (image == -1) return;
    kit::FillSoftImageColor(image, kPageColour);
    DrawFrameSoftImage(image, 0, 0, PageWidth(), PageHeight(), kFrameColour);
    for (int k = 0; k < kFontChooserPerPage; ++k) {
        const int index = FontAt(k + 1);
        // Positions run in list order, so the first one past the list's end means no later slot
        // has a font either.
        if (index < 0) break;
        const int column = k / kFontChooserRowsMax;
        const int row = k % kFontChooserRowsMax;
        std::uint32_t colour = kPlainColour;
        if (g_chooser.hover == k + 1) colour = kHoveredColour;
        else if (g_chooser.selected == index + 1) colour = kSelectedColour;
        DrawDebugText(Fonts()[static_cast<std::size_t>(index)], column * kFontChooserColumnWidth + kNameX,
                      row * kFontChooserRowHeight + kFontChooserTop, image, colour, kNameWidth);
    }
    // Width 50 allows 4 bytes, just the two double-byte characters of the label.
    DrawDebugText(kit::Sj("太字"), kBoldX, kButtonY, image, ButtonColour(kFontChooserHoverBold, Font().bold != 0), 50);
    DrawDebugText(kit::Sj("適用終了"), kApplyX, kButtonY, image,
                  g_applying ? kSelectedColour : ButtonColour(kFontChooserHoverApply, false), 100);
    if (g_chooser.pageCount > 1) {
        DrawDebugText(kit::Sj("←"), kPreviousX, kButtonY, image, ButtonColour(kFontChooserHoverPrevious, false), 50);
        DrawDebugText(kit::Sj("→"), kNextX, kButtonY, image, ButtonColour(kFontChooserHoverNext, false), 50);
    }
    // The graph is rebuilt from the image on every render, so any change shows on the next draw.
    RemakeGraph(image, g_chooser.graph);
}

void UpdateFontChooserHover() {
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.mouseX - g_chooser.x;
    const int y = rt.mouseY - g_chooser.y;
    int id = 0;
    // Outside the page, the hover id becomes 0.
    if (x >= 0 && x < PageWidth() && y >= 0 && y < PageHeight()) {
        if (y < kFontChooserTop) {
            const bool pages = g_chooser.pageCount > 1;
            // Each button's hit area runs to the next one's left edge. The arrows have none on a
            // single page.
            if (x >= kBoldX && x < kApplyX) id = kFontChooserHoverBold;
            else if (x >= kApplyX && x < kPreviousX) id = kFontChooserHoverApply;
            else if (pages && x >= kPreviousX && x < kNextX) id = kFontChooserHoverPrevious;
            else if (pages && x >= kNextX && x < kButtonsEnd) id = kFontChooserHoverNext;
        } else {
            // Slot number = row + column x kFontChooserRowsMax + 1, matching the column-major
            // order of RenderFontChooser. Empty slots give 0.
            id = (y - kFontChooserTop) / kFontChooserRowHeight + x / kFontChooserColumnWidth * kFontChooserRowsMax + 1;
            if (FontAt(id) < 0) id = 0;
        }
    }
    // Re-rendering only on a change keeps plain mouse moves from rebuilding the graph.
    if (id == g_chooser.hover) return;
    g_chooser.hover = id;
    RenderFontChooser();
}

void HandleFontChooserClick(int flags) {
    const int id = g_chooser.hover;
    // A right click, or a left click on no hover id, cancels and restores the backed-up settings.
    if ((flags & kRight) != 0 || ((flags & kLeft) != 0 && id == 0)) {
        CloseFontChooser(1);
        return;
    }
    if ((flags & kLeft) == 0) return;
    if (FontAt(id) >= 0) {
        g_chooser.selected = FontAt(id) + 1;
        RenderFontChooser();
        return;
    }
    switch (id) {
        case kFontChooserHoverBold:
            // Toggles the live setting, which a later cancel undoes from the backup.
            Font().bold = Font().bold != 0 ? 0 : 1;
            RenderFontChooser();
            return;
        case kFontChooserHoverPrevious:
            // Both arrows wrap around, from the first page to the last and back.
            g_chooser.page = g_chooser.page == 0 ? g_chooser.pageCount - 1 : g_chooser.page - 1;
            RenderFontChooser();
            return;
        case kFontChooserHoverNext:
            g_chooser.page = g_chooser.page + 1 >= g_chooser.pageCount ? 0 : g_chooser.page + 1;
            RenderFontChooser();
            return;
        case kFontChooserHoverApply:
            // The chooser closes without a restore, so the applied settings stay.
            ApplyChosenFont();
            CloseFontChooser(0);
            return;
        default:
            return;
    }
}

void CloseFontChooser(int restore) {
    // Restoring happens only when a page was open, so closing twice does not overwrite the
    // settings.
    if (restore != 0 && g_chooser.open) {
        FontSettings& font = Font();
        font.bold = g_chooser.backupBold;
        font.adjust = g_chooser.backupAdjust;
        font.yAdjust = g_chooser.backupYAdjust;
    }
    kit::DeleteGraphHandle(g_chooser.graph);
    kit::DeleteSoftImageHandle(g_chooser.image);
    g_chooser.graph = -1;
    g_chooser.image = -1;
    g_chooser.open = false;
    g_chooser.hover = 0;
}

void DrawFontChooser() {
    // Nothing is drawn until OpenFontChooser or CreateFontChooserGraph has made a graph.
    if (g_chooser.graph == -1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // Game coordinates are shifted by the letterbox offset to reach the back buffer.
    kit::DrawGraphAt(rt.letterboxX + g_chooser.x, rt.letterboxY + g_chooser.y, g_chooser.graph, 1);
}

void CreateFontChooserGraph() {
    // Remakes the graph from the kept soft image, if a page is open, after graphs are lost.
    if (g_chooser.image != -1) RemakeGraph(g_chooser.image, g_chooser.graph);
}

}  // namespace tsuzuri
