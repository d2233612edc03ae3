/*
 * Runs the gallery: a page read from the gallery definition is composed into three full-screen
 * sheets (base, selected and hover). Thumbnails, plates, counters and a percentage are blended
 * into them, and then they are turned into graphs for drawing. Mouse positions map to hover ids
 * (items from 1, then buttons, page tabs, set tabs and character-viewer ids), and a click
 * dispatches on that id to the picture viewer, a scene replay, music or page and set changes.
 * g_screen keeps what outlives a page (last page, set per page, return point), while g_page is
 * overwritten each time a page is read. The order is OpenGallery, then RenderGalleryPage (soft
 * images), then CreateGalleryGraphs (graphs); a replay leaves through CloseGallery and comes back
 * through ReturnToGallery.
 */
#include "screens/gallery.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/window_menu.h"
#include "presentation/background_layer.h"
#include "presentation/font_atlas.h"
#include "presentation/image_cache.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "script/command_arguments.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"
#include "script/script_slot.h"
#include "script/variable_space.h"
#include "screens/backlog.h"
#include "screens/character_viewer.h"
#include "screens/debug_font.h"
#include "screens/seltree.h"
#include "screens/picture_viewer.h"
#include "screens/save_load_screen.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Set on the hovered element; once it is left it is drawn at counter*16, so the first faded frame
// is at 256 and the fade then falls step by step.
constexpr int kFadeFull = 16;        // a hovered element's counter
constexpr int kBgmFadeStep = 500;    // leaving the gallery fades the music out
constexpr int kCursorSe = 4;         // the system sound of a new hover
constexpr int kOpenTransition = 2;   // cross-fade into the page
constexpr int kReplayTransition = 3;
constexpr int kCloseTransition = 1;
constexpr int kNoTransition = -1;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
// The text counter is white once every variant is seen and grey otherwise; only the text path uses
// these, not the digit-strip path.
constexpr std::uint32_t kCounterWhite = 0xFFFFFFFF;
constexpr std::uint32_t kCounterGrey = 0xFFC0C0C0;
// Width of one debug glyph, used both to place the counter and to size its clip.
constexpr int kDebugGlyphWidth = 8;

// g_screen persists across pages (lastPage, pageSets, returnPoint); g_page is replaced by every
// ReadGalleryPage.
GalleryScreen g_screen;
GalleryPage g_page;

// The same string adds the replay's window-menu item and deletes it in CloseGallery, so both must
// match exactly.
std::string ReplayMenuItem() { return kit::Sj("回想終了"); }

// ---- The viewers of an open page ----
// The picture viewer (picture pages) and the character viewer (TYPE 4
// pages) join the page here.

bool PictureViewerOpen() { return IsPictureViewerOpen(); }
void OpenPictureViewerOn(int item) { OpenPictureViewer(item); }
void AdvancePictureViewerOnClick() { AdvancePictureViewer(); }
void ClosePictureViewerOnClick() { ClosePictureViewer(); }
void ForgetPictureViewerGraph() { ForgetPictureViewer(); }
void DrawPictureViewerOnPage() { DrawPictureViewer(); }
// True when the viewer took the mouse move (a scroll picture or a drag).
bool PictureViewerTakesMouseMove() {
    // While a scroll picture is active, every mouse move feeds its velocity and the hover id is
    // not recomputed.
    if (!IsPictureViewerOpen() || GetPictureViewer().scrollActive == 0) return false;
    UpdatePictureViewerVelocity(GetEngineRuntime().mouseX, GetEngineRuntime().mouseY);
    return true;
}
void ZoomPictureViewerOnWheel() { ZoomPictureViewerByWheel(GetEngineRuntime().wheelDelta); }
void LeaveCharacterViewerAxisMode() { GetCharacterViewer().selectedAxis = 0; }
// A picture viewer left open by a scene reset must not take this page's clicks.
void SetUpCharacterViewer() {
    ForgetPictureViewer();
    OpenCharacterViewer();
}
bool CharacterViewerTakesMouseMove() {
    // anchorY is the mouse Y that UpdateGalleryHover stored at the last move no viewer took; a
    // true result skips the hover update, so the anchor stays put during a drag.
    return g_page.type == kGalleryCharacters && DragCharacterViewer(GetEngineRuntime().mouseY, g_screen.anchorY);
}
void ScrollCharacterViewerByWheel() { tsuzuri::ScrollCharacterViewerByWheel(GetEngineRuntime().wheelDelta); }

// ---- Pictures ----

