/*
 * The save and load screen, with one shared state, g_screen, that every function here reads and
 * changes. OpenSaveLoadScreen must run first: it reads the layout from the game's configuration
 * cells, loads the sheets, reads every save file's caption and renders the current page's slot
 * pictures. After that, each frame's DrawSaveLoadScreen, UpdateSaveLoadScreenHover and
 * HandleSaveLoadScreenClick work from that state. A click on a slot either acts at once or opens a
 * confirm panel and remembers the file in pendingFile, which PerformConfirmedSaveAction then acts
 * on. All deleting, copying and moving goes through g_operations, which SetSaveFileOperations can
 * replace.
 */
#include "screens/save_load_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/system.h"
#include "presentation/composer.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/transitions.h"
#include "screens/confirm_panel.h"
#include "screens/debug_font.h"
#include "screens/save_files.h"
#include "screens/system_definitions.h"
#include "screens/window_menu.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Bits of the click flags that HandleSaveLoadScreenClick tests, and the systemScreenState value
// this screen holds while it is open; PerformConfirmedSaveAction acts only while that value holds.
// kMenuModal falls in the 1..3 range that UpdateWindowMenuEnable counts as a restriction.
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kScreenState = 5;
constexpr int kMenuModal = 3;

// Numbers passed to PlaySystemSe for a cursor move, the screen opening and the screen closing.
constexpr int kSoundCursor = 4;
constexpr int kSoundOpen = 5;
constexpr int kSoundClose = 6;

// Kinds passed to StartTransition: the open one unless the caller asks for none, and the close one
// only on a right-click close.
constexpr int kTransitionOpen = 2;
constexpr int kTransitionClose = 1;

// EngineState words of the caption colours.
constexpr int kLoadCaptionColour = 36;
constexpr int kSaveCaptionColour = 37;

// ReadCaption reads at most kCaptionReadBytes bytes and takes the caption from kCaptionOffset on.
// WrapSaveTitle stops at kMaxTitleLines lines. ReadSaveLoadLayout uses kDefaultLineSpacing when
// cell 177 is 0.
constexpr int kCaptionReadBytes = 256;
constexpr int kCaptionOffset = 2;
constexpr int kMaxTitleLines = 10;
constexpr int kDefaultLineSpacing = 21;

// The one screen state, handed out by GetSaveLoadScreen.
SaveLoadScreen g_screen;

bool RealRemove(const std::string& path) { return kit::DeleteFileByPath(path); }
// Both paths are converted to host paths first; an empty conversion fails the rename without
// touching anything, and std::rename reports success as 0.
bool RealRename(const std::string& from, const std::string& to) {
    const std::string a = kit::ToHostPath(from), b = kit::ToHostPath(to);
    return !a.empty() && !b.empty() && std::rename(a.c_str(), b.c_str()) == 0;
}
bool RealCopy(const std::string& from, const std::string& to) { return kit::CopyFileByPath(from, to); }
constexpr SaveFileOperations kRealOperations = {RealRemove, RealRename, RealCopy};
// Every delete, copy and move below goes through this pointer, so a replacement set by
// SetSaveFileOperations sees them all.
const SaveFileOperations* g_operations = &kRealOperations;

// Four consecutive cells make a rectangle: CellRect(132) reads cells 132, 133, 134 and 135 as x1,
// y1, x2, y2.
int Cell(int n) { return GetGameConfig().Cell(n); }
SaveLoadPoint CellPoint(int x, int y) { return {Cell(x), Cell(y)}; }
SaveLoadRect CellRect(int first) { return {Cell(first), Cell(first + 1), Cell(first + 2), Cell(first + 3)}; }

// The layout numbers the special pages from 1, with 0 meaning no such page, while currentPage
// counts from 0: autoSavePage 3 matches page index 2.
bool OnAutoOrQuickPage(int page) {
    const SaveLoadLayout& l = g_screen.layout;
    return (l.autoSavePage != 0 && page == l.autoSavePage - 1) || (l.quickSavePage != 0 && page == l.quickSavePage - 1);
}

// Files are numbered from 1 across pages: with 6 slots per page, slot 4 of page 2 is file 2*6+4+1
// = 17. The per-file tables are indexed by file - 1, so each index is guarded by FileInRange
// first.
int FileOfSlot(int slot) { return g_screen.currentPage * g_screen.slotsPerPage + slot + 1; }
bool FileInRange(int file) { return file >= 1 && file <= kSaveSlotFileMax; }

// Both handles are deleted, then the picture is reset to a default-constructed one.
void FreePicture(SaveLoadPicture& picture) {
    kit::DeleteGraphHandle(picture.graph);
    kit::DeleteSoftImageHandle(picture.image);
    picture = SaveLoadPicture{};
}

