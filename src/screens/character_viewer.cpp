/*
 * Runs the character viewer screen: the player builds a sprite name from character, body and face
 * rows (or three characters side by side in axis mode), steps a background, toggles a message
 * window read from a text file and, in scroll layouts, scrolls a tall sprite. All state lives in
 * g_viewer, while row positions, fixed entries and entry lists come read-only from the gallery
 * page's viewer layout. OpenCharacterViewer loads soft images and composes the first sprite,
 * CreateCharacterViewerGraphs then turns every soft image into a graph, DrawCharacterViewer and
 * StepCharacterViewer run each frame, and CloseCharacterViewer frees everything. Clicks go from
 * HitTestCharacterViewer's ids to HandleCharacterViewerClick, which changes a choice, lets
 * UpdateCharacterViewer recompose and redraw the labels, then remakes the label graphs.
 */
#include "screens/character_viewer.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sprites.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// The viewer's state, shared by every function here; opening resets the axes and reloads the
// pictures, closing frees them.
CharacterViewer g_viewer;

// Configuration cells read for the name plate: the width centres the speaker's name, the height
// sizes the title picture.
constexpr int kCellNamePlateWidth = 47;
constexpr int kCellNamePlateHeight = 48;
// Clamped to 0-255 before it sets the blend level of the text window and the attached name plate.
constexpr int kWordWindowAlpha = 67;  // UserConfiguration
// Message lines kept under the file's title line; any further lines are dropped.
constexpr std::size_t kMessageLinesKept = 2;

// Gallery hover ids of the page buttons the viewer draws.
constexpr int kIdExit = kGalleryHoverButton + kGalleryExit;
constexpr int kIdHide = kGalleryHoverButton + kGalleryHide;
constexpr int kIdHelp = kGalleryHoverButton + kGalleryHelp;

// Made once on first use and kept for the program's life, so IsBlankCharacter compares against the
// same string each call.
const std::string& NoneLabel() {
    static const std::string text = kit::Sj("なし");
    return text;
}
const std::string& HiddenLabel() {
    static const std::string text = kit::Sj("？？？");
    return text;
}
// A character without a sprite: the axis mode's empty entry, or one hidden
// by its CONDITION.
bool IsBlankCharacter(std::string_view text) { return text == NoneLabel() || text == HiddenLabel(); }

int ScreenWidth() { return GetEngineRuntime().gameWidth; }
int ScreenHeight() { return GetEngineRuntime().gameHeight; }
int GlyphPitch() { return GetGameConfig().Cell(kCellGlyphPitch); }
// The layout is read-only here: rows, fixed entries, entry lists and positions all come from the
// gallery page's viewer section.
CharacterViewerLayout& Layout() { return GetGalleryPage().viewer; }

// Frees the graph before the soft image, then resets the picture to its default so a second call
// releases nothing.
void FreePicture(GalleryPicture& picture) {
    if (picture.graph != -1) kit::DeleteGraphHandle(picture.graph);
    if (picture.image != -1) kit::DeleteSoftImageHandle(picture.image);
    picture = GalleryPicture{};
}

// Replaces only the graph, from the soft image as it is now; needed after drawing into a label or
// title image and whenever graphs are rebuilt. With no image the graph is left at -1.
void RemakePictureGraph(GalleryPicture& picture) {
    if (picture.graph != -1) kit::DeleteGraphHandle(picture.graph);
    picture.graph = picture.image != -1 ? kit::ConvertSoftImageToGraph(picture.image) : -1;
}

// Frees what the picture held so reloading does not leak; only the soft image is loaded, and the
// graph comes later from RemakePictureGraph.
void LoadPicture(GalleryPicture& picture, std::string_view name) {
    FreePicture(picture);
    picture.image = LoadArchiveImage(name);
}

// Every picture the viewer owns, for loading, graphs and freeing alike.
std::vector<GalleryPicture*> OwnedPictures() {
    CharacterViewer& v = g_viewer;
    std::vector<GalleryPicture*> all = {&v.left,   &v.leftOn, &v.plate,  &v.right,   &v.rightOn, &v.hide,
                                        &v.hideOn, &v.back,   &v.backOn, &v.panel,   &v.dark,    &v.text,
                                        &v.textOn, &v.textHover, &v.window, &v.window2, &v.help, &v.helpOn,
                                        &v.title};
    for (GalleryPicture& p : v.axisButtons) all.push_back(&p);
    for (GalleryPicture& p : v.axisButtonsOn) all.push_back(&p);
    for (GalleryPicture& p : v.labels) all.push_back(&p);
    return all;
}

