/*
 * Runs the in-game interface around the text window. That covers the quick-button row (hover,
 * click, action and drawing), the text-window layout modes and their pictures, the window's open
 * and close fade, frames built from a nine-slice parts picture, and the panic picture. State lives
 * in the file-level globals, such as the button row, the picture set and the fade record. The
 * configuration cells and engine-state words are read on each call. LoadSystemImages must run
 * first; it loads every picture and then forces text-window mode 0. The Create…Graph functions
 * then rebuild the drawable graphs from those pictures. Each frame, UpdateQuickButtonHover and
 * StepTextWindowFade move the state on, and the Draw functions show it.
 */
#include "presentation/interface_parts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/title_hooks.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/click_maps.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// Configuration cells of the text window. The full-screen layout repeats the
// normal one's order from cell 29 (its window size and position unused).
constexpr int kCellPitchX = 17;
constexpr int kCellPitchLine = 18;
constexpr int kCellChars = 19;
constexpr int kCellLines = 20;
constexpr int kCellWinW = 21;
constexpr int kCellWinH = 22;
constexpr int kCellWinX = 23;
constexpr int kCellWinY = 24;
constexpr int kCellAreaW = 25;
constexpr int kCellAreaH = 26;
constexpr int kCellOffsetX = 27;
constexpr int kCellOffsetY = 28;
// Added to a normal-layout cell to reach its full-screen twin, so characters per line moves from
// cell 19 to cell 31.
constexpr int kFullScreenShift = 12;
constexpr int kCellNamePlateOffsetX = 45;
constexpr int kCellNamePlateOffsetY = 46;
constexpr int kCellNamePlateWidth = 47;
constexpr int kCellNamePlateHeight = 48;
constexpr int kCellDeriveTextGrid = 92;
// A value of 1 hides the save and load buttons during a recollection (ButtonDrawn); a value of 2
// draws them at half alpha (DrawQuickButtons).
constexpr int kCellRecollectionStyle = 455;
constexpr int kCellButtonsAbsolute = 52;
constexpr int kCellButtonX = 53;
constexpr int kCellButtonY = 69;
constexpr int kCellClickWaitFrameCount = 86;

// UserConfiguration words.
constexpr int kWordTintBlue = 46;
constexpr int kWordTintGreen = 47;
constexpr int kWordTintRed = 48;
constexpr int kWordTintOn = 49;
constexpr int kWordSkipStyle = 65;
constexpr int kWordWindowAlpha = 67;
constexpr int kWordAutoSpeed = 69;

// A fade level runs from 0 (hidden) to this value (fully shown). GetTextWindowLevels scales it
// down with shifts of 16 and 8.
constexpr int kFadeFull = 0xFFFF;
constexpr int kSystemSoundCursor = 4;
constexpr int kSystemSoundDecide = 9;
constexpr int kSystemScreenHidden = 1;
constexpr int kSystemScreenPanic = 7;
constexpr int kWindowMenuHidden = 3;
constexpr int kConfirmExit = 2;
constexpr int kConfirmQuickSaved = 6;
constexpr int kConfirmEndRecollection = 8;
constexpr int kRecollection = 2;
constexpr int kNormalGame = 1;

// Read in the same order as InterfacePictures::backlogParts, one name per slot. The load loop runs
// over that array's size, so this list needs at least that many names.
const char* const kBacklogPartNames[] = {"sys_bl_bar",   "sys_bl_cur",   "sys_bl_up1", "sys_bl_up2",
                                         "sys_bl_down1", "sys_bl_down2", "sys_bl_vr1", "sys_bl_vr2",
                                         "sys_bl_end1",  "sys_bl_end2",  "sys_bl_line"};

QuickButtonRow g_buttons;
InterfacePictures g_pictures;
TextWindowFade g_fade;
std::string g_customWindowName;
// -1 while no panic picture is loaded.
int g_panicGraph = -1;
// Kept non-null by SetInterfaceImageLoader, which falls back to LoadInterfaceImage.
InterfaceImageLoader g_loader = LoadInterfaceImage;

int Cell(int n) { return GetGameConfig().Cell(n); }
int Word(int n) { return GetEngineStateWord(n); }

void FreeImage(int& image) {
    // Setting the handle to -1 lets the rest of the file test slots against -1 to see they are
    // empty.
    kit::DeleteSoftImageHandle(image);
    image = -1;
}
void FreeGraph(int& graph) {
    kit::DeleteGraphHandle(graph);
    graph = -1;
}

int Load(std::string_view name) { return g_loader ? g_loader(name) : -1; }

void ImageSize(int image, int& width, int& height) {
    // A missing picture reports 0 by 0, so callers that divide or compare see no size.
    width = 0;
    height = 0;
    if (image != -1) kit::GetSoftImageDimensions(image, &width, &height);
}

// A parts picture must give pieces at least one pixel on a side; a smaller
// one would slice into empty pieces that never advance the tiling.
bool SliceablePartsPicture(int image) {
    int w = 0, h = 0;
    ImageSize(image, w, h);
    return w >= 3 && h >= 3;
}

int GreyPartsPicture() {
    // At 48 by 48 the fallback slices into 16-pixel pieces, so BuildNineSliceImage always has a
    // usable source.
    const int image = kit::CreateArgbSoftImage(48, 48);
    kit::FillSoftImageColor(image, 0x80404040u);
    return image;
}

