#include "kit/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/draw_list.h"
#include "kit/draw_spans.h"
#include "kit/graph_store.h"
#include "kit/soft_image_store.h"

namespace kit {

namespace {

DrawState& g_state = CurrentDrawState();

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

spans::BlendParams ParamsFor(int transparent) {
    spans::BlendParams p;
    p.level = g_state.mode == BlendModeNone ? 255 : g_state.level;
    p.transparent = transparent != 0;
    p.red = g_state.red;
    p.green = g_state.green;
    p.blue = g_state.blue;
    return p;
}

// A row buffer reused by the sampling draws.
std::vector<std::uint32_t>& RowBuffer(std::size_t n) {
    static std::vector<std::uint32_t> row;
    if (row.size() < n) row.resize(n);
    return row;
}

std::vector<std::uint8_t>& AlphaBuffer(std::size_t n) {
    static std::vector<std::uint8_t> row;
    if (row.size() < n) row.resize(n);
    return row;
}

std::uint32_t* TargetRow(const BackBufferView& t, int y) {
    return t.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.pitch);
}

const std::uint32_t* GraphRow(const Graph& g, int y) {
    return g.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
}

DrawArea WholeTarget() {
    const BackBufferView t = GetBackBuffer();
    return {0, 0, t.width, t.height};
}

// The part of (x1, y1)-(x2, y2) inside the area.
DrawArea Within(const DrawArea& b, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    DrawArea a;
    a.x0 = static_cast<int>(std::clamp<std::int64_t>(x1, b.x0, b.x1));
    a.y0 = static_cast<int>(std::clamp<std::int64_t>(y1, b.y0, b.y1));
    a.x1 = static_cast<int>(std::clamp<std::int64_t>(x2, b.x0, b.x1));
    a.y1 = static_cast<int>(std::clamp<std::int64_t>(y2, b.y0, b.y1));
    return a;
}

// A kept draw of a graph: its arguments (which fit in int where they came
// from int parameters) and the state it is drawn in.
DrawOp NewOp(DrawOp::Kind kind, const Graph& g, int graph, int transparent, std::initializer_list<std::int64_t> args) {
    DrawOp op;
    op.kind = kind;
    op.state = g_state;
    op.graph = graph;
    // A movie's picture changes under the same handle without telling: it
    // never counts as the same draw.
    static std::uint64_t s_movieFrames = 0;
    op.graphVersion = g.movie ? ++s_movieFrames : g.version;
    op.transparent = transparent;
    int i = 0;
    for (std::int64_t a : args) op.args[i++] = static_cast<int>(a);
    return op;
}

// A source rectangle of a graph drawn at (x, y), clipped to the target and to
// the graph; returns false when nothing is left.
struct Clip {
    int dx, dy, sx, sy, w, h;
};
bool ClipBlit(const DrawArea& b, const Graph& g, std::int64_t x, std::int64_t y, std::int64_t sx, std::int64_t sy,
              std::int64_t w, std::int64_t h, Clip& out) {
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    w = std::min<std::int64_t>(w, g.width - sx);
    h = std::min<std::int64_t>(h, g.height - sy);
    if (x < b.x0) { sx += b.x0 - x; w -= b.x0 - x; x = b.x0; }
    if (y < b.y0) { sy += b.y0 - y; h -= b.y0 - y; y = b.y0; }
    w = std::min<std::int64_t>(w, b.x1 - x);
    h = std::min<std::int64_t>(h, b.y1 - y);
    if (w <= 0 || h <= 0) return false;
    out = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(sx), static_cast<int>(sy),
           static_cast<int>(w), static_cast<int>(h)};
    return true;
}