// The entry of a list at an index, or none outside it.
template <typename List>
const typename List::value_type* EntryAt(const List& list, int index) {
    // A pointer into the list, valid only while the list is unchanged; an empty list always gives
    // null.
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// A row's entry: the fixed one (1-based, kept within the row's entries) or
// the choice.
int EffectiveChoice(int row, int choice, int count) {
    const int fixed = Layout().fix[static_cast<std::size_t>(row)];
    // Zero means the row is free: the player's choice stands as stored, unchecked against the
    // count.
    if (fixed == 0) return choice;
    // Example: fix 3 with two entries gives clamp(2, 0, 1) = 1, the last entry; with no entries it
    // gives 0, which EntryAt then rejects.
    return std::clamp(fixed - 1, 0, std::max(count - 1, 0));
}

// Axis 0 is the single sprite outside axis mode; axes 1-3 are the three side-by-side characters.
int EffectiveCharacter(int axis) {
    const CharacterViewerLayout& layout = Layout();
    return EffectiveChoice(kViewerRowCharacter, g_viewer.axes[static_cast<std::size_t>(axis)].character,
                           static_cast<int>(layout.characters.size()));
}

const GalleryCharacter* CharacterOf(int axis) { return EntryAt(Layout().characters, EffectiveCharacter(axis)); }

// Body and face counts come from the axis's effective character; with none the count is 0, so a
// fixed row yields 0 and a free row keeps its stored choice.
int EffectiveBody(int axis) {
    const GalleryCharacter* c = CharacterOf(axis);
    return EffectiveChoice(kViewerRowBody, g_viewer.axes[static_cast<std::size_t>(axis)].body,
                           c ? static_cast<int>(c->bodies.size()) : 0);
}

int EffectiveFace(int axis) {
    const GalleryCharacter* c = CharacterOf(axis);
    return EffectiveChoice(kViewerRowFace, g_viewer.axes[static_cast<std::size_t>(axis)].face,
                           c ? static_cast<int>(c->faces.size()) : 0);
}

int EffectiveBackground() {
    return EffectiveChoice(kViewerRowBackground, g_viewer.background, static_cast<int>(Layout().backgrounds.size()));
}

// A linear scan of every line of the sprite set list, comparing case-insensitively.
bool InSpriteSetList(std::string_view name) {
    return std::any_of(SpriteSetList.begin(), SpriteSetList.end(),
                       [&](const std::string& line) { return kit::EqualsSjisNoCase(line, name); });
}

// A label centred on its plate; text wider than the plate is cut at its edges.
void DrawLabel(int row, std::string_view text) {
    const int image = g_viewer.labels[static_cast<std::size_t>(row)].image;
    if (image == -1 || text.empty()) return;
    int width = 0;
    int height = 0;
    kit::GetSoftImageDimensions(image, &width, &height);
    const int pitch = GlyphPitch();
    // Each byte counts as half a glyph pitch, so a two-byte character takes a whole one: a plate
    // 200 wide, pitch 16 and 6 bytes give x = (200 - 48) / 2 = 76. Only the soft image changes;
    // UpdateCharacterViewer(2) remakes the graph.
    DrawTextToSoftImage(text, (width - static_cast<int>(text.size()) * pitch / 2) / 2, 0, image, pitch);
}

void ClearLabel(int row) {
    const int image = g_viewer.labels[static_cast<std::size_t>(row)].image;
    // Filling with 0 leaves the ARGB label fully transparent.
    if (image != -1) kit::FillSoftImageColor(image, 0);
}

// The lines of a Shift-JIS text file, whatever its line endings.
std::vector<std::string> ReadTextLines(std::string_view path) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;
    // A file that cannot be read gives no lines.
    if (!kit::ReadWholeFile(path, bytes)) return lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        // CR, LF and CR LF each end a line, so "a\r\n\r\nb" gives "a", "", "b"; a last line
        // without a break is kept only when it is not empty.
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one break, not two.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        line.push_back(c);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A fixed row has no arrows, is skipped by the hit test and is not drawn on the panel.
bool RowFixed(int row) { return Layout().fix[static_cast<std::size_t>(row)] != 0; }

// A row steps while the sprite it makes cannot be shown, at most as many
// times as the row has entries; then body and face fall back to their first.
void StepPartRow(int row, int direction) {
    CharacterViewerAxis& axis = g_viewer.axes[static_cast<std::size_t>(g_viewer.selectedAxis)];
    const GalleryCharacter* c = CharacterOf(g_viewer.selectedAxis);
    const int count = c == nullptr ? 0 : static_cast<int>(row == kViewerRowBody ? c->bodies.size() : c->faces.size());
    int& choice = row == kViewerRowBody ? axis.body : axis.face;
    choice = StepViewerChoice(choice, direction, count);
    int tries = 0;
    // UpdateCharacterViewer(0) returns nonzero when a composed name cannot be shown and then
    // changes nothing, so every failed try leaves the old sprite up.
    while (UpdateCharacterViewer(0) != 0) {
        // With count 3 this allows four names before giving up; then both rows return to their
        // first entry and the sprite is composed once more, its result ignored.
        if (tries++ >= count) {
            axis.body = 0;
            axis.face = 0;
            UpdateCharacterViewer(0);
            return;
        }
        choice = StepViewerChoice(choice, direction, count);
    }
}

void StepCharacterRow(int direction) {
    CharacterViewerAxis& axis = g_viewer.axes[static_cast<std::size_t>(g_viewer.selectedAxis)];
    axis.character = StepViewerChoice(axis.character, direction, static_cast<int>(Layout().characters.size()));
    // A new character may lack the old body or face codes, so on refusal both rows drop to their
    // first entry and compose once more, with no further stepping.
    if (UpdateCharacterViewer(0) == 0) return;
    axis.body = 0;
    axis.face = 0;
    UpdateCharacterViewer(0);
}

// Maps fade 0-100 to blend level 255-0: fade 0 is opaque, 50 gives 127, 100 hides fully.
int Level(int fade) { return (100 - fade) * 255 / 100; }

// Callers give game-screen coordinates; the letterbox offset is added only here.
void DrawAt(int x, int y, const GalleryPicture& picture) {
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(rt.letterboxX + x, rt.letterboxY + y, picture.graph, 1);
}

void DrawSlot(int slot, int x, int y) {
    const EngineRuntime& rt = GetEngineRuntime();
    DrawSpriteSlotAt(slot, rt.letterboxX + x, rt.letterboxY + y);
}

void DrawViewerSprites() {
    CharacterViewer& v = g_viewer;
    const CharacterViewerLayout& layout = Layout();
    auto& slots = GetSpriteSlots();
    // A scroll layout shows slot 0 alone, its height set by scrollY instead of the slot's own top.
    if (layout.scroll != 0) {
        const SpriteSlot& s = slots[0];
        DrawSlot(0, s.left + s.bodyOffsetX, v.scrollY);
        return;
    }
    if (!layout.axisMode) {
        const SpriteSlot& s = slots[0];
        DrawSlot(0, s.left + s.bodyOffsetX, s.top + s.bodyOffsetY);
        return;
    }
    const std::array<int, 3> order = CharacterViewerSlotOrder(v.selectedAxis);
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int slot = order[n];
        // The dark layer goes under the last slot drawn, which CharacterViewerSlotOrder makes the
        // selected axis, so only the other two are dimmed; it fades away as the interface hides.
        if (n == 2) {
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, Level(v.fade));
            DrawAt(0, 0, v.dark);
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        }
        // Slot n shows axis n + 1; an empty or hidden character leaves its slot undrawn.
        const GalleryCharacter* c = CharacterOf(slot + 1);
        if (c == nullptr || IsBlankCharacter(c->prefix)) continue;
        const SpriteSlot& s = slots[static_cast<std::size_t>(slot)];
        DrawSlot(slot, CharacterViewerAxisX(s.left, v.fade, ScreenWidth()) + s.bodyOffsetX, s.top + s.bodyOffsetY);
    }
}

