/*
 * Reads a named section of the click-map table held in script slot 2 into the one file-wide map
 * record, loading its pictures and laying its regions over the current option row, then switches
 * the scene to click-map mode and starts the map's transition. Every frame, DrawClickMap draws
 * according to the map type: the base, fading hover pictures, part pictures or the four-picture
 * states of each region. It also counts down the decide blink, which ends in CloseClickMap.
 * Closing copies the hovered region into the base, hands that picture to the background and frees
 * the record. Graphs always derive from the soft images, so they can be dropped and rebuilt
 * without reloading.
 */
#include "presentation/click_maps.h"

#include <algorithm>
#include <cstdint>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/save_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "script/command_arguments.h"
#include "script/expressions.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// User configuration word numbers: with word 55 at 0, closing a map turns skip mode off; with word
// 60 nonzero, opening one moves the mouse into the first region.
inline constexpr int kSkipAfterChoiceWord = 55;
inline constexpr int kCursorToChoiceWord = 60;
// The transition used when the section's GRA line gives none.
inline constexpr int kFirstEffect = 1;
// A type-2 GRA line whose effect argument reads as 0 gets this transition instead.
inline constexpr int kType2DefaultEffect = 4;
// Coordinates of a definition line are held to this range, so that no sum
// of them overflows and a wild number makes an empty region, not a fault.
inline constexpr int kCoordinateLimit = 32767;

// Only one map is open at a time; every function here reads and writes this record.
ClickMap g_map;
ClickMapPictureLoader g_loader = nullptr;

// An empty name gives -1 without asking the loader, so an absent picture argument simply leaves
// the picture empty.
int LoadPicture(std::string_view name, bool interfacePicture) {
    if (name.empty()) return -1;
    if (g_loader != nullptr) return g_loader(name, interfacePicture);
    return interfacePicture ? LoadInterfaceImage(name) : LoadArchiveImage(name);
}

// Resets the handle to -1, so calling it twice, or on an empty picture, does nothing more.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

// Also zeroes width and height, which the rectangles of types 1 and 3 are sized from.
void FreePicture(ClickMapPicture& picture) {
    DeleteGraph(picture.graph);
    if (picture.image != -1) kit::DeleteSoftImageHandle(picture.image);
    picture = ClickMapPicture{};
}

// The old picture is freed first, so a repeated GRA line replaces it; a failed load leaves size 0
// and so empty rectangles built from it.
void SetPicture(ClickMapPicture& picture, std::string_view name, bool interfacePicture) {
    FreePicture(picture);
    picture.image = LoadPicture(name, interfacePicture);
    if (picture.image != -1) kit::GetSoftImageDimensions(picture.image, &picture.width, &picture.height);
}

void MakeGraph(ClickMapPicture& picture) {
    DeleteGraph(picture.graph);
    if (picture.image != -1) picture.graph = kit::ConvertSoftImageToGraph(picture.image);
}

// Visits every slot, including the unused parts[0] and all 30 regions' four pictures, so the
// visitor must accept empty pictures.
template <typename Visit>
void ForEachPicture(Visit visit) {
    visit(g_map.base);
    visit(g_map.hover);
    visit(g_map.third);
    for (ClickMapPicture& p : g_map.parts) visit(p);
    for (ClickMapRegion& r : g_map.regions)
        for (ClickMapPicture& p : r.pictures) visit(p);
}

// For example, 99999 becomes 32767 and -50000 becomes -32767, so x + width in SetRectangle cannot
// overflow.
int Coordinate(std::string_view line, int n) {
    return std::clamp(GetArgumentNumber(line, n), -kCoordinateLimit, kCoordinateLimit);
}

// A block depth past the table picks the last row and a negative one picks row 0.
int OptionRow() { return std::clamp(GetCallStack().currentBlockDepth, 0, kOptionRows - 1); }