bool PopupStyle() { return GetQuickButtonStyle().type == 1; }

bool InRecollection() { return Word(es::kGameMode) == kRecollection; }
// This relies on the save and load buttons being numbered in one run from kQuickSave to
// kQuickLoadScreen.
bool IsSaveLoadButton(int n) { return n >= kQuickSave && n <= kQuickLoadScreen; }

// The buttons' origin inside the game area: the window position unless the
// configuration places them absolutely.
void ButtonOrigin(int& x, int& y) {
    x = 0;
    y = 0;
    if (Cell(kCellButtonsAbsolute) != 0) return;
    x = Word(es::kTextWindowX);
    y = Word(es::kTextWindowY);
}

// Skip and auto buttons that have pictures (state 0 or more) show state 2 while their mode or
// request is on, and 0 otherwise. This keeps them lit even when not hovered.
void ShowStandingStates() {
    const SkipState& skip = GetSkipState();
    QuickButton& skipButton = g_buttons.buttons[kQuickSkip - 1];
    QuickButton& autoButton = g_buttons.buttons[kQuickAuto - 1];
    if (skipButton.state >= 0) skipButton.state = skip.skipMode != 0 || skip.skipRequest != 0 ? 2 : 0;
    if (autoButton.state >= 0) autoButton.state = GetModeWords().autoMode != 0 ? 2 : 0;
}

bool ActionAvailable(int n) {
    // While clicks are ignored, no button can be hovered or run.
    if (Word(es::kIgnoreClicks) != 0) return false;
    const int lock = Word(es::kSaveLockLevel);
    const bool normalGame = Word(es::kGameMode) == kNormalGame;
    switch (n) {
    case kQuickSkip:
        // With skip style 0 on an unread line, ToggleSkip could only turn skip off, so the button
        // is treated as off.
        return !(GetUserConfigurationWord(kWordSkipStyle) == 0 && Word(es::kCurrentLineRead) == 0);
    case kQuickSave:
    case kQuickSaveScreen:
        return lock == 0 && normalGame;
    case kQuickLoad:
    case kQuickLoadScreen:
        return lock <= 1 && normalGame;
    default:
        return true;
    }
}

// Buttons the player can see: during a recollection the save and load
// buttons may be hidden, and in a normal game button 11 is never drawn.
bool ButtonDrawn(int n) {
    if (InRecollection() && IsSaveLoadButton(n) && Cell(kCellRecollectionStyle) == 1) return false;
    return !(Word(es::kGameMode) == kNormalGame && n == kQuickExit);
}

// The button under the mouse: one that can be hovered, or (hoverableOnly
// false) any the player sees, also the save and load buttons a
// recollection draws dimmed.
int HitButton(bool hoverableOnly = true) {
    const EngineRuntime& rt = GetEngineRuntime();
    int ox = 0, oy = 0;
    ButtonOrigin(ox, oy);
    // Mouse coordinates are made relative to the button origin, to match the configured button
    // cells.
    const int mx = rt.mouseX - ox;
    const int my = rt.mouseY - oy;
    for (int n = 1; n <= kQuickButtonCount; ++n) {
        const QuickButton& b = g_buttons.buttons[static_cast<std::size_t>(n - 1)];
        if (b.state < 0) continue;
        if (hoverableOnly && InRecollection() && IsSaveLoadButton(n)) continue;
        // A button nobody sees takes no click either.
        if (!ButtonDrawn(n)) continue;
        const int x = Cell(kCellButtonX + n - 1);
        const int y = Cell(kCellButtonY + n - 1);
        // The box is half-open: x up to x + width, not including it, and the same for y.
        if (mx >= x && mx < x + b.width && my >= y && my < y + b.height) return n;
    }
    return 0;
}

bool ClickMapCoversScene() { return GetModeWords().sceneMode == kSceneClickMap && !ClickMapHasNoBase(); }

bool SceneTakesButtons() {
    const int scene = GetModeWords().sceneMode;
    // Buttons respond in scene modes from kSceneScript to kSceneClickMap, except when a click map
    // is shown and ClickMapHasNoBase is false.
    return scene >= kSceneScript && scene <= kSceneClickMap && !ClickMapCoversScene();
}

void SetSkipMode(int on) {
    SkipState& skip = GetSkipState();
    skip.skipMode = on;
    // The skip flag and its engine-state mirror are set together so scripts reading the mirror see
    // the same value.
    SetEngineStateWord(es::kSkipMirror, on);
}

void ToggleSkip() {
    SkipState& skip = GetSkipState();
    ModeWords& modes = GetModeWords();
    // Skip and auto exclude each other, so turning skip either way clears auto.
    modes.autoMode = 0;
    const bool lineRead = Word(es::kCurrentLineRead) != 0;
    switch (GetUserConfigurationWord(kWordSkipStyle)) {
    case 0:
        // Style 0 only toggles skip on a line already read; on an unread line it forces skip off.
        SetSkipMode(lineRead ? skip.skipMode == 0 : 0);
        skip.skipRequest = 0;
        break;
    case 1:
        // With style 1 on an unread line, the request is toggled and the mode stays 0, so the
        // request waits. On a read line the request follows the new mode.
        if (lineRead) {
            SetSkipMode(skip.skipMode == 0);
            skip.skipRequest = skip.skipMode;
        } else {
            skip.skipRequest = skip.skipRequest == 0;
            SetSkipMode(0);
        }
        break;
    default:
        SetSkipMode(skip.skipMode == 0);
        skip.skipRequest = 0;
        break;
    }
    SetEngineStateWord(es::kSkipMirror, skip.skipMode);
    // Voice is stopped as soon as skipping starts, so a voice does not keep playing behind skipped
    // lines.
    if (skip.skipMode != 0) StopVoice();
}

