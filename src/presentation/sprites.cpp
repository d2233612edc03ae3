/*
 * Keeps the sprite layer in three parts: character slots, object slots and the face picture beside
 * the text window. Character slots are drawn in one of two ways. In the SPR layout the sprite
 * count word is 1–5 and positions come from the layout and motion words. In free placement the
 * count word is -1 and PlaceCharSprite sets each position. Slots hold indices into two layer
 * caches, g_images for bodies and g_parts for set parts. So any flush must first make every slot
 * forget its pictures, and each lookup first pins the entries that shown sprites still draw.
 * AnimateSprite and AnimateObjectSlot run blocking frame loops that CutBlockingMoveShort can end
 * early.
 */
#include "presentation/sprites.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "data/set_definitions.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/image_cache.h"
#include "presentation/image_name_remap.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/transitions.h"
#include "script/command_arguments.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// A set gives at most seven lines: the first is the body and each of the rest a part.
constexpr int kSetLinesRead = 7;
// A slot number of 255, like -1, makes DeleteCharSprite and DeleteObjectSlot act on every slot.
constexpr int kAllSlots = 255;
constexpr int kFastEffectsSetting = 62;  // UserConfiguration word
// Milliseconds per move frame: 640 ms gives 40 frames normally, and 10 frames when skipping or
// with fast effects on.
constexpr int kSlowFrameMs = 16;
constexpr int kFastFrameMs = 64;
// SpriteMotion: per SPR slot 0-4, x 256.
constexpr int kMotionAlpha = 95;
// Motion x of slot q is word 100 + q, so the alpha block 95–99 ends just before it and the y block
// begins at 105.
constexpr int kMotionX = 100;
constexpr int kMotionY = 105;
// What a sprite's body draw refreshes its entries' lives to.
constexpr int kDrawnBodyLife = 4;
// A drawn part gets a longer life than a drawn body, and a part reloaded after a failed draw gets
// one more again.
constexpr int kDrawnPartLife = 8;
constexpr int kRetriedPartLife = 9;
// ObjectSlot words.
constexpr int kObjectLayer = 0;
constexpr int kObjectX = 1;
constexpr int kObjectY = 2;
constexpr int kObjectAlpha = 3;
// SetObjectSlot zeroes this many words after the alpha word.
constexpr int kObjectClearedWords = 3;
// The layer a newly set object gets; DeleteObjectSlot writes 0, and ReloadObjectSlots loads no
// graph for layer 0.
constexpr int kObjectSetLayer = 2;

// Each slot holds a body index into g_images at cache[0], part indices into g_parts after it, and
// the geometry the draw functions read.
std::array<SpriteSlot, kSpriteSlotCount> g_slots;
std::array<LayerImageCacheEntry, kSpriteCacheSize> g_images;
std::array<LayerImageCacheEntry, kSpriteCacheSize> g_parts;
// Free positions of the slots past those kept in engine state words; FreePosition and
// SetFreePosition choose between the two.
std::array<SpritePosition, kSpriteSlotCount - kFreeSlotsInWords> g_freePositions;
std::array<std::string, kObjectSlotCount> g_objectNames;
// -1 means no graph; std::array has no fill initializer, hence the lambda.
std::array<int, kObjectSlotCount> g_objectGraphs = [] {
    std::array<int, kObjectSlotCount> graphs{};
    graphs.fill(-1);
    return graphs;
}();
FaceImage g_face;

// State shared by RunMoveFrames, the draw loop and CutBlockingMoveShort while a blocking move
// runs.
struct BlockingMove {
    bool running = false;
    bool cut = false;
    int compositeSlot = -1;  // the sprite whose composite is drawn instead of its pictures
    int compositeGraph = -1;
};
BlockingMove g_move;

std::int32_t Word(int word) { return GetEngineStateWord(word); }
void SetWord(int word, std::int32_t value) { SetEngineStateWord(word, value); }

// The handle always ends as -1, so a second call on the same variable does nothing.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

void ReportMissingSet(std::string_view name) {
    // Built once; the message is the set's name between this prefix and suffix.
    static const std::string prefix = "GRA:";
    static const std::string suffix = kit::Sj(" がない");
    ReportScriptProblem(prefix + std::string(name) + suffix);
}

// -1 means free placement, 0 no sprites, and 1–5 the number of SPR layout slots.
int SpriteCount() { return Word(es::kSpriteCount); }

// Clamps an alpha to the 0–255 range the blend level takes.
int Level(int value) { return std::clamp(value, 0, 255); }

// The lines of the "#" set in SpriteSetList after its name: up to seven,
// ended early by the list's end or a line that begins with "#".
bool FindSpriteSetLines(std::string_view name, std::vector<std::string>& lines) {
    // Names match case-insensitively as Shift-JIS; the first match wins, and true comes back even
    // for a set with no lines. Lines are appended to whatever the caller passed in.
    for (std::size_t i = 0; i < SpriteSetList.size(); ++i) {
        if (!kit::EqualsSjisNoCase(SpriteSetList[i], name)) continue;
        for (std::size_t j = i + 1; j < SpriteSetList.size() && lines.size() < kSetLinesRead; ++j) {
            // An empty line is kept as a line (a picture slot with no picture); only a line
            // starting with '#' ends the set.
            if (!SpriteSetList[j].empty() && SpriteSetList[j][0] == '#') break;
            lines.push_back(SpriteSetList[j]);
        }
        return true;
    }
    return false;
}

struct PictureLine {
    std::string name;
    int x = 0;
    int y = 0;
};

