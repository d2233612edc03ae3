/*
 * Builds and runs the SELECT menu, with g_menu and g_regions as the state for this file and for
 * the click maps. OpenChoiceMenu takes the option row picked by the call-stack block depth. For
 * each option it renders a normal and a hover text picture and stacks a hit rectangle around a
 * centre line. UpdateChoiceHover and DecideChoice read those rectangles, and RegionOption maps a
 * region to an option whenever a click map is the scene. A decision sets the owner slot's program
 * counter at once; the menu then closes, either right away or when DrawChoiceMenu has counted the
 * blink down. Graphs can be dropped and remade from the soft images, which are kept.
 */
#include "presentation/text_choices.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/save_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/input.h"
#include "kit/soft_image.h"
#include "presentation/click_maps.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/transitions.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// UserConfiguration words the menu reads.
inline constexpr int kSkipAfterChoiceWord = 55;
// Nonzero: opening the menu puts the mouse pointer on the first button.
inline constexpr int kCursorToChoiceWord = 60;

inline constexpr int kDefaultGap = 20;
inline constexpr int kTransitionIntoMenu = 2;
inline constexpr int kCursorSound = 4;
inline constexpr int kDecideSound = 3;

// The one menu and region set; the click maps and the functions below all read and write these.
ChoiceMenu g_menu;
ChoiceRegions g_regions;

// Always leaves the handle at -1, so a second call does nothing.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

void FreePicture(ChoicePicture& picture) {
    DeleteGraph(picture.graph);
    if (picture.image != -1) kit::DeleteSoftImageHandle(picture.image);
    picture.image = -1;
}

// Only the frame graphs are deleted; the frame soft images are just dropped. The option pictures
// lose both their graph and their soft image.
void CloseChoiceMenuPictures() {
    DeleteGraph(g_menu.frameGraph);
    DeleteGraph(g_menu.hoverFrameGraph);
    // The frames belong to the interface parts.
    g_menu.frameImage = -1;
    g_menu.hoverFrameImage = -1;
    for (ChoicePicture& p : g_menu.texts) FreePicture(p);
    for (ChoicePicture& p : g_menu.hoverTexts) FreePicture(p);
}

// A missing soft image gives no graph, and the draw then skips that picture.
int MakeGraph(int image) { return image != -1 ? kit::ConvertSoftImageToGraph(image) : -1; }

// Depth outside the table is pinned: depth -1 reads row 0, and any depth past the last row reads
// the last row.
int OptionRow() { return std::clamp(GetCallStack().currentBlockDepth, 0, kOptionRows - 1); }

int RegionCount() { return std::clamp(g_menu.optionCount, 0, kChoiceRegionCount); }

// Blink frames by `ChoiceBlinkStyle`; 0 closes at once.
int BlinkLength(int style) {
    switch (style) {
    case 1: return 20;
    case 2: return 40;
    case 3: return 30;
    case 4: return 50;
    default: return 0;
    }
}

// Sets the counter of the slot that owns the menu: a menu opened by a CALL2
// sub-script goes on in that sub-script.
void SetOwnerCounter(std::int32_t target) {
    // Any owner other than the sub-script slot sets the main slot's counter.
    GetScriptSlot(g_menu.ownerSlot == kSubScriptSlot ? kSubScriptSlot : kMainSlot).programCounter = target;
}

// Ends the menu or the map, whichever the scene shows, back to the script.
void CloseDecided() {
    ModeWords& modes = GetModeWords();
    if (modes.sceneMode == kSceneClickMap)
        CloseClickMap();
    else
        CloseChoiceMenu();
    modes.sceneMode = kSceneScript;
}

// The listed option a region stands for: the region itself for a text
// choice, the map's own mapping for a click map; -1 none.
int RegionOption(int region) {
    if (GetModeWords().sceneMode == kSceneClickMap) return ClickMapRegionOption(region);
    return region;
}

// Makes two pictures the button's size: the normal text in text colour word 2 and the hover text
// in word 3. Each is cleared to 0 before drawing. If making a picture fails, that picture keeps
// image and graph -1 and only the frame is drawn.
void MakeOptionText(int i, const std::string& text, int width, int height, int textY, int pitch) {
    const std::size_t k = static_cast<std::size_t>(i);
    const std::uint32_t colours[2] = {static_cast<std::uint32_t>(GetEngineStateWord(es::kTextColors + 2)),
                                      static_cast<std::uint32_t>(GetEngineStateWord(es::kTextColors + 3))};
    ChoicePicture* pictures[2] = {&g_menu.texts[k], &g_menu.hoverTexts[k]};
    for (int n = 0; n < 2; ++n) {
        ChoicePicture& picture = *pictures[n];
        FreePicture(picture);
        picture.image = kit::CreateArgbSoftImage(width, height);
        if (picture.image == -1) continue;
        kit::FillSoftImageColor(picture.image, 0);
        DrawCenteredTaggedText(text, textY, pitch, picture.image, colours[n]);
        picture.graph = MakeGraph(picture.image);
    }
}

}  // namespace

ChoiceMenu& GetChoiceMenu() { return g_menu; }
ChoiceRegions& GetChoiceRegions() { return g_regions; }

