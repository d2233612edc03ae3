// The window menu on the kit's menu strip: which items a rebuilt menu holds,
// and which the player can pick in each state, by the one rule set.
#include "screens/window_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace es = engine_state;

namespace {

// Every item a pick can latch (the parent "終了" only opens its list).
const char* const kPickable[] = {"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化", "回想終了", "標準サイズ"};

// Starts each case in a running game, in window mode, with the menu allowed by the script and
// restriction 0.
class WindowMenuRules : public testing_support::HeadlessKitTest<640, 480> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetModeWords() = ModeWords{};
        GetModeWords().windowMenuEnabled = 1;
        GetScriptVariables().engineState.fill(0);
        SetEngineStateWord(es::kGameMode, 1);
        GetConfigurationState().screenMode = 0;
        GetEngineRuntime() = EngineRuntime{};
        EnableWindowMenuItems(0);
    }

    // The items the player could pick now, as the kit answers picks.
    static std::string Pickable() {
        std::string out;
        for (const char* name : kPickable) {
            kit::HeadlessPushMenuPick(kit::Sj(name));
            kit::PumpWindowMessages();
            if (kit::TakeWindowMenuItemSelected(kit::Sj(name)) == 1) out += (out.empty() ? "" : " ") + std::string(name);
        }
        return out;
    }

    static bool Shown(const char* name) {
        kit::WindowMenuBox box{};
        // An item has a box, and the call returns 0, only while it is in the menu.
        return kit::GetWindowMenuItemBox(kit::Sj(name), &box) == 0;
    }
};

}  // namespace

// Each case builds the bar with every item present, then sets game mode, lock and screen, and
// applies the restriction. The picks therefore show only which items are enabled.
TEST_F(WindowMenuRules, EnableTable) {
    struct Case {
        const char* what;
        int gameMode;
        int lock;
        int restriction;
        void (*prepare)();
        const char* pickable;
    };
    const char* kAll = "ゲーム終了 タイトルへ戻る セーブ ロード 設定 最大化 回想終了 標準サイズ";
    const Case cases[] = {
        {"in game", 1, 0, 0, nullptr, kAll},
        {"before the script allows the menu", 1, 0, 0, [] { GetModeWords().windowMenuEnabled = 0; }, ""},
        {"no saving", 1, 0, 1, nullptr, "ゲーム終了 タイトルへ戻る ロード 設定 最大化 回想終了 標準サイズ"},
        {"no saving or loading", 1, 0, 2, nullptr, "ゲーム終了 タイトルへ戻る 設定 最大化 回想終了 標準サイズ"},
        {"a modal screen", 1, 0, 3, nullptr, "ゲーム終了"},
        {"save lock 1", 1, 1, 0, nullptr, "ゲーム終了 タイトルへ戻る ロード 設定 最大化 回想終了 標準サイズ"},
        {"save lock 3", 1, 3, 0, nullptr, "ゲーム終了"},
        {"an unknown restriction counts as none", 1, 0, 7, nullptr, kAll},
        {"the settings screen", 1, 0, 3, [] { GetModeWords().systemScreenState = 4; }, ""},
        {"the save screen", 1, 0, 3, [] { GetModeWords().systemScreenState = 5; }, "ゲーム終了 タイトルへ戻る"},
        {"the save screen in title mode 1", 1, 0, 3,
         [] {
             GetModeWords().systemScreenState = 5;
             GetModeWords().titleModeFlags = 1;
         },
         "ゲーム終了"},
        {"the text backlog", 1, 0, 3, [] { GetModeWords().systemScreenState = 2; }, "ゲーム終了"},
        {"the title: no saving outside a game", 0, 0, 0, nullptr,
         "ゲーム終了 タイトルへ戻る ロード 設定 最大化 回想終了 標準サイズ"},
        {"a recollection", 2, 2, 0, nullptr, "ゲーム終了 タイトルへ戻る 設定 最大化 回想終了 標準サイズ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // A rate other than the window's own size adds 標準サイズ, and game mode 2 adds 終了 with 回想終了.
        GetEngineRuntime().windowExtendRate = 1.5;
        SetEngineStateWord(es::kGameMode, 2);  // every item present
        // The items are fixed at building, so resetting the game mode afterwards changes only
        // which can be picked.
        BuildWindowMenuBar(1);
        SetEngineStateWord(es::kGameMode, c.gameMode);
        SetEngineStateWord(es::kSaveLockLevel, c.lock);
        if (c.prepare) c.prepare();
        EnableWindowMenuItems(c.restriction);
        EXPECT_EQ(Pickable(), c.pickable);
    }
}

TEST_F(WindowMenuRules, ARebuiltMenuHoldsItsItemsAndKeepsTheRestriction) {
    BuildWindowMenuBar(1);
    EXPECT_TRUE(Shown("セーブ"));
    EXPECT_TRUE(Shown("最大化"));
    EXPECT_FALSE(Shown("標準サイズ"));  // the window is at its own size
    EXPECT_FALSE(Shown("終了"));        // no recollection
    EXPECT_EQ(Pickable(), "ゲーム終了 タイトルへ戻る セーブ ロード 設定 最大化");

    // The restriction is applied before the rebuild, and the rebuilt menu still honours it.
    EnableWindowMenuItems(3);  // a modal screen opens, then the menu is rebuilt
    GetEngineRuntime().windowExtendRate = 2.0;
    SetEngineStateWord(es::kGameMode, 2);
    BuildWindowMenuBar(1);
    EXPECT_TRUE(Shown("標準サイズ"));
    EXPECT_TRUE(Shown("終了"));
    EXPECT_EQ(GetWindowMenuRestriction(), 3);
    EXPECT_EQ(Pickable(), "ゲーム終了");

    // Without the bar the strip has no height and no item has a box.
    BuildWindowMenuBar(0);  // the bar taken away, as for full screen
    EXPECT_FALSE(Shown("ゲーム終了"));
    EXPECT_EQ(kit::GetWindowMenuStripHeight(), 0);
}

TEST_F(WindowMenuRules, OutsideWindowModeThereIsNoMenu) {
    BuildWindowMenuBar(1);
    ASSERT_GT(kit::GetWindowMenuStripHeight(), 0);
    // Screen mode 2 takes the menu away even when the bar is asked for.
    GetConfigurationState().screenMode = 2;
    BuildWindowMenuBar(1);
    EXPECT_EQ(kit::GetWindowMenuStripHeight(), 0);
    EXPECT_EQ(Pickable(), "");
}