void FreeGraph(int& graph) {
    // -1 means no graph, so freeing twice is harmless.
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

void FreePicture(GalleryPicture& p) {
    if (p.image != -1) kit::DeleteSoftImageHandle(p.image);
    p.image = -1;
    FreeGraph(p.graph);
}

// The old graph handle is overwritten, not deleted; RenderGalleryPage frees the graphs before it
// gets here.
void MakeGraph(GalleryPicture& p) { p.graph = p.image != -1 ? kit::ConvertSoftImageToGraph(p.image) : -1; }

// An empty name gives -1 without touching the archive.
int LoadNamed(std::string_view name) { return name.empty() ? -1 : LoadArchiveImage(name); }

// The caption is as tall as a line of its glyphs, so that a large message
// font is not cut along the bottom: the message font's glyph cell, or the
// enlarged glyph below the 4 pixels it is drawn down; never below the
// standard 40.
int CaptionHeight() {
    // Worked example: captionFontSize 30 gives 4+30+20 = 54, above 40, so the caption is 54 tall;
    // with size 0 the atlas cell height is used.
    const int size = std::clamp(g_page.captionFontSize, 0, kMaxGlyphSize);
    const int glyph = g_page.captionFontSize != 0 ? 4 + size + 20 : GetFontAtlas().cellHeight;
    return std::max(kGalleryCaptionHeight, glyph);
}

// A cleared caption picture of the height the glyphs need now.
void MakeCaptionPicture() {
    FreePicture(g_screen.caption);
    g_screen.caption.image = kit::CreateArgbSoftImage(kGalleryCaptionWidth, CaptionHeight());
    // If creation fails the caption stays -1, and UpdateGalleryHover then skips caption drawing.
    if (g_screen.caption.image != -1) kit::FillSoftImageColor(g_screen.caption.image, 0);
}

void FreeTrackTitles() {
    for (GalleryPicture& t : g_screen.trackTitles) FreePicture(t);
    // Emptied so that OpenGallery's push_back starts the title list again from track 1.
    g_screen.trackTitles.clear();
}

// What a page holds besides its viewers.
void FreePagePictures() {
    // Base, selected and hover are also freed by each RenderGalleryPage; plates and digit strip
    // only here, once per page.
    for (GalleryPicture* p : {&g_screen.caption, &g_screen.digitStrip, &g_screen.base, &g_screen.selected,
                              &g_screen.hover, &g_screen.plate, &g_screen.plate2})
        FreePicture(*p);
}

// Only these pages get thumbnails, and their sheets come from the set, falling back to the page.
bool IsThumbnailPage() { return g_page.firstVariantField == 1; }

GallerySet& CurrentSet() {
    // The clamp keeps a stray currentSet inside the table instead of indexing past it.
    return g_page.sets[static_cast<std::size_t>(std::clamp(g_screen.currentSet, 0, kGallerySetMax - 1))];
}

// The sets Next and Prev step through: the page's SET count, within the
// table.
int SetCount() { return std::clamp(g_page.setCount, 0, kGallerySetMax); }

// Integer percent, truncated: 7 seen of 9 gives 77; a zero total gives 0 rather than a division.
int Percentage() { return g_page.total > 0 ? g_page.seenTotal * 100 / g_page.total : 0; }

// The hover look of an element: the hover sheet when the page has one.
int HoverLookGraph() { return g_screen.hover.graph != -1 ? g_screen.hover.graph : g_screen.selected.graph; }

void SetLevel(int level) { kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level); }

// The rectangle of the sheet drawn onto the same place of the screen.
void DrawSheetRect(int graph, int left, int top, int right, int bottom) {
    // The source rectangle equals the destination rectangle, shifted only by the letterbox; an
    // empty rectangle or missing graph draws nothing.
    if (graph == -1 || right <= left || bottom <= top) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphRect(rt.letterboxX + left, rt.letterboxY + top, left, top, right - left, bottom - top, graph, 1);
}

// The hover and fade rule: the hovered element at full level, a fading one
// at its counter's level, the counter then dropping by step (or to 0 with
// FADETYPE).
void DrawFading(int& counter, bool hovered, int step, const GalleryRect& r) {
    // Counters change only as a side effect of drawing, so fades advance once per DrawGallery
    // call.
    if (hovered) {
        counter = kFadeFull;
        SetLevel(255);
    } else if (counter > 0) {
        // Step 1 (items) draws 256, 240, down to 16 over 16 frames; step 2 (buttons, tabs) runs
        // 16, 14, down to 2, in 8 frames.
        SetLevel(counter * 16);
        counter = g_page.fadeType != 0 ? 0 : std::max(0, counter - step);
    } else {
        return;
    }
    DrawSheetRect(HoverLookGraph(), r.left, r.top, r.right, r.bottom);
}

GalleryRect ItemRect(int n) {
    // n is 1-based and must be within 1..kGalleryItemMax.
    const GalleryPoint& p = g_page.itemPositions[static_cast<std::size_t>(n - 1)];
    return {p.x, p.y, p.x + g_page.thumbWidth, p.y + g_page.thumbHeight};
}

bool ItemShown(const GalleryItem& item) {
    // Locked and absent items get no thumbnail and answer no hover or click.
    return item.status == GalleryItemStatus::kPartial || item.status == GalleryItemStatus::kComplete;
}

// ---- Rendering the sheets ----

void PutThumbnails(const GallerySet& set) {
    for (int n = 1; n <= kGalleryItemMax; ++n) {
        const GalleryItem& item = set.items[static_cast<std::size_t>(n - 1)];
        const GalleryPoint& p = g_page.itemPositions[static_cast<std::size_t>(n - 1)];
        // Unplaced positions and items without a thumbnail name are skipped.
        if (!ItemShown(item) || item.thumbnail.empty() || !p.set) continue;
        const int thumb = LoadImageCached(item.thumbnail, nullptr, nullptr);
        if (thumb == -1) continue;
        // Colour on the selected and hover sheets, the gray copy on base, so an item gains its
        // colour only when lit.
        BlendSoftImageAlpha(g_screen.selected.image, p.x, p.y, thumb);
        BlendSoftImageAlpha(g_screen.hover.image, p.x, p.y, thumb);
        CopySoftImageGray(g_screen.base.image, p.x, p.y, 0, thumb);
    }
}

