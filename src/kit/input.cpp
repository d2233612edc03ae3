#include "kit/input.h"

#include <array>
#include <cmath>
#include <vector>

#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

int g_mouseX = 0;
int g_mouseY = 0;
int g_buttonsHeld = 0;
int g_buttonsPressed = 0;  // pressed since the last read
double g_wheel = 0.0;
std::array<std::uint8_t, 256> g_keys {};
std::array<std::uint8_t, 256> g_keysPressed {};  // pressed since the last read
std::vector<std::string> g_dropped;

// USB HID usage (SDL scancode) to keyboard scan code. One table; a key not
// listed has no code.
struct KeyMapEntry {
    int usage;
    int scanCode;
};
constexpr KeyMapEntry kKeyMap[] = {
    // Letters by their row positions.
    {4, 0x1E}, {5, 0x30}, {6, 0x2E}, {7, 0x20}, {8, 0x12}, {9, 0x21}, {10, 0x22}, {11, 0x23},
    {12, 0x17}, {13, 0x24}, {14, 0x25}, {15, 0x26}, {16, 0x32}, {17, 0x31}, {18, 0x18}, {19, 0x19},
    {20, 0x10}, {21, 0x13}, {22, 0x1F}, {23, 0x14}, {24, 0x16}, {25, 0x2F}, {26, 0x11}, {27, 0x2D},
    {28, 0x15}, {29, 0x2C},
    // Digits 1-9, 0.
    {30, 0x02}, {31, 0x03}, {32, 0x04}, {33, 0x05}, {34, 0x06}, {35, 0x07}, {36, 0x08}, {37, 0x09},
    {38, 0x0A}, {39, 0x0B},
    // Enter, Esc, Backspace, Tab, Space and punctuation.
    {40, 0x1C}, {41, 0x01}, {42, 0x0E}, {43, 0x0F}, {44, 0x39}, {45, 0x0C}, {46, 0x0D}, {47, 0x1A},
    {48, 0x1B}, {49, 0x2B}, {50, 0x2B}, {51, 0x27}, {52, 0x28}, {53, 0x29}, {54, 0x33}, {55, 0x34},
    {56, 0x35}, {57, 0x3A},
    // F1-F12.
    {58, 0x3B}, {59, 0x3C}, {60, 0x3D}, {61, 0x3E}, {62, 0x3F}, {63, 0x40}, {64, 0x41}, {65, 0x42},
    {66, 0x43}, {67, 0x44}, {68, 0x57}, {69, 0x58},
    // Print, Scroll Lock, Pause, Insert, Home, Page Up, Delete, End, Page Down, arrows.
    {70, 0xB7}, {71, 0x46}, {72, 0xC5}, {73, 0xD2}, {74, 0xC7}, {75, 0xC9}, {76, 0xD3}, {77, 0xCF},
    {78, 0xD1}, {79, 0xCD}, {80, 0xCB}, {81, 0xD0}, {82, 0xC8},
    // Keypad.
    {83, 0x45}, {84, 0xB5}, {85, 0x37}, {86, 0x4A}, {87, 0x4E}, {88, 0x9C}, {89, 0x4F}, {90, 0x50},
    {91, 0x51}, {92, 0x4B}, {93, 0x4C}, {94, 0x4D}, {95, 0x47}, {96, 0x48}, {97, 0x49}, {98, 0x52},
    {99, 0x53}, {103, 0x8D},
    // The key left of Z on ISO boards, the menu key, F13-F15.
    {100, 0x56}, {101, 0xDD}, {104, 0x64}, {105, 0x65}, {106, 0x66},
    // Japanese keys: Ro, Kana, Yen, Convert, No-convert.
    {135, 0x73}, {136, 0x70}, {137, 0x7D}, {138, 0x79}, {139, 0x7B},
    // Modifiers: left Ctrl, Shift, Alt, Windows; right Ctrl, Shift, Alt, Windows.
    {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {227, 0xDB}, {228, 0x9D}, {229, 0x36}, {230, 0xB8}, {231, 0xDC},
};

}  // namespace

int ScanCodeFromHidUsage(int usage) {
    for (const KeyMapEntry& e : kKeyMap)
        if (e.usage == usage) return e.scanCode;
    return 0;
}

void InputOnMouseMove(int bx, int by) {
    g_mouseX = bx;
    g_mouseY = by;
}

void InputOnMouseButton(int bit, bool down) {
    if (bit != 1 && bit != 2 && bit != 4) return;
    if (down) {
        g_buttonsHeld |= bit;
        g_buttonsPressed |= bit;
    } else {
        g_buttonsHeld &= ~bit;
    }
}

void InputOnWheel(double notches) {
    if (!std::isfinite(notches)) return;
    g_wheel += notches;
    // A runaway device cannot build up an absurd backlog.
    if (g_wheel > 1000.0) g_wheel = 1000.0;
    if (g_wheel < -1000.0) g_wheel = -1000.0;
}

