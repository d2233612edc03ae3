#include "engine/input_routing.h"

#include <string>
#include <string_view>
#include <iterator>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "core/title_hooks.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "engine/scene_resets.h"
#include "engine/screen_modes.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "screens/seltree.h"
#include "screens/staff_roll.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "screens/system_menu.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "screens/battle_game.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// UserConfiguration words the routing reads.
constexpr int kVoiceContinuesWord = 63;  // a click does not stop the voice
constexpr int kWheelOpensTextBacklog = 56;

// keyDisabled flags, cells from kCellKeyDisabled on.
enum KeyDisabledFlag : int { kKeyW = 0, kKeysSaveLoad = 1, kKeyA = 2, kKeyR = 3, kKeysUpDown = 4, kKeysPage = 5 };

std::int32_t g_standardSizeItemShown = 0;
std::array<std::uint8_t, 256> g_handledKeys{};
// Presses read from the kit that a poll stopped before handing on. The kit
// gives a tap's press only once, so they are kept here for the next poll.
std::array<std::uint8_t, 256> g_pressesWaiting{};

int GameMode() { return GetEngineStateWord(es::kGameMode); }
bool InSceneModes1To3(int scene) { return scene >= kSceneScript && scene <= kSceneClickMap; }

bool IsOutsideGameArea() {
    const EngineRuntime& runtime = GetEngineRuntime();
    return runtime.mouseX >= runtime.gameWidth || runtime.mouseY >= runtime.gameHeight;
}

// The message of a click wait: a message still being revealed is completed
// first (the wait stays), otherwise it is cleared and the wait ends.
void ReleaseClickClearsWait() {
    ModeWords& modes = GetModeWords();
    if (modes.messageRevealState != 0) {
        FinishGlyphReveal();
        return;
    }
    ClearMessage();
    modes.scriptWaitState = kWaitNone;
}

void ShowHiddenTextWindow() {
    UpdateWindowMenuEnable(0);
    OpenTextWindow(500);
    GetModeWords().systemScreenState = 0;
}

void SetCtrlSkip(int on) {
    SkipState& skip = GetSkipState();
    skip.skipMode = on;
    skip.ctrlSkip = on;
    SetEngineStateWord(es::kSkipMirror, on);
}

// ---- Dropped scripts ----

// "C:\dev\SCENE01.TXT" -> "SCENE01": the name without folder and extension.
std::string ScriptNameFromPath(std::string_view path) {
    std::size_t slash = kit::FindLastSjisCharOf(path, "\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = kit::FindLastSjisCharOf(name, ".");
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

bool TakeDroppedScript() {
    if (kit::GetDroppedFileCount() == 0) return false;
    std::string path;
    if (kit::PopDroppedFilePath(path) == 0) {
        ResetToScriptMode();
        GetModeWords().sceneMode = kSceneScript;
        ResetMainScriptDepths();
        JumpToScriptLabel(ScriptNameFromPath(path), 0);
        ResetSpritePositions();
    }
    kit::ClearDroppedFiles();  // further names dropped at the same time are forgotten
    return true;
}

// ---- Window menu ----

enum class MenuOutcome { kUsed, kContinue };

void OpenConfirmation(std::string_view key, int kind) {
    OpenConfirmPanel(GetConfirmText(key), kind);
}

MenuOutcome ReturnToTitle() {
    if (GetModeWords().sceneMode != kSceneStaffRoll) {
        OpenConfirmation("CONFIRM_TITLE", 3);
        return MenuOutcome::kUsed;
    }
    // The staff roll has no panel: the title comes back at once.
    ResetToScriptMode();
    SetEngineStateWord(es::kGameMode, 0);
    SetBackground("S000", 1);
    JumpToTitleScript();
    return MenuOutcome::kUsed;
}

MenuOutcome ShowStandardSize() {
    if (IsPictureSequenceRunning()) return MenuOutcome::kUsed;
    kit::DeleteWindowMenuItem(kit::Sj("標準サイズ"));
    g_standardSizeItemShown = 0;
    GetEngineRuntime().windowExtendRate = 1.0;
    kit::SetWindowDisplayScale(1.0, -1.0);
    return MenuOutcome::kContinue;
}

struct MenuRoute {
    const char* utf8Name;
    MenuOutcome (*act)();
};

// In the order the picks are looked at; the first pick found is acted on
// and the others stay for the next poll.
const MenuRoute kMenuRoutes[] = {
    {"セーブ", [] { OpenSaveLoadScreen(1, 1); return MenuOutcome::kUsed; }},
    {"ロード",
     [] {
         OpenSaveLoadScreen(0, 1);
         GetEngineRuntime().mouseButtons = 0;
         return MenuOutcome::kUsed;
     }},
    {"設定", [] { OpenConfigScreen(1); return MenuOutcome::kUsed; }},
    {"終了", [] { OpenConfirmation("CONFIRM_EXIT", 2); return MenuOutcome::kUsed; }},
    {"ゲーム終了", [] { OpenConfirmation("CONFIRM_EXIT", 2); return MenuOutcome::kUsed; }},
    {"回想終了", [] { OpenConfirmation("CONFIRM_KAISO", 8); return MenuOutcome::kUsed; }},
    {"タイトルへ戻る", ReturnToTitle},
    {"標準サイズ", ShowStandardSize},
    {"最大化",
     [] {
         if (!IsPictureSequenceRunning()) SetScreenMode(kMaximizedMode);
         return MenuOutcome::kUsed;
     }},
};

// The routes' names in Shift-JIS, converted once: the picks are looked at
// every frame.
const std::vector<std::string>& MenuRouteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const MenuRoute& route : kMenuRoutes) out.push_back(kit::Sj(route.utf8Name));
        return out;
    }();
    return names;
}