void DrawVariantCounter(const GalleryItem& item, const GalleryPoint& p, int strip) {
    const bool glyphs = strip != -1;
    char text[32];
    // With a strip the text is like "3:5", drawn from cells; otherwise "3/5" is drawn as text.
    std::snprintf(text, sizeof text, glyphs ? "%d:%d" : "%d/%d", item.seenCount, item.variantCount);
    const int length = static_cast<int>(std::char_traits<char>::length(text));
    int glyphWidth = kDebugGlyphWidth;
    int glyphHeight = 0;
    if (glyphs) {
        kit::GetSoftImageDimensions(strip, &glyphWidth, &glyphHeight);
        // The strip holds 11 equal cells: digits 0 to 9, then the colon as cell 10.
        glyphHeight /= 11;
    }
    const int width = length * glyphWidth;
    // sabunType 1 puts the counter's left edge at the item; other types end it at p.x+sabunDx.
    // Example: "3:5" with 12-pixel glyphs is 36 wide, so it starts at p.x+sabunDx-36.
    const int x = g_page.sabunType == 1 ? p.x : p.x + g_page.sabunDx - width;
    const int y = p.y + g_page.sabunDy;
    if (glyphs) {
        for (int i = 0; i < length; ++i) {
            const int glyph = text[i] == ':' ? 10 : text[i] - '0';
            AlphaBlitSoftImageRect(g_screen.base.image, x + i * glyphWidth, y, 0, glyph * glyphHeight, glyphWidth,
                                   glyphHeight, strip);
        }
        // Glyph counters go onto base only; text counters go onto base and selected.
        return;
    }
    const std::uint32_t colour = item.seenCount == item.variantCount ? kCounterWhite : kCounterGrey;
    for (int image : {g_screen.base.image, g_screen.selected.image}) {
        if (image == -1) continue;
        if (g_page.sabunFontSize != 0)
            DrawTextGdiToSoftImage(text, x, y, g_page.sabunFontSize, image, colour);
        else
            DrawDebugText(text, x, y, image, colour, (length + 2) * kDebugGlyphWidth);
    }
}

void PutPlatesAndCounters(const GallerySet& set) {
    // A nonzero sabunType whose strip fails to load falls back to text counters.
    const int strip = g_page.sabunType != 0 ? LoadNamed(g_page.sabunFont) : -1;
    for (int n = 1; n <= kGalleryItemMax; ++n) {
        const GalleryItem& item = set.items[static_cast<std::size_t>(n - 1)];
        const GalleryPoint& p = g_page.itemPositions[static_cast<std::size_t>(n - 1)];
        // Absent items get neither plate nor counter.
        if (item.status == GalleryItemStatus::kAbsent) continue;
        if (item.status == GalleryItemStatus::kLocked) {
            // Locked plate only on base; partial plate2 on all three sheets; complete items get no
            // plate.
            BlendSoftImageAlpha(g_screen.base.image, p.x, p.y, g_screen.plate.image);
        } else if (item.status == GalleryItemStatus::kPartial) {
            for (int image : {g_screen.base.image, g_screen.selected.image, g_screen.hover.image})
                BlendSoftImageAlpha(image, p.x, p.y, g_screen.plate2.image);
        }
        if (g_page.sabunType != 0) DrawVariantCounter(item, p, strip);
    }
    // The strip lives only for this one render.
    if (strip != -1) kit::DeleteSoftImageHandle(strip);
}

// ---- Music ----

void PlayTrack(int track) {
    // Recorded first so the title drawn by DrawGallery and the start point of StepTrack follow the
    // playing track.
    g_screen.currentTrack = track;
    PlayBgmNumber(track);
}

// The next unlocked track in the direction; the stepping ends after one
// full cycle, leaving the track as it was when every track is locked.
void StepTrack(int direction) {
    const int count = static_cast<int>(g_page.trackPictures.size());
    if (count == 0) return;
    int track = g_screen.currentTrack;
    for (int tries = 0; tries < count; ++tries) {
        track += direction;
        // Wraps both ways: with 4 tracks, 4 plus 1 becomes 1, and 0 minus 1 (no track yet) becomes
        // 4.
        if (track < 1) track = count;
        if (track > count) track = 1;
        // trackLocked is read by the 1-based track number.
        if (!g_page.trackLocked[static_cast<std::size_t>(track)]) {
            PlayTrack(track);
            return;
        }
    }
}

void PauseOrResume() {
    const int state = GetEngineRuntime().bgmStreamState;
    // Other stream states leave the music as it is.
    if (state == 1) PauseBgmAndLoopSe();
    else if (state == 2) ResumeBgmAndLoopSe();
}

void PlayOrStop() {
    const int state = GetEngineRuntime().bgmStreamState;
    // State 0 starts the current track, or track 1 when none has been chosen yet (OpenGallery sets
    // 0); state 1 stops; any other state resumes.
    if (state == 0) PlayTrack(std::max(g_screen.currentTrack, 1));
    else if (state == 1) PlayBgmNumber(0);
    else ResumeBgmAndLoopSe();
}

void ClickMusicButton(int button) {
    const int slots = g_page.itemSlots;
    switch (button) {
    case kGalleryNext:
        // Wraps over itemSlots: with 5 slots, 5 goes to 1, and from 0 Prev goes to 5; lock flags
        // are not checked here.
        if (slots > 0) PlayTrack(g_screen.currentTrack + 1 > slots ? 1 : g_screen.currentTrack + 1);
        break;
    case kGalleryPrev:
        if (slots > 0) PlayTrack(g_screen.currentTrack - 1 < 1 ? slots : g_screen.currentTrack - 1);
        break;
    case kGalleryExit:
        // The music page stops the music at once instead of fading it out.
        PlayBgmNumber(0);
        CloseGallery();
        break;
    case kGalleryPause: PauseOrResume(); break;
    case kGalleryPlay: PlayOrStop(); break;
    case kGalleryStop: PlayBgmNumber(0); break;
    default: break;
    }
}

