/*
 * Pixel operations on software images given by integer handles: copies, alpha compositing,
 * greyscale, mask blending, filled rectangles and frames, and fills of one-byte masks. PixelsOf
 * and MaskOf turn a handle into raw rows, and refuse negative handles and any depth other than 4
 * bytes per pixel, or 1 byte for masks. Rectangle operations go through Clip, so only the part
 * inside both pictures is touched. Byte 3 of each pixel is alpha; an XRGB picture keeps it
 * unblended, and fills write it as 255.
 */
#include "presentation/soft_image_helpers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kit/graph.h"
#include "kit/soft_image.h"

namespace tsuzuri {

namespace {

// A 32-bit picture's pixel rows, or none.
struct Pixels {
    std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool withoutAlpha = false;

    explicit operator bool() const { return bytes != nullptr; }
    // Rows are pitch bytes apart and pixels 4 bytes apart.
    std::uint8_t* At(int x, int y) const {
        return bytes + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
    }
};

Pixels PixelsOf(int image) {
    if (image < 0) return {};
    const kit::SoftImageView v = kit::GetSoftImageView(image);
    // A negative handle, missing bytes or a depth other than 4 bytes per pixel give an empty
    // Pixels, which converts to false.
    if (!v.bytes || v.bytesPerPixel != 4) return {};
    // The format starts as ARGB, so a query that leaves it unchanged counts as ARGB.
    kit::SoftImageFormat format = kit::SoftImageFormat::Argb;
    kit::GetSoftImageFormat(image, &format);
    return {v.bytes, v.width, v.height, v.pitch, format == kit::SoftImageFormat::Xrgb};
}

// A source rectangle placed in the destination, clipped to both pictures.
struct Area {
    int dx = 0, dy = 0, sx = 0, sy = 0, width = 0, height = 0;
};

// False when nothing of the rectangle lies inside both pictures. The
// arithmetic is wide so that script-given positions cannot overflow.
bool Clip(const Pixels& d, const Pixels& s, long long dx, long long dy, long long sx, long long sy, long long w,
          long long h, Area& out) {
    // Example: sx -10 with dx 5 and w 100 becomes dx 15, sx 0 and w 90. A negative source start
    // moves the placement right and shortens the rectangle, and the destination tests below do the
    // mirror image.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    // The rectangle is then cut to what remains of each picture after the start points.
    w = std::min({w, s.width - sx, d.width - dx});
    h = std::min({h, s.height - sy, d.height - dy});
    if (w <= 0 || h <= 0) return false;
    out = {int(dx), int(dy), int(sx), int(sy), int(w), int(h)};
    return true;
}

// A weighted mix divided by 256. Example: old 0, source 200 and a 128 give (127 * 0 + 128 * 200)
// >> 8 = 100.
inline std::uint8_t Mix(int old, int source, int a) { return std::uint8_t(((255 - a) * old + a * source) >> 8); }

// The composite of the shared helpers over a clipped area.
void Composite(const Pixels& d, const Pixels& s, const Area& area, bool raiseAlpha) {
    for (int row = 0; row < area.height; ++row) {
        std::uint8_t* dp = d.At(area.dx, area.dy + row);
        const std::uint8_t* sp = s.At(area.sx, area.sy + row);
        for (int i = 0; i < area.width; ++i, dp += 4, sp += 4) {
            const int a = sp[3];
            // The formula would darken the destination by one step at alpha
            // 0; a transparent pixel leaves it as it is.
            if (a == 0) continue;
            dp[0] = Mix(dp[0], sp[0], a);
            dp[1] = Mix(dp[1], sp[1], a);
            dp[2] = Mix(dp[2], sp[2], a);
            // With raiseAlpha the destination keeps the larger of the two alphas; an XRGB
            // destination keeps its byte 3.
            if (raiseAlpha && !d.withoutAlpha) dp[3] = std::max(dp[3], sp[3]);
        }
    }
}

int CompositeAt(int destination, long long x, long long y, long long sx, long long sy, long long w, long long h,
                int source, bool raiseAlpha) {
    const Pixels d = PixelsOf(destination);
    const Pixels s = PixelsOf(source);
    // Returns 1 when either handle is unusable and 0 otherwise, including when the pictures do not
    // overlap.
    if (!d || !s) return 1;
    Area area;
    if (Clip(d, s, x, y, sx, sy, w, h, area)) Composite(d, s, area, raiseAlpha);
    return 0;
}

int CopyOf(int source, int (*create)(int, int)) {
    int width = 0, height = 0;
    // Returns -1 for a negative handle or a failed size query; otherwise it returns what create
    // returns, and copies the pixels only when that is not negative.
    if (source < 0 || kit::GetSoftImageDimensions(source, &width, &height) != 0) return -1;
    const int copy = create(width, height);
    if (copy >= 0) kit::TransferSoftImageRect(copy, 0, 0, source, 0, 0, width, height);
    return copy;
}

// Corners in order and clipped to 0 .. limit.
void Order(int& a, int& b, int limit) {
    // Example: a 700, b -5 and limit 640 swap to -5 and 700, then clamp to 0 and 640. The result
    // is half-open, so b itself is not touched.
    if (a > b) std::swap(a, b);
    a = std::clamp(a, 0, limit);
    b = std::clamp(b, 0, limit);
}

void FillRow(const Pixels& d, int y, int x1, int x2, std::uint32_t colour) {
    // The colour's low byte goes to byte 0 and its top byte, the alpha, to byte 3.
    if (d.withoutAlpha) colour |= 0xFF000000u;
    const std::uint8_t bytes[4] = {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16),
                                   std::uint8_t(colour >> 24)};
    std::uint8_t* p = d.At(x1, y);
    for (int x = x1; x < x2; ++x, p += 4) std::copy(bytes, bytes + 4, p);
}

struct Mask {
    std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

Mask MaskOf(int mask) {
    if (mask < 0) return {};
    const kit::SoftImageView v = kit::GetSoftImageView(mask);
    if (!v.bytes || v.bytesPerPixel != 1) return {};
    return {v.bytes, v.width, v.height, v.pitch};
}

}  // namespace

void RemakeGraph(int image, int& graph) {
    kit::DeleteGraphHandle(graph);
    // The old graph is deleted first; a negative image leaves the graph at -1.
    graph = image >= 0 ? kit::ConvertSoftImageToGraph(image) : -1;
}

int CopySoftImageXRGB(int source) { return CopyOf(source, kit::CreateXrgbSoftImage); }
int CopySoftImageARGB(int source) { return CopyOf(source, kit::CreateArgbSoftImage); }

void BlitSoftImage(int destination, int x, int y, int source) {
    int width = 0, height = 0;
    // A plain copy of the whole source, without blending. A negative handle or a failed size query
    // does nothing.
    if (destination < 0 || source < 0 || kit::GetSoftImageDimensions(source, &width, &height) != 0) return;
    kit::TransferSoftImageRect(destination, x, y, source, 0, 0, width, height);
}

void BlitSoftImageRect(int destination, int x, int y, int x1, int y1, int x2, int y2, int source) {
    // x2 and y2 are exclusive, so the width is x2 - x1; an empty or inverted rectangle does
    // nothing.
    if (destination < 0 || source < 0 || x2 <= x1 || y2 <= y1) return;
    kit::TransferSoftImageRect(destination, x, y, source, x1, y1, x2 - x1, y2 - y1);
}

void AlphaBlitSoftImage(int destination, int x, int y, int source) { BlendSoftImageAlpha(destination, x, y, source); }

void AlphaBlitSoftImageRect(int destination, int x, int y, int sourceX, int sourceY, int width, int height,
                            int source) {
    CompositeAt(destination, x, y, sourceX, sourceY, width, height, source, false);
}

int BlendSoftImageAlpha(int destination, int x, int y, int source) {
    // kMaxPictureSide as width and height stands for the whole source, and Clip cuts it to the
    // real sizes.
    return CompositeAt(destination, x, y, 0, 0, kit::kMaxPictureSide, kit::kMaxPictureSide, source, false);
}

int BlendSoftImageAlphaMax(int destination, int x, int y, int source) {
    return CompositeAt(destination, x, y, 0, 0, kit::kMaxPictureSide, kit::kMaxPictureSide, source, true);
}

int CopySoftImageGray(int destination, int x, int y, int mode, int source) {
    const Pixels d = PixelsOf(destination);
    const Pixels s = PixelsOf(source);
    if (!d || !s) return 1;
    Area area;
    // Only mode 0 converts; any other mode, or no overlap, returns 0 with nothing changed.
    if (mode != 0 || !Clip(d, s, x, y, 0, 0, s.width, s.height, area)) return 0;
    for (int row = 0; row < area.height; ++row) {
        std::uint8_t* dp = d.At(area.dx, area.dy + row);
        const std::uint8_t* sp = s.At(area.sx, area.sy + row);
        for (int i = 0; i < area.width; ++i, dp += 4, sp += 4) {
            // A plain average: 30, 60 and 90 give 60. Alpha bytes are not touched.
            const std::uint8_t grey = std::uint8_t((sp[0] + sp[1] + sp[2]) / 3);
            dp[0] = dp[1] = dp[2] = grey;
        }
    }
    return 0;
}

void BlendSoftImagesByMask(int destination, int source, int mask) {
    const Pixels d = PixelsOf(destination);
    const Pixels s = PixelsOf(source);
    // The mask is a 32-bit picture, and byte 0 of each of its pixels is the mix level.
    const Pixels m = PixelsOf(mask);
    if (!d || !s || !m) return;
    // Only the area the three share: a smaller source or mask must not be
    // read past its end.
    const int width = std::min({d.width, s.width, m.width});
    const int height = std::min({d.height, s.height, m.height});
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dp = d.At(0, y);
        const std::uint8_t* sp = s.At(0, y);
        const std::uint8_t* mp = m.At(0, y);
        for (int x = 0; x < width; ++x, dp += 4, sp += 4, mp += 4) {
            const int level = mp[0];
            if (level == 0) continue;
            dp[0] = Mix(dp[0], sp[0], level);
            dp[1] = Mix(dp[1], sp[1], level);
            dp[2] = Mix(dp[2], sp[2], level);
            if (!d.withoutAlpha) dp[3] = Mix(dp[3], sp[3], level);
        }
    }
}

