// The gallery's character viewer (a TYPE 4 page): the player picks a
// character, its body and face, and a background, and sees the character as
// the sprite layer shows it. With AXIS_BTN three characters stand side by
// side, one per axis; with SCROLL a tall sprite is scrolled. A text window
// shows the data folder's message file, re-read whenever it changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/gallery.h"

namespace tsuzuri {

// `CharacterViewerRow`.
inline constexpr int kViewerRowCharacter = 0;
inline constexpr int kViewerRowBody = 1;
inline constexpr int kViewerRowFace = 2;
inline constexpr int kViewerRowBackground = 3;
inline constexpr int kViewerRowCount = 4;

// The character viewer's hover ids.
inline constexpr int kViewerIdCharacterBack = 120;  // + 2 x row: back, + 1: on
inline constexpr int kViewerIdAxis = 128;           // + axis button 0 to 2
inline constexpr int kViewerIdTextWindow = 131;
inline constexpr int kViewerIdScrollTop = 132;
inline constexpr int kViewerIdScrollUp = 133;
inline constexpr int kViewerIdScrollDown = 134;
inline constexpr int kViewerIdScrollBottom = 135;
inline constexpr int kViewerIdScrollPress = 136;

// Scroll modes.
inline constexpr int kViewerScrollNone = 0;
inline constexpr int kViewerScrollPressed = 5;
inline constexpr int kViewerScrollDragging = 6;

inline constexpr int kViewerFadeStep = 20;
inline constexpr int kViewerDragStart = 5;     // pixels the mouse moves before a drag starts
inline constexpr int kViewerScrollEdge = 100;  // the top and bottom bands of a SCROLL page
inline constexpr int kViewerWheelStep = 100;

// `CharacterViewerAxis`: the choices of one axis (0 single mode, 1 to 3).
struct CharacterViewerAxis {
    int character = 0;
    int body = 0;
    int face = 0;
};

struct CharacterViewer {
    std::array<CharacterViewerAxis, 4> axes;
    int background = 0;
    int selectedAxis = 0;  // 0 single mode
    int fade = 0;          // interface fade: 0 shown, 100 hidden
    bool textWindowOn = false;
    int scrollMode = kViewerScrollNone;
    int scrollY = 0;       // 0 or negative
    int spriteHeight = 0;  // of slot 0, taken at every sprite update

    GalleryPicture left, leftOn, plate, right, rightOn;
    GalleryPicture hide, hideOn, back, backOn, panel;
    std::array<GalleryPicture, 3> axisButtons;    // "charview_ax_l", "_c", "_r"
    std::array<GalleryPicture, 3> axisButtonsOn;
    GalleryPicture dark;                          // the CHR_DARK fill
    GalleryPicture text, textOn, textHover, window, window2, help, helpOn;
    GalleryPicture title;
    std::array<GalleryPicture, kViewerRowCount> labels;

    std::vector<std::string> messages;  // the lines laid out in the message window
    std::int64_t messageStamp = 0;      // the message file's time when read; 0 none
};

CharacterViewer& GetCharacterViewer();

// The name of the message file in the data folder (Shift-JIS).
std::string CharacterViewerMessageFileName();

// The slots in draw order for the selected axis: the selected axis's slot
// comes last.
std::array<int, 3> CharacterViewerSlotOrder(int selectedAxis);
// Where a slot of the axis mode stands: at half its spread and a quarter
// screen to the left while the interface shows (fade 0), at its layout
// position when hidden (fade 100).
int CharacterViewerAxisX(int left, int fade, int screenWidth);
// A choice stepped by one in a direction, wrapping within count entries;
// with no entries it stays 0.
int StepViewerChoice(int choice, int direction, int count);

// The gallery's opening: the interface state afresh, then on a TYPE 4 page
// the pictures, labels, title, sprites, background and message file.
void ResetCharacterViewerInterface();
void OpenCharacterViewer();
// The graphs of its pictures and labels, the background and the sprites
// rebuilt (the page's CreateGalleryGraphs).
void CreateCharacterViewerGraphs();
// The page's close: pictures and labels freed, sprites cleared, the text
// laid out empty.
void CloseCharacterViewer();

// `ComposeCharacterViewerSprite`: prefix + body code + face code, upper-cased.
std::string ComposeCharacterViewerSprite(int axis);
// `UpdateCharacterViewer`: 0 sprites and labels, 1 background, 2 label
// graphs. 0 accepted, 1 rejected (the sprite cannot be shown).
int UpdateCharacterViewer(int mode);
// `LoadCharacterViewerMessageFile`: 0 at the opening, 1 every frame while the
// text window shows.
void LoadCharacterViewerMessageFile(int reload);
// `RenderCharacterViewerTitle`: the text window's title.
void RenderCharacterViewerTitle(std::string_view text, std::int32_t colour);

// The page's hit test of the viewer's controls (ids 120 to 136), 0 none.
int HitTestCharacterViewer(int x, int y);
// A left click on a hover id from 120 to 136.
void HandleCharacterViewerClick(int id);
// A mouse move: true when the drag took it (the page's hover then does
// not run).
bool DragCharacterViewer(int mouseY, int anchorY);
void ReleaseCharacterViewerButton();
void ScrollCharacterViewerByWheel(int notches);
void StepCharacterViewer();
void DrawCharacterViewer();

}  // namespace tsuzuri
