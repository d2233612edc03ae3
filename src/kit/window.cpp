/*
 * Keeps the main window's settings, layout and display facts in file-level state and turns the
 * engine's set-up calls into backend requests. Each setter updates g_settings, then ApplyToBackend
 * recomputes the layout from the back buffer, the scale, the menu strip and any size the player
 * dragged, and passes it to the backend only once InitializeKit has opened it. Events reach
 * DispatchKitEvent through PumpWindowMessages or TakeInPendingInput, which defers everything but
 * input, focus and close to the next pump. Resizes the kit did not ask for become a manual size.
 * ShutDownKit undoes InitializeKit but keeps the settings.
 */
#include "kit/window.h"

#include "kit/archive_file_layer.h"

#include <algorithm>
#include <cmath>

#include "kit/archive_file_layer.h"
#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/sjis.h"
#include "kit/sound.h"
#include "kit/system.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

// Survives ShutDownKit; only ResetWindowSettingsForTest restores the defaults, and OnResized
// rewrites its scale.
WindowSettings g_settings;
// Recomputed by ComputeLayout after every setter, resize and init; event coordinates are mapped
// through it.
WindowLayout g_layout;
DisplayInfo g_display;
// False until RefreshDisplayInfo runs, so CurrentDisplayInfo asks the backend only on first use.
bool g_displayRead = false;
bool g_initialized = false;
// Set by a Close event; both pumps then return -1 until ShutDownKit or a fresh InitializeKit
// clears it.
bool g_closed = false;
// Window events that arrived while only the input was taken in; the next
// pump handles them first.
std::vector<KitEvent> g_deferred;
// While false, button, wheel and key events are dropped, and PumpWindowMessages may block waiting
// for focus.
bool g_active = true;
// A size the player dragged the window to; kept until the engine sets a
// scale or a resolution of its own.
bool g_manualSize = false;
int g_manualWidth = 0;
int g_manualHeight = 0;
// The size the backend really gave a full-screen or borderless window.
int g_coverWidth = 0;
int g_coverHeight = 0;
GraphicsRestoreCallback g_restore = nullptr;
// Sizes the kit asked for lately: their resize events are the kit's own, not
// the player's, even when they arrive late.
int g_askedSizes[4][2] = {};
// Ring index into g_askedSizes: the fifth request overwrites the first.
int g_askedNext = 0;
std::unique_ptr<WindowBackend> g_sdl;

// Full screen and the borderless style 2 both fill the desktop, so scale and manual size do not
// apply to them.
bool CoversDesktop(const WindowSettings& s) { return !s.windowed || s.style == 2; }

// The window size comes from the reported cover size (the desktop until one arrives), else the
// manual size, else back buffer times scale plus the strip. The picture is then fitted uniformly
// and centred below the strip. Example: a 640x480 buffer, scale 1.5 and a 22-point strip give a
// 960x742 window, fit 1.5, picture at (0, 22).
WindowLayout ComputeLayout() {
    WindowLayout l;
    BackBufferView bb = GetBackBuffer();
    // At least 1, so an unsized back buffer never divides by zero below.
    const int bw = std::max(bb.width, 1), bh = std::max(bb.height, 1);
    const DisplayInfo& d = CurrentDisplayInfo();
    if (CoversDesktop(g_settings)) {
        l.windowWidth = g_coverWidth > 0 ? g_coverWidth : d.desktopWidth;
        l.windowHeight = g_coverHeight > 0 ? g_coverHeight : d.desktopHeight;
        l.stripHeight = 0;
    } else {
        l.stripHeight = WindowMenuStripHeightFor(g_settings);
        if (g_manualSize) {
            l.windowWidth = g_manualWidth;
            l.windowHeight = g_manualHeight;
        } else {
            l.windowWidth = static_cast<int>(std::lround(bw * g_settings.scaleX));
            l.windowHeight = static_cast<int>(std::lround(bh * g_settings.scaleY)) + l.stripHeight;
        }
    }
    l.windowWidth = std::clamp(l.windowWidth, 1, 16384);
    // The height keeps at least one row below the strip, so areaH and fit stay positive.
    l.windowHeight = std::clamp(l.windowHeight, l.stripHeight + 1, 16384);
    const double areaW = l.windowWidth, areaH = l.windowHeight - l.stripHeight;
    // The tighter axis decides and the other gets bars. A 1000x742 window over a 640x480 buffer
    // with a 22-point strip gives fit min(1.5625, 1.5) = 1.5 and imageX (1000 - 960) / 2 = 20.
    l.fit = std::min(areaW / bw, areaH / bh);
    l.imageWidth = static_cast<int>(std::lround(bw * l.fit));
    l.imageHeight = static_cast<int>(std::lround(bh * l.fit));
    l.imageX = (areaW - bw * l.fit) / 2.0;
    l.imageY = l.stripHeight + (areaH - bh * l.fit) / 2.0;
    return l;
}

