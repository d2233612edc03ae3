// Screen modes: the choice of the full-screen target, the maximised
// geometry, and mode changes against a display that fails chosen calls.
#include "engine/screen_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "data/configuration.h"
#include "kit/back_buffer.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window_menu.h"
#include "presentation/screen_steps.h"
#include "support/entry_defaults.h"
#include "support/temp_folder.h"

using namespace tsuzuri;

namespace {

// Six modes, one of them 16-bit; none is 768 lines high and at least 1365 wide, so 16:9 at 1024 x
// 768 finds no matching mode here.
const std::vector<DisplayMode> kCommonModes = {
    {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {1280, 768, 16}, {1920, 1080, 32}};
// Appends 1360 x 768 and then 1366 x 768, so the wider one is last in the list.
std::vector<DisplayMode> WithWide(std::vector<DisplayMode> modes) {
    modes.push_back({1360, 768, 32});
    modes.push_back({1366, 768, 32});
    return modes;
}

}  // namespace

// The player's chosen size wins outright, and 800 x 600 always asks for itself, listed or not.
// Otherwise the game is stretched to 16:9: 1024 x 768 becomes 1365 x 768, 600 x 800 becomes 1422 x
// 800, and 1600 x 600 becomes 1600 x 900. On a 1920 x 1080 desktop a 1024 x 768 game takes 1366 x
// 768, the last wide 768-line mode, or the desktop size if none is listed. Elsewhere an exact size
// is preferred, then the smallest covering mode. The result is false when nothing covers the size.
TEST(ScreenModes, FullScreenTargetChoice) {
    struct Case {
        const char* what;
        int gameW, gameH, playerW, playerH, desktopW, desktopH;
        std::vector<DisplayMode> modes;
        bool found;
        DisplayMode target;
    };
    const Case cases[] = {
        {"the player's size", 1024, 768, 1600, 1200, 1920, 1080, kCommonModes, true, {1600, 1200, 32}},
        {"800 x 600 always asks for itself", 800, 600, 0, 0, 1920, 1080, {}, true, {800, 600, 32}},
        {"1024 x 768 on 1920 x 1080 takes the last wide mode", 1024, 768, 0, 0, 1920, 1080, WithWide(kCommonModes),
         true, {1366, 768, 32}},
        {"1024 x 768 on 1920 x 1080 without a wide mode", 1024, 768, 0, 0, 1920, 1080, kCommonModes, true,
         {1920, 1080, 32}},
        {"1024 x 768 on another desktop wants 1365 x 768", 1024, 768, 0, 0, 2560, 1440,
         {{1365, 768, 32}, {1366, 768, 32}}, true, {1365, 768, 32}},
        {"the smallest mode covering 1365 x 768", 1024, 768, 0, 0, 2560, 1440,
         {{2560, 1440, 32}, {1600, 900, 32}, {1366, 768, 16}, {1920, 1080, 32}}, true, {1366, 768, 32}},
        {"a 16-bit mode of exactly the size", 1024, 768, 0, 0, 2560, 1440, {{1366, 768, 32}, {1365, 768, 16}}, true,
         {1365, 768, 16}},
        {"1280 x 720 has the 16:9 aspect already", 1280, 720, 0, 0, 1920, 1080, kCommonModes, true, {1280, 720, 32}},
        {"a tall game is widened", 600, 800, 0, 0, 1920, 1080, {{600, 800, 32}, {1422, 800, 32}}, true,
         {1422, 800, 32}},
        {"a game wider than 16:9 is heightened", 1600, 600, 0, 0, 1920, 1080, {{1600, 600, 32}, {1600, 900, 32}},
         true, {1600, 900, 32}},
        {"nothing large enough", 1600, 1200, 0, 0, 1920, 1080, kCommonModes, false, {}},
        {"nothing listed", 1024, 768, 0, 0, 1920, 1080, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1 in every field so a found target must overwrite all three.
        DisplayMode target{-1, -1, -1};
        ASSERT_EQ(ChooseFullScreenTarget(c.gameW, c.gameH, c.playerW, c.playerH, c.desktopW, c.desktopH, c.modes,
                                         target),
                  c.found);
        if (!c.found) continue;
        EXPECT_EQ(target.width, c.target.width);
        EXPECT_EQ(target.height, c.target.height);
        EXPECT_EQ(target.bits, c.target.bits);
    }
}

// The display keeps the game's height and takes the desktop's aspect, or keeps the width on a
// taller desktop, with the game centred in it. For example, 800 x 600 on 1920 x 1080 becomes 1067
// x 600 (600 * 16 / 9 = 1066.7, rounded), with letterboxX (1067 - 800) / 2 = 133 after truncation.
// 1280 x 720 on 1280 x 1024 becomes 1280 x 1024 with letterboxY 152. Matching aspects leave the
// size alone. The scale is the desktop width over the display width.
TEST(ScreenModes, MaximizedGeometry) {
    struct Case {
        int gameW, gameH, desktopW, desktopH;
        int displayW, displayH, letterboxX, letterboxY;
        double scale;
    };
    const Case cases[] = {
        {800, 600, 1920, 1080, 1067, 600, 133, 0, 1920.0 / 1067},
        {1024, 768, 1920, 1080, 1365, 768, 170, 0, 1920.0 / 1365},
        {1280, 720, 1920, 1080, 1280, 720, 0, 0, 1920.0 / 1280},
        {1280, 720, 1366, 768, 1280, 720, 0, 0, 1366.0 / 1280},  // within the tolerance
        {1280, 720, 1280, 1024, 1280, 1024, 0, 152, 1024.0 / 1024},
        {800, 600, 1024, 768, 800, 600, 0, 0, 1024.0 / 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameW) + "x" + std::to_string(c.gameH) + " on " + std::to_string(c.desktopW) +
                     "x" + std::to_string(c.desktopH));
        MaximizedGeometry g = ComputeMaximizedGeometry(c.gameW, c.gameH, c.desktopW, c.desktopH);
        EXPECT_EQ(g.displayWidth, c.displayW);
        EXPECT_EQ(g.displayHeight, c.displayH);
        EXPECT_EQ(g.letterboxX, c.letterboxX);
        EXPECT_EQ(g.letterboxY, c.letterboxY);
        EXPECT_DOUBLE_EQ(g.scale, c.scale);
    }
}

// ScaleForDpi rescales pixel sizes from 96 dpi to the reported dpi: 16 becomes 12 at 120 dpi, and
// a reported 0 leaves 16.
TEST(ScreenModes, SmallHelpers) {
    EXPECT_EQ(AbsInt(-7), 7);
    EXPECT_EQ(AbsInt(7), 7);
    EXPECT_EQ(ScaleForDpi(16), 16);  // the kit's screens are 96 dpi
    ScreenModeBackend b = KitScreenModeBackend();
    b.getScreenDpi = [] { return 120; };
    SetScreenModeBackend(b);
    EXPECT_EQ(ScaleForDpi(16), 12);
    b.getScreenDpi = [] { return 0; };
    SetScreenModeBackend(b);
    EXPECT_EQ(ScaleForDpi(16), 16);
    // Puts back the kit backend so the overridden dpi does not reach later tests.
    SetScreenModeBackend(KitScreenModeBackend());
}

namespace {

// A display that records every call and fails the ones it is told to.
class FakeDisplay {
public:
    // The defaults describe a 1920 x 1080 desktop whose work area is 40 lines shorter, listing the
    // common modes.
    int desktopW = 1920;
    int desktopH = 1080;
    int workW = 1920;
    int workH = 1040;
    std::vector<DisplayMode> modes = kCommonModes;
    std::vector<std::string> calls;
    // call text -> {times left (-1 always), result}
    std::map<std::string, std::pair<int, int>> failures;

