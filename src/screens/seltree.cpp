/*
 * Runs the scenario tree screen, a three-level menu read from a definition script, from which a
 * seen scene can be replayed. OpenSeltree reads the table into the click maps' slot, and
 * ReadSeltreeDefinition turns its lines into nodes and layout. BuildSeltreeLevel lists the current
 * level's nodes, loads that level's background and draws the seen nodes' texts into it before
 * graph handles are made from it. UpdateSeltreeHover turns the mouse position into one hover id,
 * which HandleSeltreeClick and DrawSeltree both read. Every function works on one file-wide
 * Seltree state, whose return point carries the main script's place and the tree's level,
 * selection and page across a replay.
 */
#include "screens/seltree.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "presentation/graphics_restore.h"
#include "script/command_arguments.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/script_slot.h"
#include "script/variable_space.h"
#include "screens/backlog.h"
#include "screens/save_load_screen.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// The one screen state shared by every function here and handed out by GetSeltree. Its hover field
// holds 0 for nothing, n + 1 for the n-th listed node, or one of the exit, arrow and tab ids.
Seltree g_tree;

// The table is read in the click maps' slot: slot 1 may hold a CALL2
// sub-script that is still running.
constexpr int kTableSlot = kClickMapTableSlot;
// Bit of the click flags that marks the right button, which acts as the exit button does.
constexpr int kRightButton = 2;
constexpr int kTreeMusic = 35;
constexpr int kTreeTransition = 2;
constexpr int kReplayTransition = 3;
constexpr int kReplayMusicFade = 500;
constexpr int kSkipAfterChoice = 55;  // `UserConfiguration` word
// Save lock levels, passed both to the save lock word and to UpdateWindowMenuEnable: 1 while the
// tree shows, 2 during a replay.
constexpr int kSaveLockTree = 1;
constexpr int kSaveLockReplay = 2;
// Offset of the level-1 seen/total counter from its node's position, and that counter's text size.
constexpr int kCounterX = 304;
constexpr int kCounterY = 14;
constexpr int kCounterSize = 20;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr int kUnusableTabLevel = 128;  // half strength

// The node mark a line starts with, or 0.
int NodeKind(std::string_view line) {
    // Each mark is converted to its Shift-JIS form once. Its position in this list plus one is the
    // kind, so the order here fixes each mark's kind number.
    static const std::string marks[] = {kit::Sj("●"), kit::Sj("▲"), kit::Sj("○"), kit::Sj("・")};
    for (int k = 0; k < 4; ++k)
        if (line.starts_with(marks[k])) return k + 1;
    return 0;
}

void ReadDesc(std::string_view line) {
    // "DESC" and the level's digit 1 to 3; any other character counts as 1.
    int level = 0;
    // The digit is read relative to '1', so DESC2 gives level 1. DESC0 gives -1 and a digit above
    // the levels gives a level too high; both are reported and dropped below.
    if (line.size() > 4 && line[4] >= '0' && line[4] <= '9') level = line[4] - '1';
    if (level < 0 || level >= kSeltreeLevels) {
        ReportScriptMessage(kScriptError, "seltree: " + std::string(line) + kit::Sj(" の段が範囲外なので無視した"));
        return;
    }
    for (int k = 0; k < kSeltreeTextLines; ++k) {
        SeltreeTextPlace& place = g_tree.layout.desc[static_cast<std::size_t>(level)][static_cast<std::size_t>(k)];
        place.dx = GetArgumentNumber(line, 1 + 3 * k);
        place.dy = GetArgumentNumber(line, 2 + 3 * k);
        place.size = GetArgumentNumber(line, 3 + 3 * k);
    }
}