// "name,x,y", or a bare name at 0, 0; a field that is not a number is 0.
PictureLine SplitPictureLine(std::string_view line) {
    const std::vector<std::string> fields = kit::SplitSjis(line, ",");
    PictureLine picture;
    // An empty line gives an empty name, which every caller treats as no picture rather than
    // passing it on.
    if (!fields.empty()) picture.name = fields[0];
    if (fields.size() > 1) picture.x = ParseNumber(fields[1]);
    if (fields.size() > 2) picture.y = ParseNumber(fields[2]);
    return picture;
}

// -1 and any index past the cache both mean no picture.
bool ValidEntry(int index) { return index >= 0 && index < kSpriteCacheSize; }

// Entries a shown sprite draws may not age or be replaced while it shows.
void PinShownEntries() {
    // Every pin is cleared first, so entries of sprites no longer shown can age and be replaced
    // again.
    for (LayerImageCacheEntry& entry : g_images) entry.pinned = false;
    for (LayerImageCacheEntry& entry : g_parts) entry.pinned = false;
    const int count = SpriteCount();
    // Free placement draws bodies only, so it pins every slot's body and no parts.
    if (count == -1) {
        for (const SpriteSlot& slot : g_slots)
            if (ValidEntry(slot.cache[0])) g_images[static_cast<std::size_t>(slot.cache[0])].pinned = true;
        return;
    }
    // In the layout only the first count slots show: a body only when partCount > 0, and parts 1
    // to partCount − 1, capped at kSpritePartMax.
    for (int q = 0; q < std::min(count, kSprLayoutMax); ++q) {
        const SpriteSlot& slot = g_slots[static_cast<std::size_t>(q)];
        if (slot.partCount > 0 && ValidEntry(slot.cache[0])) g_images[static_cast<std::size_t>(slot.cache[0])].pinned = true;
        for (int i = 1; i < std::min(slot.partCount, kSpritePartMax + 1); ++i)
            if (ValidEntry(slot.cache[static_cast<std::size_t>(i)]))
                g_parts[static_cast<std::size_t>(slot.cache[static_cast<std::size_t>(i)])].pinned = true;
    }
}

SpritePosition FreePosition(int slot) {
    // Slots below kFreeSlotsInWords keep their position in engine state words; slot
    // kFreeSlotsInWords + 2 uses g_freePositions[2].
    if (slot < kFreeSlotsInWords) return {Word(es::kSpriteLayoutX + slot), Word(es::kSpriteLayoutY + slot)};
    return g_freePositions[static_cast<std::size_t>(slot - kFreeSlotsInWords)];
}

void SetFreePosition(int slot, int x, int y) {
    if (slot < kFreeSlotsInWords) {
        SetWord(es::kSpriteLayoutX + slot, x);
        SetWord(es::kSpriteLayoutY + slot, y);
        return;
    }
    g_freePositions[static_cast<std::size_t>(slot - kFreeSlotsInWords)] = {x, y};
}

void ForgetSlotPictures(SpriteSlot& slot) {
    // With no body index and partCount 0, every draw loop skips the slot.
    slot.cache.fill(-1);
    slot.partCount = 0;
}

// The sprite name as SPR shows it: remapped, without its symbol suffix.
std::string ShownSpriteName(int slot) {
    // AnimateSprite passes this to BuildSetComposite, so only a '#' set gets a composite.
    const std::string remapped = RemapImageName(kRemapSprite, GetSceneNames().sprites[static_cast<std::size_t>(slot)]);
    return std::string(SplitManpuSuffix(remapped).name);
}

bool FastMoves() { return GetSkipState().skipMode != 0 || GetUserConfigurationWord(kFastEffectsSetting) != 0; }

// The body and its parts in one picture, so that a moving set fades as one.
int BuildSetComposite(std::string_view name) {
    std::vector<std::string> lines;
    // -1 unless the name is a '#' set that is found, has at least one line, and whose body picture
    // loads.
    if (name.empty() || name[0] != '#' || !FindSpriteSetLines(name, lines) || lines.empty()) return -1;
    const PictureLine body = SplitPictureLine(lines[0]);
    // An empty line is no picture: the empty name would flush the cache.
    const int bodyImage = body.name.empty() ? -1 : LoadImageCached(body.name, nullptr, nullptr);
    if (bodyImage == -1) return -1;
    // Blending goes into a copy, so the cached body picture stays as it was.
    const int composite = CopySoftImageARGB(bodyImage);
    if (composite == -1) return -1;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const PictureLine part = SplitPictureLine(lines[k]);
        const int partImage = part.name.empty() ? -1 : LoadImageCached(part.name, nullptr, nullptr);
        // Parts are blended at their own offsets; a part that fails to load is left out and the
        // rest still go in.
        if (partImage != -1) BlendSoftImageAlphaMax(composite, part.x, part.y, partImage);
    }
    const int graph = kit::ConvertSoftImageToGraph(composite);
    // Only the soft image copy is deleted here; the caller owns the returned graph, and
    // AnimateSprite deletes it after the move.
    kit::DeleteSoftImageHandle(composite);
    return graph;
}

// Runs frames until s reaches frames or a click ends the move; `step` sets
// the state of frame s.
template <typename Step>
void RunMoveFrames(int frames, Step step) {
    GetEngineRuntime().catchUpSteps = 0;
    g_move.running = true;
    g_move.cut = false;
    // CutBlockingMoveShort sets cut during a modal frame, and the loop stops at the next test.
    for (int s = 0; s < frames && !g_move.cut;) {
        step(s);
        const int catchUp = GetDriverEntries().runModalFrameWithInput();
        // Catch-up frames skip states instead of slowing the move: a catch-up of 2 advances s by
        // 3, and a negative result counts as 0.
        s += 1 + std::max(catchUp, 0);
    }
    // Both flags are cleared, so a cut cannot carry over into the next move.
    g_move.running = false;
    g_move.cut = false;
}