void ClickPageButton(int button) {
    const int count = SetCount();
    switch (button) {
    case kGalleryNext:
        // With 3 sets, 2 goes to 0 and Prev from 0 goes to 2; with no sets both stay at 0.
        g_screen.currentSet = g_screen.currentSet + 1 >= count ? 0 : g_screen.currentSet + 1;
        RenderGalleryPage();
        break;
    case kGalleryPrev:
        g_screen.currentSet = g_screen.currentSet - 1 < 0 ? std::max(count - 1, 0) : g_screen.currentSet - 1;
        RenderGalleryPage();
        break;
    case kGalleryExit:
        StartBgmFadeOut(kBgmFadeStep);
        CloseGallery();
        break;
    case kGalleryPause: PauseOrResume(); break;
    case kGalleryPlay: PlayOrStop(); break;
    // The next click is taken by the hidden-interface branch of HandleGalleryClick.
    case kGalleryHide: g_screen.interfaceHidden = true; break;
    case kGalleryExtra2: StepTrack(-1); break;
    case kGalleryTrackNext: StepTrack(1); break;
    case kGalleryStop: PlayBgmNumber(0); break;
    default: break;
    }
}

// ---- Scene replay ----

void StartRecollection(const GalleryItem& item) {
    // Kept before CloseGallery so a failed jump can reopen the same page.
    const int page = g_screen.page;
    ClearBacklog();
    StartBgmFadeOut(kBgmFadeStep);
    CloseGallery();
    // Must follow CloseGallery, which writes game mode 0.
    SetEngineStateWord(es::kGameMode, 2);
    // ReturnToGallery restores this depth after jumping back.
    g_screen.returnPoint.blockDepth = GetCallStack().currentBlockDepth;
    // The label is split at its first '.': "file.scene" gives script "file" and label "scene";
    // without a dot the whole label is the script and no label is jumped to.
    const std::size_t dot = kit::FindSjisChar(item.label, '.');
    const std::string script = item.label.substr(0, dot);
    const std::string label = dot == std::string::npos ? std::string() : item.label.substr(dot + 1);
    SetEngineStateWord(es::kTextWindowShown, 0);
    // A nonzero result from the jump counts as failure.
    if (script.empty() || JumpToScriptLabel(script, 1) != 0) {
        // Nothing to replay: back to the page, out of replay mode.
        ReportScriptProblem(kit::Sj("回想のスクリプトがない: ") + item.label);
        SetEngineStateWord(es::kGameMode, 0);
        OpenGallery(page);
        return;
    }
    // A missing label is only reported; the replay then runs from where the script jump left it.
    if (!label.empty() && JumpToLabelInMainSlot(label) != 0)
        ReportScriptProblem(kit::Sj("回想のラベルがない: ") + item.label);
    SetBackground("S000", kReplayTransition);
    // The replay's end item goes into the window menu only when screenMode is 0.
    if (GetConfigurationState().screenMode == 0) kit::AddWindowMenuItem(kit::Sj("終了"), ReplayMenuItem());
}

// VIEWER page: the script waits at the next record until the gallery closes.
CommandExit HandleViewer(CommandStep& step) {
    // The page is a single byte operand, so 0 to 255; range checking happens in OpenGallery.
    const std::uint8_t page = ReadByteOperand(step);
    // Stored before OpenGallery so the return point it records is the position after this record.
    StoreProgramCounter(step);
    OpenGallery(page);
    return CommandExit::kYield;
}

// EXIT_KAISO ends a replay early; outside a replay it does nothing.
CommandExit HandleExitKaiso(CommandStep& step) {
    // Game mode 2 is set only by StartRecollection.
    if (GetEngineStateWord(es::kGameMode) != 2) return CommandExit::kCommon;
    ReturnToGallery();
    return CommandExit::kYield;
}

}  // namespace

GalleryScreen& GetGalleryScreen() { return g_screen; }
GalleryPage& GetGalleryPage() { return g_page; }

