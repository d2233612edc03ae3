/*
 * Runs the two backlog screens. The scene backlog redraws stored entries one at a time (face,
 * text, background, sprites, voice) over the live scene. It steps through them with
 * g_scenePosition, where 1 is the newest entry. On close it rebuilds the live scene from g_backup,
 * which OpenSceneBacklog filled before any entry was shown. The text backlog flattens every entry
 * into g_text's lines (a '>' header row with speaker and voices, then text rows cut to the page
 * width). It draws the visible ones into a page picture, with a scroll bar, a draggable thumb,
 * voice buttons and an exit. The base and page pictures outlive the screen and are rebuilt only
 * when their key changes or graphics memory lost them.
 */
#include "screens/backlog.h"

#include <algorithm>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/background_layer.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "screens/system_definitions.h"
#include "screens/save_load_screen.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Bits of the mouse-button flags passed to the click handlers and read from mouseButtons.
constexpr int kLeft = 1;
constexpr int kRight = 2;

constexpr int kScreenTextBacklog = 2;
constexpr int kScreenSceneBacklog = 3;
constexpr int kMenuRestricted = 3;
constexpr int kSoundOpen = 5;
constexpr int kSoundClose = 6;
constexpr int kSaveLocked = 3;
constexpr int kQuickEffect = 4;

// EngineState words.
constexpr int kBacklogTextColour = 34;
constexpr int kSceneBacklogColour = 35;
// Words that follow the view-state word: +1 zoom, +3 centre X and +4 centre Y, kept in
// viewWords[1..3] of the backup.
constexpr int kBgViewZoom = es::kBgViewState + 1;
constexpr int kBgViewCentreX = es::kBgViewState + 3;
constexpr int kBgViewCentreY = es::kBgViewState + 4;

// Configuration cells of the text backlog's layout.
constexpr int kCellBarX = 98;
constexpr int kCellBarY = 99;
constexpr int kCellTrackTop = 100;
constexpr int kCellTrackBottom = 101;
constexpr int kCellThumbX = 102;
constexpr int kCellUpY = 103;
constexpr int kCellDownY = 104;
constexpr int kCellArrowX = 105;
constexpr int kCellPageWidth = 106;
constexpr int kCellPageHeight = 107;
constexpr int kCellPageX = 108;
constexpr int kCellPageY = 109;
constexpr int kCellRowHeight = 110;
constexpr int kCellVoiceX = 111;
constexpr int kCellBlankLines = 112;
// Used when the row-height cell is 0, so no layout divides by zero.
constexpr int kDefaultRowHeight = 40;

// The interface parts, in the order the interface loads them.
enum Part { kBar, kThumb, kUp1, kUp2, kDown1, kDown2, kVoice1, kVoice2, kExit1, kExit2, kSeparator };

constexpr int kHoverUp = 1;
constexpr int kHoverDown = 2;
constexpr int kHoverBar = 3;
constexpr int kHoverExit = 4;
// Voice buttons hover as kHoverVoice plus their visible row, which keeps them clear of the codes 1
// to 4.
constexpr int kHoverVoice = 10;

TextBacklog g_text;
// 1 is the newest entry; a larger value goes further back. The entry index is the number of
// entries minus this value.
std::int32_t g_scenePosition = 1;
SceneBacklogBackup g_backup;

int Cell(int n) { return GetGameConfig().Cell(n); }
int Word(int n) { return GetEngineStateWord(n); }

// E.g. a cell of 0 gives a row height of 40.
int RowHeight() { return Cell(kCellRowHeight) != 0 ? Cell(kCellRowHeight) : kDefaultRowHeight; }
int LineCount() { return static_cast<int>(g_text.backlogLines.size()); }

// Comma-separated items, split by character so a trail byte is never taken
// for a comma.
std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = kit::FindSjisChar(text, ',', start);
        if (comma == std::string_view::npos) {
            items.emplace_back(text.substr(start));
            return items;
        }
        items.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// A handle of -1 reports a size of 0 x 0.
void ImageSize(int image, int& width, int& height) {
    width = 0;
    height = 0;
    if (image != -1) kit::GetSoftImageDimensions(image, &width, &height);
}