// Index of one word of an object slot: slot 2, field 3 is word kObjectSlot + 2 × kObjectSlotWords
// + 3.
int ObjectWord(int slot, int field) { return es::kObjectSlot + es::kObjectSlotWords * slot + field; }

// Scripts and saves write object positions as any 32-bit value; far past the
// screen every position draws the same (nothing), so the arithmetic on it
// stays within a range that cannot overflow.
constexpr int kObjectPositionLimit = 1 << 16;

int ObjectPosition(int slot, int field) {
    // A stored x of 100000 reads as 65536, and −100000 as −65536.
    return std::clamp(Word(ObjectWord(slot, field)), -kObjectPositionLimit, kObjectPositionLimit);
}

// The old graph must already be deleted, as every caller does first. An empty name or a failed
// load leaves the slot without a graph.
void LoadObjectGraph(int slot) {
    const std::string& name = g_objectNames[static_cast<std::size_t>(slot)];
    if (name.empty()) return;
    const int image = LoadImageCached(name, nullptr, nullptr);
    if (image != -1) g_objectGraphs[static_cast<std::size_t>(slot)] = kit::ConvertSoftImageToGraph(image);
}

void SetCharactersPerLine(int faceWidth) {
    const GameConfig& config = GetGameConfig();
    const int pitch = config.Cell(kCellGlyphPitch);
    // A pitch of 0 in a damaged configuration leaves the line length alone.
    if (pitch <= 0) return;
    // For example, a text area 600 wide, a face 120 wide and a pitch of 24 give (600 − 120) / 24 −
    // 1 = 19 characters.
    SetWord(es::kCharactersPerLine, (config.Cell(kCellTextAreaWidth) - faceWidth) / pitch - 1);
}

// alignX 1 centres the face on the anchor, 2 puts its right edge there, and any other value its
// left edge. bx is the set line's shift; anchor 100, width 80 and alignX 1 give x = 60 + bx.
int FaceX(int width, int bx) {
    const FaceSettings& face = GetGameConfig().face;
    switch (face.alignX) {
    case 1: return face.anchorX - width / 2 + bx;
    case 2: return face.anchorX - width + bx;
    default: return face.anchorX + bx;
    }
}

void DrawPart(int index, int x, int y) {
    if (!ValidEntry(index)) return;
    LayerImageCacheEntry& entry = g_parts[static_cast<std::size_t>(index)];
    // Only a positive life is refreshed; an entry whose life is 0 or less keeps it.
    if (entry.life > 0) entry.life = kDrawnPartLife;
    // A nonzero return is a failed draw. When the entry has a name, it is reported, its picture
    // reloaded into a new graph, and the part drawn once more.
    if (kit::DrawGraphAt(x, y, entry.graph, 1) == 0 || entry.name.empty()) return;
    ReportScriptProblem(kit::Sj("描画リトライ:") + entry.name);
    int width = 0;
    int height = 0;
    const int image = LoadImageCached(entry.name, &width, &height);
    if (image == -1) return;
    // The failed graph is deleted before the new one replaces it, so no handle is lost.
    DeleteGraph(entry.graph);
    entry.graph = kit::ConvertSoftImageToGraph(image);
    entry.softImage = image;
    entry.width = width;
    entry.height = height;
    entry.life = kRetriedPartLife;
    kit::DrawGraphAt(x, y, entry.graph, 1);
}

void DrawLayoutSprites(int count, int lx, int ly) {
    // Slots are drawn in the order SpriteDrawOrder gives for this count and the script's draw
    // order word.
    for (const int j : SpriteDrawOrder(count, Word(es::kSpriteDrawOrder))) {
        SpriteSlot& slot = g_slots[static_cast<std::size_t>(j)];
        if (slot.partCount == 0) continue;
        // Motion words hold values × 256: an alpha word of 51200 draws at level 200, and an x word
        // of 2560 moves the sprite 10 pixels.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, Level(Word(kMotionAlpha + j) / 256));
        const int x = lx + slot.left + Word(kMotionX + j) / 256;
        const int y = ly + slot.top + Word(kMotionY + j) / 256;
        // While a set sprite moves, its composite is drawn in place of its body and parts, so the
        // set fades as one picture.
        if (g_move.compositeSlot == j && g_move.compositeGraph != -1) {
            kit::DrawGraphAt(x, y, g_move.compositeGraph, 1);
            continue;
        }
        if (!ValidEntry(slot.cache[0])) continue;
        LayerImageCacheEntry& body = g_images[static_cast<std::size_t>(slot.cache[0])];
        if (body.life > 0) body.life = kDrawnBodyLife;
        // When the body fails to draw, its parts are not drawn either.
        if (kit::DrawGraphAt(x, y, body.graph, 1) != 0) continue;
        for (int i = 1; i < std::min(slot.partCount, kSpritePartMax + 1); ++i) {
            const auto k = static_cast<std::size_t>(i);
            DrawPart(slot.cache[k], x + slot.partX[k], y + slot.partY[k]);
        }
    }
}

// Free placement draws every slot that has a body; parts are never drawn here.
void DrawFreeSprites(int lx, int ly) {
    for (const SpriteSlot& slot : g_slots) {
        if (!ValidEntry(slot.cache[0])) continue;
        LayerImageCacheEntry& body = g_images[static_cast<std::size_t>(slot.cache[0])];
        if (body.life > 0) body.life = kDrawnBodyLife;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, Level(slot.alpha));
        // zoom is a percentage with the stretch centred on the slot's centre: width 200 at zoom
        // 150 draws 300 wide, from cx − 150 to cx + 150.
        if (slot.zoom != 0) {
            const int w = slot.width * slot.zoom / 100;
            const int h = slot.height * slot.zoom / 100;
            const int cx = lx + slot.centreX + slot.bodyOffsetX;
            const int cy = ly + slot.centreY + slot.bodyOffsetY;
            kit::DrawGraphStretched(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h, body.graph, 1);
        } else {
            kit::DrawGraphAt(lx + slot.left + slot.bodyOffsetX, ly + slot.top + slot.bodyOffsetY, body.graph, 1);
        }
    }
}

}  // namespace