int CurrentChoiceOwnerSlot() {
    return GetEngineStateWord(es::kCall2Running) != 0 ? kSubScriptSlot : kMainSlot;
}

void OpenChoiceMenu() {
    ModeWords& modes = GetModeWords();
    const EngineRuntime& runtime = GetEngineRuntime();
    GameConfig& config = GetGameConfig();
    const OptionTable& table = GetOptionTable();
    const int row = OptionRow();

    // Whatever a previous menu left is let go first.
    CloseChoiceMenuPictures();
    // Counted before anything is built; every loop below and RegionCount use this clamped value.
    g_menu.optionCount = std::clamp(table.counts[static_cast<std::size_t>(row)], 0, kChoiceRegionCount);
    g_menu.ownerSlot = CurrentChoiceOwnerSlot();
    g_menu.decided = 0;
    // Resetting the regions also clears the hovered index left by a previous menu or map.
    g_regions = ChoiceRegions{};
    // The speaker name survives only while its shown flag is exactly 1.
    if (modes.speakerNameShown != 1) GetSceneNames().speaker.clear();

    StartTransition(kTransitionIntoMenu);

    // The frames belong to the interface pictures; the menu only makes graphs of them.
    g_menu.frameImage = GetInterfacePictures().choiceFrame;
    g_menu.hoverFrameImage = GetInterfacePictures().choiceHoverFrame;
    g_menu.frameGraph = MakeGraph(g_menu.frameImage);
    g_menu.hoverFrameGraph = MakeGraph(g_menu.hoverFrameImage);
    int width = kChoiceDefaultWidth;
    int height = kChoiceDefaultHeight;
    // Without a frame picture the buttons are 500 by 40; with one, they take its size.
    if (g_menu.frameImage != -1) kit::GetSoftImageDimensions(g_menu.frameImage, &width, &height);

    int centre = config.Cell(kCellChoiceY);
    if (centre == 0) {
        // For example, with the window shown at y 400 the centre line is 200; with it hidden in a
        // 720-high game, 360.
        centre = GetEngineStateWord(es::kTextWindowShown) != 0 ? GetEngineStateWord(es::kTextWindowY) / 2
                                                                : runtime.gameHeight / 2;
    }
    // The centred edge is written back into the configuration, so later menus reuse it instead of
    // centring again.
    if (config.Cell(kCellChoiceX) == 0) config.cells[kCellChoiceX] = (runtime.gameWidth - width) / 2;
    if (config.Cell(kCellChoiceGap) == 0) config.cells[kCellChoiceGap] = kDefaultGap;
    const int left = config.Cell(kCellChoiceX);
    const int gap = config.Cell(kCellChoiceGap);
    const int textY = config.Cell(kCellChoiceTextY);
    const int pitch = GetFontAtlas().cellWidth + 4;

    const int count = g_menu.optionCount;
    // 64-bit so that step times index cannot overflow.
    const std::int64_t step = static_cast<std::int64_t>(height) + gap;
    for (int i = 0; i < count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        MakeOptionText(i, table.texts[static_cast<std::size_t>(row)][k], width, height, textY, pitch);
        ChoiceRegion& region = g_regions.regions[k];
        // Example: height 40, gap 20, three options, centre 300. Step is 60 and count*step/2 is
        // 90, so y1 is 210, 270 and 330. The stack spans 210 to 370, putting its middle gap/2
        // above the centre line.
        region.y1 = static_cast<int>(centre + step * i - (count * step) / 2);
        region.y2 = region.y1 + height;
        region.x1 = left;
        region.x2 = left + width;
        // For a text choice the hover source is the button's own top-left.
        region.hoverX = region.x1;
        region.hoverY = region.y1;
    }

    if (count > 0 && GetUserConfigurationWord(kCursorToChoiceWord) != 0) {
        const ChoiceRegion& first = g_regions.regions[0];
        // The pointer works in window coordinates, hence the letterbox offset; the extra 1 puts it
        // just inside the button.
        kit::SetMousePosition(runtime.letterboxX + first.x1 + 1, runtime.letterboxY + first.y1 + 1);
    }
    g_menu.blinkCounter = 0;
    modes.sceneMode = kSceneChoices;
    GetSaveEntries().writeAutoSave();
}

void UpdateChoiceHover() {
    // While a decided button blinks, the hover stays fixed on it.
    if (g_menu.blinkCounter > 0) return;
    const EngineRuntime& runtime = GetEngineRuntime();
    int candidate = -1;
    // Edges are half-open; the first region containing the pointer wins.
    for (int i = 0; i < RegionCount(); ++i) {
        const ChoiceRegion& r = g_regions.regions[static_cast<std::size_t>(i)];
        if (runtime.mouseX >= r.x1 && runtime.mouseX < r.x2 && runtime.mouseY >= r.y1 && runtime.mouseY < r.y2) {
            candidate = i;
            break;
        }
    }
    // A map region whose option the script left out cannot be chosen.
    if (candidate >= 0 && RegionOption(candidate) < 0) candidate = -1;
    const int hovered = candidate + 1;
    // The cursor sound plays only on moving onto a different region, not on leaving all of them.
    if (hovered != g_regions.hovered && hovered != 0) PlaySystemSe(kCursorSound);
    g_regions.hovered = hovered;
}