void FreePicture(TextBacklogPicture& picture) {
    kit::DeleteGraphHandle(picture.graph);
    kit::DeleteSoftImageHandle(picture.image);
    picture = TextBacklogPicture{};
}

// The base and the page are a full screen and most of one: making them
// anew at every opening cost more than the rest of the opening together, so
// they stay from one opening to the next while what they are made from
// stays the same. A picture or graph that cleared graphics memory took is
// noticed by its handle, which the kit never hands out again.
struct KeptPictureKey {
    bool dark = false;
    std::uint32_t colour = 0;
    int width = 0;
    int height = 0;
    bool operator==(const KeptPictureKey&) const = default;
};
KeptPictureKey g_baseKey;
KeptPictureKey g_pageKey;

// A handle counts as alive only while the kit can still report its size.
bool ImageAlive(int image) { return image != -1 && kit::GetSoftImageDimensions(image, nullptr, nullptr) == 0; }
bool GraphAlive(int graph) { return graph != -1 && kit::GetGraphSize(graph, nullptr, nullptr) == 0; }

// Keeps the picture when its key is unchanged and it still exists; else
// frees it and says so, for the caller to make it again.
bool KeepPicture(TextBacklogPicture& picture, KeptPictureKey& kept, const KeptPictureKey& key) {
    if (kept == key && ImageAlive(picture.image)) return true;
    FreePicture(picture);
    kept = key;
    return false;
}

// A kept picture keeps its graph; only a graph the kit no longer knows is made again.
void RemakeGraphIfGone(const TextBacklogPicture& picture, int& graph) {
    if (!GraphAlive(graph)) RemakeGraph(picture.image, graph);
}

// Coordinates are in game space and are shifted by the letterbox; a missing graph is skipped.
void DrawOnGame(int x, int y, int graph) {
    if (graph == -1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(rt.letterboxX + x, rt.letterboxY + y, graph, 1);
}

// Half-open on the right and bottom edges.
bool Inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// Shared by both closes: clears skipping and its mirror word, the system screen state and the
// window menu restriction.
void LeaveSystemScreen() {
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    GetModeWords().systemScreenState = 0;
    UpdateWindowMenuEnable(0);
}

// ---- scene backlog ----

void SplitLines(std::string_view text, std::vector<std::string>& lines) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);  // LF is never a trail byte
        if (feed == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return;
        }
        lines.emplace_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

bool IsMovingBackground(int mode) { return mode == kBgViewMovie || mode == kBgViewSequence; }

// The stored string is name,zoom,centreX,centreY. E.g. "bg01,200,320,240" shows bg01 in a large
// view at zoom 200 centred on 320,240.
void ShowSceneString(const std::string& scene) {
    const std::vector<std::string> args = SplitItems(scene);
    const int zoom = args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
    // A movie or picture sequence is no large view: it stops before the
    // entry's background, which then shows plainly or zoomed as stored. The
    // close starts it again from the backup.
    if (IsMovingBackground(Word(es::kBgViewState))) StartBgAnimation("");
    if (zoom != 0) {
        // A view already on keeps its state and only takes the new words.
        if (Word(es::kBgViewState) == 0) SetEngineStateWord(es::kBgViewState, 1);
        SetEngineStateWord(kBgViewZoom, zoom);
        SetEngineStateWord(kBgViewCentreX, args.size() > 2 ? std::atoi(args[2].c_str()) : 0);
        SetEngineStateWord(kBgViewCentreY, args.size() > 3 ? std::atoi(args[3].c_str()) : 0);
    } else if (Word(es::kBgViewState) != 0) {
        // With no zoom, any view still on is put into state 3 so the background shows plainly.
        SetEngineStateWord(es::kBgViewState, 3);
    }
    SetBackground(args[0], kQuickEffect);
}