    // Setting times to -1 fails every matching call. A positive count fails that many calls and
    // then lets them succeed. The result is what a failing call returns.
    void Fail(const std::string& call, int times = -1, int result = -1) { failures[call] = {times, result}; }

    // Every capability that can fail goes through Call, so its text lands in calls in order. The
    // desktop size, work area, mode list and dpi are read without being recorded, and the taskbar
    // call's result is dropped.
    ScreenModeBackend Backend() {
        ScreenModeBackend b;
        b.setWindowStyleType = [this](int s) { return Call("style " + std::to_string(s)); };
        b.changeWindowMode = [this](int w) { return Call("window " + std::to_string(w)); };
        b.setDisplayResolution = [this](int w, int h, int bits, int) {
            return Call("res " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits));
        };
        b.setWindowPositionXY = [this](int x, int y) { return Call("pos " + std::to_string(x) + "," + std::to_string(y)); };
        b.showMouseCursor = [this](int s) { return Call("cursor " + std::to_string(s)); };
        // Only the horizontal scale is recorded, to three decimals, which is how "scale 1.799"
        // appears in the expected lists.
        b.setWindowDisplayScale = [this](double x, double) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "scale %.3f", x);
            return Call(buf);
        };
        b.getDesktopSize = [this](int& w, int& h) { w = desktopW, h = desktopH; };
        b.getWorkAreaSize = [this](int& w, int& h) { w = workW, h = workH; };
        b.listDisplayModes = [this] { return modes; };
        b.setTaskbarShown = [this](int s) { Call("taskbar " + std::to_string(s)); };
        b.getScreenDpi = [] { return 96; };
        return b;
    }

    std::size_t IndexOf(const std::string& call) const {
        return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

private:
    // Records the call, then returns 0 unless a failure entry for exactly this text still has
    // times left; a count of 0 means the entry is used up.
    int Call(const std::string& call) {
        calls.push_back(call);
        auto it = failures.find(call);
        if (it == failures.end() || it->second.first == 0) return 0;
        if (it->second.first > 0) --it->second.first;
        return it->second.second;
    }
};

