/*
 * Builds and draws the background layer: a plain picture, a solid colour named "S" plus digits, a
 * "#" set from BgSetList (a base picture with parts placed on it), a zoomed and panned large view,
 * a numbered JPG sequence, and an overlay. Picture and part state lives in g_layer, the part cache
 * g_parts and g_overlayGraph, while view mode, centre, zoom and movement live in bg_view engine
 * state words. SetBackground decodes soft images, builds the plain background, and then opens,
 * rebuilds or ends the large view. Each frame, DrawBackgroundLayer steps the movement and then
 * draws according to the mode word.
 */
#include "presentation/background_layer.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/engine_runtime.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/scene_names.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "presentation/image_cache.h"
#include "presentation/image_name_remap.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/transitions.h"
#include "script/command_arguments.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// The line cap after a set's name: the base line plus up to nine part lines.
constexpr int kSetLinesRead = 10;
// StartBgAnimation probes frame numbers 1, 10, 100, 1000 and 10000, then gives up.
constexpr int kLargestDigitCount = 5;
// Directions above 3 are clamped, and ScrollImage's default case takes 3.
constexpr int kScrollDirectionLast = 3;
// Speeds are clamped to 0..5, so the scroll moves 1 << speed pixels per frame: 1 to 32.
constexpr int kScrollSpeedLast = 5;
// Passed to updateWindowMenuEnable for the length of a scroll. ScrollImage passes 0 when it
// returns.
constexpr int kWindowMenuScrolling = 3;

BackgroundLayer g_layer;
std::array<LayerImageCacheEntry, kBgPartCacheSize> g_parts;
// -1 means no overlay is shown.
int g_overlayGraph = -1;

std::int32_t Word(int word) { return GetEngineStateWord(word); }
void SetWord(int word, std::int32_t value) { SetEngineStateWord(word, value); }

// Leaves the handle at -1 whatever it held, so a second call does nothing.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

// The same rule for soft image handles: -1 means none, and it is always the value left behind.
void FreeSoftImage(int& image) {
    if (image != -1) kit::DeleteSoftImageHandle(image);
    image = -1;
}

// prefix is "GRA:" or "ANIM:" in the callers here. The Shift-JIS suffix is converted only once, on
// the first call.
void ReportMissing(std::string_view prefix, std::string_view what) {
    static const std::string suffix = kit::Sj(" がない");
    ReportScriptProblem(std::string(prefix) + std::string(what) + suffix);
}

// The characters of a text, each as its own piece.
std::vector<std::string_view> Characters(std::string_view text) {
    // NextSjisChar keeps a two-byte character as one piece, so DigitByte later sees a piece of
    // size 2 and gives 255.
    std::vector<std::string_view> characters;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = kit::NextSjisChar(text, pos);
        characters.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    return characters;
}

// One hex digit becomes a byte in steps of 16: '8' gives 128 and 'F' gives 240. Lower-case
// letters, two-byte characters, the empty piece and anything else give 255.
std::uint32_t DigitByte(std::string_view character) {
    if (character.size() != 1) return 255;
    const char c = character[0];
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') * 16;
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10) * 16;
    return 255;
}

// "S" and three more characters (a fifth is allowed): a solid colour, never
// a picture name.
bool IsColourName(std::string_view name) {
    if (name.empty() || name[0] != 'S') return false;
    // The count is in characters, not bytes, so a two-byte character counts as one.
    const std::size_t count = kit::CountSjisChars(name);
    return count == 4 || count == 5;
}

struct PartLine {
    std::string name;
    int x = 0;
    int y = 0;
};

// "name,x,y", or a bare name at 0, 0.
PartLine SplitPartLine(std::string_view line) {
    // Fields that are missing keep x and y at 0. A line of only "name," still yields its name.
    const std::vector<std::string> fields = kit::SplitSjis(line, ",");
    PartLine part;
    if (!fields.empty()) part.name = fields[0];
    if (fields.size() > 1) part.x = ParseNumber(fields[1]);
    if (fields.size() > 2) part.y = ParseNumber(fields[2]);
    return part;
}

// The lines of the "#" set in BgSetList: up to ten (or maxLines) after its
// name, ended early by the list's end or a line that begins with "#". False
// when absent.
bool FindSetLines(std::string_view name, std::vector<std::string>& lines, std::size_t maxLines = kSetLinesRead) {
    for (std::size_t i = 0; i < BgSetList.size(); ++i) {
        // The match ignores case, and the first matching line wins. Empty lines inside the set are
        // kept, and each caller decides what they mean.
        if (!kit::EqualsSjisNoCase(BgSetList[i], name)) continue;
        for (std::size_t j = i + 1; j < BgSetList.size() && lines.size() < maxLines; ++j) {
            // The next set's "#" header ends this set. A set with no lines after it still returns
            // true with lines empty.
            if (!BgSetList[j].empty() && BgSetList[j][0] == '#') break;
            lines.push_back(BgSetList[j]);
        }
        return true;
    }
    return false;
}