void OpenGallery(int page) {
    const ScriptSlot& main = GetScriptSlot(kMainSlot);
    // Recorded even when the page turns out invalid.
    g_screen.returnPoint.scriptName = main.scriptName;
    g_screen.returnPoint.programCounter = main.programCounter;
    // Checked before 0 is replaced by the last page, so 0 always passes.
    if (page < 0 || page > kGalleryPageMax) {
        ReportScriptMessage(kScriptError, kit::Sj("VIEWER: ページ番号が範囲外: ") + std::to_string(page));
        return;
    }
    std::vector<std::string> lines;
    if (!ReadGalleryDefinitionLines(kGalleryScriptName, lines)) {
        ReportScriptProblem(kit::Sj("VIEWER: _view がない"));
        return;
    }
    // A failed read below leaves the old page freed and g_screen.open false, with the transition
    // already started.
    if (g_screen.open) {
        // Opened over an open page: the old page's pictures go first.
        if (g_screen.lastPageType == kGalleryCharacters) CloseCharacterViewer();
        FreePagePictures();
        FreeTrackTitles();
        g_screen.open = false;
    }
    ClearSprites(kNoTransition);
    LeaveCharacterViewerAxisMode();
    StartTransition(kOpenTransition);
    // Page 0 reopens the last page, or page 1 when none has been opened yet.
    if (page == 0) page = g_screen.lastPage;
    if (page == 0) page = 1;
    g_screen.lastPage = page;
    if (!ReadGalleryPage(lines, page, g_page)) {
        ReportScriptProblem("VIEWER: :VIEW_0 / :VIEW_" + std::to_string(page) + kit::Sj(" がない"));
        return;
    }
    g_screen.page = page;
    g_screen.open = true;
    g_screen.lastPageType = g_page.type;
    g_screen.interfaceHidden = false;
    // Each page reopens on the set it last showed.
    g_screen.currentSet = g_screen.pageSets[static_cast<std::size_t>(page)];
    g_screen.plate.image = LoadNamed(g_page.plate);
    g_screen.plate2.image = LoadNamed(g_page.plate2);
    // perNum "100" means the percentage is a picture composed into base; any other name is the
    // digit strip for DrawGalleryNumber.
    if (g_page.perNum != "100") g_screen.digitStrip.image = LoadNamed(g_page.perNum);
    for (const std::string& name : g_page.trackPictures) g_screen.trackTitles.push_back({LoadNamed(name), -1});
    // Music pages and pages with tracks leave the playing music alone.
    if (g_page.type != kGalleryMusic && !g_page.hasTracks) PlayBgmNumber(g_page.music);
    ResetCharacterViewerInterface();
    if (g_page.type == kGalleryCharacters) SetUpCharacterViewer();
    RenderGalleryPage();
    // Made after the render; its graph is made at the first hover change.
    MakeCaptionPicture();
    g_screen.currentTrack = 0;
    GetModeWords().sceneMode = kSceneGallery;
    // Computes the initial hover and caption for where the mouse already is.
    UpdateGalleryHover();
}

void RenderGalleryPage() {
    // Character pages have no sheets; their graphs come from the viewer.
    if (g_page.type == kGalleryCharacters) {
        CreateGalleryGraphs();
        return;
    }
    const GallerySet& set = CurrentSet();
    // Thumbnail pages use the set's sheets, or the page's when the set names none; music pages use
    // the page's; others use the set's.
    const std::string& sheets = IsThumbnailPage() ? (set.gra.empty() ? g_page.gra : set.gra)
                                : g_page.type == kGalleryMusic ? g_page.gra
                                                               : set.gra;
    for (GalleryPicture* p : {&g_screen.base, &g_screen.selected, &g_screen.hover}) FreePicture(*p);
    // Three full-screen sheets: decoded together, the page opens sooner.
    const std::vector<int> images =
        LoadArchiveImages({GetArgument(sheets, 0), GetArgument(sheets, 1), GetArgument(sheets, 2)});
    g_screen.base.image = images[0];
    g_screen.selected.image = images[1];
    g_screen.hover.image = images[2];
    // Saved so the page reopens on this set.
    g_screen.pageSets[static_cast<std::size_t>(g_screen.page)] = g_screen.currentSet;

    if (g_page.perNum == "100") {
        char name[16];
        // Example: 77 percent loads "percent077".
        std::snprintf(name, sizeof name, "percent%03d", Percentage());
        const int percent = LoadArchiveImage(name);
        BlendSoftImageAlpha(g_screen.base.image, g_page.perPosX, g_page.perPosY, percent);
        if (percent != -1) kit::DeleteSoftImageHandle(percent);
    }
    // Only item fades restart; button and tab fades carry over.
    g_screen.itemFades = {};
    if (IsThumbnailPage()) PutThumbnails(set);
    if (g_page.type == kGalleryMusic) {
        // Marks every item of set 0 as partial so all of them hit-test and play.
        for (GalleryItem& item : g_page.sets[0].items) item.status = GalleryItemStatus::kPartial;
    } else {
        PutPlatesAndCounters(set);
    }
    FreeGraph(g_screen.digitStrip.graph);
    // The caption graph is freed and stays -1 until the next hover change.
    FreeGraph(g_screen.caption.graph);
    for (GalleryPicture* p : {&g_screen.base, &g_screen.selected, &g_screen.hover}) FreeGraph(p->graph);
    for (GalleryPicture& t : g_screen.trackTitles) FreeGraph(t.graph);
    CreateGalleryGraphs();
}

void CreateGalleryGraphs() {
    if (g_page.type == kGalleryCharacters) {
        CreateCharacterViewerGraphs();
    } else {
        // Picture pages need the viewer's graph forgotten before new sheets are made.
        ForgetPictureViewerGraph();
        for (GalleryPicture* p : {&g_screen.base, &g_screen.selected, &g_screen.hover, &g_screen.digitStrip})
            MakeGraph(*p);
        // Made again at the next hover change.
        g_screen.caption.graph = -1;
    }
    for (GalleryPicture& t : g_screen.trackTitles) MakeGraph(t);
}

