// Mouse, wheel, keys and dropped files as the engine reads them once per
// frame, after PumpWindowMessages has handled the window's events.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// Mouse position in back-buffer pixels: the window's scale, the letterbox
// and the menu strip are taken out, so a point above the picture (on the
// strip or a bar) reads negative.
int GetMousePosition(int* x, int* y);
// Moves the pointer to a back-buffer pixel.
int SetMousePosition(int x, int y);
// Buttons held: 1 left, 2 right, 4 middle. A button pressed and released
// between two reads still reads as held once, so no click is lost.
int GetMouseButtonBits();
// Whole wheel notches since the last take, positive away from the player;
// with consume they are used up (a fraction stays for the next time).
int TakeMouseWheelNotches(int consume);

// 256 bytes indexed by keyboard scan code (Esc 0x01, Enter 0x1C, Ctrl 0x1D,
// Shift 0x2A and 0x36, Space 0x39, Up 0xC8, ...): 1 held, 0 not. A key
// pressed and released between two reads still reads as held once, so no
// tap is lost.
int GetAllKeyStates(std::uint8_t states[256]);
// Held, or pressed since the last GetAllKeyStates; uses nothing up.
int IsKeyDown(int scanCode);

// Whether a button or key is held, a press waits to be read, or a wheel
// notch waits to be taken; reads without using anything up.
bool IsAnyInputPending();

// Files dropped on the window, as Shift-JIS host paths.
int GetDroppedFileCount();
// The most recently dropped path; -1 when there is none.
int PopDroppedFilePath(std::string& sjisPath);
int ClearDroppedFiles();

// Handles window events until a key or a mouse button is pressed in the
// active window (a player clicks a box as readily as a key): 0 then; -1 when
// the window was closed (or, headless, when no event is left to come).
int WaitForAnyKey();

// The keyboard scan code of a key by its USB HID usage (the number SDL's
// scancodes carry); 0 for a key the engine has no code for.
int ScanCodeFromHidUsage(int usage);

}  // namespace kit
