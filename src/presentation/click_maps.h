// Click maps: a picture with clickable regions, opened by CLICKMAP over the
// option table that the command built. The map is a section of the
// definition table "_MAP" (its lines from ":NAME" to the next line that
// begins with ':'):
//
//   TYPE:n                          0 hover picture per region, 1 part
//                                   pictures, 2 hover picture plus a third
//                                   picture copied into the base, 3 four
//                                   pictures per region, 4 base only
//   GPARTS:base,part1,part2,...     base and up to 29 part pictures
//   GRA:base,hover,e1,e2            types 0 and 1 (e1, e2: the transition)
//   GRA:base,hover,third,F,effect   type 2 ("F": the hover fades slowly)
//   GRA:base,effect                 types 3 and 4
//   OBJ:condition,picture,x,y       blended into the base when it holds
//   anything else                   a region line of the type:
//     0: sign,x1,y1,x2,y2[,sx,sy]   ('*' fades slowly, '0' at once)
//     1: x,y,part,sx,sy,hoverpart
//     2: x1,y1,x2,y2
//     3: x,y,normal,hover,decided,disabled
//
// Region lines of types 0 to 2 pair with the listed options in order (the
// line of an option the script left out is passed over); every type-3 line
// is a region of the option at its position, shown disabled when the script
// left that option out. Hover and decision are the text choices'; closing
// leaves the map, with the last hovered region, as the background.
//
// The table is read from script slot 2, so that a CALL2 sub-script in slot
// 1 that opens a map runs on after it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kClickMapRegionCount = 30;
inline constexpr int kClickMapPartCount = 29;  // numbered from 1
inline constexpr int kClickMapTableSlot = 2;
inline constexpr int kClickMapFadeFull = 16;

enum ClickMapType : int {
    kClickMapHover = 0,
    kClickMapParts = 1,
    kClickMapHoverAndThird = 2,
    kClickMapFourPictures = 3,
    kClickMapBaseOnly = 4,
};

// The four pictures of a type-3 region.
enum ClickMapRegionPicture : int { kRegionNormal = 0, kRegionHover = 1, kRegionDecided = 2, kRegionDisabled = 3 };

struct ClickMapPicture {
    int image = -1;
    int graph = -1;
    int width = 0;
    int height = 0;
};

struct ClickMapRegion {
    int fade = 0;           // 0 to 16
    bool slowFade = false;  // the hover fades out over 16 frames
    int part = 0;           // type 1: part picture number, 0 none
    int hoverPart = 0;
    int option = -1;        // the listed option the region takes, -1 none
    std::array<ClickMapPicture, 4> pictures;  // type 3
};

struct ClickMap {
    int type = kClickMapHover;
    ClickMapPicture base;
    ClickMapPicture hover;
    ClickMapPicture third;
    std::array<ClickMapPicture, kClickMapPartCount + 1> parts;  // [0] unused
    std::array<ClickMapRegion, kClickMapRegionCount> regions;
    bool slowFade = false;  // type 2, from the GRA line
    bool noBase = false;    // drawn over the ordinary scene
    int regionCount = 0;
};

ClickMap& GetClickMap();

// CLICKMAP: reads the named map and enters scene mode 3. A missing table or
// section opens nothing and the script goes on after the option block.
void LoadClickMap(std::string_view name);
void DrawClickMap();
// Leaves the map (the hovered region in its hover state) as the background.
void CloseClickMap();

// The three click-map graphs set to none.
void ForgetClickMapGraphs();
// The graphs of the open map's pictures.
void CreateClickMapGraphs();

// The open map draws over the ordinary scene (it has no base picture).
bool ClickMapHasNoBase();
// Nothing of the map changes by itself: no decision blinks and no hover
// light fades out (the hovered region's stays lit).
bool ClickMapHoldsStill();
// The listed option of region r (0-based), -1 when it has none.
int ClickMapRegionOption(int region);

// Reads the map's section from the table's lines into the click map (its
// pictures loaded, its regions laid out over the current option row);
// false when the table has no such section. effect: the map's transition.
bool ReadClickMapSection(const std::vector<std::string>& lines, std::string_view name, int& effect);
// Frees every picture of the map and empties the record.
void FreeClickMap();

// Where the map's pictures come from: the picture lookup, unless a test
// supplies pictures from memory (nullptr restores the lookup). The loader
// returns a new soft image the map then owns, or -1; interfacePicture is set
// for the sheets that the interface lookup finds (the base of types 3 and 4
// and the type-3 region pictures).
using ClickMapPictureLoader = int (*)(std::string_view name, bool interfacePicture);
void SetClickMapPictureLoader(ClickMapPictureLoader loader);

}  // namespace tsuzuri