// The game, the registry and the engine's mode for one mode change.
class ModeFixture {
public:
    // Sets up a game of the given size in the given starting mode; a display size of 0 means the
    // game size. The registry names are fixed so that Stored can read the saved mode back.
    ModeFixture(int gameW, int gameH, int mode, int displayW = 0, int displayH = 0) {
        SetScriptMessagesQuiet(true);
        GetGameConfig() = GameConfig{};
        GetGameConfig().registryKeyName = "ModeTest";
        GetGameConfig().registrySectionName = "S";
        GetConfigurationState() = ConfigurationState{};
        GetConfigurationState().screenMode = mode;
        EngineRuntime& rt = GetEngineRuntime();
        rt = EngineRuntime{};
        rt.gameWidth = gameW;
        rt.gameHeight = gameH;
        rt.displayWidth = displayW ? displayW : gameW;
        rt.displayHeight = displayH ? displayH : gameH;
        rt.refreshRate = 0;  // below any measured rate, so a measure shows
        Events().clear();
        // With the text backlog open, a full graph re-creation has it re-make
        // its graphs: that call is what shows the re-creation.
        GetModeWords().systemScreenState = 2;
        // The re-creation also notes whether the window menu held its items
        // then, which shows where the change built or emptied the menu.
        kit::ClearWindowMenu();
        RegisterScreenSteps(ScreenSlot::kTextBacklog, {nullptr, [] {
                                Events().push_back(MenuBuilt() ? "menu" : "no menu");
                                Events().push_back("recreate 1");
                            }});
    }
    // Restores the kit backend and closes the backlog screen so later tests run against the kit
    // with no screen open.
    ~ModeFixture() {
        SetScreenModeBackend(KitScreenModeBackend());
        GetModeWords().systemScreenState = 0;
    }
    // The mode saved under CFG_SCR, or -99 when the change wrote nothing.
    static int Stored() { return ReadGameRegistryInt("CFG_SCR", -99); }
    // Seen through the kit: an item that is there can be enabled.
    static bool MenuBuilt() { return kit::SetWindowMenuItemEnabled(kit::Sj("ゲーム終了"), 1) == 0; }

    // The calls the mode changes made to the other capabilities; "refresh"
    // where the display's rate was measured, seen at the next call or read.
    static std::vector<std::string>& Events() {
        // The list is static, so events collect across calls; an empty list also resets the note,
        // so a cleared list can record the next measure. Because the check runs on each call,
        // "refresh" lands at the first call after the rate turned non-zero.
        static std::vector<std::string> events;
        static bool refreshNoted = false;
        if (events.empty()) refreshNoted = false;
        if (!refreshNoted && GetEngineRuntime().refreshRate != 0) {
            refreshNoted = true;
            events.push_back("refresh");
        }
        return events;
    }

private:
    // Members held for the fixture's lifetime, so their clean-up runs when each case ends.
    testing_support::EntryDefaults entries_;
    testing_support::TempFolder dir_;
};

}  // namespace