void ReadNode(std::string_view line, int kind, bool full) {
    // Nodes past kSeltreeMaxNodes are dropped, with one report for each dropped line.
    if (static_cast<int>(g_tree.nodes.size()) >= kSeltreeMaxNodes) {
        ReportScriptMessage(kScriptError, kit::Sj("seltree: 項目が多すぎるので残りを無視した"));
        return;
    }
    // Arguments are counted from after the mark, so the flag is argument 0 here. The EXIT, PAGE
    // and DESC lines instead start their numbers at 1.
    const std::string_view rest = line.substr(2);  // after the two-byte mark
    SeltreeNode node;
    node.kind = kind;
    node.flag = GetArgumentNumber(rest, 0);
    node.x = GetArgumentNumber(rest, 1);
    node.y = GetArgumentNumber(rest, 2);
    node.text = GetArgument(rest, 3);
    node.picture = GetArgument(rest, 4);
    node.thumbnail = GetArgument(rest, 5);
    node.thumbnailX = GetArgumentNumber(rest, 6);
    node.thumbnailY = GetArgumentNumber(rest, 7);
    // FULL sets each node's flag before the test below, so every node read that way counts as
    // seen.
    if (full) SetPersistentFlag(node.flag);
    node.seen = TestPersistentFlag(node.flag) != 0;
    g_tree.nodes.push_back(std::move(node));
}

// The index of the n-th node of the kind from first on, or -1.
int FindNth(int first, int kind, int n) {
    // The i >= 0 test makes a start of -1, as PageStart returns for a missing page, give -1 too. n
    // counts down, so n = 0 returns the first node of the kind.
    for (int i = first; i >= 0 && i < static_cast<int>(g_tree.nodes.size()); ++i) {
        if (g_tree.nodes[static_cast<std::size_t>(i)].kind != kind) continue;
        if (n-- == 0) return i;
    }
    return -1;
}

// The node after the chosen chapter's page-th page break (the chapter
// itself for page 0); -1 when there is no such place. The search goes on past
// the chapter's end, as the tabs beyond its pages lead there.
int PageStart(int chapter) {
    if (chapter == -1) return -1;
    // For example, page 2 looks for the second page break after the chapter (FindNth with n = 1)
    // and starts at the node after it.
    if (g_tree.page == 0) return chapter + 1;
    const int pageBreak = FindNth(chapter + 1, kSeltreePageBreak, g_tree.page - 1);
    return pageBreak == -1 ? -1 : pageBreak + 1;
}

void List(int index) {
    // Listing stops silently at kSeltreeMaxListed entries.
    if (static_cast<int>(g_tree.listed.size()) >= kSeltreeMaxListed) return;
    g_tree.listed.push_back(index);
}

void FreePicture(SeltreePicture& picture) {
    if (picture.graph != -1) kit::DeleteGraphHandle(picture.graph);
    if (picture.image != -1) kit::DeleteSoftImageHandle(picture.image);
    picture = SeltreePicture{};
}

void LoadPicture(SeltreePicture& picture, std::string_view name) {
    // Only the soft image is loaded here. Its graph handle is made later by RemakeGraph, after any
    // text has been drawn into the image.
    FreePicture(picture);
    picture.image = LoadArchiveImage(name);
}

void Size(const SeltreePicture& picture, int& width, int& height) {
    width = 0;
    height = 0;
    // A missing image gives a 0 by 0 size, which Inside never matches.
    if (picture.image != -1) kit::GetSoftImageDimensions(picture.image, &width, &height);
}

void FreeLevelPictures() {
    FreePicture(g_tree.background);
    FreePicture(g_tree.hovered);
    FreePicture(g_tree.mask);
    // A zero cell size keeps UpdateSeltreeHover from finding any node until a new mask sets the
    // size.
    g_tree.cellWidth = 0;
    g_tree.cellHeight = 0;
}

void FreeAllPictures() {
    FreeLevelPictures();
    for (SeltreePicture& picture : g_tree.exit) FreePicture(picture);
    for (SeltreePicture& picture : g_tree.arrows) FreePicture(picture);
    for (auto& tab : g_tree.tabs)
        for (SeltreePicture& picture : tab) FreePicture(picture);
}