// Screen coordinates are shifted by the letterbox offset, and a graph of -1 draws nothing.
void DrawWhole(int x, int y, int graph) {
    if (graph == -1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(rt.letterboxX + x, rt.letterboxY + y, graph, 1);
}

// The rectangle cut from a sheet at the same place on the screen.
void DrawCut(const SaveLoadRect& r, int graph) {
    // An empty or inverted rectangle draws nothing. The source rectangle in the sheet is the same
    // as the screen rectangle, so sheets are drawn in screen coordinates.
    if (graph == -1 || r.x2 <= r.x1 || r.y2 <= r.y1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphRect(rt.letterboxX + r.x1, rt.letterboxY + r.y1, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, graph, 1);
}

// Alpha blending at level; callers that lower it set 255 again afterwards.
void SetLevel(int level) { kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level); }

// A switch the player cannot use is covered with black at this level: the
// sheet shows through at half strength.
constexpr int kDimmedSwitchLevel = 128;

// The save-screen switch is configured but not offered (saving locked).
bool SaveSwitchDimmed() {
    // Only the load screen dims it, and only when a switch rectangle is configured.
    const SaveLoadLayout& l = g_screen.layout;
    return g_screen.isSaveScreen == 0 && l.saveSwitch.x1 > 0 && l.saveSwitch.x2 > l.saveSwitch.x1 &&
           GetEngineStateWord(es::kSaveLockLevel) != 0;
}

// The caption of one save file: the NUL-terminated text at offset 2 of its
// first 256 bytes, bounded there when the NUL is missing. False when the
// file does not exist.
bool ReadCaption(int file, std::string& caption) {
    caption.clear();
    const int handle = kit::OpenRawFile(SaveFilePath(file));
    if (handle == -1) return false;
    // The buffer starts zeroed, and strnlen is bounded by the bytes actually read: with 100 bytes
    // read, the caption has at most 98 characters. A file of 2 bytes or fewer still counts as
    // existing, with an empty caption.
    char bytes[kCaptionReadBytes] = {};
    const std::int64_t got = kit::ReadRawFile(handle, bytes, kCaptionReadBytes);
    kit::CloseRawFile(handle);
    if (got > kCaptionOffset) {
        const char* text = bytes + kCaptionOffset;
        caption.assign(text, strnlen(text, static_cast<std::size_t>(got - kCaptionOffset)));
    }
    return true;
}

void ScanFile(int file) {
    // The index is file - 1, so callers pass files from 1 to kSaveSlotFileMax only.
    const std::size_t i = static_cast<std::size_t>(file - 1);
    g_screen.slotExists[i] = ReadCaption(file, g_screen.slotCaptions[i]);
}

void ScanAllFiles() {
    for (int file = 1; file <= kSaveSlotFileMax; ++file) ScanFile(file);
}

// The preview picture filled from the file's thumbnail (transparent black
// when the file has none); 0 leaves it as it is.
void ShowPreview(int file) {
    if (file == 0) return;
    std::vector<std::uint32_t> pixels;
    // An unreadable file in range is not read at all, so it gets the transparent black fill below.
    // A file out of range is still passed to LoadSaveSlotPreview.
    if (!FileInRange(file) || !g_screen.slotUnreadable[static_cast<std::size_t>(file - 1)])
        LoadSaveSlotPreview(file, pixels);
    SaveLoadPicture& p = g_screen.preview;
    // No preview image exists when either thumbnail dimension is 0.
    if (p.image == -1) return;
    const int w = g_screen.layout.thumbWidth, h = g_screen.layout.thumbHeight;
    // A result of the wrong pixel count, including an empty one, is replaced by zeros of the full
    // size.
    if (pixels.size() != static_cast<std::size_t>(w) * h) pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = kit::GetSoftImageRow(p.image, y);
        if (row != nullptr) std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w, row);
    }
    // The soft image changed, so its graph is rebuilt for drawing.
    RemakeGraph(p.image, p.graph);
}

// Sheets 1 and 2 over a copy of the game screen as it was, so that a sheet
// with transparent parts shows the game behind it.
void CompositeOverCapture() {
    const int capture = GetScreenCaptureImage();
    if (capture == -1) return;
    for (int s = 0; s < 2; ++s) {
        SaveLoadPicture& sheet = g_screen.sheets[static_cast<std::size_t>(s)];
        if (sheet.image == -1) continue;
        // Each of the two sheets gets its own fresh copy of the capture, with the sheet
        // alpha-blended onto it; that copy then replaces the sheet. A failed copy leaves the sheet
        // as it was.
        const int composite = CopySoftImageXRGB(capture);
        if (composite == -1) continue;
        BlendSoftImageAlpha(composite, 0, 0, sheet.image);
        kit::DeleteSoftImageHandle(sheet.image);
        sheet.image = composite;
    }
}

// Refused with a report: a layout the slot tables cannot hold.
bool LayoutFits(const SaveLoadLayout& l) {
    if (!SaveLoadLayoutFits(l)) {
        kit::LogToStderr("The save screen's layout needs more than 20 pages or 200 files; the screen stays closed.");
        ReportScriptMessage(kPlainMessage, "save screen layout beyond 20 pages or 200 files");
        return false;
    }
    return true;
}

// Size 0 uses the debug font, clipped to the slot width left after x. Otherwise the sized font is
// used with a line height of 1.3 times the size: size 20 gives 26.
void DrawSlotText(std::string_view text, SaveLoadPoint at, int size, int picture, std::uint32_t colour) {
    if (text.empty()) return;
    if (size != 0) {
        DrawSizedTextToSoftImage(text, at.x, at.y, picture, colour, size, static_cast<int>(size * 1.3));
    } else {
        DrawDebugText(text, at.x, at.y, picture, colour, g_screen.layout.slotWidth - at.x);
    }
}

// The page a page turn or a tab leads to is remembered the same way: the
// load screen always, the save screen unless it is the automatic or quick
// page, where nothing can be saved.
void RememberPage(int page) {
    // page is the 0-based index, as currentPage is.
    if (!OnAutoOrQuickPage(page)) g_screen.rememberedSavePage = page;
    g_screen.rememberedLoadPage = page;
}

void BackToNormal() {
    // Leaving a pick mode also forgets the chosen source, so a later copy or move starts over.
    g_screen.saveLoadMode = kSaveLoadNormal;
    g_screen.copySourceFile = 0;
}

void OpenPanel(ConfirmTextKey text, int kind, int file) {
    // PerformConfirmedSaveAction reads this file. The cannot-save panel passes 0, which fails
    // FileInRange there, so that panel acts on nothing.
    g_screen.pendingFile = file;
    OpenConfirmPanel(GetConfirmText(text), kind);
}

void SetLatestSave(int file) {
    // The in-memory badge and the registry are changed together.
    g_screen.latestSave = file;
    StoreLatestSave(file);
}

void RescanAndRender(int file) {
    ScanFile(file);
    // The slot is the file's place on the current page: with 6 per page on page 1, file 9 is slot
    // 2. A file on another page is rescanned but not rendered.
    const int slot = file - 1 - g_screen.currentPage * g_screen.slotsPerPage;
    if (slot >= 0 && slot < g_screen.slotsPerPage) RenderSaveSlot(slot);
}