void ToggleAuto() {
    ModeWords& modes = GetModeWords();
    if (modes.autoMode != 0) {
        modes.autoMode = 0;
        modes.autoWaitFrames = 0;
        if (modes.messageRevealState == 1) modes.messageRevealState = 2;
        return;
    }
    SetSkipMode(0);
    GetSkipState().skipRequest = 0;
    // The auto factor is derived from the speed. A stored speed giving 100 from the table makes v
    // = 155, so the factor is 155 / 16 + 1 = 10. Speed 0 gives 16 and speed 255 gives 1.
    const int v = 255 - SpeedFromTable(GetAutoSpeedTable(), GetUserConfigurationWord(kWordAutoSpeed));
    // A speed outside 0-255 must still leave auto mode on with a factor 1-16.
    modes.autoMode = std::clamp(v, 0, 255) / 16 + 1;
    if (modes.scriptWaitState != kWaitNone) ComputeAutoWait(10);
}

void HideWindow() {
    if (Word(es::kTextWindowShown) == 0) return;
    GetSystemMenuEntries().updateWindowMenuEnable(kWindowMenuHidden);
    // Closing over 1000 ms is 16 fade frames (1000 / 60).
    CloseTextWindow(1000);
    GetModeWords().systemScreenState = kSystemScreenHidden;
}

void ShowPanicPicture() {
    ModeWords& modes = GetModeWords();
    FinishGlyphRevealIfShowing();
    // The panic state is set before ApplyVolumes, so the volume pass sees it. Any older panic
    // graph is freed before the new load.
    modes.systemScreenState = kSystemScreenPanic;
    ApplyVolumes();
    DeletePanicPicture();
    g_panicGraph = kit::LoadImageFileToGraph("PANIC.BMP", 0);
    if (g_panicGraph != -1) return;
    ReportScriptMessage(kScriptError, "PANIC.BMP");
    // When the load fails, the screen state goes back to 0 so no empty panic screen is left
    // showing.
    modes.systemScreenState = 0;
    // The volumes were silenced for the picture; the sound comes back.
    ApplyVolumes();
}

void ConfirmLeaving() {
    const ScreenEntries& screens = GetScreenEntries();
    if (InRecollection())
        screens.openConfirmPanel(screens.getConfirmText("CONFIRM_KAISO"), kConfirmEndRecollection);
    else
        screens.openConfirmPanel(screens.getConfirmText("CONFIRM_EXIT"), kConfirmExit);
}

void RunAction(int n) {
    // ExecuteQuickButton does not call ActionAvailable, so the save-lock and game-mode limits are
    // checked again here for each action.
    const int lock = Word(es::kSaveLockLevel);
    switch (n) {
    case kQuickSkip: ToggleSkip(); break;
    case kQuickHideWindow: HideWindow(); break;
    case kQuickBacklog:
        FinishGlyphRevealIfShowing();
        GetScreenEntries().openTextBacklog();
        break;
    case kQuickAuto: ToggleAuto(); break;
    case kQuickSave:
        if (lock != 0 || Word(es::kGameMode) != kNormalGame) break;
        FinishGlyphRevealIfShowing();
        // The quick-save confirmation opens only when writeQuickSave returns 0.
        if (GetSaveEntries().writeQuickSave() == 0)
            GetScreenEntries().openConfirmPanel(GetScreenEntries().getConfirmText("CONFIRM_QS"), kConfirmQuickSaved);
        break;
    case kQuickLoad:
        if (lock > 1) break;
        FinishGlyphRevealIfShowing();
        GetSaveEntries().loadQuickSave();
        break;
    case kQuickSaveScreen:
        if (lock == 0) GetScreenEntries().openSaveLoadScreen(1, 0);
        break;
    case kQuickLoadScreen:
        FinishGlyphRevealIfShowing();
        if (lock <= 1) GetScreenEntries().openSaveLoadScreen(0, 0);
        break;
    case kQuickSettings:
        if (lock <= 2) GetScreenEntries().openConfigScreen(1);  // without transition
        break;
    case kQuickVoiceReplay:
        if (!GetSceneNames().lastVoice.empty()) PlayVoice(GetSceneNames().lastVoice);
        break;
    case kQuickExit:
    case kQuickExit2:
    case kQuickExit3: ConfirmLeaving(); break;
    case kQuickTitleHookA:
    case kQuickTitleHookB:
        FinishGlyphRevealIfShowing();
        RunTitleHookButton();
        break;
    case kQuickPanic: ShowPanicPicture(); break;
    default: break;
    }
}

