// The system menu on the headless kit: which clicks it takes and what they
// do, which items it offers, the hover under the mouse, where the pop-up
// lands and what the open menu looks like. The screens it opens are seen
// open, the window menu's restriction as it was left, and quick saves as
// files in the test's own save folder. SAVECTRL runs in a small headless game.
#include "screens/system_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/graph.h"
#include "kit/soft_image.h"
#include "presentation/graphics_restore.h"
#include "presentation/screen_steps.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "screens/window_menu.h"
#include "support/entry_defaults.h"
#include "support/headless_kit.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

using namespace tsuzuri;

namespace es = engine_state;

namespace {

// Log of the stubbed entries that SetUp installs (the backlog opener and the screen mode setter),
// in call order. Effects reads it, and SetUp and OpenHovered clear it.
std::vector<std::string> g_calls;

// No case leaves the window menu on "no saving", so a restriction of 1 shows
// that nothing touched the menu since it was set.
constexpr int kMenuUntouched = 1;
// Quick saves go to page 3 of 5 x 2 slots: files 21 to 30.
constexpr int kQuickSavePage = 3;
// With 10 slots a page, pages 1 and 2 hold files 1 to 20, so page 3 starts at 21. Effects probes
// only this first file, so a quick save landing in any other slot of the page would not show.
constexpr int kFirstQuickSaveFile = 21;

// Opening a menu sets restriction 3 and closing it sets 0. Starting from 1 makes either change
// appear in Effects as "menu 3" or "menu 0".
void MarkWindowMenuUntouched() { EnableWindowMenuItems(kMenuUntouched); }

// What a click left behind: the calls up to the driver and the backlog, the
// window menu's restriction when it changed, the system screen open (with
// or without its opening transition), a quick save written, and the panel
// open.
std::string Effects() {
    // The parts are joined in a fixed order: calls, restriction, open screen, quick save file,
    // then panel. The table's effect strings must list them in this same order.
    std::vector<std::string> seen = g_calls;
    if (GetWindowMenuRestriction() != kMenuUntouched) seen.push_back("menu " + std::to_string(GetWindowMenuRestriction()));
    const ModeWords& modes = GetModeWords();
    // A nonzero effectBusy counts as the opening transition running. It is appended to whichever
    // screen entry follows, as in "save screen+transition".
    const char* transition = modes.effectBusy != 0 ? "+transition" : "";
    // State 4 is the settings screen and 5 the save/load screen. TearDown closes them by the same
    // values.
    if (modes.systemScreenState == 4) seen.push_back(std::string("settings") + transition);
    if (modes.systemScreenState == 5)
        seen.push_back(std::string(GetSaveLoadScreen().isSaveScreen != 0 ? "save screen" : "load screen") + transition);
    if (kit::FileExists(SaveFilePath(kFirstQuickSaveFile))) seen.push_back("quick save file");
    if (modes.confirmPanelKind != 0) seen.push_back("panel " + std::to_string(modes.confirmPanelKind));
    std::string text;
    // Joins with ", ". Nothing seen gives the empty string that most table cases expect.
    for (const std::string& c : seen) text += (text.empty() ? "" : ", ") + c;
    return text;
}

// Quick saves and loads on their page.
void UseQuickSavePage() { GetGameConfig().cells[kCellQuickSavePage] = kQuickSavePage; }

// The confirmation panel of a kind is open (the menu hands its choices to it).
template <int kind>
bool PanelOpen() {
    // A template rather than a lambda with a captured kind, so that each instance fits the table's
    // plain function pointer.
    return GetModeWords().confirmPanelKind == kind;
}

class SystemMenuTest : public testing_support::HeadlessKitTest<640, 480> {
protected:
    // The tables call TearDown and SetUp around every case, so SetUp resets every global the menu
    // reads; otherwise one case's skip, lock or open screen would leak into the next.
    void SetUp() override {
        HeadlessKitTest::SetUp();
        testing_support::RestoreEntryDefaults();
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
        GetModeWords() = ModeWords{};
        GetModeWords().sceneMode = kSceneScript;
        GetModeWords().windowMenuEnabled = 1;
        GetScriptVariables().engineState.fill(0);
        GetScriptVariables().userConfiguration.fill(0);
        // Game mode 1 is a running game (the tables use 0 for the title and 2 for a recollection).
        // A read current line keeps the pop-up's skip item enabled.
        SetEngineStateWord(es::kGameMode, 1);
        SetEngineStateWord(es::kCurrentLineRead, 1);
        GetSkipState() = SkipState{};
        GetGameConfig() = GameConfig{};
        GetConfigurationState().screenMode = 0;
        GetEngineRuntime() = EngineRuntime{};
        GetEngineRuntime().gameWidth = 640;
        GetEngineRuntime().gameHeight = 480;
        GetSystemMenu() = SystemMenu{};
        // Saves go to the fixture's temporary folder, which is why the save files are removed by
        // hand below.
        SetSaveDirectory(folder.path());
        // The table's cases share the fixture's folder: each starts with no saves.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind("save", 0) == 0) std::filesystem::remove(entry.path());
        // 5 x 2 slots make 10 files a page, which kFirstQuickSaveFile relies on.
        GetGameConfig().cells[kCellSaveSlotColumns] = 5;
        GetGameConfig().cells[kCellSaveSlotRows] = 2;
        GetGameConfig().cells[kCellSavePageCount] = 10;
        GetConfirmTexts().texts[kConfirmTextExit] = "EXIT";
        GetConfirmTexts().texts[kConfirmTextTitle] = "TITLE";
        GetConfirmTexts().texts[kConfirmTextKaiso] = "KAISO";
        GetConfirmTexts().texts[kConfirmTextQuickSave] = "QS";
        g_calls.clear();
        // Done after every reset, so that only what the case does moves the restriction away from
        // 1.
        MarkWindowMenuUntouched();
        // Stubs record the call instead of opening a real backlog or switching the display.
        GetScreenEntries().openTextBacklog = [] { g_calls.push_back("openTextBacklog"); };
        GetDriverEntries().setScreenMode = [](int mode) {
            g_calls.push_back("setScreenMode(" + std::to_string(mode) + ")");
            return 0;
        };
    }
    void TearDown() override {
        // Closes whatever a case left open: the menu first, then the screen by its state, then the
        // panel. This lets the next SetUp start from nothing open.
        CloseSystemMenu();
        if (GetModeWords().systemScreenState == 4) CloseConfigScreen(1);
        if (GetModeWords().systemScreenState == 5) CloseSaveLoadScreen();
        if (GetModeWords().confirmPanelKind != 0) CloseConfirmPanel();
        // Clears any write failure a case injected, so later cases and tests can write saves.
        kit::SetAtomicWriteFailureForTest(-1);
        EnableWindowMenuItems(0);
        GetConfirmTexts() = ConfirmTexts{};
        testing_support::RestoreEntryDefaults();
        HeadlessKitTest::TearDown();
    }

