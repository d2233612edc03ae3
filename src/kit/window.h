// The main window: the set-up calls the engine makes before and after the
// kit starts (recorded until InitializeKit, applied at once after it), screen
// modes the Linux way, the message pump and what the display reports.
#pragma once

#include <string_view>

namespace kit {

// Caption (Shift-JIS).
int SetMainWindowTitle(std::string_view sjisTitle);
// The window shows the program's own embedded icon; the number is kept only.
int SetWindowIconResource(int resourceId);
// userMayResize: the player may drag the window's size; fitImageToWindow: the
// picture is scaled into whatever size the window has (always so here).
int SetWindowResizable(int userMayResize, int fitImageToWindow);
// Scale of the game picture in the window (1.0 = the back buffer's size).
// scaleY below 0 means the same as scaleX. GetWindowDisplayScale returns
// exactly the last value set until the player resizes the window.
int SetWindowDisplayScale(double scaleX, double scaleY);
double GetWindowDisplayScale();
// 1: a window; 0: full screen, a desktop-sized full-screen window with the
// back buffer scaled and letterboxed (the video mode never changes).
// 0 when done, -1 when it failed.
int ChangeWindowMode(int windowed);
// 0: framed window; 2: borderless window covering the desktop (maximised mode).
int SetWindowStyleType(int style);
int SetWindowPositionXY(int x, int y);
int SetRunWhileInactive(int on);
// Accepted for the engine's set-up order; nothing to do on this platform.
int EnableDialogBoxMode(int on);
int SetFullScreenMenuAutoShow(int on);
// The back buffer's size (the graphics mode). Colour bits 32, 24 or 16 are
// accepted (the back buffer is always 32-bit). 0 when done, -1 when refused.
int SetDisplayResolution(int width, int height, int colorBits, int refreshRate);
int ShowMouseCursor(int show);

// Opens the window (or the headless stand-in). 0, or -1 with a report on
// standard error when no window can be made.
int InitializeKit();
int ShutDownKit();
bool IsKitInitialized();
// Handles every waiting window event. -1 once the window has been closed (or
// the kit is not running); 0 otherwise.
int PumpWindowMessages();
// Takes in the waiting mouse, wheel, key, focus and close events without the
// rest of the pump, for loops that run inside a frame; the other events stay
// for the next PumpWindowMessages. -1 once the window has been closed.
int TakeInPendingInput();
// 1 while the window has the input focus.
int IsMainWindowActive();

// What the display reports. A display that reports nothing reads as a
// 1920 x 1080 desktop at 60 Hz.
struct DisplayModeInfo {
    int width;
    int height;
    int colorBits;
};
int GetDesktopSize(int* width, int* height);
int GetDesktopWorkArea(int* x, int* y, int* width, int* height);
// Hz; a rate the display does not report reads as 60.
int GetDisplayRefreshRate();
int GetDisplayModeCount();
// -1 past the end of the list.
int GetDisplayModeInfo(int index, DisplayModeInfo* out);

// Called after the render device or its targets were lost, so the engine
// re-makes what it showed. nullptr removes it.
using GraphicsRestoreCallback = void (*)();
int SetGraphicsRestoreCallback(GraphicsRestoreCallback callback);

}  // namespace kit