void SaveInto(int file) {
    WriteSaveFile(file);
    // The slot counts as used only when the file was written; the badge
    // follows the latest save the write recorded.
    g_screen.latestSave = ReadGameRegistryInt("LATEST_SAVE", 0);
    RescanAndRender(file);
}

void ClickSlot(int slot) {
    // The hover id decides which slots get here. On the load screen an empty slot gets no id
    // outside the target-pick modes, so in normal mode only existing files reach the load panel.
    const int file = FileOfSlot(slot);
    if (!FileInRange(file)) return;
    const bool exists = g_screen.slotExists[static_cast<std::size_t>(file - 1)];
    switch (g_screen.saveLoadMode) {
    case kSaveLoadNormal:
        if (g_screen.isSaveScreen == 0) {
            OpenPanel(kConfirmTextLoad, kPanelLoadSave, file);
        } else if (OnAutoOrQuickPage(g_screen.currentPage)) {
            OpenPanel(kConfirmTextCantSave, kPanelCannotSave, 0);
        } else if (exists) {
            OpenPanel(kConfirmTextOverSave, kPanelOverwriteSave, file);
        } else {
            SaveInto(file);
        }
        break;
    case kSaveLoadDelete:
        if (exists) OpenPanel(kConfirmTextDelete, kPanelDeleteSave, file);
        break;
    case kSaveLoadCopyPickSource:
    case kSaveLoadMovePickSource:
        if (!exists) {
            // An empty slot cannot be a source, so picking one cancels the whole copy or move.
            BackToNormal();
            break;
        }
        g_screen.copySourceFile = file;
        g_screen.saveLoadMode =
            g_screen.saveLoadMode == kSaveLoadCopyPickSource ? kSaveLoadCopyPickTarget : kSaveLoadMovePickTarget;
        break;
    case kSaveLoadCopyPickTarget:
        // Clicking the source again is ignored and the target pick continues.
        if (file == g_screen.copySourceFile) break;
        if (exists) {
            OpenPanel(kConfirmTextOverCopy, kPanelOverwriteCopy, file);
            break;
        }
        // An empty target is copied into at once, with no panel.
        CopySaveFileNumber(g_screen.copySourceFile, file);
        RefreshSaveLoadPage(g_screen.currentPage);
        BackToNormal();
        break;
    case kSaveLoadMovePickTarget: {
        const int source = g_screen.copySourceFile;
        if (file == source) break;
        if (MoveSaveFileNumber(source, file)) {
            // The badge follows the save it marks, also when two swap.
            if (g_screen.latestSave == source) g_screen.latestSave = file;
            else if (g_screen.latestSave == file && exists) g_screen.latestSave = source;
        }
        // This runs even when the move failed, rewriting the registry with the unchanged latest
        // save.
        SetLatestSave(g_screen.latestSave);
        BackToNormal();
        RefreshSaveLoadPage(g_screen.currentPage);
        break;
    }
    default:
        break;
    }
}

// Switches 27 and 28: the other screen's sheets, not over the capture.
void SwitchScreen(int toSave) {
    // Any pick or delete mode ends even when the screen stays the same.
    BackToNormal();
    if (toSave == g_screen.isSaveScreen) return;
    g_screen.isSaveScreen = toSave;
    // Only the sheets are reloaded. The slot pictures are re-rendered, since the caption colour
    // depends on which screen is shown.
    FreeSaveLoadSheets();
    LoadSaveLoadSheets(toSave);
    CreateSaveLoadScreenGraphs();
    RefreshSaveLoadPage(g_screen.currentPage);
}

void TurnPage(int by) {
    const int count = g_screen.pageCount;
    // The page wraps both ways: with 10 pages, going back from page 0 gives ((0-1)%10+10)%10 = 9.
    // pageCount is above 0 because the layout passed SaveLoadLayoutFits.
    const int page = ((g_screen.currentPage + by) % count + count) % count;
    RefreshSaveLoadPage(page);
    RememberPage(page);
}

}  // namespace

SaveLoadScreen& GetSaveLoadScreen() { return g_screen; }

bool SaveLoadLayoutFits(const SaveLoadLayout& l) {
    // The product is taken in long long so that large cell values cannot overflow. For example, 3
    // columns by 4 rows by 10 pages needs 120 files, and that must not exceed kSaveSlotFileMax.
    const long long files = static_cast<long long>(l.columns) * l.rows * l.pageCount;
    return l.columns > 0 && l.rows > 0 && l.pageCount > 0 && l.pageCount <= kSavePageMax && files <= kSaveSlotFileMax;
}

SaveLoadLayout ReadSaveLoadLayout() {
    SaveLoadLayout l;
    l.slotWidth = Cell(113);
    l.slotHeight = Cell(114);
    l.firstSlot = CellPoint(115, 116);
    l.slotPitch = CellPoint(117, 118);
    l.textOrigin = CellPoint(119, 120);
    l.tabWidth = Cell(121);
    l.tabHeight = Cell(122);
    l.firstTab = CellPoint(123, 124);
    l.tabPitch = CellPoint(125, 126);
    // Thumbnail sizes and the wrap width are clamped at 0, and pageCount 0 means 10 pages. The
    // title, date and time points take their x from cells 164 to 166 and their y from cells 167 to
    // 169.
    l.thumbWidth = std::max(0, Cell(kCellSaveThumbWidth));
    l.thumbHeight = std::max(0, Cell(kCellSaveThumbHeight));
    l.thumbPosition = CellPoint(129, 130);
    l.slotThumbnails = Cell(131) != 0;
    l.close = CellRect(132);
    l.remove = CellRect(136);
    l.copy = CellRect(140);
    l.move = CellRect(144);
    l.previous = CellRect(148);
    l.next = CellRect(152);
    l.saveSwitch = CellRect(156);
    l.loadSwitch = CellRect(160);
    l.title = CellPoint(164, 167);
    l.date = CellPoint(165, 168);
    l.time = CellPoint(166, 169);
    l.titleSize = Cell(170);
    l.dateSize = Cell(171);
    l.timeSize = Cell(172);
    l.badgeOffset = CellPoint(173, 174);
    l.columnMajor = Cell(175) != 0;
    l.wrapWidth = std::max(0, Cell(176));
    l.lineSpacing = Cell(177) != 0 ? Cell(177) : kDefaultLineSpacing;
    l.columns = Cell(kCellSaveSlotColumns);
    l.rows = Cell(kCellSaveSlotRows);
    l.pageCount = Cell(kCellSavePageCount) != 0 ? Cell(kCellSavePageCount) : 10;
    l.autoSavePage = Cell(kCellAutoSavePage);
    l.quickSavePage = Cell(kCellQuickSavePage);
    return l;
}