int BlitGraph(std::int64_t x, std::int64_t y, std::int64_t sx, std::int64_t sy, std::int64_t w,
              std::int64_t h, int graph, int transparent) {
    const Graph* g = FindGraph(graph);
    if (!g || g->rule) return -1;
    const BackBufferView t = GetBackBuffer();
    Clip c;
    if (DrawListKeeping()) {
        DrawOp op = NewOp(DrawOp::Kind::Blit, *g, graph, transparent, {x, y, sx, sy, w, h});
        if (ClipBlit(WholeTarget(), *g, x, y, sx, sy, w, h, c)) op.touches = {c.dx, c.dy, c.dx + c.w, c.dy + c.h};
        KeepDrawOp(op);
        return 0;
    }
    if (!ClipBlit(DrawClip(), *g, x, y, sx, sy, w, h, c)) return 0;
    const spans::BlendParams p = ParamsFor(transparent);
    // The back buffer's alpha is 255, so an opaque copy need not read it.
    const bool plainCopy = !p.transparent && p.level == 255 && p.White();
    for (int r = 0; r < c.h; ++r) {
        if (plainCopy) spans::CopySpanOpaque(TargetRow(t, c.dy + r) + c.dx, GraphRow(*g, c.sy + r) + c.sx, c.w);
        else spans::BlendSpan(TargetRow(t, c.dy + r) + c.dx, GraphRow(*g, c.sy + r) + c.sx, c.w, p);
    }
    NoteBackBufferAreaChanged(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    return 0;
}

// An affine map from destination pixel centres to source coordinates, in
// doubled units so that stepping one pixel is an exact integer add: for the
// pixel (x, y), U2 = a x (2x + 1) + b x (2y + 1) + c is twice the source
// coordinate in 16.16, measured from the source's left edge.
struct AffineMap {
    std::int64_t a, b, c;  // u
    std::int64_t d, e, f;  // v
};

// The inside test of a source point (doubled 16.16 coordinates) against the
// whole picture.
inline bool InsidePicture(std::int64_t u2, std::int64_t v2, const Graph& g) {
    return u2 >= 0 && v2 >= 0 && u2 < (static_cast<std::int64_t>(g.width) << 17) &&
           v2 < (static_cast<std::int64_t>(g.height) << 17);
}

// 16.16 of v; false when it is not finite or beyond the limit, which keeps
// every product of the mapping inside 64 bits.
bool ToFixed(double v, std::int64_t& out, double limit = 4294967296.0) {
    const double f = std::nearbyint(v * 65536.0);
    if (!std::isfinite(f) || std::fabs(f) > limit) return false;
    out = static_cast<std::int64_t>(f);
    return true;
}

// Edge test of a triangle in doubled pixel units; ties on an edge go to one
// side only, so two triangles that share an edge never both draw a pixel.
struct Edge {
    std::int64_t ax, ay, dx, dy;
    bool tieInside;
    Edge(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
        : ax(x0), ay(y0), dx(x1 - x0), dy(y1 - y0), tieInside(dy > 0 || (dy == 0 && dx < 0)) {}
    bool Inside(std::int64_t px, std::int64_t py) const {
        const std::int64_t e = dx * (py - ay) - dy * (px - ax);
        return e > 0 || (e == 0 && tieInside);
    }
};

// Draws the pixels of rows y0..y1 and columns x0..x1 (target-clipped,
// inclusive-exclusive) for which `inside` holds, each sampled through the
// map. Inside pixels of a row form one run (the shapes are convex).
template <typename InsideFn>
void DrawMapped(const Graph& g, const AffineMap& m, int x0, int y0, int x1, int y1, int transparent,
                InsideFn inside) {
    const BackBufferView t = GetBackBuffer();
    const DrawArea b = DrawClip();
    x0 = std::max(x0, b.x0);
    y0 = std::max(y0, b.y0);
    x1 = std::min(x1, b.x1);
    y1 = std::min(y1, b.y1);
    if (x1 <= x0 || y1 <= y0) return;
    const spans::BlendParams p = ParamsFor(transparent);
    std::vector<std::uint32_t>& row = RowBuffer(static_cast<std::size_t>(x1 - x0));
    bool drew = false;
    for (int y = y0; y < y1; ++y) {
        const std::int64_t py = 2 * static_cast<std::int64_t>(y) + 1;
        std::int64_t u2 = m.a * (2 * static_cast<std::int64_t>(x0) + 1) + m.b * py + m.c;
        std::int64_t v2 = m.d * (2 * static_cast<std::int64_t>(x0) + 1) + m.e * py + m.f;
        // The inside pixels of a row form one run; find it, then sample it.
        int first = -1, count = 0;
        std::int64_t firstU2 = 0, firstV2 = 0;
        for (int x = x0; x < x1; ++x, u2 += 2 * m.a, v2 += 2 * m.d) {
            if (!inside(x, y, u2, v2)) {
                if (first >= 0) break;
                continue;
            }
            if (first < 0) {
                first = x;
                firstU2 = u2;
                firstV2 = v2;
            }
            ++count;
        }
        if (count > 0) {
            spans::SampleLine(row.data(), g.pixels.data(), g.width, g.height, g.width, firstU2, firstV2, 2 * m.a, 2 * m.d,
                              count, g_state.sampling != SamplingNearest);
            spans::BlendSpan(TargetRow(t, y) + first, row.data(), count, p);
            drew = true;
        }
    }
    if (drew) NoteBackBufferAreaChanged(x0, y0, x1, y1);
}

}  // namespace

int SetBlendModeAndLevel(int mode, int level) {
    if (mode != BlendModeNone && mode != BlendModeAlpha) return -1;
    g_state.mode = mode;
    g_state.level = ClampByte(level);
    return 0;
}

int SetDrawBrightness(int red, int green, int blue) {
    g_state.red = ClampByte(red);
    g_state.green = ClampByte(green);
    g_state.blue = ClampByte(blue);
    return 0;
}

int SetDrawSamplingMode(int mode) {
    if (mode != SamplingNearest && mode != SamplingBilinear) return -1;
    g_state.sampling = mode;
    return 0;
}

int SelectDrawTarget(int target) { return target == BackBufferTarget ? 0 : -1; }

int ClearDrawTarget() {
    if (DrawListKeeping()) {
        DrawOp op;
        op.kind = DrawOp::Kind::Clear;
        op.touches = WholeTarget();
        KeepDrawOp(op);
        return 0;
    }
    const BackBufferView t = GetBackBuffer();
    const DrawArea b = DrawClip();
    if (b.Empty()) return 0;
    for (int y = b.y0; y < b.y1; ++y) std::fill_n(TargetRow(t, y) + b.x0, b.x1 - b.x0, 0xFF000000u);
    NoteBackBufferAreaChanged(b.x0, b.y0, b.x1, b.y1);
    return 0;
}

int DrawGraphAt(int x, int y, int graph, int transparent) {
    const Graph* g = FindGraph(graph);
    if (!g) return -1;
    return BlitGraph(x, y, 0, 0, g->width, g->height, graph, transparent);
}

int DrawGraphRect(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent) {
    return BlitGraph(x, y, srcX, srcY, width, height, graph, transparent);
}

int DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent) {
    const Graph* g = FindGraph(graph);
    if (!g || g->rule) return -1;
    const std::int64_t dw = std::int64_t{x2} - x1, dh = std::int64_t{y2} - y1;
    if (dw <= 0 || dh <= 0) return 0;
    if (DrawListKeeping()) {
        DrawOp op = NewOp(DrawOp::Kind::Stretch, *g, graph, transparent, {x1, y1, x2, y2});
        op.touches = Within(WholeTarget(), x1, y1, x2, y2);
        KeepDrawOp(op);
        return 0;
    }
    const BackBufferView t = GetBackBuffer();
    const DrawArea b = Within(DrawClip(), x1, y1, x2, y2);
    const int cx0 = b.x0, cy0 = b.y0, cx1 = b.x1, cy1 = b.y1;
    if (b.Empty()) return 0;
    // Column k of the destination samples (2k + 1) x srcW / (2 x dstW) - 1/2,
    // so a stretch to the same size lands on the pixel centres exactly.
    auto coordinate = [](std::int64_t k, std::int64_t src, std::int64_t dst) {
        return static_cast<std::int32_t>(((2 * k + 1) * src * 65536) / (2 * dst) - 0x8000);
    };
    const int n = cx1 - cx0;
    const spans::BlendParams p = ParamsFor(transparent);
    std::vector<std::uint32_t>& row = RowBuffer(static_cast<std::size_t>(n));
    const bool nearest = g_state.sampling == SamplingNearest;
    const bool plainCopy = !p.transparent && p.level == 255 && p.White();
    // Per destination column, once: the source column pair and weight (or
    // the nearest column).
    std::vector<spans::BilinearColumn> columns(static_cast<std::size_t>(n));
    for (int x = cx0; x < cx1; ++x) {
        const std::int32_t u = coordinate(std::int64_t{x} - x1, g->width, dw);
        spans::BilinearColumn& c = columns[static_cast<std::size_t>(x - cx0)];
        if (nearest) {
            c.x0 = std::clamp(static_cast<int>((static_cast<std::int64_t>(u) + 0x8000) >> 16), 0, g->width - 1);
            c.wx = 0;
        } else {
            c = spans::MakeBilinearColumn(u, g->width);
        }
    }
    for (int y = cy0; y < cy1; ++y) {
        const std::int32_t v = coordinate(std::int64_t{y} - y1, g->height, dh);
        if (nearest) {
            const int sy = std::clamp(static_cast<int>((static_cast<std::int64_t>(v) + 0x8000) >> 16), 0, g->height - 1);
            const std::uint32_t* src = GraphRow(*g, sy);
            for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = src[columns[static_cast<std::size_t>(i)].x0];
        } else {
            int y0, wy;
            spans::SplitBilinearCoordinate(v, g->height, y0, wy);
            const std::uint32_t* r0 = GraphRow(*g, y0);
            const std::uint32_t* r1 = g->height > 1 ? GraphRow(*g, y0 + 1) : r0;
            if (plainCopy) {
                // The back buffer's alpha is 255, so an opaque copy may land directly.
                spans::StretchRowBilinear(TargetRow(t, y) + cx0, r0, r1, wy, columns.data(), n, g->width, 0xFF000000u);
                continue;
            }
            spans::StretchRowBilinear(row.data(), r0, r1, wy, columns.data(), n, g->width);
        }
        spans::BlendSpan(TargetRow(t, y) + cx0, row.data(), n, p);
    }
    NoteBackBufferAreaChanged(cx0, cy0, cx1, cy1);
    return 0;
}