// The rectangle (x1, y1)-(x2, y2), an inverted one made empty.
void SetRectangle(ChoiceRegion& region, int x1, int y1, int x2, int y2) {
    region.x1 = x1;
    region.y1 = y1;
    // Example: (100, 50)-(40, 80) gives x2 = 100, a zero-width region that no click falls in.
    region.x2 = std::max(x1, x2);
    region.y2 = std::max(y1, y2);
}

// Position in the listing of the command's option k (those left out do not
// count); -1 when option k itself is left out.
int ListingIndex(int k) {
    // Example: with options 0 to 2 enabled as 1, 0, 1, option 2 lists at index 1 and option 1
    // gives -1.
    const OptionTable& table = GetOptionTable();
    if (k < 0 || k >= kOptionsPerRow || table.enabled[static_cast<std::size_t>(k)] == 0) return -1;
    int index = 0;
    for (int j = 0; j < k; ++j)
        if (table.enabled[static_cast<std::size_t>(j)] != 0) ++index;
    return index;
}

// State carried from one line of a section to the next.
struct SectionReader {
    int effect = kFirstEffect;
    int optionCursor = 0;  // the command's option the next region line belongs to
    int regionsMade = 0;

    // Switches on the type read so far, so a TYPE line has to come before GRA.
    void Gra(std::string_view line) {
        switch (g_map.type) {
        case kClickMapHover:
        case kClickMapParts: {
            SetPicture(g_map.base, GetArgument(line, 1), false);
            SetPicture(g_map.hover, GetArgument(line, 2), false);
            // Types 0 and 1: of e1 and e2, the later nonzero one wins, and zero keeps the earlier
            // effect.
            if (int e = ParseNumber(GetArgument(line, 3)); e != 0) effect = e;
            if (int e = GetArgumentNumber(line, 4); e != 0) effect = e;
            break;
        }
        case kClickMapHoverAndThird: {
            SetPicture(g_map.base, GetArgument(line, 1), false);
            SetPicture(g_map.hover, GetArgument(line, 2), false);
            SetPicture(g_map.third, GetArgument(line, 3), false);
            // The fourth argument turns slow fading on if it holds an 'F' anywhere.
            g_map.slowFade = GetArgument(line, 4).find('F') != std::string::npos;
            effect = GetArgumentNumber(line, 5);
            if (effect == 0) effect = kType2DefaultEffect;
            break;
        }
        default:
            // Types 3 and 4 use the interface lookup for their base, and their effect is taken as
            // written, even 0.
            SetPicture(g_map.base, GetArgument(line, 1), true);
            effect = GetArgumentNumber(line, 2);
            break;
        }
    }

    // The parts are numbered from 1 and come from argument 2 on; the first empty name ends the
    // list.
    void Gparts(std::string_view line) {
        SetPicture(g_map.base, GetArgument(line, 1), false);
        FreePicture(g_map.hover);
        for (int n = 1; n <= kClickMapPartCount; ++n) {
            const std::string name = GetArgument(line, n + 1);
            if (name.empty()) break;
            SetPicture(g_map.parts[static_cast<std::size_t>(n)], name, false);
        }
    }

    // Blends straight into the base's soft image as it stands, so a later GRA or GPARTS that
    // replaces the base discards the blend.
    void Obj(std::string_view line) {
        if (TestConditionText(GetArgument(line, 1)) == 0) return;
        int image = LoadPicture(GetArgument(line, 2), false);
        if (image == -1) return;
        BlendSoftImageAlpha(g_map.base.image, Coordinate(line, 3), Coordinate(line, 4), image);
        kit::DeleteSoftImageHandle(image);
    }

    // The next region of a type-0 to type-2 map: the line of an option the
    // script left out is passed over, so region k takes listed option k.
    int NextListedRegion() {
        if (optionCursor >= kOptionsPerRow) return -1;
        const int k = optionCursor++;
        if (GetOptionTable().enabled[static_cast<std::size_t>(k)] == 0) return -1;
        if (regionsMade >= kClickMapRegionCount) return -1;
        return regionsMade++;
    }