void DrawTextWindow() {
    CharacterViewer& v = g_viewer;
    // Called every frame the window is on; with reload 1 the file is read again only when its time
    // differs from the stored one.
    LoadCharacterViewerMessageFile(1);
    const GameConfig& config = GetGameConfig();
    const int alpha = std::clamp(GetUserConfigurationWord(kWordWindowAlpha), 0, 255);
    const int wx = GetEngineStateWord(es::kTextWindowX);
    const int wy = GetEngineStateWord(es::kTextWindowY);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
    DrawAt(wx, wy, v.window);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawMessageGlyphs(255);
    // Zero keeps the name plate beside the window: the title at the plate offsets with the shared
    // name box graph over it. Otherwise the title alone is drawn at the name box position inside
    // the window.
    if (config.Cell(kCellSeparateNamePlate) == 0) {
        const int px = wx + GetEngineStateWord(es::kNamePlateOffsetX);
        const int py = wy + GetEngineStateWord(es::kNamePlateOffsetY);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
        DrawAt(px, py, v.title);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        const EngineRuntime& rt = GetEngineRuntime();
        kit::DrawGraphAt(rt.letterboxX + px + config.Cell(kCellNameBoxX), rt.letterboxY + py + config.Cell(kCellNameBoxY),
                         GetInterfacePictures().nameBoxGraph, 1);
    } else {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        DrawAt(wx + config.Cell(kCellNameBoxX), wy + config.Cell(kCellNameBoxY), v.title);
    }
    // The second window picture goes over the glyphs at the same alpha; the next drawing sets its
    // own blend level.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
    DrawAt(wx, wy, v.window2);
}