    // Opens a menu with the mouse where it is and the item hovered, and
    // forgets what the opening did.
    static void OpenHovered(int mode, int hover) {
        // The hover is set directly rather than from the mouse. The calls and the restriction are
        // reset afterwards, so Effects reports only what the click itself does.
        OpenSystemMenu(mode);
        GetSystemMenu().hover = hover;
        g_calls.clear();
        MarkWindowMenuUntouched();
    }

    testing_support::TempFolder folder;
};

std::uint32_t SoftPixel(int image, int x, int y) {
    const std::uint32_t* row = kit::GetSoftImageRow(image, y);
    // Yields 0 when the kit gives no row, e.g. for a row outside the image.
    return row != nullptr ? row[x] : 0;
}

std::uint32_t ScreenPixel(int x, int y) {
    kit::BackBufferView view = kit::GetBackBuffer();
    // The pitch counts pixels. Forcing the alpha byte lets the expectations compare only the
    // colour, whatever alpha the back buffer keeps.
    return view.pixels[static_cast<std::ptrdiff_t>(y) * view.pitch + x] | 0xFF000000u;
}

}  // namespace

// Each case: prepare, click with flags (1 a left click, 2 a right click, as the names show), then
// compare the result (1 the menu took the click, 0 it passed it on), the effects, the menu mode
// left open and an optional extra check.
TEST_F(SystemMenuTest, ClickDecisionTable) {
    struct Case {
        const char* what;
        void (*prepare)();
        int flags;
        int used;
        const char* effects;
        // 0 no menu, 1 the pop-up, 2 the top bar.
        int menuAfter;
        bool (*holds)() = nullptr;
    };
    const Case cases[] = {
        {"a right click while skipping only ends the skip",
         [] {
             GetSkipState().skipMode = 1;
             GetSkipState().skipRequest = 1;
             SetEngineStateWord(es::kSkipMirror, 1);
         },
         2, 1, "", 0,
         [] {
             return GetSkipState().skipMode == 0 && GetSkipState().skipRequest == 0 &&
                    GetEngineStateWord(es::kSkipMirror) == 0;
         }},
        {"a right click in auto mode only ends it", [] { GetModeWords().autoMode = 3; }, 2, 1, "", 0,
         [] { return GetModeWords().autoMode == 0; }},
        {"a left click does not end the skip", [] { GetSkipState().skipMode = 1; }, 1, 0, "", 0,
         [] { return GetSkipState().skipMode == 1; }},
        {"action 0 opens the pop-up", [] {}, 2, 1, "menu 3", 1},
        {"action 0 under save lock 3 opens nothing but takes the click",
         [] { SetEngineStateWord(es::kSaveLockLevel, 3); }, 2, 1, "", 0},
        {"action 1 hides the text window",
         [] {
             // User configuration word 66 picks what a right click does; the cases use 0 to 5.
             // Word 65 is the skip style, also read when the items are offered.
             SetUserConfigurationWord(66, 1);
             SetEngineStateWord(es::kTextWindowShown, 1);
         },
         2, 1, "menu 3", 0, [] { return GetModeWords().systemScreenState == 1; }},
        {"action 2 starts skipping",
         [] {
             SetUserConfigurationWord(66, 2);
             SetUserConfigurationWord(65, 2);
         },
         2, 1, "", 0, [] { return GetSkipState().skipMode == 1; }},
        {"action 3 opens the settings without their transition", [] { SetUserConfigurationWord(66, 3); }, 2, 1,
         "menu 3, settings", 0},
        {"action 4 shows the panic picture", [] { SetUserConfigurationWord(66, 4); }, 2, 1, "", 0,
         [] {
             const auto& m = GetRecentScriptMessages();
             return std::any_of(m.begin(), m.end(), [](const ScriptMessage& s) { return s.text.find("PANIC.BMP") != std::string::npos; });
         }},
        {"an unknown action passes the click on", [] { SetUserConfigurationWord(66, 5); }, 2, 0, "", 0},
        {"a left click with no menu passes on", [] {}, 1, 0, "", 0},
        {"no menu in the battle", [] { GetModeWords().sceneMode = kSceneBattle; }, 2, 0, "", 0},
        {"no menu on the title", [] { SetEngineStateWord(es::kGameMode, 0); }, 2, 0, "", 0},
        {"no menu over a system screen", [] { GetModeWords().systemScreenState = 2; }, 2, 0, "", 0},
        {"an open panel has the click, skip or not",
         [] {
             GetModeWords().confirmPanelKind = 2;
             GetSkipState().skipMode = 1;
         },
         2, 0, "panel 2", 0, [] { return GetSkipState().skipMode == 1; }},
        {"a manga-symbol wait has the click", [] { GetModeWords().manpuWaitMode = 2; }, 2, 0, "", 0},
        {"pop-up: a right click closes it", [] { OpenHovered(1, 2); }, 2, 1, "menu 0", 0},
        {"pop-up: a left click beside it closes it and goes on to the scene", [] { OpenHovered(1, 0); }, 1, 0,
         "menu 0", 0},
        {"pop-up: skip", [] { OpenHovered(1, 2); SetUserConfigurationWord(65, 2); }, 1, 1, "menu 0", 0,
         [] { return GetSkipState().skipMode == 1; }},
        {"pop-up: auto", [] { OpenHovered(1, 3); }, 1, 1, "menu 0", 0, [] { return GetModeWords().autoMode != 0; }},
        {"pop-up: backlog", [] { OpenHovered(1, 4); }, 1, 1, "openTextBacklog, menu 0", 0},
        {"pop-up: quick save, then its panel",
         [] {
             UseQuickSavePage();
             OpenHovered(1, 5);
         },
         1, 1, "menu 3, quick save file, panel 6", 0, PanelOpen<6>},
        {"pop-up: a refused quick save shows no panel",
         [] {
             UseQuickSavePage();
             OpenHovered(1, 5);
             kit::SetAtomicWriteFailureForTest(0, 1);  // the system data is written, the save fails
         },
         1, 1, "menu 0", 0},
        {"pop-up: quick load (of a damaged save, which says so)",
         [] {
             UseQuickSavePage();
             // Sixteen bytes of 7 stand for a damaged save. "quick save file" here is this planted
             // file, and the load answers with panel 10.
             kit::WriteFileAtomic(SaveFilePath(kFirstQuickSaveFile), std::vector<std::uint8_t>(16, 7));
             OpenHovered(1, 6);
         },
         1, 1, "menu 3, quick save file, panel 10", 0, PanelOpen<kPanelCannotSave>},
        {"top bar: a right click leaves it open", [] { OpenHovered(2, 3); }, 2, 0, "", 2},
        {"top bar: no item hovered leaves it open", [] { OpenHovered(2, 0); }, 1, 0, "", 2},
        {"top bar: quit", [] { OpenHovered(2, 1); }, 1, 1, "menu 3, panel 2", 0, PanelOpen<2>},
        {"top bar: title", [] { OpenHovered(2, 2); }, 1, 1, "menu 3, panel 3", 0, PanelOpen<3>},
        {"top bar: save", [] { OpenHovered(2, 3); }, 1, 1, "menu 3, save screen+transition", 0},
        {"top bar: load", [] { OpenHovered(2, 4); }, 1, 1, "menu 3, load screen+transition", 0},
        {"top bar: settings", [] { OpenHovered(2, 5); }, 1, 1, "menu 3, settings+transition", 0},
        {"top bar: back to a window", [] { OpenHovered(2, 6); }, 1, 1, "setScreenMode(0), menu 0", 0},
        {"top bar: item 7 outside a recollection only closes", [] { OpenHovered(2, 7); }, 1, 1, "menu 0", 0},
        {"top bar: item 7 in a recollection",
         [] {
             SetEngineStateWord(es::kGameMode, 2);
             OpenHovered(2, 7);
         },
         1, 1, "menu 3, panel 8", 0, PanelOpen<8>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the fixture's TearDown and SetUp between cases. The framework still calls TearDown
        // once more after the test, which closes nothing if nothing is open.
        TearDown();
        SetUp();
        c.prepare();
        EXPECT_EQ(HandleSystemMenuClick(c.flags), c.used);
        EXPECT_EQ(Effects(), c.effects);
        EXPECT_EQ(GetModeWords().systemMenuMode, c.menuAfter);
        if (c.menuAfter == 0) {
            // An image of -1 means the menu's picture was freed.
            EXPECT_EQ(GetSystemMenu().image, -1);  // the picture went with the menu
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds());
        }
    }
}