    void Region(std::string_view line) {
        ChoiceRegions& regions = GetChoiceRegions();
        if (g_map.type == kClickMapFourPictures) {
            // Every line is the region of the option at its position.
            if (optionCursor >= kClickMapRegionCount) return;
            // For type 3 the number of lines read becomes the region count (see
            // ReadClickMapSection).
            const int r = optionCursor++;
            regionsMade = optionCursor;
            ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(r)];
            // A left-out option gets -1, and DrawClickMap then shows the disabled picture.
            region.option = ListingIndex(r);
            for (int p = 0; p < 4; ++p)
                SetPicture(region.pictures[static_cast<std::size_t>(p)], GetArgument(line, 2 + p), true);
            const ClickMapPicture& normal = region.pictures[kRegionNormal];
            const int x = Coordinate(line, 0);
            const int y = Coordinate(line, 1);
            ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(r)];
            // The rectangle takes the normal picture's size; without that picture it is empty.
            SetRectangle(rect, x, y, x + normal.width, y + normal.height);
            rect.hoverX = x;
            rect.hoverY = y;
            return;
        }
        if (g_map.type == kClickMapBaseOnly) return;
        const int r = NextListedRegion();
        if (r < 0) return;
        ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(r)];
        ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(r)];
        // For types 0 to 2 the region index and the listed option index are the same.
        region.option = r;
        switch (g_map.type) {
        case kClickMapHover: {
            const std::string sign = GetArgument(line, 0);
            // A region is only set to slow fading by '*'; any other sign leaves the default of
            // false.
            if (!sign.empty() && sign[0] == '*') region.slowFade = true;
            if (!sign.empty() && sign[0] == '0') region.slowFade = false;
            SetRectangle(rect, Coordinate(line, 1), Coordinate(line, 2), Coordinate(line, 3), Coordinate(line, 4));
            // Without sx, sy the hover picture is read at the region's own position.
            const bool hasSource = !GetArgument(line, 5).empty();
            rect.hoverX = hasSource ? Coordinate(line, 5) : rect.x1;
            rect.hoverY = hasSource ? Coordinate(line, 6) : rect.y1;
            break;
        }
        case kClickMapParts: {
            const int x = Coordinate(line, 0);
            const int y = Coordinate(line, 1);
            const int part = GetArgumentNumber(line, 2);
            const int hoverPart = GetArgumentNumber(line, 5);
            // An out-of-range part number becomes 0, the unused slot of width 0, so the region
            // ends up empty.
            region.part = part >= 1 && part <= kClickMapPartCount ? part : 0;
            region.hoverPart = hoverPart >= 1 && hoverPart <= kClickMapPartCount ? hoverPart : 0;
            const ClickMapPicture& picture = g_map.parts[static_cast<std::size_t>(region.part)];
            SetRectangle(rect, x, y, x + picture.width, y + picture.height);
            rect.hoverX = Coordinate(line, 3);
            rect.hoverY = Coordinate(line, 4);
            break;
        }
        default: {  // type 2
            SetRectangle(rect, Coordinate(line, 0), Coordinate(line, 1), Coordinate(line, 2), Coordinate(line, 3));
            rect.hoverX = rect.x1;
            rect.hoverY = rect.y1;
            region.slowFade = g_map.slowFade;
            // Copies the third picture's matching rectangle into the base as each line is read, so
            // the base shows the third picture inside every region.
            BlitSoftImageRect(g_map.base.image, rect.x1, rect.y1, rect.x1, rect.y1, rect.x2, rect.y2,
                              g_map.third.image);
            break;
        }
        }
    }

    // The caller has already upper-cased the line, so keys match in any case.
    void Line(const std::string& line) {
        const std::string key = GetArgument(line, 0);
        if (key == "TYPE") {
            const int type = GetArgumentNumber(line, 1);
            // A bad TYPE is reported and the type read so far is kept.
            if (type >= kClickMapHover && type <= kClickMapBaseOnly)
                g_map.type = type;
            else
                ReportScriptMessage(kScriptError, kit::Sj("CMAP TYPEが不正:") + line);
        } else if (key == "GPARTS") {
            Gparts(line);
        } else if (key == "GRA") {
            Gra(line);
        } else if (key == "OBJ") {
            Obj(line);
        } else {
            Region(line);
        }
    }
};

