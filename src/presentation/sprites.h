// Sprites, picture objects and faces. Standing characters are sprites: SPR
// lays out up to five of them by count, CHAR places any of 40 slots freely.
// A sprite is a body picture and up to six parts from the sprite sets, and
// may carry a manga symbol after an "@". Picture objects are 32 free pictures
// drawn at one of three depths. The face is one picture (and a part) beside
// the message text. Sprite and object moves block: they run their own frames
// until the move ends or a click ends it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/background_layer.h"
#include "presentation/layer_image_cache.h"

namespace tsuzuri {

inline constexpr int kSpriteSlotCount = 40;
inline constexpr int kSprLayoutMax = 5;     // SPR shows at most this many
inline constexpr int kSpritePartMax = 6;
inline constexpr int kSpriteCacheSize = 40;
inline constexpr int kSpriteImageLife = 10;
inline constexpr int kSpritePartLife = 39;
inline constexpr int kObjectSlotCount = 32;
// Free placement keeps the positions of slots below this in EngineState
// words 70 + s (x) and 55 + s (y); the rest have their own table.
inline constexpr int kFreeSlotsInWords = 15;

struct SpriteSlot {
    // [0] the SpriteImageCache entry of the body, [1..6] SpritePartCache entries.
    std::array<int, kSpritePartMax + 1> cache = {-1, -1, -1, -1, -1, -1, -1};
    // The offsets of each part line from the body, kept per slot: two
    // sprites may use one part picture at different offsets.
    std::array<int, kSpritePartMax + 1> partX{};
    std::array<int, kSpritePartMax + 1> partY{};
    int partCount = 0;  // entries in use (1 the body alone), 0 nothing to draw
    int left = 0;
    int top = 0;
    int halfWidth = 0;
    int topOffset = 0;
    int centreX = 0;
    int centreY = 0;
    int width = 0;
    int height = 0;
    int bodyOffsetX = 0;  // free placement only
    int bodyOffsetY = 0;
    int alpha = 255;      // free placement only
    int zoom = 0;         // free placement, percent; 0 none
};

struct SpritePosition {
    int x = 0;
    int y = 0;
};

struct FaceImage {
    int bodyGraph = -1;
    int partGraph = -1;
    int shown = 0;  // 0 hidden, 1 body, 2 body and part
    int x = 0;
    int y = 0;
    int partX = 0;
    int partY = 0;
    int width = 0;  // the text moves right by this much
};

std::array<SpriteSlot, kSpriteSlotCount>& GetSpriteSlots();
const std::array<LayerImageCacheEntry, kSpriteCacheSize>& GetSpriteImageCache();
const std::array<LayerImageCacheEntry, kSpriteCacheSize>& GetSpritePartCache();
// Free-placement positions of slots 15 to 39 (saved with the game).
std::array<SpritePosition, kSpriteSlotCount - kFreeSlotsInWords>& GetFreePlacementTable();
const FaceImage& GetFaceImage();
// The object's graph and name (its other fields are EngineState words 200 + 8n).
int GetObjectGraph(int slot);
const std::string& GetObjectName(int slot);

// `SpriteZOrder`: the SPR slots from back to front for a count and a variant.
std::vector<int> SpriteDrawOrder(int count, int variant);
// The anchor rule: the top of a body of this height, before the y layout.
int SpriteTopOffset(int height);

struct ManpuSuffixSplit {
    std::string_view name;
    std::string_view suffix;  // "" none
};
// The first "@" at byte 2 or later that is a character of its own and not the
// last one splits the picture name from the manga symbol's.
ManpuSuffixSplit SplitManpuSuffix(std::string_view name);

// `SpriteImageCache` and `SpritePartCache`: an entry index or -1; the empty
// name flushes the cache. Entries drawn by a shown sprite stay.
int LoadSpriteImageCached(std::string_view name);
int LoadSpritePartCached(std::string_view name);
// After every graph is gone: both sprite caches emptied (name "", graph
// none, life 0) and the object, face and move graphs set to none.
void ForgetSpriteCacheGraphs();
// Everything the sprite layer holds back to how the program starts (no
// sprites, objects or face, the text beside no face), its handles forgotten,
// not deleted: for a fresh engine in the same process once the kit has freed
// them.
void ResetSpriteLayer();
// Each named object slot loads its picture through the image cache again and
// makes its graph.
void CreateObjectGraphs();

// SPR (the command sets the names and the count first); effect -1 rebuilds
// without a transition.
void ShowSprites(int effect);
// CHAR, DEL_CHAR (255 or -1: all), POS_SPR.
void PlaceCharSprite(int slot, std::string_view name, int x, int y);
void DeleteCharSprite(int slot);
void MoveSpriteTo(int slot, int x, int y);
// IN_SPR, OUT_SPR, MOV_SPR: mode 0 in, 1 out, 2 move, for SPR slots 0 to 4.
void AnimateSprite(int mode, int slot, int time, int x, int y);
// CLRS, CLRB: the names stay for a later rebuild.
void ClearSprites(int effect);
// Free placement rebuilt from the names and stored positions.
void ReloadSprites();

// OBJ_SET, OBJ_DEL (255 or -1: all), OBJ_IN, OBJ_OUT, OBJ_MOV.
void SetObjectSlot(int slot, std::string_view name, int x, int y);
void DeleteObjectSlot(int slot);
void AnimateObjectSlot(int type, int slot, int time, int x, int y);
void ReloadObjectSlots();
// Names an object slot without touching its words or graph (a loaded game
// names its objects, then ReloadObjectSlots makes their graphs).
void SetObjectSlotName(int slot, std::string_view name);

// FACE and the inline face tag; effect -1 rebuilds without a transition.
void SetFace(std::string_view name, int effect);
// The face gone without a transition: not drawn, its name cleared, and the
// text no longer moved aside for it.
void HideFace();
// A new page begins: a face hidden by an empty name kept its room on the
// page it was hidden on, and gives it up now, so the page is laid out as a
// loaded game (which has no face to make room for) lays it out.
void EndHiddenFaceRoom();
// The room the text leaves for a face, put back as it was kept (the scene
// backlog, closing, returns the page on screen its room).
void RestoreFaceRoom(int width);

// The composer's draws onto the back buffer at the letterbox offset plus the
// shake.
void DrawSprites(const ShakeOffsets& shake = {});
// One slot's body at (x, y) and its parts at their offsets from there, with
// transparency at the level in force; the cache entries drawn stay alive as
// when the layer draws them (the gallery's character viewer places the
// slots itself).
void DrawSpriteSlotAt(int slot, int x, int y);
void DrawObjectLayer(int layer, const ShakeOffsets& shake = {});

// While a sprite or object move runs, a click ends it: the move jumps to its
// end.
bool IsBlockingMoveRunning();
void CutBlockingMoveShort();

}  // namespace tsuzuri