bool TakeWindowMenuPicks() {
    if (GetConfigurationState().screenMode != kWindowMode) return false;
    // While media or a manga-symbol wait holds the screen every pick is
    // dropped, none kept for later: a pick acted on after a movie would come
    // as a surprise.
    bool busy = GetModeWords().manpuWaitMode != 0 || IsMovieOpen() || IsPictureSequenceRunning();
    const std::vector<std::string>& names = MenuRouteNames();
    for (std::size_t i = 0; i < std::size(kMenuRoutes); ++i) {
        if (kit::TakeWindowMenuItemSelected(names[i]) == 0 || busy) continue;
        if (kMenuRoutes[i].act() == MenuOutcome::kUsed) return true;
    }
    return false;
}

// ---- Window scale ----

void FollowWindowScale() {
    EngineRuntime& runtime = GetEngineRuntime();
    double scale = kit::GetWindowDisplayScale();
    if (scale == runtime.windowExtendRate) return;
    if (GetConfigurationState().screenMode == kMaximizedMode) LeaveMaximizedMode();
    int sizeMode = GetGameConfig().Cell(kCellWindowSizeMode);
    if (sizeMode == 1 || (sizeMode == 2 && scale < 1.0)) {
        kit::SetWindowDisplayScale(runtime.windowExtendRate, -1.0);  // the resize is undone
        return;
    }
    if (scale != 1.0 && g_standardSizeItemShown == 0) {
        kit::AddWindowMenuItem("", kit::Sj("標準サイズ"));
        g_standardSizeItemShown = 1;
    }
    runtime.windowExtendRate = scale;
}

// ---- Mouse and keys ----

bool TakeMouse() {
    EngineRuntime& runtime = GetEngineRuntime();
    int x = 0;
    int y = 0;
    kit::GetMousePosition(&x, &y);
    runtime.rawMouseX = x;
    runtime.rawMouseY = y;
    int gameX = x - runtime.letterboxX;
    int gameY = y - runtime.letterboxY;
    // The move handler runs on every change and at least every eighth frame.
    if (gameX != runtime.mouseX || gameY != runtime.mouseY || (runtime.frameCounter & 7) == 0) {
        runtime.mouseX = gameX;
        runtime.mouseY = gameY;
        HandleMouseMove();
    }

    int buttons = kit::GetMouseButtonBits();
    SetEngineStateWord(es::kMouseButtons, buttons);
    if (buttons != runtime.mouseButtons) {
        int changed = buttons ^ runtime.mouseButtons;
        runtime.mouseButtons = buttons;
        int pressed = changed & buttons;
        int released = changed & ~buttons;
        if (pressed != 0 && HandleMouseDown(pressed) != 0) return true;
        if (released != 0 && HandleMouseUp(released) != 0) return true;
    }

    runtime.wheelDelta = kit::TakeMouseWheelNotches(1);
    return runtime.wheelDelta != 0 && HandleMouseWheel() != 0;
}