// The picture a button shows in its state, and whether it is the hover
// picture that QB_OM_OFS moves.
int StateGraph(const QuickButton& b, bool popupStyle, bool& isHover) {
    isHover = false;
    int index = 0;
    // State 2 uses picture C. State 1 uses B only outside popup style; in popup style the hovered
    // button keeps A and the popup picture is drawn on top.
    if (b.state == 2)
        index = 2;
    else if (b.state == 1 && !popupStyle)
        index = 1;
    // A state without its own picture keeps the button visible with A.
    if (b.graphs[static_cast<std::size_t>(index)] == -1) index = 0;
    // Only the B picture counts as hover; DrawQuickButtons moves it by the style's popup offset.
    isHover = index == 1;
    return b.graphs[static_cast<std::size_t>(index)];
}

void LoadLayoutFromConfig(int shift, bool withWindow) {
    if (withWindow) {
        // Only the normal window takes its position and name-plate offsets from the configuration.
        // Without a window, the origin is 0,0 and the name-plate words stay as they were.
        SetEngineStateWord(es::kTextWindowX, Cell(kCellWinX));
        SetEngineStateWord(es::kTextWindowY, Cell(kCellWinY));
        SetEngineStateWord(es::kNamePlateOffsetX, Cell(kCellNamePlateOffsetX));
        SetEngineStateWord(es::kNamePlateOffsetY, Cell(kCellNamePlateOffsetY));
    } else {
        SetEngineStateWord(es::kTextWindowX, 0);
        SetEngineStateWord(es::kTextWindowY, 0);
    }
    // `shift` picks the normal (0) or full-screen (kFullScreenShift) set of text cells.
    SetEngineStateWord(es::kTextOffsetX, Cell(kCellOffsetX + shift));
    SetEngineStateWord(es::kTextOffsetY, Cell(kCellOffsetY + shift));
    SetEngineStateWord(es::kTextAreaWidth, Cell(kCellAreaW + shift));
    SetEngineStateWord(es::kTextAreaHeight, Cell(kCellAreaH + shift));
    SetEngineStateWord(es::kCharactersPerLine, Cell(kCellChars + shift));
    SetEngineStateWord(es::kMaximumLines, Cell(kCellLines + shift));
    SetEngineStateWord(es::kTextPitchX, Cell(kCellPitchX + shift));
    SetEngineStateWord(es::kLinePitch, Cell(kCellPitchLine + shift));
}

// Characters per line and lines from the text area, for one layout. A pitch
// of 0 or less gives no grid, so the layout's own values stay.
void DeriveTextGrid(int shift) {
    GameConfig& config = GetGameConfig();
    const int pitch = config.Cell(kCellPitchX + shift);
    const int linePitch = config.Cell(kCellPitchLine + shift);
    if (pitch <= 0 || linePitch <= 0) return;
    // The config cells themselves are overwritten here. An area 600 wide with pitch 24 gives 600 /
    // 24 - 1 = 24 characters. An area 130 high with line pitch 30 gives (130 - 10) / 30 = 4 lines.
    config.cells[static_cast<std::size_t>(kCellChars + shift)] = config.Cell(kCellAreaW + shift) / pitch - 1;
    config.cells[static_cast<std::size_t>(kCellLines + shift)] = (config.Cell(kCellAreaH + shift) - 10) / linePitch;
}

void LoadCustomWindowPicture() {
    FreeImage(g_pictures.window);
    g_pictures.window = Load(g_customWindowName);
    if (g_pictures.window == -1) ReportScriptMessage(kScriptError, g_customWindowName);
    // The name is recorded even when loading fails, so SetTextWindowMode does not retry the same
    // name on each call.
    g_pictures.customWindowLoaded = g_customWindowName;
    ImageSize(g_pictures.window, g_pictures.windowWidth, g_pictures.windowHeight);
}

}  // namespace

QuickButtonRow& GetQuickButtons() { return g_buttons; }

QuickButtonStyle& GetQuickButtonStyle() {
    static QuickButtonStyle style;
    return style;
}

SpeedTable& GetAutoSpeedTable() {
    static SpeedTable table;
    return table;
}

std::int32_t SpeedFromTable(const SpeedTable& table, std::int32_t stored) {
    const int count = std::min(table.count, static_cast<int>(table.values.size()));
    if (count <= 0) return stored;
    return table.values[static_cast<std::size_t>(std::clamp(stored, 0, count - 1))];
}
InterfacePictures& GetInterfacePictures() { return g_pictures; }
std::string& GetCustomTextWindowName() { return g_customWindowName; }
TextWindowFade& GetTextWindowFade() { return g_fade; }
void SetInterfaceImageLoader(InterfaceImageLoader loader) { g_loader = loader ? loader : LoadInterfaceImage; }

// ---- Loading ----