int GameWidth() { return GetEngineRuntime().gameWidth; }
int GameHeight() { return GetEngineRuntime().gameHeight; }

void SetLargeSize(int image) {
    int width = 0;
    int height = 0;
    // When the size cannot be read, the view words keep their old values.
    if (kit::GetSoftImageDimensions(image, &width, &height) != 0) return;
    SetWord(bg_view::kWidth, width);
    SetWord(bg_view::kHeight, height);
}

void FreeBaseCopies() {
    for (BgBaseCopy& copy : g_layer.baseCopies) {
        FreeSoftImage(copy.softImage);
        copy = BgBaseCopy{};
    }
}

// A clean base over the large picture: copied in place when the sizes agree,
// else the large picture becomes a copy of it (a base of another size must
// not be clipped into the old picture).
void PutBaseOverLarge(const BgBaseCopy& copy) {
    // Starts at -1, so a failed query is not taken for a matching size and the copy branch is used
    // instead.
    int width = -1;
    int height = -1;
    kit::GetSoftImageDimensions(g_layer.largeSoftImage, &width, &height);
    if (width == copy.width && height == copy.height) {
        BlitSoftImage(g_layer.largeSoftImage, 0, 0, copy.softImage);
    } else {
        FreeSoftImage(g_layer.largeSoftImage);
        g_layer.largeSoftImage = CopySoftImageXRGB(copy.softImage);
    }
    SetWord(bg_view::kWidth, copy.width);
    SetWord(bg_view::kHeight, copy.height);
}

// The base of a "#" set while the large view is active: read directly (not
// through the ImageCache), from the base copies when one holds it. False
// when the picture could not be read.
bool PutLargeBase(std::string_view name) {
    // No large picture yet: the base is decoded straight into it, and the base copies are neither
    // searched nor filled.
    if (g_layer.largeSoftImage == -1) {
        g_layer.largeSoftImage = LoadArchiveImage(name);
        if (g_layer.largeSoftImage == -1) return false;
        SetLargeSize(g_layer.largeSoftImage);
        return true;
    }
    auto& copies = g_layer.baseCopies;
    // A hit is swapped to slot 0, so the most recently used base stays in front.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].softImage == -1 || copies[i].name != name) continue;
        std::swap(copies[0], copies[i]);
        PutBaseOverLarge(copies[0]);
        return true;
    }
    // On a miss the last copy is freed, the others shift back one place, and slot 0 is cleared
    // before the load. If the load fails, slot 0 stays empty and the evicted copy is already gone.
    FreeSoftImage(copies.back().softImage);
    std::move_backward(copies.begin(), copies.end() - 1, copies.end());
    copies[0] = BgBaseCopy{};
    const int image = LoadArchiveImage(name);
    if (image == -1) return false;
    copies[0].name = std::string(name);
    copies[0].softImage = image;
    kit::GetSoftImageDimensions(image, &copies[0].width, &copies[0].height);
    PutBaseOverLarge(copies[0]);
    return true;
}

enum class LargeOutcome { kDone, kContinue };

// A new background while the large view is active: the large picture is
// rebuilt and shown at once. kContinue hands the name on to the plain build
// (a colour, or a picture that could not be read).
LargeOutcome RebuildLargeView(const std::string& name, int effect) {
    // ClearLargeBg zeroes the view words, and the plain build then makes the colour.
    if (IsColourName(name)) {
        ClearLargeBg();
        return LargeOutcome::kContinue;
    }
    bool failed = false;
    // name is never empty here, because SetBackground returns on an empty name first.
    if (name[0] == '#') {
        std::vector<std::string> lines;
        // A missing set keeps the view as it was.
        if (!FindSetLines(name, lines)) {
            ReportMissing("GRA:", name);
            return LargeOutcome::kDone;
        }
        if (lines.empty() || lines[0].empty()) {
            ReportMissing("GRA:", name);
            return LargeOutcome::kDone;
        }
        // Unlike the base, parts come through the ImageCache. A part that cannot be read is passed
        // over without a report, and once the base has failed, no part is placed.
        failed = !PutLargeBase(lines[0]);
        for (std::size_t n = 1; n < lines.size() && !failed; ++n) {
            if (lines[n].empty()) continue;
            const PartLine part = SplitPartLine(lines[n]);
            if (part.name.empty()) continue;
            const int image = LoadImageCached(part.name, nullptr, nullptr);
            if (image != -1) AlphaBlitSoftImage(g_layer.largeSoftImage, part.x, part.y, image);
        }
    } else {
        // The old large picture is freed first, so a failed load leaves none. kContinue then lets
        // the plain build report it or end the view.
        FreeSoftImage(g_layer.largeSoftImage);
        g_layer.largeSoftImage = LoadArchiveImage(name);
        failed = g_layer.largeSoftImage == -1;
        // The drawn rectangle follows the new picture's size.
        if (!failed) SetLargeSize(g_layer.largeSoftImage);
    }
    if (failed) return LargeOutcome::kContinue;
    // The graph is made only after every part is blended, so the old one stays until a new picture
    // has been composed.
    DeleteGraph(g_layer.largeGraph);
    g_layer.largeGraph = kit::ConvertSoftImageToGraph(g_layer.largeSoftImage);
    if (effect >= 0) StartTransition(effect);
    return LargeOutcome::kDone;
}