bool TakeKeys() {
    std::uint8_t keys[256] = {};
    kit::GetAllKeyStates(keys);
    for (std::size_t code = 0; code < g_pressesWaiting.size(); ++code) keys[code] |= g_pressesWaiting[code];
    g_pressesWaiting.fill(0);
    EngineRuntime& runtime = GetEngineRuntime();
    runtime.shiftHeld = (keys[scan_code::kLeftShift] || keys[scan_code::kRightShift]) ? 1 : 0;
    runtime.ctrlHeld = (keys[scan_code::kLeftCtrl] || keys[scan_code::kRightCtrl]) ? 1 : 0;
    // Each change is marked handled as it is handed on; the poll stops at
    // the first key used, and the changes after it stay changes next time,
    // so no press or release is lost.
    for (int code = 0; code < 256; ++code) {
        std::uint8_t held = keys[code] != 0 ? 1 : 0;
        if (held == g_handledKeys[code]) continue;
        g_handledKeys[code] = held;
        if (held ? HandleKeyDown(code) != 0 : HandleKeyUp(code) != 0) {
            for (int later = code + 1; later < 256; ++later)
                if (keys[later] != 0 && g_handledKeys[later] == 0) g_pressesWaiting[later] = 1;
            return true;
        }
    }
    return false;
}

// ---- The key table ----

enum class KeyCondition { kAlways, kGameStarted, kInGame };

struct KeyRoute {
    int code;
    int disabledFlag;  // keyDisabled index, -1 none
    KeyCondition condition;
    void (*act)();
};

void WheelByKey(int delta) {
    GetEngineRuntime().wheelDelta = delta;
    HandleMouseWheel();
}

void PageKey(int delta, bool opensBacklog) {
    ModeWords& modes = GetModeWords();
    if (modes.systemScreenState == 3) {
        GetEngineRuntime().wheelDelta = delta;
        ScrollSceneBacklogByWheel();
    } else if (opensBacklog && InSceneModes1To3(modes.sceneMode) && modes.confirmPanelKind == 0 &&
               (modes.systemScreenState == 0 || modes.systemScreenState == 7)) {
        // Only where the wheel reaches the scene: over another screen or a
        // panel the backlog would leave that one open for good.
        OpenSceneBacklog();
    }
}

const KeyRoute kKeyRoutes[] = {
    {scan_code::kEscape, -1, KeyCondition::kAlways, [] { HandleMouseDown(kRightButton); }},
    {scan_code::kBackspace, -1, KeyCondition::kGameStarted, [] { ExecuteQuickButton(3); }},
    {scan_code::kW, kKeyW, KeyCondition::kAlways,
     [] { SetScreenMode(GetConfigurationState().screenMode == kMaximizedMode ? kWindowMode : kMaximizedMode); }},
    {scan_code::kR, kKeyR, KeyCondition::kGameStarted, [] { ExecuteQuickButton(10); }},
    {scan_code::kEnter, -1, KeyCondition::kAlways, [] { HandleMouseDown(kLeftButton); }},
    {scan_code::kKeypadEnter, -1, KeyCondition::kAlways, [] { HandleMouseDown(kLeftButton); }},
    {scan_code::kLeftCtrl, -1, KeyCondition::kAlways, [] { StopVoice(); SetCtrlSkip(1); }},
    {scan_code::kRightCtrl, -1, KeyCondition::kAlways, [] { StopVoice(); SetCtrlSkip(1); }},
    {scan_code::kA, kKeyA, KeyCondition::kGameStarted, [] { ExecuteQuickButton(4); }},
    {scan_code::kS, kKeysSaveLoad, KeyCondition::kInGame, [] { ExecuteQuickButton(5); }},
    {scan_code::kL, kKeysSaveLoad, KeyCondition::kAlways, [] { ExecuteQuickButton(6); }},
    {scan_code::kSpace, -1, KeyCondition::kGameStarted,
     [] {
         if (GetModeWords().systemScreenState == 1)
             ShowHiddenTextWindow();
         else if (GetEngineStateWord(es::kTextWindowShown) != 0)
             ExecuteQuickButton(2);
     }},
    {scan_code::kUp, kKeysUpDown, KeyCondition::kGameStarted, [] { WheelByKey(2); }},
    {scan_code::kPageUp, kKeysPage, KeyCondition::kGameStarted, [] { PageKey(2, true); }},
    {scan_code::kDown, kKeysUpDown, KeyCondition::kGameStarted, [] { WheelByKey(-2); }},
    {scan_code::kPageDown, kKeysPage, KeyCondition::kGameStarted, [] { PageKey(-2, false); }},
};