std::array<SpriteSlot, kSpriteSlotCount>& GetSpriteSlots() { return g_slots; }
const std::array<LayerImageCacheEntry, kSpriteCacheSize>& GetSpriteImageCache() { return g_images; }
const std::array<LayerImageCacheEntry, kSpriteCacheSize>& GetSpritePartCache() { return g_parts; }
std::array<SpritePosition, kSpriteSlotCount - kFreeSlotsInWords>& GetFreePlacementTable() { return g_freePositions; }
const FaceImage& GetFaceImage() { return g_face; }

// An out-of-range slot gives -1, the same as a slot with no graph.
int GetObjectGraph(int slot) {
    return slot >= 0 && slot < kObjectSlotCount ? g_objectGraphs[static_cast<std::size_t>(slot)] : -1;
}

const std::string& GetObjectName(int slot) {
    // A static empty string, so the returned reference stays valid for out-of-range slots.
    static const std::string none;
    return slot >= 0 && slot < kObjectSlotCount ? g_objectNames[static_cast<std::size_t>(slot)] : none;
}

std::vector<int> SpriteDrawOrder(int count, int variant) {
    // Row count − 3, then the variant, gives the draw order: count 4 with variant 1 draws slots 0,
    // 3, 2, 1. Only the first count entries of a row are read.
    static constexpr int kOrders[3][5][5] = {
        {{0, 2, 1}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}, {0, 1, 2}},
        {{0, 3, 1, 2}, {0, 3, 2, 1}, {0, 3, 1, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}},
        {{0, 4, 1, 3, 2}, {0, 4, 3, 2, 1}, {0, 4, 1, 2, 3}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
    };
    // A count outside 1–5 draws nothing. Two slots swap for an odd variant, and a variant outside
    // 0–4 draws slots in number order.
    if (count < 1 || count > kSprLayoutMax) return {};
    if (count == 1) return {0};
    if (count == 2) return variant % 2 != 0 ? std::vector<int>{1, 0} : std::vector<int>{0, 1};
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back(variant >= 0 && variant <= 4 ? kOrders[count - 3][variant][i] : i);
    return order;
}

int SpriteTopOffset(int height) {
    const GameConfig& config = GetGameConfig();
    // Mode 0 puts the sprite's bottom at the game height plus an offset: height 600, offset 0 and
    // a picture 500 high give 100. Mode 2 scales the height before subtracting it from a fixed
    // top. Any other mode gives 0.
    switch (config.Cell(kCellSpriteAnchorMode)) {
    case 0: return GetEngineRuntime().gameHeight + config.Cell(kCellSpriteAnchorOffset) - height;
    case 2: return config.Cell(kCellSpriteAnchorTop) - height * config.Cell(kCellSpriteAnchorScale) / 100;
    default: return 0;
    }
}

ManpuSuffixSplit SplitManpuSuffix(std::string_view name) {
    // Splits at the first single-byte '@' that has at least two bytes before it and something
    // after it. "ab@x" gives "ab" and "x"; "@x" and "ab@" stay whole. Walking by characters keeps
    // a double-byte character's second byte, which can be '@', from counting.
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t next = kit::NextSjisChar(name, pos);
        if (pos >= 2 && next - pos == 1 && name[pos] == '@' && next < name.size())
            return {name.substr(0, pos), name.substr(next)};
        pos = next;
    }
    return {name, {}};
}

int LoadSpriteImageCached(std::string_view name) {
    // A flush (also the image cache's, when the colour filters change) lets
    // the entries become other pictures: no slot may keep pointing at them.
    if (name.empty())
        for (SpriteSlot& slot : g_slots) ForgetSlotPictures(slot);
    // Pinning before the lookup keeps the lookup from choosing a shown sprite's entry to replace.
    PinShownEntries();
    // Bodies replace the entry with the lowest life; parts take the first free entry.
    return LookupLayerImageCache(g_images, name, kSpriteImageLife, LayerCacheVictim::kLowestLife);
}

int LoadSpritePartCached(std::string_view name) {
    if (name.empty())
        for (SpriteSlot& slot : g_slots) ForgetSlotPictures(slot);
    PinShownEntries();
    // The same as for bodies, but against the part cache.
    return LookupLayerImageCache(g_parts, name, kSpritePartLife, LayerCacheVictim::kFirstFree);
}

void ResetSpriteLayer() {
    g_slots = {};
    g_images = {};
    g_parts = {};
    g_freePositions = {};
    g_objectNames = {};
    g_objectGraphs.fill(-1);
    g_face = FaceImage{};
    g_move = BlockingMove{};
}

void ForgetSpriteCacheGraphs() {
    // The handles are set to -1 here, not deleted; CreateObjectGraphs and ReloadObjectSlots can
    // then build them anew.
    ForgetLayerImageCache(g_images);
    ForgetLayerImageCache(g_parts);
    g_objectGraphs.fill(-1);
    g_face.bodyGraph = -1;
    g_face.partGraph = -1;
    g_move.compositeGraph = -1;
}

// Every named object, hidden by its layer word or not: a script that shows
// it again later finds its graph.
void CreateObjectGraphs() {
    // Each old graph is deleted before the new one is loaded, so no handle is left behind.
    for (int s = 0; s < kObjectSlotCount; ++s) {
        DeleteGraph(g_objectGraphs[static_cast<std::size_t>(s)]);
        LoadObjectGraph(s);
    }
}