void DrawInterface() {
    CharacterViewer& v = g_viewer;
    const CharacterViewerLayout& layout = Layout();
    const GalleryPage& page = GetGalleryPage();
    const int hover = GetGalleryScreen().hoverId;
    // Everything the interface draws uses this level, so the whole panel fades with the hide
    // toggle.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, Level(v.fade));
    DrawAt(layout.panelX, layout.panelY, v.panel);
    const GalleryCharacter* c = CharacterOf(v.selectedAxis);
    for (int row = 0; row < kViewerRowCount; ++row) {
        if (RowFixed(row)) continue;
        const int y = layout.rowY[static_cast<std::size_t>(row)];
        DrawAt(layout.plateX, y, v.plate);
        DrawAt(layout.plateX, y + layout.textOffset, v.labels[static_cast<std::size_t>(row)]);
        if (row == kViewerRowBody && (c == nullptr || c->bodies.size() <= 1)) continue;
        if (row == kViewerRowFace && (c == nullptr || c->faces.size() <= 1)) continue;
        // Each row owns two ids, back then forward, matching the ids HitTestCharacterViewer
        // returns for its arrows.
        const int back = kViewerIdCharacterBack + 2 * row;
        DrawAt(layout.leftArrowX, y, hover == back ? v.leftOn : v.left);
        DrawAt(layout.rightArrowX, y, hover == back + 1 ? v.rightOn : v.right);
    }
    // Page buttons use the gallery page's rectangles; an undefined rectangle draws nothing.
    const auto button = [&](int index, int id, const GalleryPicture& normal, const GalleryPicture& hovered) {
        const GalleryRect& r = page.buttons[static_cast<std::size_t>(index)];
        if (r.defined()) DrawAt(r.left, r.top, hover == id ? hovered : normal);
    };
    button(kGalleryHide, kIdHide, v.hide, v.hideOn);
    button(kGalleryExit, kIdExit, v.back, v.backOn);
    button(kGalleryHelp, kIdHelp, v.help, v.helpOn);
    // Axis buttons appear only in axis mode without scrolling; the selected axis stays lit besides
    // the hovered one.
    if (layout.scroll == 0 && layout.axisMode) {
        for (int k = 0; k < 3; ++k) {
            const bool lit = hover == kViewerIdAxis + k || v.selectedAxis == k + 1;
            const auto index = static_cast<std::size_t>(k);
            DrawAt(layout.axisX[index], layout.axisY, lit ? v.axisButtonsOn[index] : v.axisButtons[index]);
        }
    }
    if (layout.textWindow.defined()) {
        // The hover picture wins over the on and off pictures.
        const GalleryPicture& toggle =
            hover == kViewerIdTextWindow ? v.textHover : (v.textWindowOn ? v.textOn : v.text);
        DrawAt(layout.textWindow.left, layout.textWindow.top, toggle);
    }
}

}  // namespace

CharacterViewer& GetCharacterViewer() { return g_viewer; }

std::string CharacterViewerMessageFileName() { return kit::Sj("メッセージ.txt"); }

// Returns slots in drawing order with the selected axis's slot (axis - 1) last and so on top; axis
// 3 and any other value use the plain order.
std::array<int, 3> CharacterViewerSlotOrder(int selectedAxis) {
    switch (selectedAxis) {
    case 1: return {2, 1, 0};
    case 2: return {0, 2, 1};
    default: return {0, 1, 2};
    }
}

// At fade 100 the slot sits at its own left; lower fades halve its distance from the centre and
// shift it left by up to a quarter width. With width 800 and left 100: fade 0 gives -150 + 400 -
// 200 = 50, fade 100 gives 100.
int CharacterViewerAxisX(int left, int fade, int screenWidth) {
    return (left - screenWidth / 2) * (fade + 100) / 200 + screenWidth / 2 - screenWidth * (100 - fade) / 400;
}

// Wraps around: with count 3, forward from 2 gives 0 and back from 0 gives 2; an empty row always
// gives 0.
int StepViewerChoice(int choice, int direction, int count) {
    if (count <= 0) return 0;
    choice += direction < 0 ? -1 : 1;
    if (choice < 0) return count - 1;
    if (choice >= count) return 0;
    return choice;
}