void DrawGallery() {
    // Incremented on every draw, it drives the music-page pulse.
    const int counter = g_screen.drawCounter++;
    if (g_page.type == kGalleryCharacters) {
        DrawCharacterViewer();
        return;
    }
    const EngineRuntime& rt = GetEngineRuntime();
    SetLevel(255);
    if (g_screen.base.graph != -1) kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, g_screen.base.graph, 0);
    const bool counted = g_page.type == kGalleryPictures || g_page.type == kGalleryScenes;
    if (counted && g_page.perPosX > 0 && g_page.perNum != "100") {
        if (g_page.perMPosX == -1) {
            // With no second position the percentage is drawn in 3 digits.
            DrawGalleryNumber(Percentage(), 3, g_page.perPosX, g_page.perPosY);
        } else {
            const int total = g_page.total;
            // Digits follow the total: total 120 gives 3, so 7 seen draws as "  7" next to "120".
            const int digits = total <= 9 ? 1 : total <= 99 ? 2 : total <= 999 ? 3 : 4;
            DrawGalleryNumber(g_page.seenTotal, digits, g_page.perPosX, g_page.perPosY);
            DrawGalleryNumber(total, digits, g_page.perMPosX, g_page.perMPosY);
        }
    }
    if (counted && g_page.captionX != 0 && g_screen.caption.graph != -1)
        kit::DrawGraphAt(rt.letterboxX + g_page.captionX, rt.letterboxY + g_page.captionY, g_screen.caption.graph, 1);
    // An open picture viewer covers the page, so no tracks, fades or tabs are drawn under it.
    if (PictureViewerOpen()) {
        DrawPictureViewerOnPage();
        SetLevel(255);
        return;
    }
    const int track = g_screen.currentTrack;
    if (g_page.hasTracks && track >= 1 && track <= static_cast<int>(g_screen.trackTitles.size())) {
        const int graph = g_screen.trackTitles[static_cast<std::size_t>(track - 1)].graph;
        if (graph != -1) kit::DrawGraphAt(rt.letterboxX + g_page.tracksX, rt.letterboxY + g_page.tracksY, graph, 1);
    }
    const int hover = g_screen.hoverId;
    for (int n = 1; n <= kGalleryItemMax; ++n) {
        if (!g_page.itemPositions[static_cast<std::size_t>(n - 1)].set) continue;
        // Items fade with step 1, buttons and tabs with step 2.
        DrawFading(g_screen.itemFades[static_cast<std::size_t>(n - 1)], hover == n, 1, ItemRect(n));
    }
    for (int b = 0; b < kGalleryButtonSlots; ++b) {
        const GalleryRect& r = g_page.buttons[static_cast<std::size_t>(b)];
        if (r.defined()) DrawFading(g_screen.buttonFades[static_cast<std::size_t>(b)], hover == kGalleryHoverButton + b, 2, r);
    }
    for (int t = 0; t < kGallerySetTabCount; ++t) {
        const GalleryRect& r = g_page.setTabs[static_cast<std::size_t>(t)];
        if (!r.defined()) continue;
        // The current set's tab stays lit in the selected look under its hover fade.
        if (t == g_screen.currentSet) {
            SetLevel(255);
            DrawSheetRect(g_screen.selected.graph, r.left, r.top, r.right, r.bottom);
        }
        DrawFading(g_screen.setTabFades[static_cast<std::size_t>(t)], hover == kGalleryHoverSetTab + t, 2, r);
    }
    if (g_screen.page >= 0 && g_screen.page < kGalleryPageTabCount) {
        const GalleryRect& own = g_page.pageTabs[static_cast<std::size_t>(g_screen.page)];
        if (own.defined()) {
            SetLevel(255);
            DrawSheetRect(HoverLookGraph(), own.left, own.top, own.right, own.bottom);
        }
    }
    for (int t = 0; t < kGalleryPageTabCount; ++t) {
        const GalleryRect& r = g_page.pageTabs[static_cast<std::size_t>(t)];
        if (r.defined()) DrawFading(g_screen.pageTabFades[static_cast<std::size_t>(t)], hover == kGalleryHoverPageTab + t, 2, r);
    }
    const int music = GetEngineStateWord(es::kMusicPlaying);
    if (g_page.type == kGalleryMusic && music != 0) {
        // A triangle wave over 64 frames: v climbs 0 to 31, then falls 31 to 0. At counter 40 bit
        // 5 is set, so v = 63-40 = 23 and the level is 184.
        const int v = (counter & 32) != 0 ? 63 - counter % 64 : counter % 64;
        SetLevel(8 * v);
        // The music word chooses the item to pulse.
        if (music >= 1 && music <= kGalleryItemMax && g_page.itemPositions[static_cast<std::size_t>(music - 1)].set) {
            const GalleryRect r = ItemRect(music);
            DrawSheetRect(g_screen.selected.graph, r.left, r.top, r.right, r.bottom);
        }
        const int state = rt.bgmStreamState;
        // Stream state 1 pulses the Play button, 2 the Pause button.
        const GalleryRect* shown = state == 1   ? &g_page.buttons[kGalleryPlay]
                                   : state == 2 ? &g_page.buttons[kGalleryPause]
                                                : nullptr;
        if (shown != nullptr && shown->defined())
            DrawSheetRect(g_screen.selected.graph, shown->left, shown->top, shown->right, shown->bottom);
    }
    SetLevel(255);
}

void DrawGalleryNumber(int value, int digits, int x, int y) {
    const int graph = g_screen.digitStrip.graph;
    if (graph == -1) return;
    // Digit counts outside 1..4 fall back to 3.
    if (digits < 1 || digits > 4) digits = 3;
    char text[16];
    // Right-aligned with spaces, and spaces leave gaps. A value wider than digits is cut: 1234 in
    // 3 digits draws "123".
    std::snprintf(text, sizeof text, "%*d", digits, value);
    int width = 0;
    int height = 0;
    kit::GetGraphSize(graph, &width, &height);
    // The strip is ten cells tall, digits 0 to 9, and as wide as one glyph.
    const int cell = height / 10;
    const EngineRuntime& rt = GetEngineRuntime();
    for (int i = 0; i < digits && text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        kit::DrawGraphRect(rt.letterboxX + x + i * width, rt.letterboxY + y, 0, (text[i] - '0') * cell, width, cell,
                           graph, 1);
    }
}