// width and height become the large view's size and, when no centre was set, its centre.
struct PlainBuild {
    bool done = false;  // false: a failure was reported and the build stops
    std::string baseName;
    int width = 0;
    int height = 0;
};

void MakeGraphFrom(int image) {
    DeleteGraph(g_layer.graph);
    // A failed image leaves no graph, and DrawPlainBackground then draws no base.
    g_layer.graph = image != -1 ? kit::ConvertSoftImageToGraph(image) : -1;
}

PlainBuild BuildColour(const std::string& name) {
    PlainBuild build{true, name, GameWidth(), GameHeight()};
    const int image = kit::CreateXrgbSoftImage(build.width, build.height);
    // Only the three characters after "S" are read, and a fifth is ignored here. For example
    // "S8F0" gives 0xFF80F000, with red 128, green 240 and blue 0.
    kit::FillSoftImageColor(image, 0xFF000000u | ParseColorDigits3(std::string_view(name).substr(1)));
    // Kept so that the next SetBackground frees it. softImage points at the same handle.
    g_layer.solidColourImage = image;
    if (image != g_layer.softImage) {
        LoadBgPartCached("");
        MakeGraphFrom(image);
    }
    g_layer.softImage = image;
    return build;
}

PlainBuild BuildSet(const std::string& name) {
    PlainBuild build;
    std::vector<std::string> lines;
    if (!FindSetLines(name, lines)) {
        ReportMissing("GRA:", name);
        return build;
    }
    // An empty base would empty the ImageCache through its empty name.
    if (lines.empty() || lines[0].empty()) {
        ReportMissing("GRA:", name);
        return build;
    }
    build.baseName = lines[0];
    const int image = LoadImageCached(lines[0], &build.width, &build.height);
    if (image == -1) {
        ReportMissing("GRA:", lines[0]);
        return build;
    }
    // An unchanged base keeps its graph unless the colour tone or negative word is non-zero, and
    // then it is converted again.
    if (image != g_layer.softImage || Word(es::kColorTone) != 0 || Word(es::kNegativeImage) != 0) MakeGraphFrom(image);
    g_layer.softImage = image;
    // partCount ends at the index after the last part placed. For example, lines base, A, "", B
    // place A, -1 and B and give a count of 3. A part that fails ends the build with the places
    // set so far.
    g_layer.partCount = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        int& place = g_layer.parts[n - 1];
        // A skipped line leaves its place empty, not showing the last set's part.
        if (lines[n].empty()) {
            place = -1;
            continue;
        }
        const PartLine part = SplitPartLine(lines[n]);
        const int entry = part.name.empty() ? -1 : LoadBgPartCached(part.name);
        if (entry == -1) {
            ReportMissing("GRA:", lines[n]);
            return build;
        }
        place = entry;
        g_layer.partCount = static_cast<int>(n);
        // The position is stored on the shared cache entry, not on the place.
        g_parts[static_cast<std::size_t>(entry)].x = part.x;
        g_parts[static_cast<std::size_t>(entry)].y = part.y;
    }
    build.done = true;
    return build;
}

PlainBuild BuildPicture(const std::string& name) {
    // done stays true even for a picture that cannot be read: the background becomes empty, with
    // no report made here.
    PlainBuild build{true, name, 0, 0};
    const int image = LoadImageCached(name, &build.width, &build.height);
    if (image != g_layer.softImage) {
        LoadBgPartCached("");
        MakeGraphFrom(image);
    }
    g_layer.softImage = image;
    if (image == -1) {
        build.width = build.height = 0;
        // A large view that is open or was asked for is told to end, because it has no picture to
        // show.
        if (Word(bg_view::kMode) != kBgViewPlain) SetWord(bg_view::kMode, kBgViewEnding);
    }
    return build;
}