// Nothing opens: the script goes on after the option block, not in the
// body of its last option.
void OpenNothing() {
    // An end target of 0 or less leaves the program counter where it is.
    const std::int32_t end = GetOptionTable().endTargets[static_cast<std::size_t>(OptionRow())];
    if (end > 0) GetScriptSlot(GetChoiceMenu().ownerSlot).programCounter = end;
}

}  // namespace

ClickMap& GetClickMap() { return g_map; }

void SetClickMapPictureLoader(ClickMapPictureLoader loader) { g_loader = loader; }

// Also resets the type to 0 and the region count to 0.
void FreeClickMap() {
    ForEachPicture([](ClickMapPicture& p) { FreePicture(p); });
    g_map = ClickMap{};
}

// The header match ignores case, and the first matching line wins.
bool ReadClickMapSection(const std::vector<std::string>& lines, std::string_view name, int& effect) {
    // Built in steps: GCC 12 takes a literal joined to a string for an
    // overlapping copy (-Wrestrict).
    std::string header(1, ':');
    header += kit::UpperSjis(name);
    std::size_t start = 0;
    bool found = false;
    for (std::size_t i = 0; i < lines.size() && !found; ++i) {
        found = kit::UpperSjis(lines[i]) == header;
        // Set on every pass; the loop stops as soon as the header is found, so start ends on the
        // line after it.
        start = i + 1;
    }
    if (!found) return false;
    SectionReader reader;
    for (std::size_t i = start; i < lines.size(); ++i) {
        const std::string line = kit::UpperSjis(lines[i]);
        if (line.empty()) continue;
        // The next header ends the section; empty lines are skipped.
        if (line[0] == ':') break;
        reader.Line(line);
    }
    const int listed = GetOptionTable().counts[static_cast<std::size_t>(OptionRow())];
    // For types 0 to 2 the count is the number of listed options in the row, not the number of
    // region lines.
    g_map.regionCount = g_map.type == kClickMapFourPictures ? reader.regionsMade
                                                            : std::clamp(listed, 0, kClickMapRegionCount);
    // A table may name any number; the transition takes those it can time.
    effect = std::min(reader.effect, kHighestTransitionNumber);
    return true;
}

// The menu and regions are reset before reading, because the section reader writes into them.
void LoadClickMap(std::string_view name) {
    ChoiceMenu& menu = GetChoiceMenu();
    ChoiceRegions& regions = GetChoiceRegions();
    FreeClickMap();
    regions = ChoiceRegions{};
    menu.optionCount = 0;
    menu.decided = 0;
    menu.blinkCounter = 0;
    menu.ownerSlot = CurrentChoiceOwnerSlot();

    // Its own slot: slot 1 may hold the CALL2 sub-script that opened the map.
    if (LoadScriptIntoSlot(kClickMapScriptName, kClickMapTableSlot) != 0) {
        OpenNothing();
        return;
    }
    int effect = kFirstEffect;
    if (!ReadClickMapSection(GetScriptSlot(kClickMapTableSlot).stringPool, name, effect)) {
        ReportScriptProblem("CMAP " + std::string(name) + kit::Sj("がない"));
        FreeClickMap();
        OpenNothing();
        return;
    }
    if (GetUserConfigurationWord(kCursorToChoiceWord) != 0) {
        const EngineRuntime& runtime = GetEngineRuntime();
        const ChoiceRegion& first = regions.regions[0];
        // One pixel inside the first region's top-left corner, in screen coordinates.
        kit::SetMousePosition(runtime.letterboxX + first.x1 + 1, runtime.letterboxY + first.y1 + 1);
    }
    menu.optionCount = g_map.regionCount;
    GetModeWords().sceneMode = kSceneClickMap;
    // Saved once the map is the scene, so the save stores the block depth
    // that opening the map again on a load restores (as a choice menu does);
    // a map that does not open makes no save.
    if (GetEngineStateWord(es::kGameMode) == 1) GetSaveEntries().writeAutoSave();
    // The graphs have to exist before noBase is tested, since noBase is judged from the base
    // graph.
    CreateClickMapGraphs();
    g_map.noBase = g_map.base.graph == -1;
    StartTransition(effect);
}

