#include "screens/window_menu.h"

#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/sjis.h"
#include "kit/window_menu.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr int kSystemScreenSettings = 4;
constexpr int kSystemScreenSaveLoad = 5;

int g_restriction = 0;

// Restriction or SaveLockLevel n: 1 no saving, 2 neither saving nor
// loading, 3 nothing but quitting.
void Restrict(WindowMenuSwitches& s, int level) {
    if (level >= 1 && level <= 3) s.save = false;
    if (level >= 2 && level <= 3) s.load = false;
    if (level == 3) s.menu = s.title = false;
}

void SetItem(const char* utf8Name, bool enabled) {
    // An item the menu does not hold now (no recollection, no scaling) is
    // simply not there to grey.
    kit::SetWindowMenuItemEnabled(kit::Sj(utf8Name), enabled ? 1 : 0);
}

}  // namespace

WindowMenuSwitches DecideWindowMenuSwitches(int restriction) {
    const ModeWords& modes = GetModeWords();
    WindowMenuSwitches s;
    if (modes.systemScreenState == kSystemScreenSettings || modes.windowMenuEnabled == 0) s.quit = false;
    Restrict(s, restriction);
    Restrict(s, GetEngineStateWord(es::kSaveLockLevel));
    if (modes.systemScreenState > 1) {
        s.save = s.load = s.menu = s.title = false;
        if (modes.systemScreenState == kSystemScreenSaveLoad) s.title = true;
    }
    // Saving belongs to a game in progress: never on the title or in a
    // recollection.
    if (GetEngineStateWord(es::kGameMode) != 1) s.save = false;
    if (modes.titleModeFlags == 1) s.title = false;
    // Until the script allows the menu nothing can be picked.
    if (modes.windowMenuEnabled == 0) s.save = s.load = s.menu = s.title = false;
    return s;
}

WindowMenuSwitches EnableWindowMenuItems(int restriction) {
    g_restriction = restriction >= 1 && restriction <= 3 ? restriction : 0;
    const WindowMenuSwitches s = DecideWindowMenuSwitches(g_restriction);
    SetItem("ゲーム終了", s.quit);
    SetItem("セーブ", s.save);
    SetItem("ロード", s.load);
    for (const char* name : {"設定", "終了", "回想終了", "最大化", "標準サイズ"}) SetItem(name, s.menu);
    SetItem("タイトルへ戻る", s.title);
    return s;
}

int GetWindowMenuRestriction() { return g_restriction; }

void BuildWindowMenuBar(int add) {
    kit::ClearWindowMenu();
    if (GetConfigurationState().screenMode != 0) return;  // only a framed window has the menu
    // The staff roll, to the end of its closing fade, offers only the way
    // back to the title: a game saved there could not resume the roll.
    if (add != 0 && GetModeWords().sceneMode == kSceneStaffRoll) {
        kit::AddWindowMenuItem("", kit::Sj("タイトルへ戻る"));
        SetItem("タイトルへ戻る", true);
        return;
    }
    if (add != 0) {
        for (const char* name : {"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化"})
            kit::AddWindowMenuItem("", kit::Sj(name));
        if (GetEngineRuntime().windowExtendRate != 1.0) kit::AddWindowMenuItem("", kit::Sj("標準サイズ"));
        if (GetEngineStateWord(es::kGameMode) == 2) kit::AddWindowMenuItem(kit::Sj("終了"), kit::Sj("回想終了"));
    }
    EnableWindowMenuItems(g_restriction);
}

}  // namespace tsuzuri