// Before init only the layout is refreshed. Afterwards the requested size enters the ring first,
// so OnResized can recognise the kit's own resize events, even late ones.
void ApplyToBackend() {
    g_layout = ComputeLayout();
    if (!g_initialized) return;
    g_askedSizes[g_askedNext][0] = g_layout.windowWidth;
    g_askedSizes[g_askedNext][1] = g_layout.windowHeight;
    g_askedNext = (g_askedNext + 1) % 4;
    ActiveBackend().ApplyWindow(g_settings, g_layout);
}

// The zeroed slots never match, because OnResized drops non-positive sizes first.
bool AskedForSize(int width, int height) {
    for (auto& s : g_askedSizes)
        if (s[0] == width && s[1] == height) return true;
    return false;
}

// In cover modes the reported size is adopted as is. In a window, the current size is ignored, and
// so is a recently requested one unless a manual size is in force. Any other size becomes the
// manual size, with the scale set to the largest uniform fit below the strip. Example: 1000x742, a
// 640x480 buffer and a 22-point strip give scale 1.5.
void OnResized(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (CoversDesktop(g_settings)) {
        g_coverWidth = width;
        g_coverHeight = height;
        g_layout = ComputeLayout();
        return;
    }
    if (width == g_layout.windowWidth && height == g_layout.windowHeight) return;
    // Once the player has sized the window, even a size matching an old request counts as the
    // player's.
    if (!g_manualSize && AskedForSize(width, height)) return;
    BackBufferView bb = GetBackBuffer();
    const int areaH = height - g_layout.stripHeight;
    if (bb.width <= 0 || bb.height <= 0 || areaH <= 0) return;
    g_manualSize = true;
    g_manualWidth = width;
    g_manualHeight = height;
    const double scale = std::min(static_cast<double>(width) / bb.width, static_cast<double>(areaH) / bb.height);
    g_settings.scaleX = scale;
    g_settings.scaleY = scale;
    g_layout = ComputeLayout();
}

}  // namespace

// Headless is checked on every call; the SDL backend is made once and kept.
WindowBackend& ActiveBackend() {
    if (IsHeadless()) return HeadlessBackend();
    if (!g_sdl) g_sdl = MakeSdlBackend();
    return *g_sdl;
}

const WindowSettings& CurrentWindowSettings() { return g_settings; }
const WindowLayout& CurrentWindowLayout() { return g_layout; }

void RefreshWindowLayout() { ApplyToBackend(); }

const DisplayInfo& CurrentDisplayInfo() {
    if (!g_displayRead) RefreshDisplayInfo();
    return g_display;
}

namespace {
// Only silences the kit's own reports about the display and the window; nothing here clears it.
bool g_noDisplay = false;
}  // namespace

void NoteNoDisplay() { g_noDisplay = true; }
bool NoDisplayNoted() { return g_noDisplay; }

// Every value the backend leaves non-positive is filled in: a 1920x1080 desktop, the whole desktop
// as work area, 60 Hz, and one 32-bit mode of the desktop size. GetDisplayModeCount therefore
// returns at least 1.
void RefreshDisplayInfo() {
    g_displayRead = true;
    DisplayInfo d = ActiveBackend().QueryDisplay();
    if (d.desktopWidth <= 0 || d.desktopHeight <= 0) {
        if (!g_noDisplay) LogToStderr(Sj("kit: ディスプレイの大きさが読めません。1920x1080 とみなします"));
        d.desktopWidth = 1920;
        d.desktopHeight = 1080;
    }
    if (d.workWidth <= 0 || d.workHeight <= 0) {
        d.workX = d.workY = 0;
        d.workWidth = d.desktopWidth;
        d.workHeight = d.desktopHeight;
    }
    if (d.refreshRate <= 0) d.refreshRate = 60;
    if (d.modes.empty()) d.modes.push_back({d.desktopWidth, d.desktopHeight, 32});
    g_display = std::move(d);
}

