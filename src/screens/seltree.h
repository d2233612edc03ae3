// The scenario tree (scene mode 9): three levels of pictures with clickable
// nodes read from the definition table "seltree". Level 0 lists the
// chapters, level 1 a chapter's branches over its pages, level 2 a branch's
// scenes; a scene starts a replay that comes back with SELTREE CONTINUE.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "script/interpreter_step.h"

namespace tsuzuri {

inline constexpr int kSeltreeMaxNodes = 700;
inline constexpr int kSeltreeMaxListed = 50;
inline constexpr int kSeltreeTextLines = 5;
inline constexpr int kSeltreeLevels = 3;
inline constexpr int kSeltreeTabs = 10;

// `SeltreeNodeKind`
enum SeltreeNodeKind : int {
    kSeltreeChapter = 1,    // "●"
    kSeltreePageBreak = 2,  // "▲"
    kSeltreeBranch = 3,     // "○"
    kSeltreeScene = 4,      // "・"
};

struct SeltreeNode {
    int kind = 0;
    int flag = 0;  // its unlock bit of the persistent flags
    int x = 0;
    int y = 0;
    std::string text;       // lines separated by "\N"
    std::string picture;    // next level's background, or a scene's "script[.label]"
    std::string thumbnail;
    int thumbnailX = 0;
    int thumbnailY = 0;
    bool seen = false;      // the flag was set when the tree opened
    int sceneCount = 0;
    int seenSceneCount = 0;
};

struct SeltreeTextPlace {
    int dx = 0;
    int dy = 0;
    int size = 0;
};

struct SeltreeLayout {
    std::array<int, 4> exit{};  // left, top, right, bottom
    int leftArrowX = 0, leftArrowY = 0, rightArrowX = 0, rightArrowY = 0;
    std::array<int, kSeltreeTabs> tabX{}, tabY{};
    // The DESC lines: per level, per text line.
    std::array<std::array<SeltreeTextPlace, kSeltreeTextLines>, kSeltreeLevels> desc{};
};

// Hover ids besides the listed nodes (1 to 50).
inline constexpr int kSeltreeHoverExit = 100;
inline constexpr int kSeltreeHoverLeft = 101;
inline constexpr int kSeltreeHoverRight = 102;
inline constexpr int kSeltreeHoverFirstTab = 103;

struct SeltreePicture {
    int image = -1;
    int graph = -1;
};

// Where SELTREE left the script, and where in the tree a scene was started.
struct SeltreeReturnPoint {
    std::string scriptName;
    int blockDepth = 0;
    int programCounter = 0;
    int level = 0;
    std::array<int, kSeltreeLevels> selection{};
    int page = 0;
};

struct Seltree {
    std::vector<SeltreeNode> nodes;
    SeltreeLayout layout;
    int level = 0;
    std::array<int, kSeltreeLevels> selection{};
    int page = 0;
    int pageCount = 0;  // 0: the chapter has no page breaks
    std::vector<int> listed;  // node indices of the current level
    int hover = 0;
    bool open = false;
    // The level background, its hovered look and the cover of a locked node.
    SeltreePicture background, hovered, mask;
    int cellWidth = 0, cellHeight = 0;  // the mask's size: every node's hit box
    std::array<SeltreePicture, 2> exit;   // "ST_EXIT", "ST_EXIT_ONM"
    std::array<SeltreePicture, 4> arrows;  // "PG_L", "PG_L_ONM", "PG_R", "PG_R_ONM"
    std::array<std::array<SeltreePicture, 2>, kSeltreeTabs> tabs;  // "PG_P%d" and its "_ONM"
    int arrowWidth = 0, arrowHeight = 0;
    int tabWidth = 0, tabHeight = 0;
    SeltreeReturnPoint returnPoint;
};

Seltree& GetSeltree();

// The table's lines (upper-cased here) read into nodes and layout; with
// full every node's flag is set first. Unlock states and scene counts are
// taken as they stand.
void ReadSeltreeDefinition(const std::vector<std::string>& lines, bool full);

// The nodes the current level, selections and page list; returns the
// level's background picture name ("" when the chosen node is missing).
std::string ListSeltreeLevel();

// SELTREE: "" opens the tree and remembers where the script waits;
// "CONTINUE" takes the script back there, ends the replay and opens the
// tree where the scene was chosen; "FULL" unlocks every node and opens
// nothing; any other text opens the tree.
void OpenSeltree(std::string_view argument);
void CloseSeltree();
// Lists the current level and renders its background; makeGraphs 1 makes
// the level pictures' graphs too.
void BuildSeltreeLevel(int makeGraphs);
void LoadSeltreeBackground(std::string_view name);
void RenderSeltreeNodeTexts();
void UpdateSeltreeHover();
// flags: bit 1 a right click.
void HandleSeltreeClick(int flags);
void ReleaseSeltreeButton();
void DrawSeltree();
void CreateSeltreeGraphs();
// A replay ended with no gallery page to return to (it came from the tree):
// the title's reset, then the script that opened the tree with the tree open
// again where the scene was chosen; with no tree opened either, the title
// script "stitle".
void ReturnToSeltree();

CommandExit HandleSeltree(CommandStep& step);

// Start-up registration: the screen steps and SELTREE.
void RegisterSeltree();

}  // namespace tsuzuri