// The large view opens (or is rebuilt) from the plain background just built.
void OpenLargeView(const PlainBuild& build) {
    SetWord(bg_view::kMode, kBgViewActive);
    // A centre set earlier by SetBgZoom is kept. Otherwise the centre is the middle of the
    // picture, in 1/256 pixels: an 800 x 600 base gives 102400, 76800.
    if (Word(bg_view::kCentreX) == 0 && Word(bg_view::kCentreY) == 0) {
        SetWord(bg_view::kCentreX, (build.width / 2) * 256);
        SetWord(bg_view::kCentreY, (build.height / 2) * 256);
    }
    SetWord(bg_view::kWidth, build.width);
    SetWord(bg_view::kHeight, build.height);
    // Any movement still under way stops when the view opens.
    SetWord(bg_view::kFramesLeft, 0);
    FreeSoftImage(g_layer.largeSoftImage);
    DeleteGraph(g_layer.largeGraph);
    // Parts are blended onto this copy, never onto the cached base. The clean base goes into
    // baseCopies[0] first so a later set can reuse it.
    g_layer.largeSoftImage = CopySoftImageXRGB(g_layer.softImage);
    BgBaseCopy& copy = g_layer.baseCopies[0];
    FreeSoftImage(copy.softImage);
    copy = BgBaseCopy{build.baseName, CopySoftImageXRGB(g_layer.largeSoftImage), build.width, build.height};
    for (int i = 0; i < g_layer.partCount; ++i) {
        const int entry = g_layer.parts[static_cast<std::size_t>(i)];
        if (entry < 0) continue;
        const LayerImageCacheEntry& part = g_parts[static_cast<std::size_t>(entry)];
        AlphaBlitSoftImage(g_layer.largeSoftImage, part.x, part.y, part.softImage);
    }
    g_layer.largeGraph = kit::ConvertSoftImageToGraph(g_layer.largeSoftImage);
}

// One frame of the zoom and pan. It runs in every view mode, so that a
// script waiting for the movement's end never waits for ever.
void StepBgMovement() {
    const std::int32_t left = Word(bg_view::kFramesLeft);
    // Centre, step and zoom words are in 1/256 units.
    if (left == 0) return;
    SetWord(bg_view::kCentreX, Word(bg_view::kCentreX) + Word(bg_view::kStepX));
    SetWord(bg_view::kCentreY, Word(bg_view::kCentreY) + Word(bg_view::kStepY));
    SetWord(bg_view::kZoom, Word(bg_view::kZoom) + Word(bg_view::kStepZoom));
    SetWord(bg_view::kFramesLeft, left - 1);
    // The last frame snaps the centre to its target, dropping the remainder of the integer steps.
    // For example, 0 to 25600 over 3 frames steps 8533 and reaches 25599, then snaps to 25600.
    // Zoom is not snapped.
    if (left - 1 == 0) {
        SetWord(bg_view::kCentreX, Word(bg_view::kTargetX));
        SetWord(bg_view::kCentreY, Word(bg_view::kTargetY));
    }
}

