// Inside the kit: the window state the window, input, menu, text-input and
// present code share, the events both backends hand over, and the backend
// interface (SDL2 or headless) behind them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/window.h"

namespace kit {

// One window event, in window coordinates (points, top-left of the client
// area). The SDL backend translates SDL's events into these; the headless
// backend queues them directly. Everything after the backend handles them
// the same way.
struct KitEvent {
    enum class Type {
        MouseMove,        // x, y
        MouseButton,      // x, y, button (1 left, 2 right, 4 middle), down
        MouseWheel,       // wheel notches, positive away from the player
        Key,              // keyCode (the engine's scan code), down
        TextCommit,       // text (UTF-8)
        TextComposition,  // text (UTF-8, empty when composing ended), cursor
        FileDrop,         // text (UTF-8 host path)
        MenuPick,         // text (Shift-JIS item name)
        Focus,            // down = gained
        Resized,          // x, y = the client area's new size
        Close,
        GraphicsReset,
        FrameBreak,       // headless only: the pump stops here until the next call
        Expose,
    };
    Type type = Type::MouseMove;
    int x = 0;
    int y = 0;
    int button = 0;
    bool down = false;
    double wheel = 0.0;
    int keyCode = 0;
    int cursor = 0;
    std::string text;
};

// Settings the engine makes; kept across InitializeKit and ShutDownKit.
struct WindowSettings {
    std::string titleUtf8 = "Tsuzuri";
    bool userResizable = true;
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool windowed = true;
    int style = 0;
    bool positionSet = false;
    int positionX = 0;
    int positionY = 0;
    bool runWhileInactive = true;
    bool cursorShown = true;
};

// Where things lie in the window, in points.
struct WindowLayout {
    int windowWidth = 0;
    int windowHeight = 0;
    int stripHeight = 0;  // the menu strip on top, 0 when hidden
    // The back buffer's picture: placed at (imageX, imageY), fit points per
    // back-buffer pixel, inside the area below the strip.
    double imageX = 0.0;
    double imageY = 0.0;
    double fit = 1.0;
    int imageWidth = 0;
    int imageHeight = 0;
};

struct DisplayInfo {
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    int workX = 0;
    int workY = 0;
    int workWidth = 1920;
    int workHeight = 1080;
    int refreshRate = 60;
    std::vector<DisplayModeInfo> modes;
};

// A picture the backend shows over the game area (the menu strip and its
// open list), redrawn by the menu when its version changes.
struct OverlayPicture {
    const std::uint32_t* pixels = nullptr;
    int width = 0;   // pixels
    int height = 0;
    int x = 0;       // points, in the window
    int y = 0;
    int pointWidth = 0;
    int pointHeight = 0;
    std::uint64_t version = 0;
};

struct PresentRequest {
    const std::uint32_t* pixels;
    int width;
    int height;
    int pitch;
    bool changed;  // false: the last uploaded frame is still current
    // When changed: the part of the frame that differs from the last one
    // uploaded (the whole frame when nothing was uploaded before).
    BackBufferArea changedArea;
    WindowLayout layout;
    OverlayPicture strip;
    OverlayPicture list;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual bool Open(const WindowSettings& settings, const WindowLayout& layout) = 0;
    virtual void Close() = 0;
    // Appends waiting events; waits up to waitMs for the first when there is
    // none. False when no event can ever come (an empty headless queue).
    virtual bool ReadEvents(std::vector<KitEvent>& out, int waitMs) = 0;
    // Waits up to ms for an event without taking it; true when one waits.
    virtual bool WaitForEvent(int ms) = 0;
    virtual void ApplyWindow(const WindowSettings& settings, const WindowLayout& layout) = 0;
    virtual bool SetFullScreen(bool on) = 0;
    virtual void Present(const PresentRequest& request) = 0;
    // True when presenting waits for the display's refresh by itself.
    virtual bool PresentWaitsForRefresh() const = 0;
    // True when input can come in while a present waits for the refresh or
    // its tick (a real window's); a scripted queue's events come at the
    // pumps the script lays out.
    virtual bool InputComesWhilePresentWaits() const = 0;
    virtual void WarpMouse(int windowX, int windowY) = 0;
    virtual DisplayInfo QueryDisplay() = 0;
    // Pixels per point of the window's output (HiDPI), at least 1.
    virtual double PixelRatio() const = 0;
    virtual void SetTextInputArea(bool active, int x, int y, int width, int height) = 0;
    // Whether a failure was asked for (headless tests); SDL never.
    virtual bool ShouldFail(const char* call, int detail) { return false; }
};

// The backend in use: headless when TSUZURI_HEADLESS=1, else SDL2.
WindowBackend& ActiveBackend();
std::unique_ptr<WindowBackend> MakeSdlBackend();
WindowBackend& HeadlessBackend();

// Shared state of the window.
const WindowSettings& CurrentWindowSettings();
const WindowLayout& CurrentWindowLayout();
// Recomputes the layout (after the back buffer, the strip or a mode changed)
// and tells the backend when the kit runs.
void RefreshWindowLayout();
// Handles one event exactly as the pump does (input, menu, text input).
void DispatchKitEvent(const KitEvent& event);
// Window point to back-buffer pixel, letterbox and scale taken out (floor).
void WindowToBackBuffer(const WindowLayout& layout, int wx, int wy, int* bx, int* by);
void BackBufferToWindow(const WindowLayout& layout, int bx, int by, int* wx, int* wy);
// Fresh display facts (after a mode or monitor change).
const DisplayInfo& CurrentDisplayInfo();
void RefreshDisplayInfo();
// Set once the backend has told the player that no display opens: the
// failures that follow from it are not reported again one by one.
void NoteNoDisplay();
bool NoDisplayNoted();

}  // namespace kit

