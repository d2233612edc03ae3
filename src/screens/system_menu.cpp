/*
 * Keeps the single system menu record and drives it from opening to closing. Opening creates a
 * soft image sized for the pop-up or the top bar, stores the mode in the mode words, switches the
 * window menu to its modal state, decides which items are enabled and renders. Mouse movement
 * updates the hover, and the picture is redrawn only when the hovered item changes. A click either
 * runs the hovered item or the player's right-click action, or passes on to the scene. Closing
 * frees the image and graph and restores the window menu. Registration adds the draw and graph
 * steps and the SAVECTRL command.
 */
#include "screens/system_menu.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/interface_parts.h"
#include "presentation/movies.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/debug_font.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr std::uint32_t kBackground = 0xC0C0C0C0;
constexpr std::uint32_t kOutline = 0xFF000000;
constexpr std::uint32_t kTextEnabled = 0xFF000000;
constexpr std::uint32_t kTextDisabled = 0xFF808080;
constexpr std::uint32_t kTextHighlighted = 0xFFFFFFFF;
constexpr std::uint32_t kPopupHighlight = 0xFF3030FF;
constexpr std::uint32_t kTopBarHighlight = 0xFF3030C0;

// UserConfiguration words.
constexpr int kSkipStyleWord = 65;
constexpr int kRightClickActionWord = 66;
// The configuration record carries no right-click variant for action 3, so
// it is the settings screen, its first variant.
constexpr int kRightClickVariant = 0;

// Arguments for UpdateWindowMenuEnable: the modal value while a menu is open, the normal one after
// closing or after SAVECTRL.
constexpr int kWindowMenuNormal = 0;
constexpr int kWindowMenuModal = 3;

// The top bar's hover: items from x 16 to 839, a dead strip to 855, and
// outside both the hover stays as it is.
constexpr int kTopBarHoverStart = 16;
// Items are 120 wide, so x 250 gives 250 / 120 + 1 = item 3 (save). Seven items end exactly at
// 840, and x 845 clears the hover to 0.
constexpr int kTopBarDeadStart = 840;
constexpr int kTopBarHoverEnd = 856;
constexpr int kTopBarItemsShown = 6;  // the seventh only in a recollection

// While no menu is open, image and graph are -1, and the drawing steps test for that.
SystemMenu g_menu;

// Row 0 is the pop-up and row 1 the top bar. The strings are converted to Shift-JIS once, on the
// first call. The pop-up row fills only its first six entries, which is the largest
// PopupItemCount.
const std::string& Label(int mode, int item) {
    static const char* const kPopup[] = {"窓消", "スキップ", "オート", "ログ", "Ｑセーブ", "Ｑロード"};
    static const char* const kTopBar[] = {"ゲーム終了", "タイトルヘ", "セーブ", "ロード", "設定", "ウィンドウ", "回想を終了"};
    static const auto kLabels = [] {
        std::array<std::array<std::string, kSystemMenuItemCount>, 2> labels;
        for (int i = 0; i < 6; ++i) labels[0][static_cast<std::size_t>(i)] = kit::Sj(kPopup[i]);
        for (int i = 0; i < kSystemMenuItemCount; ++i) labels[1][static_cast<std::size_t>(i)] = kit::Sj(kTopBar[i]);
        return labels;
    }();
    return kLabels[mode == kSystemMenuPopup ? 0 : 1][static_cast<std::size_t>(item)];
}

int Mode() { return GetModeWords().systemMenuMode; }
int GameMode() { return GetEngineStateWord(es::kGameMode); }
bool InRecollection() { return GameMode() == 2; }
// Two extra pixels hold the one-pixel frame above and below the items, e.g. 6 items give 20 * 6 +
// 2 = 122.
int PopupHeight() { return kPopupItemHeight * PopupItemCount() + 2; }
// Items are 1-based. Item 0 or one past 7 counts as disabled, which SetHover relies on to map
// those to no hover.
bool Enabled(int item) { return item >= 1 && item <= kSystemMenuItemCount && g_menu.itemEnabled[item - 1] == 1; }

void Disable(std::initializer_list<int> items) {
    for (int item : items) g_menu.itemEnabled[static_cast<std::size_t>(item - 1)] = 0;
}

