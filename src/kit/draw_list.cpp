#include "kit/draw_list.h"

#include <algorithm>
#include <utility>

#include "kit/back_buffer.h"
#include "kit/draw.h"

namespace kit {

namespace {

DrawState g_drawState;
bool g_clipSet = false;
DrawArea g_clip;

// The list being kept this frame, and the last one drawn, with the back
// buffer's change count and size right after it was drawn: when anything
// else wrote the buffer since, the next list is drawn whole.
bool g_keeping = false;
bool g_flushed = false;
std::vector<DrawOp> g_now;
std::vector<DrawOp> g_last;
bool g_lastValid = false;
std::uint64_t g_lastChanges = 0;
DrawArea g_lastSize;

DrawArea WholeBuffer() {
    const BackBufferView t = GetBackBuffer();
    return {0, 0, t.width, t.height};
}

DrawArea Union(const DrawArea& a, const DrawArea& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Where two lists can give different pixels: the area of every draw outside
// their common beginning and end. A draw reads only the pixels it writes, so
// everything outside that area comes out as it was.
DrawArea ChangedArea(const std::vector<DrawOp>& was, const std::vector<DrawOp>& now) {
    const std::size_t n = std::min(was.size(), now.size());
    std::size_t head = 0;
    while (head < n && was[head] == now[head]) ++head;
    std::size_t tail = 0;
    while (tail < n - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    DrawArea area;
    for (std::size_t i = head; i < was.size() - tail; ++i) area = Union(area, was[i].touches);
    for (std::size_t i = head; i < now.size() - tail; ++i) area = Union(area, now[i].touches);
    return area;
}

void Replay(const std::vector<DrawOp>& ops) {
    const DrawState kept = g_drawState;
    for (const DrawOp& op : ops) {
        g_drawState = op.state;
        const int* a = op.args;
        switch (op.kind) {
        case DrawOp::Kind::Clear: ClearDrawTarget(); break;
        case DrawOp::Kind::Blit: DrawGraphRect(a[0], a[1], a[2], a[3], a[4], a[5], op.graph, op.transparent); break;
        case DrawOp::Kind::Stretch: DrawGraphStretched(a[0], a[1], a[2], a[3], op.graph, op.transparent); break;
        case DrawOp::Kind::Turn: DrawGraphRotatedScaled(a[0], a[1], op.scale, op.angle, op.graph, op.transparent); break;
        case DrawOp::Kind::Quad:
            DrawGraphOnQuad(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], op.graph, op.transparent);
            break;
        case DrawOp::Kind::Rule: DrawGraphThroughRule(a[0], a[1], op.graph, op.rule, a[2], a[3]); break;
        case DrawOp::Kind::Box:
            DrawRectBox(a[0], a[1], a[2], a[3], static_cast<std::uint32_t>(a[4]), a[5]);
            break;
        }
    }
    g_drawState = kept;
}

}  // namespace

DrawState& CurrentDrawState() { return g_drawState; }

DrawArea DrawClip() { return g_clipSet ? g_clip : WholeBuffer(); }

bool DrawListKeeping() { return g_keeping && !g_flushed; }

void KeepDrawOp(const DrawOp& op) { g_now.push_back(op); }

void BeforeGraphDeleted(int graph) {
    if (!DrawListKeeping()) return;
    for (const DrawOp& op : g_now) {
        if (op.graph == graph || op.rule == graph) {
            FlushDrawList();
            return;
        }
    }
}

void BeginDrawList() {
    g_keeping = true;
    g_flushed = false;
    g_now.clear();
}

void EndDrawList() {
    if (!g_keeping) return;
    g_keeping = false;
    if (g_flushed) {
        // Part of the frame was drawn directly: the list does not describe it.
        g_flushed = false;
        g_lastValid = false;
        g_now.clear();
        return;
    }
    const DrawArea whole = WholeBuffer();
    DrawArea area = whole;
    if (g_lastValid && g_lastChanges == GetBackBufferChangeCount() && g_lastSize == whole) {
        const DrawArea changed = ChangedArea(g_last, g_now);
        area = {std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, whole.x1),
                std::min(changed.y1, whole.y1)};
    }
    if (!area.Empty()) {
        g_clipSet = true;
        g_clip = area;
        Replay(g_now);
        g_clipSet = false;
    }
    std::swap(g_last, g_now);
    g_now.clear();
    g_lastValid = true;
    g_lastChanges = GetBackBufferChangeCount();
    g_lastSize = whole;
}

void FlushDrawList() {
    if (!DrawListKeeping()) return;
    g_flushed = true;
    Replay(g_now);
}

}  // namespace kit