void ShowSpritesString(const std::string& sprites) {
    SceneNames& names = GetSceneNames();
    for (std::string& name : names.sprites) name.clear();
    int count = 0;
    if (!sprites.empty()) {
        for (const std::string& item : SplitItems(sprites)) {
            if (!item.empty() && item[0] >= '0' && item[0] <= '9') {
                GetLastSpriteLine() = std::atoi(item.c_str());
                continue;
            }
            if (count < kSceneSpriteNameCount) names.sprites[static_cast<std::size_t>(count++)] = item;
        }
    }
    SetEngineStateWord(es::kSpriteCount, count);
    ShowSprites(kQuickEffect);
}

// Only lists.text is indexed without a check, as the caller derives index from its size; the other
// lists may be shorter.
void ShowEntry(int index) {
    const BacklogLists& lists = GetBacklogLists();
    // A damaged save can leave the lists out of step: what is missing is skipped.
    const auto at = [index](const std::vector<std::string>& list) -> const std::string* {
        return static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)] : nullptr;
    };
    // The page as it first showed: its face beside it and the text in the
    // room the face leaves, or no face and the whole width. The face comes
    // first, as the layout takes its room.
    const std::string* face = at(lists.face);
    if (face != nullptr && !face->empty()) SetFace(*face, -1);
    else HideFace();
    std::vector<std::string> lines;
    SplitLines(lists.text[static_cast<std::size_t>(index)], lines);
    LayoutStoredText(static_cast<std::uint32_t>(Word(kSceneBacklogColour)), lines);
    if (const std::string* scene = at(lists.scene); scene != nullptr && !scene->empty()) ShowSceneString(*scene);
    if (const std::string* sprites = at(lists.sprites); sprites != nullptr) ShowSpritesString(*sprites);
    // The voice entry is speaker,voicefile: the voice plays only when a file is named, and the
    // speaker name is set either way.
    if (const std::string* voice = at(lists.voice); voice != nullptr) {
        const std::vector<std::string> args = SplitItems(*voice);
        if (args.size() > 1 && !args[1].empty()) PlayVoice(args[1]);
        SetSpeakerName(args[0], Word(kSceneBacklogColour));
    }
}

// A close without an open (a reset) finds no kept names and clears them.
void RestoreSpriteNames() {
    // Slots beyond the backup are cleared.
    std::array<std::string, kSceneSpriteNameCount>& names = GetSceneNames().sprites;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = i < g_backup.sprites.size() ? g_backup.sprites[i] : "";
}

void RestoreViewWords() {
    SetEngineStateWord(kBgViewZoom, g_backup.viewWords[1]);
    SetEngineStateWord(kBgViewCentreX, g_backup.viewWords[2]);
    SetEngineStateWord(kBgViewCentreY, g_backup.viewWords[3]);
}

// The background the scene had, in the view mode it had. A movie or
// picture sequence is not a large view to open again: whatever view the
// entries left ends, and the movie mode or the sequence comes back after
// the background.
void RestoreBackground() {
    RestoreViewWords();
    const int kept = g_backup.viewWords[0];
    const bool keptMoving = IsMovingBackground(kept);
    const int view = Word(es::kBgViewState);
    if (view != kBgViewPlain && !IsMovingBackground(view) && (kept == kBgViewPlain || keptMoving))
        SetEngineStateWord(es::kBgViewState, kBgViewEnding);
    else if (view == kBgViewPlain && kept != kBgViewPlain && !keptMoving)
        SetEngineStateWord(es::kBgViewState, kBgViewRequested);
    SetBackground(GetSceneNames().background, kQuickEffect);
    if (!keptMoving) return;
    // Ending a view clears the view words, which the scene had kept.
    RestoreViewWords();
    if (kept == kBgViewSequence && !g_backup.bgAnimation.empty()) StartBgAnimation(g_backup.bgAnimation);
    else if (kept == kBgViewMovie) SetEngineStateWord(es::kBgViewState, kBgViewMovie);
}

// The text is laid out again from the live message lines in the colour kept at opening, and the
// speaker is both shown and stored.
void RestoreLiveScene() {
    LayoutStoredText(g_backup.messageColour, GetMessageLines());
    RestoreBackground();
    SceneNames& names = GetSceneNames();
    RestoreSpriteNames();
    SetEngineStateWord(es::kSpriteCount, g_backup.spriteCount);
    ShowSprites(kQuickEffect);
    SetSpeakerName(g_backup.speaker, static_cast<std::int32_t>(g_backup.messageColour));
    names.speaker = g_backup.speaker;
}

