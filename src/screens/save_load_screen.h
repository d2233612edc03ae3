// The save and load screen: one page of slots at a time, with page tabs,
// arrows and a switch between saving and loading; each slot shows its save
// file's caption (date, time and scene title) and, when the game asks for
// it, the file's thumbnail, and the slot of the latest save wears a badge.
// Saves are also deleted, copied and moved here, the risky steps behind the
// confirmation panels. This module also decides, for every change of the
// engine's state, which window-menu items can be picked.
//
// Layout cells of the configuration record: 113-114 slot size, 115-116 the
// first slot, 117-118 slot pitch, 119-120 text origin in a slot, 121-122 tab
// size, 123-124 the first tab, 125-126 tab pitch, 127-128 thumbnail size,
// 129-130 thumbnail position, 131 thumbnails in the slots, 132-163 the
// buttons (close, delete, copy, move, previous, next, save switch, load
// switch; x1 y1 x2 y2 each), 164-169 title, date and time positions
// (x 164-166, y 167-169), 170-172 their font sizes, 173-174 badge offset,
// 175 column-major order, 176 title wrap width in bytes, 177 title line
// spacing, 178-179 columns and rows, 180 page count, 181-182 the automatic
// and quick pages (1-based).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kSaveSlotFileMax = 200;
inline constexpr int kSavePageMax = 20;

// `SaveLoadMode` values.
enum SaveLoadModeValue : int {
    kSaveLoadNormal = 0,
    kSaveLoadDelete = 1,
    kSaveLoadCopyPickSource = 2,
    kSaveLoadMovePickSource = 3,
    kSaveLoadCopyPickTarget = 4,
    kSaveLoadMovePickTarget = 5,
};

// `HoverId` values other than tabs (1 to 20, page id - 1) and slots.
enum SaveLoadHoverId : int {
    kHoverDelete = 21,
    kHoverClose = 22,
    kHoverPrevious = 23,
    kHoverNext = 24,
    kHoverCopy = 25,
    kHoverMove = 26,
    kHoverSaveSwitch = 27,
    kHoverLoadSwitch = 28,
    kHoverSlot = 100,  // + the slot of the page
};

struct SaveLoadPicture {
    int image = -1;
    int graph = -1;
};

struct SaveLoadRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool Holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

struct SaveLoadPoint {
    int x = 0;
    int y = 0;
};

// The screen's layout in game coordinates, read from the configuration cells.
struct SaveLoadLayout {
    int slotWidth = 0, slotHeight = 0;
    SaveLoadPoint firstSlot, slotPitch, textOrigin;
    int tabWidth = 0, tabHeight = 0;
    SaveLoadPoint firstTab, tabPitch;
    int thumbWidth = 0, thumbHeight = 0;
    SaveLoadPoint thumbPosition;
    bool slotThumbnails = false;
    SaveLoadRect close, remove, copy, move, previous, next, saveSwitch, loadSwitch;
    SaveLoadPoint title, date, time;
    int titleSize = 0, dateSize = 0, timeSize = 0;
    SaveLoadPoint badgeOffset;
    bool columnMajor = false;
    int wrapWidth = 0;
    int lineSpacing = 21;
    int columns = 0, rows = 0;
    int pageCount = 10;
    int autoSavePage = 0, quickSavePage = 0;  // 1-based, 0 none
};
SaveLoadLayout ReadSaveLoadLayout();
// False for a layout the screen refuses to open with: no slots, or more
// than kSavePageMax pages or kSaveSlotFileMax files.
bool SaveLoadLayoutFits(const SaveLoadLayout& layout);

// Where slot i of a page lies, and the rectangle of page tab j.
SaveLoadPoint SaveSlotPosition(const SaveLoadLayout& layout, int slot);
SaveLoadRect PageTabRect(const SaveLoadLayout& layout, int tab);

// The sheets: 0 and 1 the normal and selected look of the whole screen,
// 2 and 3 the slot frame and the hovered one, 4 the hovered buttons.
inline constexpr int kSaveLoadSheetCount = 5;

// `SaveLoadScreen`. The remembered pages and the slot tables outlive the
// open screen; the pictures do not.
struct SaveLoadScreen {
    int isSaveScreen = 0;
    int currentPage = 0;
    int rememberedSavePage = 0;
    int rememberedLoadPage = 0;
    int slotsPerPage = 0;
    int pageCount = 0;
    std::array<bool, kSaveSlotFileMax> slotExists{};
    std::array<std::string, kSaveSlotFileMax> slotCaptions;
    // The file exists but fails the load's checks: drawn as an empty slot
    // with a mark, without its caption or thumbnail (found when the slot is
    // rendered, so only the shown page's files are read whole).
    std::array<bool, kSaveSlotFileMax> slotUnreadable{};
    int latestSave = 0;  // file number, 0 none
    int hoverId = 0;
    int saveLoadMode = kSaveLoadNormal;
    int copySourceFile = 0;
    int pendingFile = 0;  // the file a confirmation panel asks about
    int savingNotAllowed = 0;
    SaveLoadLayout layout;
    std::array<SaveLoadPicture, kSaveLoadSheetCount> sheets;
    std::vector<SaveLoadPicture> slotPictures;
    SaveLoadPicture preview;
    SaveLoadPicture latestSaveBadge;
};

SaveLoadScreen& GetSaveLoadScreen();

void OpenSaveLoadScreen(int isSaveScreen, int withoutTransition);
void CloseSaveLoadScreen();
void DrawSaveLoadScreen();
void UpdateSaveLoadScreenHover();
// flags: bit 0 left, bit 1 right.
void HandleSaveLoadScreenClick(int flags);
void RefreshSaveLoadPage(int page);
void RenderSaveSlot(int slot);
void LoadSaveLoadSheets(int isSaveScreen);
void FreeSaveLoadSheets();
void CreateSaveLoadScreenGraphs();
// Greys the window menu for the restriction (0 normal, 1 no saving, 2 no
// saving or loading, 3 a modal screen) and the engine's state; sets
// `SavingNotAllowed`. Returns 0.
int UpdateWindowMenuEnable(int restriction);
// `EngineState` word 24: 1 when none of the save files 1 to 200 exists.
void CheckAnySaveExists();
// The confirmation panel's yes to kinds 4, 5, 7 and 9 that this screen
// raised, for the file the panel asked about.
void PerformConfirmedSaveAction();

// A caption's title cut into lines (at most 10): at each "\N", else after
// wrapWidth bytes (0: no wrap) at a character boundary.
std::vector<std::string> WrapSaveTitle(std::string_view title, int wrapWidth);

// Delete, copy and move of save files by number. Each reports a failure and
// leaves every save under its old number; a move onto an existing save
// swaps the two through a spare name in the save folder.
bool DeleteSaveFileNumber(int number);
bool CopySaveFileNumber(int source, int target);
bool MoveSaveFileNumber(int source, int target);

// The file operations the three use; tests put in failing ones (nullptr:
// the real ones). Paths are engine paths.
struct SaveFileOperations {
    bool (*remove)(const std::string& path);
    bool (*rename)(const std::string& from, const std::string& to);
    bool (*copy)(const std::string& from, const std::string& to);
};
void SetSaveFileOperations(const SaveFileOperations* operations);

// Screen steps and the rows lower layers open the screen through.
void RegisterSaveLoadScreen();

}  // namespace tsuzuri
