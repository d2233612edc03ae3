// The window menu. SDL has none, so the kit draws its own strip above the
// game area while the game runs in a framed window: items by name with one
// level of nesting, greyed or enabled by name, and a latch per item that the
// engine takes once per pick. The strip is not part of the game area or of
// mouse coordinates. Names are Shift-JIS.
#pragma once

#include <string_view>

namespace kit {

int ClearWindowMenu();
// parent empty: a top-level item. A parent that does not exist yet is made
// on the way, as a top-level item. -1 for an empty or already used name, or
// a parent that is itself nested.
int AddWindowMenuItem(std::string_view sjisParent, std::string_view sjisName);
// Removes the item (with its children), and its parent with its last child
// when the parent was made on the way. -1 when there is none.
int DeleteWindowMenuItem(std::string_view sjisName);
int SetWindowMenuItemEnabled(std::string_view sjisName, int enabled);
// 1 once after the player picked the item, else 0.
int TakeWindowMenuItemSelected(std::string_view sjisName);

// Where an item lies in the window, in points: top-level items on the strip,
// nested ones only while their parent's list is open. -1 when not shown.
struct WindowMenuBox {
    int x;
    int y;
    int width;
    int height;
};
int GetWindowMenuItemBox(std::string_view sjisName, WindowMenuBox* box);
// Height of the strip in points; 0 while it is not shown.
int GetWindowMenuStripHeight();

}  // namespace kit
