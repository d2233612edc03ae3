// The font chooser: a page inside the settings screen listing the installed
// Japanese fonts for the message text, with a bold switch. Applying rebuilds
// the glyph atlas with the chosen face; leaving any other way puts the bold
// flag and the font adjustments back.
#pragma once

namespace tsuzuri {

inline constexpr int kFontChooserPerPage = 48;
inline constexpr int kFontChooserRowsMax = 16;
inline constexpr int kFontChooserColumnWidth = 200;
inline constexpr int kFontChooserRowHeight = 20;
inline constexpr int kFontChooserTop = 32;
inline constexpr int kFontChooserHoverBold = 110;
inline constexpr int kFontChooserHoverApply = 111;
inline constexpr int kFontChooserHoverPrevious = 112;
inline constexpr int kFontChooserHoverNext = 113;

struct FontChooser {
    bool open = false;
    int columns = 0;
    int rows = 0;
    int pageCount = 1;
    int page = 0;
    int hover = 0;     // 1-48 a font of the page, or one of the buttons above
    int selected = 0;  // 1-based position in the font list, 0 none
    int backupBold = 0;
    int backupAdjust = 0;
    int backupYAdjust = 0;
    int image = -1;
    int graph = -1;
    int x = 0;  // where the page is shown
    int y = 0;
};

FontChooser& GetFontChooser();

void OpenFontChooser();
void RenderFontChooser();
void UpdateFontChooserHover();
// flags: bit 0 left, bit 1 right.
void HandleFontChooserClick(int flags);
// Leaves the chooser; restore 1 puts the bold flag and adjustments back.
void CloseFontChooser(int restore);
void DrawFontChooser();
void CreateFontChooserGraph();

}  // namespace tsuzuri