void DrawPlainBackground(int x, int y) {
    // A base that fails to draw is only reported. There is no retry for it.
    if (g_layer.graph != -1 && kit::DrawGraphAt(x, y, g_layer.graph, 0) != 0)
        ReportScriptProblem(kit::Sj("描画エラー:") + GetSceneNames().background);
    for (int i = 0; i < g_layer.partCount; ++i) {
        const int index = g_layer.parts[static_cast<std::size_t>(i)];
        if (index < 0) continue;
        LayerImageCacheEntry& part = g_parts[static_cast<std::size_t>(index)];
        // A part whose graph fails to draw is read again, given a fresh graph and drawn once more.
        // Its life is set just below kBgPartLife.
        if (kit::DrawGraphAt(x + part.x, y + part.y, part.graph, 1) == 0 || part.name.empty()) continue;
        ReportScriptProblem(kit::Sj("描画リトライ:") + part.name);
        const int image = LoadImageCached(part.name, &part.width, &part.height);
        DeleteGraph(part.graph);
        part.softImage = image;
        part.life = kBgPartLife - 1;
        part.graph = image != -1 ? kit::ConvertSoftImageToGraph(image) : -1;
        kit::DrawGraphAt(x + part.x, y + part.y, part.graph, 1);
    }
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void DrawLargeView(int x, int y) {
    // With the zoom word divided by 256, 1000 is scale one. For example, zoom 1000, centre 400,
    // width 800 and a game 800 wide span 0..800, while zoom 2000 spans -400..1200. The 64-bit
    // arithmetic keeps the products from overflowing before the clamp.
    const std::int64_t z = Word(bg_view::kZoom) / 256;
    const std::int64_t cx = Word(bg_view::kCentreX) / 256;
    const std::int64_t cy = Word(bg_view::kCentreY) / 256;
    const std::int64_t w = Word(bg_view::kWidth);
    const std::int64_t h = Word(bg_view::kHeight);
    const std::int64_t halfW = GameWidth() / 2;
    const std::int64_t halfH = GameHeight() / 2;
    kit::DrawGraphStretched(ClampToInt(z * (0 - cx) / 1000 + halfW + x), ClampToInt(z * (0 - cy) / 1000 + halfH + y),
                            ClampToInt(z * (w - cx) / 1000 + halfW + x), ClampToInt(z * (h - cy) / 1000 + halfH + y),
                            g_layer.largeGraph, 0);
}

// For example, "RAIN", frame 7 and 3 digits give "tn_jpg\RAIN007.JPG". With 1 digit the number has
// no padding.
std::string FramePath(std::string_view name, int frame, int digits) {
    char number[32];
    std::snprintf(number, sizeof number, "%0*d", digits, frame);
    return "tn_jpg\\" + std::string(name) + number + ".JPG";
}

void DrawSequenceFrame(int x, int y) {
    const std::uint32_t now = kit::GetNowMs();
    // A start time later than now counts as zero elapsed.
    const int elapsed = std::max(0, kit::MsBetween(g_layer.sequenceStartTime, now));
    // The frame index comes from elapsed time, so a slow frame skips files. The graph is loaded
    // only when the index changes, and file numbers start at 1.
    const int frame = elapsed / kBgSequenceFrameMs;
    if (frame != g_layer.sequenceFrame) {
        const std::string name = kit::UpperSjis(GetSceneNames().bgAnimation);
        g_layer.sequenceFrame = frame;
        DeleteGraph(g_layer.sequenceGraph);
        g_layer.sequenceGraph = kit::LoadImageFileToGraph(FramePath(name, frame + 1, g_layer.sequenceDigits), 0);
        if (g_layer.sequenceGraph == -1) {
            // Past the last frame: the sequence starts over.
            g_layer.sequenceStartTime = now;
            g_layer.sequenceFrame = 0;
            g_layer.sequenceGraph = kit::LoadImageFileToGraph(FramePath(name, 1, g_layer.sequenceDigits), 0);
        }
    }
    // The sequence fills the game area, and the caller passes it no shake.
    kit::DrawGraphStretched(x, y, x + GameWidth(), y + GameHeight(), g_layer.sequenceGraph, 0);
}

// The part of the picture at (x, y) of the game area that lies inside it.
void DrawInsideGameArea(int graph, int x, int y, int width, int height) {
    // Clips to the game area and shifts the source by the same amount. For example, x = -100,
    // width 1000 and a game 800 wide draw source columns 100..899 at 0.
    const EngineRuntime& runtime = GetEngineRuntime();
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, runtime.gameWidth);
    const int bottom = std::min(y + height, runtime.gameHeight);
    if (right <= left || bottom <= top) return;
    kit::DrawGraphRect(runtime.letterboxX + left, runtime.letterboxY + top, left - x, top - y, right - left,
                       bottom - top, graph, 0);
}

}  // namespace

const BackgroundLayer& GetBackgroundLayer() { return g_layer; }
const std::array<LayerImageCacheEntry, kBgPartCacheSize>& GetBgPartCache() { return g_parts; }
int GetOverlayGraph() { return g_overlayGraph; }

// Characters past the text's end count as 255 each, so "8F" gives 0x80F0FF.
std::uint32_t ParseColorDigits3(std::string_view text) {
    const std::vector<std::string_view> characters = Characters(text);
    std::uint32_t colour = 0;
    for (std::size_t i = 0; i < 3; ++i) colour = (colour << 8) | DigitByte(i < characters.size() ? characters[i] : "");
    return colour;
}

// Returns an index into g_parts, or -1. When the cache is full, the entry with the lowest life is
// replaced.
int LoadBgPartCached(std::string_view name) {
    return LookupLayerImageCache(g_parts, name, kBgPartLife, LayerCacheVictim::kLowestLife);
}

// The handles are set to -1 without being deleted, so the next build or load makes new ones.
void ForgetBackgroundGraph() {
    g_layer.graph = -1;
    g_layer.largeGraph = -1;
    g_layer.sequenceGraph = -1;
    g_overlayGraph = -1;
}