int DrawGraphRotatedScaled(int x, int y, double scale, double angle, int graph, int transparent) {
    const Graph* g = FindGraph(graph);
    if (!g || g->rule) return -1;
    if (!std::isfinite(scale) || !std::isfinite(angle) || scale < 1.0 / 65536.0 || scale > 65536.0) return 0;
    if (DrawListKeeping()) {
        DrawOp op = NewOp(DrawOp::Kind::Turn, *g, graph, transparent, {x, y});
        op.scale = scale;
        op.angle = angle;
        op.touches = WholeTarget();
        KeepDrawOp(op);
        return 0;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    // The inverse of "scale, then turn": source = centre + R(-angle) (dest - centre) / scale.
    AffineMap m;
    if (!ToFixed(c / scale, m.a) || !ToFixed(s / scale, m.b)) return 0;
    m.d = -m.b;
    m.e = m.a;
    // Doubled destination centre: the top-left corner is (x - w / 2, y - h / 2).
    const std::int64_t cx2 = 2 * (std::int64_t{x} - g->width / 2) + g->width;
    const std::int64_t cy2 = 2 * (std::int64_t{y} - g->height / 2) + g->height;
    // Bounding box of the turned picture; nothing to do when it misses the
    // target (which also keeps the products below inside 64 bits).
    const double hw = g->width * scale / 2.0, hh = g->height * scale / 2.0;
    const double ex = std::fabs(c) * hw + std::fabs(s) * hh, ey = std::fabs(s) * hw + std::fabs(c) * hh;
    const double mx = static_cast<double>(cx2) / 2.0, my = static_cast<double>(cy2) / 2.0;
    const BackBufferView t = GetBackBuffer();
    const int bx0 = static_cast<int>(std::clamp(std::floor(mx - ex) - 1, -1.0, static_cast<double>(t.width)));
    const int by0 = static_cast<int>(std::clamp(std::floor(my - ey) - 1, -1.0, static_cast<double>(t.height)));
    const int bx1 = static_cast<int>(std::clamp(std::ceil(mx + ex) + 1, -1.0, static_cast<double>(t.width)));
    const int by1 = static_cast<int>(std::clamp(std::ceil(my + ey) + 1, -1.0, static_cast<double>(t.height)));
    if (bx1 <= std::max(bx0, 0) || by1 <= std::max(by0, 0)) return 0;
    m.c = -(m.a * cx2 + m.b * cy2) + (static_cast<std::int64_t>(g->width) << 16);
    m.f = -(m.d * cx2 + m.e * cy2) + (static_cast<std::int64_t>(g->height) << 16);
    DrawMapped(*g, m, bx0, by0, bx1, by1, transparent,
               [g](int, int, std::int64_t u2, std::int64_t v2) { return InsidePicture(u2, v2, *g); });
    return 0;
}

namespace {

// One triangle of a quad: destination corners (doubled) and the source
// corners they take (in pixels).
void DrawTriangle(const Graph& g, const std::int64_t (&dx)[3], const std::int64_t (&dy)[3],
                  const double (&su)[3], const double (&sv)[3], int transparent) {
    double det = static_cast<double>((dx[1] - dx[0]) * (dy[2] - dy[0]) - (dx[2] - dx[0]) * (dy[1] - dy[0]));
    if (det == 0) return;
    // Doubled destination units: the affine map from (2x+1, 2y+1) to the
    // source coordinate is solved from the three corners.
    const double ex1 = static_cast<double>(dx[1] - dx[0]), ey1 = static_cast<double>(dy[1] - dy[0]);
    const double ex2 = static_cast<double>(dx[2] - dx[0]), ey2 = static_cast<double>(dy[2] - dy[0]);
    const double du1 = su[1] - su[0], du2 = su[2] - su[0], dv1 = sv[1] - sv[0], dv2 = sv[2] - sv[0];
    // d(source)/d(doubled dest).
    const double ua = (du1 * ey2 - du2 * ey1) / det, ub = (du2 * ex1 - du1 * ex2) / det;
    const double va = (dv1 * ey2 - dv2 * ey1) / det, vb = (dv2 * ex1 - dv1 * ex2) / det;
    AffineMap m;
    // U2 is twice the source coordinate in 16.16: coefficient 2 x 65536 x
    // slope. A slope past 2^14 source pixels per pixel belongs to a triangle
    // too thin to show anything.
    constexpr double kSlopeLimit = 2147483648.0;
    if (!ToFixed(2 * ua, m.a, kSlopeLimit) || !ToFixed(2 * ub, m.b, kSlopeLimit) ||
        !ToFixed(2 * va, m.d, kSlopeLimit) || !ToFixed(2 * vb, m.e, kSlopeLimit))
        return;
    std::int64_t u0, v0;
    if (!ToFixed(2 * su[0], u0) || !ToFixed(2 * sv[0], v0)) return;
    m.c = u0 - m.a * dx[0] - m.b * dy[0];
    m.f = v0 - m.d * dx[0] - m.e * dy[0];
    // Edges in the same turning sense whatever the corner order.
    int i0 = 0, i1 = 1, i2 = 2;
    if (det < 0) std::swap(i1, i2);
    const Edge e0(dx[i0], dy[i0], dx[i1], dy[i1]);
    const Edge e1(dx[i1], dy[i1], dx[i2], dy[i2]);
    const Edge e2(dx[i2], dy[i2], dx[i0], dy[i0]);
    const std::int64_t minX = std::min({dx[0], dx[1], dx[2]}) / 2 - 1, maxX = std::max({dx[0], dx[1], dx[2]}) / 2 + 1;
    const std::int64_t minY = std::min({dy[0], dy[1], dy[2]}) / 2 - 1, maxY = std::max({dy[0], dy[1], dy[2]}) / 2 + 1;
    auto clampInt = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1, 1 << 20)); };
    DrawMapped(g, m, clampInt(minX), clampInt(minY), clampInt(maxX + 1), clampInt(maxY + 1), transparent,
               [&](int x, int y, std::int64_t, std::int64_t) {
                   const std::int64_t px = 2 * static_cast<std::int64_t>(x) + 1, py = 2 * static_cast<std::int64_t>(y) + 1;
                   return e0.Inside(px, py) && e1.Inside(px, py) && e2.Inside(px, py);
               });
}

}  // namespace

int DrawGraphOnQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                    int transparent) {
    const Graph* g = FindGraph(graph);
    if (!g || g->rule) return -1;
    // Corners this far out are no picture anyone sees; the bound keeps the
    // edge arithmetic inside 64 bits.
    constexpr int kFar = 1 << 24;
    for (int v : {x1, y1, x2, y2, x3, y3, x4, y4})
        if (v < -kFar || v > kFar) return 0;
    if (DrawListKeeping()) {
        DrawOp op = NewOp(DrawOp::Kind::Quad, *g, graph, transparent, {x1, y1, x2, y2, x3, y3, x4, y4});
        op.touches = WholeTarget();
        KeepDrawOp(op);
        return 0;
    }
    const double w = g->width, h = g->height;
    const std::int64_t ax[3] = {2 * std::int64_t{x1}, 2 * std::int64_t{x2}, 2 * std::int64_t{x3}};
    const std::int64_t ay[3] = {2 * std::int64_t{y1}, 2 * std::int64_t{y2}, 2 * std::int64_t{y3}};
    const double au[3] = {0, w, w}, av[3] = {0, 0, h};
    DrawTriangle(*g, ax, ay, au, av, transparent);
    const std::int64_t bx[3] = {2 * std::int64_t{x1}, 2 * std::int64_t{x3}, 2 * std::int64_t{x4}};
    const std::int64_t by[3] = {2 * std::int64_t{y1}, 2 * std::int64_t{y3}, 2 * std::int64_t{y4}};
    const double bu[3] = {0, w, 0}, bv[3] = {0, h, h};
    DrawTriangle(*g, bx, by, bu, bv, transparent);
    return 0;
}

