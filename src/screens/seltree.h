// The scenario tree (scene mode 9): three levels of pictures with clickable
// nodes read from the definition table "seltree". Level 0 lists the
// chapters, level 1 a chapter's branches over its pages, level 2 a branch's
// scenes; a scene starts a replay that comes back with SELTREE CONTINUE.
//
// Only the table reading and the listing of a level are here so far; the
// screen itself (pictures, hover, clicks, drawing) is not built yet.
#pragma once

#include <array>
#include <string>
#include <vector>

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

struct Seltree {
    std::vector<SeltreeNode> nodes;
    SeltreeLayout layout;
    int level = 0;
    std::array<int, kSeltreeLevels> selection{};
    int page = 0;
    int pageCount = 0;  // 0: the chapter has no page breaks
    std::vector<int> listed;  // node indices of the current level
    int hover = 0;
};

Seltree& GetSeltree();

// The table's lines (upper-cased here) read into nodes and layout; with
// full every node's flag is set first. Unlock states and scene counts are
// taken as they stand.
void ReadSeltreeDefinition(const std::vector<std::string>& lines, bool full);

// The nodes the current level, selections and page list; returns the
// level's background picture name ("" when the chosen node is missing).
std::string ListSeltreeLevel();

}  // namespace tsuzuri