// The character's prefix, then the effective body and face codes, upper-cased; a missing body or
// face adds nothing, and an axis outside 0-3 or without a character gives an empty name.
std::string ComposeCharacterViewerSprite(int axis) {
    if (axis < 0 || axis > 3) return {};
    const GalleryCharacter* c = CharacterOf(axis);
    if (c == nullptr) return {};
    std::string name = c->prefix;
    if (const CharacterViewerEntry* body = EntryAt(c->bodies, EffectiveBody(axis))) name += body->code;
    if (const CharacterViewerEntry* face = EntryAt(c->faces, EffectiveFace(axis))) name += face->code;
    return kit::UpperSjis(name);
}

// Mode 1 shows the effective background and its label, mode 2 remakes every label graph from its
// soft image, and any other mode composes the sprites; only that last can return 1, meaning a name
// cannot be shown and nothing was changed.
int UpdateCharacterViewer(int mode) {
    CharacterViewer& v = g_viewer;
    const CharacterViewerLayout& layout = Layout();
    if (mode == 1) {
        ClearLabel(kViewerRowBackground);
        const CharacterViewerEntry* background = EntryAt(layout.backgrounds, EffectiveBackground());
        if (background != nullptr) {
            DrawLabel(kViewerRowBackground, background->label);
            SetBackground(background->code, -1);
        }
        return 0;
    }
    if (mode == 2) {
        for (GalleryPicture& label : v.labels) RemakePictureGraph(label);
        return 0;
    }
    SceneNames& names = GetSceneNames();
    // Every axis is checked before any name changes, so a refused choice leaves the sprites shown
    // as they were.
    if (layout.axisMode) {
        // Every axis is checked before any name changes, so that a rejected
        // choice leaves the shown sprites and their names as they were.
        std::array<std::string, 3> composed;
        for (int axis = 1; axis <= 3; ++axis) {
            const GalleryCharacter* c = CharacterOf(axis);
            // A blank axis is skipped and keeps an empty name, which still replaces that slot's
            // name below.
            if (c == nullptr || IsBlankCharacter(c->label)) continue;
            composed[static_cast<std::size_t>(axis - 1)] = ComposeCharacterViewerSprite(axis);
            if (!InSpriteSetList(composed[static_cast<std::size_t>(axis - 1)])) return 1;
        }
        SetEngineStateWord(es::kSpriteCount, 3);
        for (std::size_t s = 0; s < composed.size(); ++s) names.sprites[s] = composed[s];
    } else {
        const std::string name = ComposeCharacterViewerSprite(0);
        // A name starting with '#' must be in the sprite set list; any other must be an existing
        // image. An empty name, from a missing character, is refused.
        const bool shown = name.empty() ? false : name[0] == '#' ? InSpriteSetList(name) : ImageExists(name);
        if (!shown) return 1;
        SetEngineStateWord(es::kSpriteCount, 1);
        names.sprites[0] = name;
    }
    ShowSprites(-1);
    // Slot 0's height bounds the scroll range: scrollY runs from 0 down to the screen height minus
    // this.
    v.spriteHeight = GetSpriteSlots()[0].height;
    // Character, body and face labels are redrawn for the selected axis only; the background label
    // is left to mode 1.
    for (int row = kViewerRowCharacter; row <= kViewerRowFace; ++row) ClearLabel(row);
    const GalleryCharacter* c = CharacterOf(v.selectedAxis);
    if (c != nullptr) {
        DrawLabel(kViewerRowCharacter, c->label);
        // A blank character shows its own label but no body or face.
        if (!IsBlankCharacter(c->label)) {
            if (const CharacterViewerEntry* body = EntryAt(c->bodies, EffectiveBody(v.selectedAxis)))
                DrawLabel(kViewerRowBody, body->label);
            if (const CharacterViewerEntry* face = EntryAt(c->faces, EffectiveFace(v.selectedAxis)))
                DrawLabel(kViewerRowFace, face->label);
        }
    }
    return 0;
}

void RenderCharacterViewerTitle(std::string_view text, std::int32_t colour) {
    GalleryPicture& title = g_viewer.title;
    // The old name is always cleared first; empty text only marks the speaker name as not shown.
    if (title.image != -1) kit::FillSoftImageColor(title.image, 0);
    if (text.empty()) {
        GetModeWords().speakerNameShown = 0;
        return;
    }
    const GameConfig& config = GetGameConfig();
    const int pitch = GlyphPitch();
    int x = 0;
    if (config.Cell(kCellCentreSpeakerName) != 0)
        x = config.Cell(kCellNamePlateWidth) / 2 - static_cast<int>(text.size()) * pitch / 4 - pitch / 2;
    if (title.image != -1) DrawTextToSoftImageColored(text, x, 0, static_cast<std::uint32_t>(colour), title.image, pitch);
    GetModeWords().speakerNameShown = 1;
    RemakePictureGraph(title);
}

