// The gallery's picture viewer: the seen variants of one picture item of a
// picture page, one per click, full screen. A plain variant zooms out of the
// item's thumbnail; a variant marked with an arrow is a picture larger than
// the screen that the mouse scrolls; one marked "□" or "◎" is shown zoomed
// (the wheel zooms "◎"). While it is open every click of the page goes to it.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

inline constexpr int kPictureViewerSteps = 16;  // open state at full screen
inline constexpr int kViewerCentreSteps = 500;  // centre corrections a frame at most

// View kinds.
inline constexpr int kViewPlain = 0;
inline constexpr int kViewScrollUp = 1;     // "↑"
inline constexpr int kViewScrollDown = 2;   // "↓"
inline constexpr int kViewScrollRight = 3;  // "→"
inline constexpr int kViewScrollLeft = 4;   // "←"
inline constexpr int kViewZoomed = 6;
// Zoom kinds.
inline constexpr int kZoomNone = 0;
inline constexpr int kZoomActual = 1;  // "□": 100 %
inline constexpr int kZoomFitWidth = 2;  // "◎": as wide as the screen, wheel zoom

// What the viewer needs of the page and the item it was opened on.
struct PictureViewerItem {
    std::string line;            // the item's definition line (variants from firstVariantField)
    int firstVariantField = 0;   // `FirstVariantField`
    bool loop = false;           // LOOP
    int x = 0;                   // the item's position and the thumbnail size
    int y = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
};

struct PictureViewer {
    int openState = 0;    // 0 closed, 1 to 16 the opening zoom
    int itemIndex = 0;    // 0-based
    int cursor = 0;       // the field of the item's line shown or looked at next
    int graph = -1;
    int width = 0;        // the picture's size; 0 when it could not be found
    int height = 0;
    int viewKind = kViewPlain;
    int scrollActive = 0;
    int scrollCarried = 0;  // a scroll picture was shown: the next keeps its position
    int x = 0;            // the scroll picture's top-left, 0 or negative
    int y = 0;
    int vx = 0;           // pixels a frame
    int vy = 0;
    int zoomKind = kZoomNone;
    int centreX = 0;      // picture pixels
    int centreY = 0;
    int zoom = 0;         // per mille; 0 not set yet in this viewing
    PictureViewerItem item;
};

PictureViewer& GetPictureViewer();
bool IsPictureViewerOpen();
// The shown picture stays as it is until the player acts: its opening zoom
// is done, a zoomed picture's centre needs no correction, a scroll picture
// has no way left to move.
bool PictureViewerHoldsStill();

// A variant field read for the viewer: the name with the first of each mark
// removed ("↑", "↓", "→", "←", "□", "◎" in that order; "○" stays), the
// view kind of the last scroll mark found and the zoom kind.
struct ViewerField {
    std::string name;
    int viewKind = kViewPlain;
    int zoomKind = kZoomNone;
};
ViewerField ReadViewerField(std::string_view field);

// The scroll speed for the mouse's distance from the screen centre (positive
// above or left of it): 0, 2, 4, 8, 16 or 32 pixels a frame, signed.
int ScrollVelocityForDistance(int distance);
// One axis of a scroll picture for a frame: moved by the velocity and kept
// between screen - size and 0 (the lower bound wins when the picture is
// smaller than the screen).
int StepScrollPosition(int position, int velocity, int screen, int size);

struct ViewerRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ViewerRect&) const = default;
};
// The plain picture's rectangle at open state t: the thumbnail at the item
// position widening to the whole screen at 16.
ViewerRect PlainViewerRect(int step, const PictureViewerItem& item, int screenWidth, int screenHeight);
// The zoomed picture's rectangle for a centre and zoom.
ViewerRect ZoomedViewerRect(int centreX, int centreY, int zoom, int width, int height, int screenWidth,
                            int screenHeight);
// Moves the centre by single pixels (at most 500) until the zoomed picture
// covers the screen where it can, and returns the rectangle to draw.
ViewerRect CorrectViewerCentre(PictureViewer& viewer, int screenWidth, int screenHeight);
// The "◎" zoom after wheel notches (positive away from the player: out).
int WheelViewerZoom(int zoom, int notches, int width, int screenWidth);

// The open gallery page's item (1-based) of its current set, as the viewer
// reads it.
PictureViewerItem PictureViewerItemOf(int item);
// Opens the viewer on item (1-based) of the page, then shows its first seen
// variant.
void OpenPictureViewer(int item);
void OpenPictureViewer(int item, const PictureViewerItem& page);
// A left click: the next seen variant, or at the end the viewer closes (with
// LOOP the next click starts again at the first).
void AdvancePictureViewer();
// 0 shown, 1 not shown (empty, unseen, or a "#" set not in the list).
int LoadPictureViewerImage(std::string_view name);
// A right click.
void ClosePictureViewer();
// The graph is gone with every other (the gallery makes its graphs again).
void ForgetPictureViewer();
// Every frame while open, after the page's sheet.
void DrawPictureViewer();
// A mouse move while a scroll picture is active.
void UpdatePictureViewerVelocity(int mouseX, int mouseY);
// The wheel while a "◎" picture is shown.
void ZoomPictureViewerByWheel(int notches);

}  // namespace tsuzuri