void LoadControls() {
    LoadPicture(g_tree.exit[0], "ST_EXIT");
    LoadPicture(g_tree.exit[1], "ST_EXIT_ONM");
    // The order 0 left, 1 left hovered, 2 right, 3 right hovered is what DrawSeltree indexes by.
    const char* arrows[] = {"PG_L", "PG_L_ONM", "PG_R", "PG_R_ONM"};
    for (std::size_t k = 0; k < g_tree.arrows.size(); ++k) LoadPicture(g_tree.arrows[k], arrows[k]);
    for (int k = 0; k < kSeltreeTabs; ++k) {
        char name[16];
        // Tabs are named PG_P1 upward, each with an _ONM hovered form.
        std::snprintf(name, sizeof name, "PG_P%d", k + 1);
        auto& tab = g_tree.tabs[static_cast<std::size_t>(k)];
        LoadPicture(tab[0], name);
        LoadPicture(tab[1], std::string(name) + "_ONM");
    }
    // The hit boxes of both arrows take the left arrow's size, and every tab takes the first tab's
    // size.
    Size(g_tree.arrows[0], g_tree.arrowWidth, g_tree.arrowHeight);
    Size(g_tree.tabs[0][0], g_tree.tabWidth, g_tree.tabHeight);
}

void RemakeLevelGraphs() {
    RemakeGraph(g_tree.background.image, g_tree.background.graph);
    RemakeGraph(g_tree.hovered.image, g_tree.hovered.graph);
    RemakeGraph(g_tree.mask.image, g_tree.mask.graph);
}

// The lines of a node's text, split at "\N" by character (a trail byte may
// be a backslash); lines beyond the five a level places are left out.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    // The loop stops once the lines are full, so text after the last placed line is never scanned.
    while (pos < text.size() && static_cast<int>(lines.size()) < kSeltreeTextLines) {
        // Only bytes at the start of a character are tested, because pos moves by whole
        // characters. For example, "A\NB" gives "A" and "B".
        if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == 'N') {
            lines.emplace_back(text.substr(start, pos - start));
            pos += 2;
            start = pos;
            continue;
        }
        pos = kit::NextSjisChar(text, pos);
    }
    // What follows the last break is the final line. A trailing \N leaves it empty, so "A\N" gives
    // "A" and "".
    if (static_cast<int>(lines.size()) < kSeltreeTextLines) lines.emplace_back(text.substr(std::min(start, text.size())));
    return lines;
}

// The sized texts advance as the save screen's do, at 1.3 times their size.
int SizedPitch(int size) { return size * 13 / 10; }

bool Inside(int x, int y, int left, int top, int width, int height) {
    // The box is half-open: a point at left + width or top + height is outside.
    return x >= left && x < left + width && y >= top && y < top + height;
}

const SeltreeNode& ListedNode(int position) {
    return g_tree.nodes[static_cast<std::size_t>(g_tree.listed[static_cast<std::size_t>(position)])];
}