int DrawGraphThroughRule(int x, int y, int graph, int rule, int border, int range) {
    const Graph* g = FindGraph(graph);
    const Graph* r = FindGraph(rule);
    if (!g || g->rule || !r || !r->rule) return -1;
    if (DrawListKeeping()) {
        DrawOp op = NewOp(DrawOp::Kind::Rule, *g, graph, 0, {x, y, border, range});
        op.rule = rule;
        op.ruleVersion = r->version;
        Clip c;
        if (ClipBlit(WholeTarget(), *g, x, y, 0, 0, g->width, g->height, c)) op.touches = {c.dx, c.dy, c.dx + c.w, c.dy + c.h};
        KeepDrawOp(op);
        return 0;
    }
    border = ClampByte(border);
    // 64 bits: border x (255 + R) leaves int for ranges past a few million.
    const std::int64_t R = std::max(range, 1);
    const int level = g_state.mode == BlendModeNone ? 255 : g_state.level;
    // Alpha by mask level: clamp((m - t) x 255 / R, 0, 255), then the level.
    const std::int64_t t0 = border * (255 + R) / 255 - R;
    std::uint8_t alphaOf[256];
    for (int m = 0; m < 256; ++m) {
        const std::int64_t a = std::clamp<std::int64_t>((static_cast<std::int64_t>(m) - t0) * 255 / R, 0, 255);
        alphaOf[m] = static_cast<std::uint8_t>(spans::Div255(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(level)));
    }
    const BackBufferView t = GetBackBuffer();
    Clip c;
    if (!ClipBlit(DrawClip(), *g, x, y, 0, 0, g->width, g->height, c)) return 0;
    const spans::BlendParams p = ParamsFor(0);
    std::vector<std::uint8_t>& alphas = AlphaBuffer(static_cast<std::size_t>(c.w));
    const bool sameSize = r->width == g->width && r->height == g->height;
    for (int row = 0; row < c.h; ++row) {
        const int gy = c.sy + row;
        const int ry = sameSize ? gy : static_cast<int>(static_cast<std::int64_t>(gy) * r->height / g->height);
        const std::uint8_t* levels = r->levels.data() + static_cast<std::size_t>(ry) * static_cast<std::size_t>(r->width);
        std::uint8_t* a = alphas.data();
        if (sameSize) {
            const std::uint8_t* m = levels + c.sx;
            for (int i = 0; i < c.w; ++i) a[i] = alphaOf[m[i]];
        } else {
            for (int i = 0; i < c.w; ++i)
                a[i] = alphaOf[levels[static_cast<std::int64_t>(c.sx + i) * r->width / g->width]];
        }
        spans::BlendSpanAlphas(TargetRow(t, c.dy + row) + c.dx, GraphRow(*g, gy) + c.sx, alphas.data(), c.w, p);
    }
    NoteBackBufferAreaChanged(c.dx, c.dy, c.dx + c.w, c.dy + c.h);
    return 0;
}