// The first right click is spent ending the skip and opens nothing; only the second reaches the
// pop-up.
TEST_F(SystemMenuTest, TheRightClickAfterEndingASkipOpensThePopup) {
    GetSkipState().skipMode = 1;
    EXPECT_EQ(HandleSystemMenuClick(2), 1);
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
    EXPECT_EQ(HandleSystemMenuClick(2), 1);
    EXPECT_EQ(GetModeWords().systemMenuMode, 1);
}

// Entry i of itemEnabled is item i + 1. E.g. pop-up lock 1 greys entry 4, quick save (item 5);
// lock 2 also greys entry 5, quick load. In the top bar, lock 1 greys save (item 3), lock 2 also
// load, and lock 3 also settings.
TEST_F(SystemMenuTest, ItemsOfferedByState) {
    struct Case {
        const char* what;
        int mode;
        void (*prepare)();
        std::array<int, 7> enabled;
    };
    const Case cases[] = {
        {"pop-up, nothing locked", 1, [] {}, {1, 1, 1, 1, 1, 1, 1}},
        {"pop-up, lock 1", 1, [] { SetEngineStateWord(es::kSaveLockLevel, 1); }, {1, 1, 1, 1, 0, 1, 1}},
        {"pop-up, lock 2", 1, [] { SetEngineStateWord(es::kSaveLockLevel, 2); }, {1, 1, 1, 1, 0, 0, 1}},
        {"pop-up, lock 3", 1, [] { SetEngineStateWord(es::kSaveLockLevel, 3); }, {1, 1, 1, 1, 0, 0, 1}},
        {"pop-up, an unread line under skip style 1", 1,
         [] {
             SetEngineStateWord(es::kCurrentLineRead, 0);
             SetUserConfigurationWord(65, 1);
         },
         {1, 0, 1, 1, 1, 1, 1}},
        {"pop-up, an unread line under skip style 2", 1,
         [] {
             SetEngineStateWord(es::kCurrentLineRead, 0);
             SetUserConfigurationWord(65, 2);
         },
         {1, 1, 1, 1, 1, 1, 1}},
        {"pop-up, title mode 1", 1, [] { GetModeWords().titleModeFlags = 1; }, {1, 0, 1, 1, 1, 1, 1}},
        {"top bar, lock 1", 2, [] { SetEngineStateWord(es::kSaveLockLevel, 1); }, {1, 1, 0, 1, 1, 1, 1}},
        {"top bar, lock 2", 2, [] { SetEngineStateWord(es::kSaveLockLevel, 2); }, {1, 1, 0, 0, 1, 1, 1}},
        {"top bar, lock 3", 2, [] { SetEngineStateWord(es::kSaveLockLevel, 3); }, {1, 1, 0, 0, 0, 1, 1}},
        {"top bar, title mode 1", 2, [] { GetModeWords().titleModeFlags = 1; }, {1, 0, 1, 1, 1, 1, 1}},
        {"top bar, an unread line does not matter", 2, [] { SetEngineStateWord(es::kCurrentLineRead, 0); },
         {1, 1, 1, 1, 1, 1, 1}},
        {"top bar over the settings", 2, [] { GetModeWords().systemScreenState = 4; }, {1, 1, 0, 0, 0, 0, 0}},
        {"top bar over the save screen", 2, [] { GetModeWords().systemScreenState = 5; }, {1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.prepare();
        // Each case opens the menu anew, because the enabled items are worked out at opening.
        OpenSystemMenu(c.mode);
        EXPECT_EQ(GetModeWords().systemMenuMode, c.mode);
        EXPECT_EQ(GetSystemMenu().itemEnabled, c.enabled);
        // Every opening sets the window menu to restriction 3, whatever the mode or lock.
        EXPECT_EQ(GetWindowMenuRestriction(), 3);
    }
}

// The pop-up is 80 wide and 20 per item plus 2 high: 82 for four items, 122 for six. It is clamped
// into 640 x 480, so a click at 635,475 puts it at 560, 480 - 82 = 398, and negatives clamp to 0.
TEST_F(SystemMenuTest, PopupStaysInsideTheGameArea) {
    struct Case {
        int mouseX;
        int mouseY;
        int quickSavePage;
        int x;
        int y;
    };
    const Case cases[] = {
        {100, 100, 0, 100, 100},
        {635, 475, 0, 560, 480 - 82},   // four items
        {635, 475, 1, 560, 480 - 122},  // six items
        {-5, -7, 0, 0, 0},              // a click on the letterbox
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouseX);
        TearDown();
        SetUp();
        // Set before opening, because the item count and so the height are fixed when the picture
        // is made.
        GetGameConfig().cells[kCellQuickSavePage] = c.quickSavePage;
        GetEngineRuntime().mouseX = c.mouseX;
        GetEngineRuntime().mouseY = c.mouseY;
        OpenSystemMenu(1);
        EXPECT_EQ(GetSystemMenu().popupX, c.x);
        EXPECT_EQ(GetSystemMenu().popupY, c.y);
        int w = 0;
        int h = 0;
        kit::GetSoftImageDimensions(GetSystemMenu().image, &w, &h);
        EXPECT_EQ(w, 80);
        EXPECT_EQ(h, c.quickSavePage != 0 ? 122 : 82);
    }
}

// The pop-up opens at 100,100. Rows of 20 start at its top and x runs 100 to 179: y 119 is item 1,
// 125 falls in item 2, 179 ends item 4 and 180 is below. Hover 0 means no item.
TEST_F(SystemMenuTest, PopupHover) {
    GetEngineRuntime().mouseX = 100;
    GetEngineRuntime().mouseY = 100;
    // SetUp leaves word 65 at 0.
    SetEngineStateWord(es::kCurrentLineRead, 0);  // skip (item 2) greyed under style 0
    OpenSystemMenu(1);
    struct Case {
        int x;
        int y;
        int hover;
    };
    const Case cases[] = {
        {100, 100, 1}, {179, 119, 1}, {110, 125, 0},  // a greyed item is no item
        {110, 140, 3}, {110, 179, 4}, {110, 180, 0},  // below the four items
        {99, 110, 0},  {180, 110, 0}, {110, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GetEngineRuntime().mouseX = c.x;
        GetEngineRuntime().mouseY = c.y;
        UpdateSystemMenuHover();
        EXPECT_EQ(GetSystemMenu().hover, c.hover);
    }
    EXPECT_EQ(GetModeWords().systemMenuMode, 1);
}

// In window mode (0) the top bar never opens. In mode 1 it opens while the raw mouse y is under 24
// and closes at 24. Closing sets the window menu's restriction to 0.
TEST_F(SystemMenuTest, TopBarOpensAtTheTopEdgeOutsideWindowModeAndFollowsTheMouse) {
    GetEngineRuntime().rawMouseY = 10;
    UpdateSystemMenuHover();
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);  // a framed window has its menu bar instead

    GetConfigurationState().screenMode = 1;
    GetEngineRuntime().letterboxX = 100;
    GetEngineRuntime().rawMouseY = 24;
    UpdateSystemMenuHover();
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
    GetEngineRuntime().rawMouseY = 23;
    UpdateSystemMenuHover();
    EXPECT_EQ(GetModeWords().systemMenuMode, 2);
    int w = 0;
    int h = 0;
    kit::GetSoftImageDimensions(GetSystemMenu().image, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 24);

    // The enabled items are taken when the menu opens, so it is closed and opened again for the
    // lock to count.
    SetEngineStateWord(es::kSaveLockLevel, 1);  // greys save (item 3) from the next opening
    CloseSystemMenu();
    OpenSystemMenu(2);
    struct Case {
        int rawX;  // the game area starts at 100
        int hover;
    };
    // Outside the items' span the hover keeps its last value, so the order matters: 856 reads 1
    // only because 100 set it just before. 840 to 855 lies inside the span but on no item, giving
    // 0.
    const Case cases[] = {
        {100 + 16, 1},  {100 + 15, 1},   // left of the items: unchanged
        {100 + 250, 0},                  // save, greyed
        {100 + 839, 7}, {100 + 840, 0},  // item 7's place even outside a recollection, then none
        {100 + 100, 1}, {100 + 856, 1},  // right of the items: unchanged
        {100 + 855, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rawX);
        GetEngineRuntime().rawMouseX = c.rawX;
        UpdateSystemMenuHover();
        EXPECT_EQ(GetSystemMenu().hover, c.hover);
    }
    // Put back to 1, so the 0 read below can only come from the bar closing.
    MarkWindowMenuUntouched();
    GetEngineRuntime().rawMouseY = 24;
    UpdateSystemMenuHover();
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
    EXPECT_EQ(GetWindowMenuRestriction(), 0);
}

// The pop-up opens at 10,10, so mouse y 40 is image row 30, item 2. Image row 25 lies in item 2,
// and row 45 in item 3, which stays plain.
TEST_F(SystemMenuTest, HoverRendersTheHighlightedItem) {
    GetEngineRuntime().mouseX = 10;
    GetEngineRuntime().mouseY = 10;
    OpenSystemMenu(1);
    const int image = GetSystemMenu().image;
    EXPECT_EQ(SoftPixel(image, 0, 0), 0xFF000000u);   // the outline
    EXPECT_EQ(SoftPixel(image, 79, 81), 0xFF000000u);
    EXPECT_EQ(SoftPixel(image, 2, 25), 0xC0C0C0C0u);  // item 2, plain
    const int before = GetSystemMenu().graph;
    GetEngineRuntime().mouseY = 10 + 30;
    UpdateSystemMenuHover();
    // Highlighting redraws the picture, and the highlight is opaque where the plain item has alpha
    // C0.
    EXPECT_EQ(SoftPixel(image, 2, 25), 0xFF3030FFu);  // item 2 highlighted, inside the outline
    EXPECT_EQ(SoftPixel(image, 0, 25), 0xFF000000u);
    EXPECT_EQ(SoftPixel(image, 2, 45), 0xC0C0C0C0u);
    // Each hover change makes a new graph from the picture and frees the old one.
    EXPECT_NE(GetSystemMenu().graph, before);
    EXPECT_EQ(kit::GetGraphSize(before, nullptr, nullptr), -1);  // the old graph is gone
}

// The open pop-up on the screen, at the letterbox offset, opaque; and still
// there after the graphs are made again.
TEST_F(SystemMenuTest, ThePopupIsDrawnOverTheFrameAndSurvivesGraphRecreation) {
    // Registers the menu so that DrawScreen on its slot draws it.
    RegisterSystemMenu();
    GetEngineRuntime().letterboxX = 20;
    GetEngineRuntime().letterboxY = 10;
    GetEngineRuntime().mouseX = 100;
    GetEngineRuntime().mouseY = 50;
    OpenSystemMenu(1);
    GetEngineRuntime().mouseY = 50 + 5;
    UpdateSystemMenuHover();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        kit::ClearDrawTarget();
        // The leftover blend state checks that the menu sets its own mode, since the expected
        // pixels are opaque.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 17);  // whatever the composer left
        DrawScreen(ScreenSlot::kSystemMenu);
        // Letterbox 20,10 plus the pop-up at 100,50 puts its corner at 120,60.
        EXPECT_EQ(ScreenPixel(120, 60), 0xFF000000u);  // top-left corner of the outline
        EXPECT_EQ(ScreenPixel(125, 65), 0xFF3030FFu);  // item 1, hovered
        EXPECT_EQ(ScreenPixel(125, 85), 0xFFC0C0C0u);  // item 2, the background without its alpha
        EXPECT_EQ(ScreenPixel(119, 65), 0xFF000000u);  // nothing beside it
        // The second pass draws again after the graphs are recreated, so the menu must have its
        // graph back.
        RecreateGraphics(0);
    }
}