// All items start enabled. Save lock level 2 in the pop-up, for example, greys quick save and
// quick load (5, 6), while the top bar loses save and load (3, 4). Item 2 is skip in the pop-up
// but "to title" in the top bar, so the title-mode flag greys whichever applies. System screen
// states 4 and 5 leave the top bar only quit and title.
void DecideEnabledItems(int mode) {
    g_menu.itemEnabled.fill(1);
    const bool popup = mode == kSystemMenuPopup;
    switch (GetEngineStateWord(es::kSaveLockLevel)) {
        case 1: popup ? Disable({5}) : Disable({3}); break;
        case 2: popup ? Disable({5, 6}) : Disable({3, 4}); break;
        case 3: popup ? Disable({5, 6}) : Disable({3, 4, 5}); break;
        default: break;
    }
    const ModeWords& modes = GetModeWords();
    if (popup && GetEngineStateWord(es::kCurrentLineRead) == 0 && GetUserConfigurationWord(kSkipStyleWord) < 2)
        Disable({2});
    if (modes.titleModeFlags == 1) Disable({2});
    if (!popup && (modes.systemScreenState == 4 || modes.systemScreenState == 5)) Disable({3, 4, 5, 6, 7});
}

// The whole picture drawn again for the current hover, and its graph.
void RenderSystemMenu() {
    // Does nothing after CloseSystemMenu or after a failed open.
    if (g_menu.image == -1) return;
    const int mode = Mode();
    const bool popup = mode == kSystemMenuPopup;
    int width = 0;
    int height = 0;
    kit::GetSoftImageDimensions(g_menu.image, &width, &height);
    kit::FillSoftImageColor(g_menu.image, kBackground);
    if (popup) DrawFrameSoftImage(g_menu.image, 0, 0, width, height, kOutline);
    // The top bar's seventh item, ending a recollection, is laid out and drawn only in a
    // recollection.
    const int count = popup ? PopupItemCount() : (InRecollection() ? kSystemMenuItemCount : kTopBarItemsShown);
    for (int i = 0; i < count; ++i) {
        const bool highlighted = g_menu.hover == i + 1;
        std::uint32_t colour = Enabled(i + 1) ? kTextEnabled : kTextDisabled;
        if (highlighted) colour = kTextHighlighted;
        if (popup) {
            // Offset by one to sit inside the frame line.
            const int top = kPopupItemHeight * i + 1;
            if (highlighted) FillRectSoftImage(g_menu.image, 1, top, width - 1, top + kPopupItemHeight, kPopupHighlight);
            DrawDebugText(Label(mode, i), 8, kPopupItemHeight * i + 4, g_menu.image, colour, kPopupWidth);
        } else {
            const int left = kTopBarItemWidth * i;
            if (highlighted)
                FillRectSoftImage(g_menu.image, left, 0, left + kTopBarItemWidth, kTopBarHeight, kTopBarHighlight);
            DrawDebugText(Label(mode, i), left + 16, 4, g_menu.image, colour, kTopBarItemWidth);
        }
    }
    // The graph is rebuilt after each redraw so that DrawSystemMenu shows the new hover.
    RemakeGraph(g_menu.image, g_menu.graph);
}

void SetHover(int item) {
    // A disabled item can never be highlighted; pointing at it behaves like pointing at nothing.
    if (!Enabled(item)) item = 0;
    if (item == g_menu.hover) return;
    g_menu.hover = item;
    RenderSystemMenu();
}

void OpenConfirmation(ConfirmTextKey key, int kind) {
    OpenConfirmPanel(GetConfirmText(key), kind);
}

// Mode, request and the engine state mirror are cleared together so they cannot disagree.
void EndSkipMode() {
    SkipState& skip = GetSkipState();
    skip.skipMode = 0;
    skip.skipRequest = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
}

// A right click with no menu open: the player's chosen action.
int RunRightClickAction() {
    switch (GetUserConfigurationWord(kRightClickActionWord)) {
        case 0:
            if (GetEngineStateWord(es::kSaveLockLevel) < 3) OpenSystemMenu(kSystemMenuPopup);
            return 1;
        case 1: ExecuteQuickButton(kQuickHideWindow); return 1;
        case 2: ExecuteQuickButton(kQuickSkip); return 1;
        case 3: {
            static constexpr int kVariantActions[] = {kQuickSettings, kQuickPanic, kQuickAuto};
            // With variant 0 this is always the settings quick button.
            ExecuteQuickButton(kVariantActions[kRightClickVariant]);
            return 1;
        }
        case 4: ExecuteQuickButton(kQuickPanic); return 1;
        default: return 0;
    }
}