// ---- text backlog ----

void BuildLines() {
    const BacklogLists& lists = GetBacklogLists();
    const int blanks = std::max(0, Cell(kCellBlankLines));
    g_text.backlogLines.clear();
    for (std::size_t i = 0; i < lists.text.size(); ++i) {
        for (int b = 0; b < blanks; ++b) g_text.backlogLines.emplace_back();
        const std::string voice = i < lists.voice.size() ? lists.voice[i] : std::string(",");
        const std::size_t comma = kit::FindSjisChar(voice, ',');
        const bool speakerOrVoices =
            comma == std::string::npos ? !voice.empty() : (comma > 0 || comma + 1 < voice.size());
        if (speakerOrVoices) g_text.backlogLines.push_back(">" + voice);
        for (std::string& row : CutBacklogRows(lists.text[i], g_text.bytesPerRow))
            g_text.backlogLines.push_back(std::move(row));
    }
}

int PartGraph(Part part) { return g_text.partGraphs[static_cast<std::size_t>(part)]; }
int PartImage(Part part) { return GetInterfacePictures().backlogParts[static_cast<std::size_t>(part)]; }

// Step 9: the thumb follows the mouse and the page follows the thumb.
void FollowThumb() {
    const int bottom = Cell(kCellTrackBottom);
    if (bottom <= 0) return;  // no track to divide by
    int y = GetEngineRuntime().mouseY - Cell(kCellBarY) - Cell(kCellTrackTop) - g_text.thumbHeight / 2;
    y = std::clamp(y, 0, bottom);
    const int hidden = LineCount() - g_text.visibleRows + 1;
    g_text.backlogPosition = std::max(1, hidden * (bottom - y) / bottom + 1);
    RenderTextBacklogPage();
}

bool HasMoreLinesThanRows() { return LineCount() > g_text.visibleRows; }

// Raising the position shows older lines; it can reach one past the line count, where the page is
// already at its oldest.
void LineBack() {
    if (g_text.backlogPosition > LineCount()) return;
    ++g_text.backlogPosition;
    RenderTextBacklogPage();
}

// Position 1 shows the newest lines, so it goes no lower.
void LineForward() {
    if (g_text.backlogPosition <= 1) return;
    --g_text.backlogPosition;
    RenderTextBacklogPage();
}

}  // namespace

TextBacklog& GetTextBacklog() { return g_text; }
std::int32_t& GetSceneBacklogPosition() { return g_scenePosition; }
const SceneBacklogBackup& GetSceneBacklogBackup() { return g_backup; }

// Empties the live message lines and every backlog list.
void ClearBacklog() {
    GetMessageLines().clear();
    GetBacklogLists() = BacklogLists{};
}

// Cuts by Shift-JIS character so a row never ends inside one. A newline ends a row and is
// consumed, and blank lines stay as empty rows. E.g. a limit of 4 cuts "abcdef" into "abcd" and
// "ef". A limit below 1 counts as 1, and empty text gives no rows.
std::vector<std::string> CutBacklogRows(std::string_view text, int bytesPerRow) {
    std::vector<std::string> rows;
    const std::size_t limit = static_cast<std::size_t>(std::max(bytesPerRow, 1));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        std::size_t last = pos;  // where the last character taken begins
        bool fed = false;
        while (end < text.size()) {
            if (text[end] == '\n') {
                fed = true;
                break;
            }
            const std::size_t next = kit::NextSjisChar(text, end);
            // The first character always goes in, so every row makes progress.
            if (next - pos > limit && end > pos) {
                // The message window's line-start rule: a character that may
                // not begin a line stays on this one when it ends the text,
                // else takes the character before it to the next row.
                if (GetKinsokuClassAt(text, end) != 0) {
                    if (next == text.size() || text[next] == '\n') {
                        end = next;
                        fed = next < text.size();
                    } else if (last > pos && GetKinsokuClassAt(text, last) == 0) end = last;
                }
                break;
            }
            last = end;
            end = next;
        }
        rows.emplace_back(text.substr(pos, end - pos));
        pos = fed ? end + 1 : end;
    }
    return rows;
}