int HitTestGallery(int x, int y) {
    // The character viewer draws its Hide, Exit and Help buttons and no
    // items or tabs: where nothing is drawn, nothing answers a click.
    const bool viewer = g_page.type == kGalleryCharacters;
    const GallerySet& set = CurrentSet();
    // Precedence: items, then buttons, then the character viewer or the page tabs and set tabs; 0
    // means nothing.
    for (int n = 1; n <= kGalleryItemMax && !viewer; ++n) {
        const GalleryItem& item = set.items[static_cast<std::size_t>(n - 1)];
        if (!ItemShown(item) || !g_page.itemPositions[static_cast<std::size_t>(n - 1)].set) continue;
        if (ItemRect(n).contains(x, y)) return n;
    }
    const auto drawn = [viewer](int b) { return !viewer || b == kGalleryExit || b == kGalleryHide || b == kGalleryHelp; };
    // With the interface hidden on a scrolling page, buttons do not answer.
    if (!(g_screen.interfaceHidden && g_page.viewer.scroll != 0)) {
        for (int b = 0; b < kGalleryButtonSlots; ++b) {
            const GalleryRect& r = g_page.buttons[static_cast<std::size_t>(b)];
            if (drawn(b) && r.defined() && r.contains(x, y)) return kGalleryHoverButton + b;
        }
    }
    if (viewer) return HitTestCharacterViewer(x, y);
    for (int t = 0; t < kGalleryPageTabCount; ++t) {
        const GalleryRect& r = g_page.pageTabs[static_cast<std::size_t>(t)];
        if (r.defined() && r.contains(x, y)) return kGalleryHoverPageTab + t;
    }
    for (int t = 0; t < kGallerySetTabCount; ++t) {
        const GalleryRect& r = g_page.setTabs[static_cast<std::size_t>(t)];
        if (r.defined() && r.contains(x, y)) return kGalleryHoverSetTab + t;
    }
    return 0;
}

void UpdateGalleryHover() {
    // A taken move returns early, so anchor and hover keep their last values.
    if (PictureViewerTakesMouseMove() || CharacterViewerTakesMouseMove()) return;
    const EngineRuntime& rt = GetEngineRuntime();
    g_screen.anchorX = rt.mouseX;
    g_screen.anchorY = rt.mouseY;
    // While the picture viewer is open the hover id is frozen.
    if (!PictureViewerOpen()) g_screen.hoverId = HitTestGallery(rt.mouseX, rt.mouseY);
    const int id = g_screen.hoverId;
    // Caption and cursor sound change only when the id changes.
    if (id == g_screen.announcedId) return;
    const bool captioned = g_page.type == kGalleryPictures || g_page.type == kGalleryScenes;
    if (captioned && g_screen.caption.image != -1) {
        // The font may have changed since the page opened.
        int width = 0, height = 0;
        kit::GetSoftImageDimensions(g_screen.caption.image, &width, &height);
        // The caption is rebuilt when the message font changed its needed height.
        if (height != CaptionHeight()) MakeCaptionPicture();
    }
    if (captioned && g_screen.caption.image != -1) {
        const int image = g_screen.caption.image;
        kit::FillSoftImageColor(image, 0);
        if (id >= 1 && id <= kGalleryItemMax) {
            const GalleryItem& item = CurrentSet().items[static_cast<std::size_t>(id - 1)];
            std::string text = item.caption;
            // Picture pages caption with "seen / variants"; scene pages use the item's caption
            // text.
            if (g_page.type == kGalleryPictures) {
                char counts[32];
                std::snprintf(counts, sizeof counts, "%d / %d", item.seenCount, item.variantCount);
                text = counts;
            }
            if (g_page.captionFontSize != 0)
                DrawSizedTextToSoftImage(text, 0, 4, image, 0xFFFFFFFF, g_page.captionFontSize, g_page.captionFontSize);
            else
                DrawTextToSoftImage(text, 0, 0, image, GetGameConfig().Cell(kCellGlyphPitch));
        }
        RemakeGraph(image, g_screen.caption.graph);
    }
    g_screen.announcedId = id;
    // Moving onto empty space is silent.
    if (id != 0) PlaySystemSe(kCursorSe);
}

