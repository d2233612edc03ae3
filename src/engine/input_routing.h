// Input poll and routing: once per logic frame (and per modal frame) the poll
// takes a dropped script, the window-menu picks, a change of the window's
// scale, the mouse, the wheel and the keys, and hands each event to whatever
// owns it at that moment. A handler that uses an event ends the poll with
// "used", and the frame then only composes the screen.
#pragma once

#include <array>
#include <cstdint>

namespace tsuzuri {

// Mouse flags given to the handlers.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// Keyboard scan codes the handlers know.
namespace scan_code {
inline constexpr int kEscape = 0x01;
inline constexpr int kBackspace = 0x0E;
inline constexpr int kW = 0x11;
inline constexpr int kR = 0x13;
inline constexpr int kEnter = 0x1C;
inline constexpr int kLeftCtrl = 0x1D;
inline constexpr int kA = 0x1E;
inline constexpr int kS = 0x1F;
inline constexpr int kL = 0x26;
inline constexpr int kLeftShift = 0x2A;
inline constexpr int kRightShift = 0x36;
inline constexpr int kSpace = 0x39;
inline constexpr int kKeypadEnter = 0x9C;
inline constexpr int kRightCtrl = 0x9D;
inline constexpr int kUp = 0xC8;
inline constexpr int kPageUp = 0xC9;
inline constexpr int kDown = 0xD0;
inline constexpr int kPageDown = 0xD1;
}  // namespace scan_code

// 1 when an event was used, else 0.
int PollInputEvents();

// Each returns non-zero when it used the event.
int HandleMouseDown(int flags);
int HandleMouseUp(int flags);
void HandleMouseMove();
int HandleMouseWheel();  // reads EngineRuntime::wheelDelta
int HandleKeyDown(int scanCode);
int HandleKeyUp(int scanCode);

// `StandardSizeItemShown`: the window menu carries "標準サイズ".
std::int32_t& StandardSizeItemShown();

// The key states the handlers have seen; a change the poll did not hand on
// yet stays a change for the next poll. Zero at start, so a key held at
// start-up counts as pressed.
std::array<std::uint8_t, 256>& HandledKeyStates();

// Back to the state at start: no keys seen, no size item.
void ResetInputRouting();

}  // namespace tsuzuri