void ShowSprites(int effect) {
    // Leaving free placement clears the sprites, and the layout starts from a count of 0.
    if (SpriteCount() == -1) {
        ClearSprites(0);
        SetWord(es::kSpriteCount, 0);
    }
    const ImageCache& cache = GetImageCache();
    // When the colour tone or negative setting differs from the image cache's last one, both
    // caches are flushed so pictures reload with the new filter. The flush also makes every slot
    // forget its pictures; the loop below rebuilds them.
    if (Word(es::kColorTone) != cache.lastColorTone || Word(es::kNegativeImage) != cache.lastNegative) {
        LoadSpriteImageCached("");
        LoadSpritePartCached("");
    }
    // A count a script wrote out of range shows what the layout has room for.
    const int count = std::clamp(SpriteCount(), 0, kSprLayoutMax);
    // kSpriteLayoutFirst gives, for each count, where its layout words begin; slot q reads word
    // kSpriteLayoutX + first + q.
    const int first = count > 0 ? kSpriteLayoutFirst[static_cast<std::size_t>(count - 1)] : 0;
    for (int q = 0; q < count; ++q) {
        SpriteSlot& slot = g_slots[static_cast<std::size_t>(q)];
        // Until its pictures are found the slot draws nothing: a missing
        // picture leaves no stale one behind.
        ForgetSlotPictures(slot);
        const std::string remapped = RemapImageName(kRemapSprite, GetSceneNames().sprites[static_cast<std::size_t>(q)]);
        // A slot with no name only has its manpu cleared, and draws nothing.
        if (remapped.empty()) {
            LoadManpu("", q, 0);
            continue;
        }
        const ManpuSuffixSplit split = SplitManpuSuffix(remapped);
        const std::string name(split.name);
        const int layoutX = Word(es::kSpriteLayoutX + first + q);
        const int layoutY = Word(es::kSpriteLayoutY + first + q);
        slot.left = layoutX;
        slot.top = layoutY;
        slot.alpha = 255;
        slot.zoom = 0;
        // The script's initial alpha, 0–255, goes into the motion word × 256.
        SetWord(kMotionAlpha + q, Word(es::kSpriteInitialAlpha + q) * 256);
        SetWord(kMotionX + q, 0);
        SetWord(kMotionY + q, 0);

        // name is never empty here: the remapped name is not empty, and a split needs two bytes
        // before the '@'.
        if (name[0] == '#') {
            std::vector<std::string> lines;
            if (!FindSpriteSetLines(name, lines)) {
                ReportMissingSet(name);
                continue;
            }
            // A set with no lines leaves the slot empty and skips the manpu load.
            if (lines.empty()) continue;
            const PictureLine body = SplitPictureLine(lines[0]);
            const int entry = body.name.empty() ? -1 : LoadSpriteImageCached(body.name);
            if (entry != -1) {
                const LayerImageCacheEntry& picture = g_images[static_cast<std::size_t>(entry)];
                slot.width = picture.width;
                slot.height = picture.height;
                slot.halfWidth = picture.width / 2;
                slot.topOffset = SpriteTopOffset(picture.height);
                // The body line's x and y shift the layout point. Layout x 400, body x 20 and
                // width 300 give centreX 420 and left 270.
                slot.centreX = layoutX + body.x;
                slot.left = layoutX + body.x - slot.halfWidth;
                slot.top = layoutY + body.y + slot.topOffset;
                slot.centreY = slot.top + picture.height / 2;
                slot.cache[0] = entry;
                slot.partCount = 1;
                for (std::size_t k = 1; k < lines.size(); ++k) {
                    const PictureLine part = SplitPictureLine(lines[k]);
                    // An empty line (a set without face text) is no picture;
                    // the empty name would flush the cache under every slot.
                    const int partEntry = part.name.empty() ? -1 : LoadSpritePartCached(part.name);
                    // partCount grows even past a missing part, so later parts keep their indices;
                    // DrawPart skips an index of -1.
                    slot.cache[k] = partEntry;
                    slot.partX[k] = part.x;
                    slot.partY[k] = part.y;
                    slot.partCount = static_cast<int>(k) + 1;
                    if (partEntry != -1) {
                        // The part's offset is also recorded on its cache entry.
                        g_parts[static_cast<std::size_t>(partEntry)].x = part.x;
                        g_parts[static_cast<std::size_t>(partEntry)].y = part.y;
                    }
                }
            }
        } else {
            const int entry = LoadSpriteImageCached(name);
            if (entry == -1) continue;
            const LayerImageCacheEntry& picture = g_images[static_cast<std::size_t>(entry)];
            slot.width = picture.width;
            slot.height = picture.height;
            slot.halfWidth = picture.width / 2;
            slot.centreX = layoutX;
            slot.left = layoutX - slot.halfWidth;
            slot.topOffset = SpriteTopOffset(picture.height);
            // A plain sprite's top is the anchor offset alone; layoutY is not added.
            slot.top = slot.topOffset;
            slot.centreY = slot.topOffset + picture.height / 2;
            slot.bodyOffsetX = 0;
            slot.bodyOffsetY = 0;
            slot.cache[0] = entry;
            slot.partCount = 1;
        }
        LoadManpu(split.suffix, q, 0);
    }
    // A negative effect shows the sprites at once, with no transition.
    if (effect < 0) return;
    StartTransition(effect);
    // Marked as a sprite transition: a click may not cut it short, and a
    // script that waits only for screen effects runs on under it.
    if (GetScreenTransition().number != 0) GetModeWords().effectBusy = kEffectSpriteTransition;
}