void DecideChoice(int flags) {
    const bool left = (flags & 1) != 0;
    const bool right = (flags & 2) != 0;
    if (g_menu.blinkCounter > 0) {
        // A right click stops the blink and the menu may be decided again;
        // a left click does not wait for the blink's end.
        if (right)
            g_menu.blinkCounter = 0;
        else if (left)
            CloseDecided();
        return;
    }
    OptionTable& table = GetOptionTable();
    if (right) {
        // A cancel target of 0 means none, and a right click then does nothing.
        if (table.cancelTarget != 0) {
            SetOwnerCounter(table.cancelTarget);
            CloseDecided();
        }
        return;
    }
    // Only a left click on a hovered region within the counted ones can decide.
    if (!left || g_regions.hovered <= 0 || g_regions.hovered > RegionCount()) return;
    const int option = RegionOption(g_regions.hovered - 1);
    if (option < 0 || option >= kOptionsPerRow) return;
    PlaySystemSe(kDecideSound);
    // The counter is set now, so while the menu blinks it has already decided where the script
    // resumes.
    g_menu.decided = g_regions.hovered;
    SetOwnerCounter(table.targets[static_cast<std::size_t>(OptionRow())][static_cast<std::size_t>(option)]);
    g_menu.blinkCounter = BlinkLength(GetEngineStateWord(es::kChoiceBlinkStyle));
    // Style 0 or any unlisted style closes without a blink.
    if (g_menu.blinkCounter == 0) CloseDecided();
}

int ChoiceBlinkHideBit() {
    const int style = GetEngineStateWord(es::kChoiceBlinkStyle);
    return style == 3 || style == 4 ? 8 : 4;
}

void DrawChoiceMenu() {
    const EngineRuntime& runtime = GetEngineRuntime();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    const int hideBit = ChoiceBlinkHideBit();
    for (int i = 0; i < RegionCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const ChoiceRegion& r = g_regions.regions[k];
        const bool hovered = g_regions.hovered == i + 1;
        const int x = runtime.letterboxX + r.x1;
        const int y = runtime.letterboxY + r.y1;
        const int frame = hovered && g_menu.hoverFrameGraph != -1 ? g_menu.hoverFrameGraph : g_menu.frameGraph;
        if (frame != -1) kit::DrawGraphAt(x, y, frame, 1);
        if (g_menu.blinkCounter > 0) {
            // The counter drops per button drawn, so the blink lasts the
            // counter over the button count in frames.
            if (--g_menu.blinkCounter == 0) {
                CloseChoiceMenu();
                GetModeWords().sceneMode = kSceneScript;
                return;
            }
            if ((g_menu.blinkCounter & hideBit) != 0) continue;
        }
        const int text = hovered ? g_menu.hoverTexts[k].graph : g_menu.texts[k].graph;
        if (text != -1) kit::DrawGraphAt(x, y, text, 1);
    }
}

// The cancel target is cleared so the next menu or map starts without one. Skip mode ends unless
// user configuration word 55 is nonzero.
void CloseChoiceMenu() {
    CloseChoiceMenuPictures();
    GetOptionTable().cancelTarget = 0;
    g_menu.optionCount = 0;
    g_menu.blinkCounter = 0;
    g_regions.hovered = 0;
    if (GetUserConfigurationWord(kSkipAfterChoiceWord) == 0) {
        GetSkipState().skipMode = 0;
        SetEngineStateWord(es::kSkipMirror, 0);
    }
    ClearMessage();
}

bool ChoiceMenuHoldsStill() { return g_menu.blinkCounter <= 0; }

bool ChoiceHasCancelTarget() {
    const int scene = GetModeWords().sceneMode;
    return (scene == kSceneChoices || scene == kSceneClickMap) && GetOptionTable().cancelTarget != 0;
}

// Handles are dropped without being deleted; the soft images stay so that CreateChoiceGraphs can
// remake every graph.
void ForgetChoiceGraphs() {
    g_menu.frameGraph = -1;
    g_menu.hoverFrameGraph = -1;
    for (ChoicePicture& p : g_menu.texts) p.graph = -1;
    for (ChoicePicture& p : g_menu.hoverTexts) p.graph = -1;
}

// Any graph still held is deleted first. Unused slots have image -1 and come out as -1.
void CreateChoiceGraphs() {
    DeleteGraph(g_menu.frameGraph);
    DeleteGraph(g_menu.hoverFrameGraph);
    g_menu.frameGraph = MakeGraph(g_menu.frameImage);
    g_menu.hoverFrameGraph = MakeGraph(g_menu.hoverFrameImage);
    for (ChoicePicture* set : {g_menu.texts.data(), g_menu.hoverTexts.data()}) {
        for (int i = 0; i < kChoiceRegionCount; ++i) {
            DeleteGraph(set[i].graph);
            set[i].graph = MakeGraph(set[i].image);
        }
    }
}

}  // namespace tsuzuri