bool KeyAllowed(const KeyRoute& route) {
    if (route.disabledFlag >= 0 && GetGameConfig().Cell(kCellKeyDisabled + route.disabledFlag) != 0) return false;
    switch (route.condition) {
    case KeyCondition::kGameStarted:
        return GameMode() != 0;
    case KeyCondition::kInGame:
        return GameMode() == 1;
    default:
        return true;
    }
}

// ---- Mouse-down steps ----

// A click during an effect: 1 a skippable picture sequence or movie ends
// (the click is not used), 2 the screen transition is cut short.
int ClickDuringEffect(bool& decided) {
    ModeWords& modes = GetModeWords();
    decided = true;
    if (modes.effectBusy == kEffectBlocking) {
        if (GetEngineStateWord(es::kMovieNotSkippable) != 1) {
            if (GetMoviePlayback().movieDisplayKind == 0 && IsPictureSequenceRunning()) {
                StopPictureSequence();
                FadeStopSeOneShot();
                modes.effectBusy = kEffectNone;
                UpdateWindowMenuEnable(0);
            }
            EngineRuntime& runtime = GetEngineRuntime();
            if (GetMoviePlayback().movieDisplayKind == 2 && runtime.movieEnded == 0 && IsMovieOpen()) {
                CloseMovieByClick();
                runtime.movieEnded = 0;
                modes.effectBusy = kEffectNone;
                DeleteExtractedMovie();
            }
        }
        return 0;
    }
    if (modes.effectBusy == kEffectTransition) {
        SetEngineStateWord(es::kTransitionClickSkipped, 1);
        CutTransitionShort();
        modes.effectBusy = kEffectNone;
        SetEngineStateWord(es::kTransitionSpeed, 0);
        return 1;
    }
    decided = false;
    return 0;
}

// Step 7: the open system screen takes the click.
bool ClickOnSystemScreen(int flags) {
    ModeWords& modes = GetModeWords();
    switch (modes.systemScreenState) {
    case 1:
        ShowHiddenTextWindow();
        return true;
    case 2:
        HandleTextBacklogClick(flags);
        return true;
    case 3:
        HandleSceneBacklogClick(flags);
        return true;
    case 4:
        HandleConfigScreenClick(flags);
        return true;
    case 5:
        HandleSaveLoadScreenClick(flags);
        return true;
    case 6:
        HandleTitleHookScreenClick(flags);
        return true;
    case 7:  // the panic picture: the sound comes back
        modes.systemScreenState = 0;
        ApplyVolumes();
        DeletePanicPicture();
        return true;
    default:
        return false;
    }
}

// Step 11: the scene takes the click. 1 or 0 when decided, -1 to go on to
// the script's wait.
int ClickOnScene(int flags) {
    ModeWords& modes = GetModeWords();
    switch (modes.sceneMode) {
    case kSceneScript: {
        SkipPendingControlDelay();
        if (IsOutsideGameArea()) return 0;
        SkipState& skip = GetSkipState();
        if (skip.skipMode != 0) {
            skip.skipMode = 0;
            skip.skipRequest = 0;
            SetEngineStateWord(es::kSkipMirror, 0);
            UpdateQuickButtonHover();
            return 1;
        }
        if (modes.autoMode != 0) {
            modes.autoMode = 0;
            UpdateQuickButtonHover();
            return 1;
        }
        return ClickQuickButton(flags) ? 1 : -1;
    }
    case kSceneChoices:
        if (ClickQuickButton(flags)) return 1;
        [[fallthrough]];
    case kSceneClickMap:
        if (ClickMapHasNoBase() && ClickQuickButton(flags)) return 1;
        DecideChoice(flags);
        return 1;
    case kSceneBattle:
        SkipPendingControlDelay();
        HandleBattleGameClick(flags);
        return 1;
    case kSceneGallery:
        HandleGalleryClick(flags);
        return 1;
    case kSceneStaffRoll:
        HandleStaffRollClick(flags);
        return 1;
    case kSceneScenarioTree:
        HandleSeltreeClick(flags);
        return 1;
    case kSceneTitleHook:
        HandleTitleHookSceneClick(flags);
        return 1;
    default:
        return -1;
    }
}