void PlaceCharSprite(int slotNumber, std::string_view name, int x, int y) {
    // Switches to free placement: the count word ends as -1. The name and position are kept so
    // ReloadSprites can rebuild the slot.
    if (slotNumber < 0 || slotNumber >= kSpriteSlotCount) return;
    const int entry = LoadSpriteImageCached(name);
    if (entry == -1) return;
    const LayerImageCacheEntry& picture = g_images[static_cast<std::size_t>(entry)];
    SpriteSlot& slot = g_slots[static_cast<std::size_t>(slotNumber)];
    slot.width = picture.width;
    slot.height = picture.height;
    GetSceneNames().sprites[static_cast<std::size_t>(slotNumber)] = std::string(name);
    SetFreePosition(slotNumber, x, y);
    slot.halfWidth = picture.width / 2;
    slot.left = x - slot.halfWidth;
    slot.centreX = x;
    slot.topOffset = SpriteTopOffset(picture.height);
    slot.top = y + slot.topOffset;
    slot.centreY = y + slot.topOffset + picture.height / 2;
    // Motion words exist for the five SPR slots only.
    if (slotNumber < kSprLayoutMax) {
        SetWord(kMotionX + slotNumber, 0);
        SetWord(kMotionY + slotNumber, 0);
    }
    // The parts are dropped, since free placement draws bodies only.
    slot.cache.fill(-1);
    slot.cache[0] = entry;
    slot.partCount = 1;
    slot.alpha = 255;
    slot.zoom = 0;
    SetWord(es::kSpriteCount, -1);
}

void DeleteCharSprite(int slotNumber) {
    SceneNames& names = GetSceneNames();
    // Every slot goes, pictures and names alike, and the count returns to 0.
    if (slotNumber == kAllSlots || slotNumber == -1) {
        ClearSprites(0);
        SetWord(es::kSpriteCount, 0);
        for (std::size_t s = 0; s < g_slots.size(); ++s) {
            ForgetSlotPictures(g_slots[s]);
            names.sprites[s].clear();
        }
        return;
    }
    if (slotNumber < 0 || slotNumber >= kSpriteSlotCount) return;
    // Only the body index is cleared; without a valid body no draw loop draws the slot.
    g_slots[static_cast<std::size_t>(slotNumber)].cache[0] = -1;
    names.sprites[static_cast<std::size_t>(slotNumber)].clear();
}

void MoveSpriteTo(int slotNumber, int x, int y) {
    if (slotNumber < 0 || slotNumber >= kSpriteSlotCount) return;
    SpriteSlot& slot = g_slots[static_cast<std::size_t>(slotNumber)];
    // x is the centre and y the anchor point, using the half width and top offset from the last
    // placement.
    slot.left = x - slot.halfWidth;
    slot.top = y + slot.topOffset;
    // A rebuild of free placement (graph re-creation, a loaded game) puts the
    // sprite where it was moved, not where it was placed.
    if (SpriteCount() == -1) SetFreePosition(slotNumber, x, y);
}

// Mode 0 fades in while moving from offset (x, y) to 0; mode 1 moves to (x, y) while fading out;
// mode 2 moves at full alpha. Offsets are pixels from the slot's layout position.
void AnimateSprite(int mode, int slot, int time, int x, int y) {
    // The motion words hold the five SPR slots; others have nothing to move.
    if (slot < 0 || slot >= kSprLayoutMax || mode < 0 || mode > 2) return;
    int startX = Word(kMotionX + slot) / 256;
    int startY = Word(kMotionY + slot) / 256;
    int targetX = x;
    int targetY = y;
    if (mode == 0) {
        startX = x;
        startY = y;
        targetX = 0;
        targetY = 0;
    }
    // 1000 ms gives 62 frames normally and 15 when fast; under 16 ms there are no frames, and only
    // the end state is written.
    const int frames = std::max(time, 0) / (FastMoves() ? kFastFrameMs : kSlowFrameMs);
    if (frames != 0) {
        // Steps are whole pixels: 100 over 6 frames steps 16 and reaches 80 on the last frame. The
        // final write below then puts it at 100.
        const int dx = (targetX - startX) / frames;
        const int dy = (targetY - startY) / frames;
        // A plain sprite gets no composite (-1) and draws as usual during the move.
        g_move.compositeGraph = BuildSetComposite(ShownSpriteName(slot));
        g_move.compositeSlot = g_move.compositeGraph != -1 ? slot : -1;
        RunMoveFrames(frames, [&](int s) {
            SetWord(kMotionX + slot, (s * dx + startX) * 256);
            SetWord(kMotionY + slot, (s * dy + startY) * 256);
            // Over 10 frames mode 0 rises (s + 1) × 255 / 10, reaching 255 on the last frame; mode
            // 1 starts at 255 and falls.
            const int alpha = mode == 0 ? (s + 1) * 255 / frames : mode == 1 ? (frames - s) * 255 / frames : 255;
            SetWord(kMotionAlpha + slot, alpha * 256);
        });
        DeleteGraph(g_move.compositeGraph);
        g_move.compositeSlot = -1;
    }
    // The end state is written even when the move was cut short or had no frames.
    SetWord(kMotionX + slot, targetX * 256);
    SetWord(kMotionY + slot, targetY * 256);
    SetWord(kMotionAlpha + slot, mode == 1 ? 0 : 255 * 256);
}

void ClearSprites(int effect) {
    // Clears the manpu of each layout slot and flushes both caches, which also forgets every
    // slot's pictures. Unlike ShowSprites, it starts the transition whatever the effect.
    const int count = std::clamp(SpriteCount(), 0, kSprLayoutMax);
    for (int i = 0; i < count; ++i) LoadManpu("", i, 0);
    LoadSpriteImageCached("");
    LoadSpritePartCached("");
    SetWord(es::kSpriteCount, 0);
    StartTransition(effect);
}

