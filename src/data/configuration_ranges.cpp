#include "data/configuration_ranges.h"

#include <algorithm>
#include <initializer_list>

#include "data/configuration.h"
#include "data/configuration_record.h"

namespace tsuzuri {

namespace {

using std::to_string;

constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;
// A page count of 0 stands for this many pages.
constexpr int kDefaultSavePageCount = 10;

std::vector<int> CellOffsets(std::initializer_list<int> cells) {
    std::vector<int> out;
    for (int cell : cells) out.push_back(CellRecordOffset(cell));
    return out;
}

bool SizeInRange(int side) { return side >= 1 && side <= kMaxGameSide; }

bool CheckGameSize(GameConfig& c, ConfigRangeFinding& f) {
    if (c.sizePreset >= 0 && c.sizePreset <= 3) return false;
    if (SizeInRange(c.gameWidth) && SizeInRange(c.gameHeight)) return false;
    f.problem = "size preset " + to_string(c.sizePreset) + " is none of 0 to 3, and the game size it asks for, " +
                to_string(c.gameWidth) + " x " + to_string(c.gameHeight) + ", is not 1 to " + to_string(kMaxGameSide) +
                " a side";
    f.correction = "use " + to_string(kFallbackWidth) + " x " + to_string(kFallbackHeight);
    f.advice = "use a size_preset from 0 to 3, or set game_width and game_height";
    f.offsets = {NamedFieldRecordOffset("size_preset"), NamedFieldRecordOffset("game_width"),
                 NamedFieldRecordOffset("game_height")};
    c.gameWidth = kFallbackWidth;
    c.gameHeight = kFallbackHeight;
    return true;
}

bool CheckFontSizeZero(GameConfig& c, ConfigRangeFinding& f) {
    const int size = c.cells[kCellFontSize];
    if (size >= 1) return false;
    f.problem = "the font size " + to_string(size) + " is below 1: no text would show";
    f.correction = "use 1";
    f.advice = "write a font_size from 1 to " + to_string(kMaxMessageFontSize);
    f.offsets = CellOffsets({kCellFontSize});
    c.cells[kCellFontSize] = 1;
    return true;
}

bool CheckFontSizeLarge(GameConfig& c, ConfigRangeFinding& f) {
    const int size = c.cells[kCellFontSize];
    if (size <= kMaxMessageFontSize) return false;
    f.problem = "the font size " + to_string(size) + " is above " + to_string(kMaxMessageFontSize) +
                ", the largest the glyph renderer draws";
    f.correction = "use " + to_string(kMaxMessageFontSize);
    f.advice = "write a font_size from 1 to " + to_string(kMaxMessageFontSize);
    f.offsets = CellOffsets({kCellFontSize});
    c.cells[kCellFontSize] = kMaxMessageFontSize;
    return true;
}

// Screen modes 0 window, 1 full screen, 2 maximised; anything else starts
// in a window.
bool CheckDefaultScreenMode(GameConfig& c, ConfigRangeFinding& f) {
    const int mode = c.cells[kCellDefaultScreenMode];
    if (mode >= 0 && mode <= 2) return false;
    f.problem = "screen mode " + to_string(mode) + " is none of 0 (a window), 1 (full screen) and 2 (maximised)";
    f.correction = "start in a window";
    f.advice = "write 0, 1 or 2";
    f.offsets = CellOffsets({kCellDefaultScreenMode});
    c.cells[kCellDefaultScreenMode] = 0;
    return true;
}

// A span from `at`, `size` long, against the game's [0, side). It lies wholly
// outside when it starts at or past the far edge or, when its size is known
// (the window's picture may leave it 0), ends at or before 0.
bool SpanOutside(int at, int size, int side) { return at >= side || (size > 0 && at + size <= 0); }

// Where the start puts a span that lies wholly outside: as near as it fits.
int PlaceInside(int at, int size, int side) {
    if (!SpanOutside(at, size, side)) return at;
    return at > 0 && size > 0 ? std::max(0, side - size) : 0;
}

// A rectangle at a place made of parts (the window's place, offsets inside
// it); the check says the parts, since they are what the author wrote.
struct Placed {
    const char* what;
    int x, y, w, h;
    std::string xParts, yParts;  // "900" or "window x 13 + offset 36"
};

// Fills the finding for a rectangle wholly outside the game; dx, dy: where
// the start moves it.
bool CheckPlaced(const GameConfig& c, const Placed& p, ConfigRangeFinding& f, int& dx, int& dy) {
    const bool outX = SpanOutside(p.x, p.w, c.gameWidth), outY = SpanOutside(p.y, p.h, c.gameHeight);
    if (!outX && !outY) return false;
    std::string value;
    if (outX) value = "x " + p.xParts + ", w " + to_string(p.w);
    if (outY) value += (value.empty() ? "" : "; ") + ("y " + p.yParts + ", h " + to_string(p.h));
    const int nx = PlaceInside(p.x, p.w, c.gameWidth), ny = PlaceInside(p.y, p.h, c.gameHeight);
    dx = nx - p.x;
    dy = ny - p.y;
    f.problem = std::string(p.what) + " (" + value + ") lies wholly outside the game area " + to_string(c.gameWidth) +
                " x " + to_string(c.gameHeight);
    std::string to;
    if (outX) to = "x " + to_string(nx);
    if (outY) to += (to.empty() ? "" : ", ") + ("y " + to_string(ny));
    f.correction = "move it to " + to;
    f.advice = "place it so that some of it is inside the game area";
    return true;
}

bool CheckTextWindow(GameConfig& c, ConfigRangeFinding& f) {
    auto& cell = c.cells;
    const Placed p{"the window", cell[kCellWindowX], cell[kCellWindowY], cell[kCellWindowWidth],
                   cell[kCellWindowHeight], to_string(cell[kCellWindowX]), to_string(cell[kCellWindowY])};
    int dx = 0, dy = 0;
    if (!CheckPlaced(c, p, f, dx, dy)) return false;
    f.offsets = CellOffsets({kCellWindowWidth, kCellWindowHeight, kCellWindowX, kCellWindowY});
    cell[kCellWindowX] += dx;
    cell[kCellWindowY] += dy;
    return true;
}

// The text area stands at the text offset inside the window.
bool CheckTextArea(GameConfig& c, ConfigRangeFinding& f) {
    auto& cell = c.cells;
    const int wx = cell[kCellWindowX], wy = cell[kCellWindowY];
    const int ox = cell[kCellTextOffsetX], oy = cell[kCellTextOffsetY];
    const Placed p{"the text area", wx + ox, wy + oy, cell[kCellTextAreaWidth], cell[kCellTextAreaHeight],
                   "window " + to_string(wx) + " + offset " + to_string(ox),
                   "window " + to_string(wy) + " + offset " + to_string(oy)};
    int dx = 0, dy = 0;
    if (!CheckPlaced(c, p, f, dx, dy)) return false;
    f.offsets = CellOffsets({kCellTextAreaWidth, kCellTextAreaHeight, kCellTextOffsetX, kCellTextOffsetY,
                             kCellWindowX, kCellWindowY});
    cell[kCellTextOffsetX] += dx;
    cell[kCellTextOffsetY] += dy;
    return true;
}

// The speaker's name box: inside the name plate, itself at the plate offset
// from the window, or, with a separate plate, straight from the window.
constexpr int kCellNamePlateOffsetX = 45;
constexpr int kCellNamePlateOffsetY = 46;
constexpr int kCellNamePlateWidth = 47;
constexpr int kCellNamePlateHeight = 48;

bool CheckNamePlate(GameConfig& c, ConfigRangeFinding& f) {
    auto& cell = c.cells;
    const bool separate = cell[kCellSeparateNamePlate] != 0;
    const int wx = cell[kCellWindowX], wy = cell[kCellWindowY];
    const int px = separate ? 0 : cell[kCellNamePlateOffsetX], py = separate ? 0 : cell[kCellNamePlateOffsetY];
    const int bx = cell[kCellNameBoxX], by = cell[kCellNameBoxY];
    auto parts = [&](int window, int plate, int box) {
        return "window " + to_string(window) + (separate ? "" : " + plate offset " + to_string(plate)) +
               " + name box " + to_string(box);
    };
    const Placed p{"the name plate", wx + px + bx, wy + py + by, cell[kCellNamePlateWidth], cell[kCellNamePlateHeight],
                   parts(wx, px, bx), parts(wy, py, by)};
    int dx = 0, dy = 0;
    if (!CheckPlaced(c, p, f, dx, dy)) return false;
    f.offsets = CellOffsets({kCellNamePlateWidth, kCellNamePlateHeight, kCellNameBoxX, kCellNameBoxY, kCellWindowX,
                             kCellWindowY, kCellSeparateNamePlate});
    if (!separate) {
        f.offsets.push_back(CellRecordOffset(kCellNamePlateOffsetX));
        f.offsets.push_back(CellRecordOffset(kCellNamePlateOffsetY));
    }
    // The plate picture moves with its name box.
    cell[separate ? kCellNameBoxX : kCellNamePlateOffsetX] += dx;
    cell[separate ? kCellNameBoxY : kCellNamePlateOffsetY] += dy;
    return true;
}

// The speaker's name is drawn from the top of its box, each glyph as a cell
// of the font size + kGlyphCellExtraHeight rows; a lower box cuts off the
// rows below its edge, the bottom of the names. Without a width or height
// there is no box and no name, which is the author's choice.
bool CheckNameBoxHeight(GameConfig& c, ConfigRangeFinding& f) {
    auto& cell = c.cells;
    const int height = cell[kCellNamePlateHeight];
    if (cell[kCellNamePlateWidth] <= 0 || height <= 0) return false;
    const int size = cell[kCellFontSize], rows = size + kGlyphCellExtraHeight;
    if (height >= rows) return false;
    f.problem = "the name box is " + to_string(height) + " high, lower than the " + to_string(rows) +
                " rows each glyph of the " + to_string(size) + "-pixel font is drawn in: the bottom of the names is cut";
    f.correction = "make it " + to_string(rows) + " high";
    f.advice = "write a name_plate height of at least " + to_string(rows);
    f.offsets = CellOffsets({kCellNamePlateHeight, kCellFontSize});
    cell[kCellNamePlateHeight] = rows;
    return true;
}

// An automatic or quick-save page the save screen has no tab for: its saves
// could never be seen or loaded there, so the start makes none.
bool CheckSavePage(GameConfig& c, ConfigRangeFinding& f, int pageCell, const char* saves) {
    const int count = c.cells[kCellSavePageCount] != 0 ? c.cells[kCellSavePageCount] : kDefaultSavePageCount;
    const int page = c.cells[pageCell];
    if (page <= count) return false;
    f.problem = "page " + to_string(page) + " is beyond the " + to_string(count) + " save pages" +
                (c.cells[kCellSavePageCount] == 0 ? " (save_page_count 0 stands for 10)" : "");
    f.correction = std::string("make no ") + saves;
    f.advice = "use a page from 1 to " + to_string(count) + ", 0 for none, or more save pages";
    f.offsets = CellOffsets({pageCell, kCellSavePageCount});
    c.cells[pageCell] = 0;
    return true;
}

bool CheckAutoSavePage(GameConfig& c, ConfigRangeFinding& f) {
    return CheckSavePage(c, f, kCellAutoSavePage, "automatic saves");
}
bool CheckQuickSavePage(GameConfig& c, ConfigRangeFinding& f) {
    return CheckSavePage(c, f, kCellQuickSavePage, "quick saves");
}

// The game size comes before the places measured against it, the window
// before what stands in it, and the font size before the name box that
// must hold its glyphs.
const ConfigRange kRanges[] = {
    {"size_preset", true, CheckGameSize},
    {"font_size", true, CheckFontSizeZero},
    {"font_size", false, CheckFontSizeLarge},
    {"default_screen_mode", false, CheckDefaultScreenMode},
    {"text_window", true, CheckTextWindow},
    {"text_window", true, CheckTextArea},
    {"name_plate", true, CheckNamePlate},
    {"name_plate", false, CheckNameBoxHeight},
    {"auto_save_page", true, CheckAutoSavePage},
    {"quick_save_page", true, CheckQuickSavePage},
};

}  // namespace

std::span<const ConfigRange> GetConfigRanges() { return kRanges; }

std::vector<ConfigRangeFinding> CorrectConfigRanges(GameConfig& config) {
    std::vector<ConfigRangeFinding> findings;
    for (const ConfigRange& row : kRanges) {
        ConfigRangeFinding f;
        if (!row.check(config, f)) continue;
        f.field = row.field;
        f.refused = row.refused;
        findings.push_back(std::move(f));
    }
    return findings;
}

std::string DescribeConfigCorrection(const ConfigRangeFinding& finding) {
    return std::string(finding.field) + ": " + finding.problem + "; the engine will " + finding.correction;
}

}  // namespace tsuzuri