// Step 12: a left click releases the script's wait.
int ClickOnScriptWait(int flags) {
    if ((flags & kLeftButton) == 0) return 0;
    ModeWords& modes = GetModeWords();
    switch (modes.scriptWaitState) {
    case kWaitNone:
        FinishGlyphRevealIfShowing();
        return 1;
    case kWaitClickClears:
        ReleaseClickClearsWait();
        return 1;
    case kWaitClickKeeps:
    case kWaitVoice:
    case kWaitSe:
    case kWaitVoiceAndSe:
        modes.scriptWaitState = kWaitNone;
        return 1;
    case kWaitBgMovement:
        return 1;  // taken; only the movement's end releases it
    default:
        return 0;
    }
}

}  // namespace

std::int32_t& StandardSizeItemShown() { return g_standardSizeItemShown; }
std::array<std::uint8_t, 256>& HandledKeyStates() { return g_handledKeys; }

void ResetInputRouting() {
    g_standardSizeItemShown = 0;
    g_handledKeys.fill(0);
    g_pressesWaiting.fill(0);
}

int PollInputEvents() {
    if (TakeDroppedScript()) return 1;
    if (kit::IsMainWindowActive() == 0) {
        // An inactive window takes no input; a press kept from before the
        // focus went is dropped as the kit drops its own.
        g_pressesWaiting.fill(0);
        return 0;
    }
    if (TakeWindowMenuPicks()) return 1;
    FollowWindowScale();
    if (TakeMouse()) return 1;
    if (TakeKeys()) return 1;
    return 0;
}

int HandleMouseDown(int flags) {
    ModeWords& modes = GetModeWords();
    const EngineRuntime& runtime = GetEngineRuntime();

    // Inside a sprite or object move only the move hears a click: a left
    // click ends it, unless the script ignores clicks.
    if (IsBlockingMoveRunning()) {
        if ((flags & kLeftButton) != 0 && GetEngineStateWord(es::kIgnoreClicks) == 0) CutBlockingMoveShort();
        return 1;
    }

    if (modes.sceneMode >= kSceneScript && modes.sceneMode <= kSceneGallery && !ChoiceHasCancelTarget() &&
        HandleSystemMenuClick(flags) != 0)
        return 1;
    if (runtime.mouseY < 0) return 0;  // above the game area
    if (modes.confirmPanelKind != 0) {
        HandleConfirmPanelClick(flags);
        return 1;
    }
    if (modes.timedWaitMs != 0 && GetEngineStateWord(es::kWaitsNotSkippable) == 0) modes.timedWaitMs = 0;
    if ((flags & kLeftButton) != 0 && GetUserConfigurationWord(kVoiceContinuesWord) == 0) StopVoice();
    if (modes.inlineClickWait == 1) modes.inlineClickWait = 2;
    if (ClickOnSystemScreen(flags)) return 1;

    if (GetEngineStateWord(es::kIgnoreClicks) != 0 || modes.titleModeFlags == 3) return 0;
    bool decided = false;
    int used = ClickDuringEffect(decided);
    if (decided) return used;
    if (modes.manpuWaitMode == 2 && (flags & kLeftButton) != 0) {
        SkipManpuOnClick();
        return 1;
    }
    int scene = ClickOnScene(flags);
    if (scene >= 0) return scene;
    return ClickOnScriptWait(flags);
}

int HandleMouseUp(int flags) {
    ModeWords& modes = GetModeWords();
    switch (modes.systemScreenState) {
    case 2:
        ReleaseTextBacklogButton();
        return 1;
    case 4:
        ReleaseConfigScreenButton();
        return 1;
    case 6:
        ReleaseTitleHookScreenButton();
        return 1;
    default:
        break;
    }
    switch (modes.sceneMode) {
    case kSceneScript:
        ReleaseQuickButton();
        return 0;
    case kSceneBattle:
        ReleaseBattleGameButton();
        return 0;
    case kSceneGallery:
        ReleaseGalleryButton();
        return 0;
    case kSceneScenarioTree:
        ReleaseSeltreeButton();
        return 1;
    default:
        return 0;
    }
}