void LoadCharacterViewerMessageFile(int reload) {
    CharacterViewer& v = g_viewer;
    const std::string path = CharacterViewerMessageFileName();
    const std::int64_t stamp = kit::GetFileTime(path);
    // A negative time is taken as no file.
    if (stamp >= 0) {
        // Any change of the time counts, so that a file put back in an
        // older version is noticed too.
        if (reload != 0 && stamp == v.messageStamp) return;
        v.messageStamp = stamp;
        v.messages = ReadTextLines(path);
        // An empty file sets only the speaker name.
        if (v.messages.empty()) {
            SetSpeakerName(kit::Sj("　"), -1);
            return;
        }
        // The first line is the title; an empty one is replaced by the fixed text so a title is
        // still drawn.
        const std::string title = v.messages[0].empty() ? kit::Sj("　") : v.messages[0];
        RenderCharacterViewerTitle(title, -1);
        v.messages.erase(v.messages.begin());
        if (v.messages.size() > kMessageLinesKept) v.messages.resize(kMessageLinesKept);
        LayoutStoredText(static_cast<std::uint32_t>(-1), v.messages);
        return;
    }
    // A stored time of 0 marks the explanation as already laid out, so per-frame reloads keep it
    // without rebuilding; removing a file that was shown brings the explanation back once.
    if (v.messageStamp == 0 && reload != 0) return;
    const std::string explanation = kit::Sj("メッセージ機能の説明");
    v.messages = {kit::Sj("インストールフォルダに以下のファイルを作成すると"),
                  kit::Sj("『メッセージ．ＴＸＴ 』の内容が表示されます。")};
    SetSpeakerName(explanation, -1);
    RenderCharacterViewerTitle(explanation, -1);
    LayoutStoredText(static_cast<std::uint32_t>(-1), v.messages);
    v.messageStamp = 0;
}

void ResetCharacterViewerInterface() {
    CharacterViewer& v = g_viewer;
    GetGalleryScreen().interfaceHidden = false;
    v.fade = 0;
    v.textWindowOn = false;
    v.scrollMode = kViewerScrollNone;
    v.scrollY = 0;
    v.spriteHeight = 0;
}

// Only soft images are made here; CreateCharacterViewerGraphs must run before anything is drawn.
void OpenCharacterViewer() {
    CharacterViewer& v = g_viewer;
    const CharacterViewerLayout& layout = Layout();
    for (CharacterViewerAxis& axis : v.axes) axis = CharacterViewerAxis{};
    // Axis 0 stays at its default; axes 1-3 start on the layout's characters.
    for (int axis = 1; axis <= 3; ++axis)
        v.axes[static_cast<std::size_t>(axis)].character = layout.axisCharacters[static_cast<std::size_t>(axis)];
    v.background = 0;
    // Axis mode opens on the centre axis, 2; otherwise on axis 0, the single sprite.
    v.selectedAxis = layout.axisMode ? 2 : 0;

    struct Named {
        GalleryPicture* picture;
        const char* name;
    };
    const Named plain[] = {{&v.left, "charview_left"},   {&v.leftOn, "charview_left_on"},
                           {&v.plate, "charview_item"},  {&v.right, "charview_right"},
                           {&v.rightOn, "charview_right_on"}, {&v.hide, "charview_hide"},
                           {&v.hideOn, "charview_hide_on"},   {&v.back, "charview_back"},
                           {&v.backOn, "charview_back_on"}};
    for (const Named& n : plain) LoadPicture(*n.picture, n.name);
    // A scroll layout prefers its own panel; if neither image exists the panel is left as it is.
    if (layout.scroll != 0 && ImageExists("bigcv_panel")) LoadPicture(v.panel, "bigcv_panel");
    else if (ImageExists("charview_panel")) LoadPicture(v.panel, "charview_panel");
    // The presence of one image decides all six axis pictures.
    if (ImageExists("charview_ax_c")) {
        const char* names[] = {"charview_ax_l", "charview_ax_c", "charview_ax_r"};
        const char* lit[] = {"charview_ax_l_on", "charview_ax_c_on", "charview_ax_r_on"};
        for (std::size_t k = 0; k < 3; ++k) {
            LoadPicture(v.axisButtons[k], names[k]);
            LoadPicture(v.axisButtonsOn[k], lit[k]);
        }
    }
    if (layout.darkDefined) {
        FreePicture(v.dark);
        v.dark.image = kit::CreateArgbSoftImage(ScreenWidth(), ScreenHeight());
        // The colour packs as ARGB: alpha in the top byte, then red, green, blue; alpha 128 with
        // black gives 0x80000000.
        kit::FillSoftImageColor(v.dark.image, static_cast<std::uint32_t>(layout.darkAlpha) << 24 |
                                                  static_cast<std::uint32_t>(layout.darkRed) << 16 |
                                                  static_cast<std::uint32_t>(layout.darkGreen) << 8 | layout.darkBlue);
    }
    if (ImageExists("charview_text")) {
        const Named text[] = {{&v.text, "charview_text"},    {&v.textOn, "charview_text_on"},
                              {&v.textHover, "charview_text_onm"}, {&v.window, "charview_TW"},
                              {&v.window2, "charview_TW2"},  {&v.help, "charview_help"},
                              {&v.helpOn, "charview_help_on"}};
        for (const Named& n : text) LoadPicture(*n.picture, n.name);
    }
    int plateWidth = 0;
    int plateHeight = 0;
    // Labels take the plate's size, so the plate must be loaded first; a size that reads as zero
    // leaves the labels without an image, and DrawLabel then skips them.
    kit::GetSoftImageDimensions(v.plate.image, &plateWidth, &plateHeight);
    for (GalleryPicture& label : v.labels) {
        FreePicture(label);
        if (plateWidth > 0 && plateHeight > 0) label.image = kit::CreateArgbSoftImage(plateWidth, plateHeight);
    }
    const GameConfig& config = GetGameConfig();
    FreePicture(v.title);
    if (config.Cell(kCellTextAreaWidth) > 0 && config.Cell(kCellNamePlateHeight) > 0) {
        v.title.image = kit::CreateArgbSoftImage(config.Cell(kCellTextAreaWidth), config.Cell(kCellNamePlateHeight));
        kit::FillSoftImageColor(v.title.image, 0);
    }
    // The sprite and its labels first, then the background; a refused first sprite leaves the
    // scene's names unchanged.
    UpdateCharacterViewer(0);
    UpdateCharacterViewer(1);
    v.messages.clear();
    // Reload 0 lays out the file, or the explanation, even when the stored time matches.
    LoadCharacterViewerMessageFile(0);
}