void RunPopupItem(int item) {
    switch (item) {
        case 1: ExecuteQuickButton(kQuickHideWindow); break;
        case 2: ExecuteQuickButton(kQuickSkip); break;
        case 3: ExecuteQuickButton(kQuickAuto); break;
        case 4: ExecuteQuickButton(kQuickBacklog); break;
        case 5:
            // The quick-save notice appears only when WriteQuickSave returns 0.
            if (WriteQuickSave() == 0) OpenConfirmation(kConfirmTextQuickSave, 6);
            break;
        case 6: LoadQuickSave(); break;
        default: break;
    }
}

void RunTopBarItem(int item) {
    switch (item) {
        case 1: OpenConfirmation(kConfirmTextExit, 2); break;
        case 2: OpenConfirmation(kConfirmTextTitle, 3); break;
        case 3: OpenSaveLoadScreen(1, 0); break;
        case 4: OpenSaveLoadScreen(0, 0); break;
        case 5: OpenConfigScreen(0); break;
        // Screen mode 0 is the framed window, where UpdateSystemMenuHover no longer opens the top
        // bar.
        case 6: GetDriverEntries().setScreenMode(0); break;
        case 7:
            if (InRecollection()) OpenConfirmation(kConfirmTextKaiso, 8);
            break;
        default: break;
    }
}

}  // namespace

SystemMenu& GetSystemMenu() { return g_menu; }

int PopupItemCount() { return GetGameConfig().Cell(kCellQuickSavePage) != 0 ? 6 : 4; }

void OpenSystemMenu(int mode) {
    if (mode != kSystemMenuPopup && mode != kSystemMenuTopBar) return;
    // The previous image and graph are freed before new ones are made. On a failed creation the
    // mode therefore stays none.
    if (Mode() != kSystemMenuNone) CloseSystemMenu();
    const EngineRuntime& rt = GetEngineRuntime();
    const bool popup = mode == kSystemMenuPopup;
    const int width = popup ? kPopupWidth : rt.gameWidth;
    const int height = popup ? PopupHeight() : kTopBarHeight;
    g_menu.image = kit::CreateArgbSoftImage(width, height);
    if (g_menu.image == -1) {
        ReportScriptMessage(kPlainMessage, "the system menu's picture could not be made");
        return;
    }
    // Set before rendering, because RenderSystemMenu reads the mode to choose the layout.
    GetModeWords().systemMenuMode = mode;
    UpdateWindowMenuEnable(kWindowMenuModal);
    DecideEnabledItems(mode);
    if (popup) {
        // Kept whole inside the game area, also for a click near an edge.
        g_menu.popupX = std::max(0, std::min(rt.mouseX, rt.gameWidth - width));
        g_menu.popupY = std::max(0, std::min(rt.mouseY, rt.gameHeight - height));
    }
    g_menu.hover = 0;
    RenderSystemMenu();
}

void DrawSystemMenu() {
    if (Mode() == kSystemMenuNone) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // The pop-up position is in game coordinates, so the letterbox offset is added. The top bar
    // always sits at the screen's top row.
    if (Mode() == kSystemMenuPopup)
        kit::DrawGraphAt(rt.letterboxX + g_menu.popupX, rt.letterboxY + g_menu.popupY, g_menu.graph, 0);
    else
        kit::DrawGraphAt(rt.letterboxX, 0, g_menu.graph, 0);
}

void CreateSystemMenuGraphs() {
    if (g_menu.image != -1) RemakeGraph(g_menu.image, g_menu.graph);
}