// Works only in scene modes 1 to 3. The backup is taken before anything changes, and the newest
// entry shows first; with no entries the live scene stays.
void OpenSceneBacklog() {
    ModeWords& modes = GetModeWords();
    if (modes.sceneMode < 1 || modes.sceneMode > 3) return;
    const SceneNames& names = GetSceneNames();
    g_backup.messageColour = GetMessageState().lineColour;
    g_backup.lastSpriteLine = GetLastSpriteLine();
    g_backup.spriteCount = Word(es::kSpriteCount);
    g_backup.background = names.background;
    g_backup.bgAnimation = names.bgAnimation;
    g_backup.speaker = names.speaker;
    g_backup.face = names.face;
    g_backup.faceRoom = GetFaceImage().width;
    g_backup.sprites.assign(names.sprites.begin(), names.sprites.end());
    g_backup.viewWords = {Word(es::kBgViewState), Word(kBgViewZoom), Word(kBgViewCentreX), Word(kBgViewCentreY)};
    UpdateWindowMenuEnable(kMenuRestricted);
    FinishGlyphReveal();
    modes.systemScreenState = kScreenSceneBacklog;
    // Each entry shows its own face (ShowEntry); with no entry the live
    // scene stays as it is, face included.
    g_scenePosition = 1;
    SetEngineStateWord(es::kTextWindowShown, 1);
    ShowSceneBacklogEntry(0);
}

// A nonzero restore rebuilds the live scene from the backup instead of showing an entry.
void ShowSceneBacklogEntry(int restore) {
    if (restore != 0) {
        RestoreLiveScene();
        return;
    }
    // E.g. 5 entries at position 1 give index 4, the newest; no entries give -1 and nothing shows.
    const int index = static_cast<int>(GetBacklogLists().text.size()) - g_scenePosition;
    if (index < 0) return;
    ShowEntry(index);
}

// The kept names and count are put back before RestoreLiveScene shows them, and the last sprite
// line the entries changed is reset at the end.
void CloseSceneBacklog() {
    SceneNames& names = GetSceneNames();
    SetEngineStateWord(es::kSpriteCount, g_backup.spriteCount);
    RestoreSpriteNames();
    names.background = g_backup.background;
    if (!g_backup.face.empty()) {
        SetFace(g_backup.face, 0);
    } else {
        // No face; the room of one hidden on this page stays until the next.
        SetFace("", -1);
        RestoreFaceRoom(g_backup.faceRoom);
    }
    ShowSceneBacklogEntry(1);
    LeaveSystemScreen();
    GetLastSpriteLine() = g_backup.lastSpriteLine;
}

// A right click closes. A left click steps one entry newer, and closes once the newest is already
// shown.
void HandleSceneBacklogClick(int flags) {
    if ((flags & kRight) != 0) {
        CloseSceneBacklog();
    } else if ((flags & kLeft) != 0) {
        if (g_scenePosition <= 1) {
            CloseSceneBacklog();
            return;
        }
        --g_scenePosition;
        ShowSceneBacklogEntry(0);
    }
}

// Wheel up steps one entry older and stops at the oldest; wheel down acts as a left click.
void ScrollSceneBacklogByWheel() {
    const int delta = GetEngineRuntime().wheelDelta;
    if (delta > 0) {
        if (g_scenePosition >= static_cast<int>(GetBacklogLists().text.size())) return;
        ++g_scenePosition;
        ShowSceneBacklogEntry(0);
    } else if (delta < 0) {
        HandleSceneBacklogClick(kLeft);
    }
}

