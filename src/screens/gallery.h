// The gallery (scene mode 5): the pages of the "_VIEW" definition with their
// sets, items, buttons and tabs; the music room with its track selector;
// and scene replays (`Recollection`) that come back to the page they started
// from. The picture viewer and the character viewer are sub-states of an
// open page and live in their own files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screens/gallery_definition.h"

namespace tsuzuri {

inline constexpr int kGalleryCaptionWidth = 700;
// The least height of the caption; a line of larger glyphs makes it taller.
inline constexpr int kGalleryCaptionHeight = 40;

// A soft image and its graph; -1 = none.
struct GalleryPicture {
    int image = -1;
    int graph = -1;
};

// `GalleryReturnPoint`: where the script goes on after a replay.
struct GalleryReturnPoint {
    std::string scriptName;          // the main slot's script at the opening
    std::int32_t programCounter = 0;  // the record after VIEWER
    std::int32_t blockDepth = 0;     // taken when a replay starts
};

struct GalleryScreen {
    bool open = false;  // a page is open
    int page = 0;       // 1 to 9 while open
    int lastPage = 0;   // the last page opened (0 before any)
    int lastPageType = kGalleryPictures;
    std::array<int, kGalleryPageMax + 1> pageSets{};  // by page number: the set it showed last
    int currentSet = 0;
    GalleryPicture base;      // the page as it normally looks
    GalleryPicture selected;  // every element in its selected look
    GalleryPicture hover;     // every element in its hovered look (optional)
    GalleryPicture caption;   // hover caption, 700 wide, as tall as its glyphs
    GalleryPicture digitStrip;  // PER_NUM picture
    GalleryPicture plate;     // PLATE
    GalleryPicture plate2;    // PLATE2
    std::vector<GalleryPicture> trackTitles;  // track t is trackTitles[t - 1]
    int hoverId = 0;       // `GalleryHoverId`
    int announcedId = 0;   // the id last announced (cursor sound)
    std::array<int, kGalleryItemMax> itemFades{};
    std::array<int, kGalleryButtonSlots> buttonFades{};
    std::array<int, kGallerySetTabCount> setTabFades{};
    std::array<int, kGalleryPageTabCount> pageTabFades{};
    int currentTrack = 0;  // `GalleryTrack`, 0 = none
    int drawCounter = 0;   // the music room's pulse
    bool interfaceHidden = false;  // HIDE
    int anchorX = 0;       // the mouse at the last hover update (drag anchor)
    int anchorY = 0;
    GalleryReturnPoint returnPoint;
};

GalleryScreen& GetGalleryScreen();
GalleryPage& GetGalleryPage();

void OpenGallery(int page);
void CloseGallery();
void RenderGalleryPage();
void CreateGalleryGraphs();
void DrawGallery();
void DrawGalleryNumber(int value, int digits, int x, int y);
int HitTestGallery(int x, int y);
void UpdateGalleryHover();
void HandleGalleryClick(int flags);
void ReleaseGalleryButton();
void ScrollGalleryByWheel();
void StepGallery();
// Nothing on the page changes by itself: no light fading out, no music's
// mark pulsing, an open picture at rest; the character page always moves.
bool GalleryHoldsStill();
void ReturnToGallery();

// Registers VIEWER, the draw and re-create steps and the rows a lower layer
// calls up through.
void RegisterGallery();

}  // namespace tsuzuri