SaveLoadPoint SaveSlotPosition(const SaveLoadLayout& l, int slot) {
    int column = 0, row = 0;
    // Column-major fills down first: with 4 rows, slot 5 is column 1, row 1. Row-major fills
    // across: with 3 columns, slot 4 is column 1, row 1. A zero count puts every slot at
    // firstSlot.
    if (l.columnMajor) {
        column = l.rows > 0 ? slot / l.rows : 0;
        row = l.rows > 0 ? slot % l.rows : 0;
    } else {
        column = l.columns > 0 ? slot % l.columns : 0;
        row = l.columns > 0 ? slot / l.columns : 0;
    }
    return {l.firstSlot.x + column * l.slotPitch.x, l.firstSlot.y + row * l.slotPitch.y};
}

SaveLoadRect PageTabRect(const SaveLoadLayout& l, int tab) {
    const int x = l.firstTab.x + tab * l.tabPitch.x, y = l.firstTab.y + tab * l.tabPitch.y;
    return {x, y, x + l.tabWidth, y + l.tabHeight};
}

std::vector<std::string> WrapSaveTitle(std::string_view rest, int wrapWidth) {
    std::vector<std::string> lines;
    const std::size_t w = static_cast<std::size_t>(std::max(0, wrapWidth));
    // The text "(null)" ends the title. A "\N" mark splits a line explicitly and its two bytes are
    // dropped, so a mark at the start gives an empty line.
    while (static_cast<int>(lines.size()) < kMaxTitleLines && !rest.empty() && rest != "(null)") {
        const std::size_t mark = kit::FindSjis(rest, "\\N");
        if (mark != std::string_view::npos) {
            lines.emplace_back(rest.substr(0, mark));
            rest.remove_prefix(mark + 2);
            continue;
        }
        if (w == 0 || rest.size() <= w) {
            lines.emplace_back(rest);
            break;
        }
        // After w bytes when a double-byte character starts there, else
        // after w - 1; moved back to the character boundary before, so a
        // character is never cut, and never an empty line.
        bool doubleAtW = false;
        // With w = 10 and single-byte text, the byte at 10 is single, so the limit is 9 and the
        // cut is at 9, giving 9 bytes per line. When a double-byte character starts at 10, the
        // limit is 10. A character spanning bytes 9 and 10 is jumped over, so the cut falls at 9.
        for (std::size_t at = 0; at <= w; at = kit::NextSjisChar(rest, at)) {
            if (at == w) doubleAtW = kit::SjisCharLength(rest, at) == 2;
        }
        const std::size_t limit = doubleAtW ? w : w - 1;
        std::size_t cut = 0;
        for (std::size_t at = 0; at <= limit; at = kit::NextSjisChar(rest, at)) cut = at;
        // With w = 1 the limit is 0 and no boundary but 0 is found, so the first whole character
        // is taken instead.
        if (cut == 0) cut = kit::NextSjisChar(rest, 0);
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
    }
    return lines;
}

void LoadSaveLoadSheets(int isSave) {
    struct SheetName {
        const char* name;
        const char* fallback;
    };
    // The sheets are placed by index: 0 is the whole backdrop, 1 holds the highlighted parts cut
    // by rectangle, 2 and 3 are a slot and a hovered slot, and 4 is for hovered buttons. The load
    // screen borrows the save screen's slot sheets, and sheet 4 falls back to sheet 2.
    static constexpr std::array<SheetName, 5> kSaveSheets = {
        {{"sys_sv1", ""}, {"sys_sv2", ""}, {"sys_sv3", ""}, {"sys_sv4", ""}, {"sys_sv_on", "sys_sv2"}}};
    static constexpr std::array<SheetName, 5> kLoadSheets = {
        {{"sys_ld1", ""}, {"sys_ld2", ""}, {"sys_ld3", "sys_sv3"}, {"sys_ld4", "sys_sv4"}, {"sys_ld_on", "sys_ld2"}}};
    const auto& names = isSave != 0 ? kSaveSheets : kLoadSheets;
    // The large sheets are decoded together, so the screen opens sooner; a
    // sheet the game does not have falls back to its stand-in.
    std::vector<std::string> wanted;
    for (const SheetName& n : names) wanted.emplace_back(n.name);
    // One image comes back per wanted name, in the same order, with -1 for a name the game lacks.
    const std::vector<int> images = LoadArchiveImages(wanted);
    auto& s = g_screen.sheets;
    for (std::size_t i = 0; i < names.size(); ++i) {
        s[i].image = images[i];
        if (s[i].image == -1 && names[i].fallback[0] != '\0') s[i].image = LoadInterfaceImage(names[i].fallback);
    }
}

void FreeSaveLoadSheets() {
    for (SaveLoadPicture& sheet : g_screen.sheets) FreePicture(sheet);
}

void CreateSaveLoadScreenGraphs() {
    // Also registered as a screen step, so every graph can be remade from its soft image.
    for (SaveLoadPicture& sheet : g_screen.sheets) RemakeGraph(sheet.image, sheet.graph);
    RemakeGraph(g_screen.preview.image, g_screen.preview.graph);
    RemakeGraph(g_screen.latestSaveBadge.image, g_screen.latestSaveBadge.graph);
    for (SaveLoadPicture& slot : g_screen.slotPictures) RemakeGraph(slot.image, slot.graph);
}