// Floors rather than truncates, so points left of or above the picture give negative pixels.
// Example: imageX 20, fit 1.5 and wx 19 give floor(-0.67) = -1.
void WindowToBackBuffer(const WindowLayout& l, int wx, int wy, int* bx, int* by) {
    // Guards against dividing by a zero or negative fit.
    const double fit = l.fit > 0 ? l.fit : 1.0;
    *bx = static_cast<int>(std::floor((wx - l.imageX) / fit));
    *by = static_cast<int>(std::floor((wy - l.imageY) / fit));
}

// Example: imageX 20, fit 1.5 and bx 10 give floor(35.75) = 35, and WindowToBackBuffer maps 35
// back to floor(15 / 1.5) = 10.
void BackBufferToWindow(const WindowLayout& l, int bx, int by, int* wx, int* wy) {
    // The centre of the back-buffer pixel, so the round trip lands on it.
    *wx = static_cast<int>(std::floor(l.imageX + (bx + 0.5) * l.fit));
    *wy = static_cast<int>(std::floor(l.imageY + (by + 0.5) * l.fit));
}

void DispatchKitEvent(const KitEvent& e) {
    using T = KitEvent::Type;
    switch (e.type) {
    case T::MouseMove:
    case T::MouseButton: {
        // Buttons, the wheel and keys that reach an inactive window are not
        // seen: kept, they would act only when the focus comes back.
        if (e.type == T::MouseButton && !g_active) break;
        // The menu sees each mouse event first, and a press it takes is kept from the game. The
        // move is still reported, so the pointer position stays current.
        bool taken = WindowMenuOnMouse(e);
        int bx = 0, by = 0;
        WindowToBackBuffer(g_layout, e.x, e.y, &bx, &by);
        InputOnMouseMove(bx, by);
        if (e.type == T::MouseButton && !taken) InputOnMouseButton(e.button, e.down);
        break;
    }
    case T::MouseWheel:
        if (g_active) InputOnWheel(e.wheel);
        break;
    case T::Key:
        if (!g_active) break;
        InputOnKey(e.keyCode, e.down);
        if (e.down) TextInputOnKey(e.keyCode);
        break;
    case T::TextCommit: TextInputOnCommit(e.text); break;
    case T::TextComposition: TextInputOnComposition(e.text, e.cursor); break;
    case T::FileDrop: InputOnFileDrop(e.text); break;
    case T::MenuPick: WindowMenuPick(e.text); break;
    case T::Focus:
        // Losing the focus also releases held input and closes an open menu list.
        g_active = e.down;
        if (!e.down) {
            InputOnFocusLost();
            CloseWindowMenuList();
        }
        break;
    case T::Resized:
        // A redraw is asked for on every resize, including those OnResized ignores.
        OnResized(e.x, e.y);
        AskWindowRedraw();
        break;
    case T::Close: g_closed = true; break;
    case T::GraphicsReset:
        // The present state is reset before the engine's callback remakes its content.
        ResetPresent();
        if (g_restore) g_restore();
        break;
    case T::Expose: AskWindowRedraw(); break;
    // Only a marker in the headless queue; nothing to do.
    case T::FrameBreak: break;
    }
}

int SetMainWindowTitle(std::string_view sjisTitle) {
    g_settings.titleUtf8 = Cp932ToUtf8Lossy(sjisTitle);
    ApplyToBackend();
    return 0;
}

int SetWindowIconResource(int) { return 0; }

// The second argument is ignored; ComputeLayout always fits the picture to the window.
int SetWindowResizable(int userMayResize, int) {
    g_settings.userResizable = userMayResize != 0;
    ApplyToBackend();
    return 0;
}