// Does nothing at save-lock level 3. The position goes back to the newest lines and the drag and
// hover are reset.
void OpenTextBacklog() {
    if (Word(es::kSaveLockLevel) == kSaveLocked) return;
    UpdateWindowMenuEnable(kMenuRestricted);
    PlaySystemSe(kSoundOpen);
    GetModeWords().systemScreenState = kScreenTextBacklog;
    g_text.backlogPosition = 1;
    g_text.thumbDragging = false;
    g_text.hover = 0;

    FreePicture(g_text.arrowStyle);
    const SystemLayout& layout = GetSystemLayout();
    const EngineRuntime& rt = GetEngineRuntime();
    const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    const bool dark = layout.backlogDark[3] != 0;
    // Packs the layout's dark colour as ARGB: element 3 becomes alpha and elements 0 to 2 the
    // colour bytes, each clamped to 0..255. E.g. {0,0,0,128} gives 0x80000000.
    const std::uint32_t darkColour = byte(layout.backlogDark[3]) << 24 | byte(layout.backlogDark[0]) << 16 |
                                     byte(layout.backlogDark[1]) << 8 | byte(layout.backlogDark[2]);
    // The key holds the game size, so a resized game makes a new base.
    if (!KeepPicture(g_text.base, g_baseKey, {dark, dark ? darkColour : 0, rt.gameWidth, rt.gameHeight})) {
        if (dark) {
            g_text.base.image = kit::CreateArgbSoftImage(rt.gameWidth, rt.gameHeight);
            kit::FillSoftImageColor(g_text.base.image, darkColour);
        } else {
            g_text.base.image = LoadInterfaceImage("sys_bl_base");
        }
    }
    const int pageWidth = std::max(Cell(kCellPageWidth), 1);
    const int pageHeight = std::max(Cell(kCellPageHeight), 1);
    if (!KeepPicture(g_text.page, g_pageKey, {false, 0, pageWidth, pageHeight}))
        g_text.page.image = kit::CreateArgbSoftImage(pageWidth, pageHeight);
    if (layout.backlogType != 0) g_text.arrowStyle.image = LoadInterfaceImage("sys_bl_om");
    ImageSize(layout.backlogType != 0 ? g_text.arrowStyle.image : PartImage(kUp1), g_text.arrowWidth,
              g_text.arrowHeight);
    ImageSize(PartImage(kBar), g_text.barWidth, g_text.barHeight);
    ImageSize(PartImage(kThumb), g_text.thumbWidth, g_text.thumbHeight);
    ImageSize(PartImage(kVoice1), g_text.voiceWidth, g_text.voiceHeight);

    // A pitch of 0 would divide by zero; a row always holds one character.
    const int pitch = GetInterfacePictures().backlogPitchX;
    // Two bytes per glyph cell, less one cell. E.g. a page 600 wide with pitch 24 gives 600 / 24 *
    // 2 - 2 = 48 bytes.
    g_text.bytesPerRow = pitch > 0 ? std::max(pageWidth / pitch * 2 - 2, 1) : 1;
    // E.g. a page 420 high with rows of 40 gives (420 - 20) / 40 = 10 rows, capped at the maximum.
    g_text.visibleRows = std::clamp((Cell(kCellPageHeight) - 20) / RowHeight(), 0, kBacklogVisibleRowsMax);
    BuildLines();

    CreateTextBacklogGraphs();
    for (std::string& voice : g_text.rowVoices) voice.clear();
    RenderTextBacklogPage();
}

// Frees the arrow style and every part graph and empties the lines, so an opening must come before
// the next draw.
void CloseTextBacklog() {
    PlaySystemSe(kSoundClose);
    // The base and the page stay for the next opening.
    FreePicture(g_text.arrowStyle);
    for (int& graph : g_text.partGraphs) {
        kit::DeleteGraphHandle(graph);
        graph = -1;
    }
    g_text.backlogLines.clear();
    g_text.thumbDragging = false;
    LeaveSystemScreen();
}