void HandleGalleryClick(int flags) {
    if (g_screen.interfaceHidden) {
        // On scrolling pages only a right click brings the interface back; on other pages any
        // click does.
        if (g_page.viewer.scroll == 0 || (flags & kRightButton) != 0) g_screen.interfaceHidden = false;
        return;
    }
    if (PictureViewerOpen()) {
        if ((flags & kRightButton) != 0) ClosePictureViewerOnClick();
        else if ((flags & kLeftButton) != 0) AdvancePictureViewerOnClick();
        return;
    }
    // Outside the viewers a right click leaves the gallery with the music fading.
    if ((flags & kRightButton) != 0) {
        StartBgmFadeOut(kBgmFadeStep);
        CloseGallery();
        return;
    }
    if ((flags & kLeftButton) == 0) return;
    const int h = g_screen.hoverId;
    if (h >= 1 && h <= kGalleryItemMax) {
        // A second click before the mouse moves then does nothing.
        g_screen.hoverId = 0;  // until the mouse moves
        // Copied because StartRecollection can reopen the gallery, and that rereads g_page under a
        // reference.
        const GalleryItem item = CurrentSet().items[static_cast<std::size_t>(h - 1)];
        if (g_page.type == kGalleryPictures) OpenPictureViewerOn(h);
        else if (g_page.type == kGalleryScenes) StartRecollection(item);
        else if (g_page.type == kGalleryMusic) PlayTrack(h);
    } else if (h >= kGalleryHoverButton && h < kGalleryHoverPageTab) {
        const int button = h - kGalleryHoverButton;
        if (g_page.type == kGalleryMusic) ClickMusicButton(button);
        else ClickPageButton(button);
    } else if (h >= kGalleryHoverPageTab && h < kGalleryHoverSetTab) {
        CloseGallery();
        // The tab index is the page number.
        OpenGallery(h - kGalleryHoverPageTab);
    } else if (h >= kGalleryHoverSetTab && h < kGalleryHoverSetTab + kGallerySetTabCount) {
        g_screen.currentSet = h - kGalleryHoverSetTab;
        RenderGalleryPage();
    } else if (h >= kGalleryHoverViewerFirst && h <= kGalleryHoverViewerLast) {
        HandleCharacterViewerClick(h);
    }
}

void ReleaseGalleryButton() { ReleaseCharacterViewerButton(); }

void ScrollGalleryByWheel() {
    if (g_page.type == kGalleryCharacters) ScrollCharacterViewerByWheel();
    else ZoomPictureViewerOnWheel();
}

void StepGallery() {
    if (g_page.type == kGalleryCharacters) StepCharacterViewer();
}

bool GalleryHoldsStill() {
    // Character pages and music pages with music playing always animate.
    if (g_page.type == kGalleryCharacters) return false;
    if (PictureViewerOpen()) return PictureViewerHoldsStill();
    if (g_page.type == kGalleryMusic && GetEngineStateWord(es::kMusicPlaying) != 0) return false;
    // The hovered element stays lit; any other still lit is fading out.
    const int hover = g_screen.hoverId;
    // Settled when every lit counter belongs to the hovered element.
    const auto settled = [hover](const auto& fades, int firstId) {
        for (std::size_t i = 0; i < fades.size(); ++i)
            if (fades[i] > 0 && firstId + static_cast<int>(i) != hover) return false;
        return true;
    };
    return settled(g_screen.itemFades, 1) && settled(g_screen.buttonFades, kGalleryHoverButton) &&
           settled(g_screen.setTabFades, kGalleryHoverSetTab) && settled(g_screen.pageTabFades, kGalleryHoverPageTab);
}

void CloseGallery() {
    if (g_screen.open) {
        // Each step here runs even when no page is open.
        if (g_page.type == kGalleryCharacters) CloseCharacterViewer();
        // A character page holds no sheets, but its caption and any plates
        // it named are freed like those of every other page.
        FreePagePictures();
        FreeTrackTitles();
        g_screen.open = false;
    }
    // Whatever page was last open: a replay may have added the item.
    kit::DeleteWindowMenuItem(ReplayMenuItem());
    SetEngineStateWord(es::kSaveLockLevel, 2);
    UpdateWindowMenuEnable(2);
    SetBackground("S000", kCloseTransition);
    GetModeWords().sceneMode = kSceneScript;
    // Anything that needs replay mode sets it after this call.
    SetEngineStateWord(es::kGameMode, 0);
}

void ReturnToGallery() {
    // A replay started from the scenario tree has no gallery page to go
    // back to: the tree takes it.
    if (g_screen.returnPoint.scriptName.empty()) {
        ReturnToSeltree();
        return;
    }
    GetCallStack().depth = 0;
    GetDriverEntries().resetToScriptMode();
    SetEngineStateWord(es::kGameMode, 0);
    SetBackground("S000", kNoTransition);
    ClearSprites(1);
    SkipState& skip = GetSkipState();
    // Skip is cleared so skipping in the replay does not carry on into the gallery.
    skip.skipMode = 0;
    skip.skipRequest = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    const GalleryReturnPoint back = g_screen.returnPoint;
    // The jump loads the script; block depth and program counter are then overwritten with the
    // recorded ones.
    JumpToScriptLabel(back.scriptName, 0);
    GetCallStack().currentBlockDepth = back.blockDepth;
    GetScriptSlot(kMainSlot).programCounter = back.programCounter;
    GetModeWords().scriptWaitState = kWaitNone;
    SetEngineStateWord(es::kTextWindowShown, 0);
    // OpenGallery records the return point again from the restored main slot, so the next replay
    // comes back to the same place.
    OpenGallery(g_screen.lastPage);
}

void RegisterGallery() {
    RegisterScreenSteps(ScreenSlot::kGallery, {DrawGallery, CreateGalleryGraphs});
    // 55 is VIEWER and 107 is EXIT_KAISO, as the handlers above describe.
    static constexpr std::array kCommands = {
        CommandRow{55, HandleViewer},
        CommandRow{107, HandleExitKaiso},
    };
    RegisterCommandRows(kCommands);
    // Lets code outside the gallery end a replay the same way.
    GetScreenEntries().returnToGallery = ReturnToGallery;
    RegisterGalleryDefinition();
}

}  // namespace tsuzuri
