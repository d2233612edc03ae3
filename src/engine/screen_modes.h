// Screen modes: a window (0), full screen (1) or a maximised borderless
// window over the desktop (2). SetScreenMode chooses the display size, sets
// the graphics mode, centres the game area in the display (the letterbox
// offsets), rebuilds the graphs, measures the refresh rate again and stores
// the mode in the registry.
#pragma once

#include <functional>
#include <vector>

namespace tsuzuri {

enum ScreenModeNumber : int { kWindowMode = 0, kFullScreenMode = 1, kMaximizedMode = 2 };

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits = 0;
};

// The window calls the modes are made of. The kit's by default; tests put
// in their own to fail chosen calls and to see the order of calls.
struct ScreenModeBackend {
    std::function<int(int style)> setWindowStyleType;
    std::function<int(int windowed)> changeWindowMode;
    std::function<int(int width, int height, int bits, int rate)> setDisplayResolution;
    std::function<int(int x, int y)> setWindowPositionXY;
    std::function<int(int shown)> showMouseCursor;
    std::function<int(double scaleX, double scaleY)> setWindowDisplayScale;
    std::function<void(int& width, int& height)> getDesktopSize;
    std::function<void(int& width, int& height)> getWorkAreaSize;
    // The display's modes, at most 1000, in the order it lists them.
    std::function<std::vector<DisplayMode>()> listDisplayModes;
    // The desktop's own bars (a taskbar); nothing to do where the window
    // covers them by itself.
    std::function<void(int shown)> setTaskbarShown;
    std::function<int()> getScreenDpi;  // horizontal logical pixels per inch
};

ScreenModeBackend KitScreenModeBackend();
void SetScreenModeBackend(ScreenModeBackend backend);

// Bit 0: letterboxX is not 0; bit 1: letterboxY is not 0.
int GetLetterboxFlags();
void UpdateLetterboxFlags();

// 0 when the mode is set (or was already current), 1 when it was not.
int SetScreenMode(int mode);
// Stores a mode in the registry value "CFG_SCR"; a failed write is reported.
void StoreScreenMode(int mode);
void LeaveFullScreen();
// Undoes the maximised mode (desktop bars, graphics mode, scale); leaves
// ScreenMode as it is.
void LeaveMaximizedMode();

int ScaleForDpi(int value);
int AbsInt(int value);

// The display geometry of the maximised mode: the game's aspect widened or
// heightened to the desktop's, the game area centred, and the scale from the
// display to the desktop.
struct MaximizedGeometry {
    int displayWidth = 0;
    int displayHeight = 0;
    int letterboxX = 0;
    int letterboxY = 0;
    bool scaleFromHeights = false;
    double scale = 1.0;
};
MaximizedGeometry ComputeMaximizedGeometry(int gameWidth, int gameHeight, int desktopWidth, int desktopHeight);

// The full-screen target: the player's size, else a fixed 800 x 600, else a
// wide mode for a 1024 x 768 game on a 1920 x 1080 desktop, else the listed
// mode nearest to the game widened to 16:9. False when no listed mode is
// large enough.
bool ChooseFullScreenTarget(int gameWidth, int gameHeight, int playerWidth, int playerHeight, int desktopWidth,
                            int desktopHeight, const std::vector<DisplayMode>& modes, DisplayMode& target);

}  // namespace tsuzuri