void DrawOnGame(int x, int y, const SeltreePicture& picture, int transparent) {
    // A picture without a graph is skipped. Positions are in game coordinates and are shifted by
    // the letterbox offset.
    if (picture.graph == -1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(rt.letterboxX + x, rt.letterboxY + y, picture.graph, transparent);
}

// The table's lines, read without touching slot 1; false when it is missing.
bool ReadTable(bool full) {
    // A nonzero load result means failure.
    if (LoadScriptIntoSlot(kSeltreeScriptName, kTableSlot) != 0) return false;
    ReadSeltreeDefinition(GetScriptSlot(kTableSlot).stringPool, full);
    return true;
}

// The main script back where the first SELTREE left it; false when its
// script cannot be loaded (the script then stays where it is).
bool RestoreScriptPosition() {
    const SeltreeReturnPoint& point = g_tree.returnPoint;
    if (point.scriptName.empty()) {
        ReportScriptMessage(kScriptError, kit::Sj("SELTREE: 戻り先のスクリプトが覚えられていない"));
        return false;
    }
    // The saved block depth and program counter are applied only after the jump succeeds; a failed
    // jump leaves both untouched.
    if (JumpToScriptLabel(point.scriptName, 0) != 0) return false;
    GetCallStack().currentBlockDepth = point.blockDepth;
    GetScriptSlot(kMainSlot).programCounter = point.programCounter;
    return true;
}

// The replay is over: back to the game mode the tree runs in, without the
// replay's menu item.
void EndReplay() {
    // The menu item is deleted by the same key StartScene added it under.
    SetEngineStateWord(es::kGameMode, 0);
    kit::DeleteWindowMenuItem(kit::Sj("回想終了"));
}

void StartScene(const SeltreeNode& node) {
    SeltreeReturnPoint& point = g_tree.returnPoint;
    // These are recorded before the jump, so that ShowTree(true) after the replay reopens on this
    // level, selection and page.
    point.level = g_tree.level;
    point.selection = g_tree.selection;
    point.page = g_tree.page;
    // The picture field names the scene as SCRIPT.LABEL, split at the first dot found character by
    // character. "SC01.START" goes to label START of SC01, and a name with no dot starts its
    // script with no label jump.
    const std::size_t dot = kit::FindSjisChar(node.picture, '.');
    const std::string script = node.picture.substr(0, dot);
    const std::string label = dot == std::string::npos ? std::string() : node.picture.substr(dot + 1);
    // If the script cannot be reached, the tree stays open and only the return point has changed.
    if (JumpToScriptLabel(script, 1) != 0) return;
    CloseSeltree();
    ClearBacklog();
    StartBgmFadeOut(kReplayMusicFade);
    SetEngineStateWord(es::kGameMode, 2);
    SetEngineStateWord(es::kTextWindowShown, 0);
    if (!label.empty()) JumpToLabelInMainSlot(label);
    SetBackground("S000", kReplayTransition);
    // The end-replay menu item is added only when screenMode is 0.
    if (GetConfigurationState().screenMode == 0) kit::AddWindowMenuItem(kit::Sj("終了"), kit::Sj("回想終了"));
    SetEngineStateWord(es::kSaveLockLevel, kSaveLockReplay);
    UpdateWindowMenuEnable(kSaveLockReplay);
}

// Opens the screen on level 0, or where a scene was chosen.
void ShowTree(bool continued) {
    // Frees whatever an earlier showing left before loading anew.
    FreeAllPictures();
    g_tree.open = true;
    g_tree.level = 0;
    // Level 0 is built without graphs here, because CreateSeltreeGraphs below makes all of them at
    // once.
    BuildSeltreeLevel(0);
    LoadControls();
    CreateSeltreeGraphs();
    if (continued) {
        const SeltreeReturnPoint& point = g_tree.returnPoint;
        // The saved level is clamped into the levels, while selection and page are taken as saved.
        // A selection past the lists makes ListSeltreeLevel return no background.
        g_tree.level = std::clamp(point.level, 0, kSeltreeLevels - 1);
        g_tree.selection = point.selection;
        g_tree.page = point.page;
        BuildSeltreeLevel(1);
    }
    SetEngineStateWord(es::kSaveLockLevel, kSaveLockTree);
    UpdateWindowMenuEnable(kSaveLockTree);
    UpdateSeltreeHover();
    ClearMessage();
    g_tree.hover = 0;
    GetModeWords().sceneMode = kSceneScenarioTree;
    PlayBgmNumber(kTreeMusic);
    StartTransition(kTreeTransition);
}

}  // namespace

Seltree& GetSeltree() { return g_tree; }

void ReadSeltreeDefinition(const std::vector<std::string>& lines, bool full) {
    // Layout and nodes start empty on each read, so reading the table again replaces the old one.
    g_tree.layout = SeltreeLayout{};
    g_tree.nodes.clear();
    for (const std::string& source : lines) {
        // Keywords are matched on the upper-cased line, so they may be written in any case. Node
        // texts and picture names are also kept upper-cased.
        const std::string line = kit::UpperSjis(source);
        if (line.empty()) continue;
        if (line.starts_with("EXIT:")) {
            // EXIT holds the exit box as left, top, right and bottom, the order UpdateSeltreeHover
            // tests.
            for (int k = 0; k < 4; ++k) g_tree.layout.exit[static_cast<std::size_t>(k)] = GetArgumentNumber(line, 1 + k);
        } else if (line.starts_with("PAGE:")) {
            SeltreeLayout& layout = g_tree.layout;
            // PAGE holds both arrows' positions, then one x, y pair per tab from argument 5 on.
            layout.leftArrowX = GetArgumentNumber(line, 1);
            layout.leftArrowY = GetArgumentNumber(line, 2);
            layout.rightArrowX = GetArgumentNumber(line, 3);
            layout.rightArrowY = GetArgumentNumber(line, 4);
            for (int k = 0; k < kSeltreeTabs; ++k) {
                layout.tabX[static_cast<std::size_t>(k)] = GetArgumentNumber(line, 5 + 2 * k);
                layout.tabY[static_cast<std::size_t>(k)] = GetArgumentNumber(line, 6 + 2 * k);
            }
        } else if (line.starts_with("DESC")) {
            ReadDesc(line);
        } else if (const int kind = NodeKind(line); kind != 0) {
            ReadNode(line, kind, full);
        }
    }
    // A scene counts for the last node before it that is not a scene.
    int owner = 0;
    // For example, chapter, branch, scene, seen scene, branch gives the first branch 2 scenes with
    // 1 seen. A scene at the very start counts for node 0, which is itself.
    for (std::size_t i = 0; i < g_tree.nodes.size(); ++i) {
        const SeltreeNode& node = g_tree.nodes[i];
        if (node.kind != kSeltreeScene) {
            owner = static_cast<int>(i);
            continue;
        }
        SeltreeNode& counted = g_tree.nodes[static_cast<std::size_t>(owner)];
        ++counted.sceneCount;
        if (node.seen) ++counted.seenSceneCount;
    }
}