// Clearing the manual size lets the engine's scale replace a size the player dragged.
int SetWindowDisplayScale(double scaleX, double scaleY) {
    if (!std::isfinite(scaleX) || scaleX <= 0.0) return -1;
    // A non-finite or non-positive scaleY falls back to scaleX, so (2.0, -1) gives 2.0 on both
    // axes.
    if (!std::isfinite(scaleY) || scaleY <= 0.0) scaleY = scaleX;
    // A scale that would make the window absurd is refused rather than
    // asking the system for a window it cannot make.
    if (scaleX > 64.0 || scaleY > 64.0) return -1;
    g_settings.scaleX = scaleX;
    g_settings.scaleY = scaleY;
    g_manualSize = false;
    ApplyToBackend();
    return 0;
}

// After a player resize this is the fitted scale OnResized set, not the engine's.
double GetWindowDisplayScale() { return g_settings.scaleX; }

// Before init only the flag is recorded. Afterwards the backend must switch first, and the
// settings stay unchanged if it refuses. The cover size is dropped, so the next resize event
// supplies the new one.
int ChangeWindowMode(int windowed) {
    const bool want = windowed != 0;
    if (ActiveBackend().ShouldFail("ChangeWindowMode", windowed)) return -1;
    if (g_initialized && want != g_settings.windowed && !ActiveBackend().SetFullScreen(!want)) {
        LogToStderr(Sj(want ? "kit: ウィンドウに戻せませんでした" : "kit: 全画面にできませんでした"));
        return -1;
    }
    g_settings.windowed = want;
    g_coverWidth = g_coverHeight = 0;
    CloseWindowMenuList();
    ApplyToBackend();
    return 0;
}

int SetWindowStyleType(int style) {
    // Any style other than 0 or 2 becomes 0. The menu list closes because the strip shows only in
    // a framed window.
    if (style != 0 && style != 2) style = 0;
    if (ActiveBackend().ShouldFail("SetWindowStyleType", style)) return -1;
    g_settings.style = style;
    g_coverWidth = g_coverHeight = 0;
    CloseWindowMenuList();
    ApplyToBackend();
    return 0;
}

int SetWindowPositionXY(int x, int y) {
    g_settings.positionSet = true;
    g_settings.positionX = x;
    g_settings.positionY = y;
    ApplyToBackend();
    return 0;
}

// Not passed to the backend; only PumpWindowMessages reads it.
int SetRunWhileInactive(int on) {
    g_settings.runWhileInactive = on != 0;
    return 0;
}

int EnableDialogBoxMode(int) { return 0; }
int SetFullScreenMenuAutoShow(int) { return 0; }

// colorBits is only checked and the refresh rate is ignored. The back buffer is resized only when
// its size differs, and the manual size is cleared so the window follows the new resolution.
int SetDisplayResolution(int width, int height, int colorBits, int) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
    if (colorBits != 16 && colorBits != 24 && colorBits != 32) return -1;
    if (ActiveBackend().ShouldFail("SetDisplayResolution", colorBits)) return -1;
    BackBufferView bb = GetBackBuffer();
    if (bb.width != width || bb.height != height) SetBackBufferSize(width, height);
    g_manualSize = false;
    ApplyToBackend();
    return 0;
}

int ShowMouseCursor(int show) {
    g_settings.cursorShown = show != 0;
    ApplyToBackend();
    return 0;
}

// Order matters: display facts and a back buffer (640x480 when unsized) must exist before the
// first layout, and the backend opens with that layout. ApplyToBackend runs after g_initialized is
// set, so the opening size enters the ring of requested sizes. A second call returns 0 and does
// nothing.
int InitializeKit() {
    if (g_initialized) return 0;
    WindowBackend& backend = ActiveBackend();
    if (backend.ShouldFail("InitializeKit", 0)) return -1;
    RefreshDisplayInfo();
    BackBufferView bb = GetBackBuffer();
    if (bb.width <= 0 || bb.height <= 0) SetBackBufferSize(640, 480);
    g_layout = ComputeLayout();
    if (!backend.Open(g_settings, g_layout)) {
        if (!g_noDisplay) LogToStderr(Sj("kit: ウィンドウを作れませんでした"));
        return -1;
    }
    g_initialized = true;
    g_closed = false;
    g_deferred.clear();
    g_active = true;
    ResetPresent();
    ApplyToBackend();
    // From here on every file the kit opens may come from a folder archive.
    InitFolderArchives();
    // A missing audio device is reported there and leaves the game silent.
    InitSoundDevice();
    return 0;
}