void LoadSystemImages() {
    // Loads every interface picture fresh. Each slot is freed before it is reloaded, so this can
    // be called again.
    const int style = GetQuickButtonStyle().type;
    for (int n = 1; n <= kQuickButtonCount; ++n) {
        QuickButton& b = g_buttons.buttons[static_cast<std::size_t>(n - 1)];
        for (int& image : b.images) FreeImage(image);
        for (int& graph : b.graphs) FreeGraph(graph);
        // A button's state is set to 0 only once its A picture loads. Buttons without one keep the
        // default record, and the row skips them while its state is negative.
        b = QuickButton{};
        // Room for any int, so the compiler can see nothing is cut.
        char name[24];
        std::snprintf(name, sizeof name, "SYS_QB%02dA", n);
        b.images[0] = Load(name);
        if (b.images[0] == -1) continue;
        b.state = 0;
        // Index 8 is the letter after the two-digit number, so the same buffer names the B and C
        // pictures. B is loaded only for style 0, since popup style never shows it.
        name[8] = 'B';
        if (style == 0) b.images[1] = Load(name);
        name[8] = 'C';
        b.images[2] = Load(name);
        ImageSize(b.images[0], b.width, b.height);
    }
    g_buttons.hovered = 0;
    for (int& image : g_buttons.popupImages) FreeImage(image);
    for (int& graph : g_buttons.popupGraphs) FreeGraph(graph);
    if (style == 1) {
        g_buttons.popupImages[0] = Load("SYS_QB_ON");
        g_buttons.popupImages[1] = Load("SYS_QB_ON2");
    }

    InterfacePictures& p = g_pictures;
    FreeImage(p.windowParts);
    p.windowParts = Load("win_parts");
    if (p.windowParts != -1 && !SliceablePartsPicture(p.windowParts)) {
        ReportScriptMessage(kScriptError, "win_parts");
        FreeImage(p.windowParts);
    }
    if (p.windowParts == -1) p.windowParts = GreyPartsPicture();

    FreeImage(p.clickWait);
    p.clickWaitFrameWidth = 0;
    const int frames = Cell(kCellClickWaitFrameCount);
    if (frames > 0) {
        p.clickWait = Load("sys_clickw");
        int w = 0, h = 0;
        ImageSize(p.clickWait, w, h);
        // A 256-pixel strip with 8 frames gives frames 32 pixels wide. Without a frame count the
        // width stays 0 and GetClickWaitStrip returns an empty strip.
        p.clickWaitFrameWidth = w / frames;
    }
    FreeImage(p.namePlate);
    p.namePlate = Load("sys_np");
    for (std::size_t i = 0; i < p.backlogParts.size(); ++i) {
        FreeImage(p.backlogParts[i]);
        p.backlogParts[i] = Load(kBacklogPartNames[i]);
    }
    FreeImage(p.choiceFrame);
    p.choiceFrame = Load("sys_sel");
    // This fallback is built from windowParts, so the parts picture has to be loaded before this
    // line.
    if (p.choiceFrame == -1) p.choiceFrame = BuildNineSliceImage(500, 40);
    FreeImage(p.choiceHoverFrame);
    p.choiceHoverFrame = Load("sys_sel2");
    FreeImage(p.window);
    FreeImage(p.window2);
    FreeImage(p.windowFace);
    p.customWindowLoaded.clear();
    FreeImage(p.nameBox);
    // With no positive name-plate size, nameBox stays -1 from the free above.
    if (Cell(kCellNamePlateWidth) > 0 && Cell(kCellNamePlateHeight) > 0)
        p.nameBox = kit::CreateArgbSoftImage(Cell(kCellNamePlateWidth), Cell(kCellNamePlateHeight));

    // Writing -1 makes mode 0 differ from the stored mode, so the call below goes through the full
    // mode-0 load instead of returning early.
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);
    ClearMessage();
}

// ---- Text-window modes ----

void SetTextWindowMode(int mode) {
    // Only modes 0 (normal), 1 (full screen) and 2 (custom picture) exist; any other value is
    // reported and leaves the mode unchanged.
    if (mode < 0 || mode > 2) {
        ReportScriptMessage(kScriptError, "TW_MODE " + std::to_string(mode));
        return;
    }
    InterfacePictures& p = g_pictures;
    if (mode == Word(es::kTextWindowMode)) {
        // A second window change with a new picture shows that picture; the
        // same mode otherwise changes nothing.
        if (mode != 2 || p.customWindowLoaded == g_customWindowName) return;
    }
    SetEngineStateWord(es::kTextWindowMode, mode);
    // Both grids are derived before the layout is loaded, so the derived characters and lines are
    // the ones copied into the engine-state words.
    if (Cell(kCellDeriveTextGrid) != 0) {
        DeriveTextGrid(0);
        DeriveTextGrid(kFullScreenShift);
    }
    switch (mode) {
    case 0:
        LoadLayoutFromConfig(0, true);
        LoadTextWindowImage(0);
        // The configured size holds only when sys_tw failed to load; otherwise the picture's own
        // size replaces it.
        p.windowWidth = Cell(kCellWinW);
        p.windowHeight = Cell(kCellWinH);
        if (p.window != -1) ImageSize(p.window, p.windowWidth, p.windowHeight);
        p.customWindowLoaded.clear();
        FreeImage(p.window2);
        p.window2 = Load("sys_tw2");
        FreeImage(p.windowFace);
        p.windowFace = Load("sys_tw_face");
        CreateTextWindowVariantGraphs();
        break;
    case 1:
        // Full screen loads no picture and sets the window origin to 0,0.
        LoadLayoutFromConfig(kFullScreenShift, false);
        break;
    default:
        // Mode 2 takes only the normal pitches. The other text words keep whatever the previous
        // mode left in them.
        SetEngineStateWord(es::kTextPitchX, Cell(kCellPitchX));
        SetEngineStateWord(es::kLinePitch, Cell(kCellPitchLine));
        LoadCustomWindowPicture();
        break;
    }
    // The backlog keeps the pitches of the mode just set.
    p.backlogPitchX = Word(es::kTextPitchX);
    p.backlogLinePitch = Word(es::kLinePitch);
    // Mode 1 has no window picture, so its graph is not rebuilt.
    if (mode != 1) RemakeGraph(p.window, p.windowGraph);
    NotifyTextWindowChanged();
}