void FillRectSoftImage(int destination, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const Pixels d = PixelsOf(destination);
    if (!d) return;
    // After ordering the ranges are half-open, so column x2 and row y2 are not filled.
    Order(x1, x2, d.width);
    Order(y1, y2, d.height);
    for (int y = y1; y < y2; ++y) FillRow(d, y, x1, x2, colour);
}

void DrawFrameSoftImage(int destination, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const Pixels d = PixelsOf(destination);
    if (!d) return;
    Order(x1, x2, d.width);
    Order(y1, y2, d.height);
    // Draws the top and bottom rows, then one column on each side between them; a one-row
    // rectangle gets that row twice and no sides.
    if (x1 >= x2 || y1 >= y2) return;
    FillRow(d, y1, x1, x2, colour);
    FillRow(d, y2 - 1, x1, x2, colour);
    for (int y = y1 + 1; y < y2 - 1; ++y) {
        FillRow(d, y, x1, x1 + 1, colour);
        FillRow(d, y, x2 - 1, x2, colour);
    }
}

void FillMaskRect(int mask, int x1, int y1, int x2, int y2, int level) {
    const Mask m = MaskOf(mask);
    if (!m.bytes) return;
    Order(x1, x2, m.width);
    Order(y1, y2, m.height);
    for (int y = y1; y < y2; ++y)
        std::fill(m.bytes + std::ptrdiff_t(y) * m.pitch + x1, m.bytes + std::ptrdiff_t(y) * m.pitch + x2,
                  std::uint8_t(level));
}

void DrawMaskLine(int mask, int x1, int y1, int x2, int y2, int level) {
    const Mask m = MaskOf(mask);
    if (!m.bytes) return;
    // Only horizontal or vertical lines are drawn; any other pair of points changes nothing. The
    // fixed coordinate must lie inside the mask, the other is ordered and clamped, and the end
    // point is excluded.
    if (y1 == y2) {
        if (y1 < 0 || y1 >= m.height) return;
        Order(x1, x2, m.width);
        std::fill(m.bytes + std::ptrdiff_t(y1) * m.pitch + x1, m.bytes + std::ptrdiff_t(y1) * m.pitch + x2,
                  std::uint8_t(level));
    } else if (x1 == x2) {
        if (x1 < 0 || x1 >= m.width) return;
        Order(y1, y2, m.height);
        for (int y = y1; y < y2; ++y) m.bytes[std::ptrdiff_t(y) * m.pitch + x1] = std::uint8_t(level);
    }
}

}  // namespace tsuzuri