// Which lines show follows from the position. E.g. 50 lines, 10 rows and position 1 give first 40,
// the newest ten; position 41 gives first 0.
void RenderTextBacklogPage() {
    if (g_text.page.image == -1) return;
    kit::FillSoftImageColor(g_text.page.image, 0);
    for (std::string& voice : g_text.rowVoices) voice.clear();
    const int rowHeight = RowHeight();
    const int visible = g_text.visibleRows;
    const int count = LineCount();
    const int first = std::max(0, count + 1 - visible - g_text.backlogPosition);
    const int pitch = Cell(kCellGlyphPitch);
    const std::uint32_t colour = static_cast<std::uint32_t>(Word(kBacklogTextColour));
    for (int r = 0; r < visible && first + r < count; ++r) {
        const std::string& line = g_text.backlogLines[static_cast<std::size_t>(first + r)];
        if (line.empty()) continue;
        if (line[0] != '>') {
            DrawTextToSoftImageColored(line, 0, r * rowHeight, colour, g_text.page.image, pitch);
            continue;
        }
        const int separator = PartImage(kSeparator);
        // A header row below the first two gets the separator image 16 pixels into the row above
        // it.
        if (r > 1 && separator != -1) {
            int w = 0, h = 0;
            ImageSize(separator, w, h);
            kit::TransferSoftImageRect(g_text.page.image, 0, (r - 1) * rowHeight + 16, separator, 0, 0, w, h);
        }
        const std::vector<std::string> items = SplitItems(std::string_view(line).substr(1));
        if (!items[0].empty()) DrawTextToSoftImageColored(items[0], 0, r * rowHeight, colour, g_text.page.image, pitch);
        int row = r;
        // Each named voice takes the next row's voice button, starting at the header row, so the
        // buttons sit beside the text rows that follow it.
        for (std::size_t v = 1; v < items.size() && row < visible; ++v) {
            if (items[v].empty()) continue;
            g_text.rowVoices[static_cast<std::size_t>(row++)] = items[v];
        }
    }
    RemakeGraph(g_text.page.image, g_text.page.graph);
    const int track = Cell(kCellTrackBottom) - Cell(kCellTrackTop);
    // The thumb offset follows the first shown line, reaching the track's full length at the
    // newest page. E.g. track 200, first 20, 50 lines and 10 rows give 200 * 20 / 40 = 100.
    g_text.thumbOffset = count > visible ? track * first / (count - visible) : 0;
}

void DrawTextBacklog() {
    const SystemLayout& layout = GetSystemLayout();
    const TextBacklog& t = g_text;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawOnGame(0, 0, t.base.graph);
    const int barX = Cell(kCellBarX);
    const int barY = Cell(kCellBarY);
    DrawOnGame(barX, barY, PartGraph(kBar));
    const int arrowX = barX + Cell(kCellArrowX);
    const int upY = barY + Cell(kCellUpY);
    const int downY = barY + Cell(kCellDownY);
    // Type 1 draws only a highlight, offset 2 pixels up and left, over a hovered arrow; other
    // types draw the normal or hovered arrow part.
    if (layout.backlogType == 1) {
        if (t.hover == kHoverUp) DrawOnGame(arrowX - 2, upY - 2, t.arrowStyle.graph);
        if (t.hover == kHoverDown) DrawOnGame(arrowX - 2, downY - 2, t.arrowStyle.graph);
    } else {
        DrawOnGame(arrowX, upY, PartGraph(t.hover == kHoverUp ? kUp2 : kUp1));
        DrawOnGame(arrowX, downY, PartGraph(t.hover == kHoverDown ? kDown2 : kDown1));
    }
    DrawOnGame(barX + Cell(kCellThumbX), barY + Cell(kCellTrackTop) + t.thumbOffset, PartGraph(kThumb));
    const int pageY = Cell(kCellPageY);
    DrawOnGame(Cell(kCellPageX), pageY, t.page.graph);
    DrawOnGame(layout.backlogExit.x1, layout.backlogExit.y1, PartGraph(t.hover == kHoverExit ? kExit2 : kExit1));
    for (int r = 0; r < t.visibleRows; ++r) {
        if (t.rowVoices[static_cast<std::size_t>(r)].empty()) continue;
        DrawOnGame(Cell(kCellVoiceX), pageY + RowHeight() * r,
                   PartGraph(t.hover == kHoverVoice + r ? kVoice2 : kVoice1));
    }
}