std::string ListSeltreeLevel() {
    // Page count and list start empty, so a level whose chapter or branch is not found ends with
    // nothing listed and an empty background name.
    g_tree.pageCount = 0;
    g_tree.listed.clear();
    const int count = static_cast<int>(g_tree.nodes.size());
    auto kindAt = [](int i) { return g_tree.nodes[static_cast<std::size_t>(i)].kind; };
    if (g_tree.level == 0) {
        // The page is reset at level 0, so a newly chosen chapter opens on its first page.
        g_tree.page = 0;
        for (int i = 0; i < count; ++i)
            if (kindAt(i) == kSeltreeChapter) List(i);
        // Level 0's background has a fixed name; levels 1 and 2 use the picture named by the
        // chosen chapter or branch.
        return "CP01";
    }
    const int chapter = FindNth(0, kSeltreeChapter, g_tree.selection[0]);
    if (chapter == -1) return "";
    const int start = PageStart(chapter);
    if (g_tree.level == 1) {
        // Only this level has pages; level 2 shows neither arrows nor tabs.
        int breaks = 0;
        for (int i = chapter + 1; i < count && kindAt(i) != kSeltreeChapter; ++i)
            if (kindAt(i) == kSeltreePageBreak) ++breaks;
        // No break means a single page with no arrows or tabs, shown as a count of 0. Two breaks
        // give three pages.
        g_tree.pageCount = breaks == 0 ? 0 : breaks + 1;
        // Lists the branches from the page's start up to the next page break or chapter. A start
        // of -1 lists nothing.
        for (int i = start; i >= 0 && i < count && kindAt(i) != kSeltreeChapter && kindAt(i) != kSeltreePageBreak; ++i)
            if (kindAt(i) == kSeltreeBranch) List(i);
        return g_tree.nodes[static_cast<std::size_t>(chapter)].picture;
    }
    // selection[1] counts branches from the page's start, matching the list built at level 1 for
    // the same page.
    const int branch = FindNth(start, kSeltreeBranch, g_tree.selection[1]);
    if (branch == -1) return "";
    // A branch's scenes are the scene nodes right after it, ending at the first node of another
    // kind.
    for (int i = branch + 1; i < count && kindAt(i) == kSeltreeScene; ++i) List(i);
    return g_tree.nodes[static_cast<std::size_t>(branch)].picture;
}

void OpenSeltree(std::string_view argument) {
    // An empty argument opens the tree and records the main script's place as the return point.
    // CONTINUE returns there after a replay, FULL only marks every node seen, and any other value
    // opens the tree without recording.
    const bool continued = argument == "CONTINUE";
    const bool full = argument == "FULL";
    if (argument.empty()) {
        SeltreeReturnPoint& point = g_tree.returnPoint;
        const ScriptSlot& main = GetScriptSlot(kMainSlot);
        point.scriptName = main.scriptName;
        point.blockDepth = GetCallStack().currentBlockDepth;
        point.programCounter = main.programCounter;
    } else if (continued) {
        // The replay ends here; a script that cannot be reached leaves the
        // scene's script running on.
        if (!RestoreScriptPosition()) return;
        EndReplay();
    }
    // FULL reads the table only for its flags and shows nothing. A missing table leaves the screen
    // closed.
    if (!ReadTable(full) || full) return;
    ShowTree(continued);
}

