// The headless backend's controls, for tests, benchmarks and scripted runs
// (TSUZURI_HEADLESS=1). The window is imaginary but laid out exactly as a
// real one: events are given in window points and reach the engine through
// the same scale, letterbox and menu-strip handling as the SDL backend's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/window.h"

namespace kit {

// Shuts the kit down and puts the window settings, the display, the event
// queue, the input state, the menu, the text inputs and the asked-for
// failures back to their defaults, and switches to the virtual clock: the
// harness's runs count time in frames (a headless run without the harness
// keeps the real clock).
void HeadlessReset();

// What the imaginary display reports (defaults: 1920 x 1080 desktop, work
// area 1920 x 1040, 60 Hz, modes 640x480, 800x600, 1024x768, 1280x720,
// 1920x1080 at 32 bits). Read again at InitializeKit and at once when set.
struct HeadlessDisplay {
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    int workWidth = 1920;
    int workHeight = 1040;
    int refreshRate = 60;
    std::vector<DisplayModeInfo> modes;
    // The next group of queued events comes in while a present waits, as a
    // real window's input does (off: each group waits for its pump).
    bool inputWhilePresentWaits = false;
};
void HeadlessSetDisplay(const HeadlessDisplay& display);

// Synthetic events, handled in order by PumpWindowMessages (which stops
// after a frame break, so one queue can script several frames).
void HeadlessPushMouseMove(int windowX, int windowY);
void HeadlessPushMouseButton(int windowX, int windowY, int button, bool down);  // button 1, 2 or 4
void HeadlessPushWheel(double notches);  // positive away from the player
void HeadlessPushKey(int scanCode, bool down);
void HeadlessPushTextCommit(std::string_view utf8);
void HeadlessPushComposition(std::string_view utf8, int cursor = 0);
void HeadlessPushFileDrop(std::string_view utf8HostPath);
void HeadlessPushMenuPick(std::string_view sjisName);
void HeadlessPushFocus(bool active);
void HeadlessPushResize(int windowWidth, int windowHeight);  // the player drags the window
void HeadlessPushClose();
void HeadlessPushGraphicsReset();
void HeadlessPushFrameBreak();
void HeadlessPushExpose();  // the window was uncovered
std::size_t HeadlessPendingEventCount();

// The window point over the centre of a back-buffer pixel, for tests that
// click on the picture.
void HeadlessBackBufferToWindow(int x, int y, int* windowX, int* windowY);

// Makes the next `times` calls fail (times < 0: every call). For
// SetDisplayResolution, onlyColorBits limits it to that depth (0: any).
enum class HeadlessCall { InitializeKit, SetDisplayResolution, ChangeWindowMode, SetWindowStyleType };
void HeadlessFailCalls(HeadlessCall call, int times, int onlyColorBits = 0);

// The imaginary window as the kit last set it up.
struct HeadlessWindowState {
    bool open = false;
    int width = 0;   // points
    int height = 0;
    bool fullScreen = false;
    int style = 0;
    bool resizable = true;
    bool cursorShown = true;
    bool positionSet = false;
    int x = 0;
    int y = 0;
    std::string titleUtf8;
    int stripHeight = 0;
    bool typing = false;  // text input started (IME on)
    int textAreaX = 0;    // where the IME's candidate window would open
    int textAreaY = 0;
    std::uint64_t presents = 0;
    std::uint64_t paints = 0;   // presents that painted the window (something in it changed)
    std::uint64_t uploads = 0;  // presents that had to send a changed frame
};
HeadlessWindowState GetHeadlessWindowState();

// Saves the back buffer as a PNG (for test failure reports). False when it
// could not be written.
bool SaveBackBufferAsPng(const std::string& hostPath);

}  // namespace kit