void UpdateSystemMenuHover() {
    const EngineRuntime& rt = GetEngineRuntime();
    switch (Mode()) {
        case kSystemMenuNone:
            // The top bar drops in only outside the framed window, when the raw mouse enters the
            // top 24 rows.
            if (rt.rawMouseY < kTopBarHeight && GetConfigurationState().screenMode != 0) OpenSystemMenu(kSystemMenuTopBar);
            return;
        case kSystemMenuPopup: {
            const int x = rt.mouseX - g_menu.popupX;
            const int y = rt.mouseY - g_menu.popupY;
            // The height test covers only the item rows, so the bottom frame rows give no hover.
            const bool inside = x >= 0 && x < kPopupWidth && y >= 0 && y < kPopupItemHeight * PopupItemCount();
            SetHover(inside ? y / kPopupItemHeight + 1 : 0);
            return;
        }
        case kSystemMenuTopBar: {
            // The top bar works in raw screen coordinates and closes as soon as the mouse leaves
            // its strip.
            if (rt.rawMouseY >= kTopBarHeight) {
                CloseSystemMenu();
                return;
            }
            const int x = rt.rawMouseX - rt.letterboxX;
            if (x < kTopBarHoverStart || x >= kTopBarHoverEnd) return;
            SetHover(x < kTopBarDeadStart ? x / kTopBarItemWidth + 1 : 0);
            return;
        }
        default:
            return;
    }
}

int HandleSystemMenuClick(int flags) {
    const ModeWords& modes = GetModeWords();
    // While a movie, confirmation panel, picture sequence or manpu wait is active, clicks go
    // elsewhere.
    if (IsMovieOpen() || modes.confirmPanelKind != 0 || IsPictureSequenceRunning() || modes.manpuWaitMode != 0)
        return 0;
    const bool right = (flags & 2) != 0;
    // A right click first stops skip or auto mode and is consumed without opening anything.
    if (right && GetSkipState().skipMode != 0) {
        EndSkipMode();
        return 1;
    }
    if (right && modes.autoMode != 0) {
        GetModeWords().autoMode = 0;
        return 1;
    }
    // Read before CloseSystemMenu, which resets the hover to 0.
    const int item = g_menu.hover;
    switch (Mode()) {
        case kSystemMenuNone:
            // The right-click action applies only outside battle scenes, off the title (game mode
            // 0) and with no system screen open.
            if (modes.sceneMode == kSceneBattle || GameMode() == 0 || !right || modes.systemScreenState != 0) return 0;
            return RunRightClickAction();
        case kSystemMenuPopup:
            // Any click closes the pop-up. Only a left click on an item runs it.
            CloseSystemMenu();
            if (right) return 1;
            if (item == 0) return 0;  // the click goes on to the scene
            RunPopupItem(item);
            return 1;
        case kSystemMenuTopBar:
            // A right click or a click beside the items leaves the top bar open and passes on.
            if (right || item == 0) return 0;
            // Closed first, so the window menu leaves its modal state before the item opens a
            // panel or screen.
            CloseSystemMenu();
            RunTopBarItem(item);
            return 1;
        default:
            return 0;
    }
}

void CloseSystemMenu() {
    // Handles are reset to -1 so the later drawing steps skip the closed menu.
    kit::DeleteGraphHandle(g_menu.graph);
    g_menu.graph = -1;
    kit::DeleteSoftImageHandle(g_menu.image);
    g_menu.image = -1;
    UpdateWindowMenuEnable(kWindowMenuNormal);
    GetModeWords().systemMenuMode = kSystemMenuNone;
    g_menu.hover = 0;
}

namespace {

// SAVECTRL: the script sets how far saving is locked; the window menu and
// the menu's items follow at once.
CommandExit HandleSaveCtrl(CommandStep& step) {
    std::uint8_t level = ReadByteOperand(step);
    // SAVECTRL also allows the window menu before it is updated at the new level.
    GetModeWords().windowMenuEnabled = 1;
    SetEngineStateWord(es::kSaveLockLevel, level);
    UpdateWindowMenuEnable(kWindowMenuNormal);
    return CommandExit::kCommon;
}

}  // namespace

void RegisterSystemMenu() {
    // Command 45 is routed to HandleSaveCtrl.
    RegisterScreenSteps(ScreenSlot::kSystemMenu, {DrawSystemMenu, CreateSystemMenuGraphs});
    static constexpr std::array kCommands = {
        CommandRow{45, HandleSaveCtrl},
    };
    RegisterCommandRows(kCommands);
}

}  // namespace tsuzuri
