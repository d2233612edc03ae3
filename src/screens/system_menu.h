// The system menu: the pop-up list a right click opens (hide the window,
// skip, auto, backlog, quick save and load) and, outside window mode, the
// top bar that drops in when the mouse touches the top edge (quit, title,
// save, load, settings, window, end of recollection). Also what a right
// click does when no menu is open. Drawn as one soft image and its graph,
// rendered again when the hovered item changes.
#pragma once

#include <array>
#include <cstdint>

namespace tsuzuri {

// `SystemMenuMode` values.
inline constexpr int kSystemMenuNone = 0;
inline constexpr int kSystemMenuPopup = 1;
inline constexpr int kSystemMenuTopBar = 2;

inline constexpr int kSystemMenuItemCount = 7;
inline constexpr int kPopupWidth = 80;
inline constexpr int kPopupItemHeight = 20;
inline constexpr int kTopBarHeight = 24;
inline constexpr int kTopBarItemWidth = 120;

// `SystemMenu`.
struct SystemMenu {
    std::array<int, kSystemMenuItemCount> itemEnabled{};  // 1 enabled
    int hover = 0;   // 1-based item under the mouse, 0 none
    int image = -1;  // soft image
    int graph = -1;
    int popupX = 0;  // top-left of the pop-up, game coordinates
    int popupY = 0;
};

SystemMenu& GetSystemMenu();

// Items of the pop-up: 6 when the game has a quick-save page, else 4.
int PopupItemCount();

void OpenSystemMenu(int mode);
// Composer step.
void DrawSystemMenu();
// Graph re-creation step: the graph made again from the soft image.
void CreateSystemMenuGraphs();
void UpdateSystemMenuHover();
// flags: bit 0 left, bit 1 right. 1 when the click was used, 0 to pass it on.
int HandleSystemMenuClick(int flags);
void CloseSystemMenu();

// The menu's screen steps, at start-up.
void RegisterSystemMenu();

}  // namespace tsuzuri