void InputOnKey(int scanCode, bool down) {
    if (scanCode <= 0 || scanCode > 255) return;
    g_keys[static_cast<std::size_t>(scanCode)] = down ? 1 : 0;
    // A tap shorter than a frame is released before the engine reads the
    // keys; the press waits for that read, as a button's does.
    if (down) g_keysPressed[static_cast<std::size_t>(scanCode)] = 1;
}

void InputSetKeyHeld(int scanCode, bool held) {
    if (scanCode <= 0 || scanCode > 255) return;
    g_keys[static_cast<std::size_t>(scanCode)] = held ? 1 : 0;
}

void InputOnFileDrop(const std::string& utf8Path) {
    std::string sjis;
    if (!Utf8ToCp932(utf8Path, sjis)) {
        LogToStderr(Sj("kit: Shift-JIS にできない名前のファイルは受け取れません: ") + Utf8ToCp932Dropping(utf8Path));
        return;
    }
    // Keep a burst of drops bounded; the engine takes only the latest.
    if (g_dropped.size() >= 256) g_dropped.erase(g_dropped.begin());
    g_dropped.push_back(std::move(sjis));
}

void InputOnFocusLost() {
    // Keys and buttons released while another window had the focus would
    // otherwise stay held; a click or wheel notches not yet read would act
    // only when the focus comes back.
    g_keys.fill(0);
    g_keysPressed.fill(0);
    g_buttonsHeld = 0;
    g_buttonsPressed = 0;
    g_wheel = 0.0;
}

void ResetInput() {
    g_mouseX = g_mouseY = 0;
    g_buttonsHeld = g_buttonsPressed = 0;
    g_wheel = 0.0;
    g_keys.fill(0);
    g_keysPressed.fill(0);
    g_dropped.clear();
}

int GetMousePosition(int* x, int* y) {
    if (x) *x = g_mouseX;
    if (y) *y = g_mouseY;
    return 0;
}

int SetMousePosition(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
    if (!IsKitInitialized()) return 0;
    int wx = 0, wy = 0;
    BackBufferToWindow(CurrentWindowLayout(), x, y, &wx, &wy);
    ActiveBackend().WarpMouse(wx, wy);
    return 0;
}

int GetMouseButtonBits() {
    int bits = g_buttonsHeld | g_buttonsPressed;
    g_buttonsPressed = 0;
    return bits;
}

bool IsAnyInputPending() {
    if ((g_buttonsHeld | g_buttonsPressed) != 0 || std::abs(g_wheel) >= 1.0 || !g_dropped.empty()) return true;
    for (std::size_t code = 0; code < g_keys.size(); ++code)
        if ((g_keys[code] | g_keysPressed[code]) != 0) return true;
    return false;
}

int TakeMouseWheelNotches(int consume) {
    int whole = static_cast<int>(std::trunc(g_wheel));
    if (consume) g_wheel -= whole;
    return whole;
}

int GetAllKeyStates(std::uint8_t states[256]) {
    if (!states) return -1;
    for (std::size_t code = 0; code < g_keys.size(); ++code) states[code] = g_keys[code] | g_keysPressed[code];
    g_keysPressed.fill(0);
    return 0;
}

int IsKeyDown(int scanCode) {
    if (scanCode < 0 || scanCode > 255) return 0;
    const std::size_t code = static_cast<std::size_t>(scanCode);
    return g_keys[code] | g_keysPressed[code];
}

int GetDroppedFileCount() { return static_cast<int>(g_dropped.size()); }

int PopDroppedFilePath(std::string& sjisPath) {
    if (g_dropped.empty()) return -1;
    sjisPath = std::move(g_dropped.back());
    g_dropped.pop_back();
    return 0;
}

int ClearDroppedFiles() {
    g_dropped.clear();
    return 0;
}

int WaitForAnyKey() {
    if (!IsKitInitialized() || WindowCloseRequested()) return -1;
    WindowBackend& backend = ActiveBackend();
    std::vector<KitEvent> events;
    for (;;) {
        events.clear();
        bool more = backend.ReadEvents(events, 50);
        bool pressed = false, closed = false, exposed = false;
        for (const KitEvent& e : events) {
            DispatchKitEvent(e);
            const bool press = e.type == KitEvent::Type::Key || e.type == KitEvent::Type::MouseButton;
            if (press && e.down && IsMainWindowActive()) pressed = true;
            if (e.type == KitEvent::Type::Close) closed = true;
            if (e.type == KitEvent::Type::Expose || e.type == KitEvent::Type::Resized) exposed = true;
        }
        if (pressed) {
            // The key that answered is used up; one still held reads as held.
            g_keysPressed.fill(0);
            return 0;
        }
        if (closed || !more) return -1;
        if (exposed) RedrawLastFrame();
    }
}

}  // namespace kit