namespace kit {

// Handlers the dispatcher calls (input.cpp, text_input.cpp, window_menu.cpp).
void InputOnMouseMove(int bx, int by);
void InputOnMouseButton(int bit, bool down);
void InputOnWheel(double notches);
void InputOnKey(int scanCode, bool down);
void InputSetKeyHeld(int scanCode, bool held);  // SDL's own key state, synced
void InputOnFileDrop(const std::string& utf8Path);
void InputOnFocusLost();
void ResetInput();

void TextInputOnCommit(const std::string& utf8);
void TextInputOnComposition(const std::string& utf8, int cursor);
void TextInputOnKey(int scanCode);
void ResetTextInputs();

// True when the menu took the event (a click on the strip or its list).
bool WindowMenuOnMouse(const KitEvent& event);
void WindowMenuPick(const std::string& sjisName);
// Strip height in points when the strip shows for these settings, else 0.
int WindowMenuStripHeightFor(const WindowSettings& settings);
// Redraws the strip and its open list when they changed.
void RenderWindowMenu(const WindowLayout& layout, double pixelRatio, OverlayPicture& strip, OverlayPicture& list);
void CloseWindowMenuList();

void ResetPresent();
// Shows the current frame again at once (after the window was uncovered).
void RedrawLastFrame();
// The next present paints the window although nothing in it changed (it was
// uncovered or resized).
void AskWindowRedraw();
struct PresentCounters {
    std::uint64_t presents = 0;  // calls of PresentBackBuffer
    std::uint64_t paints = 0;    // of them, those that painted the window
    std::uint64_t uploads = 0;   // of them, those that sent a changed frame
    std::uint64_t uploadedPixels = 0;  // the pixels those sent, in all
};
PresentCounters GetPresentCounters();
void ResetPresentCounters();
bool WindowCloseRequested();
// Shuts the kit down and puts every window setting back to its default.
void ResetWindowSettingsForTest();

// The program's own icon, made in code (no file to lose).
void BuildWindowIcon(std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kit