void CloseSeltree() {
    RecreateGraphics(0);
    // Skip mode survives leaving the tree only when user configuration word 55 is nonzero.
    if (GetUserConfigurationWord(kSkipAfterChoice) == 0) GetSkipState().skipMode = 0;
    StopLoopSe(0);
    kit::ShowMouseCursor(1);
    FreeAllPictures();
    g_tree.open = false;
    g_tree.listed.clear();
    GetModeWords().sceneMode = kSceneScript;
    g_tree.hover = 0;
    // Window menu enables go back to lock level 0.
    UpdateWindowMenuEnable(0);
    StartTransition(kTreeTransition);
}

// Texts are drawn into the background's soft image before graphs are made, so they appear in the
// drawn picture. A makeGraphs of 0 leaves making graphs to the caller.
void BuildSeltreeLevel(int makeGraphs) {
    const std::string background = ListSeltreeLevel();
    LoadSeltreeBackground(background);
    RenderSeltreeNodeTexts();
    if (makeGraphs != 0) RemakeLevelGraphs();
}

void LoadSeltreeBackground(std::string_view name) {
    FreeLevelPictures();
    // An empty name, from a chapter or branch that was not found, leaves the level without
    // pictures.
    if (name.empty()) return;
    const std::string base(name);
    // The base name gives three pictures: the background, its _ONM hovered form and its _MASK form
    // for unseen nodes. The mask's size is the hit box of every node cell.
    const std::vector<int> images = LoadArchiveImages({base, base + "_ONM", base + "_MASK"});
    g_tree.background.image = images[0];
    g_tree.hovered.image = images[1];
    g_tree.mask.image = images[2];
    Size(g_tree.mask, g_tree.cellWidth, g_tree.cellHeight);
}

void RenderSeltreeNodeTexts() {
    const int image = g_tree.background.image;
    // Without a background there is nothing to draw into.
    if (image == -1) return;
    // The level is clamped before it indexes the per-level text places.
    const auto& places = g_tree.layout.desc[static_cast<std::size_t>(std::clamp(g_tree.level, 0, kSeltreeLevels - 1))];
    const int pitch = GetGameConfig().Cell(kCellGlyphPitch);
    for (const int index : g_tree.listed) {
        const SeltreeNode& node = g_tree.nodes[static_cast<std::size_t>(index)];
        if (node.seen) {
            const std::vector<std::string> lines = TextLines(node.text);
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // TextLines returns at most kSeltreeTextLines lines, so k stays inside the places.
                const SeltreeTextPlace& place = places[k];
                // A place with size 0 uses the game font at its glyph pitch. Any other size draws
                // white text whose pitch is 1.3 times that size.
                if (place.size != 0)
                    DrawSizedTextToSoftImage(lines[k], node.x + place.dx, node.y + place.dy, image, kWhite, place.size,
                                             SizedPitch(place.size));
                else
                    DrawTextToSoftImage(lines[k], node.x + place.dx, node.y + place.dy, image, pitch);
            }
            // Thumbnails are drawn only on level 2, and each one's soft image is freed once it has
            // been copied.
            if (g_tree.level == 2 && !node.thumbnail.empty()) {
                const int thumbnail = LoadArchiveImage(node.thumbnail);
                BlitSoftImage(image, node.thumbnailX, node.thumbnailY, thumbnail);
                if (thumbnail != -1) kit::DeleteSoftImageHandle(thumbnail);
            }
        }
        // The counter shows for every listed node, seen or not, as seen/total with two digits: 3
        // of 12 seen gives "[03/12]".
        if (g_tree.level == 1) {
            char counter[32];
            std::snprintf(counter, sizeof counter, "[%02d/%02d]", node.seenSceneCount, node.sceneCount);
            DrawSizedTextToSoftImage(counter, node.x + kCounterX, node.y + kCounterY, image, kWhite, kCounterSize,
                                     SizedPitch(kCounterSize));
        }
    }
}