// Registered as the screen's graph step. The base and page graphs are made only when missing; the
// arrow style and parts are always made.
void CreateTextBacklogGraphs() {
    RemakeGraphIfGone(g_text.base, g_text.base.graph);
    RemakeGraphIfGone(g_text.page, g_text.page.graph);
    RemakeGraph(g_text.arrowStyle.image, g_text.arrowStyle.graph);
    const auto& parts = GetInterfacePictures().backlogParts;
    for (std::size_t i = 0; i < parts.size(); ++i) RemakeGraph(parts[i], g_text.partGraphs[i]);
}

// While dragging, only the thumb moves and no hover is set. Otherwise later tests win: bar, then
// arrows, exit and voice rows. The bar area reaches one thumb height below the track bottom.
void UpdateTextBacklogHover() {
    g_text.hover = 0;
    if (g_text.thumbDragging) {
        FollowThumb();
        return;
    }
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.mouseX;
    const int y = rt.mouseY;
    const int barY = Cell(kCellBarY);
    const int arrowX = Cell(kCellBarX) + Cell(kCellArrowX);
    if (x >= arrowX && x < arrowX + g_text.arrowWidth) {
        const int top = barY + Cell(kCellTrackTop);
        if (y >= top && y < barY + Cell(kCellTrackBottom) + g_text.thumbHeight) g_text.hover = kHoverBar;
        if (Inside(x, y, arrowX, barY + Cell(kCellUpY), g_text.arrowWidth, g_text.arrowHeight)) g_text.hover = kHoverUp;
        if (Inside(x, y, arrowX, barY + Cell(kCellDownY), g_text.arrowWidth, g_text.arrowHeight))
            g_text.hover = kHoverDown;
    }
    const LayoutRect& exit = GetSystemLayout().backlogExit;
    if (x >= exit.x1 && x < exit.x2 && y >= exit.y1 && y < exit.y2) g_text.hover = kHoverExit;
    for (int r = 0; r < g_text.visibleRows; ++r) {
        if (g_text.rowVoices[static_cast<std::size_t>(r)].empty()) continue;
        if (Inside(x, y, Cell(kCellVoiceX), Cell(kCellPageY) + RowHeight() * r, g_text.voiceWidth, g_text.voiceHeight))
            g_text.hover = kHoverVoice + r;
    }
}

void HandleTextBacklogClick(int flags) {
    if ((flags & kRight) != 0) {
        CloseTextBacklog();
        return;
    }
    if ((flags & kLeft) == 0) return;
    const int hover = g_text.hover;
    // A voice hover plays that row's voice; the exit closes; the bar starts a drag and moves the
    // thumb at once only when lines overflow the page.
    if (hover >= kHoverVoice && hover < kHoverVoice + g_text.visibleRows) {
        PlayVoice(g_text.rowVoices[static_cast<std::size_t>(hover - kHoverVoice)]);
    } else if (hover == kHoverExit) {
        CloseTextBacklog();
    } else if (hover == kHoverBar) {
        g_text.thumbDragging = true;
        if (HasMoreLinesThanRows()) FollowThumb();
    }
}

void ReleaseTextBacklogButton() { g_text.thumbDragging = false; }

// Wheel up shows older lines and wheel down newer ones.
void ScrollTextBacklogByWheel() {
    const int delta = GetEngineRuntime().wheelDelta;
    if (delta > 0) LineBack();
    else if (delta < 0) LineForward();
}

// While the left button stays down over an arrow, each call scrolls one line.
void StepTextBacklog() {
    if ((GetEngineRuntime().mouseButtons & kLeft) == 0) return;
    if (g_text.hover == kHoverUp) LineBack();
    else if (g_text.hover == kHoverDown) LineForward();
}

// Registers the draw and graph steps for the text backlog slot, then the opening entry.
void RegisterBacklog() {
    RegisterScreenSteps(ScreenSlot::kTextBacklog, {DrawTextBacklog, CreateTextBacklogGraphs});
    // The quick button opens it from below.
    GetScreenEntries().openTextBacklog = OpenTextBacklog;
}

}  // namespace tsuzuri
