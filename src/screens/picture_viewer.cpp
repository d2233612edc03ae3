/*
 * Shows a gallery item's pictures one at a time in a viewer over the page. Markers in each variant
 * field of the item's line choose the showing: growing from the thumbnail to the screen (plain),
 * scaled in thousandths and held to cover the screen (zoomed), or panned towards an edge at a
 * mouse-set speed (scroll). All state lives in g_viewer: OpenPictureViewer fills it from the page,
 * AdvancePictureViewer moves the field cursor and loads the next seen picture, DrawPictureViewer
 * animates and draws it each frame, and closing releases its graph.
 */
#include "screens/picture_viewer.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine_runtime.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/image_cache.h"
#include "screens/gallery.h"
#include "script/command_arguments.h"

namespace tsuzuri {

namespace {

PictureViewer g_viewer;

// A "#" composite of the viewer reads its base and up to six parts.
constexpr int kCompositeLines = 7;
// Mouse offset from the centre that starts a scroll picture moving.
constexpr int kScrollMouseOffset = 50;

struct Mark {
    const char* bytes;
    int viewKind;  // 0: a zoom mark
    int zoomKind;
};
// Tested in this order; a later scroll mark overrides an earlier one.
constexpr Mark kMarks[] = {
    {"\x81\xAA", kViewScrollUp, kZoomNone},     // "↑"
    {"\x81\xAB", kViewScrollDown, kZoomNone},   // "↓"
    {"\x81\xA8", kViewScrollRight, kZoomNone},  // "→"
    {"\x81\xA9", kViewScrollLeft, kZoomNone},   // "←"
    {"\x81\xA0", kViewPlain, kZoomActual},      // "□"
    {"\x81\x9D", kViewPlain, kZoomFitWidth},    // "◎"
};

void DeleteViewerGraph() {
    if (g_viewer.graph != -1) kit::DeleteGraphHandle(g_viewer.graph);
    g_viewer.graph = -1;
}

int ScreenWidth() { return GetEngineRuntime().gameWidth; }
int ScreenHeight() { return GetEngineRuntime().gameHeight; }

// The viewer closes: nothing is shown and the page hovers again.
void CloseViewer() {
    DeleteViewerGraph();
    g_viewer.openState = 0;
    g_viewer.scrollActive = 0;
    g_viewer.scrollCarried = 0;
    UpdateGalleryHover();
}

// A scroll picture shown afresh: its start edge and the mouse placed so that
// it starts moving towards the rest of the picture.
void StartScroll() {
    PictureViewer& v = g_viewer;
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    v.x = 0;
    v.y = 0;
    v.vx = 0;
    v.vy = 0;
    int mouseX = w / 2;
    int mouseY = h / 2;
    switch (v.viewKind) {
    case kViewScrollUp:
        v.y = h - v.height;
        mouseY -= kScrollMouseOffset;
        break;
    case kViewScrollDown:
        mouseY += kScrollMouseOffset;
        break;
    case kViewScrollRight:
        mouseX += kScrollMouseOffset;
        break;
    default:
        v.x = w - v.width;
        mouseX -= kScrollMouseOffset;
        break;
    }
    const EngineRuntime& rt = GetEngineRuntime();
    kit::SetMousePosition(rt.letterboxX + mouseX, rt.letterboxY + mouseY);
}

}  // namespace

PictureViewer& GetPictureViewer() { return g_viewer; }
bool IsPictureViewerOpen() { return g_viewer.openState != 0; }

bool PictureViewerHoldsStill() {
    const PictureViewer& v = g_viewer;
    if (v.openState == 0) return true;
    // Matches the stop test of CorrectViewerCentre: still once the picture covers the whole
    // screen.
    if (v.viewKind == kViewZoomed) {
        if (v.width <= 0 || v.height <= 0) return true;  // nothing is drawn
        // Still once its centre needs no more correction.
        const ViewerRect r = ZoomedViewerRect(v.centreX, v.centreY, v.zoom, v.width, v.height, ScreenWidth(),
                                              ScreenHeight());
        return r.left < 1 && r.top < 1 && r.right >= ScreenWidth() && r.bottom >= ScreenHeight();
    }
    // A scroll picture is still when not active or when the next step would move it neither way,
    // at an edge or at zero speed.
    if (v.viewKind >= kViewScrollUp && v.viewKind <= kViewScrollLeft)
        return v.scrollActive == 0 || (StepScrollPosition(v.y, v.vy, ScreenHeight(), v.height) == v.y &&
                                       StepScrollPosition(v.x, v.vx, ScreenWidth(), v.width) == v.x);
    return v.openState >= kPictureViewerSteps;
}

ViewerField ReadViewerField(std::string_view field) {
    ViewerField result{std::string(field), kViewPlain, kZoomNone};
    for (const Mark& mark : kMarks) {
        const std::size_t at = kit::FindSjis(result.name, mark.bytes);
        if (at == std::string::npos) continue;
        result.name.erase(at, 2);
        if (mark.viewKind != kViewPlain) result.viewKind = mark.viewKind;
        else result.zoomKind = mark.zoomKind;
    }
    return result;
}

// Five bands by distance, sign kept: -95 gives -16, and under 30 pixels either way gives 0, so a
// mouse near the centre holds the picture.
int ScrollVelocityForDistance(int distance) {
    const int size = std::abs(distance);
    int speed = 0;
    if (size >= 110) speed = 32;
    else if (size >= 90) speed = 16;
    else if (size >= 70) speed = 8;
    else if (size >= 50) speed = 4;
    else if (size >= 30) speed = 2;
    return distance < 0 ? -speed : speed;
}

int StepScrollPosition(int position, int velocity, int screen, int size) {
    position += velocity;
    // Keeps the position between screen - size and 0: screen 640, size 1000, position -350 and
    // velocity -32 give -382, pinned to -360.
    if (position >= 0) position = 0;
    if (position <= screen - size) position = screen - size;
    return position;
}

// Blends linearly from the thumbnail's rectangle at step 0 to the whole screen at
// kPictureViewerSteps.
ViewerRect PlainViewerRect(int step, const PictureViewerItem& item, int screenWidth, int screenHeight) {
    const int t = step;
    const int right0 = item.x + item.thumbWidth;
    const int bottom0 = item.y + item.thumbHeight;
    return {(kPictureViewerSteps - t) * item.x / kPictureViewerSteps,
            (kPictureViewerSteps - t) * item.y / kPictureViewerSteps,
            (screenWidth - right0) * t / kPictureViewerSteps + right0,
            (screenHeight - bottom0) * t / kPictureViewerSteps + bottom0};
}

ViewerRect ZoomedViewerRect(int centreX, int centreY, int zoom, int width, int height, int screenWidth,
                            int screenHeight) {
    // The picture's point (centreX, centreY) lands at the screen centre: zoom 1000, width 800 and
    // centreX 400 on a 640-wide screen give left -80 and right 720.
    return {zoom * -centreX / 1000 + screenWidth / 2, zoom * -centreY / 1000 + screenHeight / 2,
            (width - centreX) * zoom / 1000 + screenWidth / 2, (height - centreY) * zoom / 1000 + screenHeight / 2};
}

ViewerRect CorrectViewerCentre(PictureViewer& v, int screenWidth, int screenHeight) {
    ViewerRect r;
    // One pixel of correction per test, at most kViewerCentreSteps per call; run from every draw,
    // a misplaced picture slides back over several frames.
    for (int i = 0; i < kViewerCentreSteps; ++i) {
        r = ZoomedViewerRect(v.centreX, v.centreY, v.zoom, v.width, v.height, screenWidth, screenHeight);
        if (r.left >= 1) ++v.centreX;
        else if (r.top >= 1) ++v.centreY;
        else if (r.right < screenWidth) --v.centreX;
        else if (r.bottom < screenHeight) --v.centreY;
        else return r;
    }
    return ZoomedViewerRect(v.centreX, v.centreY, v.zoom, v.width, v.height, screenWidth, screenHeight);
}

int WheelViewerZoom(int zoom, int notches, int width, int screenWidth) {
    // A picture that could not be found has no width to fit.
    if (width <= 0) return zoom;
    // Forward zooms out by 100 but not below the width fit: width 2000 on a 640 screen, 400 drops
    // to 300, too narrow, so 320. Backward zooms in up to 1000.
    if (notches > 0) {
        zoom -= 100;
        if (width * zoom / 1000 < screenWidth) zoom = screenWidth * 1000 / width;
    } else if (notches < 0) {
        zoom = std::min(zoom + 100, 1000);
    }
    return zoom;
}

int LoadPictureViewerImage(std::string_view name) {
    PictureViewer& v = g_viewer;
    DeleteViewerGraph();
    // The old graph is already gone, so an unseen picture leaves nothing to draw; width and height
    // keep their old values.
    if (!IsGalleryPictureSeen(name)) return 1;
    v.width = 0;
    v.height = 0;
    // A name starting with "#" is a composite; a failed build returns 1, while a build that yields
    // no image returns 0 with no graph.
    if (name[0] == '#') {
        int image = -1;
        if (!BuildBgSetComposite(name, kCompositeLines, image)) return 1;
        if (image != -1) {
            kit::GetSoftImageDimensions(image, &v.width, &v.height);
            v.graph = kit::ConvertSoftImageToGraph(image);
            kit::DeleteSoftImageHandle(image);
        }
        return 0;
    }
    int width = 0;
    int height = 0;
    // A picture not found still returns 0, with width and height 0 and graph -1. Unlike the
    // composite's, this image is not deleted after conversion.
    const int image = LoadImageCached(name, &width, &height);
    if (image != -1) {
        v.width = width;
        v.height = height;
        v.graph = kit::ConvertSoftImageToGraph(image);
    }
    return 0;
}

PictureViewerItem PictureViewerItemOf(int item) {
    const GalleryPage& page = GetGalleryPage();
    const GalleryScreen& screen = GetGalleryScreen();
    PictureViewerItem result;
    result.firstVariantField = page.firstVariantField;
    result.loop = page.loop != 0;
    result.thumbWidth = page.thumbWidth;
    result.thumbHeight = page.thumbHeight;
    // An item outside 1 to 50 keeps position 0 and an empty line, so the first advance finds no
    // field.
    if (item < 1 || item > kGalleryItemMax) return result;
    const auto index = static_cast<std::size_t>(item - 1);
    result.x = page.itemPositions[index].x;
    result.y = page.itemPositions[index].y;
    if (screen.currentSet >= 0 && screen.currentSet < kGallerySetMax)
        result.line = page.sets[static_cast<std::size_t>(screen.currentSet)].items[index].line;
    return result;
}

void OpenPictureViewer(int item) { OpenPictureViewer(item, PictureViewerItemOf(item)); }

void OpenPictureViewer(int item, const PictureViewerItem& page) {
    PictureViewer& v = g_viewer;
    v.item = page;
    v.centreX = 0;
    v.centreY = 0;
    // Zoom 0 marks that no zoomed picture has been shown since opening, so the first one sets the
    // centre and zoom.
    v.zoom = 0;
    v.viewKind = kViewPlain;
    v.scrollActive = 0;
    v.scrollCarried = 0;
    v.openState = 1;
    v.itemIndex = item - 1;
    // A looping page keeps the cursor between openings; others start at the first variant field.
    if (!page.loop) v.cursor = page.firstVariantField;
    AdvancePictureViewer();
}

void AdvancePictureViewer() {
    PictureViewer& v = g_viewer;
    const int first = v.item.firstVariantField;
    if (first == 1 && v.cursor == 0) v.cursor = 1;
    for (;;) {
        const std::string field = GetArgument(v.item.line, v.cursor);
        v.viewKind = kViewPlain;
        if (field.empty()) {
            if (v.item.loop) {
                v.cursor = first;
            } else {
                CloseViewer();
            }
            return;
        }
        const ViewerField read = ReadViewerField(field);
        v.zoomKind = read.zoomKind;
        v.viewKind = read.viewKind;
        // Showing a scroll picture leaves the cursor on its field, so the next advance meets it
        // with scrollActive set and moves past; scrollCarried then lets the following scroll
        // picture keep this one's position and speed instead of restarting at its edge.
        if (v.viewKind != kViewPlain) {
            if (!IsGalleryPictureSeen(read.name)) {
                ++v.cursor;
                continue;
            }
            if (v.scrollActive != 0) {
                // The click on the scroll picture shown moves on.
                v.scrollActive = 0;
                v.scrollCarried = 1;
                ++v.cursor;
                continue;
            }
            LoadPictureViewerImage(read.name);
            v.scrollActive = 1;
            if (v.scrollCarried == 0) StartScroll();
            return;
        }
        // The cursor moves before loading, so a field LoadPictureViewerImage refuses is skipped by
        // the continue.
        ++v.cursor;
        if (LoadPictureViewerImage(read.name) != 0) continue;
        if (v.zoomKind != kZoomNone) {
            v.viewKind = kViewZoomed;
            if (v.zoom == 0 && v.width > 0) {
                v.centreX = v.width / 2;
                v.centreY = v.height / 2;
                // Fit width: a 1280-wide picture on a 640-wide screen gives zoom 500. Later zoomed
                // pictures keep this centre and zoom, except that actual size forces 1000.
                v.zoom = v.zoomKind == kZoomFitWidth ? ScreenWidth() * 1000 / v.width : 1000;
            }
            if (v.zoomKind == kZoomActual) v.zoom = 1000;
        }
        return;
    }
}

void ClosePictureViewer() {
    // Resets the cursor even on a looping page, so the next opening starts at the first field.
    g_viewer.cursor = g_viewer.item.firstVariantField;
    CloseViewer();
}

void ForgetPictureViewer() {
    // A handle already gone with the others is no longer valid: deleting it
    // does nothing.
    DeleteViewerGraph();
    g_viewer.openState = 0;
    g_viewer.scrollActive = 0;
    g_viewer.scrollCarried = 0;
}

void UpdatePictureViewerVelocity(int mouseX, int mouseY) {
    PictureViewer& v = g_viewer;
    // Distance from the mouse to the centre: a mouse left of centre gives a positive vx, moving
    // the picture right.
    v.vx = ScrollVelocityForDistance(ScreenWidth() / 2 - mouseX);
    v.vy = ScrollVelocityForDistance(ScreenHeight() / 2 - mouseY);
}

void ZoomPictureViewerByWheel(int notches) {
    PictureViewer& v = g_viewer;
    if (v.openState == 0 || v.zoomKind != kZoomFitWidth) return;
    v.zoom = WheelViewerZoom(v.zoom, notches, v.width, ScreenWidth());
}

void DrawPictureViewer() {
    PictureViewer& v = g_viewer;
    if (v.openState == 0) return;
    const EngineRuntime& rt = GetEngineRuntime();
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    const int ox = rt.letterboxX;
    const int oy = rt.letterboxY;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    if (v.viewKind >= kViewScrollUp && v.viewKind <= kViewScrollLeft) {
        if (v.scrollActive == 0) return;
        v.y = StepScrollPosition(v.y, v.vy, h, v.height);
        v.x = StepScrollPosition(v.x, v.vx, w, v.width);
        kit::DrawGraphAt(ox + v.x, oy + v.y, v.graph, 0);
        return;
    }
    if (v.viewKind == kViewZoomed) {
        // A picture that could not be found has no size to centre.
        if (v.width <= 0 || v.height <= 0) return;
        const ViewerRect r = CorrectViewerCentre(v, w, h);
        kit::DrawGraphStretched(ox + r.left, oy + r.top, ox + r.right, oy + r.bottom, v.graph, 0);
        return;
    }
    // openState counts the draws up to kPictureViewerSteps and is the grow step PlainViewerRect
    // uses.
    if (v.openState < kPictureViewerSteps) ++v.openState;
    const ViewerRect r = PlainViewerRect(v.openState, v.item, w, h);
    kit::DrawGraphStretched(ox + r.left, oy + r.top, ox + r.right, oy + r.bottom, v.graph, 0);
}

}  // namespace tsuzuri