// Also rebuilds the background and sprites from the scene's names, so it can run whenever graphs
// must be remade from soft images.
void CreateCharacterViewerGraphs() {
    for (GalleryPicture* picture : OwnedPictures()) RemakePictureGraph(*picture);
    ForgetBackgroundSoftImage();
    SetBackground(GetSceneNames().background, -1);
    ShowSprites(-1);
}

void CloseCharacterViewer() {
    for (GalleryPicture* picture : OwnedPictures()) FreePicture(*picture);
    ClearSprites(-1);
    g_viewer.messages.clear();
    // Laying out the now empty list clears the window's text; the stored time returns to 0 for the
    // next open.
    LayoutStoredText(static_cast<std::uint32_t>(-1), g_viewer.messages);
    g_viewer.messageStamp = 0;
    g_viewer.textWindowOn = false;
}

// Returns 0 for no hit. Rows and the text window hit only while the interface is shown; axis
// buttons hit even when hidden, except the selected one.
int HitTestCharacterViewer(int x, int y) {
    const CharacterViewer& v = g_viewer;
    const CharacterViewerLayout& layout = Layout();
    const bool shown = !GetGalleryScreen().interfaceHidden;
    if (shown) {
        for (int row = 0; row < kViewerRowCount; ++row) {
            if (RowFixed(row)) continue;
            const int top = layout.rowY[static_cast<std::size_t>(row)];
            // Rows span rowHeight from their rowY and arrows span arrowWidth, ends excluded.
            if (y < top || y >= top + layout.rowHeight) continue;
            if (x >= layout.leftArrowX && x < layout.leftArrowX + layout.arrowWidth)
                return kViewerIdCharacterBack + 2 * row;
            if (x >= layout.rightArrowX && x < layout.rightArrowX + layout.arrowWidth)
                return kViewerIdCharacterBack + 2 * row + 1;
        }
    }
    if (layout.axisMode) {
        for (int k = 0; k < 3; ++k) {
            if (v.selectedAxis == k + 1) continue;
            const int left = layout.axisX[static_cast<std::size_t>(k)];
            if (y >= layout.axisY && y < layout.axisY + layout.axisHeight && x >= left && x < left + layout.axisWidth)
                return kViewerIdAxis + k;
        }
    }
    if (shown && layout.textWindow.defined() && layout.textWindow.contains(x, y)) return kViewerIdTextWindow;
    // In a scroll layout every remaining point hits: the top and bottom edges jump, anything else
    // starts a press that can become a drag.
    if (layout.scroll != 0) {
        if (y < kViewerScrollEdge) return kViewerIdScrollTop;
        if (y > ScreenHeight() - kViewerScrollEdge) return kViewerIdScrollBottom;
        return kViewerIdScrollPress;
    }
    return 0;
}

