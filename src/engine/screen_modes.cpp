/*
 * Switches the display among window, maximized (a borderless window scaled over the desktop) and
 * full-screen modes through a backend of replaceable function hooks, which by default call the
 * kit. SetScreenMode checks the mode and picks one of three Enter functions. Each one leaves the
 * current mode, sets a graphics mode through ApplyResolution, updates the runtime's display size,
 * letterbox and scale and the configuration's screen mode, and then rebuilds the graphics and the
 * window menu, measures the refresh rate, stores the mode in the registry and recomputes the
 * letterbox flags. When a change fails after the old mode was left, FallBackToWindow ends in
 * window mode. The geometry and mode-choice helpers are pure functions of their arguments.
 */
#include "engine/screen_modes.h"

#include <cmath>
#include <string>

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/script_message.h"
#include "data/configuration.h"
#include "engine/frame_loop.h"
#include "kit/window.h"
#include "presentation/graphics_restore.h"
#include "screens/window_menu.h"

namespace tsuzuri {

namespace {

// Both the kit's mode list and the chooser stop at this many modes.
constexpr int kMaxDisplayModes = 1000;

// Built on first use from the kit hooks; every hook call in this file goes through this one
// object, which SetScreenModeBackend can replace.
ScreenModeBackend& Backend() {
    static ScreenModeBackend backend = KitScreenModeBackend();
    return backend;
}

// Bit 1 is set when there is a horizontal letterbox and bit 2 when there is a vertical one.
int g_letterboxFlags = 0;

// Aspects closer than five hundredths count as the same.
bool AspectsDiffer(double a, double g) { return AbsInt(static_cast<int>(std::trunc((a - g) * 100.0))) >= 5; }

// Adds 0.5 and truncates, so positive halves round up (1365.33 becomes 1365, 1066.67 becomes
// 1067), while negative values truncate toward zero.
int Round(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// Sets the graphics mode at the given depth, else at 16 bits; on success the
// display fields follow it.
bool ApplyResolution(int width, int height, int bits = 32) {
    // The requested depth is tried first and 16 bits second, always at 60 Hz. The break keeps a
    // request for 16 bits from being tried twice. On failure the runtime's display fields keep
    // their old values.
    EngineRuntime& rt = GetEngineRuntime();
    for (int depth : {bits, 16}) {
        if (Backend().setDisplayResolution(width, height, depth, 60) == 0) {
            rt.displayWidth = width;
            rt.displayHeight = height;
            rt.colorBits = depth;
            return true;
        }
        if (depth == 16) break;
    }
    return false;
}


// The desktop as the display reports it; a display that reports nothing
// counts as one of the game's size, so no aspect divides by zero.
void DesktopSize(int& width, int& height) {
    // Zeroed first, so a backend that writes nothing reads as "no size".
    width = height = 0;
    Backend().getDesktopSize(width, height);
    if (width <= 0 || height <= 0) {
        ReportScriptMessage(kPlainMessage, "the display reports no desktop size; using the game size");
        width = GetEngineRuntime().gameWidth;
        height = GetEngineRuntime().gameHeight;
    }
}

// Ends a change that could not be made once the old mode was left: the
// window, stored so the next start does not try again.
int FallBackToWindow() {
    // Returns 1, because the asked-for mode was not reached, even though the program ends in a
    // working window.
    EngineRuntime& rt = GetEngineRuntime();
    Backend().setWindowStyleType(0);
    GetConfigurationState().screenMode = kWindowMode;
    rt.letterboxX = rt.letterboxY = 0;
    RecreateGraphics(1);
    BuildWindowMenuBar(1);
    MeasureRefreshRate();
    StoreScreenMode(kWindowMode);
    UpdateLetterboxFlags();
    return 1;
}

// The mode word is set only after both Leave calls, because each Leave call checks the current
// mode (LeaveMaximizedMode returns at once unless the mode is maximized).
int EnterWindowMode() {
    EngineRuntime& rt = GetEngineRuntime();
    ConfigurationState& state = GetConfigurationState();
    Backend().setWindowStyleType(0);
    if (state.screenMode == kFullScreenMode) LeaveFullScreen();
    if (state.screenMode == kMaximizedMode) LeaveMaximizedMode();
    rt.letterboxX = rt.letterboxY = 0;
    state.screenMode = kWindowMode;
    BuildWindowMenuBar(1);
    RecreateGraphics(1);
    MeasureRefreshRate();
    StoreScreenMode(kWindowMode);
    UpdateLetterboxFlags();
    return 0;
}

// When the resolution cannot be set and full screen was not left, the window stays as it was and 1
// is returned. Only a mode that was already left needs FallBackToWindow.
int EnterMaximizedMode() {
    EngineRuntime& rt = GetEngineRuntime();
    ConfigurationState& state = GetConfigurationState();
    bool leftOld = false;
    if (state.screenMode == kFullScreenMode) {
        LeaveFullScreen();
        leftOld = true;
    }
    int desktopWidth = 0;
    int desktopHeight = 0;
    DesktopSize(desktopWidth, desktopHeight);
    // For example, a game of 800x600 on a 1920x1080 desktop gives a display of 1067x600, a
    // letterboxX of 133 and a scale of 1920/1067, about 1.80.
    MaximizedGeometry geo = ComputeMaximizedGeometry(rt.gameWidth, rt.gameHeight, desktopWidth, desktopHeight);
    if (!ApplyResolution(geo.displayWidth, geo.displayHeight)) {
        if (leftOld) return FallBackToWindow();
        UpdateLetterboxFlags();
        return 1;
    }
    // The letterbox is set before RecreateGraphics, so the graphics rebuild for the new offsets.
    // The scale is applied after the rebuild, and the taskbar is hidden last.
    Backend().setWindowStyleType(2);
    Backend().setWindowPositionXY(0, 0);
    BuildWindowMenuBar(0);
    Backend().showMouseCursor(1);
    rt.letterboxX = geo.letterboxX;
    rt.letterboxY = geo.letterboxY;
    state.screenMode = kMaximizedMode;
    RecreateGraphics(1);
    rt.windowExtendRate = geo.scale;
    Backend().setWindowDisplayScale(geo.scale, -1.0);
    MeasureRefreshRate();
    Backend().setTaskbarShown(0);
    StoreScreenMode(kMaximizedMode);
    UpdateLetterboxFlags();
    return 0;
}

int EnterFullScreen() {
    EngineRuntime& rt = GetEngineRuntime();
    ConfigurationState& state = GetConfigurationState();
    bool leftOld = false;
    // Coming from maximized mode, the scale and the letterbox go back to 1.0 and 0 before a
    // full-screen target is chosen.
    if (state.screenMode == kMaximizedMode) {
        LeaveMaximizedMode();
        leftOld = true;
        if (rt.displayWidth != rt.gameWidth || rt.displayHeight != rt.gameHeight) {
            ApplyResolution(rt.gameWidth, rt.gameHeight);
        }
        rt.letterboxX = rt.letterboxY = 0;
        rt.windowExtendRate = 1.0;
        Backend().setWindowDisplayScale(1.0, -1.0);
    }
    int desktopWidth = 0;
    int desktopHeight = 0;
    DesktopSize(desktopWidth, desktopHeight);
    DisplayMode target;
    if (!ChooseFullScreenTarget(rt.gameWidth, rt.gameHeight, state.fullScreenSize.width, state.fullScreenSize.height,
                                desktopWidth, desktopHeight, Backend().listDisplayModes(), target)) {
        ReportScriptMessage(kPlainMessage, "no display mode is large enough for full screen");
        return leftOld ? FallBackToWindow() : 1;
    }
    // A result of 0 means full screen was entered, and only the resolution is left to set.
    // Otherwise the resolution is set while windowed, and the switch to full screen is tried a
    // second time.
    if (Backend().changeWindowMode(0) == 0) {
        if (!ApplyResolution(target.width, target.height, target.bits)) {
            ApplyResolution(rt.gameWidth, rt.gameHeight);
            Backend().changeWindowMode(1);
            return FallBackToWindow();
        }
    } else {
        Backend().changeWindowMode(1);
        // The graphics mode is what the game draws into, so it must become
        // the target whenever it is not that already.
        if ((rt.displayWidth != target.width || rt.displayHeight != target.height) &&
            !ApplyResolution(target.width, target.height, target.bits)) {
            return FallBackToWindow();
        }
        if (Backend().changeWindowMode(0) != 0) {
            ApplyResolution(rt.gameWidth, rt.gameHeight, 32);
            Backend().changeWindowMode(1);
            return FallBackToWindow();
        }
    }
    BuildWindowMenuBar(0);
    Backend().showMouseCursor(1);
    state.screenMode = kFullScreenMode;
    RecreateGraphics(1);
    // The picture is centred. A 1280x768 display for a 1024x768 game, for example, gives a
    // letterboxX of 128 and a letterboxY of 0.
    rt.letterboxX = rt.displayWidth > rt.gameWidth ? (rt.displayWidth - rt.gameWidth) / 2 : 0;
    rt.letterboxY = rt.displayHeight > rt.gameHeight ? (rt.displayHeight - rt.gameHeight) / 2 : 0;
    MeasureRefreshRate();
    StoreScreenMode(kFullScreenMode);
    UpdateLetterboxFlags();
    return 0;
}

}  // namespace

ScreenModeBackend KitScreenModeBackend() {
    ScreenModeBackend b;
    b.setWindowStyleType = [](int style) { return kit::SetWindowStyleType(style); };
    b.changeWindowMode = [](int windowed) { return kit::ChangeWindowMode(windowed); };
    b.setDisplayResolution = [](int w, int h, int bits, int rate) { return kit::SetDisplayResolution(w, h, bits, rate); };
    b.setWindowPositionXY = [](int x, int y) { return kit::SetWindowPositionXY(x, y); };
    b.showMouseCursor = [](int shown) { return kit::ShowMouseCursor(shown); };
    b.setWindowDisplayScale = [](double x, double y) { return kit::SetWindowDisplayScale(x, y); };
    b.getDesktopSize = [](int& w, int& h) { kit::GetDesktopSize(&w, &h); };
    b.getWorkAreaSize = [](int& w, int& h) {
        int x = 0;
        int y = 0;
        kit::GetDesktopWorkArea(&x, &y, &w, &h);
    };
    b.listDisplayModes = []() {
        std::vector<DisplayMode> modes;
        int count = kit::GetDisplayModeCount();
        // Stops at the first mode the kit cannot describe, or after kMaxDisplayModes modes.
        for (int i = 0; i < count && i < kMaxDisplayModes; ++i) {
            kit::DisplayModeInfo info{};
            if (kit::GetDisplayModeInfo(i, &info) != 0) break;
            modes.push_back({info.width, info.height, info.colorBits});
        }
        return modes;
    };
    // The full-screen window and the borderless window cover the desktop's
    // bars by themselves.
    b.setTaskbarShown = [](int) {};
    // Font sizes are points at 96 dots per inch on every screen.
    b.getScreenDpi = []() { return 96; };
    return b;
}

void SetScreenModeBackend(ScreenModeBackend backend) { Backend() = std::move(backend); }

int GetLetterboxFlags() { return g_letterboxFlags; }

// For example, a letterboxX of 133 and a letterboxY of 0 give flags of 1.
void UpdateLetterboxFlags() {
    const EngineRuntime& rt = GetEngineRuntime();
    g_letterboxFlags = (rt.letterboxX != 0 ? 1 : 0) | (rt.letterboxY != 0 ? 2 : 0);
}

// The registry value CFG_SCR holds the mode for the next start. A failed write is only reported.
void StoreScreenMode(int mode) {
    if (!WriteGameRegistryInt("CFG_SCR", mode)) {
        ReportScriptMessage(kPlainMessage, "CFG_SCR could not be stored in the registry");
    }
}

// Returns 0 when the mode is reached or is already current, and 1 otherwise. Any in-range mode
// other than window or maximized goes to EnterFullScreen.
int SetScreenMode(int mode) {
    ConfigurationState& state = GetConfigurationState();
    if (mode < kWindowMode || mode > kMaximizedMode) {
        ReportScriptMessage(kPlainMessage, "screen mode " + std::to_string(mode) + " does not exist");
        return 1;
    }
    if (mode == state.screenMode) return 0;
    if (mode == kWindowMode) return EnterWindowMode();
    if (mode == kMaximizedMode) return EnterMaximizedMode();
    return EnterFullScreen();
}

// A result of -1 or -2 restores the game resolution and tries windowed mode again. A result of 0
// only restores the resolution. Any other result does nothing more. The mode word is left to the
// caller.
void LeaveFullScreen() {
    EngineRuntime& rt = GetEngineRuntime();
    Backend().setWindowStyleType(0);
    int r = Backend().changeWindowMode(1);
    if (r == -1 || r == -2) {
        ApplyResolution(rt.gameWidth, rt.gameHeight);
        Backend().changeWindowMode(1);
    } else if (r == 0) {
        ApplyResolution(rt.gameWidth, rt.gameHeight);
    }
}

void LeaveMaximizedMode() {
    if (GetConfigurationState().screenMode != kMaximizedMode) return;
    EngineRuntime& rt = GetEngineRuntime();
    Backend().setTaskbarShown(1);
    if (rt.displayWidth != rt.gameWidth || rt.displayHeight != rt.gameHeight) {
        ApplyResolution(rt.gameWidth, rt.gameHeight);
        // The display fields take the game size even when setting the resolution failed.
        rt.displayWidth = rt.gameWidth;
        rt.displayHeight = rt.gameHeight;
    }
    rt.letterboxX = rt.letterboxY = 0;
    g_letterboxFlags = 0;
    // A free-size window shrinks to fit a low work area with its frame.
    double rate = 1.0;
    // For example, a work height of 700 with a game height of 720 gives a rate of 700/784, about
    // 0.89. A work height of 0 keeps the rate at 1.0, so the scale never becomes zero.
    if (GetGameConfig().cells[kCellWindowSizeMode] == 0) {
        int workWidth = 0;
        int workHeight = 0;
        Backend().getWorkAreaSize(workWidth, workHeight);
        if (workHeight > 0 && workHeight < rt.gameHeight + 64) {
            rate = static_cast<double>(workHeight) / (rt.gameHeight + 64);
        }
    }
    rt.windowExtendRate = rate;
    Backend().setWindowDisplayScale(rate, -1.0);
}

// Integer scaling: at 144 dpi a value of 24 becomes 16. With no DPI hook, or a DPI of 0 or less,
// the value is unchanged.
int ScaleForDpi(int value) {
    int dpi = Backend().getScreenDpi ? Backend().getScreenDpi() : 96;
    return dpi > 0 ? value * 96 / dpi : value;
}

int AbsInt(int value) { return value < 0 ? -value : value; }

// When any size is 0 or less, the result has the game size as its display size and the struct's
// other fields keep their defaults.
MaximizedGeometry ComputeMaximizedGeometry(int gameWidth, int gameHeight, int desktopWidth, int desktopHeight) {
    MaximizedGeometry g;
    g.displayWidth = gameWidth;
    g.displayHeight = gameHeight;
    if (gameWidth <= 0 || gameHeight <= 0 || desktopWidth <= 0 || desktopHeight <= 0) return g;
    double a = static_cast<double>(desktopWidth) / desktopHeight;
    double game = static_cast<double>(gameWidth) / gameHeight;
    if (AspectsDiffer(a, game)) {
        if (a > game) {
            g.displayWidth = Round(gameWidth * a / game);
            g.letterboxX = (g.displayWidth - gameWidth) / 2;
        } else {
            // For example, a game of 1280x720 on a 1280x1024 desktop gives a display height of
            // 1024, a letterboxY of 152 and a scale of 1.0 taken from the heights.
            g.displayHeight = Round(gameHeight * game / a);
            g.letterboxY = (g.displayHeight - gameHeight) / 2;
            g.scaleFromHeights = true;
        }
    }
    g.scale = g.scaleFromHeights ? static_cast<double>(desktopHeight) / g.displayHeight
                                 : static_cast<double>(desktopWidth) / g.displayWidth;
    return g;
}

// The rules are tried in order: the player's stored size; 800x600 as it is; for 1024x768 on a
// 1920x1080 desktop, the last listed 768-line mode among 1366, 1360 and 1280 wide; then the 16:9
// size, whatever the desktop is.
bool ChooseFullScreenTarget(int gameWidth, int gameHeight, int playerWidth, int playerHeight, int desktopWidth,
                            int desktopHeight, const std::vector<DisplayMode>& modes, DisplayMode& target) {
    if (playerWidth != 0) {
        target = {playerWidth, playerHeight, 32};
        return true;
    }
    if (gameWidth == 800 && gameHeight == 600) {
        target = {800, 600, 32};
        return true;
    }
    std::size_t count = modes.size() < kMaxDisplayModes ? modes.size() : kMaxDisplayModes;
    if (gameWidth == 1024 && gameHeight == 768 && desktopWidth == 1920 && desktopHeight == 1080) {
        for (std::size_t i = count; i-- > 0;) {
            const DisplayMode& m = modes[i];
            if (m.height == 768 && m.bits == 32 && (m.width == 1366 || m.width == 1360 || m.width == 1280)) {
                target = {m.width, 768, 32};
                return true;
            }
        }
    }
    if (gameWidth <= 0 || gameHeight <= 0) return false;
    // The wanted size has the aspect of a 16:9 screen.
    double a = 1920.0 / 1080.0;
    double game = static_cast<double>(gameWidth) / gameHeight;
    int wantWidth = gameWidth;
    int wantHeight = gameHeight;
    if (AspectsDiffer(a, game)) {
        if (a > game) wantWidth = Round(gameWidth * a / game);
        else wantHeight = Round(gameHeight * game / a);
    }
    // An exact match at 32 bits is preferred to one at 16 bits.
    for (int bits : {32, 16}) {
        for (std::size_t i = 0; i < count; ++i) {
            if (modes[i].width == wantWidth && modes[i].height == wantHeight && modes[i].bits == bits) {
                target = {wantWidth, wantHeight, bits};
                return true;
            }
        }
    }
    // A mode counts only when it covers the wanted size and is smaller in both dimensions than the
    // best so far, starting from twice the wanted size. For example, a wanted size of 1365x768
    // with no exact mode picks 1366x768. The result is always 32 bits.
    int bestWidth = 2 * wantWidth;
    int bestHeight = 2 * wantHeight;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        const DisplayMode& m = modes[i];
        if (m.width >= wantWidth && m.height >= wantHeight && m.width < bestWidth && m.height < bestHeight) {
            bestWidth = m.width;
            bestHeight = m.height;
            found = true;
        }
    }
    if (!found) return false;
    target = {bestWidth, bestHeight, 32};
    return true;
}

}  // namespace tsuzuri