// The top bar is drawn at display row 0 despite letterboxY 40, shifted only by letterboxX.
TEST_F(SystemMenuTest, TheTopBarIsDrawnAtTheTopOfTheDisplay) {
    GetConfigurationState().screenMode = 1;
    GetEngineRuntime().letterboxX = 30;
    GetEngineRuntime().letterboxY = 40;
    GetEngineRuntime().rawMouseY = 0;
    GetEngineRuntime().rawMouseX = 30 + 130;
    UpdateSystemMenuHover();
    // The first update opens the bar; the second turns raw x 130 past the letterbox into hover on
    // item 2.
    UpdateSystemMenuHover();
    ASSERT_EQ(GetSystemMenu().hover, 2);
    kit::ClearDrawTarget();
    DrawSystemMenu();
    EXPECT_EQ(ScreenPixel(30 + 5, 2), 0xFFC0C0C0u);
    // The top bar's highlight colour differs from the pop-up's 0xFF3030FF.
    EXPECT_EQ(ScreenPixel(30 + 125, 2), 0xFF3030C0u);
    EXPECT_EQ(ScreenPixel(30 + 5, 24), 0xFF000000u);  // 24 rows high
    EXPECT_EQ(ScreenPixel(29, 2), 0xFF000000u);
}

TEST_F(SystemMenuTest, NoPictureNoMenu) {
    // With no game width, the bar's picture is 0 wide.
    GetEngineRuntime().gameWidth = 0;  // the top bar's picture cannot be made
    OpenSystemMenu(2);
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
    // A failed opening leaves the restriction at 1 and opens nothing, but it reports a script
    // message.
    EXPECT_EQ(Effects(), "");
    EXPECT_FALSE(GetRecentScriptMessages().empty());
    OpenSystemMenu(5);  // no such menu
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
}

