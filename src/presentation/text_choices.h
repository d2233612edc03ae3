// Text choices: the menu of buttons that SELECT opens, one per listed option,
// stacked and centred. The mouse hovers them, a left click decides (with an
// optional blink before the menu closes), a right click takes the cancel
// option when the script gave one. The decision sets the program counter of
// the script slot that opened the menu to the chosen option's body and puts
// the scene back to script mode. The hit rectangles (`ChoiceRegions`) are
// shared with the click maps, which hover and decide through the same
// functions.
//
// Layout from the configuration record: cell 193 the buttons' left edge (0:
// centred, and the centred edge is kept there), cell 194 the centre line of
// the stack (0: half the window's y, or half the game height while the
// window is hidden), cell 195 the text's y inside a button, cell 201 the gap
// between buttons (0: 20, kept).
#pragma once

#include <array>

namespace tsuzuri {

inline constexpr int kChoiceRegionCount = 30;

// Configuration cells of the layout.
inline constexpr int kCellChoiceX = 193;
inline constexpr int kCellChoiceY = 194;
inline constexpr int kCellChoiceTextY = 195;
inline constexpr int kCellChoiceGap = 201;

// Button size when the interface parts have no frame picture.
inline constexpr int kChoiceDefaultWidth = 500;
inline constexpr int kChoiceDefaultHeight = 40;

// One hit rectangle [x1, x2) x [y1, y2) in game coordinates; the hover
// source is where a click map takes the region's hover picture from.
struct ChoiceRegion {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int hoverX = 0;
    int hoverY = 0;
};

struct ChoiceRegions {
    std::array<ChoiceRegion, kChoiceRegionCount> regions{};
    int hovered = 0;  // 1-based, 0 none
};

// A soft image and the graph made from it.
struct ChoicePicture {
    int image = -1;
    int graph = -1;
};

struct ChoiceMenu {
    int optionCount = 0;          // regions that hover and decide (options, or map regions)
    int frameImage = -1;          // "sys_sel" and "sys_sel2": the interface parts' pictures
    int hoverFrameImage = -1;
    int frameGraph = -1;          // made here
    int hoverFrameGraph = -1;
    std::array<ChoicePicture, kChoiceRegionCount> texts;       // normal text per option
    std::array<ChoicePicture, kChoiceRegionCount> hoverTexts;  // hover text per option
    int decided = 0;              // 1-based
    int blinkCounter = 0;
    int ownerSlot = 0;            // the script slot whose counter the decision sets
};

ChoiceMenu& GetChoiceMenu();
ChoiceRegions& GetChoiceRegions();

// SELECT: builds the buttons of the current option row and enters scene
// mode 2.
void OpenChoiceMenu();
// Mouse move in scene modes 2 and 3.
void UpdateChoiceHover();
// Mouse-down in scene modes 2 and 3 (bit 0 left, bit 1 right).
void DecideChoice(int flags);
void DrawChoiceMenu();
void CloseChoiceMenu();
// The counter bit that hides a blinking button: bit 2 in blink styles 1 and
// 2, bit 3 in styles 3 and 4.
int ChoiceBlinkHideBit();
// No decided option blinks: the menu changes only with the pointer.
bool ChoiceMenuHoldsStill();
// An open menu or map whose script gave a "CANCEL" option: its right click
// goes to the choice, not to the system menu.
bool ChoiceHasCancelTarget();

// The slot the menu or map opened now belongs to: the CALL2 sub-script's
// while one runs, else the main script's.
int CurrentChoiceOwnerSlot();

// The two frame graphs and the 30 pairs of option graphs set to none.
void ForgetChoiceGraphs();
// The frame graphs, and each option's normal and hover graphs, from their
// soft images.
void CreateChoiceGraphs();

}  // namespace tsuzuri