int DrawRectBox(int x1, int y1, int x2, int y2, std::uint32_t colour, int filled) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 == x1 || y2 == y1) return 0;
    if (DrawListKeeping()) {
        DrawOp op;
        op.kind = DrawOp::Kind::Box;
        op.state = g_state;
        op.args[0] = x1, op.args[1] = y1, op.args[2] = x2, op.args[3] = y2;
        op.args[4] = static_cast<int>(colour & 0xFFFFFFu);
        op.args[5] = filled;
        op.touches = Within(WholeTarget(), x1, y1, x2, y2);
        KeepDrawOp(op);
        return 0;
    }
    const BackBufferView t = GetBackBuffer();
    const DrawArea b = Within(DrawClip(), x1, y1, x2, y2);
    const int cx0 = b.x0, cy0 = b.y0, cx1 = b.x1, cy1 = b.y1;
    if (b.Empty()) return 0;
    const spans::BlendParams p = ParamsFor(0);
    std::vector<std::uint32_t>& row = RowBuffer(static_cast<std::size_t>(cx1 - cx0));
    std::fill_n(row.begin(), cx1 - cx0, colour | 0xFF000000u);
    auto span = [&](int y, int from, int to) {
        from = std::max(from, cx0);
        to = std::min(to, cx1);
        if (y < cy0 || y >= cy1 || to <= from) return;
        spans::BlendSpan(TargetRow(t, y) + from, row.data(), to - from, p);
    };
    if (filled) {
        for (int y = cy0; y < cy1; ++y) span(y, cx0, cx1);
    } else {
        span(y1, x1, x2);
        if (y2 - 1 != y1) span(y2 - 1, x1, x2);
        for (int y = std::max(y1 + 1, cy0); y < std::min(y2 - 1, cy1); ++y) {
            span(y, x1, x1 + 1);
            if (x2 - 1 != x1) span(y, x2 - 1, x2);
        }
    }
    NoteBackBufferAreaChanged(cx0, cy0, cx1, cy1);
    return 0;
}