void OpenSaveLoadScreen(int isSave, int withoutTransition) {
    ModeWords& modes = GetModeWords();
    // A refused open changes nothing: the lock and the state checks come before any sound, capture
    // or state change.
    if ((isSave != 0 && GetEngineStateWord(es::kSaveLockLevel) != 0) || modes.systemScreenState > 1 ||
        IsPictureSequenceRunning())
        return;
    SaveLoadLayout layout = ReadSaveLoadLayout();
    // The layout is checked before g_screen takes it, so the slot tables are never sized beyond
    // what they hold.
    if (!LayoutFits(layout)) return;

    PlaySystemSe(kSoundOpen);
    CaptureScreenToSoftImage();
    FinishGlyphReveal();

    SaveLoadScreen& s = g_screen;
    s.layout = layout;
    s.isSaveScreen = isSave != 0 ? 1 : 0;
    s.slotsPerPage = layout.columns * layout.rows;
    s.pageCount = layout.pageCount;
    s.latestSave = ReadGameRegistryInt("LATEST_SAVE", 0);
    // A remembered save page of 0, which is also the first page, is read again from the registry,
    // and the remembered load page is set to the same value.
    if (s.rememberedSavePage == 0) s.rememberedSavePage = s.rememberedLoadPage = ReadGameRegistryInt("LATEST_SAVE_PAGE", 0);

    modes.systemScreenState = kScreenState;
    if (withoutTransition == 0) StartTransition(kTransitionOpen);
    // Skip mode is cleared along with its mirror word, and the window menu is restricted while the
    // screen is open.
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    UpdateWindowMenuEnable(kMenuModal);

    FreeSaveLoadSheets();
    LoadSaveLoadSheets(s.isSaveScreen);
    // This needs the capture taken above.
    CompositeOverCapture();

    FreePicture(s.preview);
    FreePicture(s.latestSaveBadge);
    if (layout.thumbWidth > 0 && layout.thumbHeight > 0)
        s.preview.image = kit::CreateArgbSoftImage(layout.thumbWidth, layout.thumbHeight);
    if (ImageExists("sys_sv_latest")) s.latestSaveBadge.image = LoadInterfaceImage("sys_sv_latest");
    for (SaveLoadPicture& slot : s.slotPictures) FreePicture(slot);
    s.slotPictures.assign(static_cast<std::size_t>(s.slotsPerPage), SaveLoadPicture{});
    for (SaveLoadPicture& slot : s.slotPictures) {
        if (layout.slotWidth <= 0 || layout.slotHeight <= 0) break;
        slot.image = kit::CreateArgbSoftImage(layout.slotWidth, layout.slotHeight);
        kit::FillSoftImageColor(slot.image, 0);
    }

    ScanAllFiles();
    // The badge is dropped when the latest save is out of range or its file no longer exists.
    if (FileInRange(s.latestSave) ? !s.slotExists[static_cast<std::size_t>(s.latestSave - 1)] : true) s.latestSave = 0;

    int page = s.isSaveScreen != 0 ? s.rememberedSavePage : s.rememberedLoadPage;
    // A remembered page beyond this layout's page count falls back to page 0.
    if (page < 0 || page >= s.pageCount) page = 0;
    // The files were just read; the page only renders its slots.
    s.currentPage = page;
    for (int slot = 0; slot < s.slotsPerPage; ++slot) RenderSaveSlot(slot);
    CreateSaveLoadScreenGraphs();
    BackToNormal();
    s.hoverId = 0;
    s.pendingFile = 0;
}

void CloseSaveLoadScreen() {
    // Closing starts no transition itself; only the right-click path starts one. With
    // systemScreenState back at 0, a later confirmed action does nothing.
    PlaySystemSe(kSoundClose);
    FreeSaveLoadSheets();
    FreePicture(g_screen.preview);
    FreePicture(g_screen.latestSaveBadge);
    for (SaveLoadPicture& slot : g_screen.slotPictures) FreePicture(slot);
    g_screen.slotPictures.clear();
    g_screen.pendingFile = 0;
    g_screen.hoverId = 0;
    GetModeWords().systemScreenState = 0;
    UpdateWindowMenuEnable(0);
}

void RefreshSaveLoadPage(int page) {
    // All files are rescanned, not only this page's, so existence is current for every page and
    // for the badge.
    g_screen.currentPage = page;
    ScanAllFiles();
    for (int slot = 0; slot < g_screen.slotsPerPage; ++slot) RenderSaveSlot(slot);
}

