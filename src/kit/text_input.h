// Text input with IME composition (the name entry). Committed text becomes
// Shift-JIS (characters that code page 932 lacks are dropped), the limit
// counts Shift-JIS bytes, Backspace removes a whole character, and Enter and
// Escape act only when nothing is being composed.
#pragma once

#include <string>

namespace kit {

constexpr int kTextInputTyping = 0;
constexpr int kTextInputFinished = 1;   // Enter
constexpr int kTextInputCancelled = 2;  // Escape, when the input allows it

// A new empty input taking at most maxBytes Shift-JIS bytes; Escape cancels
// it when escapeCancels is set. Returns its handle or -1.
int CreateTextInput(int maxBytes, int escapeCancels);
// Makes the input the one that receives typing (and starts typing again
// after it was finished or cancelled); -1 stops all typing.
int ActivateTextInput(int handle);
// kTextInputTyping, kTextInputFinished or kTextInputCancelled; -1 for a bad
// handle.
int GetTextInputState(int handle);
int GetTextInputString(int handle, std::string& sjisText);
// Draws the text with the composition underlined after it and a caret, its
// line top at (x, y) on the back buffer.
int DrawTextInput(int x, int y, int handle);
// Draws "あ" while the IME is composing, nothing otherwise.
int DrawImeModeLabel(int x, int y);
int DeleteTextInput(int handle);
int DeleteAllTextInputs();

// The composition being typed in the active input (UTF-8), for tests.
std::string GetTextInputComposition();

}  // namespace kit