void ReloadSprites() {
    const SceneNames& names = GetSceneNames();
    for (int s = 0; s < kSpriteSlotCount; ++s) {
        // A copy, because PlaceCharSprite rewrites the very entry this name comes from.
        const std::string name = names.sprites[static_cast<std::size_t>(s)];
        if (name.empty()) {
            g_slots[static_cast<std::size_t>(s)].cache[0] = -1;
            continue;
        }
        const SpritePosition position = FreePosition(s);
        // Each named slot is placed again, so a single named slot leaves the count word at -1.
        PlaceCharSprite(s, name, position.x, position.y);
    }
}

void SetObjectSlot(int slot, std::string_view name, int x, int y) {
    if (slot < 0 || slot >= kObjectSlotCount) return;
    SetWord(ObjectWord(slot, kObjectLayer), kObjectSetLayer);
    SetWord(ObjectWord(slot, kObjectX), x);
    SetWord(ObjectWord(slot, kObjectY), y);
    SetWord(ObjectWord(slot, kObjectAlpha), 255);
    for (int i = 0; i < kObjectClearedWords; ++i) SetWord(ObjectWord(slot, kObjectAlpha + 1 + i), 0);
    g_objectNames[static_cast<std::size_t>(slot)] = std::string(name);
    DeleteGraph(g_objectGraphs[static_cast<std::size_t>(slot)]);
    LoadObjectGraph(slot);
}

void DeleteObjectSlot(int slot) {
    if (slot == kAllSlots || slot == -1) {
        // Each slot is deleted on its own, through the single-slot path.
        for (int s = 0; s < kObjectSlotCount; ++s) DeleteObjectSlot(s);
        return;
    }
    if (slot < 0 || slot >= kObjectSlotCount) return;
    // A script may have written the layer word 0 over a live object: its
    // graph goes all the same.
    DeleteGraph(g_objectGraphs[static_cast<std::size_t>(slot)]);
    SetWord(ObjectWord(slot, kObjectLayer), 0);
    g_objectNames[static_cast<std::size_t>(slot)].clear();
}

void AnimateObjectSlot(int type, int slot, int time, int x, int y) {
    // Type 0 moves from (x, y) to the current position while fading in; type 1 moves from the
    // current position to (x, y) while fading out; type 2 moves at full alpha. Positions are
    // absolute.
    if (slot < 0 || slot >= kObjectSlotCount || type < 0 || type > 2) return;
    // The end position is written as given; the steps between are worked
    // out on positions brought into range, so no value overflows them.
    int endX = x;
    int endY = y;
    int startX = ObjectPosition(slot, kObjectX);
    int startY = ObjectPosition(slot, kObjectY);
    int targetX = std::clamp(x, -kObjectPositionLimit, kObjectPositionLimit);
    int targetY = std::clamp(y, -kObjectPositionLimit, kObjectPositionLimit);
    if (type == 0) {
        // For type 0 the end is the stored position exactly as written, not the clamped one.
        endX = Word(ObjectWord(slot, kObjectX));
        endY = Word(ObjectWord(slot, kObjectY));
        std::swap(startX, targetX);
        std::swap(startY, targetY);
    }
    const int frames = std::max(time, 0) / (FastMoves() ? kFastFrameMs : kSlowFrameMs);
    if (frames != 0) {
        const int dx = (targetX - startX) / frames;
        const int dy = (targetY - startY) / frames;
        RunMoveFrames(frames, [&](int l) {
            SetWord(ObjectWord(slot, kObjectX), l * dx + startX);
            SetWord(ObjectWord(slot, kObjectY), l * dy + startY);
            // Object alpha is stored plainly, 0–255, not × 256 as in the sprite motion words.
            const int alpha = type == 0 ? (l + 1) * 255 / frames : type == 1 ? (frames - l) * 255 / frames : 255;
            SetWord(ObjectWord(slot, kObjectAlpha), alpha);
        });
    }
    SetWord(ObjectWord(slot, kObjectX), endX);
    SetWord(ObjectWord(slot, kObjectY), endY);
    SetWord(ObjectWord(slot, kObjectAlpha), type == 1 ? 0 : 255);
}

void SetObjectSlotName(int slot, std::string_view name) {
    // Only the name changes; CreateObjectGraphs or ReloadObjectSlots later builds the graph.
    if (slot >= 0 && slot < kObjectSlotCount) g_objectNames[static_cast<std::size_t>(slot)] = std::string(name);
}

void ReloadObjectSlots() {
    for (int s = 0; s < kObjectSlotCount; ++s) {
        DeleteGraph(g_objectGraphs[static_cast<std::size_t>(s)]);
        // Objects whose layer word is 0 get no graph.
        if (Word(ObjectWord(s, kObjectLayer)) != 0) LoadObjectGraph(s);
    }
}