void RenderSaveSlot(int slot) {
    SaveLoadScreen& s = g_screen;
    if (slot < 0 || slot >= static_cast<int>(s.slotPictures.size())) return;
    SaveLoadPicture& picture = s.slotPictures[static_cast<std::size_t>(slot)];
    if (picture.image == -1) return;
    kit::FillSoftImageColor(picture.image, 0);
    const int file = FileOfSlot(slot);
    // A caption holds a 10-byte date field at byte 0, an 8-byte time field at byte 11 and the
    // title from byte 20. A field starting past the end of the caption is empty.
    const std::string caption = FileInRange(file) ? s.slotCaptions[static_cast<std::size_t>(file - 1)] : std::string();
    const SaveLoadLayout& l = s.layout;
    const std::uint32_t colour =
        static_cast<std::uint32_t>(GetEngineStateWord(s.isSaveScreen != 0 ? kSaveCaptionColour : kLoadCaptionColour));
    const bool titleSet = l.title.x != 0 || l.title.y != 0;
    // Readability is only recorded when a slot is rendered, so files on other pages keep their
    // last recorded state. ShowPreview and the badge both depend on it.
    const bool unreadable = FileInRange(file) && s.slotExists[static_cast<std::size_t>(file - 1)] && !SaveFileReadable(file);
    if (FileInRange(file)) s.slotUnreadable[static_cast<std::size_t>(file - 1)] = unreadable;
    if (unreadable) {
        // Wrapped as a save's title is, so that it stays inside the slot.
        const SaveLoadPoint at = titleSet ? l.title : l.textOrigin;
        const std::vector<std::string> lines = WrapSaveTitle(UnreadableSaveSlotText(), l.wrapWidth);
        for (std::size_t k = 0; k < lines.size(); ++k)
            DrawSlotText(lines[k], {at.x, at.y + static_cast<int>(k) * l.lineSpacing}, l.titleSize, picture.image,
                         colour);
    } else if (!caption.empty() && caption != "(null)") {
        const std::string_view text = caption;
        const auto field = [&](std::size_t from, std::size_t count) {
            return from < text.size() ? text.substr(from, count) : std::string_view();
        };
        const bool dateSet = l.date.x != 0 || l.date.y != 0;
        const bool timeSet = l.time.x != 0 || l.time.y != 0;
        // Unset date and time points fall back to 21 and 42 pixels below the text origin.
        DrawSlotText(field(0, 10), dateSet ? l.date : SaveLoadPoint{l.textOrigin.x, l.textOrigin.y + 21}, l.dateSize,
                     picture.image, colour);
        DrawSlotText(field(11, 8), timeSet ? l.time : SaveLoadPoint{l.textOrigin.x, l.textOrigin.y + 42}, l.timeSize,
                     picture.image, colour);
        const SaveLoadPoint at = titleSet ? l.title : l.textOrigin;
        const std::vector<std::string> lines = WrapSaveTitle(field(20, std::string_view::npos), l.wrapWidth);
        for (std::size_t k = 0; k < lines.size(); ++k)
            DrawSlotText(lines[k], {at.x, at.y + static_cast<int>(k) * l.lineSpacing}, l.titleSize, picture.image,
                         colour);
        if (l.slotThumbnails) {
            // Slot thumbnails go through the single preview picture, so rendering a slot replaces
            // what the hover preview last showed.
            ShowPreview(file);
            if (s.preview.image != -1) BlitSoftImage(picture.image, l.thumbPosition.x, l.thumbPosition.y, s.preview.image);
        }
    }
    RemakeGraph(picture.image, picture.graph);
}

void DrawSaveLoadScreen() {
    const SaveLoadScreen& s = g_screen;
    const SaveLoadLayout& l = s.layout;
    // Drawing goes in layers: backdrop, current tab, slot frames, slot pictures and badge, the
    // hovered button, the active switch, the dim cover, the preview, the hovered tab, and then the
    // mode marks.
    const int sheet1 = s.sheets[0].graph, sheet2 = s.sheets[1].graph, on = s.sheets[4].graph;
    SetLevel(255);
    DrawWhole(0, 0, sheet1);
    DrawCut(PageTabRect(l, s.currentPage), sheet2);
    for (int slot = 0; slot < s.slotsPerPage; ++slot) {
        const SaveLoadPoint at = SaveSlotPosition(l, slot);
        const int file = FileOfSlot(slot);
        DrawWhole(at.x, at.y, s.sheets[s.hoverId == kHoverSlot + slot ? 3 : 2].graph);
        if (!FileInRange(file)) continue;
        if (s.slotExists[static_cast<std::size_t>(file - 1)] && static_cast<std::size_t>(slot) < s.slotPictures.size())
            DrawWhole(at.x, at.y, s.slotPictures[static_cast<std::size_t>(slot)].graph);
        // A damaged file is no save to point the player to.
        if (file == s.latestSave && !s.slotUnreadable[static_cast<std::size_t>(file - 1)])
            DrawWhole(at.x + l.badgeOffset.x, at.y + l.badgeOffset.y, s.latestSaveBadge.graph);
    }
    // The order of this table must follow the hover ids from kHoverDelete to kHoverLoadSwitch,
    // since the id minus kHoverDelete indexes it.
    const SaveLoadRect* buttons[] = {&l.remove, &l.close, &l.previous, &l.next,
                                     &l.copy,   &l.move,  &l.saveSwitch, &l.loadSwitch};
    if (s.hoverId >= kHoverDelete && s.hoverId <= kHoverLoadSwitch) {
        const SaveLoadRect& r = *buttons[s.hoverId - kHoverDelete];
        if (on != -1) {
            DrawCut(r, on);
        } else {
            // Without an "on" sheet, the highlight is sheet 2 at a lower level.
            SetLevel(200);
            DrawCut(r, sheet2);
            SetLevel(255);
        }
    }
    if (s.saveLoadMode == kSaveLoadNormal && l.saveSwitch.x1 > 0 && l.loadSwitch.x1 > 0)
        DrawCut(s.isSaveScreen != 0 ? l.saveSwitch : l.loadSwitch, sheet2);
    if (SaveSwitchDimmed()) {
        // Saving is locked (the title's load screen): the switch to the save
        // screen takes no click, so it must not look as if it did.
        SetLevel(kDimmedSwitchLevel);
        const EngineRuntime& rt = GetEngineRuntime();
        const SaveLoadRect& r = l.saveSwitch;
        kit::DrawRectBox(rt.letterboxX + r.x1, rt.letterboxY + r.y1, rt.letterboxX + r.x2, rt.letterboxY + r.y2, 0, 1);
        SetLevel(255);
    }
    if (!l.slotThumbnails) DrawWhole(l.thumbPosition.x, l.thumbPosition.y, s.preview.graph);
    // A tab is highlighted on hover only when it is not the current page, which is already drawn
    // from sheet 2.
    if (s.hoverId >= 1 && s.hoverId <= kSavePageMax && s.hoverId - 1 != s.currentPage) {
        const SaveLoadRect r = PageTabRect(l, s.hoverId - 1);
        if (on != -1) {
            DrawCut(r, on);
        } else {
            SetLevel(150);
            DrawCut(r, sheet2);
            SetLevel(255);
        }
    }
    // The frame counter's bit of value 8 makes the marks blink: 8 frames on, 8 frames off.
    const bool blinkOn = (GetEngineRuntime().frameCounter & 8) != 0;
    switch (s.saveLoadMode) {
    case kSaveLoadDelete: {
        const LayoutRect& custom = GetSystemLayout().saveDeleteRect;
        // The system layout's delete rectangle counts as set when any of its coordinates is
        // nonzero, and then replaces the delete button's rectangle.
        const bool set = custom.x1 != 0 || custom.y1 != 0 || custom.x2 != 0 || custom.y2 != 0;
        if (blinkOn) DrawCut(set ? SaveLoadRect{custom.x1, custom.y1, custom.x2, custom.y2} : l.remove, sheet2);
        break;
    }
    case kSaveLoadCopyPickSource: DrawCut(l.copy, sheet2); break;
    case kSaveLoadMovePickSource: DrawCut(l.move, sheet2); break;
    case kSaveLoadCopyPickTarget:
        if (blinkOn) DrawCut(l.copy, sheet2);
        break;
    case kSaveLoadMovePickTarget:
        if (blinkOn) DrawCut(l.move, sheet2);
        break;
    default: break;
    }
}