void ForgetBgPartCacheGraphs() { ForgetLayerImageCache(g_parts); }

void ForgetBackgroundSoftImage() { g_layer.softImage = -1; }

// The base is decoded straight from the archive, and the caller owns the image. The result is
// false only for maxLines <= 0 or an absent set. A missing base gives true with image -1, and each
// missing part is reported and skipped.
bool BuildBgSetComposite(std::string_view name, int maxLines, int& image) {
    image = -1;
    std::vector<std::string> lines;
    if (maxLines <= 0 || !FindSetLines(name, lines, static_cast<std::size_t>(maxLines))) return false;
    bool haveBase = false;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!haveBase) {
            haveBase = true;
            image = LoadArchiveImage(line);
            if (image == -1) {
                ReportMissing("GRA:", line);
                return true;
            }
            continue;
        }
        const PartLine part = SplitPartLine(line);
        if (part.name.empty()) continue;
        int partImage = LoadArchiveImage(part.name);
        if (partImage == -1) {
            ReportMissing("GRA:", part.name);
            continue;
        }
        AlphaBlitSoftImage(image, part.x, part.y, partImage);
        // Each part is freed once it is blended, and only the composite is kept.
        FreeSoftImage(partImage);
    }
    return true;
}

void ShowPictureAsBackground(int image) {
    if (image == -1) return;
    // The image itself is not freed here.
    MakeGraphFrom(image);
    // The graph no longer shows the layer's picture or parts.
    g_layer.softImage = -1;
    g_layer.partCount = 0;
}

void SetBackground(std::string_view requested, int effect) {
    // A copy: callers pass the stored name itself, which the assignment
    // below frees.
    const std::string givenName(requested);
    // The scene records the name as given, even an empty one, while the remapped name is what gets
    // loaded.
    const std::string name = RemapImageName(kRemapBackground, givenName);
    GetSceneNames().background = givenName;
    if (givenName.empty() || name.empty()) return;
    // The previous colour picture is freed on every non-empty request, before its kind is known.
    FreeSoftImage(g_layer.solidColourImage);
    GetScreenEntries().markPictureSeen(givenName);

    const std::int32_t mode = Word(bg_view::kMode);
    // A running sequence stops, and the mode returns to plain before the large view is checked.
    if (mode == kBgViewMovie || mode == kBgViewSequence) StartBgAnimation("");
    if (mode == kBgViewActive && RebuildLargeView(name, effect) == LargeOutcome::kDone) return;

    // A set clears its parts only once its base is there, so that a missing
    // set or base leaves the whole old background, parts included.
    PlainBuild build;
    if (name[0] == '#') {
        build = BuildSet(name);
    } else {
        // A picture or colour drops the parts at once. A set drops them only once its base is
        // read.
        g_layer.partCount = 0;
        build = IsColourName(name) ? BuildColour(name) : BuildPicture(name);
    }
    if (!build.done) return;

    // Read again because BuildPicture may have set the ending mode. Active here means
    // RebuildLargeView handed the name on, so the view is opened again from the plain build.
    const std::int32_t view = Word(bg_view::kMode);
    if (view == kBgViewRequested || view == kBgViewActive) OpenLargeView(build);
    if (view == kBgViewEnding) ClearLargeBg();
    if (effect >= 0) StartTransition(effect);
}

void ClearLargeBg() {
    FreeSoftImage(g_layer.largeSoftImage);
    DeleteGraph(g_layer.largeGraph);
    FreeBaseCopies();
    // Zeroes every view word from kMode through kCentreY in their numbering order.
    for (int word = bg_view::kMode; word <= bg_view::kCentreY; ++word) SetWord(word, 0);
}