// Drops deferred events and sizes the player or the backend gave but keeps g_settings, so a later
// InitializeKit reopens with them.
int ShutDownKit() {
    if (!g_initialized) return 0;
    EndSoundDevice();
    EndFolderArchives();
    ResetTextInputs();
    CloseWindowMenuList();
    ActiveBackend().Close();
    ResetInput();
    ResetPresent();
    g_initialized = false;
    g_closed = false;
    g_deferred.clear();
    g_manualSize = false;
    g_coverWidth = g_coverHeight = 0;
    return 0;
}

bool IsKitInitialized() { return g_initialized; }
bool WindowCloseRequested() { return g_closed; }

int PumpWindowMessages() {
    if (!g_initialized || g_closed) return -1;
    WindowBackend& backend = ActiveBackend();
    // Deferred events are handled before newly read ones, keeping their arrival order. The clear
    // leaves the moved-from vector surely empty for later appends.
    std::vector<KitEvent> events = std::move(g_deferred);
    g_deferred.clear();
    backend.ReadEvents(events, 0);
    for (const KitEvent& e : events) DispatchKitEvent(e);
    // An engine that must not run in the background waits here for the
    // focus to come back.
    while (!g_active && !g_settings.runWhileInactive && !g_closed) {
        events.clear();
        if (!backend.ReadEvents(events, 100)) break;
        for (const KitEvent& e : events) DispatchKitEvent(e);
    }
    return g_closed ? -1 : 0;
}

int TakeInPendingInput() {
    if (!g_initialized || g_closed) return -1;
    using T = KitEvent::Type;
    std::vector<KitEvent> events;
    ActiveBackend().ReadEvents(events, 0);
    for (KitEvent& e : events) {
        switch (e.type) {
        case T::MouseMove:
        case T::MouseButton:
        case T::MouseWheel:
        case T::Key:
        case T::Focus:
        case T::Close:
            DispatchKitEvent(e);
            break;
        default:
            // Text, drops, menu picks and window changes wait for the pump,
            // as they would on a system whose message loop is not running.
            g_deferred.push_back(std::move(e));
            break;
        }
    }
    return g_closed ? -1 : 0;
}

int IsMainWindowActive() { return g_active ? 1 : 0; }

// Either pointer may be null; that value is then skipped.
int GetDesktopSize(int* width, int* height) {
    const DisplayInfo& d = CurrentDisplayInfo();
    if (width) *width = d.desktopWidth;
    if (height) *height = d.desktopHeight;
    return 0;
}

int GetDesktopWorkArea(int* x, int* y, int* width, int* height) {
    const DisplayInfo& d = CurrentDisplayInfo();
    if (x) *x = d.workX;
    if (y) *y = d.workY;
    if (width) *width = d.workWidth;
    if (height) *height = d.workHeight;
    return 0;
}

int GetDisplayRefreshRate() { return CurrentDisplayInfo().refreshRate; }

int GetDisplayModeCount() { return static_cast<int>(CurrentDisplayInfo().modes.size()); }

int GetDisplayModeInfo(int index, DisplayModeInfo* out) {
    const DisplayInfo& d = CurrentDisplayInfo();
    if (index < 0 || static_cast<std::size_t>(index) >= d.modes.size() || !out) return -1;
    *out = d.modes[static_cast<std::size_t>(index)];
    return 0;
}

int SetGraphicsRestoreCallback(GraphicsRestoreCallback callback) {
    g_restore = callback;
    return 0;
}

// Tests start every case from the same defaults.
void ResetWindowSettingsForTest() {
    ShutDownKit();
    g_settings = WindowSettings{};
    g_displayRead = false;
    g_restore = nullptr;
    g_manualSize = false;
    g_active = true;
    for (auto& a : g_askedSizes) a[0] = a[1] = 0;
}

}  // namespace kit