void LoadTextWindowImage(int recreateGraph) {
    // The custom window of mode 2 keeps its own picture; the tint is for the
    // normal window, which mode 0 loads again.
    if (Word(es::kTextWindowMode) == 2) return;
    InterfacePictures& p = g_pictures;
    FreeImage(p.window);
    p.window = Load("sys_tw");
    if (p.window != -1 && GetUserConfigurationWord(kWordTintOn) != 0) {
        // The colour parts are masked to 8 bits and packed as red, green, blue. For example, red
        // 255, green 128 and blue 0 give 0xFF8000.
        const std::uint32_t tint = (static_cast<std::uint32_t>(GetUserConfigurationWord(kWordTintRed) & 0xFF) << 16) |
                                   (static_cast<std::uint32_t>(GetUserConfigurationWord(kWordTintGreen) & 0xFF) << 8) |
                                   static_cast<std::uint32_t>(GetUserConfigurationWord(kWordTintBlue) & 0xFF);
        int w = 0, h = 0;
        ImageSize(p.window, w, h);
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = kit::GetSoftImageRow(p.window, y);
            if (row == nullptr) break;
            // Each pixel keeps its own alpha and takes the tint colour, so the window keeps its
            // shape but becomes one flat colour.
            for (int x = 0; x < w; ++x) row[x] = (row[x] & 0xFF000000u) | tint;
        }
    }
    if (recreateGraph != 0) RemakeGraph(p.window, p.windowGraph);
}

void NotifyTextWindowChanged() {}

int GetTextWindowMode() { return Word(es::kTextWindowMode); }

// ---- Frames of any size ----

int BuildNineSliceImage(int width, int height) {
    if (width <= 0 || height <= 0) return -1;
    int parts = g_pictures.windowParts;
    int standIn = -1;
    if (!SliceablePartsPicture(parts)) parts = standIn = GreyPartsPicture();
    int pw = 0, ph = 0;
    ImageSize(parts, pw, ph);
    const int image = kit::CreateArgbSoftImage(width, height);
    if (image == -1) {
        kit::DeleteSoftImageHandle(standIn);
        return -1;
    }
    // A 48 by 48 parts picture gives a = b = 16 and a2 = b2 = 32, so each of the nine pieces is 16
    // by 16. The middle, the edges and the corners are tiled from these.
    const int a = pw / 3, a2 = 2 * pw / 3, b = ph / 3, b2 = 2 * ph / 3;
    auto piece = [&](int dx, int dy, int x1, int y1, int x2, int y2) {
        kit::TransferSoftImageRect(image, dx, dy, parts, x1, y1, x2 - x1, y2 - y1);
    };
    for (int y = b; y < height - b; y += b)
        for (int x = a; x < width - a; x += a) piece(x, y, a, b, a2, b2);
    for (int x = a; x < width - a; x += a) {
        piece(x, 0, a, 0, a2, b);
        piece(x, height - b, a, b2, a2, ph);
    }
    for (int y = b; y < height - b; y += b) {
        piece(0, y, 0, b, a, b2);
        piece(width - a, y, a2, b, pw, b2);
    }
    // The corners are placed after the tiles, over any tile that ran into a corner's area.
    piece(0, 0, 0, 0, a, b);
    piece(width - a, 0, a2, 0, pw, b);
    piece(0, height - b, 0, b2, a, ph);
    piece(width - a, height - b, a2, b2, pw, ph);
    kit::DeleteSoftImageHandle(standIn);
    return image;
}

// ---- Window fades ----

namespace {

// Without a running fade the level is what the window shows, whoever set
// `TextWindowShown`.
void SettleFadeLevel() {
    if (g_fade.framesLeft > 0) return;
    // Without a running fade, the level is read back from the shown word. A fade that is running
    // keeps its current level, so reversing it starts from there.
    g_fade.level = Word(es::kTextWindowShown) != 0 ? kFadeFull : 0;
}

}  // namespace

void OpenTextWindow(int ms) {
    if (Word(es::kTextWindowShown) != 0) return;
    SettleFadeLevel();
    // Durations under 120 ms (fewer than 2 frames) or any duration while skipping open at once.
    const int frames = ms / 60;
    g_fade.target = kFadeFull;
    if (frames < 2 || GetSkipState().skipMode != 0) {
        SetEngineStateWord(es::kTextWindowShown, 1);
        g_fade.level = kFadeFull;
        g_fade.framesLeft = 0;
        g_fade.step = 0;
        return;
    }
    // The step goes from the current level to full. From 0 over 1000 ms that is 16 frames of 65535
    // / 16 = 4095. The last frame snaps to the target, so rounding leaves no gap.
    g_fade.step = (kFadeFull - g_fade.level) / frames;
    g_fade.framesLeft = frames;
}