void UpdateSeltreeHover() {
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.mouseX;
    const int y = rt.mouseY;
    g_tree.hover = 0;
    // Outside the game area nothing is hovered.
    if (x < 0 || y < 0 || x >= rt.gameWidth || y >= rt.gameHeight) return;
    // Only seen nodes are tested, in listed order. The first hit wins, so a later node overlapping
    // it is never hovered.
    for (std::size_t n = 0; n < g_tree.listed.size(); ++n) {
        const SeltreeNode& node = ListedNode(static_cast<int>(n));
        if (node.seen && Inside(x, y, node.x, node.y, g_tree.cellWidth, g_tree.cellHeight)) {
            g_tree.hover = static_cast<int>(n) + 1;
            return;
        }
    }
    const SeltreeLayout& layout = g_tree.layout;
    if (x >= layout.exit[0] && x < layout.exit[2] && y >= layout.exit[1] && y < layout.exit[3]) {
        g_tree.hover = kSeltreeHoverExit;
        return;
    }
    // Arrows and tabs exist only when the chapter has pages.
    if (g_tree.pageCount == 0) return;
    if (Inside(x, y, layout.leftArrowX, layout.leftArrowY, g_tree.arrowWidth, g_tree.arrowHeight)) {
        g_tree.hover = kSeltreeHoverLeft;
        return;
    }
    if (Inside(x, y, layout.rightArrowX, layout.rightArrowY, g_tree.arrowWidth, g_tree.arrowHeight)) {
        g_tree.hover = kSeltreeHoverRight;
        return;
    }
    // Only the chapter's own pages: a tab beyond them would list another
    // chapter's branches.
    for (int k = 0; k < std::min(g_tree.pageCount, kSeltreeTabs); ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        if (Inside(x, y, layout.tabX[at], layout.tabY[at], g_tree.tabWidth, g_tree.tabHeight)) {
            g_tree.hover = kSeltreeHoverFirstTab + k;
            return;
        }
    }
}

void HandleSeltreeClick(int flags) {
    if (!g_tree.open) return;
    const int h = g_tree.hover;
    const int listed = static_cast<int>(g_tree.listed.size());
    // The exit button and any right click go up one level, or close the screen from level 0.
    if (h == kSeltreeHoverExit || (flags & kRightButton) != 0) {
        if (g_tree.level == 0) {
            CloseSeltree();
            return;
        }
        --g_tree.level;
    } else if (h >= kSeltreeHoverFirstTab && h < kSeltreeHoverFirstTab + kSeltreeTabs) {
        // A tab past the chapter's pages is ignored.
        if (h - kSeltreeHoverFirstTab >= g_tree.pageCount) return;
        g_tree.page = h - kSeltreeHoverFirstTab;
    } else if (h == kSeltreeHoverLeft) {
        // The arrows wrap: with 3 pages, left from page 0 goes to 2, and right from page 2 goes to
        // 0.
        g_tree.page = g_tree.page - 1 < 0 ? std::max(0, g_tree.pageCount - 1) : g_tree.page - 1;
    } else if (h == kSeltreeHoverRight) {
        g_tree.page = g_tree.page + 1 >= g_tree.pageCount ? 0 : g_tree.page + 1;
    } else if (h >= 1 && h <= listed && g_tree.level < 2) {
        g_tree.selection[static_cast<std::size_t>(g_tree.level)] = h - 1;
        ++g_tree.level;
    } else if (h >= 1 && h <= listed) {
        // StartScene closes the screen once the scene starts, so nothing is rebuilt here.
        StartScene(ListedNode(h - 1));
        return;
    } else {
        return;
    }
    BuildSeltreeLevel(1);
    // The id under the mouse belongs to the level just left: a second click
    // before the mouse moves must not take the node at its place on this one.
    UpdateSeltreeHover();
}

void ReleaseSeltreeButton() {}

