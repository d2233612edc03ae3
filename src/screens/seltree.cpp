#include "screens/seltree.h"

#include <string_view>

#include "core/script_message.h"
#include "kit/sjis.h"
#include "script/command_arguments.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace {

Seltree g_tree;

// The node mark a line starts with, or 0.
int NodeKind(std::string_view line) {
    static const std::string marks[] = {kit::Sj("●"), kit::Sj("▲"), kit::Sj("○"), kit::Sj("・")};
    for (int k = 0; k < 4; ++k)
        if (line.starts_with(marks[k])) return k + 1;
    return 0;
}

void ReadDesc(std::string_view line) {
    // "DESC" and the level's digit 1 to 3; any other character counts as 1.
    int level = 0;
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
    if (static_cast<int>(g_tree.nodes.size()) >= kSeltreeMaxNodes) {
        ReportScriptMessage(kScriptError, kit::Sj("seltree: 項目が多すぎるので残りを無視した"));
        return;
    }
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
    if (full) SetPersistentFlag(node.flag);
    node.seen = TestPersistentFlag(node.flag) != 0;
    g_tree.nodes.push_back(std::move(node));
}

// The index of the n-th node of the kind from first on, or -1.
int FindNth(int first, int kind, int n) {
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
    if (g_tree.page == 0) return chapter + 1;
    const int pageBreak = FindNth(chapter + 1, kSeltreePageBreak, g_tree.page - 1);
    return pageBreak == -1 ? -1 : pageBreak + 1;
}

void List(int index) {
    if (static_cast<int>(g_tree.listed.size()) >= kSeltreeMaxListed) return;
    g_tree.listed.push_back(index);
}

}  // namespace

Seltree& GetSeltree() { return g_tree; }

void ReadSeltreeDefinition(const std::vector<std::string>& lines, bool full) {
    g_tree.layout = SeltreeLayout{};
    g_tree.nodes.clear();
    for (const std::string& source : lines) {
        const std::string line = kit::UpperSjis(source);
        if (line.empty()) continue;
        if (line.starts_with("EXIT:")) {
            for (int k = 0; k < 4; ++k) g_tree.layout.exit[static_cast<std::size_t>(k)] = GetArgumentNumber(line, 1 + k);
        } else if (line.starts_with("PAGE:")) {
            SeltreeLayout& layout = g_tree.layout;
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
    g_tree.pageCount = 0;
    g_tree.listed.clear();
    const int count = static_cast<int>(g_tree.nodes.size());
    auto kindAt = [](int i) { return g_tree.nodes[static_cast<std::size_t>(i)].kind; };
    if (g_tree.level == 0) {
        g_tree.page = 0;
        for (int i = 0; i < count; ++i)
            if (kindAt(i) == kSeltreeChapter) List(i);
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
        g_tree.pageCount = breaks == 0 ? 0 : breaks + 1;
        for (int i = start; i >= 0 && i < count && kindAt(i) != kSeltreeChapter && kindAt(i) != kSeltreePageBreak; ++i)
            if (kindAt(i) == kSeltreeBranch) List(i);
        return g_tree.nodes[static_cast<std::size_t>(chapter)].picture;
    }
    const int branch = FindNth(start, kSeltreeBranch, g_tree.selection[1]);
    if (branch == -1) return "";
    for (int i = branch + 1; i < count && kindAt(i) == kSeltreeScene; ++i) List(i);
    return g_tree.nodes[static_cast<std::size_t>(branch)].picture;
}

}  // namespace tsuzuri