void CloseTextWindow(int ms) {
    // The close goes ahead while an opening fade runs, even though that fade has not yet set the
    // shown word.
    if (Word(es::kTextWindowShown) == 0 && g_fade.framesLeft <= 0) return;
    SettleFadeLevel();
    const int frames = ms / 60;
    // Closing clears the shown word at once. Opening sets it only when its fade ends
    // (StepTextWindowFade).
    SetEngineStateWord(es::kTextWindowShown, 0);
    g_fade.target = 0;
    if (frames < 2 || GetSkipState().skipMode != 0) {
        g_fade.level = 0;
        g_fade.framesLeft = 0;
        g_fade.step = 0;
        return;
    }
    // Closing from full over 500 ms is 8 frames, each step -65535 / 8 = -8191.
    g_fade.step = -g_fade.level / frames;
    g_fade.framesLeft = frames;
}

bool IsTextWindowFading() { return g_fade.framesLeft > 0; }

void StepTextWindowFade() {
    if (g_fade.framesLeft <= 0) return;
    g_fade.level += g_fade.step;
    // On the last frame the level is set to the target exactly, and an opening fade marks the
    // window shown.
    if (--g_fade.framesLeft > 0) return;
    g_fade.level = g_fade.target;
    if (g_fade.target == kFadeFull) SetEngineStateWord(es::kTextWindowShown, 1);
}

TextWindowLevels GetTextWindowLevels() {
    const int alpha = std::clamp(GetUserConfigurationWord(kWordWindowAlpha), 0, 255);
    if (!IsTextWindowFading()) return {alpha, 255};
    const int level = std::clamp(g_fade.level, 0, kFadeFull);
    // The levels are the window alpha scaled by the fade, plus a 0 to 255 level for the text. At
    // level 32768 with alpha 200 this gives (32768 * 200) >> 16 = 100 and 32768 >> 8 = 128.
    return {(level * alpha) >> 16, level >> 8};
}

// ---- Quick buttons ----

void DrawQuickButtons(int dy) {
    const EngineRuntime& rt = GetEngineRuntime();
    const QuickButtonStyle& style = GetQuickButtonStyle();
    const bool popupStyle = style.type == 1;
    const int zoomMax = GetGameConfig().quickButtonZoomMax;
    int ox = 0, oy = 0;
    ButtonOrigin(ox, oy);
    ox += rt.letterboxX;
    oy += rt.letterboxY + dy;
    const SkipState& skip = GetSkipState();
    for (int n = 1; n <= kQuickButtonCount; ++n) {
        QuickButton& b = g_buttons.buttons[static_cast<std::size_t>(n - 1)];
        if (b.state < 0) continue;
        // Skip and auto show state 2 while their mode or request is on. Otherwise they keep the
        // hover state only when hovered.
        if (n == kQuickSkip) b.state = skip.skipMode != 0 || skip.skipRequest != 0 ? 2 : (g_buttons.hovered == n ? b.state : 0);
        if (n == kQuickAuto) b.state = GetModeWords().autoMode != 0 ? 2 : (g_buttons.hovered == n ? b.state : 0);
        if (zoomMax > 0) {
            // Zoom grows by 10 per frame while hovered, up to zoomMax, and shrinks by 5 per frame
            // otherwise. The zoom changes even for buttons that are not drawn.
            if (g_buttons.hovered == n)
                b.zoom = std::min(b.zoom + 10, zoomMax);
            else
                b.zoom = std::max(b.zoom - 5, 0);
        }
        if (!ButtonDrawn(n)) continue;
        const bool dimmed = InRecollection() && IsSaveLoadButton(n) && Cell(kCellRecollectionStyle) == 2;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, dimmed ? 128 : 255);
        bool isHover = false;
        const int graph = StateGraph(b, popupStyle, isHover);
        const int x = ox + Cell(kCellButtonX + n - 1);
        const int y = oy + Cell(kCellButtonY + n - 1);
        if (b.zoom <= 0) {
            kit::DrawGraphAt(isHover ? x + style.popupDx : x, isHover ? y + style.popupDy : y, graph, 1);
            continue;
        }
        const int cx = x + b.width / 2;
        const int cy = y + b.height / 2;
        // The result is a half-width for a picture grown by zoom percent. An 80-pixel button at
        // zoom 20 gives 80 * 120 / 200 = 48, so it is drawn 96 wide around its centre.
        const int hw = b.width * (b.zoom + 100) / 200;
        const int hh = b.height * (b.zoom + 100) / 200;
        kit::DrawGraphStretched(cx - hw, cy - hh, cx + hw, cy + hh, graph, 1);
    }
    // The blend is put back to full alpha so dimmed buttons do not leave a half level for later
    // drawing.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    if (popupStyle && g_buttons.hovered >= 1 && g_buttons.hovered <= kQuickButtonCount) {
        const int n = g_buttons.hovered;
        // The hide-window button uses the second popup picture; every other button uses the first.
        const int graph = g_buttons.popupGraphs[n == kQuickHideWindow ? 1 : 0];
        kit::DrawGraphAt(ox + Cell(kCellButtonX + n - 1) + style.popupDx, oy + Cell(kCellButtonY + n - 1) + style.popupDy,
                         graph, 1);
    }
}