void DrawSeltree() {
    if (!g_tree.open) return;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawOnGame(0, 0, g_tree.background, 0);
    for (std::size_t n = 0; n < g_tree.listed.size(); ++n) {
        const SeltreeNode& node = ListedNode(static_cast<int>(n));
        // Unseen nodes are covered by the mask picture. A seen node shows its hovered picture only
        // under the mouse, and otherwise only the background with its drawn text.
        if (!node.seen)
            DrawOnGame(node.x, node.y, g_tree.mask, 1);
        else if (g_tree.hover == static_cast<int>(n) + 1)
            DrawOnGame(node.x, node.y, g_tree.hovered, 1);
    }
    const SeltreeLayout& layout = g_tree.layout;
    DrawOnGame(layout.exit[0], layout.exit[1], g_tree.exit[g_tree.hover == kSeltreeHoverExit ? 1 : 0], 1);
    // Arrows and tabs are drawn only when the chapter has pages.
    if (g_tree.pageCount == 0) return;
    DrawOnGame(layout.leftArrowX, layout.leftArrowY, g_tree.arrows[g_tree.hover == kSeltreeHoverLeft ? 1 : 0], 1);
    DrawOnGame(layout.rightArrowX, layout.rightArrowY, g_tree.arrows[g_tree.hover == kSeltreeHoverRight ? 3 : 2], 1);
    for (int k = 0; k < kSeltreeTabs; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        // A tab is lit when it is hovered or when it is the current page.
        const bool lit = g_tree.hover == kSeltreeHoverFirstTab + k || g_tree.page == k;
        // A tab beyond the chapter's pages leads nowhere: drawn dimmed, as
        // other buttons that cannot be used are.
        const bool hasPage = k < g_tree.pageCount;
        if (!hasPage) kit::SetBlendModeAndLevel(kit::BlendModeAlpha, kUnusableTabLevel);
        DrawOnGame(layout.tabX[at], layout.tabY[at], g_tree.tabs[at][lit ? 1 : 0], 1);
        // The level is set back to full so that later pictures are not dimmed.
        if (!hasPage) kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    }
}

void CreateSeltreeGraphs() {
    // Makes graph handles for the level pictures and every control from their soft images. It is
    // registered as the screen's step next to DrawSeltree.
    RemakeLevelGraphs();
    for (SeltreePicture& picture : g_tree.exit) RemakeGraph(picture.image, picture.graph);
    for (SeltreePicture& picture : g_tree.arrows) RemakeGraph(picture.image, picture.graph);
    for (auto& tab : g_tree.tabs)
        for (SeltreePicture& picture : tab) RemakeGraph(picture.image, picture.graph);
}

void ReturnToSeltree() {
    // Clears what the replay left before the tree shows again: call stack depth, driver mode, game
    // mode, sprites, skip state, waiting and the text window.
    GetCallStack().depth = 0;
    GetDriverEntries().resetToScriptMode();
    SetEngineStateWord(es::kGameMode, 0);
    SetBackground("S000", -1);
    ClearSprites(1);
    GetSkipState().skipMode = 0;
    GetSkipState().skipRequest = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    EndReplay();
    GetModeWords().scriptWaitState = kWaitNone;
    SetEngineStateWord(es::kTextWindowShown, 0);
    if (g_tree.returnPoint.scriptName.empty()) {
        // No tree was opened either: the title, as its menu item goes there.
        JumpToTitleScript();
        return;
    }
    // If the return script or the table cannot be loaded, the screen stays closed.
    if (!RestoreScriptPosition() || !ReadTable(false)) return;
    ShowTree(true);
}

CommandExit HandleSeltree(CommandStep& step) {
    std::string argument = ReadStringOperand(step);
    // The counter is stored before OpenSeltree, which copies the main slot's counter into the
    // return point when the argument is empty.
    StoreProgramCounter(step);
    OpenSeltree(argument);
    // Yields whatever OpenSeltree did, including when it returned early.
    return CommandExit::kYield;
}

void RegisterSeltree() {
    // Command 110 runs HandleSeltree. The screen slot draws with DrawSeltree and remakes its
    // graphs with CreateSeltreeGraphs.
    RegisterScreenSteps(ScreenSlot::kSeltree, {DrawSeltree, CreateSeltreeGraphs});
    static constexpr std::array kCommands = {CommandRow{110, HandleSeltree}};
    RegisterCommandRows(kCommands);
}

}  // namespace tsuzuri