void SetBgZoom(int zoom, int time, int x, int y) {
    const std::int32_t mode = Word(bg_view::kMode);
    // Zoom 0 asks the view to end, and DrawLargeView keeps drawing it until the next SetBackground
    // clears it.
    if (zoom == 0) {
        if (mode != kBgViewPlain) SetWord(bg_view::kMode, kBgViewEnding);
        FreeBaseCopies();
        return;
    }
    // With no time and no open view, the values are stored and the mode is set to requested. The
    // view opens at the next SetBackground.
    if (time == 0 && mode != kBgViewActive) {
        SetWord(bg_view::kCentreX, x * 256);
        SetWord(bg_view::kTargetX, x * 256);
        SetWord(bg_view::kCentreY, y * 256);
        SetWord(bg_view::kTargetY, y * 256);
        SetWord(bg_view::kZoom, zoom * 256);
        SetWord(bg_view::kMode, kBgViewRequested);
        return;
    }
    // While the view is open, 0, 0 means the current centre.
    if (x == 0 && y == 0 && mode == kBgViewActive) {
        x = Word(bg_view::kCentreX) / 256;
        y = Word(bg_view::kCentreY) / 256;
    }
    // A movement still under way jumps to its target, so the new steps start from there.
    if (Word(bg_view::kFramesLeft) != 0) {
        SetWord(bg_view::kCentreX, Word(bg_view::kTargetX));
        SetWord(bg_view::kCentreY, Word(bg_view::kTargetY));
    }
    // One frame per 16 ms: 500 ms gives 31 frames. From centre 102400 to x = 200, the step is
    // (51200 - 102400) / 31 = -1651.
    const int frames = time / 16;
    SetWord(bg_view::kTargetX, x * 256);
    SetWord(bg_view::kTargetY, y * 256);
    // Skip mode, or fewer than two frames, jumps straight to the end.
    if (GetSkipState().skipMode == 0 && frames >= 2) {
        SetWord(bg_view::kStepX, (x * 256 - Word(bg_view::kCentreX)) / frames);
        SetWord(bg_view::kStepY, (y * 256 - Word(bg_view::kCentreY)) / frames);
        SetWord(bg_view::kStepZoom, (zoom * 256 - Word(bg_view::kZoom)) / frames);
        SetWord(bg_view::kFramesLeft, frames);
    } else {
        SetWord(bg_view::kCentreX, x * 256);
        SetWord(bg_view::kCentreY, y * 256);
        SetWord(bg_view::kZoom, zoom * 256);
        SetWord(bg_view::kFramesLeft, 0);
    }
}

void SetOverlay(std::string_view requested, int effect) {
    // A copy: callers pass the stored name itself.
    const std::string name(requested);
    GetSceneNames().overlay = name;
    // Empty or "OFF" removes the overlay. Here StartTransition gets the effect as given, without
    // the effect >= 0 check of the other branches.
    if (name.empty() || name == "OFF") {
        DeleteGraph(g_overlayGraph);
        StartTransition(effect);
        return;
    }
    const std::size_t count = kit::CountSjisChars(name);
    if (name[0] == 'S' && (count == 4 || count == 5)) {
        const std::vector<std::string_view> characters = Characters(name);
        // A fifth character sets the alpha the way a colour digit does. For example, "S0008" is
        // black at alpha 128.
        const std::uint32_t alpha = count == 5 ? DigitByte(characters[4]) : 255;
        int image = kit::CreateArgbSoftImage(GameWidth(), GameHeight());
        kit::FillSoftImageColor(image, (alpha << 24) | ParseColorDigits3(name.substr(1)));
        DeleteGraph(g_overlayGraph);
        g_overlayGraph = image != -1 ? kit::ConvertSoftImageToGraph(image) : -1;
        // The graph holds the pixels, so the soft image is freed at once.
        FreeSoftImage(image);
    } else {
        const int image = LoadImageCached(name, nullptr, nullptr);
        // A picture that cannot be read leaves the old overlay, although the new name is already
        // recorded.
        if (image == -1) return;
        DeleteGraph(g_overlayGraph);
        g_overlayGraph = kit::ConvertSoftImageToGraph(image);
    }
    if (effect >= 0) StartTransition(effect);
}

void StartBgAnimation(std::string_view name) {
    if (name.empty()) {
        DeleteGraph(g_layer.sequenceGraph);
        SetWord(bg_view::kMode, kBgViewPlain);
        GetSceneNames().bgAnimation.clear();
        return;
    }
    const std::string upper = kit::UpperSjis(name);
    // The digit count is that of the first plain number 1, 10, 100 ... that
    // exists as a frame.
    int digits = 0;
    // Each probe uses width 1 and is deleted straight away. The loop stops at the first number
    // that loads.
    for (int count = 1, number = 1; count <= kLargestDigitCount && digits == 0; ++count, number *= 10) {
        const int probe = kit::LoadImageFileToGraph(FramePath(upper, number, 1), 0);
        if (probe == -1) continue;
        kit::DeleteGraphHandle(probe);
        digits = count;
    }
    if (digits == 0) {
        ReportMissing("ANIM:", name);
        return;
    }
    const int first = kit::LoadImageFileToGraph(FramePath(upper, 1, digits), 0);
    // If the first padded frame is missing, nothing changes and the mode stays as it was.
    if (first == -1) return;
    DeleteGraph(g_layer.sequenceGraph);
    g_layer.sequenceGraph = first;
    g_layer.sequenceDigits = digits;
    g_layer.sequenceFrame = 0;
    g_layer.sequenceStartTime = static_cast<std::uint32_t>(GetEngineRuntime().frameStartTime);
    GetSceneNames().bgAnimation = std::string(name);
    SetWord(bg_view::kMode, kBgViewSequence);
}