void DrawClickMap() {
    const EngineRuntime& runtime = GetEngineRuntime();
    ChoiceMenu& menu = GetChoiceMenu();
    const ChoiceRegions& regions = GetChoiceRegions();
    const int lx = runtime.letterboxX;
    const int ly = runtime.letterboxY;
    const int type = g_map.type;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // The base is drawn here only for types 0 to 2.
    if (type <= kClickMapHoverAndThird && g_map.base.graph != -1) kit::DrawGraphAt(lx, ly, g_map.base.graph, 0);

    // The decide blink counts down once a frame for every type, so that each
    // closes when it ends.
    if (menu.blinkCounter > 0 && --menu.blinkCounter == 0) {
        CloseClickMap();
        GetModeWords().sceneMode = kSceneScript;
        return;
    }
    const bool blinkHidden = menu.blinkCounter > 0 && (menu.blinkCounter & ChoiceBlinkHideBit()) != 0;
    const int count = std::clamp(g_map.regionCount, 0, kClickMapRegionCount);

    switch (type) {
    case kClickMapHover:
    case kClickMapHoverAndThird:
        DrawObjectLayer(1);
        for (int r = 0; r < count; ++r) {
            ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(r)];
            const ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(r)];
            int level = 0;
            // hovered is 1-based; 0 means none.
            if (regions.hovered == r + 1) {
                // Held at 16 while hovered. After the cursor leaves, a slow region shows 255, 240,
                // 224 and so on, down to 16 over the following frames; a quick one shows 255 for a
                // single frame and then drops to 0.
                region.fade = kClickMapFadeFull;
                if (blinkHidden) continue;
                level = 255;
            } else if (region.fade > 0) {
                level = std::min(region.fade * 16, 255);
                region.fade = std::max(0, region.fade - (region.slowFade ? 1 : kClickMapFadeFull));
            } else {
                continue;
            }
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level);
            // Draws the region's size, taken from the hover picture at (hoverX, hoverY).
            kit::DrawGraphRect(lx + rect.x1, ly + rect.y1, rect.hoverX, rect.hoverY, rect.x2 - rect.x1,
                               rect.y2 - rect.y1, g_map.hover.graph, 1);
        }
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        DrawObjectLayer(2);
        break;
    case kClickMapParts:
        for (int r = 0; r < count; ++r) {
            const ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(r)];
            const ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(r)];
            const int graph = g_map.parts[static_cast<std::size_t>(region.part)].graph;
            // Part 0 is the unused slot, and it is never drawn.
            if (region.part != 0 && graph != -1) kit::DrawGraphAt(lx + rect.x1, ly + rect.y1, graph, 1);
        }
        if (regions.hovered >= 1 && regions.hovered <= count) {
            const ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(regions.hovered - 1)];
            const ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(regions.hovered - 1)];
            const int graph = g_map.parts[static_cast<std::size_t>(region.hoverPart)].graph;
            // For type 1, hoverX and hoverY are where the hover part is drawn, not where it is
            // read from.
            if (region.hoverPart != 0 && graph != -1) kit::DrawGraphAt(lx + rect.hoverX, ly + rect.hoverY, graph, 1);
        }
        break;
    case kClickMapFourPictures:
        // Walks all 30 regions rather than count; regions without a normal picture are skipped.
        for (int r = 0; r < kClickMapRegionCount; ++r) {
            const ClickMapRegion& region = g_map.regions[static_cast<std::size_t>(r)];
            const ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(r)];
            const auto& pictures = region.pictures;
            if (pictures[kRegionNormal].graph == -1) continue;
            int graph = pictures[kRegionNormal].graph;
            // Priority: disabled, then decided (which blinks), then hover, then normal.
            if (pictures[kRegionDisabled].graph != -1 && region.option < 0) {
                graph = pictures[kRegionDisabled].graph;
            } else if (menu.decided == r + 1 && pictures[kRegionDecided].graph != -1) {
                if (blinkHidden) continue;
                graph = pictures[kRegionDecided].graph;
            } else if (regions.hovered == r + 1 && pictures[kRegionHover].graph != -1) {
                graph = pictures[kRegionHover].graph;
            }
            kit::DrawGraphAt(lx + rect.x1, ly + rect.y1, graph, 1);
        }
        break;
    default:
        break;
    }
}