void UpdateSaveLoadScreenHover() {
    SaveLoadScreen& s = g_screen;
    const SaveLoadLayout& l = s.layout;
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.mouseX, y = rt.mouseY;
    int hover = 0;
    bool slotFound = false;
    // The first slot holding the pointer ends the search. Each later test overrides the one
    // before, so buttons win over tabs and tabs win over slots.
    for (int slot = 0; slot < s.slotsPerPage && !slotFound; ++slot) {
        const SaveLoadPoint at = SaveSlotPosition(l, slot);
        if (!SaveLoadRect{at.x, at.y, at.x + l.slotWidth, at.y + l.slotHeight}.Holds(x, y)) continue;
        slotFound = true;
        const int file = FileOfSlot(slot);
        // Passing 0 for an out-of-range file leaves the preview as it was.
        ShowPreview(FileInRange(file) ? file : 0);
        const bool exists = FileInRange(file) && s.slotExists[static_cast<std::size_t>(file - 1)];
        const bool pickingTarget =
            s.saveLoadMode == kSaveLoadCopyPickTarget || s.saveLoadMode == kSaveLoadMovePickTarget;
        // On the load screen an empty slot takes no hover outside target picking, so it can be
        // neither highlighted nor clicked.
        if (s.isSaveScreen != 0 || exists || pickingTarget) hover = kHoverSlot + slot;
    }
    for (int tab = 0; tab < s.pageCount; ++tab)
        if (PageTabRect(l, tab).Holds(x, y)) hover = tab + 1;
    if (l.remove.Holds(x, y)) hover = kHoverDelete;
    if (l.close.Holds(x, y)) hover = kHoverClose;
    // The next button is tested only when the previous button is configured.
    if (l.previous.x1 > 0) {
        if (l.previous.Holds(x, y)) hover = kHoverPrevious;
        if (l.next.Holds(x, y)) hover = kHoverNext;
    }
    if (l.copy.x1 > 0 && l.copy.Holds(x, y)) hover = kHoverCopy;
    if (l.move.x1 > 0 && l.move.Holds(x, y)) hover = kHoverMove;
    // While saving is locked, the save switch never becomes hovered, so it cannot be clicked.
    if (l.saveSwitch.x1 > 0 && GetEngineStateWord(es::kSaveLockLevel) == 0 && l.saveSwitch.Holds(x, y))
        hover = kHoverSaveSwitch;
    if (l.loadSwitch.x1 > 0 && l.loadSwitch.Holds(x, y)) hover = kHoverLoadSwitch;
    // The cursor sound plays only on a change to a nonzero id.
    if (hover != 0 && hover != s.hoverId) PlaySystemSe(kSoundCursor);
    s.hoverId = hover;
}

void HandleSaveLoadScreenClick(int flags) {
    SaveLoadScreen& s = g_screen;
    // A right click first leaves a pick or delete mode; only in normal mode does it close the
    // screen, with the close transition.
    if ((flags & kRight) != 0) {
        if (s.saveLoadMode != kSaveLoadNormal) {
            BackToNormal();
            return;
        }
        CloseSaveLoadScreen();
        StartTransition(kTransitionClose);
        return;
    }
    if ((flags & kLeft) == 0) return;
    const int id = s.hoverId;
    // Tab ids run from 1 to kSavePageMax; a tab beyond this layout's pages is ignored.
    if (id >= 1 && id <= kSavePageMax) {
        if (id - 1 >= s.pageCount) return;
        RefreshSaveLoadPage(id - 1);
        RememberPage(id - 1);
        return;
    }
    if (id >= kHoverSlot) {
        if (id - kHoverSlot < s.slotsPerPage) ClickSlot(id - kHoverSlot);
        return;
    }
    switch (id) {
    case kHoverDelete:
        s.saveLoadMode = kSaveLoadDelete;
        s.copySourceFile = 0;
        break;
    // The close button closes without a transition.
    case kHoverClose: CloseSaveLoadScreen(); break;
    case kHoverPrevious: TurnPage(-1); break;
    case kHoverNext: TurnPage(1); break;
    case kHoverCopy:
        s.saveLoadMode = kSaveLoadCopyPickSource;
        s.copySourceFile = 0;
        break;
    case kHoverMove:
        s.saveLoadMode = kSaveLoadMovePickSource;
        s.copySourceFile = 0;
        break;
    case kHoverSaveSwitch: SwitchScreen(1); break;
    case kHoverLoadSwitch: SwitchScreen(0); break;
    default: break;
    }
}

void PerformConfirmedSaveAction() {
    SaveLoadScreen& s = g_screen;
    // The file is taken and cleared before anything else, so a second call does nothing.
    const int file = s.pendingFile;
    s.pendingFile = 0;
    if (GetModeWords().systemScreenState != kScreenState || !FileInRange(file)) return;
    switch (GetModeWords().confirmPanelKind) {
    case kPanelOverwriteSave: SaveInto(file); break;
    case kPanelDeleteSave:
        if (DeleteSaveFileNumber(file)) {
            RescanAndRender(file);
            // A deleted latest save loses the badge, both in memory and in the registry.
            if (file == s.latestSave) SetLatestSave(0);
        }
        break;
    case kPanelLoadSave:
        LoadSaveFile(file);
        // A load that was made closed the screen with the scene's reset; a
        // refused one closes it here, the running game untouched under it.
        if (GetModeWords().systemScreenState == kScreenState) CloseSaveLoadScreen();
        break;
    case kPanelOverwriteCopy:
        // The source comes from the copy mode that opened the panel; BackToNormal below forgets
        // it.
        CopySaveFileNumber(s.copySourceFile, file);
        RefreshSaveLoadPage(s.currentPage);
        break;
    default: break;
    }
    BackToNormal();
}