void ScrollImage(std::string_view name, int direction, int speed) {
    // The empty name would empty the ImageCache.
    if (name.empty()) return;
    GetScreenEntries().markPictureSeen(name);
    int w = 0;
    int h = 0;
    // ScrollImage blocks: it draws and presents every frame itself until the scroll ends or input
    // cuts it short.
    const int image = LoadImageCached(name, &w, &h);
    if (image == -1) return;
    int picture = kit::ConvertSoftImageToGraph(image);
    GetSystemMenuEntries().updateWindowMenuEnable(kWindowMenuScrolling);

    const int W = GameWidth();
    const int H = GameHeight();
    int startX = 0;
    int startY = 0;
    int stepX = 0;
    int stepY = 0;
    int distance = 0;
    // 0 shows the picture's bottom first and ends at its top, and 2 the reverse. 1 shows the right
    // edge first and ends at the left, and 3 the reverse.
    switch (std::clamp(direction, 0, kScrollDirectionLast)) {
        case 0: startY = H - h; stepY = 1; distance = h - H; break;
        case 1: startX = W - w; stepX = 1; distance = w - W; break;
        case 2: stepY = -1; distance = h - H; break;
        default: stepX = -1; distance = w - W; break;
    }
    const int pixels = 1 << std::clamp(speed, 0, kScrollSpeedLast);

    // Where the scroll ends becomes the background at once, so that a click
    // that cuts the scroll short still leaves the end in view.
    int view = kit::CreateXrgbSoftImage(W, H);
    // For example, direction 0 with h = 1200 and H = 600 starts at y = -600 and ends at 0.
    BlitSoftImage(view, startX + distance * stepX, startY + distance * stepY, image);
    MakeGraphFrom(view);
    FreeSoftImage(view);
    // The graph no longer shows the soft image or its parts: the next
    // background is built afresh, even from the same picture.
    g_layer.softImage = -1;
    g_layer.partCount = 0;

    // A picture no larger than the game area in the scroll's direction gives no frames.
    for (int p = 0; p < distance; p += pixels) {
        // Any pending input or any held mouse button ends the loop.
        if (kit::TakeInPendingInput() != 0 || kit::GetMouseButtonBits() != 0) break;
        kit::ClearDrawTarget();
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        DrawInsideGameArea(picture, startX + p * stepX, startY + p * stepY, w, h);
        kit::PresentBackBuffer();
    }
    if (distance > 0) {
        // The click that cut the scroll short and a key tapped during it
        // belong to the scroll: the routing must not take them for new
        // input on the line after it.
        std::uint8_t keys[256] = {};
        kit::GetAllKeyStates(keys);
        GetEngineRuntime().mouseButtons = kit::GetMouseButtonBits();
    }
    DeleteGraph(picture);
    GetSystemMenuEntries().updateWindowMenuEnable(0);
}

void DrawBackgroundLayer(const ShakeOffsets& shake) {
    const EngineRuntime& runtime = GetEngineRuntime();
    // shake.x and shake.y move every mode and the overlay. backgroundX and backgroundY apply only
    // to the plain background.
    const int x = runtime.letterboxX + shake.x;
    const int y = runtime.letterboxY + shake.y;
    // The movement steps before the mode is read, in every mode.
    StepBgMovement();
    switch (Word(bg_view::kMode)) {
        case kBgViewPlain:
        case kBgViewRequested: DrawPlainBackground(x + shake.backgroundX, y + shake.backgroundY); break;
        case kBgViewActive:
        case kBgViewEnding: DrawLargeView(x, y); break;
        case kBgViewSequence: DrawSequenceFrame(runtime.letterboxX, runtime.letterboxY); break;
        default: break;  // the movie background: nothing opens one
    }
    // Overlay key 1 is drawn right above the background. Other keys are drawn by
    // DrawOverlayAtLayer where the caller places it.
    if (g_overlayGraph != -1 && Word(es::kOverlayLayerKey) == 1) kit::DrawGraphAt(x, y, g_overlayGraph, 1);
}

void DrawOverlayAtLayer(int key, const ShakeOffsets& shake) {
    if (g_overlayGraph == -1 || Word(es::kOverlayLayerKey) != key) return;
    const EngineRuntime& runtime = GetEngineRuntime();
    kit::DrawGraphAt(runtime.letterboxX + shake.x, runtime.letterboxY + shake.y, g_overlayGraph, 1);
}

}  // namespace tsuzuri