void HandleCharacterViewerClick(int id) {
    CharacterViewer& v = g_viewer;
    switch (id) {
    case 120: StepCharacterRow(-1); break;
    case 121: StepCharacterRow(1); break;
    case 122: StepPartRow(kViewerRowBody, -1); break;
    case 123: StepPartRow(kViewerRowBody, 1); break;
    case 124: StepPartRow(kViewerRowFace, -1); break;
    case 125: StepPartRow(kViewerRowFace, 1); break;
    case 126:
    case 127:
        v.background = StepViewerChoice(v.background, id == 126 ? -1 : 1, static_cast<int>(Layout().backgrounds.size()));
        UpdateCharacterViewer(1);
        break;
    case 128:
    case 129:
    case 130:
        // The three axis ids map in order to axes 1-3.
        v.selectedAxis = id - kViewerIdAxis + 1;
        UpdateCharacterViewer(0);
        break;
    case kViewerIdTextWindow: v.textWindowOn = !v.textWindowOn; break;
    case kViewerIdScrollTop: v.scrollY = 0; break;
    // Aligns the sprite's foot with the screen's bottom; for a sprite taller than the screen this
    // is negative.
    case kViewerIdScrollBottom: v.scrollY = ScreenHeight() - v.spriteHeight; break;
    case kViewerIdScrollPress: v.scrollMode = kViewerScrollPressed; break;
    case kViewerIdScrollUp: v.scrollMode = 2; break;
    case kViewerIdScrollDown: v.scrollMode = 3; break;
    // Only handled ids reach the label graph rebuild below.
    default: return;
    }
    // Any label a step redrew is only in its soft image until this remakes the graphs.
    UpdateCharacterViewer(2);
}

bool DragCharacterViewer(int mouseY, int anchorY) {
    CharacterViewer& v = g_viewer;
    // A press becomes a drag only after the mouse moves more than kViewerDragStart from the anchor
    // in either direction.
    if (v.scrollMode == kViewerScrollPressed && std::abs(mouseY - anchorY) > kViewerDragStart)
        v.scrollMode = kViewerScrollDragging;
    if (v.scrollMode != kViewerScrollDragging) return false;
    const int h = ScreenHeight();
    // Returns true while dragging even when no position can be worked out.
    if (h <= 0) return true;
    const int y = std::clamp(mouseY, 0, h);
    // Mouse at the top shows the sprite's foot, at the bottom its top. Height 768, sprite 1536, y
    // 384: 384 * 1000 / 768 = 500, then 500 * -768 / 1000 = -384.
    v.scrollY = (h - y) * 1000 / h * (h - v.spriteHeight) / 1000;
    return true;
}

void ReleaseCharacterViewerButton() { g_viewer.scrollMode = kViewerScrollNone; }

void ScrollCharacterViewerByWheel(int notches) {
    CharacterViewer& v = g_viewer;
    if (Layout().scroll == 0) return;
    // Only the sign of notches counts: one step per call, up toward 0, down toward the bottom
    // limit.
    if (notches > 0) v.scrollY = std::min(v.scrollY + kViewerWheelStep, 0);
    else if (notches < 0) v.scrollY = std::max(v.scrollY - kViewerWheelStep, ScreenHeight() - v.spriteHeight);
}

void StepCharacterViewer() {
    CharacterViewer& v = g_viewer;
    const int bottom = ScreenHeight() - v.spriteHeight;
    switch (v.scrollMode) {
    // Modes 1 and 4 move 20 per step, 2 and 3 move 4; up stops at 0, down at the sprite's foot,
    // and any other mode holds still.
    case 1: v.scrollY = std::min(v.scrollY + 20, 0); break;
    case 2: v.scrollY = std::min(v.scrollY + 4, 0); break;
    case 3: v.scrollY = std::max(v.scrollY - 4, bottom); break;
    case 4: v.scrollY = std::max(v.scrollY - 20, bottom); break;
    default: break;
    }
}

void DrawCharacterViewer() {
    CharacterViewer& v = g_viewer;
    // The fade moves kViewerFadeStep per frame toward 100 while the interface is hidden and toward
    // 0 while it is shown.
    if (GetGalleryScreen().interfaceHidden) v.fade = std::min(v.fade + kViewerFadeStep, 100);
    else v.fade = std::max(v.fade - kViewerFadeStep, 0);
    const EngineRuntime& rt = GetEngineRuntime();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // The background, sprites, text window and interface are drawn in that order, each over the
    // last.
    kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, GetBackgroundLayer().graph, 0);
    DrawViewerSprites();
    if (v.textWindowOn) DrawTextWindow();
    DrawInterface();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
}

}  // namespace tsuzuri