// A result of 0 means the mode changed or was already set, and 1 means it failed. A stored value
// of -99 means the registry was left alone. The letterbox flags are 1 when only letterboxX is
// non-zero and 3 when both are. For example, 1366 x 768 for a 1024 x 768 game gives (1366 - 1024)
// / 2 = 171 and 0, while 1920 x 1080 gives 448 and 156.
TEST(ScreenModes, ModeChangesAgainstAFailingDisplay) {
    struct Case {
        const char* what;
        int gameW, gameH, from, to;
        int fsW, fsH;
        std::vector<DisplayMode> modes;
        std::vector<std::pair<std::string, int>> failures;  // call, times (-1 always)
        int result, mode, stored;
        int displayW, displayH, letterboxX, letterboxY, flags;
    };
    const Case cases[] = {
        {"already in the mode", 800, 600, 0, 0, 0, 0, kCommonModes, {}, 0, 0, -99, 800, 600, 0, 0, 0},
        {"a mode that does not exist", 800, 600, 0, 3, 0, 0, kCommonModes, {}, 1, 0, -99, 800, 600, 0, 0, 0},
        {"full screen at 800 x 600", 800, 600, 0, 1, 0, 0, {}, {}, 0, 1, 1, 800, 600, 0, 0, 0},
        {"full screen at 1366 x 768", 1024, 768, 0, 1, 0, 0, WithWide(kCommonModes), {}, 0, 1, 1, 1366, 768, 171, 0, 1},
        {"full screen without a wide mode", 1024, 768, 0, 1, 0, 0, kCommonModes, {}, 0, 1, 1, 1920, 1080, 448, 156, 3},
        {"full screen at 1280 x 720", 1280, 720, 0, 1, 0, 0, kCommonModes, {}, 0, 1, 1, 1280, 720, 0, 0, 0},
        {"full screen at the player's size", 800, 600, 0, 1, 1024, 768, {}, {}, 0, 1, 1, 1024, 768, 112, 84, 3},
        {"no mode large enough", 1600, 1200, 0, 1, 0, 0, kCommonModes, {}, 1, 0, -99, 1600, 1200, 0, 0, 0},
        {"16 bits when 32 fail", 1280, 720, 0, 1, 0, 0, kCommonModes, {{"res 1280x720x32", -1}}, 0, 1, 1, 1280, 720, 0,
         0, 0},
        {"no depth works", 1024, 768, 0, 1, 0, 0, WithWide(kCommonModes),
         {{"res 1366x768x32", -1}, {"res 1366x768x16", -1}}, 1, 0, 0, 1024, 768, 0, 0, 0},
        {"full screen refused once", 1024, 768, 0, 1, 0, 0, WithWide(kCommonModes), {{"window 0", 1}}, 0, 1, 1, 1366,
         768, 171, 0, 1},
        {"full screen refused always", 1024, 768, 0, 1, 0, 0, WithWide(kCommonModes), {{"window 0", -1}}, 1, 0, 0, 1024,
         768, 0, 0, 0},
        {"refused, then no depth works", 1024, 768, 0, 1, 0, 0, WithWide(kCommonModes),
         {{"window 0", 1}, {"res 1366x768x32", -1}, {"res 1366x768x16", -1}}, 1, 0, 0, 1024, 768, 0, 0, 0},
        {"maximised", 800, 600, 0, 2, 0, 0, kCommonModes, {}, 0, 2, 2, 1067, 600, 133, 0, 1},
        {"maximised at no depth stays", 800, 600, 0, 2, 0, 0, kCommonModes,
         {{"res 1067x600x32", -1}, {"res 1067x600x16", -1}}, 1, 0, -99, 800, 600, 0, 0, 0},
        {"maximised from full screen at no depth", 800, 600, 1, 2, 0, 0, kCommonModes,
         {{"res 1067x600x32", -1}, {"res 1067x600x16", -1}}, 1, 0, 0, 800, 600, 0, 0, 0},
        {"full screen from maximised", 1024, 768, 2, 1, 0, 0, WithWide(kCommonModes), {}, 0, 1, 1, 1366, 768, 171, 0, 1},
        {"full screen from maximised, none large enough", 1600, 1200, 2, 1, 0, 0, kCommonModes, {}, 1, 0, 0, 1600, 1200,
         0, 0, 0},
        {"window from full screen", 1024, 768, 1, 0, 0, 0, kCommonModes, {}, 0, 0, 0, 1024, 768, 0, 0, 0},
        {"window from maximised", 800, 600, 2, 0, 0, 0, kCommonModes, {}, 0, 0, 0, 800, 600, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In full screen and maximised the display starts larger than the game.
        int startW = c.from == 0 ? 0 : c.gameW + 100;
        int startH = c.from == 0 ? 0 : c.gameH + 100;
        ModeFixture fixture(c.gameW, c.gameH, c.from, startW, startH);
        GetConfigurationState().fullScreenSize = {c.fsW, c.fsH};
        FakeDisplay display;
        display.modes = c.modes;
        // Each listed failure returns the default -1.
        for (const auto& [call, times] : c.failures) display.Fail(call, times);
        SetScreenModeBackend(display.Backend());

        EXPECT_EQ(SetScreenMode(c.to), c.result);
        const EngineRuntime& rt = GetEngineRuntime();
        EXPECT_EQ(GetConfigurationState().screenMode, c.mode);
        EXPECT_EQ(ModeFixture::Stored(), c.stored);
        EXPECT_EQ(rt.displayWidth, c.displayW);
        EXPECT_EQ(rt.displayHeight, c.displayH);
        EXPECT_EQ(rt.letterboxX, c.letterboxX);
        EXPECT_EQ(rt.letterboxY, c.letterboxY);
        if (c.stored != -99) {
            EXPECT_EQ(GetLetterboxFlags(), c.flags);
        }
        // Every change that happened rebuilt the graphs and measured the display.
        bool changed = c.stored != -99;
        EXPECT_EQ(std::count(fixture.Events().begin(), fixture.Events().end(), "recreate 1"), changed ? 1 : 0);
        EXPECT_EQ(std::count(fixture.Events().begin(), fixture.Events().end(), "refresh"), changed ? 1 : 0);
    }
}

TEST(ScreenModes, CallOrderOfTheChanges) {
    {
        SCOPED_TRACE("maximised");
        ModeFixture fixture(800, 600, 0);
        FakeDisplay display;
        SetScreenModeBackend(display.Backend());
        // Maximising first sets the 1067 x 600 resolution, then the style, moves the window to
        // 0,0, shows the cursor, sets the scale 1920 / 1067 = 1.799 and hides the taskbar. The
        // menu is absent during the re-creation and stays absent.
        ASSERT_EQ(SetScreenMode(2), 0);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"res 1067x600x32", "style 2", "pos 0,0", "cursor 1",
                                                           "scale 1.799", "taskbar 0"}));
        EXPECT_EQ(fixture.Events(), (std::vector<std::string>{"no menu", "recreate 1", "refresh"}));
        EXPECT_FALSE(fixture.MenuBuilt());
        EXPECT_DOUBLE_EQ(GetEngineRuntime().windowExtendRate, 1920.0 / 1067);
    }
    {
        SCOPED_TRACE("full screen from maximised shows the taskbar first");
        // Starts maximised at 1365 x 768. Leaving shows the taskbar and returns to the game
        // resolution with a scale of 1, then switches to full screen at 1366 x 768.
        ModeFixture fixture(1024, 768, 2, 1365, 768);
        FakeDisplay display;
        display.modes = WithWide(kCommonModes);
        SetScreenModeBackend(display.Backend());
        ASSERT_EQ(SetScreenMode(1), 0);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"taskbar 1", "res 1024x768x32", "scale 1.000", "scale 1.000",
                                                           "window 0", "res 1366x768x32", "cursor 1"}));
        EXPECT_DOUBLE_EQ(GetEngineRuntime().windowExtendRate, 1.0);
    }
    {
        SCOPED_TRACE("a window from maximised on a low work area");
        ModeFixture fixture(800, 600, 2, 1067, 600);
        FakeDisplay display;
        // With the work area only 600 lines high, the window is scaled down to 600 / 664 (0.904);
        // the menu is built before the graphs are re-made.
        display.workH = 600;
        SetScreenModeBackend(display.Backend());
        ASSERT_EQ(SetScreenMode(0), 0);
        EXPECT_EQ(display.calls,
                  (std::vector<std::string>{"style 0", "taskbar 1", "res 800x600x32", "scale 0.904"}));
        EXPECT_EQ(fixture.Events(), (std::vector<std::string>{"menu", "recreate 1", "refresh"}));
        EXPECT_DOUBLE_EQ(GetEngineRuntime().windowExtendRate, 600.0 / 664);
    }
    {
        SCOPED_TRACE("leaving full screen when the window call fails");
        ModeFixture fixture(1024, 768, 1, 1366, 768);
        FakeDisplay display;
        // The first "window 1" returns -2. The change then sets the game resolution and tries
        // "window 1" again, which succeeds, so the result is still 0.
        display.Fail("window 1", 1, -2);
        SetScreenModeBackend(display.Backend());
        ASSERT_EQ(SetScreenMode(0), 0);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"style 0", "style 0", "window 1", "res 1024x768x32",
                                                           "window 1"}));
    }
    {
        SCOPED_TRACE("a failed full screen returns to the window style");
        ModeFixture fixture(1024, 768, 0);
        FakeDisplay display;
        display.modes = WithWide(kCommonModes);
        // Every "window 0" fails. After the first try the change goes back to the window, sets
        // 1366 x 768 and tries full screen once more. It then restores the game resolution, the
        // window and its style, and reports 1.
        display.Fail("window 0");
        SetScreenModeBackend(display.Backend());
        ASSERT_EQ(SetScreenMode(1), 1);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"window 0", "window 1", "res 1366x768x32", "window 0",
                                                           "res 1024x768x32", "window 1", "style 0"}));
        EXPECT_EQ(fixture.Events(), (std::vector<std::string>{"no menu", "recreate 1", "refresh"}));
        EXPECT_TRUE(fixture.MenuBuilt());  // built after the graphs
    }
}