int UpdateWindowMenuEnable(int restriction) {
    EnableWindowMenuItems(restriction);
    // Saving is judged as the screen judges it: the restriction, the
    // script's lock and an open system screen.
    const ModeWords& modes = GetModeWords();
    // Only restrictions 1 to 3 count, so 0 or any other value leaves saving to the lock and the
    // screen state. The function always returns 0.
    const int level = restriction >= 1 && restriction <= 3 ? restriction : 0;
    const int lock = GetEngineStateWord(es::kSaveLockLevel);
    g_screen.savingNotAllowed = level != 0 || (lock >= 1 && lock <= 3) || modes.systemScreenState > 1 ? 1 : 0;
    QuickButtonRow& row = GetQuickButtons();
    // A quick button left in the hovered state (1) goes back to 0, and no button stays hovered.
    if (row.hovered >= 1 && row.hovered <= kQuickButtonCount) {
        QuickButton& button = row.buttons[static_cast<std::size_t>(row.hovered - 1)];
        if (button.state == 1) button.state = 0;
    }
    row.hovered = 0;
    return 0;
}

void CheckAnySaveExists() {
    bool any = false;
    // The search stops at the first existing file. The word is set to 1 only when none of the
    // files from 1 to kSaveSlotFileMax exists.
    for (int file = 1; file <= kSaveSlotFileMax && !any; ++file) any = kit::FileExists(SaveFilePath(file));
    SetEngineStateWord(es::kNoSaveFileExists, any ? 0 : 1);
}

bool DeleteSaveFileNumber(int number) {
    const std::string path = SaveFilePath(number);
    // A file that is already gone after a failed remove still counts as deleted.
    if (g_operations->remove(path) || !kit::FileExists(path)) return true;
    kit::LogToStderr("A save file could not be deleted.");
    return false;
}

bool CopySaveFileNumber(int source, int target) {
    // An out-of-range file or a copy onto itself is refused, and nothing changes.
    if (!FileInRange(source) || !FileInRange(target) || source == target) return false;
    // The copy lands whole or not at all; the old target stays until then.
    if (g_operations->copy(SaveFilePath(source), SaveFilePath(target))) return true;
    kit::LogToStderr("A save file could not be copied; both saves are as they were.");
    return false;
}

bool MoveSaveFileNumber(int source, int target) {
    if (!FileInRange(source) || !FileInRange(target) || source == target) return false;
    const std::string from = SaveFilePath(source), to = SaveFilePath(target);
    // With no file at the target, a single rename moves the save.
    if (!kit::FileExists(to)) {
        if (g_operations->rename(from, to)) return true;
        kit::LogToStderr("A save file could not be moved; it stays where it was.");
        return false;
    }
    // Two saves change places through a name no save uses.
    const std::string spare = GetSaveDirectory() + "\\swap.sav.tmp";
    // A spare file left behind from before is removed first; if it cannot be removed, the swap is
    // refused before anything moves.
    if (kit::FileExists(spare) && !g_operations->remove(spare)) {
        kit::LogToStderr("The save folder's spare name is taken; the saves were not swapped.");
        return false;
    }
    // For source 3 and target 7: save07 becomes swap.sav.tmp, save03 becomes save07, and
    // swap.sav.tmp becomes save03. Each failure undoes the renames already done, in reverse order.
    bool ok = g_operations->rename(to, spare);
    if (ok && !g_operations->rename(from, to)) {
        ok = false;
        if (!g_operations->rename(spare, to)) kit::LogToStderr("A save swap could not be undone; one save waits as swap.sav.tmp.");
    } else if (ok && !g_operations->rename(spare, from)) {
        ok = false;
        const bool back = g_operations->rename(to, from) && g_operations->rename(spare, to);
        if (!back) kit::LogToStderr("A save swap could not be undone; one save waits as swap.sav.tmp.");
    }
    if (!ok) {
        kit::LogToStderr("Two save files could not be swapped; both are kept.");
        ReportScriptMessage(kPlainMessage, "save files not swapped");
    }
    return ok;
}

void SetSaveFileOperations(const SaveFileOperations* operations) {
    // Passing null restores the real file operations.
    g_operations = operations != nullptr ? operations : &kRealOperations;
}

namespace {

// LOAD n loads save n; LOAD without a number lets the player choose on the
// load screen. Either way the script waits: a load moves it elsewhere.
CommandExit HandleLoad(CommandStep& step) {
    // A number of 0 opens the load screen instead of loading.
    std::uint8_t number = ReadByteOperand(step);
    StoreProgramCounter(step);
    if (number != 0)
        LoadSaveFile(number);
    else
        OpenSaveLoadScreen(0, 0);
    return CommandExit::kYield;
}

}  // namespace

void RegisterSaveLoadScreen() {
    // The draw step and the graph-remaking step go in together. The window menu lambda drops
    // UpdateWindowMenuEnable's return value to fit the entry.
    RegisterScreenSteps(ScreenSlot::kSaveLoadScreen, {DrawSaveLoadScreen, CreateSaveLoadScreenGraphs});
    static constexpr std::array kCommands = {
        CommandRow{51, HandleLoad},
    };
    RegisterCommandRows(kCommands);
    GetScreenEntries().openSaveLoadScreen = OpenSaveLoadScreen;
    GetSystemMenuEntries().updateWindowMenuEnable = [](int restriction) { UpdateWindowMenuEnable(restriction); };
}

}  // namespace tsuzuri