void SetFace(std::string_view givenName, int effect) {
    SceneNames& names = GetSceneNames();
    // The remapped name is recorded even when its picture fails to load.
    const std::string name = RemapImageName(kRemapFace, givenName);
    names.face = name;
    DeleteGraph(g_face.bodyGraph);
    DeleteGraph(g_face.partGraph);
    // Without its graphs the face cannot show, whatever follows.
    g_face.shown = 0;
    if (name.empty()) return;

    const GameConfig& config = GetGameConfig();
    const FaceSettings& settings = config.face;
    const int wy = Word(es::kTextWindowY);
    // The window picture in force: the text-window modes keep its size.
    const int wh = GetInterfacePictures().windowHeight;
    int width = 0;
    int height = 0;
    if (name[0] == '#') {
        std::vector<std::string> lines;
        if (!FindSpriteSetLines(name, lines)) {
            ReportMissingSet(name);
            return;
        }
        const PictureLine body = lines.empty() ? PictureLine{} : SplitPictureLine(lines[0]);
        const int image = body.name.empty() ? -1 : LoadImageCached(body.name, &width, &height);
        // A set whose body fails clears the face name and its room, and the line gets its full
        // length back.
        if (image == -1) {
            g_face.width = 0;
            names.face.clear();
            SetCharactersPerLine(0);
            return;
        }
        g_face.bodyGraph = kit::ConvertSoftImageToGraph(image);
        g_face.x = FaceX(width, body.x);
        // alignY 1 centres the face on wy + anchorY; 2 puts its top at the window's bottom less
        // anchorY; any other value puts its bottom at the window's bottom plus anchorY. wy 400, wh
        // 200, anchorY 10 and height 150 give y 460.
        switch (settings.alignY) {
        case 1: g_face.y = wy + settings.anchorY - height / 2 + body.y; break;
        case 2: g_face.y = wy + wh - settings.anchorY + body.y; break;
        default: g_face.y = wy + wh + settings.anchorY - height + body.y; break;
        }
        // Only with shiftText does the face take room from the text line.
        if (settings.shiftText != 0) {
            g_face.width = width;
            SetCharactersPerLine(width);
        }
        g_face.shown = 1;
        // Only the set's second line becomes the face's part; shown becomes 2 when it loads.
        if (lines.size() > 1) {
            const PictureLine part = SplitPictureLine(lines[1]);
            const int partImage = part.name.empty() ? -1 : LoadImageCached(part.name, nullptr, nullptr);
            if (partImage != -1) {
                g_face.partGraph = kit::ConvertSoftImageToGraph(partImage);
                g_face.partX = part.x;
                g_face.partY = part.y;
                g_face.shown = 2;
            }
        }
    } else {
        const int image = LoadImageCached(name, &width, &height);
        if (image == -1) return;
        g_face.bodyGraph = kit::ConvertSoftImageToGraph(image);
        g_face.x = FaceX(width, 0);
        switch (settings.alignY) {
        // A plain face with alignY 1 is placed below the window's bottom, not centred like a set
        // face.
        case 1: g_face.y = wy + wh + settings.anchorY; break;
        case 2: g_face.y = wy + wh - settings.anchorY; break;  // as the set path places it
        default: g_face.y = wy + wh + settings.anchorY - height; break;
        }
        if (settings.shiftText != 0) {
            g_face.width = width;
            SetCharactersPerLine(width);
        }
        g_face.shown = 1;
    }
    // A negative effect changes the face at once.
    if (effect >= 0) StartTransition(effect);
}

void HideFace() {
    // SetFace with no name keeps the face's width, so the reserved room is cleared here.
    SetFace("", -1);
    if (GetGameConfig().face.shiftText != 0) {
        g_face.width = 0;
        SetCharactersPerLine(0);
    }
}

void RestoreFaceRoom(int width) {
    // A negative width counts as 0.
    g_face.width = std::max(width, 0);
    SetCharactersPerLine(g_face.width);
}

void EndHiddenFaceRoom() {
    // Acts only when no face shows yet room is still reserved for one.
    if (g_face.shown != 0 || g_face.width == 0) return;
    g_face.width = 0;
    SetCharactersPerLine(0);
}

void DrawSprites(const ShakeOffsets& shake) {
    const EngineRuntime& runtime = GetEngineRuntime();
    const int lx = runtime.letterboxX + shake.x;
    const int ly = runtime.letterboxY + shake.y;
    const int count = SpriteCount();
    // Free placement when the count is -1, the layout when it is 1–5, and nothing otherwise.
    if (count == -1)
        DrawFreeSprites(lx, ly);
    else if (count >= 1 && count <= kSprLayoutMax)
        DrawLayoutSprites(count, lx, ly);
    // The blend level goes back to 255 so later drawing is opaque.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
}

void DrawSpriteSlotAt(int slotNumber, int x, int y) {
    // Draws the slot's body and parts at (x, y), ignoring its own position, alpha and zoom.
    if (slotNumber < 0 || slotNumber >= kSpriteSlotCount) return;
    const SpriteSlot& slot = g_slots[static_cast<std::size_t>(slotNumber)];
    // A slot needs parts and a valid body to draw.
    if (slot.partCount == 0 || !ValidEntry(slot.cache[0])) return;
    LayerImageCacheEntry& body = g_images[static_cast<std::size_t>(slot.cache[0])];
    if (body.life > 0) body.life = kDrawnBodyLife;
    if (kit::DrawGraphAt(x, y, body.graph, 1) != 0) return;
    for (int i = 1; i < std::min(slot.partCount, kSpritePartMax + 1); ++i) {
        const auto k = static_cast<std::size_t>(i);
        DrawPart(slot.cache[k], x + slot.partX[k], y + slot.partY[k]);
    }
}

void DrawObjectLayer(int layer, const ShakeOffsets& shake) {
    const EngineRuntime& runtime = GetEngineRuntime();
    for (int s = 0; s < kObjectSlotCount; ++s) {
        // Only objects on the given layer are drawn, each at its clamped position and alpha.
        if (Word(ObjectWord(s, kObjectLayer)) != layer) continue;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, Level(Word(ObjectWord(s, kObjectAlpha))));
        kit::DrawGraphAt(runtime.letterboxX + shake.x + ObjectPosition(s, kObjectX),
                         runtime.letterboxY + shake.y + ObjectPosition(s, kObjectY),
                         g_objectGraphs[static_cast<std::size_t>(s)], 1);
    }
    // The blend level goes back to 255 so later drawing is opaque.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
}

bool IsBlockingMoveRunning() { return g_move.running; }

void CutBlockingMoveShort() {
    // Only while a move runs, so a click outside a move has no effect on the next one.
    if (g_move.running) g_move.cut = true;
}

}  // namespace tsuzuri