// Runs the same changes through the headless kit instead of FakeDisplay, starting from a 1024 x
// 768 display at 60 Hz.
TEST(ScreenModes, OnTheHeadlessKit) {
    kit::HeadlessReset();
    ModeFixture fixture(1024, 768, 0);
    ASSERT_EQ(kit::SetDisplayResolution(1024, 768, 32, 60), 0);
    ASSERT_EQ(kit::InitializeKit(), 0);
    // The imaginary display lists no 1366 x 768, so 16:9 means 1920 x 1080.
    ASSERT_EQ(SetScreenMode(1), 0);
    EXPECT_TRUE(kit::GetHeadlessWindowState().fullScreen);
    EXPECT_EQ(kit::GetBackBuffer().width, 1920);
    EXPECT_EQ(GetEngineRuntime().letterboxX, 448);
    ASSERT_EQ(SetScreenMode(0), 0);
    EXPECT_FALSE(kit::GetHeadlessWindowState().fullScreen);
    // Back in the window, the back buffer returns to the game width.
    EXPECT_EQ(kit::GetBackBuffer().width, 1024);
    ASSERT_EQ(SetScreenMode(2), 0);
    EXPECT_EQ(kit::GetHeadlessWindowState().style, 2);
    // Maximised, the width is the game height at 16:9, 768 * 16 / 9 = 1365.3, kept as 1365.
    EXPECT_EQ(kit::GetBackBuffer().width, 1365);
    // The display refuses every size: back to the window, and stored so.
    kit::HeadlessFailCalls(kit::HeadlessCall::SetDisplayResolution, -1);
    kit::HeadlessFailCalls(kit::HeadlessCall::ChangeWindowMode, -1);
    EXPECT_EQ(SetScreenMode(1), 1);
    EXPECT_EQ(GetConfigurationState().screenMode, 0);
    EXPECT_EQ(ModeFixture::Stored(), 0);
    // Resets the headless kit so its failing calls do not reach other tests.
    kit::HeadlessReset();
}