// SAVECTRL sets the script's save lock and brings the window menu and the
// screens' saving judgement up to date at once; the script runs on.
TEST(SaveCtrlCommand, LocksSavingAndUpdatesTheWindowMenu) {
    // The jump targets are separate scripts. V1 is set after SAVECTRL in each, so its value shows
    // the script ran past the command.
    scenario_testing::GameSources game;
    game.scripts["_start"] = {"@STOP"};
    game.scripts["lock"] = {"@SAVECTRL 2", "!V1=1", "@STOP"};
    game.scripts["open"] = {"@SAVECTRL 0", "!V1=2", "@STOP"};
    scenario_testing::Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(2);
    struct Case {
        const char* script;
        int v1;
        int lock;
        int savingNotAllowed;
    };
    for (const Case& c : {Case{"lock", 1, 2, 1}, Case{"open", 2, 0, 0}}) {
        SCOPED_TRACE(c.script);
        // Both are set to values SAVECTRL never leaves, so the values read after the frame can
        // only be the command's.
        GetModeWords().windowMenuEnabled = 0;
        GetSaveLoadScreen().savingNotAllowed = 7;
        ASSERT_TRUE(s.JumpTo(c.script));
        s.RunFrames(1);
        EXPECT_EQ(s.V(1), c.v1);
        EXPECT_EQ(GetModeWords().windowMenuEnabled, 1);
        EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), c.lock);
        // Lock 2 makes the save screens refuse saving (1); lock 0 allows it again.
        EXPECT_EQ(GetSaveLoadScreen().savingNotAllowed, c.savingNotAllowed);
    }
}