void CloseClickMap() {
    ChoiceRegions& regions = GetChoiceRegions();
    ChoiceMenu& menu = GetChoiceMenu();
    const int count = std::clamp(g_map.regionCount, 0, kClickMapRegionCount);
    if (regions.hovered >= 1 && regions.hovered <= count) {
        // The map stays as it was last seen: the hovered region's hover state
        // goes into the base.
        const ChoiceRegion& rect = regions.regions[static_cast<std::size_t>(regions.hovered - 1)];
        // Must come before ShowPictureAsBackground below, so that the background gets the hovered
        // state.
        BlitSoftImageRect(g_map.base.image, rect.x1, rect.y1, rect.hoverX, rect.hoverY,
                          rect.hoverX + (rect.x2 - rect.x1), rect.hoverY + (rect.y2 - rect.y1), g_map.hover.image);
    }
    GetOptionTable().cancelTarget = 0;
    regions.hovered = 0;
    for (ClickMapRegion& region : g_map.regions) region.fade = 0;
    // Type 3 and 4 maps do not become the background.
    if (g_map.type <= kClickMapHoverAndThird) ShowPictureAsBackground(g_map.base.image);
    FreeClickMap();
    menu.optionCount = 0;
    menu.blinkCounter = 0;
    if (GetUserConfigurationWord(kSkipAfterChoiceWord) == 0) {
        GetSkipState().skipMode = 0;
        SetEngineStateWord(es::kSkipMirror, 0);
    }
}

// Only drops the handles, for use after every graph is already gone; nothing is deleted.
void ForgetClickMapGraphs() {
    ForEachPicture([](ClickMapPicture& p) { p.graph = -1; });
}

void CreateClickMapGraphs() {
    ForEachPicture([](ClickMapPicture& p) { MakeGraph(p); });
}

bool ClickMapHasNoBase() { return g_map.noBase; }

// The hovered region is left out, because its fade stays at full while hovered.
bool ClickMapHoldsStill() {
    if (GetChoiceMenu().blinkCounter > 0) return false;
    const int hovered = GetChoiceRegions().hovered;
    for (int r = 0; r < kClickMapRegionCount; ++r)
        if (r + 1 != hovered && g_map.regions[static_cast<std::size_t>(r)].fade > 0) return false;
    return true;
}

int ClickMapRegionOption(int region) {
    // Regions past the count, and negative indices, give -1.
    if (region < 0 || region >= std::clamp(g_map.regionCount, 0, kClickMapRegionCount)) return -1;
    return g_map.regions[static_cast<std::size_t>(region)].option;
}

}  // namespace tsuzuri
