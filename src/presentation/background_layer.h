// The background layer and the overlay. The background is the bottom layer
// of every scene: a picture, a solid colour ("S" and three colour digits), a
// composite of a base picture and up to nine parts from the background sets
// ("#" names), a large picture seen through a zoom and pan, or a numbered
// JPEG sequence. The overlay is one full-screen picture or colour drawn at
// one of three depths. Also here: the picture scroll that pans a tall or
// wide picture before it becomes the background, and the colour digits that
// the solid colours and the text colour tag share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "presentation/layer_image_cache.h"

namespace tsuzuri {

// BgViewState: EngineState words 150 to 161, saved with the game.
namespace bg_view {
inline constexpr int kMode = engine_state::kBgViewState;  // `BgViewMode`
inline constexpr int kZoom = kMode + 1;                    // thousandths x 256 (1000 unscaled)
inline constexpr int kFramesLeft = kMode + 2;              // of the running zoom and pan
inline constexpr int kCentreX = kMode + 3;                 // the picture point shown at the middle
inline constexpr int kCentreY = kMode + 4;                 //   of the game area, pixels x 256
inline constexpr int kWidth = kMode + 5;                   // the picture's size in pixels
inline constexpr int kHeight = kMode + 6;
inline constexpr int kTargetX = kMode + 7;                 // pixels x 256
inline constexpr int kTargetY = kMode + 8;
inline constexpr int kStepX = kMode + 9;                   // change per frame, x 256
inline constexpr int kStepY = kMode + 10;
inline constexpr int kStepZoom = kMode + 11;
}  // namespace bg_view

// BgViewMode values.
inline constexpr int kBgViewPlain = 0;
inline constexpr int kBgViewRequested = 1;  // the next background opens the large view
inline constexpr int kBgViewActive = 2;
inline constexpr int kBgViewEnding = 3;     // the next background ends the large view
inline constexpr int kBgViewMovie = 4;      // nothing opens it; it draws nothing
inline constexpr int kBgViewSequence = 5;

inline constexpr int kBgPartCacheSize = 10;
inline constexpr int kBgPartLife = 10;
inline constexpr int kBgPartMax = 9;
inline constexpr int kBgBaseCopyCount = 4;
// Milliseconds per frame of a picture sequence.
inline constexpr int kBgSequenceFrameMs = 33;

// A clean copy of a base picture of the large view, kept so that changing
// parts on the same base needs no decoding of the base.
struct BgBaseCopy {
    std::string name;
    int softImage = -1;
    int width = 0;
    int height = 0;
};

// The background's name is SceneNames::background, the sequence's name
// SceneNames::bgAnimation (both saved with the game).
struct BackgroundLayer {
    int softImage = -1;         // the ImageCache's picture or the solid colour; -1 forces a new graph
    int graph = -1;             // drawn in view modes 0 and 1
    int solidColourImage = -1;  // game-size picture of the last "S" colour, owned here
    int partCount = 0;
    std::array<int, kBgPartMax> parts = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // BgPartCache indices
    int largeSoftImage = -1;    // the built picture of the large view
    int largeGraph = -1;
    std::array<BgBaseCopy, kBgBaseCopyCount> baseCopies;  // most recent first
    int sequenceGraph = -1;
    int sequenceFrame = 0;
    std::uint32_t sequenceStartTime = 0;
    int sequenceDigits = 1;     // 1 to 5: frame numbers padded to this many digits
};

const BackgroundLayer& GetBackgroundLayer();
const std::array<LayerImageCacheEntry, kBgPartCacheSize>& GetBgPartCache();
// The overlay's graph (its name is SceneNames::overlay); -1 none.
int GetOverlayGraph();

// Three characters, red first, each one byte: "0" to "9" and "A" to "F" give
// the digit x 16, anything else (lower case, a double-byte character, a
// missing character) 255. 0x00RRGGBB.
std::uint32_t ParseColorDigits3(std::string_view text);

// `BgPartCache`: an entry index or -1; the empty name flushes it.
int LoadBgPartCached(std::string_view name);
// After every graph is gone: the layer's graphs set to none, and the 10
// entries of `BgPartCache` emptied (name "", graph none, life 0).
void ForgetBackgroundGraph();
void ForgetBgPartCacheGraphs();
// So that the next SetBackground rebuilds even from the same cached picture.
void ForgetBackgroundSoftImage();

// A "#" set of the background sets as one new soft image (the caller owns
// it): the base picture of its first non-empty line with each later
// non-empty line's part ("name,x,y") alpha-blended on, reading at most
// maxLines lines after the name. False when the set is not in the list;
// image -1 when its base cannot be read.
bool BuildBgSetComposite(std::string_view name, int maxLines, int& image);

// The picture (copied into the layer's graph) is what the background shows
// until the next background is built: a closed click map stays in view.
void ShowPictureAsBackground(int image);

// BG, GRA, BGKEEP and the inline background tag. Effect -1 rebuilds without
// a transition (graph re-creation, a loaded game). The empty name changes
// only the saved name.
void SetBackground(std::string_view name, int effect);
// Ends the large view: its pictures and base copies freed, words 150 to 154 0.
void ClearLargeBg();
// BGZOOM: zoom in thousandths, time in ms, the centre (x, y) in pixels.
void SetBgZoom(int zoom, int time, int x, int y);
// OVR: "" or "OFF" removes the overlay; "S" and 3 or 4 colour digits (the
// fourth is alpha) is a colour; anything else a picture.
void SetOverlay(std::string_view name, int effect);
// BG_ANIM: plays "tn_jpg\" + name + frame number + ".JPG" as the background;
// the empty name stops it.
void StartBgAnimation(std::string_view name);
// SCROLL: pans the picture over the game area (direction 0 up to its top, 1
// to its left, 2 to its bottom, 3 to its right; speed 0 to 5 is 1 to 32
// pixels a frame) in its own loop until it ends or a mouse button is held;
// the end view becomes the background's graph.
void ScrollImage(std::string_view name, int direction, int speed);

// The composer's shake of this frame: every scene layer moves by (x, y), the
// background alone also by (backgroundX, backgroundY).
struct ShakeOffsets {
    int x = 0;
    int y = 0;
    int backgroundX = 0;
    int backgroundY = 0;
};

// Every composed frame, at the game area's letterbox offset: the background
// by its view mode (stepping the zoom and pan), then the overlay when its key
// (EngineState word 18) is 1.
void DrawBackgroundLayer(const ShakeOffsets& shake = {});
// The overlay with transparency in the blend level in force, when its key is
// the given one.
void DrawOverlayAtLayer(int key, const ShakeOffsets& shake = {});

}  // namespace tsuzuri