void HandleMouseMove() {
    ModeWords& modes = GetModeWords();
    if (modes.confirmPanelKind != 0) {
        UpdateConfirmPanelHover();
        return;
    }
    switch (modes.systemScreenState) {
    case 2:
        UpdateTextBacklogHover();
        return;
    case 4:
        UpdateSystemMenuHover();
        UpdateConfigScreenHover();
        return;
    case 5:
        UpdateSystemMenuHover();
        UpdateSaveLoadScreenHover();
        return;
    case 6:
        UpdateTitleHookScreenHover();
        return;
    default:
        break;
    }
    if (modes.sceneMode >= kSceneScript && modes.sceneMode <= kSceneGallery) UpdateSystemMenuHover();
    switch (modes.sceneMode) {
    case kSceneScript:
        UpdateQuickButtonHover();
        break;
    case kSceneChoices:
        UpdateQuickButtonHover();
        UpdateChoiceHover();
        if (ClickMapHasNoBase()) UpdateQuickButtonHover();
        break;
    case kSceneClickMap:
        UpdateChoiceHover();
        if (ClickMapHasNoBase()) UpdateQuickButtonHover();
        break;
    case kSceneBattle:
        UpdateBattleGameHover();
        break;
    case kSceneGallery:
        UpdateGalleryHover();
        break;
    case kSceneScenarioTree:
        UpdateSeltreeHover();
        break;
    default:
        break;
    }
}

int HandleMouseWheel() {
    ModeWords& modes = GetModeWords();
    int delta = GetEngineRuntime().wheelDelta;
    if (IsPictureSequenceRunning()) return 0;
    if (modes.confirmPanelKind != 0) return 1;  // swallowed
    if (modes.sceneMode == kSceneGallery) {
        ScrollGalleryByWheel();
        return 1;
    }
    if (GameMode() == 0) return 0;
    switch (modes.systemScreenState) {
    case 0:
    case 7:
        break;
    case 2:
        ScrollTextBacklogByWheel();
        return 1;
    case 3:
        ScrollSceneBacklogByWheel();
        return 1;
    case 6:
        ScrollTitleHookScreenByWheel();
        return 1;
    default:  // 1 window hidden, 4 settings, 5 save and load
        return 0;
    }
    if (InSceneModes1To3(modes.sceneMode)) {
        if (IsOutsideGameArea()) return 0;
        if (delta < 0) {  // toward the player: like a click on a message wait
            if (GetUserConfigurationWord(kVoiceContinuesWord) == 0) StopVoice();
            if (modes.scriptWaitState == kWaitClickClears)
                ReleaseClickClearsWait();
            else if (modes.scriptWaitState == kWaitClickKeeps)
                modes.scriptWaitState = kWaitNone;
            return 1;
        }
        if (delta > 0 && modes.messageRevealState == 0) {  // away: the backlog
            FinishGlyphRevealIfShowing();
            if (GetUserConfigurationWord(kWheelOpensTextBacklog) != 0)
                OpenTextBacklog();
            else
                OpenSceneBacklog();
            return 1;
        }
        return 0;
    }
    if (modes.sceneMode == kSceneBattle) {
        ScrollBattleGameByWheel();
        return 1;
    }
    return 0;
}

int HandleKeyDown(int scanCode) {
    if (GetModeWords().confirmPanelKind == 1) return 1;  // the name entry takes every key
    for (const KeyRoute& route : kKeyRoutes) {
        if (route.code != scanCode) continue;
        if (!KeyAllowed(route)) return 0;
        route.act();
        return 1;
    }
    return 0;
}

int HandleKeyUp(int scanCode) {
    if (scanCode != scan_code::kLeftCtrl && scanCode != scan_code::kRightCtrl) return 0;
    // Releasing Ctrl stops skipping, also when the player had switched it on.
    SetCtrlSkip(0);
    return 1;
}

}  // namespace tsuzuri