void UpdateQuickButtonHover() {
    const ModeWords& modes = GetModeWords();
    // When the screen state is 3 or higher, or the window is hidden, nothing changes, including
    // the hovered button.
    if (modes.systemScreenState >= 3 || Word(es::kTextWindowShown) == 0) return;
    for (QuickButton& b : g_buttons.buttons)
        if (b.state > 0) b.state = 0;
    ShowStandingStates();
    const int previous = g_buttons.hovered;
    int hovered = previous;
    // Outside scenes that take buttons, or while an effect runs, the previous hover is kept but
    // still checked below.
    if (SceneTakesButtons() && modes.effectBusy == kEffectNone) hovered = HitButton();
    if (hovered < 1 || hovered > kQuickButtonCount || g_buttons.buttons[static_cast<std::size_t>(hovered - 1)].state < 0 ||
        !ActionAvailable(hovered))
        hovered = 0;
    g_buttons.hovered = hovered;
    if (hovered == 0) return;
    g_buttons.buttons[static_cast<std::size_t>(hovered - 1)].state = 1;
    // The cursor sound plays only when the hovered button changes.
    if (hovered != previous) PlaySystemSe(kSystemSoundCursor);
}

// Returns true when the click was taken by the button row, so the scene should not also treat it
// as its own click.
bool ClickQuickButton(int) {
    const ModeWords& modes = GetModeWords();
    if (!SceneTakesButtons() || modes.effectBusy == kEffectBlocking || Word(es::kTextWindowShown) == 0) return false;
    UpdateQuickButtonHover();
    const int n = g_buttons.hovered;
    // A click on a button the player sees but may not use now (dimmed in a
    // recollection, or its action off) does nothing: it is not a click on
    // the scene, so it must not advance the text either.
    if (n == 0) return modes.effectBusy == kEffectNone && HitButton(false) != 0;
    QuickButton& b = g_buttons.buttons[static_cast<std::size_t>(n - 1)];
    // The pressed state is shown only when a C picture exists.
    if (b.images[2] != -1) b.state = 2;
    ExecuteQuickButton(n);
    return true;
}

void ReleaseQuickButton() {}

void ExecuteQuickButton(int action) {
    const ModeWords& modes = GetModeWords();
    if (action < 1 || action > kQuickButtonCount) return;
    // Actions run only with no system screen, no confirmation panel, no manpu wait and no picture
    // sequence or movie. The scene must also not be stopped or past kSceneBattle.
    if (modes.systemScreenState != 0 || modes.sceneMode == kSceneStopped || modes.sceneMode > kSceneBattle) return;
    if (modes.manpuWaitMode != 0 || modes.confirmPanelKind != 0) return;
    if (IsPictureSequenceRunning() || IsMovieOpen()) return;
    PlaySystemSe(kSystemSoundDecide);
    RunAction(action);
    // Clearing the hover first makes the update treat the button still under the mouse as newly
    // hovered. It takes state 1 again and the cursor sound follows the decide sound.
    g_buttons.hovered = 0;
    UpdateQuickButtonHover();
}

// ---- The panic picture ----

int GetPanicPictureGraph() { return g_panicGraph; }

void DrawPanicPicture() {
    const EngineRuntime& rt = GetEngineRuntime();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // The panic picture is drawn at the letterbox origin at full alpha.
    kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, g_panicGraph, 0);
}

void DeletePanicPicture() { FreeGraph(g_panicGraph); }

// ---- Graphs ----

void CreateTextWindowVariantGraphs() {
    RemakeGraph(g_pictures.window2, g_pictures.window2Graph);
    RemakeGraph(g_pictures.windowFace, g_pictures.windowFaceGraph);
}

void CreateQuickButtonGraphs() {
    for (QuickButton& b : g_buttons.buttons) {
        for (std::size_t i = 0; i < b.images.size(); ++i) {
            // Buttons without a picture have all of their graphs freed instead of rebuilt.
            if (b.state < 0) {
                FreeGraph(b.graphs[i]);
                continue;
            }
            RemakeGraph(b.images[i], b.graphs[i]);
        }
    }
    for (std::size_t i = 0; i < g_buttons.popupImages.size(); ++i) {
        // Popup graphs exist only in popup style; any other style frees them.
        if (PopupStyle())
            RemakeGraph(g_buttons.popupImages[i], g_buttons.popupGraphs[i]);
        else
            FreeGraph(g_buttons.popupGraphs[i]);
    }
}

void CreateClickWaitGraph() { RemakeGraph(g_pictures.clickWait, g_pictures.clickWaitGraph); }

ClickWaitStrip GetClickWaitStrip() {
    ClickWaitStrip strip;
    // Without a graph or a frame width, the default strip is returned.
    if (g_pictures.clickWaitGraph == -1 || g_pictures.clickWaitFrameWidth <= 0) return strip;
    int w = 0;
    strip.graph = g_pictures.clickWaitGraph;
    strip.frameWidth = g_pictures.clickWaitFrameWidth;
    // Each frame is the full height of the strip picture.
    ImageSize(g_pictures.clickWait, w, strip.frameHeight);
    return strip;
}

}  // namespace tsuzuri