namespace {

// Copies the back-buffer area into width x height pixels at dst (pitch in
// pixels); the part outside the back buffer reads as opaque black.
void CopyArea(std::int64_t x, std::int64_t y, int width, int height, std::uint32_t* dst, int pitch,
              std::uint32_t alphaOr) {
    const BackBufferView t = GetBackBuffer();
    for (int r = 0; r < height; ++r) {
        std::uint32_t* out = dst + static_cast<std::size_t>(r) * static_cast<std::size_t>(pitch);
        std::fill_n(out, width, 0xFF000000u);
        const std::int64_t sy = y + r;
        if (sy < 0 || sy >= t.height) continue;
        const std::int64_t from = std::max<std::int64_t>(x, 0), to = std::min<std::int64_t>(x + width, t.width);
        if (to <= from) continue;
        const std::uint32_t* in = TargetRow(t, static_cast<int>(sy));
        for (std::int64_t sx = from; sx < to; ++sx) out[sx - x] = in[sx] | alphaOr;
    }
}

}  // namespace

int CopyScreenAreaToGraph(int x, int y, int width, int height, int graph) {
    Graph* g = FindGraph(graph);
    if (!g || g->rule) return -1;
    if (width <= 0 || height <= 0) return 0;
    FlushDrawList();
    ++g->version;
    CopyArea(x, y, std::min(width, g->width), std::min(height, g->height), g->pixels.data(), g->width, 0xFF000000u);
    return 0;
}

int CopyScreenAreaToSoftImage(int x, int y, int width, int height, int image) {
    SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    if (width <= 0 || height <= 0) return 0;
    FlushDrawList();
    const int w = std::min(width, s->width), h = std::min(height, s->height);
    if (s->format != SoftImageFormat::Palette8) {
        CopyArea(x, y, w, h, s->pixels.data(), s->width, 0xFF000000u);
        return 0;
    }
    // An 8-bit image keeps the blue byte, as rule masks do.
    std::vector<std::uint32_t> tmp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    CopyArea(x, y, w, h, tmp.data(), w, 0xFF000000u);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i)
            s->indexes[static_cast<std::size_t>(r) * static_cast<std::size_t>(s->width) + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(tmp[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)] & 0xFF);
    return 0;
}

}  // namespace kit
